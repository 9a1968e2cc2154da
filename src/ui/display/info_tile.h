#pragma once
// A fact of a record's details: an icon, a small label and the value, in a rounded card. A
// tile with a tap handler runs it on a tap (copying a code, for one); without one it is inert.
#include "ui/painted_control.h"

#include <QString>
#include <functional>

namespace qw {

class AppText;

class InfoTile : public PaintedControl {
    Q_OBJECT
public:
    InfoTile(const QString& icon, const QString& label, const QString& value, std::function<void()> onTap = {},
             QWidget* parent = nullptr);
    AppText* valueText() const { return value_; }
    bool hasChevron() const { return isActive(); }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(12); }
    QColor rippleColor() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    void restyle();
    AppText* label_;
    AppText* value_;
};

}  // namespace qw
