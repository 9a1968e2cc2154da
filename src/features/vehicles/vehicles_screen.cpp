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

const QList<VehicleSortChoice>& vehicleSortChoices() {
    static const QList<VehicleSortChoice> choices = {
        {VehicleSort::nameAz, "common.sort_name_az"},
        {VehicleSort::nameZa, "common.sort_name_za"},
        {VehicleSort::recent, "common.sort_recent"},
    };
    return choices;
}

QList<VehicleMakeChip> vehicleMakeChips(const QStringList& makes) {
    if (makes.isEmpty()) return {};
    QList<VehicleMakeChip> chips{{translate(QStringLiteral("common.all")), std::nullopt}};
    for (const QString& make : makes) {
        const QString label = translate(make);
        chips << VehicleMakeChip{label, label};
    }
    return chips;
}

// ---------------------------------------------------------------- body

namespace {
// The row the count card goes in; laid out before the folding box measures it.
QWidget* vehiclesCountHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(LM::listHeaderPadH, VM::countCardTop, LM::listHeaderPadH, 0);
    row->addStretch(1);
    return header;
}
}  // namespace

VehiclesListBody::VehiclesListBody(Deps deps, QWidget* parent)
    : ModuleListBody<Vehicle>(
          vehiclesListBodyConfig(), vehiclesCountHeader(), [](const Vehicle& v) { return v.id; },
          [this](const Vehicle& v, int) -> QWidget* {
              QPointer<VehiclesListBody> self(this);
              const QString id = v.id;
              return new VehicleListCard(
                  v,
                  [self, id] {
                      if (self && self->deps_.openDetail) self->deps_.openDetail(id);
                  },
                  [self, v] {
                      if (self) detach(self->requestDelete(v), self, QStringLiteral("VehiclesList"));
                  });
          },
          parent),
      deps_(std::move(deps)) {
    setObjectName(QStringLiteral("vehiclesListBody"));
    count_ = new LiveCount(this);
    countCard_ =
        new ListCountCard(count_, QStringLiteral("directions_car"), Palette::primary, QStringLiteral("menu.vehicles"));
    countCard_->setStyle(ListCountCardStyles::roomy());
    static_cast<QHBoxLayout*>(header()->layout())->insertWidget(0, countCard_, 0, Qt::AlignLeft | Qt::AlignTop);
    if (deps_.stuck) view()->setStuckRecordsProvider(deps_.stuck);
    view()->setCreatedAtOf([](const Vehicle& v) { return std::optional<Instant>(v.createdAt); });
    view()->setSameContent([](const Vehicle& a, const Vehicle& b) { return a.toJson() == b.toJson(); });
    connect(&state(), &ListStateBase::changed, this, [this] { followQuery(); });
    followQuery();
}

VehiclesListBody::~VehiclesListBody() = default;

VehiclesListState& VehiclesListBody::state() const {
    return deps_.state ? *deps_.state : VehiclesListState::instance();
}

void VehiclesListBody::followQuery() {
    const lists::VehicleListFilter next = vehicleListFilter(state().value());
    if (followed_ && next == query_) return;
    followed_ = true;
    query_ = next;
    auto& provider = deps_.provider ? *deps_.provider : vehiclesListProvider();
    show(provider.watch(query_),
         QVariant::fromValue(query_.searchText + QLatin1Char('\n') + query_.make.value_or(QString()) +
                             QLatin1Char('\n') + memberName(query_.sort)),
         vehiclesEmptyView(query_));
    count_->follow(deps_.repo.countVehicles(searchTextOf(query_.searchText), query_.make));
}

QCoro::Task<void> VehiclesListBody::requestDelete(Vehicle vehicle) {
    const LifeGuard alive(this);
    const DeleteConfirmation confirmation = vehicleDeleteConfirmation(vehicle);
    QCoro::Task<bool> ask =
        deps_.confirmDelete ? deps_.confirmDelete(this, confirmation) : askDeleteConfirmation(this, confirmation);
    const bool confirmed = co_await std::move(ask);
    if (!alive || !confirmed) co_return;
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
    for (TourStep& step : steps)
        if (step.key == QStringLiteral("helper")) step.cornerRadius = LM::tourActionTileRadius;
    return steps;
}

// ---------------------------------------------------------------- screen

VehiclesScreen::VehiclesScreen(std::optional<QString> action, std::optional<QString> initialSearch, Deps deps,
                               QWidget* parent)
    : AppScaffold(translate(QStringLiteral("menu.vehicles")), new QWidget, parent),
      action_(std::move(action)),
      initialSearch_(std::move(initialSearch)),
      deps_(std::move(deps)) {
    setObjectName(QStringLiteral("vehiclesScreen"));
    lifecycle_ = ScreenLifecycle::attach(this, {}, deps_.timers);
    TimerSource& timers = deps_.timers ? *deps_.timers : TimerSource::real();
    searchText_ = std::make_unique<ListSearchDebounce>(
        timers, [this](const QString& text) { state().update([&](VehiclesListValues& s) { s.searchText = text; }); });
    setOnBack([this] {
        if (deps_.go) deps_.go(QStringLiteral("/dashboard"));
    });

    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new ListHeaderBand(body());
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(VM::listHeaderPadH, VM::listHeaderPadV, VM::listHeaderPadH, VM::listHeaderPadV);
    headerColumn->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setSpacing(LM::listHeaderGap);
    search_ = searchText_->createField(VehiclesTourKeys::search, header);
    row->addWidget(search_, 1);
    const QList<ListSortEntry> sorts = sortEntriesOf(vehicleSortChoices());
    sort_ = ListSortMenu::inListHeader(
        sorts, QVariant::fromValue(int(state().value().sort)),
        [this](const QVariant& v) { state().update([&](VehiclesListValues& s) { s.sort = VehicleSort(v.toInt()); }); },
        VehiclesTourKeys::sort, header);
    row->addWidget(sort_, 0, Qt::AlignVCenter);
    headerColumn->addLayout(row);

    // The chips scroll sideways in one line; the whole row folds away while searching.
    const ListChipsRow chipsRow(VehiclesTourKeys::makeFilter, VM::makeChipsHeight, VM::makeChipsTop, VM::chipGap,
                                header);
    chipsHost_ = chipsRow.host;
    chipsRow_ = chipsRow.row;
    chipsSection_ = chipsRow.section;
    headerColumn->addWidget(chipsSection_);
    column->addWidget(header);

    list_ = new VehiclesListBody(deps_.body, body());
    column->addWidget(list_, 1);

    if (!deps_.askKeyHelperVehicle) deps_.askKeyHelperVehicle = askKeyHelperVehicle;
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
            if (deps_.createVehicleFormLink)
                detach(deps_.createVehicleFormLink(this), this, QStringLiteral("VehiclesScreen"));
        };
    fab.extra = helper_;
    fab.extraGap = VM::floatingActionGap;
    fab.mainButtonKey = VehiclesTourKeys::add;
    fab.tagPrefix = QStringLiteral("fab_vehicles");
    fab_ = new SpeedDialFab(std::move(fab));
    setFloatingAction(fab_);

    search_->onFocusChange([this](bool focused) { followFocus(focused); });
    auto onMakes = [this](const QStringList& makes) { setMakes(makes); };
    makesFeed_ = deps_.watchMakes
                     ? deps_.watchMakes(onMakes)
                     : SettingsService::instance().watchListSetting(QStringLiteral("vehicle_makes"), onMakes);
    // A kept search is visible in the field.
    searchText_->show(state().value().searchText);
    connect(&state(), &ListStateBase::changed, this, [this] {
        sort_->setCurrent(QVariant::fromValue(int(state().value().sort)));
        refreshChips();
    });
    lifecycle_->onRelease([this] {
        if (search_->input()->hasFocus()) searchFocused(vehiclesListBodyConfig()).set(false);
        if (searchText_) searchText_->stop();
        if (makesFeed_) makesFeed_->close();
    });
    lifecycle_->open();
    lifecycle_->afterFirstFrame([this] { afterFirstFrame(); });
}

VehiclesScreen::~VehiclesScreen() { close(); }

bool VehiclesScreen::closed() const { return lifecycle_->isClosed(); }

VehiclesListState& VehiclesScreen::state() const {
    return deps_.body.state ? *deps_.body.state : VehiclesListState::instance();
}

void VehiclesScreen::close() { lifecycle_->release(); }

void VehiclesScreen::followFocus(bool focused) {
    if (closed()) return;
    chipsSection_->setCollapsed(focused);
    searchFocused(vehiclesListBodyConfig()).set(focused);
}

void VehiclesScreen::setMakes(const QStringList& makes) {
    if (closed()) return;
    makes_ = makes;
    rebuildChips();
}

bool VehiclesScreen::chipChosen(const std::optional<QString>& choice) const {
    // The cell holds the chip's label; a stored make matches it ignoring case.
    const std::optional<QString> chosen = vehicleListFilter(state().value()).make;
    return choice ? chosen && chosen->compare(*choice, Qt::CaseInsensitive) == 0 : !chosen.has_value();
}

void VehiclesScreen::rebuildChips() {
    for (OptionChip* c : chips_) c->deleteLater();
    chips_.clear();
    chipChoices_.clear();
    auto* line = static_cast<QHBoxLayout*>(chipsHost_->layout());
    int at = 0;
    for (const VehicleMakeChip& entry : vehicleMakeChips(makes_)) {
        auto* chip = new OptionChip(
            entry.label, chipChosen(entry.choice),
            [this, choice = entry.choice] { state().update([&](VehiclesListValues& s) { s.make = choice; }); },
            chipsHost_);
        chip->setChoiceStyle(ChoiceChipStyles::statusFilter());
        chip->setObjectName(QStringLiteral("vehicleMakeChip"));
        line->insertWidget(at++, chip);
        chips_ << chip;
        chipChoices_ << entry.choice;
    }
    chipsRow_->setVisible(!chips_.isEmpty());
}

void VehiclesScreen::refreshChips() {
    // The chips stay and fade to their new choice.
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(chipChosen(chipChoices_[i]));
}

void VehiclesScreen::afterFirstFrame() {
    if (closed()) return;
    if (initialSearch_ && !initialSearch_->trimmed().isEmpty()) {
        searchText_->show(*initialSearch_);
        state().update([&](VehiclesListValues& s) { s.searchText = *initialSearch_; });
    }
    runListStartAction(
        this, action_.value_or(QString()), [this] { return runPageOpener(deps_.openAddForm); }, [this] { startTour(); },
        QStringLiteral("VehiclesScreen"));
}

void VehiclesScreen::startTour() {
    // Considered once per opening.
    if (closed() || tourStarted_) return;
    tourStarted_ = true;
    startListScreenTour(this, listScreenTour(
                                  deps_, QStringLiteral("vehicles"), [] { return vehiclesTourSteps(); },
                                  deps_.addVehicleScreen, kVehicleAddTour));
}

QCoro::Task<void> VehiclesScreen::openHelper() {
    QPointer<VehiclesScreen> self(this);
    QCoro::Task<std::optional<KeyHelperVehicle>> asked = deps_.askKeyHelperVehicle(this);
    const std::optional<KeyHelperVehicle> vehicle = co_await std::move(asked);
    if (!self || closed() || !vehicle || !deps_.openKeyHelper) co_return;
    deps_.openKeyHelper(*vehicle);
}

}  // namespace qw
