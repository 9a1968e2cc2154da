#pragma once
// The text fields and columns the record forms build their cards from.
#include "ui/form_text_field.h"
#include "ui/painted_control.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace qw {

// A labelled field with its hint and prefix icon; `suffix` sits at its end.
FormTextField* recordTextField(const QString& label, const QString& hint, const QString& icon, int maxLines = 1,
                               FieldCapitalisation caps = FieldCapitalisation::none, QWidget* suffix = nullptr);

// A tappable card (the owner row, a tile, the photo header): bordered, it has a hairline edge
// and lightens under the pointer; otherwise it draws nothing itself.
class TapCard : public PaintedControl {
public:
    TapCard(std::function<void()> onTap, bool bordered, QWidget* parent);

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    bool bordered_;
};

// The widgets one under another, `spacing` apart, without margins.
QWidget* fieldColumn(const QList<QWidget*>& children, int spacing);

}  // namespace qw
