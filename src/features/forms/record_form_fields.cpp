/*
 * Supplies the record forms with ready-made text fields, tappable cards and plain vertical
 * columns, which the forms put together themselves.
 */
#include "features/forms/record_form_fields.h"

#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace qw {

FormTextField* recordTextField(const QString& label, const QString& hint, const QString& icon, int maxLines,
                               FieldCapitalisation caps, QWidget* suffix) {
    FormTextFieldOptions o;
    o.label = label;
    o.hint = hint;
    o.prefixIcon = icon;
    o.maxLines = maxLines;
    o.capitalisation = caps;
    o.suffix = suffix;
    return new FormTextField(o);
}

TapCard::TapCard(std::function<void()> onTap, bool bordered, QWidget* parent)
    : PaintedControl(parent), bordered_(bordered) {
    // Hover tracking makes Qt repaint the card when the pointer enters or leaves; without it the
    // underMouse() test in paintBox() would be seen only at the next unrelated repaint.
    setAttribute(Qt::WA_Hover);
    setOnTap(std::move(onTap));
}

CornerRadii TapCard::boxRadius() const { return CornerRadii::all(Radius::card); }

void TapCard::paintBox(QPainter& p, const QRectF& box) {
    if (!bordered_) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::border(), 1));
    p.setBrush(underMouse() ? Palette::raised() : Palette::surface());
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Radius::card, Radius::card);
}

// The layout makes the children belong to the returned widget, so they are destroyed with it. The
// column itself has no parent until the caller places it.
QWidget* fieldColumn(const QList<QWidget*>& children, int spacing) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    for (QWidget* c : children) v->addWidget(c);
    return w;
}

}  // namespace qw
