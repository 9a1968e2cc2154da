/*
 * Builds the layout helpers and preconfigured input fields that inbound order forms are put
 * together from. Both field builders work the same way: fill an options struct, create the field,
 * set its starting text, then attach a validator owned by the field.
 */
#include "features/inbound/inbound_screen_kit.h"

#include "core/translations.h"
#include "settings/settings_service.h"
#include "ui/form_text_field.h"
#include "ui/style/inbound_style.h"

#include <QIntValidator>
#include <QLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace qw::inbound {

namespace IM = InboundMetrics;

QVBoxLayout* column(QWidget* w, int spacing) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QWidget* sectionPadded(QWidget* child) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(IM::sectionPad, IM::sectionPad, IM::sectionPad, IM::sectionPad);
    l->addWidget(child);
    return box;
}

// The box must already have a layout. Items are taken from the front until takeAt returns null,
// which marks the end.
void clearBox(QWidget* box) {
    QLayout* l = box->layout();
    while (QLayoutItem* item = l->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop, so hiding keeps the old widget from showing until
            // then.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over ownership of the item; deleting it leaves the widget itself alone.
        delete item;
    }
}

FormTextField* quantityField(QWidget* parent) {
    FormTextFieldOptions o;
    o.label = translate(QStringLiteral("common.quantity"));
    o.hint = QStringLiteral("1");
    o.keyboard = FieldKeyboard::number;
    auto* field = new FormTextField(o, parent);
    field->setText(QStringLiteral("1"));
    field->input()->setValidator(new QIntValidator(0, IM::maxLineQuantity, field));
    return field;
}

FormTextField* unitCostField(const QString& text, QWidget* parent) {
    FormTextFieldOptions o;
    o.label = translate(QStringLiteral("inbound.unit_cost"));
    o.hint = QStringLiteral("0.00");
    o.keyboard = FieldKeyboard::decimal;
    o.prefixText = SettingsService::instance().currencySymbol() + QLatin1Char(' ');
    auto* field = new FormTextField(o, parent);
    field->setText(text);
    // Accepts "12,5", ".5", a lone separator and an empty field, so code reading the text has to
    // cope with these.
    field->input()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"(^\d*[.,]?\d*$)")), field));
    return field;
}

}  // namespace qw::inbound
