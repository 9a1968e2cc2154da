/*
 * Lets the user pick one of a client's vehicles or properties, or add a new one. AssetPickerState
 * loads the client's records, reloads them when their table changes and narrows them by search; it
 * emits changed() after each step, and AssetPicker answers by rebuilding its rows from shown().
 * assetPickerPage() ties both to a quick-add flow. A tapped row and a newly saved record both end
 * in the same onPick callback, as a RecordRef.
 */
#include "features/jobs/asset_picker.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/label_text.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/table_watch.h"
#include "features/forms/quick_form_controls.h"
#include "features/lists/record_openers.h"
#include "features/lists/record_selection_page.h"
#include "features/records/vehicle.h"
#include "search/secici_arama.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/display/tile_pieces.h"
#include "ui/lists/search_input.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/sheet_metrics.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace SM = SheetMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

QString kindIcon(AssetKind kind) {
    return kind == AssetKind::vehicle ? QStringLiteral("directions_car") : QStringLiteral("business");
}

// A missing key and a null value both give an empty string, so callers need not check which fields
// a saved record has.
QString mapText(const QVariantMap& map, const char* key) {
    const QVariant v = map.value(QString::fromLatin1(key));
    return v.isNull() ? QString() : v.toString();
}

// A full-form opener bound to the pick its saved record becomes.
std::function<void(QObject*)> withPick(std::function<void(QObject*, std::function<void(QVariantMap)>)> full,
                                       std::function<void(QVariantMap)> picked) {
    // An empty opener stays empty instead of being wrapped, so the receiver can still tell that
    // there is no full form.
    if (!full) return {};
    return [full, picked](QObject* state) { full(state, picked); };
}

// Sorts by last change, or by creation where a record was never changed. One created on day 1 and
// changed on day 5 comes before one created on day 4. Ties keep their incoming order.
template <class T> void newestChangeFirst(std::vector<T>& records) {
    std::stable_sort(records.begin(), records.end(), [](const T& a, const T& b) {
        return b.updatedAt.value_or(b.createdAt) < a.updatedAt.value_or(a.createdAt);
    });
}

}  // namespace

// Takes the list by value because it is sorted in place. The client fields stay empty here;
// assetOptionOfSaved() fills them for a new record.
std::vector<RecordRef> vehicleAssetOptions(std::vector<Vehicle> vehicles) {
    newestChangeFirst(vehicles);
    std::vector<RecordRef> out;
    out.reserve(vehicles.size());
    for (const Vehicle& v : vehicles)
        out.push_back({v.id,
                       vehicleLabel(v.make, v.model, v.licensePlate, v.year ? QString::number(*v.year) : QString()),
                       {},
                       {}});
    return out;
}

std::vector<RecordRef> propertyAssetOptions(std::vector<Property> properties) {
    newestChangeFirst(properties);
    std::vector<RecordRef> out;
    out.reserve(properties.size());
    for (const Property& p : properties) out.push_back({p.id, joinWithDash(p.address, p.name), {}, {}});
    return out;
}

// Builds the label with the same helpers as the lists above, so a record just saved reads the same
// as it would in the picker.
RecordRef assetOptionOfSaved(AssetKind kind, const QVariantMap& saved) {
    RecordRef r;
    r.id = mapText(saved, "id");
    r.label = kind == AssetKind::vehicle ? vehicleLabel(mapText(saved, "make"), mapText(saved, "model"),
                                                        mapText(saved, "license_plate"), mapText(saved, "year"))
                                         : joinWithDash(mapText(saved, "address"), mapText(saved, "name"));
    r.clientId = mapText(saved, "client_id");
    r.clientName = mapText(saved, "client_name");
    return r;
}

// ---------------------------------------------------------------------------

AssetPickerState::AssetPickerState(AssetKind kind, ClientRef client, Deps deps, QObject* parent)
    : QObject(parent), kind_(kind), client_(std::move(client)), deps_(std::move(deps)) {
    QPointer<AssetPickerState> self(this);
    // An explicitly given database wins; otherwise it comes from the repository of the kind being
    // picked. Both the search and the reload below watch this one.
    AppDatabase& db = deps_.database                ? *deps_.database
                      : kind_ == AssetKind::vehicle ? deps_.vehicles.database()
                                                    : deps_.properties.database();
    const QString table = kind_ == AssetKind::vehicle ? QStringLiteral("vehicles") : QStringLiteral("properties");
    search_ = std::make_unique<SeciciArama>(
        [self](const QString& query) -> QCoro::Task<QSet<QString>> {
            // The search can call back after the picker is gone. It then gets an empty set, and no
            // member is read.
            if (!self) co_return QSet<QString>();
            const AssetKind kind = self->kind_;
            // A supplied search function replaces the repository search for both kinds.
            if (self->deps_.searchIds) {
                QCoro::Task<QSet<QString>> found = self->deps_.searchIds(kind, query);
                co_return co_await std::move(found);
            }
            // Copies: the searches hold their repository while the picker may go away.
            if (kind == AssetKind::vehicle) {
                const VehicleRepo vehicles = self->deps_.vehicles;
                QCoro::Task<QSet<QString>> found = idsOfFound(searchVehicles(vehicles, query));
                co_return co_await std::move(found);
            }
            const PropertyRepo properties = self->deps_.properties;
            QCoro::Task<QSet<QString>> found = idsOfFound(findPropertiesByText(properties, query));
            co_return co_await std::move(found);
        },
        [self] {
            if (self) emit self->changed();
        },
        QStringList{table}, tableChangeSubscriber(db));
    // The search has its own subscription to the table, but the list of options is separate and
    // has to be reloaded here. Changes to other tables are ignored.
    connect(&db, &AppDatabase::tablesUpdated, this, [this, table](const QSet<QString>& tables) {
        if (tables.contains(table)) detach(loadAssets(), this, QStringLiteral("AssetPicker"));
    });
    // The first load starts at once and runs on its own. Until it ends options_ has no value,
    // which the widget shows as a spinner.
    detach(loadAssets(), this, QStringLiteral("AssetPicker"));
}

AssetPickerState::~AssetPickerState() {
    // Closed explicitly so the search is shut down before the members go.
    if (search_) search_->close();
}

QCoro::Task<void> AssetPickerState::loadAssets() {
    QPointer<AssetPickerState> self(this);
    // Numbers each load so that only the newest may publish. If a table change starts load 2 while
    // load 1 is waiting, load 1 finds 1 != 2 and drops its result.
    const int load = ++loads_;
    const AssetKind kind = kind_;
    const QString clientId = client_.id;
    try {
        std::vector<RecordRef> options;
        if (deps_.load) {
            QCoro::Task<std::vector<RecordRef>> read = deps_.load(kind, clientId);
            options = co_await std::move(read);
        } else if (kind == AssetKind::vehicle) {
            QCoro::Task<std::vector<Vehicle>> read = deps_.vehicles.vehiclesOfClient(clientId);
            options = vehicleAssetOptions(co_await std::move(read));
        } else {
            QCoro::Task<std::vector<Property>> read = deps_.properties.propertiesOfClient(clientId);
            options = propertyAssetOptions(co_await std::move(read));
        }
        // The pointer has to be tested first, since loads_ is itself a member. The same order
        // holds in the handler below.
        if (!self || load != self->loads_) co_return;
        self->options_ = std::move(options);
        emit self->changed();
    } catch (...) {
        debugLog(QStringLiteral("Asset picker load error: ") + errorText(std::current_exception()));
        // Only a first load that failed stops the progress line; a later one keeps what is shown.
        if (!self || load != self->loads_ || self->options_) co_return;
        // An empty list is not the same as no value: it ends the spinner and lets the "nothing
        // here" text and the add button appear.
        self->options_ = std::vector<RecordRef>();
        emit self->changed();
    }
}

void AssetPickerState::setQuery(const QString& text) { search_->setQuery(text); }

// Before the first load this is empty. Without a search it gives the first kAssetPickerFirst
// options in load order, or all of them if there are fewer.
std::vector<RecordRef> AssetPickerState::shown() const {
    if (!options_) return {};
    if (!search_->isActive()) {
        const auto first = options_->begin() + std::min<qsizetype>(kAssetPickerFirst, qsizetype(options_->size()));
        return std::vector<RecordRef>(options_->begin(), first);
    }
    // The search hits are used as a filter over the loaded options, so a match that is not among
    // this client's records does not appear. There is no limit on the count here.
    std::vector<RecordRef> matched;
    for (const RecordRef& r : *options_)
        if (search_->matches(r.id)) matched.push_back(r);
    // Ranking goes by the label alone, which is the text the user sees on the row.
    return search_->rankItems(matched, [](const RecordRef& r) {
        RelevanceDescriptor d;
        d.title = r.label;
        return d;
    });
}

// ---------------------------------------------------------------------------

AssetPickerTile::AssetPickerTile(const QString& icon, const QString& label, std::function<void()> onTap,
                                 QWidget* parent)
    : PaintedControl(parent) {
    setObjectName(QStringLiteral("assetOptionTile"));
    setOnTap(std::move(onTap));
    // Makes Qt repaint the tile when the pointer enters or leaves; paintBox() depends on that for
    // its hover fill.
    setAttribute(Qt::WA_Hover);
    setAccessibleName(label);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    h->setSpacing(Spacing::md);
    h->addWidget(new GradientIconTile(icon, Palette::primary(), GradientIconTile::compact, this));
    // The stretch of 1 gives the label all spare width and pushes the chevron to the right edge.
    h->addWidget(new AppText(label, AppTextStyles::bodyMediumStrong(), 2, this), 1);
    h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textMuted, this));
}

// Has to stay the same radius that paintBox() draws with, or the control's shape and its border
// would differ.
CornerRadii AssetPickerTile::boxRadius() const { return CornerRadii::all(SM::tileRadius); }

void AssetPickerTile::paintBox(QPainter& p, const QRectF& box) {
    p.setPen(QPen(Palette::border(), 1));
    p.setBrush(underMouse() ? QBrush(Palette::raised()) : QBrush(Qt::NoBrush));
    // Moved in by half a pixel on each side so that the 1-pixel border falls inside the box and is
    // not cut off.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), SM::tileRadius, SM::tileRadius);
}

AssetPicker::AssetPicker(AssetPickerState* state, std::function<void(RecordRef)> onPick, std::function<void()> onNew,
                         QWidget* parent)
    : QuickPickerList(
          [this](const QString& t) {
              // This callback is handed to the base class before state_ is initialised, so it must
              // not be called while the base is being constructed. Typing comes later, when state_
              // is set.
              if (state_) state_->setQuery(t);
          },
          parent),
      state_(state),
      onPick_(std::move(onPick)) {
    setObjectName(QStringLiteral("assetPicker"));
    // Without a state the button falls back to the vehicle wording, and rebuild() leaves the list
    // empty.
    const bool vehicle = !state || state->kind() == AssetKind::vehicle;
    new_ =
        new QuickAddLaterButton(QStringLiteral("add"), tx(vehicle ? "vehicles.new_vehicle" : "properties.new_property"),
                                std::move(onNew), true, this);
    new_->setObjectName(QStringLiteral("assetPickerNew"));
    layout()->addWidget(new_);
    if (state) connect(state, &AssetPickerState::changed, this, [this] { rebuild(); });
    // Shows the current state straight away; a load that finished before this widget was made will
    // not signal again.
    rebuild();
}

void AssetPicker::rebuild() {
    // The rows are rebuilt from scratch on each change, so the old ones have to go before any of
    // the returns below.
    clearRows();
    if (!state_) return;
    searchField()->setVisible(state_->searchOffered());
    // Until the first load ends the progress indicator is all there is.
    new_->setVisible(state_->options().has_value());
    if (!state_->options()) {
        rows()->addWidget(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke), 0, Qt::AlignCenter);
        return;
    }
    const std::vector<RecordRef> shown = state_->shown();
    const bool vehicle = state_->kind() == AssetKind::vehicle;
    // Two kinds of empty: a client with no records gets the text for the kind, while a search that
    // matched none of them gets "no results".
    if (shown.empty())
        rows()->addWidget(new AppText(state_->options()->empty()
                                          ? tx(vehicle ? "selection.no_vehicles" : "selection.no_properties")
                                          : tx("common.no_results"),
                                      AppTextStyles::mutedBodyStyle(), 0));
    QPointer<AssetPicker> self(this);
    // Each tile keeps its own copy of the record, because the list it came from ends with this
    // call.
    for (const RecordRef& r : shown)
        rows()->addWidget(new AssetPickerTile(kindIcon(state_->kind()), r.label, [self, r] {
            if (self && self->onPick_) self->onPick_(r);
        }));
    updateGeometry();
}

QuickAddPage assetPickerPage(QuickAddFlow* flow, QWidget* context, AssetKind kind, ClientRef client,
                             std::function<void(RecordRef)> onPick, AssetPickerState::Deps deps) {
    QPointer<QuickAddFlow> f(flow);
    QPointer<QWidget> ctx(context);
    // Owned by the flow and not by the widget, so the loaded options and the search outlive any
    // one page body.
    auto* state = new AssetPickerState(kind, client, deps, flow);
    QPointer<AssetPickerState> s(state);
    QuickAddPage page;
    page.icon = kindIcon(kind);
    page.title = tx(kind == AssetKind::vehicle ? "vehicles.select_vehicle" : "properties.select_property");
    page.subtitle = client.name;
    // Builds the page's widget on demand. It captures guarded pointers, and AssetPicker copes with
    // a null state, so a late call finds nothing dangling.
    page.body = [f, ctx, s, kind, client, onPick, deps]() -> QWidget* {
        // Turns the saved record's map into the same RecordRef a tapped row gives, so the caller
        // sees no difference between old and new assets.
        const auto picked = [kind, onPick](QVariantMap saved) {
            if (onPick) onPick(assetOptionOfSaved(kind, saved));
        };
        return new AssetPicker(s, onPick, [f, ctx, kind, client, picked, deps] {
            if (!f) return;
            // The quick form of the kind over the picker; what it saves is the pick.
            const bool vehicle = kind == AssetKind::vehicle;
            const RecordOpenKind form = vehicle ? RecordOpenKind::vehicle : RecordOpenKind::property;
            RecordOpenArgs args;
            args.clientId = client.id;
            args.clientName = client.name;
            // The repository is passed as std::any, so its type has to match the form kind chosen
            // above.
            args.repo = vehicle ? std::any(deps.vehicles) : std::any(deps.properties);
            // The quick form and the full form both get the same pick callback, so the new record
            // is chosen whichever of them saves it.
            f->push(quickRecordPage(form, f, ctx, newQuickRecordState(form, std::move(args), f), picked,
                                    withPick(vehicle ? deps.fullForms.vehicle : deps.fullForms.property, picked)));
        });
    };
    return page;
}

}  // namespace qw
