#pragma once
// The key helper page of one vehicle: the key records of the knowledge base
// for its make, model and year in the app language, under the database
// notice until it is acknowledged, narrowed by market region; a card opens
// the record's detail page.
#include "features/vehicle_keys/key_helper_rules.h"
#include "features/vehicle_keys/vehicle_key_record.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class QStackedLayout;
class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class KeyHelperResultList;
class NoticeBanner;
class RegionFilterBar;

struct KeyHelperDeps {
    AppRouter* router = nullptr;  // where records open; the root navigator when unset
    // The load; loadKeyRecords when unset.
    std::function<QCoro::Task<std::vector<VehicleKeyRecord>>(KeyHelperVehicle, QString language)> load;
};

class VehicleKeyHelperSheet : public AppScaffold {
    Q_OBJECT
public:
    enum class View { loading, offline, noMatch, results, filterEmpty };
    using Deps = KeyHelperDeps;

    VehicleKeyHelperSheet(KeyHelperVehicle vehicle, Deps deps = {}, QWidget* parent = nullptr);
    ~VehicleKeyHelperSheet() override;

    const KeyHelperVehicle& vehicle() const { return vehicle_; }
    View view() const { return view_; }
    const std::vector<VehicleKeyRecord>& records() const { return records_; }
    const std::optional<QString>& selectedRegion() const { return region_; }
    const std::optional<QString>& language() const { return language_; }
    bool noticeAcknowledged() const { return acknowledged_; }

    // The state's actions.
    void retry();
    void selectRegion(std::optional<QString> region);
    QCoro::Task<void> acknowledgeNotice();
    void openDetail(const VehicleKeyRecord& record);
    QCoro::Task<void> openSuggestion();

    NoticeBanner* notice() const { return notice_; }
    RegionFilterBar* regionBar() const { return regionBar_; }
    KeyHelperResultList* results() const { return results_; }
    AppButton* suggestButton() const { return suggest_; }
    QWidget* currentView() const { return current_; }

private:
    void loadFor(const QString& language);
    QCoro::Task<void> runLoad(QString language, int generation);
    void rebuild();
    // The cards of the chosen region, or the filter-empty view, under the region bar.
    void showRecordsOfRegion();
    void refreshActions();

    KeyHelperVehicle vehicle_;
    Deps deps_;
    View view_ = View::loading;
    std::vector<VehicleKeyRecord> records_;
    std::optional<QString> language_;
    std::optional<QString> region_;
    bool acknowledged_ = false;
    int generation_ = 0;
    bool closed_ = false;

    NoticeBanner* notice_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    QPointer<QWidget> current_;
    RegionFilterBar* regionBar_ = nullptr;
    KeyHelperResultList* results_ = nullptr;
    QPointer<QWidget> resultsArea_;
    QVBoxLayout* resultsLayout_ = nullptr;
    AppButton* suggest_ = nullptr;
};

// Pushes the helper page for a vehicle on the router.
void openVehicleKeyHelper(AppRouter& router, KeyHelperVehicle vehicle);

}  // namespace qw
