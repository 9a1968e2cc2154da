#pragma once
// The signed-in user's settings row: held in memory, following the local cache
// row, refreshed from the backend, and written locally first on every change.
#include "core/async.h"
#include "core/invoice_settings.h"
#include "core/json.h"
#include "settings/currencies.h"
#include "settings/default_settings.h"
#include "settings/inventory_tree.h"
#include "settings/offline_operation.h"
#include "settings/settings_cache_store.h"
#include "settings/user_settings_api.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QSettings;

namespace qw {

class SettingsService;

// A running watch of one setting: it delivers the setting's value when it is
// created and again after every change of the settings row, until it is
// destroyed or closed (sign-out closes every feed of the service).
class SettingFeed : public QObject {
    Q_OBJECT
public:
    ~SettingFeed() override;
    bool isClosed() const { return closed_; }
    // Stops following the settings; closed() is emitted once.
    void close();

signals:
    void closed();

private:
    friend class SettingsService;
    SettingFeed() = default;
    QPointer<SettingsService> service_;
    std::function<void()> push_;
    QMetaObject::Connection connection_;
    bool closed_ = false;
};

// The user's lists of values for a vehicle's key and immobiliser type and a property's type.
struct ChoiceLists {
    QStringList keyTypes;
    QStringList immobilizerTypes;
    // The user's list as stored: a built-in type the user removed is not offered. The six
    // built-in type keys while the setting is unset.
    QStringList propertyTypes;
    bool operator==(const ChoiceLists&) const = default;
};

class SettingsService : public QObject {
    Q_OBJECT
public:
    // What the service talks to; every part has a working default except the
    // cache store (the local database's) and the offline queue.
    struct Deps {
        std::shared_ptr<SettingsCacheStore> cache;
        std::function<std::optional<QString>()> userId;  // default: the signed-in user
        std::function<bool()> isOnline;                  // default: ConnectivityMonitor
        OfflineEnqueue enqueue;                          // none: the change waits for the settings push
        // Hands a stored theme word to the theme service.
        std::function<void(const QString&)> applyThemeMode;
        std::function<QString()> deviceLanguage;               // default: deviceLanguageCode
        std::function<std::optional<QString>()> phoneCountry;  // default: phoneCountryFromAuthUser
        std::function<QSettings*()> preferences;               // device-local flags
    };

    static SettingsService& instance();
    ~SettingsService() override;
    // Tests and sign-out of the whole process: a fresh instance.
    static void resetInstance();

    void configure(Deps deps);
    const Deps& deps() const { return deps_; }

    // ---- lifecycle ----
    QCoro::Task<void> init(std::shared_ptr<UserSettingsApi> repo = {});
    QCoro::Task<void> reloadForUser();
    // Never fails.
    QCoro::Task<void> refreshSettingsFromRemote();
    void startWatch();
    void clearForLogout();
    bool initialised() const { return initialised_; }
    bool hasSignedInUser() const;
    std::shared_ptr<UserSettingsApi> settingsRepo() const { return repo_; }

    // ---- the row ----
    QCoro::Task<void> saveToCache(bool isSynced);
    // The name other code knows the same write by.
    QCoro::Task<void> writeCache(bool isSynced) { return saveToCache(isSynced); }
    QCoro::Task<void> cacheRemoteRow(Json remoteRow);
    // The settings map of a cache row: every key in schema order, JSON columns
    // decoded (a text that does not decode stays text).
    static Json settingsMapOfRow(const Json& cacheRow);
    // The cache row of a settings map (JSON columns as text, defaults for
    // absent keys).
    Json cacheRowOf(const Json& settings, const QString& userId) const;
    bool hasRow() const { return settings_.has_value(); }
    // Revision of the in-memory row: rises with every change.
    quint64 revision() const { return revision_; }

    // ---- getters (never fail) ----
    std::optional<Json> rawSetting(const QString& key) const;
    QString currencySymbol() const;
    QString currencyCode() const;
    QString timeFormat() const;
    QString dateFormat() const;
    QString taxMode() const;
    QString purchaseBasis() const;
    bool showTutorials() const;
    bool notificationsEnabled() const;
    std::vector<double> taxRates() const;
    std::optional<QString> appLanguage() const;
    QString displayName() const;

    // ---- list settings ----
    // The stored list of a list setting as texts; the built-in default list
    // when the key is absent or null; empty when there is neither.
    QStringList listSetting(const QString& key) const;
    ChoiceLists choiceLists() const;
    // Delivers listSetting(key) at once and after every settings change.
    std::unique_ptr<SettingFeed> watchListSetting(const QString& key, std::function<void(const QStringList&)> onList);
    // The tax rates the same way.
    std::unique_ptr<SettingFeed> watchTaxRates(std::function<void(const std::vector<double>&)> onRates);
    // The stock category tree (defaults for unset keys), categories in display order.
    std::vector<InventoryCategory> inventoryStructure() const;
    // Delivers the tree at once and after every settings change.
    std::unique_ptr<SettingFeed>
    watchInventoryStructure(std::function<void(const std::vector<InventoryCategory>&)> onTree);
    // Feeds still following the settings.
    int changeFeedCount() const { return int(feeds_.size()); }

    // ---- display name ----
    // Copies full_name of the row into the account metadata and the profiles
    // row when online and it differs there. Never fails; one run at a time.
    QCoro::Task<void> mirrorDisplayName();
    bool mirrorRunning() const { return mirrorRunning_; }

    // The document settings with the row's currency put in; decoded once per
    // row revision.
    InvoiceSettings invoiceSettings() const;
    std::shared_ptr<const InvoiceSettings> invoiceSettingsShared() const;
    int decimalPlaces() const;
    QString invoiceLanguage() const;
    QString formatPercent(const QString& number) const;
    // A tax rate as percent text: at most three decimals, the sign placed by the document settings.
    QString formatTaxRate(double rate) const;
    // The ISO code new phone numbers start with, as stored (an empty one too); "US" when unset
    // or not a text.
    QString defaultPhoneCountryCode() const;

    // ---- writes ----
    QCoro::Task<void> updateSetting(QString key, Json value, std::optional<Json> addedItem = {},
                                    std::optional<Json> removedItem = {});
    // Symbol, code and decimal places go together: when one of them cannot be stored the
    // ones already written are put back. Never fails; false (and a log line) when not stored.
    QCoro::Task<bool> setCurrency(QString symbol, std::optional<QString> code = {},
                                  std::optional<int> decimalPlaces = {});
    // Never fails; false (and a log line) when the new places were not stored.
    QCoro::Task<bool> setDecimalPlaces(int decimalPlaces);
    QCoro::Task<void> saveInvoiceSettings(InvoiceSettings settings);
    // Single preferences of the settings screen and the first-run setup. These log their
    // failure and return normally, false when the value was not stored (the old one is
    // back in force) ...
    QCoro::Task<bool> setLanguage(QString code);
    QCoro::Task<bool> setDateFormat(QString pattern);
    QCoro::Task<bool> setTimeFormat(QString pattern);
    // "inclusive" or "exclusive"; anything else stores nothing.
    QCoro::Task<bool> setTaxMode(QString mode);
    QCoro::Task<bool> setThemeMode(QString mode);
    QCoro::Task<bool> setNotificationsEnabled(bool on);
    QCoro::Task<bool> setDefaultPhoneCountryCode(QString isoCode);
    // The trimmed name as full_name (a blank name stores nothing), mirrored to the account
    // when online. Failures pass on.
    QCoro::Task<void> setFullName(QString name);
    // One feedback message of the signed-in user (nothing without one). Failures pass on.
    QCoro::Task<void> submitFeedback(QString message);
    // ... these pass it on. The basis is "net" or "gross"; anything else stores nothing.
    QCoro::Task<void> setPurchaseBasis(QString basis);
    QCoro::Task<void> setTaxRates(std::vector<double> rates);
    // ---- list operations ----
    // Appends the item to the stored list (the built-in list while the key is unset) unless an
    // equal item is there already: false then, and nothing is written. The backend applies the
    // add to its own current list. Write failures pass on.
    QCoro::Task<bool> addToListSetting(QString key, Json item);
    // Removes the first equal item (the list is written unchanged when there is none).
    QCoro::Task<void> removeFromListSetting(QString key, Json item);
    // Writes the whole list (a reorder). Failures pass on.
    QCoro::Task<void> saveListSetting(QString key, QStringList list);
    // Several keys at once: in memory at once, the cache unsynced, then the backend (or the
    // offline queue); on a failure every key gets its value from before back (an absent key is
    // absent again) and the failure passes on. No stale check, unless remoteChange is given:
    // then the backend gets remoteChange applied to its own current row, again after a stale
    // refusal, so what another device wrote meanwhile is kept.
    QCoro::Task<void> updateFields(Json fields, std::function<TreeChange(const Json&)> remoteChange = {});

    // ---- the stock category tree ----
    // Each applies its change to the current tree; online it is applied again to the backend's
    // current tree and retried on a stale refusal, so a change made on another device meanwhile
    // is kept. Write failures pass on.
    QCoro::Task<bool> addInventoryCategory(QString key);
    QCoro::Task<bool> addInventorySubcategory(QString category, QString key);
    QCoro::Task<void> removeInventoryCategory(QString key);
    QCoro::Task<void> removeInventorySubcategory(QString category, QString key);
    QCoro::Task<void> reorderInventoryCategories(QStringList keys);
    // Writes nothing when the tree no longer has the category.
    QCoro::Task<void> setInventorySubcategories(QString category, QStringList keys);

    // The currency list of the pickers: the asset read again at every call and decoded on a
    // worker thread. On any failure logs the error and gives fallbackCurrencies(). The path is
    // the delivered asset unless a test gives another.
    static QCoro::Task<std::vector<CurrencyEntry>> loadCurrencies(std::optional<QString> path = {});

    // The "currency" value when it is a non-blank text.
    std::optional<QString> storedCurrency() const;

    // ---- new accounts ----
    QCoro::Task<void> seedDefaults();
    bool seeding() const { return seeding_; }

    // ---- onboarding ----
    Json onboardingState() const;
    QCoro::Task<std::optional<Json>> fetchRemoteOnboarding();
    QCoro::Task<void> mergeOnboarding(Json patch);
    // Writes the whole onboarding object (failures are passed on).
    QCoro::Task<void> replaceOnboarding(Json onboarding);

    // ---- device-local notice flags ----
    // The six device-local notice flags (false when never stored).
    void loadNoticeFlags();
    // The info sheets silenced on this device.
    void loadSilencedInfoSheets();
    bool noticeFlag(const QString& name) const;
    // Sets the flag in memory and in the device preferences.
    void setNoticeFlag(const QString& name, bool value);
    // The point of sale's device switches.
    void setSkipReceiptScreen(bool on) { setNoticeFlag(QStringLiteral("pos_skip_receipt_screen"), on); }
    void setDrawerWithReceipt(bool on) { setNoticeFlag(QStringLiteral("pos_drawer_with_receipt"), on); }
    void setDrawerAfterCard(bool on) { setNoticeFlag(QStringLiteral("pos_drawer_after_card"), on); }
    static const QStringList& noticeFlagNames();
    // The device-local preference store the flags live in.
    QSettings* preferencesStore() const { return preferences(); }
    // Whether the label printing notice was accepted on this device (false when never stored).
    bool labelDisclaimerShown() const;
    void markLabelDisclaimerShown();
    const QSet<QString>& silencedInfoSheets() const { return silencedSheets_; }
    // Whether info sheets stay closed: the account's decision when it has one, else whether
    // any kind was silenced on this device.
    bool infoSheetsSilenced() const;
    // Never again for one kind: the local set (with a notice to listeners), the device
    // preference, then the account's decision. Never fails.
    QCoro::Task<void> silenceInfoSheet(QString key);
    // Writes the account's decision; a failure is logged and swallowed.
    QCoro::Task<void> setInfoSheetsSilenced(bool silenced);
    // Every silenced sheet and acknowledged notice shows again: memory, device preferences,
    // then the account's decision. Never fails.
    QCoro::Task<void> resetInfoSheets();
    // The acknowledge action of a notice card: the flag in memory, then the
    // device preference of the same name.
    QCoro::Task<void> acknowledgeNotice(QString flag);
    // The key database notice's acknowledgement ("vehicle_db_notice_acked").
    QCoro::Task<void> acknowledgeVehicleDbNotice();

signals:
    void changed();
    // Internal: a running init has finished (concurrent callers wait on it).
    void initFinishedInternal();

private:
    SettingsService();
    std::optional<QString> userId() const;
    bool online() const;
    void setRow(std::optional<Json> row, bool notify);
    void setKey(const std::string& key, Json value);
    void eraseKey(const std::string& key);
    // The stored list of a key as JSON (built-in default when unset, empty when neither).
    Json listValue(const QString& key) const;
    // The two tree keys of the in-memory row.
    Json treeRow() const;
    // Applies change locally and writes its fields with updateFields; false when it had
    // nothing to do.
    QCoro::Task<bool> changeTree(std::function<TreeChange(const Json&)> change);
    // One write of settings keys: shown at once, cached, then sent or queued for the next sync;
    // when it fails every key goes back to what it was, in memory and in the cache.
    struct KeyWrite {
        Json fields;  // key -> new value
        // An item merged into the only key's list on the backend, so other devices' items stay.
        std::optional<Json> addedItem;
        std::optional<Json> removedItem;
        // The backend write built from the backend's row (applied again on a stale row).
        std::function<TreeChange(const Json&)> remoteChange;
        QString what;  // for the log line of a failure
    };
    QCoro::Task<void> writeKeys(KeyWrite write);
    void applyTheme(const Json& row);
    void onCacheRow(const std::optional<Json>& row);
    QCoro::Task<void> applyCurrentCacheRow(QString uid);
    // Writes the in-memory row keeping the cache row's sync state, so a
    // partial update from the backend does not mark unsent changes as sent.
    QCoro::Task<void> saveToCacheKeepingSyncState();
    QSettings* preferences() const;
    // Keys changed while offline and not yet sent (kept across restarts).
    QStringList unsentKeys(const QString& uid) const;
    void setUnsentKeys(const QString& uid, const QStringList& keys);
    const OfflineEnqueue& enqueuer() const;
    std::unique_ptr<SettingFeed> addFeed(std::function<void()> push);
    void closeFeeds();
    friend class SettingFeed;

    Deps deps_;
    bool initialised_ = false;
    std::shared_ptr<UserSettingsApi> repo_;
    std::unique_ptr<SettingsCacheStore::Watch> watch_;
    // Writes in flight: the cache's echoes of them are not news.
    int writing_ = 0;
    TurnQueue onboardingTurns_;
    std::optional<Json> settings_;
    bool seeding_ = false;
    std::shared_ptr<bool> initRunning_;  // set while init runs
    QMap<QString, bool> noticeFlags_;
    QSet<QString> silencedSheets_;
    quint64 revision_ = 0;
    QMetaObject::Connection connectivity_;
    std::vector<SettingFeed*> feeds_;
    bool mirrorRunning_ = false;

    // The decoded document settings of one row revision; guarded because money
    // formatting may ask from another thread.
    mutable std::mutex invoiceMutex_;
    mutable quint64 invoiceRevision_ = ~quint64(0);
    mutable std::shared_ptr<const InvoiceSettings> invoiceCache_;
};

// The ISO code of the country of the signed-in user's own phone number.
std::optional<QString> phoneCountryFromAuthUser();

// The app language as a supported code, else the platform's.
QString currentLanguageCode();

}  // namespace qw
