/*
 * Builds the page that lists the properties and keeps its tiles, count and type chips in step with
 * one shared list state. A chip tap only writes into that state; the state's changed signal then
 * redraws the chips and the sort choice, while the list body derives a query from the state and
 * follows it with both the tiles and the count. The user's types arrive through a settings feed
 * held by the screen. The add button's tap and the start action open the new-property form through
 * the same opener from the dependencies.
 */
#include "features/properties/properties_screen.h"

#include "core/async.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/lists/list_actions.h"
#include "features/lists/list_count.h"
#include "features/lists/list_search.h"
#include "features/lists/list_start_action.h"
#include "features/onboarding/tour_runner.h"
#include "features/onboarding/tour_service.h"
#include "features/properties/property_tile.h"
#include "settings/settings_service.h"
#include "ui/date_choices.h"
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
#include "ui/style/property_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace LM = ListMetrics;
namespace PM = PropertyMetrics;

QList<PropertyTypeChip> propertyTypeChips(const QStringList& types) {
    // The first chip carries kAllPropertyTypes as its value, so two types give three chips and an
    // empty type list still gives one.
    QList<PropertyTypeChip> chips{{translate(QStringLiteral("properties.filter_all")), kAllPropertyTypes}};
    for (const QString& type : types) chips << PropertyTypeChip{translate(type), type};
    return chips;
}

// ---------------------------------------------------------------- body

namespace {

// Being a function-local static, the creator is built at first use, so setting it does not depend
// on the order in which source files initialise their globals. It is empty until set, and the long
// press checks for that.
std::function<QCoro::Task<void>(QWidget* context, QString scope)>& formLinkCreator() {
    static std::function<QCoro::Task<void>(QWidget * context, QString scope)> create;
    return create;
}

}  // namespace

PropertiesListBody::PropertiesListBody(Deps deps, QWidget* parent)
    : RecordListBody(
          propertiesListBodyConfig(), listCountHeader(PM::countCardTop), std::move(deps),
          [](const Property& v, std::function<void()> open, std::function<void()> remove) -> QWidget* {
              return new PropertyTile(v, std::move(open), std::move(remove));
          },
          QStringLiteral("PropertiesList"), parent) {
    setObjectName(QStringLiteral("propertiesListBody"));
    count_ = new LiveCount(this);
    countCard_ = new ListCountCard(count_, QStringLiteral("home"), Palette::primary, QStringLiteral("menu.properties"));
    // The cast is unchecked, so the header from listCountHeader must keep a QHBoxLayout. Index 0
    // puts the card ahead of whatever the header already holds.
    static_cast<QHBoxLayout*>(header()->layout())->insertWidget(0, countCard_, 0, Qt::AlignLeft | Qt::AlignTop);
    // followQuery uses count_, so the count has to exist before following starts.
    startFollowing([](const Property& a, const Property& b) { return a.toJson() == b.toJson(); },
                   [this] { followQuery(); });
}

PropertiesListBody::~PropertiesListBody() = default;

void PropertiesListBody::followQuery() {
    // When takeQuery refuses, neither the tiles nor the count is touched, so the two move on
    // together.
    if (!takeQuery(propertyListQueryOf(state().value()))) return;
    const lists::PropertyListQuery q = query();
    // The provider's arguments go by position: search text, type (empty text when unset), sort
    // name. The count below gets no sort, since the order does not change how many there are.
    showQuery(&propertiesListProvider, {q.searchText, q.propertyType.value_or(QString()), memberName(q.sort)},
              propertiesEmptyView(q));
    count_->follow(deps_.repo.watchPropertyCount(q.propertyType, searchTextOf(q.searchText)));
}

QCoro::Task<void> PropertiesListBody::requestDelete(Property property) {
    QCoro::Task<bool> ask = confirmed(propertyDeleteConfirmation(property));
    if (!co_await std::move(ask)) co_return;
    // The operation owns a copy of the repository, and the list goes along as a QPointer, which
    // turns null if the widget is destroyed while the deletion runs.
    const PropertyRepo repo = deps_.repo;
    RecordOperation remove = [repo](QString id) { return repo.deleteProperty(std::move(id)); };
    QCoro::Task<void> run = PropertiesList::deleteConfirmed(QPointer<QWidget>(this), remove, property.id);
    co_await std::move(run);
}

// ---------------------------------------------------------------- tour

QList<TourStep> propertiesTourSteps() {
    namespace K = PropertiesTourKeys;
    // These keys are the ones the screen's constructor hands to the search band and the add
    // button; a key changed on one side only would leave its step without a target.
    return buildTourSteps(QStringLiteral("properties"),
                          {
                              {QStringLiteral("search"), K::search, TourShape::RoundedRect},
                              {QStringLiteral("sort"), K::sort, TourShape::RoundedRect},
                              {QStringLiteral("type_filter"), K::typeFilter, TourShape::RoundedRect},
                              {QStringLiteral("add"), K::add, TourShape::Circle, TourSide::Top},
                          });
}

// ---------------------------------------------------------------- screen

PropertiesScreen::PropertiesScreen(std::optional<QString> action, std::optional<QString> initialSearch, Deps deps,
                                   QWidget* parent)
    : RecordListScreen({translate(QStringLiteral("menu.properties")), QStringLiteral("propertiesScreen"),
                        deps.body.state, deps.timers, deps.go},
                       std::move(action), std::move(initialSearch), parent),
      deps_(std::move(deps)) {
    QList<ListSortEntry> sorts;
    // Each entry's value is the enum as an int. The state handler below passes the current sort in
    // the same form, so both must change together.
    for (const PropertySort s : {PropertySort::nameAz, PropertySort::nameZa, PropertySort::recent})
        sorts << ListSortEntry{QVariant::fromValue(int(s)), nameSortLabel(int(s))};
    const SearchBand band = addSearchBand(
        PM::listHeaderPadH, PM::listHeaderPadV, PropertiesTourKeys::search, sorts, &PropertiesListValues::sort,
        PropertiesTourKeys::sort, {PropertiesTourKeys::typeFilter, PM::typeChipsHeight, PM::typeChipsTop, PM::chipGap});
    sort_ = band.sort;
    chipsHost_ = band.chips.host;
    chipsRow_ = band.chips.row;
    chipsSection_ = band.chips.section;

    list_ = new PropertiesListBody(deps_.body, body());
    column()->addWidget(list_, 1);

    SpeedDialFab::Options fab;
    fab.mainAction = [this] { detach(openAddPropertyForm(), this, QStringLiteral("PropertiesScreen")); };
    fab.mainLongPress = [this] {
        const QString scope = QStringLiteral("property");
        // The screen's own dependency wins over the program-wide creator. The choice is made at
        // each press, so a creator set after construction still counts; with neither set the press
        // does nothing.
        const auto& create = deps_.createFormLink ? deps_.createFormLink : formLinkCreator();
        if (create) detach(create(this, scope), this, QStringLiteral("PropertiesScreen"));
    };
    fab.mainButtonKey = PropertiesTourKeys::add;
    fab.tagPrefix = QStringLiteral("fab_properties");
    fab_ = new SpeedDialFab(std::move(fab));
    setFloatingAction(fab_);

    foldWhileSearching(chipsSection_, propertiesListBodyConfig());
    auto onTypes = [this](const QStringList& types) { setTypes(types); };
    typesFeed_ = deps_.watchTypes ? deps_.watchTypes(onTypes)
                                  : SettingsService::instance().watchListSetting(
                                        QStringLiteral("property_types"), [onTypes](const QStringList&) {
                                            // The delivered list is ignored and the types are read
                                            // again through propertyTypesFrom, so that function
                                            // decides what the chips offer on this path.
                                            onTypes(propertyTypesFrom(SettingsService::instance()));
                                        });
    // A kept search is visible in the field.
    searchText().show(state().value().searchText);
    connect(&state(), &ListStateBase::changed, this, [this] {
        sort_->setCurrent(QVariant::fromValue(int(state().value().sort)));
        rebuildChips();
    });
    openFrame(&propertiesListBodyConfig(), [this] {
        if (typesFeed_) typesFeed_->close();
    });
}

// Closing is not left to the base class, whose destructor runs after this class's members, such as
// the types feed, are gone.
PropertiesScreen::~PropertiesScreen() { close(); }

void PropertiesScreen::setTypes(const QStringList& types) {
    // A type list delivered after closing is dropped instead of rebuilding chips on a screen that
    // is going away.
    if (closed()) return;
    types_ = types;
    rebuildChips();
}

void PropertiesScreen::rebuildChips() {
    // A chosen type that is no longer among the user's types marks no chip: with types A and B and
    // a stored C, all three chips show unmarked while the state keeps C.
    const QString chosen = state().value().type;
    QList<ChipSpec> specs;
    for (const PropertyTypeChip& entry : propertyTypeChips(types_))
        specs << ChipSpec{entry.label, entry.value == chosen, [this, value = entry.value] {
                              state().update([&](PropertiesListValues& s) { s.type = value; });
                          }};
    replaceChips(chips_, chipsHost_, specs, QStringLiteral("propertyTypeChip"));
}

void PropertiesScreen::afterFirstFrame() {
    // Blanks too replace a stored search: they list like no search.
    takeRouteSearch(true);
    runListStartAction(
        this, action().value_or(QString()), [this] { return openAddPropertyForm(); }, [this] { startTour(); },
        QStringLiteral("PropertiesScreen"));
}

QCoro::Task<void> PropertiesScreen::openAddPropertyForm() { return runPageOpener(deps_.openAddForm); }

void PropertiesScreen::startTour() {
    // Without the claim no tour starts. The add-property tour is named in the call too, so that it
    // can follow with a form from addPropertyScreen.
    if (!claimTour()) return;
    startListScreenTour(this, listScreenTour(
                                  deps_, QStringLiteral("properties"), [] { return propertiesTourSteps(); },
                                  deps_.addPropertyScreen, kPropertyAddTour));
}

// Replaces the creator for open screens as well, since they look it up at each press. An empty
// function switches the long press off wherever Deps sets none.
void setPropertyFormLinkCreator(std::function<QCoro::Task<void>(QWidget* context, QString scope)> create) {
    formLinkCreator() = std::move(create);
}

}  // namespace qw
