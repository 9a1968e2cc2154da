/*
 * Shows the shop status card and the list of paired displays, keeps both current from two
 * repository streams, and runs the sheets that edit shop details and pair a TV. Loads and stream
 * callbacks store what they get in the screen's members, then call showStatus or showDisplays to
 * redraw from them. User actions are coroutines started through detach; the screen can go away
 * while one waits, so they hold a QPointer and check it before touching the screen again. The
 * sheets write into a shared state object, and their true or false answer decides whether the
 * screen sends it to the repository. After a successful write the screen only shows a toast at
 * most; new values reach it through the streams.
 */
#include "features/tv/tv_management_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/invoice_settings.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/onboarding/tour_runner.h"
#include "features/onboarding/tour_service.h"
#include "features/tv/time_zone_picker.h"
#include "features/tv/tv_pieces.h"
#include "features/tv/tv_repo.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_switch.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/date_picker.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/screen_lifecycle.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/component_styles.h"
#include "ui/style/tv_style.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QValidator>

namespace qw {

namespace TM = TvMetrics;
using namespace tvui;

namespace {

// The box is returned without a parent; the sheet's layout that takes it gives it one.
QWidget* sheetHeader(const QString& title) {
    auto* box = new QWidget;
    auto* v = vbox(box, Spacing::md);
    v->addWidget(sheetDragHandle(), 0, Qt::AlignHCenter);
    v->addWidget(new AppText(title, AppTextStyles::titleLarge(), 1));
    v->addWidget(makeSheetDivider());
    return box;
}

// At most six characters of the code; spaces typed between them do not count.
class PairingCodeFilter : public QValidator {
public:
    using QValidator::QValidator;
    // Counts on a copy, so the typed spaces stay in the field and normalizedPairingCode drops them
    // later: "AB 12 CD" is eight characters but counts as six. Invalid makes the line edit refuse
    // the change. A short or empty code is Acceptable here, because pairTv deals with those after
    // the sheet has closed.
    State validate(QString& input, int&) const override {
        QString bare = input;
        bare.remove(QLatin1Char(' '));
        return bare.size() <= TvMetrics::codeMaxLength ? Acceptable : Invalid;
    }
};

// The fixed closed day a missing day entry is shown and edited as.
DayHours closedDay() { return DayHours{false, QStringLiteral("09:00"), QStringLiteral("18:00")}; }

// A time of a day row in bold blue on a light tint; a tap picks another.
QWidget* hoursTimeChip(const QString& time, std::function<void()> onTap, const QString& objectName) {
    auto* box = new TintedBox(tinted(Palette::primary, TM::timeChipAlpha), std::nullopt, Radius::sm);
    auto* l = hbox(box);
    l->setContentsMargins(Spacing::md, Spacing::xs, Spacing::md, Spacing::xs);
    l->addWidget(new AppText(time, AppTextStyles::bodyMedium().withWeight(700).withColor(Palette::primary()), 1));
    auto* tap = new TappableSurface(box, std::move(onTap), {}, Radius::sm);
    tap->setObjectName(objectName);
    return tap;
}

// One weekday: its switch and name, then its two times, or the closed tag with the row faded.
QWidget* businessDayRow(const QString& dayKey, const DayHours& day, std::function<void(bool)> onSwitch,
                        std::function<void()> onOpenTime, std::function<void()> onCloseTime) {
    const bool weekend = dayKey == QLatin1String("saturday") || dayKey == QLatin1String("sunday");
    // The order of the two checks matters: a closed day ends with the faded border even on a
    // weekend. An open Saturday gets the violet border, a closed Saturday the faded one, an open
    // Monday the plain one.
    std::optional<ColorRole> border = Palette::border;
    if (day.isOpen && weekend) border = tinted(Palette::brandViolet, TM::weekendBorderAlpha);
    if (!day.isOpen) border = tinted(Palette::border, TM::closedDayAlpha);
    auto* row = new TintedBox(day.isOpen ? Palette::surface : tinted(Palette::surface, TM::closedDayAlpha), border,
                              Radius::card);
    row->setObjectName(QStringLiteral("tv_day_") + dayKey);
    auto* r = hbox(row, Spacing::md);
    r->setContentsMargins(TM::dayRowPad, TM::dayRowPad, TM::dayRowPad, TM::dayRowPad);
    auto* sw = new AppSwitch(day.isOpen, std::move(onSwitch));
    sw->setObjectName(QStringLiteral("tv_day_switch"));
    r->addWidget(sw);
    r->addWidget(
        new AppText(translate(QStringLiteral("common.day_") + dayKey), AppTextStyles::bodyMedium().withWeight(700), 1),
        1);
    // The two time handlers are used only for an open day, so a closed day's times cannot be
    // edited from its row. They stay in the stored entry and show again when the day is switched
    // on.
    if (day.isOpen) {
        r->addWidget(hoursTimeChip(day.open, std::move(onOpenTime), QStringLiteral("tv_open_time")));
        r->addWidget(new IconView(QStringLiteral("arrow_forward"), IconSize::sm, Palette::textSecondary));
        r->addWidget(hoursTimeChip(day.close, std::move(onCloseTime), QStringLiteral("tv_close_time")));
    } else {
        r->addWidget(
            new AppText(tx("tv.closed"), AppTextStyles::caption().withColor(Palette::danger()).withWeight(700), 1));
    }
    return row;
}

}  // namespace

// Hands out a borrowed reference: a repo set from outside must outlive every screen, sheet and
// running task that uses it.
const TvRepo& TvScreenDeps::tv() const { return repo ? *repo : TvRepo::instance(); }

// " ab 12cd " becomes "AB12CD". Only plain spaces are removed from the middle; a tab there
// survives and then fails the shape check in pairTv.
QString normalizedPairingCode(const QString& typed) {
    QString code = typed;
    code.remove(QLatin1Char(' '));
    return code.trimmed().toUpper();
}

// Hour and minute are judged apart, so one bad piece does not discard the other: "25:30" gives
// 09:30, "08:75" gives 08:00 and empty text gives 09:00. Pieces after the second are ignored, so
// the result is a valid time for any input.
QTime parseDayTime(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    bool hourOk = false;
    bool minuteOk = false;
    int hour = parts.value(0).trimmed().toInt(&hourOk);
    int minute = parts.size() > 1 ? parts.value(1).trimmed().toInt(&minuteOk) : 0;
    // toInt returns 0 when it fails, so without the ok flag an unreadable hour would pass as
    // midnight.
    if (!hourOk || hour < 0 || hour > 23) hour = 9;
    if (!minuteOk || minute < 0 || minute > 59) minute = 0;
    return QTime(hour, minute);
}

// Pads with zeros, so five past nine becomes "09:05", the form the day entries hold and
// parseDayTime reads back.
QString dayTimeText(const QTime& time) { return time.toString(QStringLiteral("HH:mm")); }

// ---- shop details sheet ----

ShopDetailsSheet::ShopDetailsSheet(std::shared_ptr<ShopDetailsState> state, TvScreenDeps deps,
                                   std::function<void(bool)> close, QWidget* parent)
    : QWidget(parent), state_(std::move(state)), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("shop_details_sheet"));
    auto* outer = vbox(this, Spacing::md);
    outer->setContentsMargins(Layout::sheetSidePadding, Spacing::md, Layout::sheetSidePadding, Spacing::lg);
    outer->addWidget(sheetHeader(tx("tv.shop_status_details")));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The sheet's own colour shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    auto* v = vbox(body, Spacing::md);
    // Builds one text field bound to a string inside *state_. The raw target pointer stays valid
    // because the sheet holds a share of that state for as long as it exists. A null helper leaves
    // the helper text out.
    const auto field = [&](const char* name, const char* label, const char* hint, const char* helper, QString* target,
                           FieldKeyboard keyboard) {
        FormTextFieldOptions o;
        o.label = tx(label);
        o.hint = tx(hint);
        if (helper) o.helperText = tx(helper);
        o.keyboard = keyboard;
        // Each edit goes straight into the shared state, untrimmed; openShopDetails trims when it
        // saves, and on cancel simply drops the state.
        o.onChanged = [target](const QString& text) { *target = text; };
        auto* f = new FormTextField(o);
        f->setObjectName(QString::fromLatin1(name));
        f->setText(*target);
        v->addWidget(f);
    };
    field("tv_return_message", "tv.return_message", "tv.return_message_hint", "tv.return_message_helper",
          &state_->returnMessage, FieldKeyboard::text);
    field("tv_closed_message", "tv.closed_message", "tv.closed_message_hint", "tv.closed_message_helper",
          &state_->closedMessage, FieldKeyboard::text);
    field("tv_emergency_phone", "tv.emergency_phone", "tv.emergency_phone_hint", nullptr, &state_->emergencyPhone,
          FieldKeyboard::phone);

    auto* autoRow = new QWidget;
    auto* ar = hbox(autoRow, Spacing::md);
    auto* autoTexts = new QWidget;
    auto* at = vbox(autoTexts, Spacing::xxs);
    at->addWidget(new AppText(tx("tv.auto_mode"), AppTextStyles::titleMedium(), 1));
    at->addWidget(new AppText(tx("tv.auto_mode_desc"), AppTextStyles::bodyMediumSecondary(), 0));
    ar->addWidget(autoTexts, 1);
    auto* autoSwitch = new AppSwitch(state_->autoMode, [this](bool on) {
        state_->autoMode = on;
        rebuildHours();
    });
    autoSwitch->setObjectName(QStringLiteral("tv_auto_mode"));
    ar->addWidget(autoSwitch, 0, Qt::AlignVCenter);
    v->addWidget(autoRow);

    // This host keeps the section's place in the form while rebuildHours swaps what is inside it.
    hoursHost_ = new QWidget;
    hoursLayout_ = vbox(hoursHost_);
    v->addWidget(hoursHost_);
    v->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    DialogActionOptions actions;
    actions.secondaryLabel = tx("common.cancel");
    actions.onSecondary = [close] { close(false); };
    outer->addWidget(dialogActionButtons(
        tx("common.save"), [close] { close(true); }, actions));
    // Must come after hoursHost_ and hoursLayout_ are set, since the rebuild puts its widget into
    // them.
    rebuildHours();
}

// Discards the hours section and builds it again from state_->hours, so a handler only has to
// change the state and call this. With auto mode off it stops after the removal; the hours stay in
// the state, come back when the switch is turned on, and are part of the save either way.
void ShopDetailsSheet::rebuildHours() {
    if (hours_) {
        hoursLayout_->removeWidget(hours_);
        hours_->hide();
        // The call often comes from a day switch inside this very widget, so deleting it at once
        // would destroy the sender in the middle of its handler. Hiding it first keeps it off the
        // screen until the event loop deletes it.
        hours_->deleteLater();
        // When auto mode is off nothing replaces the widget, so a pointer left set would be
        // dangling on the next call.
        hours_ = nullptr;
    }
    if (!state_->autoMode) return;
    hours_ = new QWidget(hoursHost_);
    auto* v = vbox(hours_, Spacing::sm);
    // A zone that is not offered shows as the default but is saved unchanged until another is chosen.
    const QString shownZone =
        tvTimeZones().contains(state_->hours.timezone) ? state_->hours.timezone : QStringLiteral("Europe/Istanbul");
    auto* zoneBox = new TintedBox(Palette::surface, Palette::border, Radius::card);
    auto* zr = hbox(zoneBox, Spacing::md);
    zr->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    zr->addWidget(new IconView(QStringLiteral("public"), IconSize::lg, Palette::textSecondary));
    auto* zoneTexts = new QWidget;
    auto* zt = vbox(zoneTexts);
    zt->addWidget(new AppText(tx("tv.timezone"), AppTextStyles::caption(), 1));
    zt->addWidget(new AppText(timeZoneLabel(shownZone), AppTextStyles::bodyMedium(), 1));
    zr->addWidget(zoneTexts, 1);
    zr->addWidget(new IconView(QStringLiteral("arrow_drop_down"), IconSize::xl, Palette::textSecondary));
    QPointer<ShopDetailsSheet> self(this);
    auto* zone = new TappableSurface(
        zoneBox,
        [self, shownZone] {
            if (!self) return;
            // The sheet and zone go in as parameters, which are copied into the coroutine's frame.
            // Captures would live in the temporary lambda and be gone once the coroutine resumes
            // after the picker.
            detach(
                [](QPointer<ShopDetailsSheet> sheet, QString current) -> QCoro::Task<void> {
                    QCoro::Task<std::optional<QString>> picking =
                        showTimeZonePicker(QPointer<QWidget>(sheet.data()), current);
                    const std::optional<QString> chosen = co_await std::move(picking);
                    // The sheet may have closed while the picker was up, and an empty answer means
                    // nothing was chosen; both leave the stored zone alone.
                    if (!sheet || !chosen) co_return;
                    sheet->state_->hours = sheet->state_->hours.withZone(*chosen);
                    sheet->rebuildHours();
                }(self, shownZone),
                self, QStringLiteral("TV"));
        },
        {}, Radius::card);
    zone->setObjectName(QStringLiteral("tv_timezone_field"));
    v->addWidget(zone);
    v->addSpacing(Spacing::sm);
    v->addWidget(new AppText(tx("tv.business_hours"), AppTextStyles::titleMedium(), 1));

    for (const QString& key : businessDayKeys()) {
        // Points into state_->hours, which later edits replace. It is good only for building this
        // row, so the handlers below look the day up again by its key.
        const DayHours* stored = state_->hours.day(key);
        QPointer<ShopDetailsSheet> me(this);
        const auto pick = [me, key](bool opening) {
            return [me, key, opening] {
                if (me) detach(me->pickDayTime(key, opening), me, QStringLiteral("TV"));
            };
        };
        v->addWidget(businessDayRow(
            key, stored ? *stored : closedDay(),
            [this, key](bool on) {
                // Starts from the day as it is at the moment of the tap, so times picked earlier
                // are kept. A day without an entry starts from closedDay: switching it on gives it
                // 09:00 to 18:00.
                const DayHours* current = state_->hours.day(key);
                DayHours next = current ? *current : closedDay();
                next.isOpen = on;
                state_->hours = state_->hours.withDays(state_->hours.daysWith(key, next));
                rebuildHours();
            },
            pick(true), pick(false)));
    }
    hoursLayout_->addWidget(hours_);
}

QCoro::Task<void> ShopDetailsSheet::pickDayTime(QString dayKey, bool opening) {
    const DayHours* stored = state_->hours.day(dayKey);
    // Copies the text out before the wait, because the entry it comes from can be replaced while
    // the time sheet is open.
    const QString text = stored ? (opening ? stored->open : stored->close)
                                : (opening ? QStringLiteral("09:00") : QStringLiteral("18:00"));
    const QTime initial = parseDayTime(text);
    QPointer<ShopDetailsSheet> self(this);
    std::optional<QTime> picked;
    // A picker supplied in the deps takes the place of the built-in time sheet.
    if (deps_.pickTime) {
        QCoro::Task<std::optional<QTime>> asking = deps_.pickTime(this, initial);
        picked = co_await std::move(asking);
    } else {
        QCoro::Task<std::optional<QTime>> asking = showTimeOfDaySheet(this, initial);
        picked = co_await std::move(asking);
    }
    if (!self || !picked) co_return;
    // Looked up again after the wait, since the earlier pointer may no longer be valid. Only one
    // end of the day changes: with 09:00 to 18:00 stored, picking 08:30 as the opening time gives
    // 08:30 to 18:00. A day without an entry gets one here, still closed.
    const DayHours* current = state_->hours.day(dayKey);
    DayHours next = current ? *current : closedDay();
    (opening ? next.open : next.close) = dayTimeText(*picked);
    state_->hours = state_->hours.withDays(state_->hours.daysWith(dayKey, next));
    rebuildHours();
}

// ---- pairing sheet ----

PairTvSheet::PairTvSheet(std::shared_ptr<PairTvInputs> inputs, std::function<void(bool)> close, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pair_tv_sheet"));
    auto* v = vbox(this, Spacing::lg);
    v->setContentsMargins(Layout::sheetSidePadding, Spacing::md, Layout::sheetSidePadding, Spacing::lg);
    v->addWidget(sheetHeader(tx("tv.pair_dialog_title")));
    v->addWidget(new AppText(tx("tv.pair_dialog_instructions"), AppTextStyles::bodyMediumSecondary(), 0));
    FormTextFieldOptions code;
    code.hint = tx("tv.pair_dialog_code_hint");
    // The sheet is the filter's parent and so deletes it.
    code.inputFilter = new PairingCodeFilter(this);
    code.capitalisation = FieldCapitalisation::characters;
    // The handler holds its own share of the inputs, so pairTv can still read what was typed after
    // the sheet has been destroyed.
    code.onChanged = [inputs](const QString& t) { inputs->code = t; };
    auto* codeField = new FormTextField(code);
    codeField->setObjectName(QStringLiteral("tv_pair_code"));
    if (QLineEdit* edit = codeField->input()) {
        QFont f = edit->font();
        f.setPixelSize(TM::codeFontSize);
        f.setWeight(QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, TM::codeLetterSpacingSheet);
        edit->setFont(f);
        edit->setAlignment(Qt::AlignCenter);
    }
    v->addWidget(codeField);
    FormTextFieldOptions name;
    name.label = tx("tv.pair_dialog_name_label");
    name.hint = tx("tv.pair_dialog_name_hint");
    name.onChanged = [inputs](const QString& t) { inputs->name = t; };
    auto* nameField = new FormTextField(name);
    nameField->setObjectName(QStringLiteral("tv_pair_name"));
    // Shows the name that pairTv filled in beforehand; the code field starts empty.
    nameField->setText(inputs->name);
    v->addWidget(nameField);
    DialogActionOptions actions;
    actions.variant = ButtonVariant::primary;
    actions.secondaryLabel = tx("common.cancel");
    actions.onSecondary = [close] { close(false); };
    v->addWidget(dialogActionButtons(
        tx("tv.pair_tv"), [close] { close(true); }, actions));
}

// ---- the screen ----

TvManagementScreen::TvManagementScreen(TvScreenDeps deps, QWidget* parent)
    : AppScaffold(tx("tv.title"), new QWidget, parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("tvManagementScreen"));
    // Without a go handler the back action does nothing.
    setOnBack([this] {
        if (deps_.go) deps_.go(QStringLiteral("/dashboard"));
    });
    lifecycle_ = ScreenLifecycle::attach(this, {}, deps_.timers);

    const bool touring = deps_.tourActive ? deps_.tourActive(QStringLiteral("tv")) : isTourActive(QStringLiteral("tv"));
    content_ = new QWidget;
    auto* v = vbox(content_, TM::sectionGap);
    // These handlers only start the coroutines; detach takes the task, so the card does not wait
    // for an answer.
    ShopStatusCard::Actions actions;
    actions.change = [this](ShopStatusType t) { detach(changeShopStatus(t), this, QStringLiteral("TV Mgmt")); };
    actions.openDetails = [this] { detach(openShopDetails(), this, QStringLiteral("TV Mgmt")); };
    card_ = new ShopStatusCard(actions, !touring);
    card_->setObjectName(QStringLiteral("shop_status"));
    v->addWidget(card_);
    displaysHost_ = new QWidget;
    displaysHost_->setObjectName(QStringLiteral("displays"));
    displaysLayout_ = vbox(displaysHost_);
    v->addWidget(displaysHost_);
    v->addStretch(1);

    CenteredScrollBodyOptions so;
    so.padding = QMargins(TM::pagePadding, TM::pagePadding, TM::pagePadding, TM::pagePadding);
    so.maxWidth = TM::maxWidth;
    so.hasFloatingButton = true;
    so.onRefresh = [this]() { return refresh(); };
    auto* scroll = new CenteredScrollBody({content_}, so);
    auto* bl = vbox(body());
    bl->addWidget(scroll);

    auto* pair = new AppButton(
        tx("tv.pair_tv"), [this] { detach(pairTv(), this, QStringLiteral("TV Mgmt")); }, ButtonVariant::primary,
        ButtonSize::large);
    pair->setIcon(QStringLiteral("link"));
    pair->setObjectName(QStringLiteral("pair"));
    setFloatingAction(pair);

    // Stops both subscriptions when the lifecycle is released, so neither stream goes on
    // delivering to a closed screen.
    lifecycle_->onRelease([this] {
        displaysStream_.cancel();
        statusStream_.cancel();
    });
    // Colours such as the bold blue of a time are fixed when a widget is built, so the tiles are
    // made anew and the card is set again. Both calls redraw from the members and read nothing
    // from the repository.
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] {
        showDisplays();
        showStatus();
    });
    showDisplays();
    showStatus();
    // Must come before watchDisplays and loadShopStatus, which return at once while the lifecycle
    // is not open. The two show calls above draw the loading state first.
    lifecycle_->open();
    watchDisplays();
    // The first status load starts only once the zone sync has ended. The task is not tied to the
    // screen, so it checks the QPointer before loading.
    detach(
        [](QPointer<TvManagementScreen> self, DeviceZoneName zone) -> QCoro::Task<void> {
            QCoro::Task<void> syncing = syncDeviceTimeZone(zone);
            co_await std::move(syncing);
            if (self) self->loadShopStatus();
        }(this, deps_.deviceZone),
        nullptr, QStringLiteral("TV Mgmt"));
    lifecycle_->afterFirstFrame([this] { afterFirstFrame(); });
}

// The release handler touches the stream members, so it has to run here, before they are
// destroyed.
TvManagementScreen::~TvManagementScreen() { lifecycle_->release(); }

// Also false before the constructor has attached the lifecycle. Callbacks check it besides the
// QPointer, because a screen can be closed and still exist.
bool TvManagementScreen::open() const { return lifecycle_ && lifecycle_->isOpen(); }

void TvManagementScreen::afterFirstFrame() {
    card_->reveal();
    if (deps_.action == QLatin1String("pair")) detach(pairTv(), this, QStringLiteral("TV Mgmt"));

    // Lets the tour start at most once for this screen, however often this method is called.
    if (tourStarted_) return;
    tourStarted_ = true;
    const bool active = deps_.tourActive ? deps_.tourActive(QStringLiteral("tv")) : isTourActive(QStringLiteral("tv"));
    if (active) runTour();
}

void TvManagementScreen::runTour() {
    QList<TourStep> steps;
    TourStep intro = tourIntroStep(QStringLiteral("tv"));
    steps << intro;
    // One key serves as step key, target and translation stem: "pair" gives
    // "onboarding.tv.pair_title" and "onboarding.tv.pair_body". The keys used below match the
    // object names set in the constructor, so rename them together.
    const auto step = [](const char* key, TourSide side, bool pinned) {
        TourStep s;
        s.key = QString::fromLatin1(key);
        s.target = QString::fromLatin1(key);
        s.titleKey = QStringLiteral("onboarding.tv.") + s.key + QStringLiteral("_title");
        s.bodyKey = QStringLiteral("onboarding.tv.") + s.key + QStringLiteral("_body");
        s.side = side;
        s.pinned = pinned;
        return s;
    };
    steps << step("shop_status", TourSide::Bottom, false) << step("displays", TourSide::Custom, true)
          << step("pair", TourSide::Top, false);
    QPointer<TvManagementScreen> self(this);
    ScreenTourHooks hooks;
    // Both hooks end the tour through finishModuleTour: true when it was finished, false when it
    // was skipped.
    hooks.onFinish = [self] {
        if (self)
            detachTourEnd(finishModuleTour(self.data(), QStringLiteral("tv"), true), QStringLiteral("tv"),
                          TourEndKind::finish);
    };
    hooks.onSkipModule = [self] {
        if (self)
            detachTourEnd(finishModuleTour(self.data(), QStringLiteral("tv"), false), QStringLiteral("tv"),
                          TourEndKind::skip);
    };
    runScreenTour(this, QStringLiteral("tv"), steps, true, hooks);
}

void TvManagementScreen::watchDisplays() {
    if (!open()) return;
    // Drops the old subscription first, so a retry never leaves two streams feeding the same list.
    displaysStream_.cancel();
    displaysStream_ = deps_.tv().displaysStream();
    QPointer<TvManagementScreen> self(this);
    displaysStream_.listen(
        [self](const std::vector<TvDisplay>& list) {
            // A delivery can arrive after the screen was closed or destroyed; it is ignored then.
            if (!self || !self->open()) return;
            self->displays_ = list;
            self->loading_ = false;
            self->showDisplays();
            // An empty list does not use up the one currency sync: after an empty list and then
            // one with two displays, the sync runs for those two.
            if (self->currencySynced_ || list.empty()) return;
            // Set before the sync starts, so another list arriving while it runs does not start a
            // second one.
            self->currencySynced_ = true;
            const InvoiceSettings settings = self->deps_.invoiceSettings
                                                 ? self->deps_.invoiceSettings()
                                                 : SettingsService::instance().invoiceSettings();
            *self->currencySyncing_ = true;
            // Works on copies of the list, settings and repository and is tied to no owner, so it
            // does not need the screen to finish. The flag is shared for the same reason: clearing
            // it stays valid after the screen is gone.
            detach(
                [](std::vector<TvDisplay> displays, InvoiceSettings money, TvRepo repo,
                   std::shared_ptr<bool> running) -> QCoro::Task<void> {
                    QCoro::Task<void> syncing = syncTvCurrency(std::move(displays), std::move(money), repo);
                    co_await std::move(syncing);
                    *running = false;
                }(list, settings, self->deps_.tv(), self->currencySyncing_),
                nullptr, QStringLiteral("TV Mgmt"));
        },
        [self](std::exception_ptr error) {
            debugLog(QStringLiteral("[TV Mgmt] watchDisplays error: ") + errorText(error));
            if (!self || !self->open()) return;
            // Ends the loading state but keeps displays_, so after a dropped connection the last
            // known tiles stay. If no list ever came, the empty state shows until the retry brings
            // one.
            self->loading_ = false;
            self->showDisplays();
            // Subscribes again after a pause instead of at once, which would loop quickly while
            // the connection is down.
            self->lifecycle_->startTimer(std::chrono::milliseconds(TM::resubscribeMs), [self] {
                if (self) self->watchDisplays();
            });
        });
}

// Reads the status once and also subscribes to its changes; whichever answers first sets
// statusLoaded_. A stream error runs the whole method again, so changes missed in between are
// picked up by the new read.
void TvManagementScreen::loadShopStatus() {
    if (!open()) return;
    QPointer<TvManagementScreen> self(this);
    detach(
        [](QPointer<TvManagementScreen> screen, const TvRepo* repo) -> QCoro::Task<void> {
            try {
                QCoro::Task<std::optional<ShopStatus>> reading = repo->getShopStatus();
                std::optional<ShopStatus> status = co_await std::move(reading);
                if (!screen || !screen->open()) co_return;
                // An empty result is kept as "no status yet", which openShopDetails answers with
                // default hours.
                screen->status_ = std::move(status);
            } catch (...) {
                debugLog(QStringLiteral("[TV Mgmt] Failed to load shop status: ") +
                         errorText(std::current_exception()));
                // A failed read leaves status_ as it was and goes on below, so statusLoaded_ is
                // set and the card does not wait forever.
                if (!screen || !screen->open()) co_return;
            }
            // The choices wait for this first answer.
            screen->statusLoaded_ = true;
            screen->showStatus();
        }(self, &deps_.tv()),
        nullptr, QStringLiteral("TV Mgmt"));

    statusStream_.cancel();
    statusStream_ = deps_.tv().shopStatusStream();
    statusStream_.listen(
        [self](const std::vector<Json>& rows) {
            // An empty delivery is ignored rather than taken as a deleted status; otherwise the
            // first row is the one shown.
            if (!self || !self->open() || rows.empty()) return;
            self->status_ = shopStatusFromJson(rows.front());
            self->statusLoaded_ = true;
            self->showStatus();
        },
        [self](std::exception_ptr error) {
            debugLog(QStringLiteral("[TV Mgmt] shop_status realtime error: ") + errorText(error));
            if (!self || !self->open()) return;
            self->lifecycle_->startTimer(std::chrono::milliseconds(TM::resubscribeMs), [self] {
                if (self) self->loadShopStatus();
            });
        });
}

QCoro::Task<void> TvManagementScreen::refresh() {
    QPointer<TvManagementScreen> self(this);
    // A failure is swallowed: the status already shown stays, and the task still ends normally for
    // whoever waits on the refresh. The displays are not read here, since their stream feeds them.
    try {
        QCoro::Task<std::optional<ShopStatus>> reading = deps_.tv().getShopStatus();
        std::optional<ShopStatus> status = co_await std::move(reading);
        if (!self || !open()) co_return;
        status_ = std::move(status);
        statusLoaded_ = true;
        showStatus();
    } catch (...) {}
}

void TvManagementScreen::showStatus() {
    card_->setStatus(status_, statusLoaded_);
    // A link to the details opens them once the status they edit is known.
    if (statusLoaded_ && !detailsOpened_ && deps_.action == QLatin1String("details")) {
        // Set before the sheet opens, because this method runs again on each new status and theme
        // change and would otherwise open the details a second time.
        detailsOpened_ = true;
        detach(openShopDetails(), this, QStringLiteral("TV Mgmt"));
    }
}

void TvManagementScreen::showDisplays() {
    if (displaysList_) {
        displaysLayout_->removeWidget(displaysList_);
        displaysList_->hide();
        // Deletion is put off because a rebuild may come while a tile of the old list is still
        // handling an event.
        displaysList_->deleteLater();
    }
    displaysList_ = new QWidget(displaysHost_);
    auto* v = vbox(displaysList_, TM::tileGap);
    // Three cases: before the first answer an empty gap holds the place, with no displays the
    // empty state shows, otherwise one tile per display.
    if (loading_) {
        v->addSpacing(TM::emptyCircle);
    } else if (displays_.empty()) {
        v->addWidget(new TvDisplaysEmptyState);
    } else {
        // The handlers keep copies of the id or the whole display, because displays_ is replaced
        // by the next list while a tile may still be in use.
        for (const TvDisplay& d : displays_) {
            QPointer<TvManagementScreen> self(this);
            v->addWidget(new TvDisplayTile(
                d,
                [self, id = d.id] {
                    if (self && self->deps_.push) self->deps_.push(QStringLiteral("/tv-management/display/") + id);
                },
                [self, d] {
                    if (self) detach(self->confirmDeleteDisplay(d), self, QStringLiteral("TV Mgmt"));
                }));
        }
    }
    displaysLayout_->addWidget(displaysList_);
}

QCoro::Task<void> TvManagementScreen::changeShopStatus(ShopStatusType status) {
    // Before the first load ends nothing is known of the row: a change then could not tell
    // which messages to keep.
    if (!statusLoaded_) co_return;
    QPointer<TvManagementScreen> self(this);
    try {
        // The card is not changed here on success; the new status arrives through the status
        // stream.
        QCoro::Task<void> changing = deps_.tv().changeShopStatus(status);
        co_await std::move(changing);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self && open())
            showErrorToast(this, errorMessageFor(error, QStringLiteral("tv.shop_status_failed"),
                                                 QStringLiteral("tv.error_offline")));
    }
}

QCoro::Task<void> TvManagementScreen::openShopDetails() {
    QPointer<TvManagementScreen> self(this);
    auto state = std::make_shared<ShopDetailsState>();
    // The sheet edits this copy, so cancelling leaves status_ untouched, and a status arriving
    // meanwhile does not overwrite what is being typed.
    if (status_) {
        state->returnMessage = status_->returnMessage;
        state->closedMessage = status_->closedMessage;
        state->emergencyPhone = status_->emergencyPhone;
        state->hours = status_->businessHours;
        state->autoMode = status_->autoMode;
    } else {
        state->hours = defaultBusinessHours();
    }
    // Only a shop without a status gets the device's zone as its starting choice; a stored zone is
    // never replaced. If the lookup fails or the zone is not among those offered, the default
    // stays.
    if (state->hours.timezone == QLatin1String("Europe/Istanbul") && !status_) {
        try {
            const DeviceZoneName ask = deps_.deviceZone ? deps_.deviceZone : systemZoneName();
            QCoro::Task<QByteArray> asking = ask();
            const QString zone = QString::fromUtf8(co_await std::move(asking));
            if (tvTimeZones().contains(zone)) state->hours = state->hours.withZone(zone);
        } catch (...) {}
        if (!self) co_return;
    }
    const TvScreenDeps deps = deps_;
    SheetOptions options;
    options.maxHeightFactor = TM::detailsSheetHeight;
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(
        [state, deps](BottomSheet& sheet) -> QWidget* {
            QPointer<BottomSheet> s(&sheet);
            // The sheet may already be gone when a button's handler runs, hence the guarded
            // pointer.
            return new ShopDetailsSheet(state, deps, [s](bool save) {
                if (s) s->close(save);
            });
        },
        this, options);
    const std::optional<QVariant> answer = co_await std::move(showing);
    // A sheet dismissed without a button gives no answer and counts as cancel.
    if (!self || !answer || !answer->toBool()) co_return;
    try {
        // The open or closed choice is not part of the sheet, so it is taken from status_ now,
        // after the wait. A change that arrived while the sheet was up is thus kept; with no
        // status at all the shop is saved as open.
        QCoro::Task<void> saving = deps_.tv().saveShopStatus(
            state->autoMode, state->hours, state->closedMessage.trimmed(), state->emergencyPhone.trimmed(),
            state->returnMessage.trimmed(), status_ ? status_->status : ShopStatusType::open);
        co_await std::move(saving);
        if (self && open()) showSuccessToast(this, tx("tv.details_saved"));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self && open())
            showErrorToast(this, errorMessageFor(error, QStringLiteral("tv.details_save_failed"),
                                                 QStringLiteral("tv.error_offline")));
    }
}

// Takes the display by value, so its id and name hold through both waits even if the list changes.
QCoro::Task<void> TvManagementScreen::confirmDeleteDisplay(TvDisplay display) {
    QPointer<TvManagementScreen> self(this);
    ConfirmOptions options;
    options.showCancel = true;
    options.confirmLabel = tx("common.delete");
    QCoro::Task<std::optional<bool>> asking = showConfirmSheet(
        this, translate(QStringLiteral("tv.delete_display_confirm"), {{QStringLiteral("name"), display.name}}),
        tx("tv.delete_display_title"), options);
    const std::optional<bool> confirmed = co_await std::move(asking);
    // Comparing the optional with true ends the method both for a refusal and for a sheet
    // dismissed without an answer.
    if (!self || confirmed != true) co_return;
    try {
        // The tile is not removed here; it goes when the displays stream delivers the shorter
        // list.
        QCoro::Task<void> deleting = deps_.tv().deleteDisplay(display.id);
        co_await std::move(deleting);
        if (self && open())
            showSuccessToast(this,
                             translate(QStringLiteral("tv.delete_success"), {{QStringLiteral("name"), display.name}}));
    } catch (...) {
        debugLog(QStringLiteral("[TV Mgmt] deleteDisplay error: ") + errorText(std::current_exception()));
        if (self && open()) showErrorToast(this, tx("tv.delete_error"));
    }
}

QCoro::Task<void> TvManagementScreen::pairTv() {
    // Checked before the sheet opens, so nobody types a code that could not be used. The count is
    // of the displays received so far.
    if (int(displays_.size()) >= TM::maxDisplays) {
        showErrorToast(this, translate(QStringLiteral("tv.max_displays_reached"),
                                       {{QStringLiteral("max"), QString::number(TM::maxDisplays)}}));
        co_return;
    }
    QPointer<TvManagementScreen> self(this);
    auto inputs = std::make_shared<PairTvInputs>();
    inputs->name = tx("tv.display_title");
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(
        [inputs](BottomSheet& sheet) -> QWidget* {
            QPointer<BottomSheet> s(&sheet);
            return new PairTvSheet(inputs, [s](bool pair) {
                if (s) s->close(pair);
            });
        },
        this);
    const std::optional<QVariant> answer = co_await std::move(showing);
    // The inputs are shared with this coroutine, so reading them is valid even when the sheet or
    // the screen no longer exists.
    const QString code = normalizedPairingCode(inputs->code);
    QString name = inputs->name.trimmed();
    // Confirming with an empty code, or one of spaces only, ends quietly without a message.
    if (!self || !answer || !answer->toBool() || code.isEmpty()) co_return;
    if (name.isEmpty()) name = tx("tv.display_title");
    // A TV shows letters and digits only: anything else cannot be a code.
    static const QRegularExpression shape(QStringLiteral("^[A-Z0-9]+$"));
    // Runs on the normalised code: "ab 12" has become "AB12" and passes, while "AB-12" is refused
    // without asking the repository. Length is not checked here, so a short code goes on to the
    // claim.
    if (!shape.match(code).hasMatch()) {
        showErrorToast(this, tx("tv.pair_error_invalid"));
        co_return;
    }
    try {
        QCoro::Task<QString> claiming = deps_.tv().claimPairingCode(name, code);
        co_await std::move(claiming);
        if (self && open()) showSuccessToast(this, tx("tv.pair_success"));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        debugLog(QStringLiteral("[TV Mgmt] claimPairingCode error: ") + errorText(error));
        if (!self || !open()) co_return;
        // Recognises a refused code by the wording of the error, and shows the same message as the
        // shape check. Any other wording falls through to the general or offline message.
        if (errorText(error).contains(QLatin1String("Invalid or expired")))
            showErrorToast(this, tx("tv.pair_error_invalid"));
        else
            showErrorToast(
                this, errorMessageFor(error, QStringLiteral("tv.pair_failed"), QStringLiteral("tv.error_offline")));
    }
}

}  // namespace qw
