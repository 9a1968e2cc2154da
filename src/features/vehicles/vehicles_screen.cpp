/*
 * Shows the vehicles as a searchable, sortable list with make chips, a live count and a floating
 * add button. The list state is the shared centre: the chips write to it, its change signal
 * updates the sort control and the chips' selection, and the list body turns it into the query for
 * both rows and count. The makes come from a separate feed that rebuilds the chips and is closed
 * with the screen. Dialogs and page openers run as coroutines, so the screen can be gone when one
 * of them resumes.
 */
#include "features/vehicles/vehicles_screen.h"

#include "features/lists/list_start_action.h"

#include "core/async.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/lists/list_actions.h"
#include "features/lists/list_count.h"
#include "features/lists/list_search.h"
#include "features/onboarding/tour_runner.h"
#include "features/onboarding/tour_service.h"
#include "features/vehicle_keys/vehicle_cards.h"
#include "features/vehicles/add_vehicle_screen.h"
#include "features/vehicles/vehicle_key_helper_form.h"
#include "settings/settings_service.h"
#include "ui/date_choices.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/lists/list_header_band.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/list_status_views.h"
#include "ui/lists/search_input.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/screen_lifecycle.h"
#include "ui/style/list_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/vehicle_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace LM = ListMetrics;
namespace VM = VehicleMetrics;

// The entries hold translation keys, not texts, so building the list once does not tie it to a
// language. The reference stays valid because the list is static.
const QList<VehicleSortChoice>& vehicleSortChoices() {
    static const QList<VehicleSortChoice> choices = {
        {VehicleSort::nameAz, "common.sort_name_az"},
        {VehicleSort::nameZa, "common.sort_name_za"},
        {VehicleSort::recent, "common.sort_recent"},
    };
    return choices;
}

// Two makes give three chips, the first being "all" with no choice. Without makes there are no
// chips at all, not even "all".
QList<VehicleMakeChip> vehicleMakeChips(const QStringList& makes) {
    if (makes.isEmpty()) return {};
    QList<VehicleMakeChip> chips{{translate(QStringLiteral("common.all")), std::nullopt}};
    for (const QString& make : makes) {
        const QString label = translate(make);
        // The translated label is also the value that filters, so a tap stores what the chip shows
        // and not the raw settings entry.
        chips << VehicleMakeChip{label, label};
    }
    return chips;
}

// ---------------------------------------------------------------- body

VehiclesListBody::VehiclesListBody(Deps deps, QWidget* parent)
    : RecordListBody(
          vehiclesListBodyConfig(), listCountHeader(VM::countCardTop), std::move(deps),
          [](const Vehicle& v, std::function<void()> open, std::function<void()> remove) -> QWidget* {
              return new VehicleListCard(v, std::move(open), std::move(remove));
          },
          QStringLiteral("VehiclesList"), parent) {
    setObjectName(QStringLiteral("vehiclesListBody"));
    count_ = new LiveCount(this);
    countCard_ =
        new ListCountCard(count_, QStringLiteral("directions_car"), Palette::primary, QStringLiteral("menu.vehicles"));
    countCard_->setStyle(ListCountCardStyles::roomy());
    // The cast is unchecked and relies on the header having a QHBoxLayout. Index 0 puts the count
    // before anything already in that row.
    static_cast<QHBoxLayout*>(header()->layout())->insertWidget(0, countCard_, 0, Qt::AlignLeft | Qt::AlignTop);
    // Must come after count_ is created, because followQuery uses it. Vehicles are compared by
    // their JSON, so a difference in any field that toJson writes makes them unequal.
    startFollowing([](const Vehicle& a, const Vehicle& b) { return a.toJson() == b.toJson(); },
                   [this] { followQuery(); });
}

VehiclesListBody::~VehiclesListBody() = default;

void VehiclesListBody::followQuery() {
    // When takeQuery returns false, neither the list nor the count is started again.
    if (!takeQuery(vehicleListFilter(state().value()))) return;
    const lists::VehicleListFilter q = query();
    showQuery(&vehiclesListProvider, {q.searchText, q.make.value_or(QString()), memberName(q.sort)},
              vehiclesEmptyView(q));
    // The count uses the same text and make as the list, so the two agree. The sort is left out
    // because it cannot change the number.
    count_->follow(deps_.repo.countVehicles(searchTextOf(q.searchText), q.make));
}

// Nothing is deleted unless the question is answered with yes. The vehicle is taken by value, so
// its id is still there after the wait for that answer.
QCoro::Task<void> VehiclesListBody::requestDelete(Vehicle vehicle) {
    QCoro::Task<bool> ask = confirmed(vehicleDeleteConfirmation(vehicle));
    if (!co_await std::move(ask)) co_return;
    QCoro::Task<void> run = VehiclesList::deleteConfirmed(QPointer<QWidget>(this), deps_.repo, vehicle.id);
    co_await std::move(run);
}

// ---------------------------------------------------------------- tour

QList<TourStep> vehiclesTourSteps() {
    namespace K = VehiclesTourKeys;
    QList<TourStep> steps = buildTourSteps(
        QStringLiteral("vehicles"), {
                                        {QStringLiteral("search"), K::search, TourShape::RoundedRect},
                                        {QStringLiteral("sort"), K::sort, TourShape::RoundedRect},
                                        {QStringLiteral("make_filter"), K::makeFilter, TourShape::RoundedRect},
                                        {QStringLiteral("helper"), K::helper, TourShape::RoundedRect, TourSide::Top},
                                        {QStringLiteral("add"), K::add, TourShape::Circle, TourSide::Top},
                                    });
    // The step entries above carry no radius, so it is set afterwards. Searching by key keeps this
    // right if the steps are reordered.
    for (TourStep& step : steps)
        if (step.key == QStringLiteral("helper")) step.cornerRadius = LM::tourActionTileRadius;
    return steps;
}

// ---------------------------------------------------------------- screen

VehiclesScreen::VehiclesScreen(std::optional<QString> action, std::optional<QString> initialSearch, Deps deps,
                               QWidget* parent)
    : RecordListScreen({translate(QStringLiteral("menu.vehicles")), QStringLiteral("vehiclesScreen"), deps.body.state,
                        deps.timers, deps.go},
                       std::move(action), std::move(initialSearch), parent),
      deps_(std::move(deps)) {
    // From here on only deps_ may be read: the initialisers have already moved deps into it.
    const SearchBand band =
        addSearchBand(VM::listHeaderPadH, VM::listHeaderPadV, VehiclesTourKeys::search,
                      sortEntriesOf(vehicleSortChoices()), &VehiclesListValues::sort, VehiclesTourKeys::sort,
                      {VehiclesTourKeys::makeFilter, VM::makeChipsHeight, VM::makeChipsTop, VM::chipGap});
    sort_ = band.sort;
    chipsHost_ = band.chips.host;
    chipsRow_ = band.chips.row;
    chipsSection_ = band.chips.section;

    list_ = new VehiclesListBody(deps_.body, body());
    column()->addWidget(list_, 1);

    // Fills in the standard question when none was given, so openHelper can call
    // askKeyHelperVehicle without testing it.
    if (!deps_.askKeyHelperVehicle) deps_.askKeyHelperVehicle = askKeyHelperVehicle;
    // The helper button exists only when there is something to open with it.
    if (deps_.openKeyHelper) {
        auto* helper = new GradientActionButton(
            QStringLiteral("auto_awesome"), [this] { detach(openHelper(), this, QStringLiteral("VehiclesScreen")); });
        helper->setObjectName(VehiclesTourKeys::helper);
        helper->setAccessibleName(translate(QStringLiteral("vehicles.helper_button")));
        helper_ = helper;
    }
    SpeedDialFab::Options fab;
    fab.mainAction = [this] { detach(runPageOpener(deps_.openAddForm), this, QStringLiteral("VehiclesScreen")); };
    if (deps_.createVehicleFormLink)
        fab.mainLongPress = [this] {
            // Tested again at the press, because the function is read from deps_ then and not
            // copied into the lambda.
            if (deps_.createVehicleFormLink)
                detach(deps_.createVehicleFormLink(this), this, QStringLiteral("VehiclesScreen"));
        };
    fab.extra = helper_;
    fab.extraGap = VM::floatingActionGap;
    fab.mainButtonKey = VehiclesTourKeys::add;
    fab.tagPrefix = QStringLiteral("fab_vehicles");
    fab_ = new SpeedDialFab(std::move(fab));
    setFloatingAction(fab_);

    foldWhileSearching(chipsSection_, vehiclesListBodyConfig());
    auto onMakes = [this](const QStringList& makes) { setMakes(makes); };
    // An injected watcher takes the place of the settings list. The feed is kept in makesFeed_ so
    // that it can be closed later.
    makesFeed_ = deps_.watchMakes
                     ? deps_.watchMakes(onMakes)
                     : SettingsService::instance().watchListSetting(QStringLiteral("vehicle_makes"), onMakes);
    // A kept search is visible in the field.
    searchText().show(state().value().searchText);
    // One handler keeps the sort control and the chips in step with the state, whoever changed it.
    // The chips are only reselected here, as their set depends on the makes and not on the state.
    connect(&state(), &ListStateBase::changed, this, [this] {
        sort_->setCurrent(QVariant::fromValue(int(state().value().sort)));
        refreshChips();
    });
    openFrame(&vehiclesListBodyConfig(), [this] {
        // makesFeed_ may be null, hence the test.
        if (makesFeed_) makesFeed_->close();
    });
}

// Called here and not left to the base destructor, because by then makesFeed_ and deps_ would
// already be destroyed.
VehiclesScreen::~VehiclesScreen() { close(); }

void VehiclesScreen::setMakes(const QStringList& makes) {
    // A delivery that arrives after closing is dropped before it touches the chips.
    if (closed()) return;
    makes_ = makes;
    rebuildChips();
}

// The "all" chip is chosen exactly when no make is set. With "bmw" stored, the BMW chip is chosen
// while Audi and "all" are not.
bool VehiclesScreen::chipChosen(const std::optional<QString>& choice) const {
    // The cell holds the chip's label; a stored make matches it ignoring case.
    const std::optional<QString> chosen = vehicleListFilter(state().value()).make;
    return choice ? chosen && chosen->compare(*choice, Qt::CaseInsensitive) == 0 : !chosen.has_value();
}

void VehiclesScreen::rebuildChips() {
    // chipChoices_ runs parallel to chips_: refreshChips uses one index for both, so they must be
    // refilled together and in the same order.
    chipChoices_.clear();
    QList<ChipSpec> specs;
    for (const VehicleMakeChip& entry : vehicleMakeChips(makes_)) {
        // The choice is copied into the lambda because entry belongs to a list that ends with the
        // loop. A tap only writes the state, and the change handler then moves the selection.
        specs << ChipSpec{entry.label, chipChosen(entry.choice), [this, choice = entry.choice] {
                              state().update([&](VehiclesListValues& s) { s.make = choice; });
                          }};
        chipChoices_ << entry.choice;
    }
    replaceChips(chips_, chipsHost_, specs, QStringLiteral("vehicleMakeChip"), &ChoiceChipStyles::statusFilter());
    // Without makes the row is hidden, so it does not stand empty.
    chipsRow_->setVisible(!chips_.isEmpty());
}

void VehiclesScreen::refreshChips() {
    // The chips stay and fade to their new choice.
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(chipChosen(chipChoices_[i]));
}

void VehiclesScreen::afterFirstFrame() {
    takeRouteSearch(false);
    // No action is passed on as an empty text.
    runListStartAction(
        this, action().value_or(QString()), [this] { return runPageOpener(deps_.openAddForm); },
        [this] { startTour(); }, QStringLiteral("VehiclesScreen"));
}

void VehiclesScreen::startTour() {
    // Nothing starts unless this screen gets the claim on the tour.
    if (!claimTour()) return;
    startListScreenTour(this, listScreenTour(
                                  deps_, QStringLiteral("vehicles"), [] { return vehiclesTourSteps(); },
                                  deps_.addVehicleScreen, kVehicleAddTour));
}

// Asks for a vehicle first and opens the helper only with an answer.
QCoro::Task<void> VehiclesScreen::openHelper() {
    QPointer<VehiclesScreen> self(this);
    QCoro::Task<std::optional<KeyHelperVehicle>> asked = deps_.askKeyHelperVehicle(this);
    const std::optional<KeyHelperVehicle> vehicle = co_await std::move(asked);
    // The screen may have been closed or destroyed while the question was open. self has to be
    // tested first, since closed() on a destroyed screen would read freed memory. No vehicle means
    // there is nothing to open.
    if (!self || closed() || !vehicle || !deps_.openKeyHelper) co_return;
    deps_.openKeyHelper(*vehicle);
}

}  // namespace qw
