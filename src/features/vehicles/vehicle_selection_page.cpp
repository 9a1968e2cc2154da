#include "features/vehicles/vehicle_selection_page.h"

#include "core/async.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/vehicles/add_vehicle_screen.h"
#include "features/vehicles/quick_vehicle_form.h"
#include "features/vehicles/vehicle_tile.h"
#include "search/secici_arama.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/search_input.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/display_metrics.h"
#include "ui/style/list_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/vehicle_style.h"

#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

QString sortKeyOf(const Vehicle& v) { return (v.make + QLatin1Char(' ') + v.model).toLower(); }

qint64 changedOf(const Vehicle& v) { return (v.updatedAt ? *v.updatedAt : v.createdAt).microsSinceEpoch(); }

// The page's close timer lives as long as the page.
class PickTimer : public QObject {
public:
    PickTimer(QObject* owner, std::unique_ptr<Timer> timer) : QObject(owner), timer_(std::move(timer)) {}
    Timer& timer() { return *timer_; }

private:
    std::unique_ptr<Timer> timer_;
};

}  // namespace

RelevanceDescriptor vehicleSearchRecord(const Vehicle& v) {
    QStringList title;
    for (const QString& part : {v.make.trimmed(), v.model.trimmed(), v.year ? QString::number(*v.year) : QString()})
        if (!part.isEmpty()) title << part;
    QStringList subtitle;
    for (const QString& part : {v.licensePlate.trimmed(), v.clientName.value_or(QString()).trimmed()})
        if (!part.isEmpty()) subtitle << part;
    RelevanceDescriptor d;
    d.title = title.isEmpty() ? v.licensePlate : title.join(QLatin1Char(' '));
    d.subtitle = subtitle.join(QStringLiteral(" · "));
    d.date = (v.updatedAt ? *v.updatedAt : v.createdAt).toQDateTime();
    return d;
}

std::vector<Vehicle> sortVehiclesForSelection(std::vector<Vehicle> vehicles, const QString& sort) {
    if (sort == QLatin1String("az") || sort == QLatin1String("za")) {
        const bool up = sort == QLatin1String("az");
        std::stable_sort(vehicles.begin(), vehicles.end(), [up](const Vehicle& a, const Vehicle& b) {
            return up ? sortKeyOf(a) < sortKeyOf(b) : sortKeyOf(b) < sortKeyOf(a);
        });
    } else if (sort == QLatin1String("year")) {
        std::stable_sort(vehicles.begin(), vehicles.end(),
                         [](const Vehicle& a, const Vehicle& b) { return a.year.value_or(0) > b.year.value_or(0); });
    } else {
        std::stable_sort(vehicles.begin(), vehicles.end(),
                         [](const Vehicle& a, const Vehicle& b) { return changedOf(a) > changedOf(b); });
    }
    return vehicles;
}

QVariantMap vehicleSelectionResult(const Vehicle& v) {
    QVariantMap m;
    m[QStringLiteral("id")] = v.id;
    m[QStringLiteral("info")] =
        vehicleLabel(v.make, v.model, v.licensePlate, v.year ? QString::number(*v.year) : QString());
    return m;
}

QCoro::Task<QSet<QString>> searchVehicleIds(VehicleRepo repo, QString query) {
    QCoro::Task<std::vector<Vehicle>> found = searchVehicles(repo, query);
    const std::vector<Vehicle> vehicles = co_await std::move(found);
    QSet<QString> ids;
    for (const Vehicle& v : vehicles) ids.insert(v.id);
    co_return ids;
}

VehicleSelectionSheet::VehicleSelectionSheet(std::optional<QString> clientId, Deps deps, QWidget* parent)
    : AppScaffold(tx("selection.select_vehicle"), new QWidget, parent),
      clientId_(std::move(clientId)),
      deps_(std::move(deps)) {
    setObjectName(QStringLiteral("vehicleSelectionSheet"));
    const VehicleRepo repo = deps_.repo;
    searchController_ =
        std::make_unique<SeciciArama>([repo](const QString& query) { return searchVehicleIds(repo, query); },
                                      [this] {
                                          if (!closed_) rebuild();
                                      });

    QList<ListSortEntry> sorts{{QStringLiteral("recent"), QStringLiteral("common.sort_recent")},
                               {QStringLiteral("az"), QStringLiteral("common.sort_name_az")},
                               {QStringLiteral("za"), QStringLiteral("common.sort_name_za")},
                               {QStringLiteral("year"), QStringLiteral("selection.sort_year")}};
    sortMenu_ = new ListSortMenu(sorts, sort_, [this](const QVariant& v) { setSort(v.toString()); });
    sortMenu_->setFixedWidth(ListMetrics::listSortMenuWidth);
    setActions({sortMenu_});

    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* band = new QWidget(body());
    auto* bl = new QVBoxLayout(band);
    bl->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    SearchInput::Options so;
    so.onChanged = [this](const QString& t) { setQuery(t); };
    so.onClear = [this] { setQuery(QString()); };
    search_ = new SearchInput(so, band);
    bl->addWidget(search_);
    column->addWidget(band);
    auto* listHost = new QWidget;
    list_ = new QVBoxLayout(listHost);
    list_->setContentsMargins(0, 0, 0, 0);
    CenteredScrollBodyOptions bo;
    bo.padding = QMargins(Spacing::lg, 0, Spacing::lg, Spacing::lg);
    column->addWidget(new CenteredScrollBody({listHost}, bo, body()), 1);

    SpeedDialFab::Options fab;
    fab.mainAction = [this] { detach(createVehicle(), this, QStringLiteral("VehicleSelection")); };
    fab.tagPrefix = QStringLiteral("fab_vehicle_selection_quick_add");
    setFloatingAction(new SpeedDialFab(std::move(fab)));

    rebuild();
    stream_ = deps_.repo.watchAllVehicles();
    QPointer<VehicleSelectionSheet> self(this);
    stream_.listen(
        [self](const std::vector<Vehicle>& vehicles) {
            if (!self || self->closed_) return;
            self->vehicles_ = vehicles;
            self->loading_ = false;
            self->rebuild();
        },
        [self](std::exception_ptr e) {
            debugLog(QStringLiteral("[VehicleSelection] vehicles: ") + errorText(e));
            if (!self || self->closed_) return;
            self->loading_ = false;
            self->rebuild();
        });
}

VehicleSelectionSheet::~VehicleSelectionSheet() {
    closed_ = true;
    stream_.cancel();
    if (searchController_) searchController_->close();
}

void VehicleSelectionSheet::setSort(const QString& sort) {
    sort_ = sort;
    sortMenu_->setCurrent(sort);
    rebuild();
}

void VehicleSelectionSheet::setQuery(const QString& text) {
    searchController_->setQuery(text);
    detach(searchController_->search(), this, QStringLiteral("VehicleSelection"));
}

void VehicleSelectionSheet::rebuild() {
    if (content_) {
        list_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    rows_.clear();
    shown_.clear();
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Spacing::sm);
    auto centred = [&](const QString& icon, const QString& text) {
        v->addStretch(1);
        v->addWidget(new IconView(icon, IconSize::hero, Palette::textMuted, content), 0, Qt::AlignHCenter);
        auto* label = new AppText(text, AppTextStyles::bodyMediumSecondary(), 0, content);
        label->setAlignment(Qt::AlignHCenter);
        v->addWidget(label);
        v->addStretch(1);
    };
    if (loading_) {
        v->addWidget(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke, content), 0, Qt::AlignCenter);
    } else if (vehicles_.empty()) {
        centred(QStringLiteral("directions_car"), tx("selection.no_vehicles"));
    } else {
        std::vector<Vehicle> kept;
        for (const Vehicle& ve : vehicles_)
            if (!clientId_ || ve.clientId == clientId_) kept.push_back(ve);
        kept = sortVehiclesForSelection(std::move(kept), sort_);
        std::vector<Vehicle> matched;
        for (const Vehicle& ve : kept)
            if (searchController_->matches(ve.id)) matched.push_back(ve);
        shown_ = searchController_->rankItems(matched, &vehicleSearchRecord);
        if (shown_.empty()) centred(QStringLiteral("search_off"), tx("common.no_results"));
        for (const Vehicle& ve : shown_) {
            auto* row = new VehicleListTile(
                ve, [this, ve] { pickVehicle(ve); }, {}, content);
            row->setFixedHeight(VehicleMetrics::listTileHeight);
            rows_ << row;
            v->addWidget(row);
        }
        v->addStretch(1);
    }
    content_ = content;
    list_->addWidget(content);
}

void VehicleSelectionSheet::pickVehicle(const Vehicle& vehicle) {
    if (QWidget* f = focusWidget()) f->clearFocus();
    TimerSource& timers = deps_.timers ? *deps_.timers : TimerSource::real();
    auto* holder = new PickTimer(this, timers.create());
    const QVariantMap result = vehicleSelectionResult(vehicle);
    holder->timer().start(std::chrono::milliseconds(ListMetrics::selectionCloseMs),
                          [self = QPointer<VehicleSelectionSheet>(this), result] {
                              if (self) self->closeWith(result);
                          });
}

void VehicleSelectionSheet::closeWith(const QVariantMap& result) {
    AppRouter* router = deps_.router;
    if (closed_ || !router || router->currentPage() != this || !router->canPop()) return;
    router->pop(result);
}

QCoro::Task<void> VehicleSelectionSheet::createVehicle() {
    QPointer<VehicleSelectionSheet> self(this);
    std::optional<QVariantMap> made;
    if (deps_.create) {
        QCoro::Task<std::optional<QVariantMap>> create = deps_.create(clientId_);
        made = co_await std::move(create);
    } else if (deps_.router) {
        std::optional<VehicleOwner> owner;
        if (clientId_) {
            // The preset owner is the page's client when it is still found.
            try {
                QCoro::Task<std::optional<Client>> read = ClientRepo::instance().getClient(*clientId_);
                const std::optional<Client> c = co_await std::move(read);
                if (c) owner = VehicleOwner{c->id, c->name};
            } catch (...) {
                debugLog(QStringLiteral("[VehicleSelection] Quick vehicle: müşteri okunamadı: ") +
                         errorText(std::current_exception()));
            }
        }
        if (!self) co_return;
        QCoro::Task<std::optional<QVariantMap>> open = openQuickVehicleSheet(this, owner, deps_.router, deps_.repo);
        made = co_await std::move(open);
    }
    if (!self || !made) co_return;
    Vehicle v;
    v.id = made->value(QStringLiteral("id")).toString();
    v.make = made->value(QStringLiteral("make")).toString();
    v.model = made->value(QStringLiteral("model")).toString();
    v.licensePlate = made->value(QStringLiteral("license_plate")).toString();
    const QVariant year = made->value(QStringLiteral("year"));
    if (year.isValid() && !year.isNull()) v.year = year.toLongLong();
    self->closeWith(vehicleSelectionResult(v));
}

QCoro::Task<std::optional<QVariantMap>> VehicleSelectionSheet::open(AppRouter& router,
                                                                    std::optional<QString> clientId) {
    QCoro::Task<std::optional<QVariant>> pushed = router.pushRoute(appPageRoute([clientId](AppRouter& r) -> QWidget* {
        Deps deps;
        deps.router = &r;
        return new VehicleSelectionSheet(clientId, deps);
    }));
    const std::optional<QVariant> value = co_await std::move(pushed);
    if (!value || !value->canConvert<QVariantMap>()) co_return std::nullopt;
    co_return value->toMap();
}

}  // namespace qw
