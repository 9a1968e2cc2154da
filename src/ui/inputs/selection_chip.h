#pragma once
// The chip of a one-of choice (payment method, tax rate, refund method): the chosen one is
// filled with the brand gradient and carries white text, the others sit on a faint frosted
// fill. The change between the two looks is a short cross-fade.
#include <QString>
#include <functional>

#include "ui/painted_control.h"

class QVariantAnimation;

namespace qw {

class SelectionChip : public PaintedControl {
    Q_OBJECT
public:
    static constexpr int changeMs = 160;

    SelectionChip(QString label, bool selected, std::function<void()> onTap, QString icon = {}, int maxLines = 1,
                  QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QString label() const { return label_.text; }
    QString icon() const { return icon_; }
    // How far the chip shows the chosen look, 0 to 1 (moves while the change runs).
    double selectedMix() const { return mix_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    QColor rippleColor() const override;

private:
    double contentWidth() const;

    TextBlock label_;
    QString icon_;
    bool selected_;
    double mix_;
    QVariantAnimation* change_;
};

}  // namespace qw
