#pragma once
// The vehicles module's list screen on "/vehicles": the header band with the search field, the
// sort menu and the make chips from the user's list of makes; the count card and the tiles of
// the user's vehicles, page by page; the add button; the vehicles tour and its chaining to the
// add-vehicle tour.
#include "core/enums.h"
#include "features/framework/screen_tour.h"
#include "features/lists/list_state.h"
#include "features/lists/record_list_body.h"
#include "features/lists/record_list_screen.h"
#include "features/onboarding/tour_runner.h"
#include "features/vehicle_keys/key_helper_rules.h"
#include "features/vehicles/vehicle_list_query.h"
#include "features/vehicles/vehicle_repo.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class CollapsibleSection;
class ListCountCard;
class ListSortMenu;
class LiveCount;
class OptionChip;
class SettingFeed;
class SpeedDialFab;
class StuckRecordsProvider;

// The sort menu's orders in their order, with their label keys.
struct VehicleSortChoice {
    VehicleSort sort;
    const char* labelKey;
};
const QList<VehicleSortChoice>& vehicleSortChoices();

// The chips' entries: none ("common.all") first, then each stored make translated (the built-in
// makes are translation keys; the user's own words show as typed).
struct VehicleMakeChip {
    QString label;
    std::optional<QString> choice;  // what a tap writes
};
QList<VehicleMakeChip> vehicleMakeChips(const QStringList& makes);

// The vehicles list body: the count card (folded away while the search has focus) over the
// vehicles as tiles of the list state's query; a tap opens the vehicle, a long press asks to
// delete it.
class VehiclesListBody : public RecordListBody<Vehicle, lists::VehicleListFilter, VehiclesListValues, VehicleRepo> {
public:
    explicit VehiclesListBody(Deps deps, QWidget* parent = nullptr);
    ~VehiclesListBody() override;

    ListCountCard* countCard() const { return countCard_; }
    LiveCount* count() const { return count_; }
    QCoro::Task<void> requestDelete(Vehicle vehicle) override;

private:
    void followQuery();

    LiveCount* count_;
    ListCountCard* countCard_;
};

// Layout keys of the vehicles tour's targets.
namespace VehiclesTourKeys {
inline const QString search = QStringLiteral("vehiclesSearch");
inline const QString sort = QStringLiteral("vehiclesSort");
inline const QString makeFilter = QStringLiteral("vehiclesMakeFilter");
inline const QString helper = QStringLiteral("vehiclesKeyHelper");
inline const QString add = QStringLiteral("vehiclesAdd");
}  // namespace VehiclesTourKeys

// The vehicles tour's steps.
QList<TourStep> vehiclesTourSteps();

class VehiclesScreen : public RecordListScreen<VehiclesListValues> {
    Q_OBJECT
public:
    struct Deps {
        VehiclesListBody::Deps body;
        // Replaces the page stack (the leading button goes to "/dashboard").
        std::function<void(const QString& location)> go;
        // The new-vehicle form as a page; completes when it closes.
        std::function<QCoro::Task<void>()> openAddForm;
        // A new-vehicle form for the add tour that follows the list tour; none leaves it out.
        std::function<QWidget*()> addVehicleScreen;
        // The user's list of makes, now and after every change; the settings' when unset.
        std::function<std::unique_ptr<SettingFeed>(std::function<void(const QStringList&)>)> watchMakes;
        // isTourActive and the tour runner over the window when unset.
        std::function<bool(const QString& tourId)> isTourActive;
        ListTourRunner runTour;
        // The end of the tour (completed or skipped); finishModuleTour when unset.
        std::function<QCoro::Task<void>(QPointer<QWidget> screen, bool completed, std::function<QWidget*()> addScreen)>
            finishTour;
        // The real timers when unset.
        TimerSource* timers = nullptr;
        // The key-helper sheet's vehicle; the sheet when unset.
        std::function<QCoro::Task<std::optional<KeyHelperVehicle>>(QWidget* context)> askKeyHelperVehicle;
        // The key helper for that vehicle as a page; no button without it.
        std::function<void(const KeyHelperVehicle& vehicle)> openKeyHelper;
        // The long press on the add button: a customer form link for a vehicle; none when unset.
        std::function<QCoro::Task<void>(QWidget* context)> createVehicleFormLink;
    };

    // From the route's "action" ("create") and "q".
    VehiclesScreen(std::optional<QString> action, std::optional<QString> initialSearch, Deps deps,
                   QWidget* parent = nullptr);
    ~VehiclesScreen() override;

    ListSortMenu* sortMenu() const { return sort_; }
    // The make chips' row (hidden without makes) and its folding box (folded while searching).
    QWidget* makeChipsRow() const { return chipsRow_; }
    CollapsibleSection* makeChipsSection() const { return chipsSection_; }
    const QList<OptionChip*>& makeChips() const { return chips_; }
    SpeedDialFab* addButton() const { return fab_; }
    QWidget* keyHelperButton() const { return helper_; }
    VehiclesListBody* listBody() const { return list_; }

private:
    void setMakes(const QStringList& makes);
    void rebuildChips();
    void refreshChips();
    bool chipChosen(const std::optional<QString>& choice) const;
    void afterFirstFrame() override;
    void startTour();
    // The key-helper button: the sheet asks for a vehicle, then the helper opens for it.
    QCoro::Task<void> openHelper();

    Deps deps_;
    QStringList makes_;
    ListSortMenu* sort_;
    QWidget* chipsRow_;
    QWidget* chipsHost_;
    CollapsibleSection* chipsSection_;
    QList<OptionChip*> chips_;
    QList<std::optional<QString>> chipChoices_;  // each chip's make, none for all
    SpeedDialFab* fab_;
    QWidget* helper_ = nullptr;
    VehiclesListBody* list_;
    std::unique_ptr<SettingFeed> makesFeed_;
};

}  // namespace qw
