#include "features/properties/property_selection_page.h"

#include "core/async.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/lists/module_lists.h"
#include "features/properties/property_selection_tile.h"
#include "features/properties/quick_property_form.h"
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
#include "ui/style/property_style.h"

#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

QString sortKeyOf(const Property& p) { return p.name.toLower(); }

qint64 changedOf(const Property& p) { return (p.updatedAt ? *p.updatedAt : p.createdAt).microsSinceEpoch(); }

// The page's close timer lives as long as the page.
class PickTimer : public QObject {
public:
    PickTimer(QObject* owner, std::unique_ptr<Timer> timer) : QObject(owner), timer_(std::move(timer)) {}
    Timer& timer() { return *timer_; }

private:
    std::unique_ptr<Timer> timer_;
};

}  // namespace

std::vector<Property> sortPropertiesForSelection(std::vector<Property> properties, const QString& sort) {
    if (sort == QLatin1String("za")) {
        std::stable_sort(properties.begin(), properties.end(),
                         [](const Property& a, const Property& b) { return sortKeyOf(b) < sortKeyOf(a); });
    } else if (sort == QLatin1String("recent")) {
        std::stable_sort(properties.begin(), properties.end(),
                         [](const Property& a, const Property& b) { return changedOf(a) > changedOf(b); });
    } else if (sort == QLatin1String("type")) {
        std::stable_sort(properties.begin(), properties.end(),
                         [](const Property& a, const Property& b) { return a.propertyType < b.propertyType; });
    } else {
        std::stable_sort(properties.begin(), properties.end(),
                         [](const Property& a, const Property& b) { return sortKeyOf(a) < sortKeyOf(b); });
    }
    return properties;
}

QVariantMap propertySelectionResult(const Property& p) {
    QVariantMap m;
    m[QStringLiteral("id")] = p.id;
    m[QStringLiteral("info")] = propertyInfoText(p.name, p.address);
    m[QStringLiteral("unitCount")] = p.unitCount;
    m[QStringLiteral("units")] = p.units;
    return m;
}

QVariantMap propertySelectionResultOf(const QVariantMap& created) {
    QStringList units;
    const QVariant listed = created.value(QStringLiteral("units"));
    if (listed.canConvert<QStringList>() && listed.typeId() != QMetaType::QString)
        for (const QString& u : listed.toStringList())
            if (!u.isEmpty()) units << u;
    QVariantMap m;
    m[QStringLiteral("id")] = created.value(QStringLiteral("id")).toString();
    m[QStringLiteral("info")] = propertyInfoText(created.value(QStringLiteral("name")).toString(),
                                                 created.value(QStringLiteral("address")).toString());
    m[QStringLiteral("units")] = units;
    bool whole = false;
    const qint64 count = created.value(QStringLiteral("unit_count")).toLongLong(&whole);
    m[QStringLiteral("unitCount")] =
        created.contains(QStringLiteral("unit_count")) && whole ? count : qint64(units.size());
    return m;
}

QCoro::Task<QSet<QString>> searchPropertyIds(PropertyRepo repo, QString query) {
    QCoro::Task<std::vector<Property>> found = findPropertiesByText(repo, query);
    const std::vector<Property> properties = co_await std::move(found);
    QSet<QString> ids;
    for (const Property& p : properties) ids.insert(p.id);
    co_return ids;
}

PropertySelectionPage::PropertySelectionPage(std::optional<QString> clientId, Deps deps, QWidget* parent)
    : AppScaffold(tx("properties.select_property"), new QWidget, parent),
      clientId_(std::move(clientId)),
      deps_(std::move(deps)) {
    setObjectName(QStringLiteral("propertySelectionPage"));
    const PropertyRepo repo = deps_.repo;
    searchController_ =
        std::make_unique<SeciciArama>([repo](const QString& query) { return searchPropertyIds(repo, query); },
                                      [this] {
                                          if (!closed_) rebuild();
                                      });

    QList<ListSortEntry> sorts{{QStringLiteral("az"), QStringLiteral("common.sort_name_az")},
                               {QStringLiteral("za"), QStringLiteral("common.sort_name_za")},
                               {QStringLiteral("recent"), QStringLiteral("common.sort_recent")},
                               {QStringLiteral("type"), QStringLiteral("selection.sort_type")}};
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
    fab.mainAction = [this] { detach(createProperty(), this, QStringLiteral("PropertySelection")); };
    fab.tagPrefix = QStringLiteral("fab_property_selection_quick_add");
    setFloatingAction(new SpeedDialFab(std::move(fab)));

    rebuild();
    stream_ = deps_.repo.watchAllProperties();
    QPointer<PropertySelectionPage> self(this);
    stream_.listen(
        [self](const std::vector<Property>& properties) {
            if (!self || self->closed_) return;
            self->properties_ = properties;
            self->loading_ = false;
            self->rebuild();
        },
        [self](std::exception_ptr e) {
            debugLog(QStringLiteral("[PropertySelection] properties: ") + errorText(e));
            if (!self || self->closed_) return;
            self->loading_ = false;
            self->rebuild();
        });
}

PropertySelectionPage::~PropertySelectionPage() {
    closed_ = true;
    stream_.cancel();
    if (searchController_) searchController_->close();
}

void PropertySelectionPage::setSort(const QString& sort) {
    sort_ = sort;
    sortMenu_->setCurrent(sort);
    rebuild();
}

void PropertySelectionPage::setQuery(const QString& text) {
    searchController_->setQuery(text);
    detach(searchController_->search(), this, QStringLiteral("PropertySelection"));
}

void PropertySelectionPage::rebuild() {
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
    } else {
        std::vector<Property> kept;
        for (const Property& p : properties_)
            if (!clientId_ || clientId_->isEmpty() || p.clientId == clientId_) kept.push_back(p);
        kept = sortPropertiesForSelection(std::move(kept), sort_);
        std::vector<Property> matched;
        for (const Property& p : kept)
            if (searchController_->matches(p.id)) matched.push_back(p);
        shown_ = searchController_->rankItems(matched, &propertySearchFields);
        if (shown_.empty()) centred(QStringLiteral("search_off"), tx("common.no_results"));
        for (const Property& p : shown_) {
            auto* row = new PropertySelectionTile(
                p, propertyTypeIcon(p.propertyType), propertyTypeColor(p.propertyType), [this, p] { pickProperty(p); },
                content);
            rows_ << row;
            v->addWidget(row);
        }
        v->addStretch(1);
    }
    content_ = content;
    list_->addWidget(content);
}

void PropertySelectionPage::pickProperty(const Property& property) {
    if (QWidget* f = focusWidget()) f->clearFocus();
    TimerSource& timers = deps_.timers ? *deps_.timers : TimerSource::real();
    auto* holder = new PickTimer(this, timers.create());
    const QVariantMap result = propertySelectionResult(property);
    holder->timer().start(std::chrono::milliseconds(ListMetrics::selectionCloseMs),
                          [self = QPointer<PropertySelectionPage>(this), result] {
                              if (self) self->closeWith(result);
                          });
}

void PropertySelectionPage::closeWith(const QVariantMap& result) {
    AppRouter* router = deps_.router;
    if (closed_ || !router || router->currentPage() != this || !router->canPop()) return;
    router->pop(result);
}

QCoro::Task<void> PropertySelectionPage::createProperty() {
    QPointer<PropertySelectionPage> self(this);
    std::optional<QVariantMap> made;
    if (deps_.create) {
        QCoro::Task<std::optional<QVariantMap>> create = deps_.create(clientId_);
        made = co_await std::move(create);
    } else if (deps_.router) {
        std::optional<PropertyOwner> owner;
        if (clientId_ && !clientId_->isEmpty()) {
            // The preset owner is the page's client when it is still found.
            try {
                QCoro::Task<std::optional<Client>> read = ClientRepo::instance().getClient(*clientId_);
                const std::optional<Client> c = co_await std::move(read);
                if (c) owner = PropertyOwner{c->id, c->name};
            } catch (...) {
                debugLog(QStringLiteral("Quick property: müşteri okunamadı: ") + errorText(std::current_exception()));
            }
        }
        if (!self) co_return;
        QCoro::Task<std::optional<QVariantMap>> open = showQuickAddPropertySheet(this, owner, deps_.router, deps_.repo);
        made = co_await std::move(open);
    }
    if (!self || !made) co_return;
    self->closeWith(propertySelectionResultOf(*made));
}

QCoro::Task<std::optional<QVariantMap>> PropertySelectionPage::open(AppRouter& router,
                                                                    std::optional<QString> clientId) {
    QCoro::Task<std::optional<QVariant>> pushed = router.pushRoute(appPageRoute([clientId](AppRouter& r) -> QWidget* {
        Deps deps;
        deps.router = &r;
        return new PropertySelectionPage(clientId, deps);
    }));
    const std::optional<QVariant> value = co_await std::move(pushed);
    if (!value || !value->canConvert<QVariantMap>()) co_return std::nullopt;
    co_return value->toMap();
}

}  // namespace qw
