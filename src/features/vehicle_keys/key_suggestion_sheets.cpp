/*
 * Builds three bottom sheets in which a user proposes a new vehicle, a new key variant or a
 * corrected field value, and sends the proposal to VehicleKeySuggestionService. A shared base lays
 * out the scrolling frame, header, button row and thanks page and holds the sending_ and
 * submitted_ flags; a subclass adds its fields, decides when there is enough to send and starts
 * the sending. Edits lead to refreshActions, which gives the buttons their handlers or takes them
 * away. Sending is a coroutine that locks the form, awaits the service, checks that the sheet
 * still exists, then shows the thanks page or unlocks the form. A subclass must create its fields
 * before it calls addActionRow.
 */
#include "features/vehicle_keys/key_suggestion_sheets.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/vehicle_keys/key_pieces.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/sheets/sheet_frame.h"
#include "ui/style/vehicle_key_style.h"
#include "ui/tappable_surface.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace qw {

namespace KM = VehicleKeyMetrics;
namespace KP = VehicleKeyPalette;

namespace {
const QString kTag = QStringLiteral("KeySuggestion");
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Made without a parent; the layout in labelled adopts it.
QWidget* fieldLabel(const QString& text) {
    return new AppText(text, AppTextStyles::labelMediumSpaced().withColor(Palette::textSecondary()), 1);
}

// A labelled control, gap between label and control.
QWidget* labelled(const QString& label, QWidget* control, int gap = Spacing::xs) {
    // The wrapper has no parent until a caller puts it in a layout. It takes over the control, so
    // a field is deleted together with the sheet that holds its wrapper.
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(gap);
    v->addWidget(fieldLabel(label));
    control->setParent(w);
    v->addWidget(control);
    return w;
}

FormTextField* textField(const QString& hint, std::function<void(const QString&)> changed, int maxLines = 1,
                         FieldKeyboard keyboard = FieldKeyboard::text,
                         FieldCapitalisation caps = FieldCapitalisation::none, const QString& icon = {}) {
    FormTextFieldOptions o;
    o.hint = hint;
    o.onChanged = std::move(changed);
    o.maxLines = maxLines;
    o.keyboard = keyboard;
    o.capitalisation = caps;
    o.prefixIcon = icon;
    // Missing input is not explained under the field; it shows in the send button, which has no
    // action until canSend() agrees.
    o.showErrorLine = false;
    return new FormTextField(o);
}

// A number field that takes any text ("4 or 5", "2015/16"): the reviewers read what is written;
// an on-screen keyboard still opens on its digits.
FormTextField* freeNumberField(const QString& hint, std::function<void(const QString&)> changed) {
    FormTextField* field = textField(hint, std::move(changed));
    // ImhPreferNumbers is a preference, not a restriction as ImhDigitsOnly would be, so letters
    // and slashes can still be typed.
    if (QLineEdit* edit = field->input()) edit->setInputMethodHints(Qt::ImhPreferNumbers);
    return field;
}

// The background is the one option that differs between the sheets: Palette::surface for the
// vehicle and variant sheets, KP::sheet for the correction sheet.
SheetOptions suggestionSheetOptions(const ColorRole& background) {
    SheetOptions o;
    o.topRadius = KM::sheetTopRadius;
    o.backgroundRole = background;
    o.avoidKeyboard = false;
    return o;
}

// Resumes when the sheet is closed and drops its optional value. The sheets close themselves
// without a value, and the outcome of a sending has by then been shown to the user inside the
// sheet.
QCoro::Task<void> showSheet(QWidget* context, SheetBuilder builder, const ColorRole& background) {
    QCoro::Task<std::optional<QVariant>> sheet =
        showAppBottomSheet(std::move(builder), context, suggestionSheetOptions(background));
    co_await std::move(sheet);
}
}  // namespace

// Finishes when the confirm sheet does. Its answer is dropped, because neither caller has anything
// to decide by it.
QCoro::Task<void> showSuggestionError(QWidget* context, std::exception_ptr error) {
    const QString message = errorMessageFor(error, QStringLiteral("vehicle_key.suggest_failed"));
    QCoro::Task<std::optional<bool>> sheet = showConfirmSheet(context, message, tx("common.error"));
    co_await std::move(sheet);
}

// Returns true once the service has taken the suggestion, and false after a failure has been
// logged and, if the form is still there, shown. The strings are taken by value so that they live
// in the coroutine across its suspensions; the form is a plain pointer and may die meanwhile,
// which is why it is watched through a QPointer.
QCoro::Task<bool> submitNewEntrySuggestion(QWidget* form, QString action, std::optional<QString> note, QString marker,
                                           QString summary) {
    QPointer<QWidget> open(form);
    const VehicleKeySuggestion s = newEntrySuggestion(action, marker, summary, note);
    // The exception is carried out of the handler in this variable because C++ does not allow
    // co_await inside a catch block, and the error dialog has to be awaited.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> sending = VehicleKeySuggestionService::instance().submit(s, currentSuggestionLocale());
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return true;
    debugLog(QStringLiteral("[KeySuggestion] ") + errorText(failure));
    // If the sheet was closed while the request ran, there is no widget to show the dialog over,
    // so the failure ends in the log and the result is still false.
    if (open) {
        QCoro::Task<void> dialog = showSuggestionError(open, failure);
        co_await std::move(dialog);
    }
    co_return false;
}

// ---- chips ----

namespace {
// Large chips serve the correction sheet, small ones the type and region rows of the variant
// sheet. The resting look names no weight, so it keeps that of the text style, while the chosen
// look is set to 600.
KeyChoiceStyle suggestChipStyle(bool large) {
    KeyChoiceStyle s;
    s.chosen = {KP::accent, KP::accent, KP::onPhoto, 600};
    s.rest = {Palette::surface, Palette::border, KP::chipText};
    s.textStyle = large ? AppTextStyles::labelMediumSpaced() : AppTextStyles::overline();
    s.radius = large ? Radius::control : Radius::sm;
    s.padH = large ? Spacing::md : Spacing::smPlus;
    s.padV = large ? Spacing::sm : Spacing::xsPlus;
    return s;
}
}  // namespace

// The base is constructed before token_ and onTap_, so it gets a lambda that goes through this and
// reads onTap_ at the time of a tap, not the callback itself.
SuggestChoiceChip::SuggestChoiceChip(QString token, QString label, bool selected, bool large,
                                     std::function<void()> onTap, QWidget* parent)
    : KeyChoicePill(
          std::move(label), suggestChipStyle(large), selected, [this] { tap(); }, parent),
      token_(std::move(token)),
      onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("suggestChoiceChip"));
}

void SuggestChoiceChip::tap() {
    // The owner may redraw around the chip, so the tap is handed over after this event.
    auto action = onTap_;
    // The timer's context is the parent, not the chip: the action still runs if the chip alone is
    // destroyed, and is dropped if the whole row goes first. The lambda holds its own copy of the
    // callback for the same reason.
    QTimer::singleShot(0, parentWidget(), [action] {
        if (action) action();
    });
}

// ---- shared sheet part ----

SuggestSheetBase::SuggestSheetBase(const QString& icon, const QString& title, int bodyGap, QWidget* parent)
    : QWidget(parent) {
    // The content scrolls: a sheet higher than the window keeps its wrapping chip rows whole.
    auto* root = new QVBoxLayout(this);
    // The nesting from the outside in: root holds the scroll view, outer stacks the scrolled
    // content as handle, header, top part and body, and formLayout_ fills the first page of the
    // body.
    root->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    // No automatic spacing here, so each gap between the parts is an explicit addSpacing and the
    // empty top part adds none of its own.
    outer->setSpacing(0);
    scroll_ = new FitScrollArea(this);
    scroll_->setWidget(content);
    // The scroll view keeps its content's height to itself; the sheet must hear of it.
    content->installEventFilter(this);
    root->addWidget(scroll_);
    auto* handle = new CardFrame(KP::handle, KP::handle, KM::handleHeight / 2.0, content);
    handle->setFixedSize(KM::handleWidth, KM::handleHeight);
    outer->addWidget(handle, 0, Qt::AlignHCenter);
    outer->addSpacing(Spacing::md);
    auto* head = new QWidget(content);
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Spacing::sm);
    h->addWidget(new IconView(icon, IconSize::lg, KP::accent, head), 0, Qt::AlignTop);
    auto* t = new AppText(title, AppTextStyles::titleMedium().withWeight(700), 2, head);
    t->setObjectName(QStringLiteral("suggestSheetTitle"));
    h->addWidget(t, 1);
    outer->addWidget(head);
    // Stays empty unless a subclass calls addUnderHeader.
    auto* topPart = new QWidget(content);
    topLayout_ = new QVBoxLayout(topPart);
    topLayout_->setContentsMargins(0, 0, 0, 0);
    topLayout_->setSpacing(0);
    outer->addWidget(topPart);
    outer->addSpacing(bodyGap);
    auto* formPart = new QWidget;
    formLayout_ = new QVBoxLayout(formPart);
    formLayout_->setContentsMargins(0, 0, 0, 0);
    formLayout_->setSpacing(Spacing::md);
    // Step 0 is the form; showThanks puts the thanks page in as step 1.
    body_ = new StepSwitcher(content);
    body_->setChild(0, formPart);
    outer->addWidget(body_);
}

// Text and chip rows wrap, so the height follows from the width. The layout's total also counts
// its margins.
int SuggestSheetBase::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

// Uses the width the sheet already has, so the height counts the lines as they wrap at that width.
// The layout's own hint stands in while the width is zero.
QSize SuggestSheetBase::sizeHint() const {
    const int w = width() > 0 ? width() : layout()->sizeHint().width();
    return QSize(w, heightForWidth(w));
}

// Passes a changed content height upwards, for example when a chip row wraps onto another line:
// first the scroll view's hint is marked as outdated, then that of the sheet, which is computed
// from it. The event itself is not consumed.
bool SuggestSheetBase::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && watched == scroll_->widget()) {
        scroll_->updateGeometry();
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

// The gap goes above the piece, so pieces appear in the order of the calls and bodyGap alone
// separates the last one from the form.
void SuggestSheetBase::addUnderHeader(QWidget* piece, int gap) {
    topLayout_->addSpacing(gap);
    topLayout_->addWidget(piece);
}

// Call this from the subclass constructor, after the fields exist: it ends in refreshActions,
// which calls the subclass's canSend(), and that may read the fields.
void SuggestSheetBase::addActionRow() {
    formLayout_->addSpacing(Spacing::xs);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Spacing::md);
    cancel_ = new AppButton(tx("common.cancel"), {}, ButtonVariant::ghost, ButtonSize::medium, row);
    cancel_->setObjectName(QStringLiteral("suggestCancel"));
    send_ = new AppButton(tx("vehicle_key.review_send"), {}, ButtonVariant::primary, ButtonSize::medium, row);
    send_->setObjectName(QStringLiteral("suggestSend"));
    send_->setIcon(QStringLiteral("send"));
    // Stretch 1 to 2: with 300 pixels left after the gap, Cancel gets 100 and Send 200, unless a
    // button needs more.
    h->addWidget(cancel_, 1);
    h->addWidget(send_, 2);
    formLayout_->addWidget(row);
    refreshActions();
}

// Works out both buttons anew from sending_ and canSend(). It may run before addActionRow, for
// instance while a constructor prefills fields; send_ is still null then and nothing happens.
void SuggestSheetBase::refreshActions() {
    if (!send_) return;
    // Cancel loses its action while a request runs. The sheet can still vanish in other ways, so
    // the coroutines check for that themselves.
    cancel_->setOnPressed(sending_ ? std::function<void()>() : [this] { close(); });
    send_->setLoading(sending_);
    if (canSend() && !sending_)
        send_->setOnPressed([this] { detach(send(), this, kTag); });
    else
        send_->setOnPressed({});
}

// Chip taps also look at sending_ and return early while it is set, so the choices stay as they
// were sent.
void SuggestSheetBase::setSending(bool on) {
    sending_ = on;
    refreshActions();
}

// sending_ is left on after a success, so the buttons of the form page keep no action; the OK
// button made here is the way on, and it closes the sheet.
void SuggestSheetBase::showThanks() {
    submitted_ = true;
    thanks_ = new QWidget;
    thanks_->setObjectName(QStringLiteral("suggestThanksView"));
    auto* v = new QVBoxLayout(thanks_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(
        new AppText(tx("vehicle_key.suggest_thanks_title"), AppTextStyles::titleMedium().withWeight(700), 0, thanks_));
    v->addSpacing(Spacing::sm);
    auto body = AppTextStyles::bodyMediumStrong().withColor(Palette::textSecondary());
    body.lineHeight = 1.45;
    v->addWidget(new AppText(tx("vehicle_key.suggest_submitted"), body, 0, thanks_));
    v->addSpacing(Spacing::xxl);
    auto* ok = new AppButton(
        tx("common.ok"), [this] { close(); }, ButtonVariant::primary, ButtonSize::medium, thanks_);
    ok->setObjectName(QStringLiteral("suggestThanksOk"));
    ok->setFullWidth(true);
    v->addWidget(ok);
    body_->setChild(1, thanks_);
}

// Common path of the vehicle and variant sheets. After the await, this may be gone, so nothing may
// touch a member before self has been checked.
QCoro::Task<void> SuggestSheetBase::sendNewEntry(QString action, QString marker, QString summary, QString note) {
    QPointer<SuggestSheetBase> self(this);
    setSending(true);
    // A note of blanks counts as none: "  " becomes nullopt, while " spare key " is sent as "spare
    // key".
    note = note.trimmed();
    QCoro::Task<bool> sending = submitNewEntrySuggestion(
        this, action, note.isEmpty() ? std::nullopt : std::optional<QString>(note), marker, summary);
    const bool ok = co_await std::move(sending);
    if (!self) co_return;
    // On failure the user has already seen the error dialog, so what remains is to unlock the
    // form, with its values kept for another try.
    if (ok)
        self->showThanks();
    else
        self->setSending(false);
}

// Does nothing when the widget does not sit in a bottom sheet.
void SuggestSheetBase::close() {
    if (BottomSheet* sheet = enclosingSheet(this)) sheet->closeWithoutValue();
}

// ---- new vehicle ----

SuggestVehicleSheet::SuggestVehicleSheet(QString make, QString model, QString year, QWidget* parent)
    : SuggestSheetBase(QStringLiteral("directions_car"), tx("vehicles.suggest_vehicle"), Spacing::lg, parent) {
    setObjectName(QStringLiteral("suggestVehicleSheet"));
    addUnderHeader(new AppText(tx("vehicles.suggest_vehicle_desc"),
                               AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 3),
                   Spacing::sm);
    // The text passed in is ignored: canSend() and send() read the fields themselves.
    auto changed = [this](const QString&) { refreshActions(); };
    make_ = textField(tx("vehicles.make"), changed, 1, FieldKeyboard::text, FieldCapitalisation::words);
    model_ = textField(tx("vehicles.model"), changed, 1, FieldKeyboard::text, FieldCapitalisation::words);
    year_ = freeNumberField(tx("vehicles.year"), changed);
    note_ = textField(tx("vehicle_key.suggest_note_hint"), changed, 3, FieldKeyboard::multiline);
    // Prefilling comes after all four fields exist and before addActionRow. The first refresh of
    // the buttons therefore sees these texts, and a sheet opened with make and model known starts
    // with Send ready.
    make_->setText(make);
    model_->setText(model);
    year_->setText(year);
    form()->addWidget(labelled(tx("vehicles.make"), make_));
    form()->addWidget(labelled(tx("vehicles.model"), model_));
    form()->addWidget(labelled(tx("vehicles.year"), year_));
    form()->addWidget(labelled(tx("vehicle_key.suggest_note_label"), note_));
    addActionRow();
}

// Make and model are required, year and note are not. A make of two spaces is trimmed to nothing
// and does not count.
bool SuggestVehicleSheet::canSend() const {
    if (submitted_) return false;
    return !make_->text().trimmed().isEmpty() && !model_->text().trimmed().isEmpty();
}

// Repeats the button's conditions, so a call that comes while a request runs or with an incomplete
// form does nothing.
QCoro::Task<void> SuggestVehicleSheet::send() {
    if (!canSend() || sending_) co_return;
    // The summary is built from the fields here, before anything is awaited, so later edits do not
    // reach the suggestion.
    QCoro::Task<void> sending =
        sendNewEntry(QStringLiteral("new_vehicle"), kNewVehicleMarker,
                     newVehicleSummary(make_->text(), model_->text(), year_->text()), note_->text());
    co_await std::move(sending);
}

// ---- new variant ----

SuggestVariantSheet::SuggestVariantSheet(QString make, QString model, QString year, QWidget* parent)
    : SuggestSheetBase(QStringLiteral("key"), tx("vehicle_key.suggest_variant"), Spacing::lg, parent),
      make_(std::move(make)),
      model_(std::move(model)),
      year_(std::move(year)) {
    setObjectName(QStringLiteral("suggestVariantSheet"));
    QStringList parts;
    // Empty parts are left out so that no stray separator shows: "A", "" and "2015" give "A ·
    // 2015".
    for (const QString& p : {make_, model_, year_})
        if (!p.isEmpty()) parts << p;
    auto* box = new CardFrame(keyTint(Palette::raised, 0.5), Palette::border, Radius::control);
    auto* bl = new QHBoxLayout(box);
    bl->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    auto* line = new AppText(parts.join(QStringLiteral(" · ")), AppTextStyles::bodyMedium().withWeight(600), 1, box);
    line->setObjectName(QStringLiteral("suggestVehicleBox"));
    bl->addWidget(line);
    addUnderHeader(box, Spacing::sm);
    auto changed = [this](const QString&) { refreshActions(); };
    name_ = textField(tx("vehicle_key.variant_name_hint"), changed);
    // Example texts shown as they stand in every language.
    chip_ = textField(QStringLiteral("ID46, ID48, HITAG…"), changed);
    freq_ = textField(QStringLiteral("433 MHz, 315 MHz…"), changed);
    battery_ = textField(QStringLiteral("CR2032, CR2450…"), changed);
    note_ = textField(tx("vehicle_key.suggest_note_hint"), changed, 3, FieldKeyboard::multiline);
    // The row is passed to WrapLayout as its parent, which installs it as the row's layout;
    // buildChips adds chips through typeRow_->layout() and needs it in place. The region row works
    // alike.
    typeRow_ = new QWidget;
    new WrapLayout(Spacing::sm, typeRow_);
    regionRow_ = new QWidget;
    new WrapLayout(Spacing::sm, regionRow_);
    form()->addWidget(labelled(tx("vehicle_key.variant_name"), name_));
    form()->addWidget(labelled(tx("vehicle_key.field.key_type"), typeRow_));
    form()->addWidget(labelled(tx("vehicle_key.field.key_chip"), chip_));
    form()->addWidget(labelled(tx("vehicle_key.field.key_frequencies"), freq_));
    form()->addWidget(labelled(tx("vehicle_key.field.key_batteries"), battery_));
    form()->addWidget(labelled(tx("vehicle_key.field.regions"), regionRow_));
    form()->addWidget(labelled(tx("vehicle_key.suggest_note_label"), note_));
    buildChips();
    addActionRow();
}

// Key type is a single choice that can be taken back; regions are any number of choices. The chips
// hold no choice of their own: a tap changes keyType_ or regions_, and refreshChips then brings
// the chips into line.
void SuggestVariantSheet::buildChips() {
    for (const QString& t : KeyOptionGroups::tokensOf(QStringLiteral("key_type"))) {
        auto* chip = new SuggestChoiceChip(
            t, keyValueLabel(QStringLiteral("key_type"), t), keyType_ == t, false,
            [this, t] {
                if (sending_) return;
                // A first tap on A chooses it, a second clears it, and a tap on B while A is
                // chosen replaces A.
                if (keyType_ == t)
                    keyType_.reset();
                else
                    keyType_ = t;
                refreshChips();
                refreshActions();
            },
            typeRow_);
        typeRow_->layout()->addWidget(chip);
        typeChips_ << chip;
    }
    for (const QString& r : KeyOptionGroups::tokensOf(QStringLiteral("region"))) {
        auto* chip = new SuggestChoiceChip(
            r, keyValueLabel(QStringLiteral("region"), r), regions_.contains(r), false,
            [this, r] {
                if (sending_) return;
                // Regions are kept in the order of tapping: tapping R1, R2, R1, R1 leaves R2, R1.
                if (regions_.contains(r))
                    regions_.removeAll(r);
                else
                    regions_.append(r);
                // The buttons are not refreshed here because canSend() does not look at the
                // regions.
                refreshChips();
            },
            regionRow_);
        regionRow_->layout()->addWidget(chip);
        regionChips_ << chip;
    }
}

void SuggestVariantSheet::refreshChips() {
    // An unset keyType_ equals no token, so with nothing chosen each type chip goes to rest.
    for (SuggestChoiceChip* c : typeChips_) c->setSelected(keyType_ == c->token());
    for (SuggestChoiceChip* c : regionChips_) c->setSelected(regions_.contains(c->token()));
}

// The values are given by position and several are plain strings, so a swapped pair would compile
// and mislabel the suggestion. Texts go in as typed, untrimmed.
VariantSummaryInput SuggestVariantSheet::input() const {
    return VariantSummaryInput{make_,         model_,           year_,   name_->text(), keyType_, chip_->text(),
                               freq_->text(), battery_->text(), regions_};
}

// One of name, key type or chip is enough. Frequency, battery, regions or a note alone are not:
// with just "433 MHz" filled in, Send stays without an action.
bool SuggestVariantSheet::canSend() const {
    if (submitted_) return false;
    return !name_->text().trimmed().isEmpty() || keyType_.has_value() || !chip_->text().trimmed().isEmpty();
}

QCoro::Task<void> SuggestVariantSheet::send() {
    if (!canSend() || sending_) co_return;
    QCoro::Task<void> sending =
        sendNewEntry(QStringLiteral("new_variant"), kNewVariantMarker, newVariantSummary(input()), note_->text());
    co_await std::move(sending);
}

// ---- field correction ----

SuggestCorrectionSheet::SuggestCorrectionSheet(VehicleKeyRecord record, KeyFieldSpec spec,
                                               std::optional<QString> current, std::optional<QString> keyId,
                                               QWidget* parent)
    : SuggestSheetBase(QStringLiteral("edit_note"), KeyCorrectionForm(record, spec, current, keyId).title(),
                       Spacing::md, parent),
      form_(std::move(record), std::move(spec), std::move(current), std::move(keyId)) {
    // The title came from a temporary KeyCorrectionForm, because the base is constructed before
    // form_ exists. That one has to be built from copies; the arguments may be moved only into
    // form_, which comes later.
    setObjectName(QStringLiteral("suggestCorrectionSheet"));
    const QString line = form_.recordLine();
    if (!line.isEmpty())
        addUnderHeader(new AppText(line, AppTextStyles::caption().withColor(KP::untested()), 2), Spacing::xs);
    using In = KeyCorrectionForm::Input;
    // A link field shows no current value, so its sheet goes from the header straight to the
    // input.
    if (form_.input() != In::link) {
        QWidget* box;
        // An empty current value gets a tinted notice in italics instead of a blank box.
        if (form_.currentIsEmpty()) {
            box = new CardFrame(keyTint(KP::warnTint, 0.06), keyTint(KP::warnTint, 0.3), Radius::control);
            auto* l = new QHBoxLayout(box);
            l->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
            l->addWidget(new AppText(notSpecifiedText(),
                                     AppTextStyles::bodyMedium().withItalic().withColor(KP::amber()), 0, box));
        } else {
            box = new CardFrame(keyTint(Palette::raised, 0.5), Palette::border, Radius::control);
            auto* l = new QHBoxLayout(box);
            l->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
            auto* t = new AppText(form_.currentValueText(), AppTextStyles::bodyMediumStrong().withColor(KP::chipText()),
                                  0, box);
            t->setObjectName(QStringLiteral("suggestCurrentValue"));
            l->addWidget(t);
        }
        currentBox_ = box;
        box->setObjectName(QStringLiteral("suggestCurrentBox"));
        form()->addWidget(labelled(tx("vehicle_key.suggest_current_value"), box, Spacing::sm));
        form()->addSpacing(Spacing::xs);  // 16 above the new value
    }
    // form_ is updated before the buttons, so that they are judged by the new text. send() takes
    // the suggestion from form_, not from the field, so text that never reached setValueText would
    // not be sent.
    auto changed = [this](const QString& text) {
        form_.setValueText(text);
        refreshActions();
    };
    QWidget* input = nullptr;
    // Each case has to set input, because labelled uses it without a null check; a new kind of
    // input needs its own case here. The text kinds fill value_, the choice kinds chipRow_ and
    // manual_.
    switch (form_.input()) {
    case In::link:
        value_ = textField(tx("vehicle_key.suggest_photo_hint"), changed, 3, FieldKeyboard::url,
                           FieldCapitalisation::none, QStringLiteral("link"));
        input = value_;
        break;
    case In::number:
        value_ = freeNumberField(tx("vehicle_key.review_value_hint"), changed);
        input = value_;
        break;
    case In::text:
        value_ = textField(tx("vehicle_key.review_value_hint"), changed, 4, FieldKeyboard::multiline);
        input = value_;
        break;
    case In::singleChoice:
    case In::multiChoice: {
        input = new QWidget;
        auto* v = new QVBoxLayout(input);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(Spacing::md);
        chipRow_ = new QWidget(input);
        new WrapLayout(Spacing::sm, chipRow_);
        v->addWidget(chipRow_);
        manual_ = textField(
            tx("vehicle_key.suggest_manual_hint"),
            [this](const QString& text) {
                // Typing can change which token form_ holds as selected. Comparing before and
                // after redraws the chips just when it did, not at each keystroke.
                const auto before = form_.selectedToken();
                form_.setManualText(text);
                if (before != form_.selectedToken()) refreshChips();
                refreshActions();
            },
            1, FieldKeyboard::text, FieldCapitalisation::none, QStringLiteral("keyboard"));
        v->addWidget(manual_);
        buildChips();
        break;
    }
    }
    form()->addWidget(labelled(tx("vehicle_key.suggest_new_value"), input, Spacing::sm));
    addActionRow();
    form()->addSpacing(Spacing::sm);
}

// Multiple choice asks whether the token is among the selected ones, single choice whether it is
// the selected one.
bool SuggestCorrectionSheet::chipChosen(const QString& token) const {
    return form_.input() == KeyCorrectionForm::Input::multiChoice ? form_.selectedTokens().contains(token)
                                                                  : form_.selectedToken() == token;
}

void SuggestCorrectionSheet::buildChips() {
    const QString group = form_.choiceGroup();
    for (const QString& t : form_.choices()) {
        auto* chip = new SuggestChoiceChip(
            t, keyValueLabel(group, t), chipChosen(t), true,
            [this, t] {
                if (sending_) return;
                // In a single choice, a chip and a typed value exclude each other, so choosing a
                // chip empties the manual field. In a multiple choice the typed text stays.
                const bool clearsText = form_.input() == KeyCorrectionForm::Input::singleChoice;
                form_.tapChoice(t);
                if (clearsText && manual_) manual_->setText(QString());
                // Redrawn last, from what form_ holds after both the tap and the clearing of the
                // text.
                refreshChips();
                refreshActions();
            },
            chipRow_);
        chipRow_->layout()->addWidget(chip);
        chips_ << chip;
    }
}

void SuggestCorrectionSheet::refreshChips() {
    for (SuggestChoiceChip* c : chips_) c->setSelected(chipChosen(c->token()));
}

// Does its own submitting instead of using sendNewEntry, since form_ supplies a finished
// suggestion with no marker, summary or note to put together.
QCoro::Task<void> SuggestCorrectionSheet::send() {
    if (!canSend()) co_return;
    QPointer<SuggestCorrectionSheet> self(this);
    // Taken before the form is locked and the request starts, so what is sent is what the user saw
    // when pressing Send.
    const VehicleKeySuggestion suggestion = form_.suggestion();
    setSending(true);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> sending =
            VehicleKeySuggestionService::instance().submit(suggestion, currentSuggestionLocale());
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    // A sheet closed in the meantime ends the coroutine here, before the log line and the dialog.
    if (!self) co_return;
    if (!failure) {
        self->showThanks();
        co_return;
    }
    debugLog(QStringLiteral("[KeySuggestion] ") + errorText(failure));
    // The form is unlocked before the dialog opens, so it is ready for another try, with its
    // values kept, when the dialog closes.
    self->setSending(false);
    QCoro::Task<void> dialog = showSuggestionError(self, failure);
    co_await std::move(dialog);
}

// The three texts prefill editable fields. The builder captures its own copies, so it does not
// depend on when it is called.
QCoro::Task<void> showSuggestVehicleSheet(QWidget* context, QString make, QString model, QString year) {
    QCoro::Task<void> sheet = showSheet(
        context, [make, model, year](BottomSheet&) -> QWidget* { return new SuggestVehicleSheet(make, model, year); },
        Palette::surface);
    co_await std::move(sheet);
}

// Here the vehicle is fixed: the texts appear as one line in a box and go into the summary, but
// cannot be edited.
QCoro::Task<void> showSuggestVariantSheet(QWidget* context, QString make, QString model, QString year) {
    QCoro::Task<void> sheet = showSheet(
        context, [make, model, year](BottomSheet&) -> QWidget* { return new SuggestVariantSheet(make, model, year); },
        Palette::surface);
    co_await std::move(sheet);
}

// The builder keeps copies of the record and the field's details, so the sheet works on the values
// as they were when it was opened.
QCoro::Task<void> showSuggestCorrectionSheet(QWidget* context, VehicleKeyRecord record, KeyFieldSpec spec,
                                             std::optional<QString> current, std::optional<QString> keyId) {
    QCoro::Task<void> sheet = showSheet(
        context,
        [record, spec, current, keyId](BottomSheet&) -> QWidget* {
            return new SuggestCorrectionSheet(record, spec, current, keyId);
        },
        KP::sheet);
    co_await std::move(sheet);
}

}  // namespace qw
