#pragma once
// The TV module's home: the shop status card, the live list of paired displays, pairing a
// TV by the code it shows, deleting a display, and the shop details sheet with the weekly
// business hours.
#include "core/timer.h"
#include "data/queries/list_stream.h"
#include "features/tv/shop_status.h"
#include "features/tv/tv_records.h"
#include "features/tv/tv_time_zones.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QPointer>
#include <QTime>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace qw {

class ScreenLifecycle;
class ShopStatusCard;
class TvRepo;
struct InvoiceSettings;

struct TvScreenDeps {
    const TvRepo* repo = nullptr;   // TvRepo::instance() when unset
    TimerSource* timers = nullptr;  // the real clock when unset
    // Replaces the page stack / opens a page above (the window's navigator).
    std::function<void(const QString& location)> go;
    std::function<void(const QString& location)> push;
    std::function<bool(const QString& tourId)> tourActive;  // the tour service when unset
    std::function<QCoro::Task<std::optional<QTime>>(QWidget* context, QTime initial)> pickTime;
    DeviceZoneName deviceZone;                         // the system's zone when unset
    std::function<InvoiceSettings()> invoiceSettings;  // the settings service when unset
    // A link's "action": "pair" or "details" on the management page, "add" on a display's page.
    QString action;

    const TvRepo& tv() const;
};

// The code as sent: spaces removed, trimmed, capitals.
QString normalizedPairingCode(const QString& typed);
// "09:30" -> 9, 30; an unreadable piece gives 9 (hour) or 0 (minute).
QTime parseDayTime(const QString& text);
QString dayTimeText(const QTime& time);

// The sheet's copy of the shop status while it is open.
struct ShopDetailsState {
    QString returnMessage;
    QString closedMessage;
    QString emergencyPhone;
    BusinessHours hours;
    bool autoMode = false;
};

class ShopDetailsSheet : public QWidget {
    Q_OBJECT
public:
    ShopDetailsSheet(std::shared_ptr<ShopDetailsState> state, TvScreenDeps deps, std::function<void(bool)> close,
                     QWidget* parent = nullptr);
    // Sets a day's opening or closing time through the time sheet.
    QCoro::Task<void> pickDayTime(QString dayKey, bool opening);
    void rebuildHours();

private:
    std::shared_ptr<ShopDetailsState> state_;
    TvScreenDeps deps_;
    QWidget* hoursHost_;
    QVBoxLayout* hoursLayout_;
    QWidget* hours_ = nullptr;
};

// What the pairing sheet collects; read once it has closed.
struct PairTvInputs {
    QString code;
    QString name;
};

// The pairing sheet: the code the TV shows and a name for the display; closes with true
// (pair) or false (cancel).
class PairTvSheet : public QWidget {
    Q_OBJECT
public:
    PairTvSheet(std::shared_ptr<PairTvInputs> inputs, std::function<void(bool)> close, QWidget* parent = nullptr);
};

class TvManagementScreen : public AppScaffold {
    Q_OBJECT
public:
    explicit TvManagementScreen(TvScreenDeps deps = {}, QWidget* parent = nullptr);
    ~TvManagementScreen() override;

    void watchDisplays();
    void loadShopStatus();
    QCoro::Task<void> refresh();
    QCoro::Task<void> pairTv();
    QCoro::Task<void> changeShopStatus(ShopStatusType status);
    QCoro::Task<void> openShopDetails();
    QCoro::Task<void> confirmDeleteDisplay(TvDisplay display);

    const std::vector<TvDisplay>& displays() const { return displays_; }
    const std::optional<ShopStatus>& shownStatus() const { return status_; }
    bool loading() const { return loading_; }
    bool statusLoaded() const { return statusLoaded_; }
    ShopStatusCard* statusCard() const { return card_; }
    // The currency sync started by the first list is still writing.
    bool currencySyncRunning() const { return *currencySyncing_; }

private:
    bool open() const;
    void showDisplays();
    void showStatus();
    void runTour();
    void afterFirstFrame();

    TvScreenDeps deps_;
    ScreenLifecycle* lifecycle_ = nullptr;
    std::vector<TvDisplay> displays_;
    std::optional<ShopStatus> status_;
    bool loading_ = true;
    bool statusLoaded_ = false;
    bool tourStarted_ = false;
    bool currencySynced_ = false;
    bool detailsOpened_ = false;
    std::shared_ptr<bool> currencySyncing_ = std::make_shared<bool>(false);
    ListStream<TvDisplay> displaysStream_;
    ListStream<Json> statusStream_;
    ShopStatusCard* card_ = nullptr;
    QWidget* displaysHost_ = nullptr;
    QVBoxLayout* displaysLayout_ = nullptr;
    QWidget* displaysList_ = nullptr;
    QWidget* content_ = nullptr;
};

}  // namespace qw
