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
    QList<PropertyTypeChip> chips{{translate(QStringLiteral("properties.filter_all")), kAllPropertyTypes}};
    for (const QString& type : types) chips << PropertyTypeChip{translate(type), type};
    return chips;
}

// ---------------------------------------------------------------- body

namespace {

std::function<QCoro::Task<void>(QWidget* context, QString scope)>& formLinkCreator() {
    static std::function<QCoro::Task<void>(QWidget * context, QString scope)> create;
    return create;
}

// The row the count card goes in; laid out before the folding box measures it.
QWidget* propertiesCountHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(LM::listHeaderPadH, PM::countCardTop, LM::listHeaderPadH, 0);
    row->addStretch(1);
    return header;
}
}  // namespace

PropertiesListBody::PropertiesListBody(Deps deps, QWidget* parent)
    : ModuleListBody<Property>(
          propertiesListBodyConfig(), propertiesCountHeader(), [](const Property& v) { return v.id; },
          [this](const Property& v, int) -> QWidget* {
              QPointer<PropertiesListBody> self(this);
              const QString id = v.id;
              return new PropertyTile(
                  v,
                  [self, id] {
                      if (self && self->deps_.openDetail) self->deps_.openDetail(id);
                  },
                  [self, v] {
                      if (self) detach(self->requestDelete(v), self, QStringLiteral("PropertiesList"));
                  });
          },
          parent),
      deps_(std::move(deps)) {
    setObjectName(QStringLiteral("propertiesListBody"));
    count_ = new LiveCount(this);
    countCard_ = new ListCountCard(count_, QStringLiteral("home"), Palette::primary, QStringLiteral("menu.properties"));
    static_cast<QHBoxLayout*>(header()->layout())->insertWidget(0, countCard_, 0, Qt::AlignLeft | Qt::AlignTop);
    if (deps_.stuck) view()->setStuckRecordsProvider(deps_.stuck);
    view()->setCreatedAtOf([](const Property& v) { return std::optional<Instant>(v.createdAt); });
    view()->setSameContent([](const Property& a, const Property& b) { return a.toJson() == b.toJson(); });
    connect(&state(), &ListStateBase::changed, this, [this] { followQuery(); });
    followQuery();
}

PropertiesListBody::~PropertiesListBody() = default;

PropertiesListState& PropertiesListBody::state() const {
    return deps_.state ? *deps_.state : PropertiesListState::instance();
}

void PropertiesListBody::followQuery() {
    const lists::PropertyListQuery next = propertyListQueryOf(state().value());
    if (followed_ && next == query_) return;
    followed_ = true;
    query_ = next;
    auto& provider = deps_.provider ? *deps_.provider : propertiesListProvider();
    show(provider.watch(query_),
         QVariant::fromValue(query_.searchText + QLatin1Char('\n') + query_.propertyType.value_or(QString()) +
                             QLatin1Char('\n') + memberName(query_.sort)),
         propertiesEmptyView(query_));
    count_->follow(deps_.repo.watchPropertyCount(query_.propertyType, searchTextOf(query_.searchText)));
}

QCoro::Task<void> PropertiesListBody::requestDelete(Property property) {
    const LifeGuard alive(this);
    const DeleteConfirmation confirmation = propertyDeleteConfirmation(property);
    QCoro::Task<bool> ask =
        deps_.confirmDelete ? deps_.confirmDelete(this, confirmation) : askDeleteConfirmation(this, confirmation);
    const bool confirmed = co_await std::move(ask);
    if (!alive || !confirmed) co_return;
    const PropertyRepo repo = deps_.repo;
    RecordOperation remove = [repo](QString id) { return repo.deleteProperty(std::move(id)); };
    QCoro::Task<void> run = PropertiesList::deleteConfirmed(QPointer<QWidget>(this), remove, property.id);
    co_await std::move(run);
}

// ---------------------------------------------------------------- tour

QList<TourStep> propertiesTourSteps() {
    namespace K = PropertiesTourKeys;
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
    : AppScaffold(translate(QStringLiteral("menu.properties")), new QWidget, parent),
      action_(std::move(action)),
      initialSearch_(std::move(initialSearch)),
      deps_(std::move(deps)) {
    setObjectName(QStringLiteral("propertiesScreen"));
    lifecycle_ = ScreenLifecycle::attach(this, {}, deps_.timers);
    TimerSource& timers = deps_.timers ? *deps_.timers : TimerSource::real();
    searchText_ = std::make_unique<ListSearchDebounce>(
        timers, [this](const QString& text) { state().update([&](PropertiesListValues& s) { s.searchText = text; }); });
    setOnBack([this] {
        if (deps_.go) deps_.go(QStringLiteral("/dashboard"));
    });

    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new ListHeaderBand(body());
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(PM::listHeaderPadH, PM::listHeaderPadV, PM::listHeaderPadH, PM::listHeaderPadV);
    headerColumn->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setSpacing(LM::listHeaderGap);
    search_ = searchText_->createField(PropertiesTourKeys::search, header);
    row->addWidget(search_, 1);
    QList<ListSortEntry> sorts;
    for (const PropertySort s : {PropertySort::nameAz, PropertySort::nameZa, PropertySort::recent})
        sorts << ListSortEntry{QVariant::fromValue(int(s)), nameSortLabel(int(s))};
    sort_ = ListSortMenu::inListHeader(
        sorts, QVariant::fromValue(int(state().value().sort)),
        [this](const QVariant& v) {
            state().update([&](PropertiesListValues& s) { s.sort = PropertySort(v.toInt()); });
        },
        PropertiesTourKeys::sort, header);
    row->addWidget(sort_, 0, Qt::AlignVCenter);
    headerColumn->addLayout(row);

    // The chips scroll sideways in one line; the whole row folds away while searching.
    const ListChipsRow chipsRow(PropertiesTourKeys::typeFilter, PM::typeChipsHeight, PM::typeChipsTop, PM::chipGap,
                                header);
    chipsHost_ = chipsRow.host;
    chipsRow_ = chipsRow.row;
    chipsSection_ = chipsRow.section;
    headerColumn->addWidget(chipsSection_);
    column->addWidget(header);

    list_ = new PropertiesListBody(deps_.body, body());
    column->addWidget(list_, 1);

    SpeedDialFab::Options fab;
    fab.mainAction = [this] { detach(openAddPropertyForm(), this, QStringLiteral("PropertiesScreen")); };
    fab.mainLongPress = [this] {
        const QString scope = QStringLiteral("property");
        const auto& create = deps_.createFormLink ? deps_.createFormLink : formLinkCreator();
        if (create) detach(create(this, scope), this, QStringLiteral("PropertiesScreen"));
    };
    fab.mainButtonKey = PropertiesTourKeys::add;
    fab.tagPrefix = QStringLiteral("fab_properties");
    fab_ = new SpeedDialFab(std::move(fab));
    setFloatingAction(fab_);

    search_->onFocusChange([this](bool focused) { followFocus(focused); });
    auto onTypes = [this](const QStringList& types) { setTypes(types); };
    typesFeed_ = deps_.watchTypes ? deps_.watchTypes(onTypes)
                                  : SettingsService::instance().watchListSetting(
                                        QStringLiteral("property_types"), [onTypes](const QStringList&) {
                                            onTypes(propertyTypesFrom(SettingsService::instance()));
                                        });
    // A kept search is visible in the field.
    searchText_->show(state().value().searchText);
    connect(&state(), &ListStateBase::changed, this, [this] {
        sort_->setCurrent(QVariant::fromValue(int(state().value().sort)));
        rebuildChips();
    });
    lifecycle_->onRelease([this] {
        if (search_->input()->hasFocus()) searchFocused(propertiesListBodyConfig()).set(false);
        if (searchText_) searchText_->stop();
        if (typesFeed_) typesFeed_->close();
    });
    lifecycle_->open();
    lifecycle_->afterFirstFrame([this] { afterFirstFrame(); });
}

PropertiesScreen::~PropertiesScreen() { close(); }

bool PropertiesScreen::closed() const { return lifecycle_->isClosed(); }

PropertiesListState& PropertiesScreen::state() const {
    return deps_.body.state ? *deps_.body.state : PropertiesListState::instance();
}

void PropertiesScreen::close() { lifecycle_->release(); }

void PropertiesScreen::followFocus(bool focused) {
    if (closed()) return;
    chipsSection_->setCollapsed(focused);
    searchFocused(propertiesListBodyConfig()).set(focused);
}

void PropertiesScreen::setTypes(const QStringList& types) {
    if (closed()) return;
    types_ = types;
    rebuildChips();
}

void PropertiesScreen::rebuildChips() {
    for (OptionChip* c : chips_) c->deleteLater();
    chips_.clear();
    const QString chosen = state().value().type;
    auto* line = static_cast<QHBoxLayout*>(chipsHost_->layout());
    int at = 0;
    for (const PropertyTypeChip& entry : propertyTypeChips(types_)) {
        auto* chip = new OptionChip(
            entry.label, entry.value == chosen,
            [this, value = entry.value] { state().update([&](PropertiesListValues& s) { s.type = value; }); },
            chipsHost_);
        chip->setObjectName(QStringLiteral("propertyTypeChip"));
        line->insertWidget(at++, chip);
        chips_ << chip;
    }
}

void PropertiesScreen::afterFirstFrame() {
    if (closed()) return;
    // Blanks too replace a stored search: they list like no search.
    if (initialSearch_ && !initialSearch_->isEmpty()) {
        searchText_->show(*initialSearch_);
        state().update([&](PropertiesListValues& s) { s.searchText = *initialSearch_; });
    }
    runListStartAction(
        this, action_.value_or(QString()), [this] { return openAddPropertyForm(); }, [this] { startTour(); },
        QStringLiteral("PropertiesScreen"));
}

QCoro::Task<void> PropertiesScreen::openAddPropertyForm() { return runPageOpener(deps_.openAddForm); }

void PropertiesScreen::startTour() {
    // Considered once per opening.
    if (closed() || tourStarted_) return;
    tourStarted_ = true;
    startListScreenTour(this, listScreenTour(
                                  deps_, QStringLiteral("properties"), [] { return propertiesTourSteps(); },
                                  deps_.addPropertyScreen, kPropertyAddTour));
}

void setPropertyFormLinkCreator(std::function<QCoro::Task<void>(QWidget* context, QString scope)> create) {
    formLinkCreator() = std::move(create);
}

}  // namespace qw
