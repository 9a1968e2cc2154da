#pragma once
// Small pieces other screens place: the payment method option of the refund method sheet.
#include <QString>
#include <functional>

#include "ui/painted_control.h"

namespace qw {

class AppText;
class IconView;

// One tappable box per payment method: its icon and label, and a check when chosen (then on
// a faint accent fill under a firmer accent border).
class RefundMethodOption : public PaintedControl {
    Q_OBJECT
public:
    RefundMethodOption(const QString& method, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    const QString& method() const { return method_; }
    bool selected() const { return selected_; }
    IconView* methodIcon() const { return icon_; }
    AppText* label() const { return label_; }
    IconView* check() const { return check_; }

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    QColor rippleColor() const override;

private:
    QString method_;
    bool selected_;
    IconView* icon_;
    AppText* label_;
    IconView* check_;
};

}  // namespace qw
