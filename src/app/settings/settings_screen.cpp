/*
 * Builds the settings page as a column of cards, keeps it in step with the shared services and
 * carries out the actions behind its rows. What the cards show is held in members such as
 * displayName_ and typePrefs_; a change updates the member and calls scheduleRebuild(), which
 * replaces the whole column on a later event loop pass. Because the cards are thrown away each
 * time, the scroll position, the feedback draft and a section asked for by a link are held outside
 * them. The longer actions are coroutines that can outlive the screen, so they carry a LifeGuard
 * and test it after waiting.
 */
#include "app/settings/settings_screen.h"

#include "app/app_info.h"
#include "app/app_modules.h"
#include "app/app_wiring.h"
#include "app/auth/auth_controller.h"
#include "app/auth/auth_layout.h"
#include "app/settings/account_deletion.h"
#include "app/settings/licences_page.h"
#include "app/settings/list_editors.h"
#include "app/settings/settings_sheets.h"
#include "backend/backend_client.h"
#include "backend/connectivity_monitor.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/languages.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/framework/spark_field_registry.h"
#include "features/onboarding/module_tours.h"
#include "features/onboarding/tour_progress.h"
#include "features/payment_collection/payment_provider_section.h"
#include "features/payments/payment_gate.h"
#include "features/payments/terminal/terminal_settings.h"
#include "platform/notification_center.h"
#include "platform/reminders_syncer.h"
#include "settings/admin_status.h"
#include "settings/app_modules.h"
#include "settings/currency_lock.h"
#include "settings/phone_countries.h"
#include "settings/settings_service.h"
#include "settings/user_settings_api.h"
#include "sync/realtime_feed.h"
#include "sync/sync_engine.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/app_switch.h"
#include "ui/app_text_styles.h"
#include "ui/confirm_sheet.h"
#include "ui/date_picker.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/haptics.h"
#include "ui/printing/printers_section.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/palette.h"
#include "ui/style/settings_metrics.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHash>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

namespace SM = SettingsMetrics;

namespace {

// Translates at the moment of the call and stores nothing, so a rebuild after a language change
// gets its texts in the new language.
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The object name that lets focus requests, the tour and the search find a section's widget.
QString anchorOf(const QString& sectionId) { return SettingsSectionKeys::keyFor(sectionId).value_or(QString()); }

// The table is a function-local static, so it is constructed on first use. A registration made
// during another file's static initialisation therefore finds it ready, whatever order the files
// are initialised in.
QHash<QString, std::function<QWidget*()>>& pageFactories() {
    static QHash<QString, std::function<QWidget*()>> table;
    return table;
}

const QString kInboundReminderKey = QStringLiteral("calendar_inbound_reminder");
const QString kMutedKey = QStringLiteral("susturulan_bildirimler");

}  // namespace

// Registering the same id again replaces the earlier factory.
void registerSettingsPage(const QString& id, std::function<QWidget*()> make) { pageFactories()[id] = std::move(make); }

// An unknown id gives an empty function, which openPage() tests for before pushing anything.
std::function<QWidget*()> settingsPageFactory(const QString& id) { return pageFactories().value(id); }

// ---------------------------------------------------------------- static helpers

QString SettingsScreen::languageLabel(const QString& tag) {
    // Tags are matched exactly, region and case included: "pt-BR" has its own entry, while a tag
    // such as "de-AT" is not reduced to "de" and gets the English label. The values are the
    // endings of translation keys, so "tr" gives "settings.language_turkish".
    static const QHash<QString, QString> names = {
        {"en", "english"},   {"tr", "turkish"},    {"ar", "arabic"},           {"cs", "czech"},    {"de", "german"},
        {"es", "spanish"},   {"fr", "french"},     {"it", "italian"},          {"nl", "dutch"},    {"no", "norwegian"},
        {"pl", "polish"},    {"pt", "portuguese"}, {"pt-BR", "portuguese_br"}, {"ru", "russian"},  {"bg", "bulgarian"},
        {"da", "danish"},    {"el", "greek"},      {"et", "estonian"},         {"fi", "finnish"},  {"hr", "croatian"},
        {"hu", "hungarian"}, {"lt", "lithuanian"}, {"lv", "latvian"},          {"ro", "romanian"}, {"sk", "slovak"},
        {"sl", "slovenian"}, {"sv", "swedish"},    {"ja", "japanese"},
    };
    return QStringLiteral("settings.language_") + names.value(tag, QStringLiteral("english"));
}

// Builds the text from the country table: dial code 44 with ISO code GB reads as the flag followed
// by "+44 (GB)". A code that is not in the table is shown as it stands, so the row is not left
// blank.
QString SettingsScreen::phoneRowText(const QString& isoCode) {
    for (const PhoneCountry& c : phoneCountries())
        if (c.isoCode == isoCode)
            return c.flag + QLatin1Char(' ') + QLatin1Char('+') + c.dialCode + QStringLiteral(" (") + c.isoCode +
                   QLatin1Char(')');
    return isoCode;
}

// True when switching this module off would leave neither vehicles nor properties enabled. With
// both on it is false for either one; with only vehicles on it is true for vehicles and false for
// properties, which is already off. Other modules are not part of this rule and get false.
bool SettingsScreen::isLastAssetModule(const QString& moduleId) {
    const AppModules& modules = AppModules::instance();
    const QString vehicles = QStringLiteral("vehicles");
    const QString properties = QStringLiteral("properties");
    if (moduleId != vehicles && moduleId != properties) return false;
    const QString other = moduleId == vehicles ? properties : vehicles;
    return modules.isEnabled(moduleId) && !modules.isEnabled(other);
}

// The inbound reminder is offered only while its module is enabled, so the list can change between
// calls and has to be asked for again at each rebuild.
QList<NotificationType> SettingsScreen::switchableTypes() {
    QList<NotificationType> types{NotificationType::invoiceOverdue,       NotificationType::lowStock,
                                  NotificationType::formSubmission,       NotificationType::calendarJobReminder,
                                  NotificationType::calendarTodoReminder, NotificationType::calendarExpenseReminder};
    if (AppModules::instance().isEnabled(QStringLiteral("inbound"))) types << NotificationType::calendarInboundReminder;
    return types;
}

// ---------------------------------------------------------------- the screen

SettingsScreen::SettingsScreen(std::optional<QString> action, std::optional<QString> focus, SettingsScreenDeps deps,
                               QWidget* parent)
    : AppScaffold(tx("menu.settings"), new QWidget, parent),
      deps_(std::move(deps)),
      action_(std::move(action)),
      focus_(std::move(focus)) {
    setObjectName(QStringLiteral("settingsScreen"));
    setShowBack(false);
    setCompactTitle(true);
    setOnBack([this] {
        if (deps_.go)
            deps_.go(QStringLiteral("/dashboard"));
        else
            AuthNav::fromRoot().goTo(QStringLiteral("/dashboard"));
    });
    auto* signOut = new IconButtonBox(
        QStringLiteral("logout"), SM::signOutIcon, Palette::danger, Palette::raised, Radius::control,
        SM::signOutPadding, [this] { detach(confirmSignOut(), this, QStringLiteral("Settings")); }, this);
    signOut->setObjectName(anchorOf(QStringLiteral("signOut")));
    signOut_ = signOut;
    nameSignOut();
    setActions({signOut});

    // content_ and column_ live as long as the page; rebuild() empties and refills the column but
    // leaves these two and the scroll body in place, which is why the scroll bar connections below
    // need to be made only once.
    content_ = new QWidget;
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    CenteredScrollBodyOptions so;
    so.padding = QMargins(SM::pagePadding, SM::pagePadding, SM::pagePadding, SM::pagePadding);
    so.maxWidth = SM::columnMaxWidth;
    scroll_ = new CenteredScrollBody({content_}, so, body());
    auto* bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(scroll_);

    focusScroll_ = new QVariantAnimation(this);
    focusScroll_->setDuration(SM::focusScrollMs);
    // A cubic curve from (0,0) to (1,1) with slow ends. It is symmetric, so half of the duration
    // covers half of the distance.
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    focusScroll_->setEasingCurve(easeInOut);
    connect(focusScroll_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { scroll_->verticalScrollBar()->setValue(v.toInt()); });
    // A rebuilt page's rows show through queued events, so right after a rebuild the page is too
    // short for the place it had: that place is taken again as soon as the range reaches it.
    connect(scroll_->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int) {
        // actionTriggered comes from the user working the bar, not from setValue(), so the
        // animation and the restoring of a kept position do not end up here. Once the user
        // scrolls, both pending positions are dropped; otherwise a later range change would pull
        // the page away from them.
        focusTarget_.clear();
        keptScroll_.reset();
    });
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        // A section asked for and not reached yet: the page's new length may let it be reached now.
        if (!focusTarget_.isEmpty()) {
            // Put off to the next event loop pass, because the range changes in the middle of
            // layout work. The conditions are tested again inside, since by then the user may have
            // scrolled, another scroll may have started or the section may have come into view.
            QTimer::singleShot(0, this, [this] {
                if (!focusTarget_.isEmpty() && focusScroll_->state() != QAbstractAnimation::Running &&
                    !sectionInView(focusTarget_))
                    scrollToSection(focusTarget_);
            });
            // A requested section takes precedence over the kept position, which is not applied
            // while focusTarget_ is set.
            return;
        }
        // Waits until the whole distance is available. With 900 kept, a range growing to 400 is
        // ignored and one reaching 900 or more restores the position.
        if (!keptScroll_ || max < *keptScroll_) return;
        const int kept = *keptScroll_;
        // Cleared before the bar is moved, so that each kept position is applied at most once.
        keptScroll_.reset();
        if (focusScroll_->state() != QAbstractAnimation::Running) scroll_->verticalScrollBar()->setValue(kept);
    });
    // A page still settling (its rows laid out after the scroll began) gets the scroll again.
    // Once the section is in view on a laid-out page, or the user scrolls, the page is the user's
    // again (a page whose rows are not shown yet fits the window for a moment, and shows the
    // section "in view" at its top).
    connect(focusScroll_, &QVariantAnimation::finished, this, [this] {
        // Empty when nothing was asked for, or when the user took over the page during the scroll.
        if (focusTarget_.isEmpty()) return;
        if (sectionInView(focusTarget_)) {
            if (scroll_->verticalScrollBar()->maximum() > 0) focusTarget_.clear();
            return;
        }
        // The retry count puts an end to this for a section that cannot be brought into view;
        // without it each finished scroll would start another. The new scroll measures the
        // section's position afresh.
        if (++focusRetries_ < kMaxFocusRetries) QTimer::singleShot(0, this, [this] { scrollToSection(focusTarget_); });
    });

    // The cached admin flag, profile and version are filled before the first rebuild() below, so
    // the first set of cards already has them.
    admin_ = AdminStatus::instance().isAdmin();
    loadProfile();
    loadAppVersion();

    SettingsService& settings = SettingsService::instance();
    // displayName_, email_ and notificationsEnabled_ are copies of the service's values, so they
    // are read again before the cards are rebuilt from them.
    connections_ << connect(&settings, &SettingsService::changed, this, [this] {
        loadProfile();
        scheduleRebuild();
    });
    connections_ << connect(&AppModules::instance(), &AppModules::revisionChanged, this, [this] { scheduleRebuild(); });
    connections_ << connect(&AdminStatus::instance(), &AdminStatus::changed, this, [this](bool admin) {
        admin_ = admin;
        scheduleRebuild();
    });
    connections_ << connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { scheduleRebuild(); });
    // The title and the sign-out button are not in column_, so a rebuild would leave them in the
    // old language; they are renamed here separately.
    connections_ << connect(&Translations::instance(), &Translations::languageChanged, this, [this] {
        setTitle(tx("menu.settings"));
        nameSignOut();
        scheduleRebuild();
    });

    connections_ << connect(&SyncEngine::instance(), &SyncEngine::changed, this, [this] { scheduleRebuild(); });

    // Built directly and not through scheduleRebuild(), so the page has its cards before the loads
    // below begin. Those loads schedule another rebuild when they bring something new.
    rebuild();
    detach(loadNotificationPreferences(), this, QStringLiteral("Settings"));
    detach(loadLockedCurrency(), this, QStringLiteral("Settings"));
    paymentConnections_ = deps_.paymentConnections ? deps_.paymentConnections() : loadPaymentConnections(PaymentRepo());
    // The listener holds a QPointer because this subscription is not a Qt connection with the
    // screen as its context, so Qt would not drop it when the screen goes.
    paymentConnections_.listen([self = QPointer<SettingsScreen>(this)](const auto&) {
        if (self) detach(self->loadLockedCurrency(), self, QStringLiteral("Settings"));
    });
    detach(SyncEngine::instance().refreshCounts(), this, QStringLiteral("Settings"));
    QTimer::singleShot(0, this, [this] { afterFirstFrame(); });
}

// The connections are cut here, while the members still exist. QObject's own destructor would cut
// them too, but only after this class's members have been destroyed, and the slots use those
// members.
SettingsScreen::~SettingsScreen() {
    paymentConnections_.cancel();
    for (const QMetaObject::Connection& c : connections_) disconnect(c);
}

// Gives nullopt both when there is no backend client and when nobody is signed in. Callers use it
// as the signed-in test and skip work that belongs to an account.
std::optional<QString> SettingsScreen::userId() const {
    if (deps_.userId) return deps_.userId();
    BackendClient* client = BackendClient::instance();
    if (!client || !client->currentSession()) return std::nullopt;
    return client->currentSession()->user.id;
}

QString SettingsScreen::userEmail() const {
    if (deps_.userEmail) return deps_.userEmail();
    BackendClient* client = BackendClient::instance();
    if (!client || !client->currentSession()) return {};
    return client->currentSession()->user.email.value_or(QString());
}

// Chooses in this order: the injected api, the settings service's own repository, then a fallback
// made on first need and shared by later calls. The choice is made anew on each call, so a
// repository that appears later is picked up.
std::shared_ptr<UserSettingsApi> SettingsScreen::api() const {
    if (deps_.settingsApi) return deps_.settingsApi;
    if (auto repo = SettingsService::instance().settingsRepo()) return repo;
    static std::shared_ptr<UserSettingsApi> fallback = std::make_shared<UserSettingsApi>();
    return fallback;
}

void SettingsScreen::loadProfile() {
    SettingsService& settings = SettingsService::instance();
    // Without a user the name already held is kept, whereas the address and the notification
    // switch are refreshed in either case.
    if (userId()) displayName_ = settings.displayName();
    // Empty when nobody is signed in or the account has no address.
    email_ = userEmail();
    notificationsEnabled_ = settings.notificationsEnabled();
}

// Calls itself once per event loop pass until the viewport is visible. The wait counter goes up
// only while it is hidden, and when kMaxFrameWaits is reached the steps below run anyway, so a
// link is not put off for ever.
void SettingsScreen::afterFirstFrame() {
    // Not on screen yet (a busy start): the first frame is still to come.
    if (!scroll_->viewport()->isVisible() && ++frameWaits_ < kMaxFrameWaits) {
        QTimer::singleShot(0, this, [this] { afterFirstFrame(); });
        return;
    }
    openActionTarget();
    registerFocusHandler();
    // The flag is set before the check, so the tour is considered once per screen even if it turns
    // out not to be active.
    if (deps_.runTourOnOpen && !tourConsidered_) {
        tourConsidered_ = true;
        if (isTourActive(QStringLiteral("settings"))) runSettingsTour(this, SettingsSectionKeys{}, true);
    }
}

void SettingsScreen::loadAppVersion() {
    // Compiled in: there is no lookup that can fail, only an empty build setting.
    version_ = deps_.version ? deps_.version() : QStringLiteral(QW_APP_VERSION);
    if (version_.trimmed().isEmpty()) version_ = tx("settings.version_unknown");
}

void SettingsScreen::openActionTarget() {
    // Links (notifications, the search) open these pages only; the admin card's other page is not one of them.
    static const QStringList linked{QStringLiteral("my-feedback"), QStringLiteral("admin-feedback"),
                                    QStringLiteral("admin-suggestions")};
    if (action_ && linked.contains(*action_)) openPage(*action_);
}

void SettingsScreen::registerFocusHandler() {
    // focusTarget_ is set only if a scroll was started. An unknown or hidden section, or signOut,
    // leaves it empty, so the range and finished handlers have nothing to chase.
    if (focus_ && !focus_->isEmpty() && scrollToSection(*focus_)) focusTarget_ = *focus_;
    focusHandled_ = true;
}

void SettingsScreen::nameSignOut() {
    // An icon alone: screen readers and the tooltip need the words, in the current language.
    signOut_->setToolTip(tx("menu.sign_out"));
    signOut_->setAccessibleName(tx("menu.sign_out"));
}

// Does nothing for an id without a registered factory, since an empty function counts as false.
void SettingsScreen::openPage(const QString& id) {
    if (std::function<QWidget*()> make = settingsPageFactory(id)) pushPage(std::move(make));
}

void SettingsScreen::pushPage(std::function<QWidget*()> make) {
    if (deps_.pushPage) {
        deps_.pushPage(std::move(make));
        return;
    }
    // Above the settings screen, so that closing it comes back here.
    if (AppRouter* router = rootNavigatorKey().router)
        detach(router->pushRoute(appPageRoute([make](AppRouter&) { return make(); })), this,
               QStringLiteral("Settings"));
}

// Looks the widget up by object name below content_ on every call. Cards are replaced by each
// rebuild, so the returned pointer must not be kept across one.
QWidget* SettingsScreen::section(const QString& sectionId) const {
    const std::optional<QString> key = SettingsSectionKeys::keyFor(sectionId);
    return key ? content_->findChild<QWidget*>(*key) : nullptr;
}

// A section that does not exist counts as in view, which stops the callers from scrolling after it
// again and again. In a viewport 600 high, a card 200 high with its top at 500 ends at 700 and is
// not in view, unless the bar is at its maximum, where a top below 600 is enough.
bool SettingsScreen::sectionInView(const QString& sectionId) const {
    QWidget* target = section(sectionId);
    if (!target) return true;
    const int top = target->mapTo(scroll_->viewport(), QPoint(0, 0)).y();
    const QScrollBar* bar = scroll_->verticalScrollBar();
    const int height = scroll_->viewport()->height();
    // At the end of the page a row below the alignment point counts once its top shows (a page
    // still being laid out is at its end too, with the row far below).
    return top >= 0 && (top + target->height() <= height || (bar->value() == bar->maximum() && top < height));
}

bool SettingsScreen::scrollToSection(const QString& sectionId) {
    // The sign-out button sits in the title bar and not in the scrolled column, so there is
    // nothing to scroll to.
    QWidget* target = sectionId == QLatin1String("signOut") ? nullptr : section(sectionId);
    if (!target || target->isHidden()) return false;
    // The page may not be laid out yet right after its first build.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Measured against the scrolled widget, not the viewport, so the value does not depend on
    // where the page is scrolled at the moment.
    const int top = target->mapTo(scroll_->widget(), QPoint(0, 0)).y();
    // Places the section's top a fraction of the viewport height below the upper edge. The result
    // is held within the bar's range: a top of 30 with 80 to leave above it gives -50 and becomes
    // the minimum.
    const int wanted =
        std::clamp(int(top - scroll_->viewport()->height() * SM::focusAlignment), bar->minimum(), bar->maximum());
    // A position kept by an earlier rebuild would otherwise be restored later and undo this
    // scroll.
    keptScroll_.reset();
    // Stopping by hand does not emit finished, so replacing a running scroll does not set off the
    // retry handler. The new run starts from the bar's present value, so the page does not jump.
    focusScroll_->stop();
    focusScroll_->setStartValue(bar->value());
    focusScroll_->setEndValue(wanted);
    focusScroll_->start();
    return true;
}

// Several changes in one pass lead to a single rebuild: the first sets the flag and starts the
// timer, the others return at once. If rebuild() is called directly in the meantime it clears the
// flag, and the waiting timer then does nothing. The delay also keeps a card from being removed
// while its own click or toggle handler is still running.
void SettingsScreen::scheduleRebuild() {
    if (rebuildScheduled_) return;
    rebuildScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        if (rebuildScheduled_) rebuild();
    });
}

void SettingsScreen::rebuild() {
    rebuildScheduled_ = false;
    ++rebuilds_;
    // Unsent feedback text and the scroll position are both read before the column is emptied,
    // since the field goes away with its card and the bar's range shrinks with the page.
    if (feedbackField_) feedbackDraft_ = feedbackField_->text();
    const int scrolled = scroll_->verticalScrollBar()->value();
    // takeAt() hands over the layout item but not the widget in it, so the two are released
    // separately. Spacings have no widget and need only the delete below.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the page at once (anchors are looked up by name); deleted once its events are done.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    auto add = [this](QWidget* block, int gapAfter = SM::blockGap) {
        // Builders may return null for a block that does not apply; neither the block nor its gap
        // is then added.
        if (!block) return;
        column_->addWidget(block);
        if (gapAfter > 0) column_->addSpacing(gapAfter);
    };
    add(buildProfileCard());
    add(buildFeedbackCard());
    add(buildPaymentsBlock());
    add(sectionCard(QStringLiteral("palette"), QStringLiteral("common.appearance"), appearanceRows()));
    add(sectionCard(QStringLiteral("tune"), QStringLiteral("settings.configuration"), configurationRows()));
    add(sectionCard(QStringLiteral("notifications"), QStringLiteral("settings.notifications"),
                    {row(QStringLiteral("notifications"), QStringLiteral("notifications"),
                         QStringLiteral("settings.push_notifications"), tx("settings.push_account_desc"), {},
                         settingSwitch(notificationsEnabled_, [this](bool on) {
                             detach(toggleNotifications(on), this, QStringLiteral("Settings"));
                         }))}));
    QWidget* modules = sectionCard(QStringLiteral("grid_view"), QStringLiteral("settings.modules"), moduleRows());
    // The section's own name is what section() searches for, so it has to be set again on every
    // newly built card.
    modules->setObjectName(anchorOf(QStringLiteral("modules")));
    add(modules);
    // The per-type switches are shown only while the main notification switch is on.
    if (notificationsEnabled_) {
        QWidget* types = sectionCard(QStringLiteral("notifications"), QStringLiteral("settings.notification_types"),
                                     notificationTypeRows());
        types->setObjectName(anchorOf(QStringLiteral("notificationTypes")));
        add(types);
    }
    add(sectionCard(
        QStringLiteral("person"), QStringLiteral("settings.account"),
        {row(QStringLiteral("changePassword"), QStringLiteral("password"), QStringLiteral("settings.change_password"),
             tx("settings.change_password_desc"),
             [this] { detach(changePassword(), this, QStringLiteral("Settings")); }),
         row(
             QStringLiteral("deleteAccount"), QStringLiteral("delete"), QStringLiteral("settings.delete_account"),
             tx("settings.delete_account_desc"),
             [this] { detach(onDeleteAccountTapped(this), this, QStringLiteral("Settings")); }, nullptr, true)}));
    add(buildSyncSection());
    add(sectionCard(QStringLiteral("info"), QStringLiteral("settings.about"), aboutRows()));
    if (admin_) add(sectionCard(QStringLiteral("security"), QStringLiteral("admin.section_title"), adminRows()));
    // The last block has already added blockGap after itself, so only the difference is added to
    // reach columnEndGap in total.
    column_->addSpacing(SM::columnEndGap - SM::blockGap);
    // The rows' labels recorded while building reach the search overlay's field index.
    SparkFieldRegistry::instance().scheduleSave();
    // Forces the layout and the new size now, so that the bar's range is as up to date as it can
    // be before the old position is set below.
    content_->layout()->activate();
    scroll_->widget()->adjustSize();
    QScrollBar* bar = scroll_->verticalScrollBar();
    // A focus scroll under way goes on to its section; otherwise the page stays where it was.
    if (focusScroll_->state() == QAbstractAnimation::Running) return;
    // setValue() is limited to the present range. If the old position was 900 and the range so far
    // ends at 400, the bar stops at 400 and 900 goes into keptScroll_ for the rangeChanged handler
    // to restore.
    bar->setValue(scrolled);
    if (bar->value() < scrolled) keptScroll_ = scrolled;
}

// ---------------------------------------------------------------- actions

QCoro::Task<void> SettingsScreen::toggleNotifications(bool on) {
    // Tested after the wait and before any member is touched, because the screen may have been
    // closed while the setting was being stored.
    const LifeGuard alive(this);
    const bool stored = co_await SettingsService::instance().setNotificationsEnabled(on);
    if (!alive) co_return;
    if (!stored) {
        // The service has put the old value back; the switch follows it.
        notificationsEnabled_ = SettingsService::instance().notificationsEnabled();
        scheduleRebuild();
        showErrorToast(this, tx("errors.setting_save_failed"));
        co_return;
    }
    notificationsEnabled_ = on;
    scheduleRebuild();
    showSuccessToast(this, tx(on ? "settings.notifications_enabled" : "settings.notifications_disabled"));
}

QCoro::Task<void> SettingsScreen::setNotificationTypeEnabled(NotificationType type, bool on) {
    Haptics::play(Haptics::Kind::light);
    const QString key = notificationPreferenceType(type);
    // The switch moves at once, before the backend has answered. If the save fails, the entry is
    // set back to !on and the page is rebuilt again. Without a signed-in user the change stays on
    // the screen only.
    typePrefs_[key] = on;
    scheduleRebuild();
    const std::optional<QString> uid = userId();
    if (!uid) co_return;
    const LifeGuard alive(this);
    std::exception_ptr failure;
    try {
        co_await api()->setNotificationPreference(*uid, key, on);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The centre's kept backend answer is the old switch: the re-apply must read the new one.
        NotificationCenter::instance().invalidatePreferences();
        if (deps_.resyncReminders)
            deps_.resyncReminders();
        else
            RemindersSyncer::instance().resync();
        co_return;
    }
    debugLog(QStringLiteral("Set pref error: ") + errorText(failure));
    if (!alive) co_return;
    typePrefs_[key] = !on;
    scheduleRebuild();
    showErrorToast(this, tx("common.error"));
}

QCoro::Task<void> SettingsScreen::setModuleEnabled(QString moduleId, bool on) {
    // The stored state may lack any of these levels or hold another type there; each such case is
    // treated as an empty object. The existing setup is copied and extended, so its other entries
    // go back unchanged in the patch.
    const Json onboarding = SettingsService::instance().onboardingState();
    Json setup = onboarding.is_object() && onboarding.contains("setup") && onboarding.at("setup").is_object()
                     ? onboarding.at("setup")
                     : Json::object();
    Json modules = setup.contains("modules") && setup.at("modules").is_object() ? setup.at("modules") : Json::object();
    modules[moduleId.toStdString()] = on;
    setup["done"] = true;
    setup["modules"] = modules;
    // The inbound module carries its reminder with it, and the muted list records that the module,
    // not the user, switched it off. Module off with the reminder on: the reminder goes off and
    // its key is listed. Module on again: the key is found, removed and the reminder comes back. A
    // reminder the user had switched off beforehand is not listed, so it stays off.
    if (moduleId == QLatin1String("inbound")) {
        Json muted = Json::array();
        // Entries that are not strings are dropped here, because get<std::string>() below would
        // throw on them.
        if (setup.contains(kMutedKey.toStdString()) && setup.at(kMutedKey.toStdString()).is_array())
            for (const Json& k : setup.at(kMutedKey.toStdString()))
                if (k.is_string()) muted.push_back(k);
        auto holds = [&muted] {
            for (const Json& k : muted)
                if (k.get<std::string>() == kInboundReminderKey.toStdString()) return true;
            return false;
        };
        if (on) {
            if (holds()) {
                Json kept = Json::array();
                for (const Json& k : muted)
                    if (k.get<std::string>() != kInboundReminderKey.toStdString()) kept.push_back(k);
                muted = kept;
                detach(setNotificationTypeEnabled(NotificationType::calendarInboundReminder, true), this,
                       QStringLiteral("Settings"));
            }
        } else if (typePrefs_.value(kInboundReminderKey, true)) {
            detach(setNotificationTypeEnabled(NotificationType::calendarInboundReminder, false), this,
                   QStringLiteral("Settings"));
            // Keeps the key from being listed twice.
            if (!holds()) muted.push_back(kInboundReminderKey.toStdString());
        }
        setup[kMutedKey.toStdString()] = muted;
    }
    Json patch = Json::object();
    patch["setup"] = setup;
    const LifeGuard alive(this);
    co_await SettingsService::instance().mergeOnboarding(std::move(patch));
    if (alive) scheduleRebuild();
}

QCoro::Task<void> SettingsScreen::loadLockedCurrency() {
    PaymentConnectionReader reader = deps_.paymentConnection;
    if (!reader) {
        const std::optional<QString> uid = userId();
        if (!uid) co_return;
        reader = storedPaymentConnection(*uid);
    }
    const LifeGuard alive(this);
    const std::optional<QString> locked = co_await connectedAccountCurrency(std::move(reader));
    // This runs again on each payment connection event, so an unchanged currency ends here without
    // a rebuild.
    if (!alive || locked == lockedCurrency_) co_return;
    lockedCurrency_ = locked;
    scheduleRebuild();
}

QCoro::Task<void> SettingsScreen::loadNotificationPreferences() {
    const std::optional<QString> uid = userId();
    if (!uid) {
        preferencesLoaded_ = true;
        co_return;
    }
    const LifeGuard alive(this);
    // Runs on every way out, a failed load and an early return included. It is declared after
    // alive and so is destroyed before it, which keeps the guard readable here.
    const auto done = qScopeGuard([this, &alive] {
        if (alive) preferencesLoaded_ = true;
    });
    // Held in a local shared pointer, so the same api object stays alive through both waits below.
    std::shared_ptr<UserSettingsApi> settingsApi = api();
    try {
        if (SettingsService::instance().deps().isOnline ? SettingsService::instance().deps().isOnline()
                                                        : ConnectivityMonitor::instance().isOnline()) {
            // A failed pull is only logged, and the read below still runs. When offline the pull
            // is skipped altogether.
            try {
                co_await settingsApi->pullNotificationPreferences(*uid);
            } catch (...) {
                debugLog(QStringLiteral("Pull prefs (non-fatal): ") + errorText(std::current_exception()));
            }
        }
        const QMap<QString, bool> map = co_await settingsApi->notificationPreferences(*uid);
        if (!alive) co_return;
        // Replaces the whole map, so entries absent from the answer fall back to their default.
        typePrefs_ = map;
        scheduleRebuild();
    } catch (...) {
        debugLog(QStringLiteral("Load type prefs error: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<void> SettingsScreen::confirmSignOut() {
    const LifeGuard alive(this);
    // The qw:: prefix is needed: the member function of the same name hides the free one, and
    // without the prefix the call would be looked up in the class.
    co_await qw::confirmSignOut(QPointer<QWidget>(this), deps_.signOut);
    Q_UNUSED(alive);
}

QCoro::Task<void> SettingsScreen::submitFeedback() {
    const QString text = feedbackField_ ? feedbackField_->text().trimmed() : QString();
    if (text.isEmpty()) {
        showErrorToast(this, tx("settings.feedback_empty"));
        co_return;
    }
    if (!userId()) {
        showErrorToast(this, tx("common.user_not_logged_in"));
        co_return;
    }
    const LifeGuard alive(this);
    feedbackSubmitting_ = true;
    scheduleRebuild();
    std::exception_ptr failure;
    try {
        co_await SettingsService::instance().submitFeedback(text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    feedbackSubmitting_ = false;
    if (failure) {
        logSettingsFailure(QStringLiteral("Error submitting feedback: "), errorText(failure));
        showErrorToast(this, tx("common.error"));
    } else {
        feedbackDraft_.clear();
        // Both the draft and the field must be emptied, because rebuild() copies the field's text
        // into the draft and would bring the sent text back. The field is looked up again after
        // the wait, as the rebuild scheduled above may have replaced it. On failure neither is
        // touched, so the text is kept for another try.
        if (feedbackField_) feedbackField_->setText({});
        showSuccessToast(this, tx("settings.feedback_submitted"));
    }
    scheduleRebuild();
}

QCoro::Task<void> SettingsScreen::showEditProfileSheet() {
    const LifeGuard alive(this);
    const std::optional<QString> saved = co_await qw::showEditProfileSheet(this, displayName_);
    // No result from the sheet leaves the name as it is and shows no toast.
    if (!alive || !saved) co_return;
    displayName_ = *saved;
    scheduleRebuild();
    showSuccessToast(this, tx("settings.profile_updated"));
}

QCoro::Task<void> SettingsScreen::changePassword() {
    ConfirmOptions o;
    o.showCancel = true;
    o.confirmLabel = tx("settings.send_email");
    const LifeGuard alive(this);
    const std::optional<bool> confirmed =
        co_await showConfirmSheet(this, tx("settings.password_reset_email"), tx("settings.change_password"), o);
    // Closing the sheet without an answer is treated like a refusal: no e-mail is sent.
    if (!alive || !confirmed || !*confirmed) co_return;
    co_await sendPasswordResetEmail();
}

QCoro::Task<void> SettingsScreen::sendPasswordResetEmail() {
    const LifeGuard alive(this);
    // The address and the sender are copied before the wait, so neither depends on the screen
    // still being there.
    const QString email = email_;
    const auto send = deps_.sendPasswordReset;
    std::exception_ptr failure;
    try {
        // Thrown inside the try, so a missing address takes the same path to the log and the toast
        // as a failed send.
        if (email.trimmed().isEmpty())
            throw CodedError(QStringLiteral("no_email"), QStringLiteral("the account has no e-mail address"));
        if (send) {
            co_await send(email);
        } else {
            AuthController& auth = AuthController::instance();
            co_await auth.resetPassword(email);
            // A refusal is read from the controller's state after the wait and turned into an
            // exception, which brings it to the same handling as a thrown error.
            if (auth.state().isError())
                throw CodedError(auth.state().errorKey, QStringLiteral("password reset refused"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Logged even when the screen has gone meanwhile; only the toast needs it.
    if (failure) logSettingsFailure(QStringLiteral("Change password error: "), errorText(failure));
    if (!alive) co_return;
    if (failure)
        showErrorToast(this, tx("common.error"));
    else
        showSuccessToast(this, tx("settings.password_email_sent"));
}

}  // namespace qw
