/*
 * Runs the first-run setup as a row of pages that all read and write one shared state_. A tap or a
 * picked value changes state_ and then calls rebuild(), which makes buildFrame() draw the current
 * page, the dots and the buttons anew, so no widget holds an answer that state_ lacks; text fields
 * and switches write to state_ without a rebuild. next() and back() slide between pages through
 * goToPage(), and onPageChanged() lands on the new one and saves the draft. On the last page
 * next() starts finish(), which stores everything and leaves for the dashboard, or keeps the
 * wizard open on failure.
 */
#include "features/onboarding/setup_wizard_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/onboarding/setup_widgets.h"
#include "settings/app_modules.h"
#include "settings/phone_countries.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/motion.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/setup_style.h"
#include "ui/style/style_sheets.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include "core/timestamps.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

namespace {

// Date format first, time format second. Each date order comes with a 24-hour and a 12-hour clock,
// which gives the six rows of the date and time sheet; a stored combination outside these pairs
// leaves every row unselected.
const QList<QPair<QString, QString>> kDateTimePairs = {
    {"dd/MM/yyyy", "HH:mm"},  {"dd/MM/yyyy", "h:mm a"}, {"MM/dd/yyyy", "HH:mm"},
    {"MM/dd/yyyy", "h:mm a"}, {"yyyy-MM-dd", "HH:mm"},  {"yyyy-MM-dd", "h:mm a"},
};

// Thousands separator first, decimal separator second, so the cards read 1.234,56 and 1,234.56 and
// 1 234,56. The last one uses a no-break space, which keeps a number from being split over two
// lines.
const QList<QPair<QString, QString>> kSeparatorPairs = {{".", ","}, {",", "."}, {QString(QChar(0x00A0)), ","}};

// Keys must be plain Latin-1 text, as they are widened byte by byte before the lookup.
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Wraps content for vertical scrolling only. The area takes ownership of content through
// setWidget, so the caller must not delete it.
QScrollArea* scrollOf(QWidget* content) {
    auto* area = new QScrollArea();
    area->setWidget(content);
    // Lets the content follow the width of the viewport. With the horizontal bar off, content that
    // kept its own width could be cut off with no way to reach the rest.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleSheets::applyAppScrollArea(area);
    return area;
}

// Stacks the items from the top down and becomes their parent. Null entries are skipped, so a
// caller may pass an optional item as it is.
QWidget* column(const QList<QWidget*>& items, int gap) {
    auto* w = new QWidget();
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(gap);
    for (QWidget* item : items)
        if (item) lay->addWidget(item);
    // Takes up the spare height; without it the items would be spread or stretched over a tall
    // page instead of staying together at the top.
    lay->addStretch(1);
    return w;
}

// Two items held closer than the column's gap (a note under what it explains).
QWidget* closePair(QWidget* top, QWidget* bottom) {
    // Both widgets must exist, unlike in column(), and no stretch is added, so the pair keeps its
    // own height when it is placed inside a column.
    auto* w = new QWidget();
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(Spacing::sm);
    lay->addWidget(top);
    lay->addWidget(bottom);
    return w;
}

// A sheet with a title, an optional search field and a list of tiles built for a query.
QWidget* listSheet(BottomSheet& sheet, const QString& title, bool searchable,
                   std::function<QList<QWidget*>(const QString& query)> rows) {
    // The body is returned without a parent, for the sheet's builder to hand over. An empty title
    // leaves out the heading, as the currency and phone sheets do.
    auto* body = new QWidget();
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(Layout::sheetSidePadding, 0, Layout::sheetSidePadding, Spacing::xxl);
    lay->setSpacing(Spacing::md);
    lay->addWidget(sheetDragHandle(body));
    if (!title.isEmpty())
        lay->addWidget(setupText(title, AppTextStyles::titleMedium().withWeight(700), Palette::textPrimary(),
                                 Qt::AlignLeft, body));
    auto* listHolder = new QWidget();
    auto* listLay = new QVBoxLayout(listHolder);
    listLay->setContentsMargins(0, 0, 0, 0);
    listLay->setSpacing(Spacing::sm);
    // Runs once for the first showing and again for each query from the search field. It holds
    // rows by value, so it keeps working after this function has returned, and its raw pointers
    // belong to the same body as the search field that calls it.
    auto fill = [listHolder, listLay, rows](const QString& query) {
        // takeAt hands the layout item to the caller, so it is deleted here, while its widget is a
        // separate object and goes by deleteLater once control is back in the event loop. The
        // closing stretch is an item too, one without a widget, hence the check.
        while (QLayoutItem* item = listLay->takeAt(0)) {
            if (QWidget* w = item->widget()) w->deleteLater();
            delete item;
        }
        for (QWidget* row : rows(query)) {
            // The row builders create their tiles without a parent; from here on the list owns
            // them.
            row->setParent(listHolder);
            listLay->addWidget(row);
        }
        // The clearing loop removed the earlier stretch with the rows, so each fill has to add it
        // again to keep a short result at the top.
        listLay->addStretch(1);
    };
    if (searchable) {
        auto* search = setupTextField(QString(), fill);
        search->setObjectName(QStringLiteral("setupSearch"));
        search->setPlaceholderText(tx("common.search"));
        lay->addWidget(setupFieldBox(tx("common.search"), search, body));
    }
    fill(QString());
    auto* area = scrollOf(listHolder);
    // Half of the sheet's height limit, so a limit of 800 gives 400. The list keeps this height
    // when a search leaves one row or none, and the sheet does not shrink while the user types.
    area->setMinimumHeight(int(sheet.heightLimit() * 0.5));
    lay->addWidget(area, 1);
    return body;
}

}  // namespace

// The order matters: settings first, the draft over them, then the frame, and the loads last. The
// loads call rebuild(), and a QCoro task starts running as soon as it is called, so frame_ must
// exist by then.
SetupWizardScreen::SetupWizardScreen(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("setupWizard"));
    state_ = SetupWizardState::fromSettings();
    // The draft first, so the answers of an earlier run come back before the first build.
    state_.restoreDraft(AppModules::instance().setupSection().value("draft", Json()));
    // The first build shows page 0 even when the draft names a later page. The jump follows from
    // the event loop, through onPageChanged() and not goToPage(), so there is no page slide,
    // though the dots still move from the first one to the restored one.
    const int restored = state_.page;
    state_.page = 0;
    pager_ = new QVariantAnimation(this);
    pager_->setDuration(SetupMetrics::pageMs);
    pager_->setEasingCurve(Motion::cubic(0, 0, 0.58, 1));
    // The animation only supplies a progress from 0 to 1. goToPage() turns it into pixels with the
    // width the page has at that moment, so a resize during a slide needs no new end value.
    pager_->setStartValue(0.0);
    pager_->setEndValue(1.0);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    frame_ = new ThemeRebuilder([this] { return buildFrame(); }, this);
    lay->addWidget(frame_);
    frame_->rebuild();
    detach(loadCurrencies(), this, QStringLiteral("[Setup]"));
    detach(loadLockedCurrency(), this, QStringLiteral("[Setup]"));
    detach(prefillTaxRate(), this, QStringLiteral("[Setup]"));
    // Passing this as the context drops the call if the screen is destroyed before the event loop
    // gets to it.
    if (restored > 0) QTimer::singleShot(0, this, [this, restored] { onPageChanged(restored); });
}

SetupWizardScreen::~SetupWizardScreen() = default;

// A clock given in deps_ takes precedence, which lets the caller fix the moment that the date
// samples show.
QDateTime SetupWizardScreen::now() const { return deps_.now ? deps_.now() : Clock::now().toQDateTime(); }

// Replaces the widgets of the frame, so pointers to page widgets must not be kept across this call
// unless they are guarded, as taxExample_ is.
void SetupWizardScreen::rebuild() { frame_->rebuild(); }

// ---------------------------------------------------------------- frame and navigation

QWidget* SetupWizardScreen::buildFrame() {
    // Called by frame_ for every rebuild. It reads everything from state_, and writes only
    // dotsPage_ and whatever the page being built records for itself.
    auto* outer = new QWidget();
    auto* row = new QHBoxLayout(outer);
    row->setContentsMargins(Spacing::lg, Spacing::xxl, Spacing::lg, Spacing::xxl);
    auto* col = new QWidget(outer);
    col->setMaximumWidth(SetupMetrics::maxWidth);
    // With shares of 1, 100 and 1 the column gets about 98 percent of the row until it reaches its
    // maximum width; from then on the two equal stretches take the rest and keep it centred.
    row->addStretch(1);
    row->addWidget(col, 100);
    row->addStretch(1);
    auto* lay = new QVBoxLayout(col);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(Spacing::lg);
    QWidget* page = buildPage(state_.page);
    // goToPage() looks the current page up by this name, so the two patterns must stay the same;
    // without a match the page would change with no slide.
    page->setObjectName(QStringLiteral("setupPage%1").arg(state_.page));
    lay->addWidget(page, 1);
    // The dots outlive no rebuild, so each new set moves on from the page shown before.
    auto* dots = new PageDots(SetupWizardState::kPageCount, dotsPage_ < 0 ? state_.page : dotsPage_, col);
    dots->setCurrent(state_.page);
    // Remembered only after the dots were made from the old value. A second rebuild on the same
    // page then starts and ends on the same dot, so nothing moves. A negative value means that no
    // dots were drawn yet.
    dotsPage_ = state_.page;
    dots->setMinimumHeight(SetupMetrics::dotSize);
    lay->addWidget(dots);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(Spacing::md);
    // The first page has no back button, so the primary one fills the row; elsewhere they share it
    // 1 to 2. While busy both get an empty callback, so a tap during saving does nothing.
    if (state_.page > 0) {
        auto* backButton = new AppButton(
            tx("setup.back"), state_.busy ? std::function<void()>() : [this] { back(); }, ButtonVariant::secondary,
            ButtonSize::medium, col);
        backButton->setObjectName(QStringLiteral("setupBack"));
        backButton->setFullWidth(true);
        buttons->addWidget(backButton, 1);
    }
    const char* primaryKey = state_.page == 0                                  ? "setup.start"
                             : state_.page == SetupWizardState::kPageCount - 1 ? "setup.finish"
                                                                               : "setup.next";
    auto* primary = new AppButton(
        tx(primaryKey), state_.busy ? std::function<void()>() : [this] { next(); }, ButtonVariant::primary,
        ButtonSize::medium, col);
    primary->setObjectName(QStringLiteral("setupPrimary"));
    primary->setLoading(state_.busy);
    primary->setFullWidth(true);
    buttons->addWidget(primary, 2);
    lay->addLayout(buttons);
    return outer;
}

// Maps indexes 0 to 10 to pages. A new page needs its own case here and a matching
// SetupWizardState::kPageCount, because the default takes the last page and any index above it.
// The builders must not read state_.page, as goToPage() calls this while it still holds the old
// page.
QWidget* SetupWizardScreen::buildPage(int index) {
    switch (index) {
    case 0: return introPage();
    case 1: return languagePage();
    case 2: return currencyPage();
    case 3: return taxPage();
    case 4: return regionPage();
    case 5: return numberFormatPage();
    case 6: return companyPage();
    case 7: return tradePage();
    case 8: return shopPage();
    // The page gets the address of the answer inside state_, which lives as long as the screen, so
    // its switch can write there directly.
    case 9: return modulePage(&state_.inbound, "setup.inbound_title", "setup.inbound_body", "local_shipping");
    default: return modulePage(&state_.vault, "setup.vault_title", "setup.vault_body", "lock");
    }
}

void SetupWizardScreen::next() {
    // Taps are ignored while saving or sliding; otherwise a quick second tap would start another
    // slide from a page that is already leaving.
    if (state_.busy || moving_) return;
    if (state_.page >= SetupWizardState::kPageCount - 1) {
        detach(finish(), this, QStringLiteral("[Setup]"));
        return;
    }
    goToPage(state_.page + 1);
}

void SetupWizardScreen::back() {
    if (state_.busy || moving_ || state_.page == 0) return;
    goToPage(state_.page - 1);
}

void SetupWizardScreen::goToPage(int index) {
    moving_ = true;
    QWidget* page = frame_->child()
                        ? frame_->child()->findChild<QWidget*>(QStringLiteral("setupPage%1").arg(state_.page))
                        : nullptr;
    // Any rebuild during the slide, such as one from loadCurrencies(), may delete both widgets.
    // The guarded pointers then turn null and the remaining steps do nothing.
    QPointer<QWidget> guard(page);
    // The next page comes in from the side the current one leaves by; both move a full width.
    QPointer<QWidget> incoming;
    if (page && page->parentWidget()) {
        incoming = buildPage(index);
        incoming->setObjectName(QStringLiteral("setupIncoming"));
        // The copy is placed beside the page but in no layout, so it needs the geometry set by
        // hand. setParent hides a widget, which is why show() follows.
        incoming->setParent(page->parentWidget());
        incoming->setGeometry(page->geometry());
        incoming->show();
    }
    const QPoint start = page ? page->pos() : QPoint();
    // Minus one when going forward, where pages move to the left, and plus one when going back.
    const int direction = index > state_.page ? -1 : 1;
    auto place = [guard, incoming, start, direction](double t) {
        if (!guard) return;
        // Forward on a page 400 wide, a progress of 0.25 gives a shift of -100: the old page
        // stands 100 left of its start and the new one 300 right of it. At 1 the old page is a
        // full width away and the new one is exactly at the start.
        const int shift = int(direction * t * guard->width());
        guard->move(start.x() + shift, start.y());
        if (incoming) incoming->move(start.x() + shift - direction * guard->width(), start.y());
    };
    // Puts the copy outside the visible page before the first paint, so it does not flash over the
    // page that is still shown.
    place(0.0);
    // pager_ is reused for every slide. Without this the connections of earlier slides would still
    // fire and finish with their old page numbers.
    pager_->disconnect(this);
    connect(pager_, &QVariantAnimation::valueChanged, this, [place](const QVariant& v) { place(v.toDouble()); });
    connect(pager_, &QVariantAnimation::finished, this, [this, index, incoming] {
        // Cleared before the landing so that the buttons of the new page answer at once.
        moving_ = false;
        // The rebuild draws the landed page afresh; the sliding copy goes at once.
        delete incoming.data();
        onPageChanged(index);
    });
    pager_->start();
}

void SetupWizardScreen::onPageChanged(int index) {
    // The index is set before the other two steps, since both the rebuild and the draft take the
    // page from state_. A later start can then come back to this page.
    state_.page = index;
    rebuild();
    saveDraft();
}

// The draft is taken from state_ at the moment of the call and written in the background, so the
// user does not wait for it. Page changes call this, and so do the currency, date and phone sheets
// after a pick.
void SetupWizardScreen::saveDraft() { detach(saveSetupDraft(state_.draft()), this, QStringLiteral("[Setup] draft")); }

// ---------------------------------------------------------------- set-up loads

QCoro::Task<void> SetupWizardScreen::loadCurrencies() {
    // The screen can be closed while the load runs. After each co_await the guard is checked
    // before any member is touched.
    const LifeGuard alive(this);
    auto load = SettingsService::loadCurrencies();
    std::vector<CurrencyEntry> list = co_await std::move(load);
    if (!alive) co_return;
    state_.currencies = std::move(list);
    rebuild();
}

// Without a payment connection, or when the account reports no currency, the user's own choice
// stays. A reported code replaces even a currency from the draft and locks the picker on the
// currency page.
QCoro::Task<void> SetupWizardScreen::loadLockedCurrency() {
    if (!deps_.paymentConnection) co_return;
    const LifeGuard alive(this);
    auto read = connectedAccountCurrency(deps_.paymentConnection);
    const std::optional<QString> code = co_await std::move(read);
    if (!alive || !code) co_return;
    state_.lockedCurrency = *code;
    state_.currency = *code;
    rebuild();
}

QCoro::Task<void> SetupWizardScreen::prefillTaxRate() {
    const std::vector<double> rates = SettingsService::instance().taxRates();
    // Fills the field only when it is still empty, so a rate from the draft or the settings wins.
    // Just the first stored rate counts: with 21 and 9 the field starts from 21, and with 0 in
    // front it stays empty.
    if (rates.empty() || !state_.taxRate.isEmpty() || rates.front() <= 0) co_return;
    state_.taxRate = taxRateFieldText(rates.front());
    rebuild();
}

// ---------------------------------------------------------------- completion

QCoro::Task<void> SetupWizardScreen::finish() {
    if (state_.busy) co_return;
    // Set before the first wait and followed by a rebuild, so the buttons lose their callbacks and
    // the primary one shows its loading state while the answers are stored.
    state_.busy = true;
    rebuild();
    const LifeGuard alive(this);
    std::exception_ptr failure;
    try {
        auto complete = completeSetup(state_);
        co_await std::move(complete);
    } catch (...) {
        // The error is kept and dealt with after the try block, where logging, the life check and
        // the way back to a usable page stand together.
        failure = std::current_exception();
    }
    if (failure) {
        // The wizard stays open: nothing claims the setup finished, and the flags stay so
        // the redirect brings the user back here.
        debugLog(QStringLiteral("[Setup] kaydedilemedi: ") + errorText(failure));
        if (!alive) co_return;
        // Has to be cleared before the rebuild, because buildFrame() gives the buttons their
        // callbacks only when busy is false; the user can then try again with all answers in
        // place.
        state_.busy = false;
        rebuild();
        showErrorToast(this, tx("errors.setting_save_failed"));
        co_return;
    }
    if (!alive) co_return;
    // busy stays true on success, so the buttons remain without effect until the route has
    // changed. A go function in deps_ replaces the app's router, and with neither present no
    // navigation takes place.
    if (deps_.go)
        deps_.go(QStringLiteral("/dashboard"));
    else if (AppRouter* router = rootNavigatorKey().router)
        router->go(QStringLiteral("/dashboard"));
}

void SetupWizardScreen::chooseTheme(bool dark) {
    // A tap on the theme that is already chosen ends here, without a rebuild.
    if (dark == state_.darkTheme) return;
    // Stored before the service is told, since its change can rebuild the page at once, and the
    // logo and both options take their look from this value.
    state_.darkTheme = dark;
    ThemeService::instance().setThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    // The theme service's change rebuilds the page; a mode that did not change still shows the choice.
    rebuild();
}

// ---------------------------------------------------------------- pages

QWidget* SetupWizardScreen::setupPage(const QString& titleKey, const QString& bodyKey, QWidget* content, QWidget* extra,
                                      int contentShare) {
    // Builds one of two layouts. Without content, the logo, the texts and extra fill the whole
    // page; with content, the texts stand above a scrolling area. extra is placed only in the
    // first layout, so a page with content has to pass null for it.
    auto* page = new QWidget();
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(Spacing::md);
    auto* texts = new QWidget(page);
    auto* textLay = new QVBoxLayout(texts);
    textLay->setContentsMargins(0, 0, 0, 0);
    textLay->setSpacing(Spacing::sm);
    if (!content) textLay->addWidget(new SetupAppLogo(state_.darkTheme, texts));
    textLay->addStretch(1);
    textLay->addWidget(setupText(translate(titleKey), AppTextStyles::headlineSmall().withWeight(700),
                                 Palette::textPrimary(), Qt::AlignHCenter, texts));
    textLay->addWidget(
        setupText(translate(bodyKey), AppTextStyles::bodyMedium(), Palette::textSecondary(), Qt::AlignHCenter, texts));
    if (!content && extra) {
        textLay->addSpacing(Spacing::xxl);
        textLay->addWidget(extra);
    }
    textLay->addStretch(1);
    // The two shares add up to 10: a contentShare of 6 gives the texts 4 parts of the height and
    // the content 6. The value must therefore stay between 1 and 9.
    lay->addWidget(texts, content ? 10 - contentShare : 1);
    if (content) lay->addWidget(scrollOf(content), contentShare);
    return page;
}

QWidget* SetupWizardScreen::introPage() {
    return setupPage(QStringLiteral("setup.intro_title"), QStringLiteral("setup.intro_body"), nullptr, themePicker());
}

QWidget* SetupWizardScreen::themePicker() {
    auto* options = new QWidget();
    auto* row = new QHBoxLayout(options);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::sm);
    auto* light = new SetupThemeOption(tx("settings.light"), QStringLiteral("light_mode"), !state_.darkTheme,
                                       [this] { chooseTheme(false); });
    auto* dark = new SetupThemeOption(tx("settings.dark"), QStringLiteral("dark_mode"), state_.darkTheme,
                                      [this] { chooseTheme(true); });
    row->addWidget(light, 1);
    row->addWidget(dark, 1);
    light->setObjectName(QStringLiteral("themeLight"));
    dark->setObjectName(QStringLiteral("themeDark"));
    return setupFieldBox(tx("settings.theme"), options);
}

QWidget* SetupWizardScreen::languagePage() {
    // The callback handed to pickLanguage() uses this directly; that holds because pickLanguage()
    // calls it only after checking that the screen still exists.
    auto* app = new SetupPickerRow(tx("setup.app_language"), [this] {
        pickLanguage(
            tx("setup.app_language"), [this](const QString& code) { state_.appLanguage = code; }, state_.appLanguage,
            false);
    });
    app->setValue(setupLanguageName(state_.appLanguage));
    auto* doc = new SetupPickerRow(tx("setup.doc_language"), [this] {
        pickLanguage(
            tx("setup.doc_language"), [this](const QString& code) { state_.documentLanguage = code; },
            state_.documentLanguage, true);
    });
    // An empty document language is a real answer, meaning that documents follow the app language,
    // and it is shown in words instead of as a blank value.
    doc->setValue(state_.documentLanguage.isEmpty() ? tx("setup.same_as_app")
                                                    : setupLanguageName(state_.documentLanguage));
    return setupPage(QStringLiteral("setup.language_title"), QStringLiteral("setup.language_body"),
                     column({app, doc}, Spacing::md), nullptr);
}

QWidget* SetupWizardScreen::currencyPage() {
    // Fixed for this build of the page. When loadLockedCurrency() finds a code later, its rebuild
    // makes a new picker, so the mark, the note and the action on tap change together.
    const bool locked = state_.lockedCurrency.has_value();
    auto* picker = new SetupPickerRow(tx("settings.currency"), [this, locked] {
        if (locked)
            detach(showCurrencyLocked(), this, QStringLiteral("[Setup]"));
        else
            pickCurrency();
    });
    picker->setObjectName(QStringLiteral("currencyPicker"));
    picker->setValue(state_.currencyLabel());
    picker->setLocked(locked);
    const QString note = locked ? translateArgs(QStringLiteral("payments.currency_locked"), {*state_.lockedCurrency})
                                : tx("setup.currency_note");
    return setupPage(
        QStringLiteral("setup.currency_title"), QStringLiteral("setup.currency_body"),
        column({picker, setupText(note, AppTextStyles::bodySmall(), Palette::textSecondary())}, Spacing::md), nullptr);
}

QWidget* SetupWizardScreen::taxPage() {
    auto* field = new QWidget();
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    // Typing updates only the example line. A rebuild here would replace the field under the
    // user's hands, and focus and cursor would be lost.
    auto* edit = setupTextField(state_.taxRate, [this](const QString& t) {
        state_.taxRate = t;
        updateTaxExample();
    });
    edit->setObjectName(QStringLiteral("taxRateField"));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fieldRow->addWidget(edit, 1);
    fieldRow->addWidget(setupText(QStringLiteral("%"), AppTextStyles::bodyLarge(), Palette::textSecondary()));
    auto* example = setupText(QString(), AppTextStyles::bodyMedium().withWeight(700), Palette::primary());
    example->setObjectName(QStringLiteral("taxExample"));
    // Points to the label built last, which during a slide to this page is the one in the incoming
    // copy.
    taxExample_ = example;
    QWidget* content =
        column({closePair(setupFieldBox(tx("setup.tax_rate_label"), field),
                          setupText(tx("setup.tax_rate_note"), AppTextStyles::bodySmall(), Palette::textSecondary())),
                setupSegmentRow(
                    tx("setup.tax_sales_label"), tx("settings.tax_mode_inclusive"),
                    state_.taxMode == QLatin1String("inclusive"),
                    [this] {
                        // The row is told only whether its left half is chosen, so the mode goes
                        // into state_ first and the rebuild then draws the choice from there.
                        state_.taxMode = QStringLiteral("inclusive");
                        rebuild();
                    },
                    tx("settings.tax_mode_exclusive"),
                    [this] {
                        state_.taxMode = QStringLiteral("exclusive");
                        rebuild();
                    }),
                setupSegmentRow(
                    tx("setup.tax_purchase_label"), tx("settings.purchase_basis_net"),
                    state_.purchaseBasis == QLatin1String("net"),
                    [this] {
                        state_.purchaseBasis = QStringLiteral("net");
                        rebuild();
                    },
                    tx("settings.purchase_basis_gross"),
                    [this] {
                        state_.purchaseBasis = QStringLiteral("gross");
                        rebuild();
                    }),
                example},
               Spacing::md);
    // Must come after column() has given the label a parent: updateTaxExample() can make the label
    // visible, and a widget without a parent would open as a window of its own.
    updateTaxExample();
    return setupPage(QStringLiteral("setup.tax_title"), QStringLiteral("setup.tax_body"), content, nullptr, 6);
}

// Does nothing when the label is gone, for example after a later rebuild. Text that is no number,
// and a rate of 0 or less, hide the line, so half-typed input never shows a stale example.
void SetupWizardScreen::updateTaxExample() {
    auto* label = qobject_cast<QLabel*>(taxExample_.data());
    if (!label) return;
    const auto rate = parseTaxRateText(state_.taxRate);
    label->setVisible(rate && *rate > 0);
    if (!rate || *rate <= 0) return;
    const auto [tax, total] = taxExample(*rate);
    label->setText(translateArgs(QStringLiteral("setup.tax_example"), {formatPlainNumber(100), tax, total}));
}

QString SetupWizardScreen::dateTimeLabel() const {
    return formatSample(sampleDateTime(now()), state_.dateFormat, state_.timeFormat);
}

// Gives the flag followed by, for instance, +31 (NL). The plus sign is added here because dialCode
// comes without it. A stored code that is not in the list is shown as it is, so the row does not
// go blank.
QString SetupWizardScreen::phoneCountryLabel() const {
    for (const PhoneCountry& c : phoneCountries())
        if (c.isoCode == state_.phoneCountry)
            return c.flag + QStringLiteral("  +") + c.dialCode + QStringLiteral(" (") + c.isoCode + QLatin1Char(')');
    return state_.phoneCountry;
}

QWidget* SetupWizardScreen::regionPage() {
    auto* dates = new SetupPickerRow(tx("settings.date_time_format"), [this] { pickDateTimeFormat(); });
    dates->setObjectName(QStringLiteral("dateTimePicker"));
    dates->setValue(dateTimeLabel());
    auto* phone = new SetupPickerRow(tx("settings.default_phone_code"), [this] { pickPhoneCountry(); });
    phone->setObjectName(QStringLiteral("phonePicker"));
    phone->setValue(phoneCountryLabel());
    return setupPage(QStringLiteral("setup.region_title"), QStringLiteral("setup.region_body"),
                     column({dates, phone}, Spacing::md), nullptr);
}

QWidget* SetupWizardScreen::numberFormatPage() {
    QList<QWidget*> items;
    for (const auto& [thousands, decimal] : kSeparatorPairs) {
        const QString label = QStringLiteral("1") + thousands + QStringLiteral("234") + decimal + QStringLiteral("56");
        auto* card = new SetupChoiceCard(label, QStringLiteral("sell"), state_.separatorsSelected(thousands, decimal),
                                         [this, t = thousands, d = decimal] {
                                             // Both separators are set before the one rebuild, so
                                             // the cards and the preview never show a mix of the
                                             // old pair and the new one.
                                             state_.thousandsSeparator = t;
                                             state_.decimalSeparator = d;
                                             rebuild();
                                         });
        items << card;
    }
    // The two options show the result itself: with the euro sign they read (€100) and (100 €),
    // with a space only when the symbol comes after the amount.
    const QString symbol = state_.selectedCurrencySymbol();
    const QString hundred = formatPlainNumber(100);
    items << setupSegmentRow(
        tx("invoices.currency_position"),
        tx("invoices.before_amount") + QStringLiteral(" (") + symbol + hundred + QLatin1Char(')'),
        state_.symbolPosition == QLatin1String("before"),
        [this] {
            state_.symbolPosition = QStringLiteral("before");
            rebuild();
        },
        tx("invoices.after_amount") + QStringLiteral(" (") + hundred + QLatin1Char(' ') + symbol + QLatin1Char(')'),
        [this] {
            state_.symbolPosition = QStringLiteral("after");
            rebuild();
        });
    auto* preview = setupText(state_.numberPreview(), AppTextStyles::bodyLarge().withWeight(700), Palette::primary(),
                              Qt::AlignHCenter);
    preview->setObjectName(QStringLiteral("numberPreview"));
    items << closePair(preview,
                       setupText(tx("setup.number_note"), AppTextStyles::bodySmall(), Palette::textSecondary()));
    return setupPage(QStringLiteral("setup.number_title"), QStringLiteral("setup.number_body"),
                     column(items, Spacing::md), nullptr, 6);
}

QWidget* SetupWizardScreen::companyPage() {
    auto* name = setupTextField(state_.companyName, [this](const QString& t) { state_.companyName = t; });
    name->setObjectName(QStringLiteral("companyField"));
    // The stored value is put in capitals here, while the handler below does the same for the text
    // on screen, so the two agree after each edit.
    auto* number = setupTextField(state_.taxNumber, [this](const QString& t) { state_.taxNumber = t.toUpper(); });
    number->setObjectName(QStringLiteral("taxNumberField"));
    QObject::connect(number, &QLineEdit::textEdited, number, [number](const QString& t) {
        if (t != t.toUpper()) {
            // setText moves the cursor to the end, so its place is saved and put back; otherwise
            // typing in the middle of the number would jump. setText does not emit textEdited, so
            // this handler does not call itself.
            const int at = number->cursorPosition();
            number->setText(t.toUpper());
            number->setCursorPosition(at);
        }
    });
    QObject::connect(name, &QLineEdit::textEdited, name, [name, this](const QString& t) {
        // Each word starts with a capital letter.
        QString out = t;
        // A word starts at the beginning or after white space, and the other letters are left
        // alone: "de vries BV" becomes "De Vries BV", and "smit-jansen" becomes "Smit-jansen".
        for (int i = 0; i < out.size(); ++i)
            if (out.at(i).isLetter() && (i == 0 || out.at(i - 1).isSpace())) out[i] = out.at(i).toUpper();
        if (out != t) {
            const int at = name->cursorPosition();
            name->setText(out);
            name->setCursorPosition(at);
            // Stored again because the field's own callback receives the text as typed; the state
            // ends up with the capitals whichever of the two runs first.
            state_.companyName = out;
        }
    });
    return setupPage(
        QStringLiteral("setup.company_title"), QStringLiteral("setup.company_body"),
        column({setupFieldBox(tx("invoices.company_name"), name), setupFieldBox(tx("invoices.tax_id_number"), number),
                setupText(translateArgs(QStringLiteral("setup.company_note"), {tx("invoices.invoice_settings")}),
                          AppTextStyles::bodySmall(), Palette::textMuted())},
               Spacing::md),
        nullptr, 6);
}

QWidget* SetupWizardScreen::tradePage() {
    struct Choice {
        const char* label;
        const char* icon;
        const char* value;
    };
    const Choice choices[] = {{"setup.trade_both", "done_all", "both"},
                              {"setup.trade_vehicle", "directions_car", "vehicle"},
                              {"setup.trade_property", "home", "property"}};
    QList<QWidget*> items;
    // The callback takes its own copy of the value, as the choices array is gone by the time the
    // user taps a card.
    for (const Choice& c : choices)
        items << new SetupChoiceCard(tx(c.label), QString::fromLatin1(c.icon), state_.trade == QLatin1String(c.value),
                                     [this, v = QString::fromLatin1(c.value)] {
                                         state_.trade = v;
                                         rebuild();
                                     });
    return setupPage(QStringLiteral("setup.trade_title"), QStringLiteral("setup.trade_body"),
                     column(items, Spacing::md), nullptr);
}

QWidget* SetupWizardScreen::shopPage() {
    struct Choice {
        const char* label;
        const char* icon;
        const char* value;
    };
    const Choice choices[] = {{"setup.shop_both", "done_all", "both"},
                              {"setup.shop_shop", "storefront", "shop"},
                              {"setup.shop_van", "local_shipping", "van"}};
    QList<QWidget*> items;
    for (const Choice& c : choices)
        items << new SetupChoiceCard(tx(c.label), QString::fromLatin1(c.icon), state_.shop == QLatin1String(c.value),
                                     [this, v = QString::fromLatin1(c.value)] {
                                         state_.shop = v;
                                         rebuild();
                                     });
    // Depends on the current answer, so the note comes and goes through the rebuild that each card
    // triggers.
    if (state_.shop == QLatin1String("van")) {
        auto* note = setupText(tx("setup.van_note"), AppTextStyles::bodySmall(), Palette::warning(), Qt::AlignHCenter);
        note->setObjectName(QStringLiteral("vanNote"));
        items << note;
    }
    return setupPage(QStringLiteral("setup.shop_title"), QStringLiteral("setup.shop_body"), column(items, Spacing::md),
                     nullptr);
}

QWidget* SetupWizardScreen::modulePage(bool* value, const char* titleKey, const char* bodyKey, const char* icon) {
    auto* row = new QWidget();
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
    // The tile serves only as an icon with a label: it gets an empty callback and no mark, and the
    // switch beside it does the work.
    auto* iconTile = new SetupTile(tx("setup.module_visible"), QString::fromLatin1(icon), false, {});
    iconTile->setMark(SetupTile::Mark::None);
    lay->addWidget(iconTile, 1);
    // Writes straight through the pointer and needs no rebuild, as nothing else on the page
    // depends on the answer. It reaches the draft with the next save, such as the one on a page
    // change.
    auto* toggle = new SetupSwitch(*value, [value](bool on) { *value = on; });
    lay->addWidget(toggle);
    return setupPage(QString::fromLatin1(titleKey), QString::fromLatin1(bodyKey), column({row}, 0), nullptr);
}

// ---------------------------------------------------------------- sheets

void SetupWizardScreen::pickLanguage(const QString& title, std::function<void(const QString&)> onPick,
                                     const QString& current, bool offerSameAsApp) {
    // The sheet and the screen can each go away before the other, so each tile checks both guarded
    // pointers by itself before using them.
    QPointer<SetupWizardScreen> self(this);
    auto builder = [=](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        return listSheet(sheet, title, false, [=](const QString&) {
            QList<QWidget*> rows;
            auto choose = [=](const QString& code) {
                return [=] {
                    if (self) {
                        onPick(code);
                        self->rebuild();
                    }
                    if (s) s->close(code);
                };
            };
            // This row reports an empty code, which is how the document language says that it
            // follows the app, and it is selected when the current code is empty.
            if (offerSameAsApp)
                rows << new SetupTile(tx("setup.same_as_app"), QString(), current.isEmpty(), choose(QString()));
            for (const auto& [code, name] : setupLanguages())
                rows << new SetupTile(name, QString(), code == current, choose(code));
            return rows;
        });
    };
    detach(showAppBottomSheet(builder, this), this, QStringLiteral("[Setup]"));
}

void SetupWizardScreen::pickCurrency() { detach(runPickCurrency(), this, QStringLiteral("[Setup]")); }

QCoro::Task<void> SetupWizardScreen::runPickCurrency() {
    QPointer<SetupWizardScreen> self(this);
    // The load started by the constructor may still be running or may have failed, so an empty
    // list is loaded again before the sheet opens. The screen can close during that wait, hence
    // the check that follows.
    if (state_.currencies.empty()) co_await loadCurrencies();
    if (!self) co_return;
    // Copied, so a load that finishes while the sheet is open cannot change the list its rows are
    // built from.
    const std::vector<CurrencyEntry> list = state_.currencies;
    const QString current = state_.currency;
    auto builder = [=](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        return listSheet(sheet, QString(), true, [=](const QString& typed) {
            const QString query = typed.toLower();
            QList<QWidget*> rows;
            for (const CurrencyEntry& e : list) {
                const QString name = translate(e.name);
                // Matches any part of the translated name or of the code, whatever the case, so
                // "eu" finds EUR. An empty query keeps every currency.
                if (!query.isEmpty() && !name.toLower().contains(query) && !e.code.toLower().contains(query)) continue;
                auto* tile = new SetupTile(e.symbol + QStringLiteral("  ") + name, QString(), e.code == current, [=] {
                    if (self) {
                        self->state_.currency = e.code;
                        self->rebuild();
                        // Saved at once, so the pick is kept even if the app is closed before the
                        // page changes.
                        self->saveDraft();
                    }
                    if (s) s->close(e.code);
                });
                tile->setValue(e.code);
                rows << tile;
            }
            return rows;
        });
    };
    SheetOptions options;
    options.maxHeightFactor = 0.75;
    auto show = showAppBottomSheet(builder, this, options);
    co_await std::move(show);
}

// Explains why the picker does not open. The answer to the sheet is not used, so closing it
// changes nothing.
QCoro::Task<void> SetupWizardScreen::showCurrencyLocked() {
    auto confirm = showConfirmSheet(
        this, translateArgs(QStringLiteral("payments.currency_locked"), {state_.lockedCurrency.value_or(QString())}),
        tx("settings.currency"));
    co_await std::move(confirm);
}

void SetupWizardScreen::pickDateTimeFormat() {
    QPointer<SetupWizardScreen> self(this);
    // Taken once, so every row shows the same moment and the rows differ only in format.
    const QDateTime sample = sampleDateTime(now());
    const QString date = state_.dateFormat, time = state_.timeFormat;
    auto builder = [=](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        return listSheet(sheet, tx("settings.date_time_format"), false, [=](const QString&) {
            QList<QWidget*> rows;
            for (const auto& [d, t] : kDateTimePairs)
                rows << new SetupTile(formatSample(sample, d, t), QString(), d == date && t == time, [=, d = d, t = t] {
                    if (self) {
                        self->state_.dateFormat = d;
                        self->state_.timeFormat = t;
                        self->rebuild();
                        self->saveDraft();
                    }
                    if (s) s->close(d);
                });
            return rows;
        });
    };
    detach(showAppBottomSheet(builder, this), this, QStringLiteral("[Setup]"));
}

void SetupWizardScreen::pickPhoneCountry() {
    QPointer<SetupWizardScreen> self(this);
    const QString current = state_.phoneCountry;
    auto builder = [=](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        return listSheet(sheet, QString(), true, [=](const QString& typed) {
            const QString query = typed.toLower();
            QList<QWidget*> rows;
            for (const PhoneCountry& c : phoneCountries()) {
                // Name and country code are compared in lower case, the dial code as typed, each
                // on any part: typing 31 also finds codes that merely contain those digits.
                if (!query.isEmpty() && !c.name.toLower().contains(query) && !c.isoCode.toLower().contains(query) &&
                    !c.dialCode.contains(query))
                    continue;
                auto* tile = new SetupTile(c.flag + QStringLiteral("  ") + c.name, QString(), c.isoCode == current,
                                           [=, iso = c.isoCode] {
                                               if (self) {
                                                   self->state_.phoneCountry = iso;
                                                   self->rebuild();
                                                   self->saveDraft();
                                               }
                                               if (s) s->close(iso);
                                           });
                tile->setValue(QStringLiteral("+") + c.dialCode);
                rows << tile;
            }
            return rows;
        });
    };
    SheetOptions options;
    options.maxHeightFactor = 0.75;
    detach(showAppBottomSheet(builder, this, options), this, QStringLiteral("[Setup]"));
}

}  // namespace qw
