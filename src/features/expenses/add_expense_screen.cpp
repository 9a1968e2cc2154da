/*
 * Builds and runs the form for adding or editing an expense, together with the page around it. The
 * constructor hands the base class callbacks for loading, prefilling and following tax rates; both
 * the load and the prefill path lead to buildForm, which creates the widgets. After that the
 * member flags are the source of truth: taps change a flag, and refreshOptions, refreshDateRows
 * and refreshPreview carry it to the widgets. built_ guards those refreshes until the widgets
 * exist. Pickers and dialogs are coroutines that hold a QPointer to the form, since it can close
 * while they wait.
 */
#include "features/expenses/add_expense_screen.h"

#include "features/attachments/attachment_section.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/record_form.h"
#include "features/records/record_titles.h"
#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/app_router.h"
#include "ui/app_switch.h"
#include "ui/attachment_picking.h"
#include "ui/column_layouts.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/date_picker.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/form_text_field.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/pdf_preview_screen.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/display_metrics.h"
#include "ui/style/expense_metrics.h"
#include "ui/tappable_surface.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStackedLayout>

namespace qw {

namespace EM = ExpenseMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The chips on as many lines as they need.
QWidget* chipRow(QList<OptionChip*> chips) {
    auto* row = new QWidget;
    auto* wrap = new WrapLayout(EM::chipGap, row);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (OptionChip* c : chips) wrap->addWidget(c);
    return row;
}

// These words are stored in frequency_ and compared letter for letter with the chips' "frequency"
// property. Their order is the order of the chips.
const QStringList& frequencyWords() {
    static const QStringList words = {QStringLiteral("weekly"), QStringLiteral("biweekly"), QStringLiteral("monthly"),
                                      QStringLiteral("quarterly"), QStringLiteral("yearly")};
    return words;
}

// The text a rate chip writes into the percentage field: a point, never a grouping.
QString rateInputText(double rate) {
    // A whole rate goes through an integer to lose its decimals: 20.0 becomes "20", while 7.5
    // falls through and stays "7.5".
    if (rate == std::floor(rate)) return QString::number(qint64(rate));
    // The shortest form that reads back as the same double is used, so 8.1 is written as "8.1" and
    // not with a tail of rounding digits.
    return QString::number(rate, 'f', QLocale::FloatingPointShortest);
}

// A stored percentage as the field shows it: "20.0", "7.5".
QString storedPercentText(double value) {
    // Unlike rateInputText, a whole number keeps one decimal here, so 20 is shown as "20.0".
    if (value == std::floor(value)) return QString::number(qint64(value)) + QStringLiteral(".0");
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// Positions count from one, so callers holding a list index add 1: index 0 gives
// "expense_pdf_1.pdf".
QString pdfName(int position) { return QStringLiteral("expense_pdf_%1.pdf").arg(position); }

// A key's translation, or the key itself when the lookup gives nothing.
QString translateOrSelf(const QString& key) {
    const QString label = translate(key);
    return label.isEmpty() ? key : label;
}

CategoryTileLook expenseTileLook() { return {&translateOrSelf, &expenseCategoryIcon, &expenseCategoryColor}; }

// A tappable row of the date section: icon, label over value, and a chevron while it can be changed.
TappableSurface* pickRow(const QString& icon, const QString& label, AppText** value, QWidget** chevron,
                         std::function<void()> onTap) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    h->setSpacing(Spacing::md);
    auto* iconView = new IconView(icon, IconSize::lg, Palette::primary, row);
    h->addWidget(iconView);
    auto* texts = new QWidget(row);
    auto* v = new QVBoxLayout(texts);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Spacing::xxs);
    v->addWidget(new AppText(label, AppTextStyles::caption(), 1, texts));
    *value = new AppText(QString(), AppTextStyles::bodyLarge(), 1, texts);
    v->addWidget(*value);
    h->addWidget(texts, 1);
    auto* arrow = new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textSecondary, row);
    *chevron = arrow;
    h->addWidget(arrow);
    // The label and arrow returned through the out pointers are children of row, so they can be
    // used for as long as the row lives.
    auto* surface = new TappableSurface(row, std::move(onTap), {}, Radius::control);
    surface->setBackground(Palette::background(), Palette::border());
    return surface;
}

}  // namespace

// ---- ExpenseOptionCard ----

ExpenseOptionCard::ExpenseOptionCard(const QString& icon, const QString& title, const QString& caption,
                                     std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    // The card does not flip itself. A tap calls onTap_, the form changes its own flag, and
    // refreshOptions brings the new state back through setOn.
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    h->setSpacing(Spacing::md);
    auto* iconView = new IconView(icon, IconSize::lg, Palette::primary, row);
    iconView->setBox(EM::detailIconBox,
                     ColorRole{"expenseOptionTint", withAlpha(Palette::primary.dark, EM::detailTint),
                               withAlpha(Palette::primary.light, EM::detailTint)},
                     Radius::control);
    h->addWidget(iconView);
    auto* texts = new QWidget(row);
    auto* v = new QVBoxLayout(texts);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Spacing::xxs);
    v->addWidget(new AppText(title, AppTextStyles::titleMedium(), 2, texts));
    v->addWidget(new AppText(caption, AppTextStyles::caption(), 3, texts));
    h->addWidget(texts, 1);
    switch_ = new AppSwitch(false, {}, row);
    // The card takes the tap, so the switch only shows the state.
    switch_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without focus the switch cannot be worked from the keyboard either, which would move it
    // without the form's flag following.
    switch_->setFocusPolicy(Qt::NoFocus);
    h->addWidget(switch_);
    surface_ = new TappableSurface(
        row,
        [this] {
            // Calling an empty std::function throws, hence the test.
            if (onTap_) onTap_();
        },
        {}, Radius::card);
    surface_->setBackground(Palette::background(), Palette::border());
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(surface_);
    setAccessibleName(title);
}

// Changes the display alone; onTap_ is not called, so refreshOptions can use this without causing
// another toggle.
void ExpenseOptionCard::setOn(bool on) { switch_->setOn(on); }

// ---- ExpenseFormState ----

ExpenseFormState::ExpenseFormState(ExpenseFormArgs args, ExpenseFormDeps deps, AppRouter* router, QWidget* parent)
    : RecordFormState(QStringLiteral("expenseForm"), std::move(args.expenseId), router, {}, parent),
      deps_(std::move(deps)),
      tour_(QStringLiteral("expenses_add"), expenseAddTourRows(), deps_.tour) {
    // The base class has already taken args.expenseId by now; the rest of args is moved into the
    // prefill callback below.
    const Instant start = now();
    const QDateTime local = start.toQDateTime().toLocalTime();
    date_ = local.date();
    // Seconds are dropped, so 14:37:52 becomes 14:37, the precision that the form edits and saves.
    time_ = QTime(local.time().hour(), local.time().minute());
    Opening o;
    o.load = [this] { return loadExpense(); };
    o.loadTag = QStringLiteral("[add_expense]");
    // Fills a form that starts from a scan or an inbound order; if both are given, the scan wins.
    // The text values wait in pendingPrefill_ because the fields do not exist until buildForm,
    // which applies them.
    o.prefill = [this, args = std::move(args)] {
        const InvoiceSettings settings = SettingsService::instance().invoiceSettings();
        if (args.scan) {
            pendingPrefill_ = prefillFromScan(*args.scan, settings);
            // Attachments need no widget, so they go straight into files_ and appear when
            // buildForm refreshes the strip. Empty data is left out.
            if (args.scanImage && !args.scanImage->isEmpty()) files_.newPhotos << *args.scanImage;
            if (args.scanPdf && !args.scanPdf->isEmpty()) files_.newFiles << NamedFile{*args.scanPdf, pdfName(1)};
        } else if (args.inbound) {
            // Kept apart from linkedOrderId_, so that save can prefer the order the form was
            // opened from.
            inboundOrderId_ = args.inbound->orderId;
            pendingPrefill_ = prefillFromInboundOrder(*args.inbound, settings);
        }
        // Runs for a blank new expense too; pendingPrefill_ is simply empty then.
        buildForm();
    };
    // The user's tax rates, followed while the form is open.
    o.subscribe = [this] {
        ratesFeed_ =
            SettingsService::instance().watchTaxRates(lifecycle_->whileOpen([this](const std::vector<double>& rates) {
                // Rates can arrive before the widgets exist. They are remembered here,
                // rebuildRateChips returns early, and buildForm makes the chips later.
                rates_ = QList<double>(rates.begin(), rates.end());
                rebuildRateChips();
            }));
        // Drops the subscription when lifecycle_ is released, which the destructor does at the
        // latest.
        lifecycle_->onRelease([this] { ratesFeed_.reset(); });
    };
    o.startTour = [this] { maybeStartTour(); };
    // Comes last because the callbacks rely on date_, time_ and the other members being ready.
    RecordFormState::start(std::move(o), nullptr);
}

// The release runs in the destructor body, while ratesFeed_ and the other members still exist; the
// callback registered on lifecycle_ resets that feed.
ExpenseFormState::~ExpenseFormState() { lifecycle_->release(); }

// Watches the edited record while the page is open and gives the guard the hooks it needs to turn
// the form into a new expense. Without a router nothing is watched. recordId_ must be set when
// there is one, as it is read without a test.
void ExpenseFormState::armGuard(QWidget* page) {
    if (router_) {
        EditFormHooks hooks = guardHooks();
        QPointer<ExpenseFormState> self(this);
        // Only a standalone expense, as the watch last delivered it, may be kept as a new one.
        hooks.canRecreateDeletedRecord = [self]() -> QCoro::Task<bool> {
            co_return self && self->guard_ && self->guard_->recordLoaded();
        };
        // Answers 0 when the form has gone in the meantime, since there is nothing left to
        // convert.
        hooks.recreateFromDeleted = [self]() -> QCoro::Task<int> { co_return self ? self->switchToAddMode() : 0; };
        watchEditedRecord<Expense>(
            page, std::move(hooks), nullptr, recordKey(), deps_.repo.watchExpense(*recordId_),
            [](const Expense& e) { return recordTitle(e); }, [](const Expense& e) { return isStandaloneExpense(e); });
    }
}

// The qw:: prefix is needed: inside the class the plain name finds this method and hides the free
// function.
QString ExpenseFormState::recordKey() const {
    return qw::recordKey(QStringLiteral("expenses"), recordId_.value_or(QString()));
}

// A picker given in deps_ replaces the shared one. nowMs and now below follow the same pattern for
// the clock.
FilePicker& ExpenseFormState::picker() const { return deps_.picker ? *deps_.picker : FilePicker::instance(); }

// Separate from now(): this value goes into upload names, while now() sets the starting date and
// decides what counts as past.
qint64 ExpenseFormState::nowMs() const { return deps_.nowMs ? deps_.nowMs() : QDateTime::currentMSecsSinceEpoch(); }

Instant ExpenseFormState::now() const { return deps_.now ? deps_.now() : Clock::now(); }

// Locked just for an edit whose loaded record was recurring. The test reads loaded_ and not
// recurring_, so turning the recurring switch on in a one-off expense leaves its date editable.
bool ExpenseFormState::dateEditable() const { return !(isEdit() && loaded_ && loaded_->isRecurring); }

// Both the preview and save use this, so the amount shown is the amount stored.
// explicitDeductible_ carries an amount that came with the record or the prefill. Before the
// fields are built the result is 0.
double ExpenseFormState::deductibleAmount() const {
    if (!amount_ || !percent_) return 0;
    return expenseDeductibleAmount(amount_->text(), percent_->text(), currentDecimalPlaces(), explicitDeductible_);
}

void ExpenseFormState::showInfo(InfoSheetKind kind) {
    if (deps_.showInfo) {
        deps_.showInfo(this, kind);
        return;
    }
    // The sheet is started without waiting for it, so callers go on to change their flags while it
    // is open.
    detach(showInfoSheet(this, kind), this, QStringLiteral("[add_expense]"));
}

// The category drives the inventory switch: picking inventory turns it on, and picking something
// else turns it off, even if it was set by hand.
void ExpenseFormState::selectCategory(const QString& category) {
    const QString inventory = QStringLiteral("expenses.cat_inventory");
    // Tested before the flag changes below, so the explanation appears when this choice is what
    // turns the switch on and not when it was on already.
    if (category == inventory && !excludeFromReports_) showInfo(InfoSheetKind::expenseSwitches);
    category_ = category;
    excludeFromReports_ = category == inventory;
    if (grid_) grid_->setCategories(grid_->categories(), category_);
    if (custom_) custom_->setVisible(category_ == QLatin1String("expenses.cat_other"));
    refreshOptions();
}

// Turning recurrence on leaves date_ as it is; save asks about it if it lies in the past.
void ExpenseFormState::toggleRecurring() {
    recurring_ = !recurring_;
    refreshOptions();
}

void ExpenseFormState::selectFrequency(const QString& frequency) {
    frequency_ = frequency;
    refreshOptions();
}

void ExpenseFormState::toggleTaxDeductible() {
    showInfo(InfoSheetKind::expenseSwitches);
    taxDeductible_ = !taxDeductible_;
    refreshOptions();
    // The typed percentage is kept when the switch goes off, so switching back on brings it back.
    if (!taxDeductible_) return;
    QPointer<ExpenseFormState> self(this);
    // The field has only just been made visible, so focus follows after a short delay. The switch
    // may have been turned off again by then, which is why the flag is tested once more. Selecting
    // the text lets typing replace the old value.
    QTimer::singleShot(EM::focusDelayMs, this, [self] {
        if (!self || !self->percent_ || !self->taxDeductible_) return;
        if (QLineEdit* input = self->percent_->input()) {
            input->setFocus();
            input->selectAll();
        }
    });
}

// The switch can also be changed apart from the category. With a category other than inventory,
// turning it off hides the card too, unless the tour is holding it open.
void ExpenseFormState::toggleInventoryPurchase() {
    showInfo(InfoSheetKind::expenseSwitches);
    excludeFromReports_ = !excludeFromReports_;
    refreshOptions();
}

// Goes through the percentage field, so a tapped rate and a typed one are validated and saved the
// same way.
void ExpenseFormState::tapRate(double rate) {
    if (!percent_) return;
    percent_->setText(rateInputText(rate));
    if (QLineEdit* input = percent_->input()) input->setCursorPosition(int(input->text().size()));
    // Called here directly, so the chips and amounts do not depend on setText reporting a change.
    refreshPreview();
}

// The one place that carries the option flags to their widgets. Methods that change recurring_,
// frequency_, taxDeductible_, excludeFromReports_ or linkedOrderId_ must end up here, or the
// screen shows the old state.
void ExpenseFormState::refreshOptions() {
    if (!built_) return;
    recurringCard_->setOn(recurring_);
    frequencyRow_->setVisible(recurring_);
    // The word kept in the chip's property decides the match, so the chips need no fixed index.
    for (OptionChip* chip : frequencyChips_) chip->setSelected(chip->property("frequency").toString() == frequency_);
    taxCard_->setOn(taxDeductible_);
    taxBox_->setVisible(taxDeductible_);
    // The card shows for the inventory category, for an expense already left out of reports, so
    // that it can be put back, and during the tour, which points at it.
    inventoryCard_->setVisible(category_ == QLatin1String("expenses.cat_inventory") || excludeFromReports_ ||
                               tourShowsInventoryCard_);
    inventoryCard_->setOn(excludeFromReports_);
    // This follows linkedOrderId_ alone; inboundOrderId_ by itself does not bring the card up.
    linkedCard_->setVisible(linkedOrderId_.has_value() && !linkedOrderId_->isEmpty());
    refreshDateRows();
    refreshPreview();
}

// Keeps the tap and the chevron in step: when the date is locked, an empty function takes the tap
// away and the arrow disappears. The handlers are set again on each refresh because a load can
// change dateEditable().
void ExpenseFormState::refreshDateRows() {
    if (!built_) return;
    dateValue_->setText(formatShortDate(Instant::local(date_.year(), date_.month(), date_.day())));
    timeValue_->setText(formatTimeOfDay(time_));
    const bool editable = dateEditable();
    dateRow_->setOnTap(
        editable ? std::function<void()>([this] { detach(pickDate(), this, QStringLiteral("[add_expense]")); })
                 : std::function<void()>());
    timeRow_->setOnTap(
        editable ? std::function<void()>([this] { detach(pickTime(), this, QStringLiteral("[add_expense]")); })
                 : std::function<void()>());
    dateChevron_->setVisible(editable);
    timeChevron_->setVisible(editable);
}

// Runs on typing in the amount or the percentage, on rate taps and after option changes.
void ExpenseFormState::refreshPreview() {
    if (!built_) return;
    const double typed = parseAmountOrZero(percent_->text());
    // An empty field picks no chip, not the 0 % one.
    const std::optional<double> exact = parseAmount(percent_->text());
    // Doubles are compared with a tolerance of 0.001 because one side was parsed from text. A
    // field reading "7.5" marks the 7.5 chip, while "7.6" is 0.1 away and marks none at that rate.
    for (OptionChip* chip : rateChips_)
        chip->setSelected(exact && std::abs(chip->property("rate").toDouble() - *exact) < 0.001);
    // The rate line uses the value that falls back to zero, so an empty field previews as a zero
    // rate although no chip is marked.
    previewRate_->setText(tx("expenses.deductible_rate") + QStringLiteral(": ") +
                          SettingsService::instance().formatTaxRate(typed));
    previewAmount_->setText(tx("expenses.deductible_amount") + QStringLiteral(": ") +
                            SettingsService::instance().invoiceSettings().formatMoney(deductibleAmount()));
}

// Makes the chips anew from rates_, once from buildForm and again when the tax rate feed delivers.
void ExpenseFormState::rebuildRateChips() {
    if (!built_) return;
    if (rateRow_) {
        // deleteLater frees the row once control is back in the event loop, so it is hidden first
        // to leave the screen at once.
        rateRow_->hide();
        rateRow_->deleteLater();
        rateRow_ = nullptr;
    }
    // The old chips go with their row, so their pointers must be dropped before refreshPreview
    // walks this list.
    rateChips_.clear();
    for (double rate : rates_) {
        auto* chip =
            new OptionChip(SettingsService::instance().formatTaxRate(rate), false, [this, rate] { tapRate(rate); });
        chip->setProperty("rate", rate);
        rateChips_ << chip;
    }
    // With no rates there is no row at all, and rateRow_ stays null for the next rebuild.
    if (!rateChips_.isEmpty()) {
        rateRow_ = chipRow(rateChips_);
        rateRow_->setObjectName(QStringLiteral("expenseRateChips"));
        // Position 1 is between the percentage field and the preview card, the two widgets
        // buildForm puts into taxBox_. The cast holds because buildForm gives the box a
        // QVBoxLayout.
        static_cast<QVBoxLayout*>(taxBox_->layout())->insertWidget(1, rateRow_);
    }
    refreshPreview();
}

// Reads the record through loader_, then builds the form if needed and fills it. The loader's
// callbacks store the result in baseline_ and loaded_, so the code after the wait works from those
// members.
QCoro::Task<void> ExpenseFormState::loadExpense() {
    if (!recordId_) co_return;
    QPointer<ExpenseFormState> self(this);
    ExpenseRepo repo = deps_.repo;
    const QString id = *recordId_;
    QCoro::Task<void> load = loader_->load<Expense>(
        [repo, id]() -> QCoro::Task<std::optional<Expense>> {
            QCoro::Task<std::optional<Expense>> read = repo.getExpense(id);
            std::optional<Expense> e = co_await std::move(read);
            co_return e;
        },
        [this](const Expense& e) {
            // The first version loaded stays the baseline through later loads, whereas loaded_
            // takes the latest. save hands the baseline to updateExpense.
            if (!baseline_) baseline_ = e;
            return e.toJson();
        },
        [this](const Expense& e) { loaded_ = e; }, QStringLiteral("[add_expense] load error: "),
        QStringLiteral("ExpenseFormState::loadExpense"));
    co_await std::move(load);
    if (!self) co_return;
    // fill writes straight into the widgets, so they must exist first. A repeated load finds
    // built_ set and reuses them.
    if (!built_) buildForm();
    // loaded_ is empty when no record has come in; the fields then keep their starting values.
    if (loaded_) fill(*loaded_);
    showBody();
}

// Overwrites fields, flags and attachment lists with the record's values, so edits not yet saved
// are lost when it runs. The flags are set directly, without the tap handlers, which would open
// info sheets.
void ExpenseFormState::fill(const Expense& e) {
    const InvoiceSettings settings = SettingsService::instance().invoiceSettings();
    title_->setText(e.title);
    // A stored amount of 0 leaves the field blank instead of showing a zero.
    amount_->setText(e.amount > 0 ? settings.formatNumber(e.amount) : QString());
    vendor_->setText(e.vendor);
    description_->setText(e.description);
    // A record without a category falls back to food.
    category_ = expenseCategoryKey(e.category.isEmpty() ? QStringLiteral("expenses.cat_food") : e.category);
    if (category_ == QLatin1String("expenses.cat_other") && e.customCategory) custom_->setText(*e.customCategory);
    custom_->setVisible(category_ == QLatin1String("expenses.cat_other"));
    grid_->setCategories(grid_->categories(), category_);
    files_.photoUrls = e.imageUrls;
    files_.fileUrls = e.pdfUrls;
    // Remembers how many files were stored, so that save can log how many were added or removed.
    initialPhotos_ = int(e.imageUrls.size());
    initialPdfs_ = int(e.pdfUrls.size());
    recurring_ = e.isRecurring;
    // A record without a frequency gets "monthly", so one chip is already chosen when recurrence
    // is switched on.
    frequency_ = e.recurringFrequency.value_or(QStringLiteral("monthly"));
    taxDeductible_ = e.isTaxDeductible;
    excludeFromReports_ = e.excludeFromReports;
    linkedOrderId_ = e.linkedInboundOrderId;
    percent_->setText(e.taxDeductiblePercentage > 0 ? storedPercentText(e.taxDeductiblePercentage) : QString());
    // Needs the amount and percentage texts, so it must stay below the lines that write those two
    // fields.
    if (taxDeductible_)
        explicitDeductible_ =
            setDeductibleAmount(e.taxDeductibleAmount, currentDecimalPlaces(), amount_->text(), percent_->text());
    const QDateTime when = e.effectiveDate().toLocal().toQDateTime();
    date_ = when.date();
    time_ = QTime(when.time().hour(), when.time().minute());
    refreshStrip();
    // Comes after the flags and loaded_ are set, because it decides both what is visible and
    // whether the date may be changed.
    refreshOptions();
}

// Writes just the values that are present, so the rest keep their defaults. The fields must exist,
// which is why buildForm calls this near its end.
void ExpenseFormState::applyPrefill(const ExpenseFormPrefill& p) {
    if (p.title) title_->setText(*p.title);
    if (p.vendor) vendor_->setText(*p.vendor);
    if (p.description) description_->setText(*p.description);
    if (p.amountText) amount_->setText(*p.amountText);
    // Set directly and not through selectCategory, which would open the info sheet and overwrite
    // excludeFromReports_. A prefill states that flag on its own further down.
    if (p.category) {
        category_ = *p.category;
        grid_->setCategories(grid_->categories(), category_);
        custom_->setVisible(category_ == QLatin1String("expenses.cat_other"));
    }
    if (p.date) date_ = *p.date;
    if (p.time) time_ = QTime(p.time->hour(), p.time->minute());
    if (p.taxDeductible) taxDeductible_ = *p.taxDeductible;
    if (p.excludeFromReports) excludeFromReports_ = *p.excludeFromReports;
    if (p.percentText) percent_->setText(*p.percentText);
    // Reads both texts back from the fields, so the amount and percentage of the prefill have to
    // be written before it.
    if (p.deductible)
        explicitDeductible_ =
            setDeductibleAmount(*p.deductible, currentDecimalPlaces(), amount_->text(), percent_->text());
    if (p.linkedOrderId && !p.linkedOrderId->isEmpty()) linkedOrderId_ = p.linkedOrderId;
    refreshOptions();
}

// Creates the widgets and stores the pointers that the other methods use. The cards are made one
// after another, then placed in two columns, and the state is shown last. Callers on the load path
// test built_ first, since a second run would add a second body to stack_.
void ExpenseFormState::buildForm() {
    // Set at the start because the refresh calls at the end of this method return early without
    // it.
    built_ = true;
    // Category.
    grid_ = new VaultCategoryGrid([this](const QString& c) { selectCategory(c); }, nullptr, expenseTileLook());
    grid_->setObjectName(QStringLiteral("expenseCategoryGrid"));
    grid_->setCategories(expenseCategoryKeys(), category_);
    {
        FormTextFieldOptions o;
        o.label = labelWithOptional(tx("common.category"));
        o.hint = tx("expenses.custom_category_hint");
        custom_ = new FormTextField(o);
        custom_->setObjectName(QStringLiteral("expenseCustomCategoryField"));
        // Shown when the category becomes "other"; selectCategory, fill and applyPrefill switch
        // it.
        custom_->setVisible(false);
    }
    auto* categoryCard = new DetailSection(tx("common.category"), QStringLiteral("sell"), {grid_, custom_});
    categoryCard->setObjectName(QStringLiteral("expenseCategoryCard"));

    // Details.
    {
        FormTextFieldOptions o;
        o.label = tx("common.title");
        o.hint = tx("expenses.title_hint");
        // Besides giving the message, a failure raises titleInvalid_, which save reads to find the
        // field to scroll to. A title of spaces counts as empty.
        o.validator = [this](const QString& text) -> std::optional<QString> {
            if (!text.trimmed().isEmpty()) return std::nullopt;
            titleInvalid_ = true;
            return tx("expenses.title_required");
        };
        title_ = new FormTextField(o);
        title_->setObjectName(QStringLiteral("expenseTitleField"));
    }
    {
        FormTextFieldOptions o;
        o.label = tx("expenses.amount");
        o.hint = QStringLiteral("0.00");
        o.keyboard = FieldKeyboard::decimal;
        // The filter admits digits, points and commas in any order, so "1.2.3" can be typed.
        // Judging the number is left to the validator. A minus sign cannot be entered.
        o.inputFilter = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), this);
        o.onChanged = [this](const QString&) { refreshPreview(); };
        o.validator = [this](const QString& text) -> std::optional<QString> {
            const std::optional<QString> error = expenseAmountError(text);
            if (!error) return std::nullopt;
            amountInvalid_ = true;
            return translate(*error);
        };
        amount_ = new FormTextField(o);
        amount_->setObjectName(QStringLiteral("expenseAmountField"));
    }
    {
        FormTextFieldOptions o;
        o.label = tx("expenses.vendor");
        o.hint = tx("expenses.vendor_hint");
        vendor_ = new FormTextField(o);
        vendor_->setObjectName(QStringLiteral("expenseVendorField"));
    }
    auto* detailsCard =
        new DetailSection(tx("expenses.details"), QStringLiteral("receipt_long"), {title_, amount_, vendor_});

    // Date and time.
    dateRow_ = pickRow(QStringLiteral("calendar_today"), tx("expenses.expense_date"), &dateValue_, &dateChevron_, {});
    dateRow_->setObjectName(QStringLiteral("expenseDateRow"));
    // Both rows start without a tap handler; refreshDateRows adds one if the date may be changed.
    timeRow_ = pickRow(QStringLiteral("schedule"), tx("todo.time"), &timeValue_, &timeChevron_, {});
    timeRow_->setObjectName(QStringLiteral("expenseTimeRow"));
    auto* dateRows = new QWidget;
    {
        auto* dv = new QVBoxLayout(dateRows);
        dv->setContentsMargins(0, 0, 0, 0);
        dv->setSpacing(Spacing::md);
        dv->addWidget(dateRow_);
        dv->addWidget(timeRow_);
    }
    auto* dateCard = new DetailSection(tx("common.date"), QStringLiteral("event"), {dateRows});

    // Options.
    recurringCard_ = new ExpenseOptionCard(QStringLiteral("autorenew"), tx("expenses.recurring_expense"),
                                           tx("expenses.recurring_desc"), [this] { toggleRecurring(); });
    recurringCard_->setObjectName(QStringLiteral("expenseRecurringCard"));
    for (const QString& word : frequencyWords()) {
        auto* chip =
            new OptionChip(expenseFrequencyLabel(word), word == frequency_, [this, word] { selectFrequency(word); });
        // Lets refreshOptions find the chosen chip by its word.
        chip->setProperty("frequency", word);
        frequencyChips_ << chip;
    }
    frequencyRow_ = chipRow(frequencyChips_);
    taxCard_ = new ExpenseOptionCard(QStringLiteral("account_balance"), tx("expenses.mark_tax_deductible"),
                                     tx("expenses.tax_deductible_desc"), [this] { toggleTaxDeductible(); });
    taxCard_->setObjectName(QStringLiteral("expenseTaxCard"));
    {
        FormTextFieldOptions o;
        o.label = tx("expenses.tax_percentage");
        o.keyboard = FieldKeyboard::decimal;
        o.inputFilter = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), this);
        o.onChanged = [this](const QString&) { refreshPreview(); };
        o.validator = [](const QString& text) -> std::optional<QString> {
            const std::optional<QString> error = expensePercentError(text);
            return error ? std::optional<QString>(translate(*error)) : std::nullopt;
        };
        percent_ = new FormTextField(o);
        percent_->setObjectName(QStringLiteral("expensePercentField"));
    }
    // Sits inside taxBox_, so it appears and disappears with the tax switch.
    auto* preview = new CardFrame(Palette::background, Palette::border, Radius::control);
    preview->setObjectName(QStringLiteral("expenseTaxPreview"));
    {
        auto* pv = new QVBoxLayout(preview);
        pv->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
        pv->setSpacing(Spacing::xs);
        auto* head = new QWidget(preview);
        auto* hh = new QHBoxLayout(head);
        hh->setContentsMargins(0, 0, 0, 0);
        hh->setSpacing(Spacing::sm);
        hh->addWidget(new IconView(QStringLiteral("check_circle"), IconSize::md, Palette::success, head));
        hh->addWidget(new AppText(tx("expenses.tax_deductible_preview"), AppTextStyles::titleMedium(), 2, head), 1);
        pv->addWidget(head);
        previewRate_ = new AppText(QString(), AppTextStyles::bodyMedium(), 1, preview);
        previewAmount_ = new AppText(QString(), AppTextStyles::bodyMedium().withWeight(600), 1, preview);
        pv->addWidget(previewRate_);
        pv->addWidget(previewAmount_);
    }
    taxBox_ = new QWidget;
    {
        auto* tv = new QVBoxLayout(taxBox_);
        tv->setContentsMargins(0, 0, 0, 0);
        tv->setSpacing(Spacing::md);
        // rebuildRateChips inserts the chips at position 1, so the percentage field must stay
        // first and the preview second.
        tv->addWidget(percent_);
        tv->addWidget(preview);
    }
    inventoryCard_ =
        new ExpenseOptionCard(QStringLiteral("inventory_2"), tx("expenses.inventory_purchase"),
                              tx("expenses.inventory_purchase_desc"), [this] { toggleInventoryPurchase(); });
    inventoryCard_->setObjectName(QStringLiteral("expenseInventoryCard"));
    {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
        h->setSpacing(Spacing::md);
        h->addWidget(new IconView(QStringLiteral("local_shipping"), IconSize::lg, Palette::primary, row));
        h->addWidget(new AppText(tx("expenses.linked_inbound_order"), AppTextStyles::titleMedium(), 2, row), 1);
        h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textSecondary, row));
        auto* surface = new TappableSurface(
            row,
            [this] {
                // The id is read at the moment of the tap, so the card follows a link set after
                // the form was built. Without a callback or an id the tap does nothing.
                if (deps_.openInboundOrder && linkedOrderId_) deps_.openInboundOrder(*linkedOrderId_);
            },
            {}, Radius::card);
        surface->setBackground(Palette::background(), Palette::border());
        surface->setObjectName(QStringLiteral("expenseLinkedOrderCard"));
        linkedCard_ = surface;
    }
    auto* options = new QWidget;
    {
        auto* ov = new QVBoxLayout(options);
        ov->setContentsMargins(0, 0, 0, 0);
        ov->setSpacing(Spacing::md);
        // The casts give the list one common pointer type, which the loop needs. Hidden parts stay
        // in the layout, so refreshOptions has only to change their visibility.
        for (QWidget* part : {static_cast<QWidget*>(recurringCard_), frequencyRow_, static_cast<QWidget*>(taxCard_),
                              taxBox_, static_cast<QWidget*>(inventoryCard_), linkedCard_})
            ov->addWidget(part);
    }
    auto* optionsCard = new DetailSection(tx("expenses.options"), QStringLiteral("settings"), {options});

    // Notes.
    {
        FormTextFieldOptions o;
        o.label = tx("expenses.description");
        o.hint = tx("expenses.description_hint");
        o.maxLines = EM::notesLines;
        description_ = new FormTextField(o);
        description_->setObjectName(QStringLiteral("expenseNotesField"));
    }
    auto* notesCard = new DetailSection(tx("common.notes"), QStringLiteral("note"), {description_});

    // Attachments.
    AttachmentPickerBar::Options po;
    po.imageLabel = tx("expenses.add_image");
    po.fileLabel = tx("expenses.add_pdf");
    po.variant = ButtonVariant::secondary;
    // The handlers return at once and the picking goes on by itself; errors are logged under the
    // given tag.
    po.onAddImage = [this] { detach(pickImages(), this, QStringLiteral("[add_expense]")); };
    po.onAddFile = [this] { detach(pickPdfs(), this, QStringLiteral("[add_expense]")); };
    const StripCard files = buildStripCard(
        tx("expenses.attachments"), po, QStringLiteral("expenseAttachmentBar"),
        [this](VaultAttachmentStrip::Item i) { openAttachment(i); },
        [this](VaultAttachmentStrip::Item i) { removeAttachment(i); }, QStringLiteral("expenses.no_attachments"));
    pickerBar_ = files.bar;
    strip_ = files.strip;
    QWidget* attachmentsCard = files.card;

    // The column break divides the cards: category, details and date come before it, options,
    // notes and attachments after it.
    auto* columns =
        new TwoColumnFormLayout(true,
                                {categoryCard, new FixedSpacer(EM::cardGap), detailsCard, new FixedSpacer(EM::cardGap),
                                 dateCard, new ColumnBreak, optionsCard, new FixedSpacer(EM::cardGap), notesCard,
                                 new FixedSpacer(EM::cardGap), attachmentsCard},
                                Spacing::xl);

    // The label and icon are chosen once, at build time, so switchToAddMode has to change them
    // itself.
    saveButton_ = new AppButton(
        isEdit() ? tx("common.save") : tx("expenses.add_expense"),
        [this] { detach(save(), this, QStringLiteral("[add_expense]")); }, ButtonVariant::primary, ButtonSize::large);
    saveButton_->setIcon(isEdit() ? QStringLiteral("check") : QStringLiteral("receipt"));
    saveButton_->setFullWidth(true);
    saveButton_->setObjectName(QStringLiteral("expenseSaveButton"));

    auto* gap = new QWidget;
    gap->setFixedHeight(EM::sectionGap);
    auto* tail = new QWidget;
    tail->setFixedHeight(EM::sectionGap);
    CenteredScrollBodyOptions so;
    so.padding = QMargins(EM::pagePadding, EM::pagePadding, EM::pagePadding, EM::pagePadding);
    so.maxWidth = EM::pageMaxWidth;
    auto* body = new CenteredScrollBody({columns, gap, saveButton_, tail}, so);
    // Kept so that save can scroll to the first invalid field.
    scroll_ = body;
    stack_->addWidget(body);
    // Picks up rates that arrived before the form was built.
    rebuildRateChips();
    // Applied now that the fields exist, then cleared so that it cannot be used twice.
    if (pendingPrefill_) {
        applyPrefill(*pendingPrefill_);
        pendingPrefill_.reset();
    }
    refreshStrip();
    refreshOptions();
    showBody();
}

// strip_ is null until buildForm has run; that method refreshes the strip itself, so files added
// earlier still appear.
void ExpenseFormState::refreshStrip() {
    if (strip_) strip_->show(files_);
}

// Changes just the form's own list. A stored file stays on the backend until the edit is saved,
// when save works out which files were dropped, so leaving the form unsaved removes nothing.
void ExpenseFormState::removeAttachment(VaultAttachmentStrip::Item item) {
    removeStripItem(files_, item);
    refreshStrip();
}

void ExpenseFormState::addAttachments(const QList<QByteArray>& photos, const QList<QByteArray>& pdfs) {
    files_.newPhotos << photos;
    // The number is taken from the list as it grows: with two new PDFs present, the next is
    // "expense_pdf_3.pdf" and the one after it "expense_pdf_4.pdf".
    for (const QByteArray& pdf : pdfs) files_.newFiles << NamedFile{pdf, pdfName(int(files_.newFiles.size()) + 1)};
    refreshStrip();
}

void ExpenseFormState::openAttachment(VaultAttachmentStrip::Item item) {
    using K = VaultAttachmentStrip::Item::Kind;
    // Photos are dealt with first and end here. A stored PDF is opened by its address and a new
    // one from its bytes; the index is checked in both cases before the list is read.
    if (openStripPhoto(this, files_, item, QStringLiteral("expense_photo"))) return;
    if (item.kind == K::storedFile && item.index >= 0 && item.index < files_.fileUrls.size())
        detach(openExistingPdf(files_.fileUrls[item.index], item.index), this, QStringLiteral("[add_expense]"));
    else if (item.kind == K::newFile)
        detach(openNewPdf(item.index), this, QStringLiteral("[add_expense]"));
}

// The address is taken by value because this coroutine is detached: a reference into files_ could
// dangle if the attachment were removed while the file opens.
QCoro::Task<void> ExpenseFormState::openExistingPdf(QString address, int index) {
    QPointer<ExpenseFormState> self(this);
    try {
        QCoro::Task<bool> open = openAttachmentFile(address, QPointer<QWidget>(this), pdfName(index + 1), true);
        const bool opened = co_await std::move(open);
        // A plain false has no cause to report, so it gets the general message, whereas an
        // exception is turned into a more specific text below.
        if (!opened && self) showErrorToast(self, tx("common.error"));
    } catch (...) {
        debugLog(QStringLiteral("[add_expense] open existing pdf error: ") + errorText(std::current_exception()));
        if (self) showErrorToast(self, fileOpenFailureText(std::current_exception()));
    }
}

QCoro::Task<void> ExpenseFormState::openNewPdf(int index) {
    // New PDFs can be removed from the list, so an index outside it ends quietly.
    if (index < 0 || index >= files_.newFiles.size()) co_return;
    QCoro::Task<void> preview = openPdfPreview(files_.newFiles[index].bytes, pdfName(index + 1));
    co_await std::move(preview);
}

QCoro::Task<void> ExpenseFormState::pickImages() {
    QPointer<ExpenseFormState> self(this);
    QCoro::Task<void> pick = pickStripPhotos(
        this, deps_.picker, EM::pickedImageWidth, ExpenseFormLimits::maxPhotoBytes,
        [self](const QList<QByteArray>& photos) {
            // The pick can finish after the form has closed; the photos are then let go.
            if (self) self->addAttachments(photos, {});
        },
        [self] { return self && !self->files_.newPhotos.isEmpty(); });
    co_await std::move(pick);
}

// Lets the user pick several PDFs and adds those that pass the checks one at a time, so a refused
// file does not stop the others.
QCoro::Task<void> ExpenseFormState::pickPdfs() {
    QPointer<ExpenseFormState> self(this);
    try {
        QCoro::Task<QList<PickedFile>> picking = picker().pickPdfs(true);
        const QList<PickedFile> picked = co_await std::move(picking);
        // An empty result, such as a cancelled pick, ends without a message.
        if (!self || picked.isEmpty()) co_return;
        for (const PickedFile& f : picked) {
            // A file with another extension or no content is passed over silently. The case is
            // ignored, so "SCAN.PDF" is accepted.
            if (!f.name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) || f.bytes.isEmpty()) continue;
            // The larger of the reported size and the real byte count is compared, so a reported
            // size that is too small does not get a file past the limit.
            if (std::max<qint64>(f.size, f.bytes.size()) > ExpenseFormLimits::maxPdfBytes) {
                ToastOptions longer;
                longer.durationMs = Durations::toastError;
                showToast(this, tx("vault.image_too_large"), ToastType::error, longer);
                continue;
            }
            addAttachments({}, {f.bytes});
        }
        showSuccessToast(this, tx("vault.pdfs_added"));
    } catch (...) {
        debugLog(QStringLiteral("PDF pick error: ") + errorText(std::current_exception()));
        // Uses the message made for a refused file when there is one, and the general error text
        // otherwise.
        if (self) showErrorToast(self, refusedFileMessage(std::current_exception()).value_or(tx("common.error")));
    }
}

QCoro::Task<void> ExpenseFormState::pickDate() {
    // Tested again here although refreshDateRows removes the tap, so a direct call cannot change a
    // locked date.
    if (!dateEditable()) co_return;
    QPointer<ExpenseFormState> self(this);
    const QDateTime today = now().toQDateTime().toLocalTime();
    // A recurring expense may not be moved into the past, so its range starts now; other expenses
    // can go back to the start of 2020.
    const QDateTime first = recurring_ ? today : QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    // The range ends on the same day next year. From 29 February, addYears gives 28 February when
    // the next year is not a leap year.
    QDate lastDay = today.date().addYears(1);
    const QDateTime last(lastDay, QTime(23, 59));
    QDateTime initial(date_, time_);
    // The picker must not open before its own range: a recurring expense dated yesterday starts at
    // today instead.
    if (initial < first) initial = first;
    QCoro::Task<std::optional<QDateTime>> asking = showAppDatePicker(this, first, initial, last);
    const std::optional<QDateTime> picked = co_await std::move(asking);
    if (!self || !picked) co_return;
    // Just the day is taken over; the time of day belongs to pickTime and stays as it was.
    date_ = picked->date();
    refreshDateRows();
}

QCoro::Task<void> ExpenseFormState::pickTime() {
    if (!dateEditable()) co_return;
    QPointer<ExpenseFormState> self(this);
    QCoro::Task<std::optional<QTime>> asking = showTimeOfDaySheet(this, time_);
    const std::optional<QTime> picked = co_await std::move(asking);
    if (!self || !picked) co_return;
    // Seconds are cut off, as they are when the form opens or a record is filled in.
    time_ = QTime(picked->hour(), picked->minute());
    refreshDateRows();
}

// Discards files uploaded by a save that did not go through. The list is taken by value so that it
// lives as long as the coroutine. keepNamed is false when nothing was stored, so no lookup is
// needed, and true after an error, when a record may already name some of the files.
QCoro::Task<void> ExpenseFormState::takeBack(QStringList uploads, bool keepNamed) {
    const ExpenseRepo repo = deps_.repo;
    const QString userId = repo.currentUserId().value_or(QString());
    for (const QString& address : uploads) {
        // save passes the edited record's id to this check, but here the id is empty, so the
        // record that this save was writing counts as a user of the file too.
        if (keepNamed) {
            // A row that names the file (the save got that far) keeps it.
            QCoro::Task<bool> check = repo.isFileSharedWithOtherExpense(address, QString(), userId);
            const bool named = co_await std::move(check);
            if (named) continue;
        }
        // A file that cannot be discarded is logged and the loop goes on, so one failure does not
        // leave the remaining files behind.
        try {
            QCoro::Task<void> discard = repo.discardUpload(address);
            co_await std::move(discard);
        } catch (...) {
            debugLog(QStringLiteral("Rollback cleanup failed for ") + address);
        }
    }
}

void ExpenseFormState::maybeStartTour() {
    // The tour's end, skip or exit-all is recorded, then the form closes.
    QPointer<ExpenseFormState> self(this);
    // Every end of the tour closes the form, so the card needs no hiding afterwards.
    if (tour_.maybeStartTour(this, isEdit(), [self] {
            if (self) self->closeForm();
        })) {
        // Set once the tour has started: its inventory step needs a visible card, and for a new
        // expense in another category refreshOptions would hide it.
        tourShowsInventoryCard_ = true;
        refreshOptions();
    }
}

// ---- AddExpenseScreen ----

AddExpenseScreen::AddExpenseScreen(ExpenseFormArgs args, ExpenseFormDeps deps, AppRouter* router, QWidget* parent)
    : AppScaffold(tx(args.expenseId ? "expenses.edit_expense" : "expenses.add_expense"), nullptr, parent) {
    setObjectName(QStringLiteral("addExpenseScreen"));
    // A close callback given by the caller is kept. The default goes back only while this page is
    // the current one, so a save that finishes after the user has moved on does not close a
    // different page.
    if (!deps.close && router) {
        QPointer<AppRouter> r(router);
        QPointer<AddExpenseScreen> self(this);
        deps.close = [r, self] {
            if (r && self && r->currentPage() == self) r->popWithoutValue();
        };
    }
    if (!deps.openInboundOrder && router) {
        QPointer<AppRouter> r(router);
        deps.openInboundOrder = [r](QString orderId) {
            if (r) detach(r->push(QStringLiteral("/inbound/") + orderId), r.data(), QStringLiteral("[add_expense]"));
        };
    }
    // The defaults above must be in place by now, because deps is moved into the form here.
    form_ = new ExpenseFormState(std::move(args), std::move(deps), router, this);
    // Runs the same save as the button inside the form; the busy() test in save covers both.
    saveAction_ = new FormSaveAction([this] { detach(form_->save(), form_, QStringLiteral("[add_expense]")); });
    saveAction_->setToolTip(tx("common.save"));
    setActions({saveAction_});
    // Ties the action in the bar to the form's busy state, which is raised by loading as well as
    // by saving.
    connect(form_, &ExpenseFormState::busyChanged, saveAction_, &FormSaveAction::setSaving);
    // Acts just on the change from editing to adding, which switchToAddMode reports after the
    // edited record was deleted.
    connect(form_, &ExpenseFormState::modeChanged, this, [this](bool editing) {
        if (!editing) setTitle(tx("expenses.add_expense"));
    });
    auto* box = new QVBoxLayout(body());
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(form_);
}

// Shows the form as a page of its own and waits until the push completes; the result is dropped.
// args is copied into the page factory, so building the page does not depend on this coroutine's
// own parameter.
QCoro::Task<void> AddExpenseScreen::open(AppRouter& router, ExpenseFormArgs args) {
    QCoro::Task<std::optional<QVariant>> pushed = router.pushRoute(
        appPageRoute([args](AppRouter& r) -> QWidget* { return new AddExpenseScreen(args, ExpenseFormDeps{}, &r); }));
    co_await std::move(pushed);
}

}  // namespace qw
