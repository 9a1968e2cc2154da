/*
 * Builds the input widgets for one invoice line and runs them inside a bottom sheet. show() opens
 * the sheet and waits, while a queued call passes the configured units and rates to
 * applyChoices(), or falls back to applyDefaultRates() when that throws. unit_ and taxRate_ hold
 * the current choice; the dropdown and the rate chips are only views of it and are made again
 * after a change. save() hands the field texts and these two values to checkInvoiceLine(). An
 * accepted line goes to onSave_, which in show() stores it and closes the sheet so that the
 * waiting coroutine can return it.
 */
#include "features/invoices/invoice_line_editor.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/translations.h"
#include "features/documents/document_inputs.h"
#include "features/invoices/invoice_form_model.h"
#include "settings/settings_service.h"
#include "settings/tax_rates.h"
#include "ui/amount_input_filter.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/date_choices.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/inputs/app_dropdown.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/style/component_styles.h"
#include "ui/style/invoice_form_style.h"
#include "ui/style/palette.h"
#include "ui/toast.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// A unit code as the form shows it, in the app's language.
QString unitText(const QString& code) {
    const DocumentLabelResolver labels(SettingsService::instance().invoiceSettings(),
                                       loadDocumentStrings(currentLanguage()));
    const QString label = labels.unitLabel(code);
    // A code the resolver has no label for is shown as it is, so its dropdown entry is not blank.
    return label.isEmpty() ? code : label;
}

// The QVBoxLayout constructor installs the layout on w, so callers that drop the returned pointer,
// as for unitHost_, can still reach it through w->layout().
QVBoxLayout* column(QWidget* w, int spacing) {
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return v;
}

}  // namespace

// Refund mode only takes effect when there is a line to refund: with no line, refundMode_ ends up
// false even if true was passed. That initialiser reads the member line_, since the parameter has
// been moved from by then, and so depends on line_ being declared before refundMode_.
InvoiceLineEditor::InvoiceLineEditor(std::optional<InvoiceFormLine> line, double defaultTaxRate, bool refundMode,
                                     std::function<void(InvoiceFormLine)> onSave, QWidget* parent)
    : QWidget(parent),
      line_(std::move(line)),
      defaultTaxRate_(defaultTaxRate),
      refundMode_(refundMode && line_.has_value()),
      onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("invoiceLineEditor"));
    // A new line starts as pieces at rate 0; applyChoices() later replaces the 0 with the default
    // rate. An existing line keeps its own unit and rate from the start, even while neither is
    // among the choices on offer.
    unit_ = line_ ? line_->unit : QStringLiteral("pcs");
    taxRate_ = line_ ? line_->taxRate : 0;
    unitChoices_ = {QStringLiteral("pcs"), QStringLiteral("hrs"), QStringLiteral("service")};
    const InvoiceSettings settings = SettingsService::instance().invoiceSettings();

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::xl);
    v->setSpacing(Spacing::lg);
    v->addWidget(new AppText(line_ ? tx("invoices.edit_item") : tx("invoices.add_item"),
                             AppTextStyles::titleMedium().withWeight(QFont::Bold), 1, this));

    FormTextFieldOptions d;
    d.label = tx("invoices.description");
    d.readOnly = refundMode_;
    d.capitalisation = FieldCapitalisation::sentences;
    d.autofocus = !line_;
    description_ = new FormTextField(d, this);
    description_->setObjectName(QStringLiteral("invoiceLineDescription"));
    description_->setText(line_ ? line_->description : QString());
    v->addWidget(description_);

    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Spacing::md);
    FormTextFieldOptions q;
    q.label = tx("common.quantity");
    q.keyboard = FieldKeyboard::decimal;
    q.inputFilter = amountInputFilter(this);
    // Typing re-runs the whole-number check at once; chooseUnit() does the same when the unit
    // changes, because the result depends on both.
    q.onChanged = [this](const QString&) { refreshQuantity(); };
    // A fraction of pieces shows as the border alone; the reason comes with the save's toast.
    q.showErrorLine = false;
    quantity_ = new FormTextField(q, row);
    quantity_->setObjectName(QStringLiteral("invoiceLineQuantity"));
    quantity_->setText(line_ ? invoiceQuantityText(line_->quantity) : QStringLiteral("1"));
    h->addWidget(quantity_, 1);
    auto* unitBox = new QWidget(row);
    auto* uv = column(unitBox, Spacing::xs);
    uv->addWidget(new AppText(tx("invoices.unit"), AppTextStyles::caption(), 1, unitBox));
    unitHost_ = new QWidget(unitBox);
    column(unitHost_, 0);
    uv->addWidget(unitHost_);
    h->addWidget(unitBox, 1);
    v->addWidget(row);

    FormTextFieldOptions p;
    p.label = tx("invoices.unit_price");
    p.hint = SettingsService::instance().currencySymbol();
    p.keyboard = FieldKeyboard::decimal;
    p.inputFilter = amountInputFilter(this);
    price_ = new FormTextField(p, this);
    price_->setObjectName(QStringLiteral("invoiceLinePrice"));
    // A new line leaves the price empty, with the currency symbol as hint, whereas its quantity
    // starts at 1. Price and quantity stay editable in refund mode; the description, unit and rate
    // are locked there.
    price_->setText(line_ ? settings.formatNumber(line_->unitPrice) : QString());
    v->addWidget(price_);

    auto* rateBox = new QWidget(this);
    auto* rv = column(rateBox, Spacing::sm);
    auto* rateHead = new QWidget(rateBox);
    auto* rh = new QHBoxLayout(rateHead);
    rh->setContentsMargins(0, 0, 0, 0);
    rh->setSpacing(Spacing::sm);
    rh->addWidget(new IconView(QStringLiteral("receipt"), IconSize::md, Palette::primary, rateHead));
    rh->addWidget(new AppText(tx("invoices.tax_rate"), AppTextStyles::bodyMediumStrong(), 1, rateHead), 1);
    rv->addWidget(rateHead);
    ratesHost_ = new QWidget(rateBox);
    // The layout finds its host through the parent argument. rebuildRates() adds chips through
    // ratesHost_->layout(), so it must be in place before the first rebuild below.
    new WrapLayout(Spacing::sm, ratesHost_);
    rv->addWidget(ratesHost_);
    auto* rateCard = new CardFrame(tinted(Palette::primary, InvoiceFormMetrics::rateBoxTint),
                                   tinted(Palette::primary, InvoiceFormMetrics::rateBoxTint), Radius::card, this);
    auto* cv = new QVBoxLayout(rateCard);
    cv->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    cv->addWidget(rateBox);
    v->addWidget(rateCard);

    auto* saveButton = new AppButton(
        line_ ? tx("common.save") : tx("invoices.add_item"), [this] { save(); }, ButtonVariant::primary,
        ButtonSize::medium, this);
    saveButton->setObjectName(QStringLiteral("invoiceLineSave"));
    saveButton->setIcon(line_ ? QStringLiteral("check") : QStringLiteral("add"));
    saveButton->setFullWidth(true);
    v->addWidget(saveButton);

    // These three need the hosts, their layouts and quantity_ to exist, so they come last.
    rebuildUnits();
    rebuildRates();
    refreshQuantity();
}

// The line's unit is appended when the choices lack it, so that an existing line can show it as
// selected. With pcs, hrs and service on offer and a line in "kg", the result is pcs, hrs,
// service, kg. unitChoices_ itself is not changed.
QStringList InvoiceLineEditor::offeredUnits() const {
    QStringList out = unitChoices_;
    if (!unit_.isEmpty() && !out.contains(unit_)) out << unit_;
    return out;
}

// Text that does not parse as an amount is not flagged here; only a parsed fraction is. Where the
// whole rule applies, 2.5 is flagged because its floor is 2, while 2 and an empty parse result are
// not.
bool InvoiceLineEditor::quantityFlagged() const {
    if (!invoiceLineWholeRule(unit_, refundMode_)) return false;
    const std::optional<double> q = parseAmount(quantity_->text());
    return q && std::floor(*q) != *q;
}

void InvoiceLineEditor::refreshQuantity() {
    // Followed on every change while the unit is pieces, so the red border tracks the typing.
    quantity_->setErrorText(quantityFlagged() ? tx("invoices.quantity_whole_for_pcs") : QString());
}

// Replaces the starting choices with the configured ones. An existing line's own rate is passed
// along to the rate choices, and its taxRate_ is left alone. A new line takes the default rate
// here, which overwrites a rate picked earlier, so call this before the user can choose.
void InvoiceLineEditor::applyChoices(const std::vector<double>& userRates, const QStringList& configuredUnits) {
    rates_ = invoiceLineRateChoices(userRates, defaultTaxRate_,
                                    line_ ? std::optional<double>(line_->taxRate) : std::nullopt);
    if (!line_) taxRate_ = defaultTaxRate_;
    // Repeated codes are dropped and the first position is kept: pcs, hrs, pcs becomes pcs, hrs.
    QStringList units;
    for (const QString& code : configuredUnits)
        if (!units.contains(code)) units << code;
    // No current unit is passed, because offeredUnits() adds unit_ itself each time the dropdown
    // is built.
    unitChoices_ = invoiceLineUnitChoices(units, QString());
    rebuildUnits();
    rebuildRates();
}

void InvoiceLineEditor::applyDefaultRates() {
    rates_ = defaultTaxRates();
    rebuildRates();
}

// The chips are rebuilt rather than updated, which moves the selected look to the new rate. In
// refund mode the call does nothing, which also covers callers other than the disabled chips.
void InvoiceLineEditor::chooseTaxRate(double rate) {
    if (refundMode_) return;
    taxRate_ = rate;
    rebuildRates();
}

// Choosing the same unit again returns early and spares a rebuild. Otherwise the quantity is
// checked again, since 1.5 may be fine in one unit and flagged in another.
void InvoiceLineEditor::chooseUnit(const QString& unit) {
    if (refundMode_ || unit == unit_) return;
    unit_ = unit;
    rebuildUnits();
    refreshQuantity();
}

void InvoiceLineEditor::rebuildUnits() {
    // The header shows the chosen unit, so the dropdown is made again when it changes.
    if (units_) {
        // deleteLater() removes the old dropdown only once control is back in the event loop.
        // Hiding it first keeps it from taking room in the layout beside its replacement.
        units_->hide();
        units_->deleteLater();
    }
    AppDropdownOptions o;
    o.enabled = !refundMode_;
    for (const QString& code : offeredUnits()) o.items.append(AppDropdownItem{code, unitText(code)});
    o.selected = QVariant(unit_);
    o.header = dropdownLabelHeader(unitText(unit_));
    // The guarded pointer covers an editor destroyed between the selection and the delayed call.
    QPointer<InvoiceLineEditor> self(this);
    o.onSelected = [self](const QVariant& value) {
        const QString unit = value.toString();
        // After the menu has closed: choosing rebuilds the dropdown it came from.
        QTimer::singleShot(0, self, [self, unit] {
            if (self) self->chooseUnit(unit);
        });
    };
    units_ = new AppDropdown(o, unitHost_);
    units_->setObjectName(QStringLiteral("invoiceLineUnit"));
    unitHost_->layout()->addWidget(units_);
}

void InvoiceLineEditor::rebuildRates() {
    // A rebuild can start inside a chip's own tap callback, so the chip must outlive that call;
    // deleting it directly would destroy the callback while it runs.
    for (OptionChip* chip : rateChips_) chip->deleteLater();
    rateChips_.clear();
    const SettingsService& settings = SettingsService::instance();
    for (double r : rates_) {
        // The exact comparison with taxRate_ works for a tapped chip because its callback hands
        // back the same double r. When the current rate is not in rates_, no chip is selected, yet
        // save() still uses taxRate_.
        auto* chip = new OptionChip(
            r == 0 ? tx("invoices.tax_exempt") : settings.formatTaxRate(r), r == taxRate_,
            [this, r] { chooseTaxRate(r); }, ratesHost_);
        chip->setObjectName(QStringLiteral("invoiceLineRate_") + QString::number(r));
        chip->setChoiceStyle(ChoiceChipStyles::filled());
        chip->setEnabled(!refundMode_);
        ratesHost_->layout()->addWidget(chip);
        rateChips_ << chip;
    }
}

// The fields go to the check as raw text, along with the original line, if there is one, and the
// current time in milliseconds. The editor does not close itself: on success it only calls
// onSave_, and on refusal the user can correct the input and save again.
void InvoiceLineEditor::save() {
    const InvoiceLineInput input{description_->text(), quantity_->text(), price_->text(), unit_, taxRate_};
    const InvoiceLineCheck check = checkInvoiceLine(input, line_, refundMode_, QDateTime::currentMSecsSinceEpoch());
    if (!check.line) {
        showErrorToast(this, translate(check.errorKey));
        return;
    }
    if (onSave_) onSave_(*check.line);
}

QCoro::Task<std::optional<InvoiceFormLine>>
InvoiceLineEditor::show(QWidget* context, std::optional<InvoiceFormLine> line, double defaultTaxRate, bool refundMode) {
    // Shared between this coroutine and the save callback, so the value stays alive for whichever
    // of them finishes last.
    auto result = std::make_shared<std::optional<InvoiceFormLine>>();
    auto builder = [=](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        // The line is stored before the sheet is closed, because closing ends the wait below and
        // *result is read right after it.
        auto* editor = new InvoiceLineEditor(line, defaultTaxRate, refundMode, [s, result](InvoiceFormLine l) {
            *result = l;
            if (s) s->close(QVariant(true));
        });
        // The choices arrive after the sheet is up; a failure keeps the defaults.
        QPointer<InvoiceLineEditor> e(editor);
        // The queued call is tied to the editor, so Qt drops it if the editor is destroyed first.
        QMetaObject::invokeMethod(
            editor,
            [e] {
                if (!e) return;
                try {
                    const SettingsService& settings = SettingsService::instance();
                    QStringList units;
                    for (const UnitConfig& u : unitsOrDefault(settings.invoiceSettings())) units << u.id;
                    e->applyChoices(settings.taxRates(), units);
                } catch (...) {
                    // The exception has to be caught here, as Qt does not support exceptions
                    // leaving a function run by its event loop.
                    debugLog(QStringLiteral("[InvoiceLineEditor] choices: ") + errorText(std::current_exception()));
                    e->applyDefaultRates();
                }
            },
            Qt::QueuedConnection);
        return editor;
    };
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(builder, context);
    const std::optional<QVariant> v = co_await std::move(showing);
    // No value means the sheet went away without a save, so the result is none.
    if (!v) co_return std::nullopt;
    co_return *result;
}

}  // namespace qw
