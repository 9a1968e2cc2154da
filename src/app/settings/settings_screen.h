#pragma once
// The settings screen ("/settings"): the profile, the feedback card, the payment set-up,
// the look and formats, the business's lists, notifications and modules, the account,
// the sync repairs, the about rows and, for administrators, the admin panel. The whole
// page is rebuilt from the services whenever one of them changes.
#include "app/auth/sign_out_flow.h"
#include "data/queries/list_stream.h"
#include "data/tables/payment_connections_table.h"
#include "platform/notification_types.h"
#include "settings/currency_lock.h"
#include "ui/display/app_scaffold.h"
#include "ui/form_text_field.h"
#include "ui/painted_control.h"

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;
class QVariantAnimation;

namespace qw {

class PaymentProviderSection;

class CenteredScrollBody;
class UserSettingsApi;

// A square icon button with a divider border whose fill and icon fade to their hover colours
// over 150 ms while the pointer is over it.
class HoverEditButton : public PaintedControl {
    Q_OBJECT
public:
    HoverEditButton(const QString& icon, std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The colours drawn now (between rest and hover while the fade runs).
    QColor fill() const;
    QColor iconColor() const;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void fadeTo(double end);
    QString icon_;
    QVariantAnimation* fade_;
    double hover_ = 0;
};

struct SettingsScreenDeps {
    // The signed-in user and their e-mail (default: the backend client's session).
    std::function<std::optional<QString>()> userId;
    std::function<QString()> userEmail;
    // Default: the settings service's, else one over the process-wide client.
    std::shared_ptr<UserSettingsApi> settingsApi;
    // Router: replace the stack with a location / push one above this screen (default: the root navigator).
    std::function<void(const QString&)> go;
    std::function<void(const QString&)> push;
    // Pushes a page above this screen (default: the root router's page route).
    std::function<void(std::function<QWidget*()>)> pushPage;
    // Re-applies the reminders after a notification switch changed (default: the reminder syncer).
    std::function<void()> resyncReminders;
    // The sign-out of the header button.
    SignOutFlowDeps signOut;
    // The password reset e-mail (default: the authentication controller's reset).
    std::function<QCoro::Task<void>(QString email)> sendPasswordReset;
    // The program's version text (default: the built-in one).
    std::function<QString()> version;
    // The card-payment connection that may fix the currency (default: the local row).
    PaymentConnectionReader paymentConnection;
    // The user's payment connection rows as they change (default: the local table's watch).
    std::function<ListStream<PaymentConnectionsTableData>()> paymentConnections;
    // Whether rows from the backend carried columns this program does not know (default: the
    // realtime feed's flag).
    std::function<bool()> schemaDrift;
    // The card-payment and printer set-up block (default: the terminal row and the printers).
    std::function<QWidget*()> paymentsBlock;
    bool runTourOnOpen = true;
};

// The pages that the action parameter and the admin rows open above the settings screen
// ("my-feedback", "admin-feedback", "admin-suggestions", "admin-errors"); each feature
// registers its own. Unregistered ids open nothing.
void registerSettingsPage(const QString& id, std::function<QWidget*()> make);
std::function<QWidget*()> settingsPageFactory(const QString& id);

class SettingsScreen : public AppScaffold {
    Q_OBJECT
public:
    SettingsScreen(std::optional<QString> action, std::optional<QString> focus, SettingsScreenDeps deps = {},
                   QWidget* parent = nullptr);
    ~SettingsScreen() override;

    // The translation key naming a language tag ("pt-BR"); English for tags not offered.
    static QString languageLabel(const QString& tag);
    // The phone row's subtitle: flag, "+dial (ISO)", or the stored code when unknown.
    static QString phoneRowText(const QString& isoCode);
    // Vehicles or properties while it is on and the other is off.
    static bool isLastAssetModule(const QString& moduleId);
    // The notification types with a switch, in order (inbound's only while that module is on).
    static QList<NotificationType> switchableTypes();

    // The row or card of a section id, when it is on the page now.
    QWidget* section(const QString& sectionId) const;
    CenteredScrollBody* scrollBody() const { return scroll_; }
    QWidget* signOutButton() const { return signOut_; }
    // Rebuilds the page now (otherwise it is rebuilt on the next turn of the event loop).
    void rebuild();
    int rebuildCount() const { return rebuilds_; }

    bool notificationsEnabled() const { return notificationsEnabled_; }
    const QMap<QString, bool>& typePreferences() const { return typePrefs_; }
    bool isAdmin() const { return admin_; }
    QString displayName() const { return displayName_; }
    bool feedbackSubmitting() const { return feedbackSubmitting_; }
    FormTextField* feedbackField() const { return feedbackField_; }
    // Whether the pending focus request has been handled (scrolled or found nothing).
    bool focusHandled() const { return focusHandled_; }
    // Whether the notification preferences have been read (or their reading failed).
    bool preferencesLoaded() const { return preferencesLoaded_; }

    // Switch and row actions.
    QCoro::Task<void> toggleNotifications(bool on);
    QCoro::Task<void> setNotificationTypeEnabled(NotificationType type, bool on);
    QCoro::Task<void> setModuleEnabled(QString moduleId, bool on);
    QCoro::Task<void> confirmSignOut();
    QCoro::Task<void> submitFeedback();
    QCoro::Task<void> showEditProfileSheet();
    // Asks first, then sends the reset e-mail.
    QCoro::Task<void> changePassword();
    // Sends the reset request for the account's address and reports the outcome.
    QCoro::Task<void> sendPasswordResetEmail();
    QCoro::Task<void> loadNotificationPreferences();
    QCoro::Task<void> loadLockedCurrency();
    QCoro::Task<void> retryFailedSyncOps();
    const std::optional<QString>& lockedCurrency() const { return lockedCurrency_; }
    // Scrolls a section into view (alignment 0.25, 260 ms); false when it is not on the page.
    bool scrollToSection(const QString& sectionId);

private:
    void scheduleRebuild();
    bool sectionInView(const QString& sectionId) const;
    QWidget* buildProfileCard();
    QWidget* buildFeedbackCard();
    QWidget* buildPaymentsBlock();
    QWidget* buildSyncSection();
    QWidget* sectionCard(const QString& icon, const QString& titleKey, const QList<QWidget*>& rows);
    QWidget* titledRow(const QString& id, const QString& icon, const QString& title, const QString& subtitle,
                       std::function<void()> onTap = {}, QWidget* trailing = nullptr, bool destructive = false);
    QWidget* row(const QString& id, const QString& icon, const QString& titleKey, const QString& subtitle,
                 std::function<void()> onTap = {}, QWidget* trailing = nullptr, bool destructive = false);
    QWidget* settingSwitch(bool value, std::function<void(bool)> onChange);
    QList<QWidget*> appearanceRows();
    QList<QWidget*> configurationRows();
    // Opens the list editor sheet of a section.
    std::function<void()> listEditorTap(const QString& sectionId);
    QList<QWidget*> moduleRows();
    QList<QWidget*> notificationTypeRows();
    QList<QWidget*> aboutRows();
    QList<QWidget*> adminRows();
    void openPage(const QString& id);
    void pushPage(std::function<QWidget*()> make);
    void showAbout();
    void afterFirstFrame();
    void loadAppVersion();
    void openActionTarget();
    void registerFocusHandler();
    void nameSignOut();
    std::optional<QString> userId() const;
    QString userEmail() const;
    std::shared_ptr<UserSettingsApi> api() const;
    void loadProfile();

    SettingsScreenDeps deps_;
    std::optional<QString> action_;
    std::optional<QString> focus_;
    CenteredScrollBody* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* signOut_ = nullptr;
    QPointer<FormTextField> feedbackField_;
    // Kept across rebuilds: a connection's verification or a disconnect runs on through them.
    QPointer<PaymentProviderSection> paymentSection_;
    QString feedbackDraft_;
    QVariantAnimation* focusScroll_ = nullptr;
    QString displayName_;
    QString email_;
    QString version_;
    bool notificationsEnabled_ = true;
    QMap<QString, bool> typePrefs_;
    bool admin_ = false;
    std::optional<QString> lockedCurrency_;
    bool feedbackSubmitting_ = false;
    bool tourConsidered_ = false;
    bool rebuildScheduled_ = false;
    bool focusHandled_ = false;
    bool preferencesLoaded_ = false;
    static constexpr int kMaxFrameWaits = 50;
    static constexpr int kMaxFocusRetries = 5;
    QString focusTarget_;
    int focusRetries_ = 0;
    // The place a rebuild keeps, taken again once the new rows have made the page long enough.
    std::optional<int> keptScroll_;
    int frameWaits_ = 0;
    int rebuilds_ = 0;
    QList<QMetaObject::Connection> connections_;
    // Each change of a connection may fix or free the currency.
    ListStream<PaymentConnectionsTableData> paymentConnections_;
};

}  // namespace qw
