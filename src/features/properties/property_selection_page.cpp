/*
 * Lists the properties of one client, or of all clients when none is given, and closes with a
 * small map describing the chosen one. The constructor starts following the property records, and
 * fillList rebuilds the rows from them by narrowing to the client, sorting and then applying the
 * search. A tap on a row and a property made in the quick sheet both end in a map with the same
 * four keys, so the form that opened the page need not know which way was taken.
 */
#include "features/properties/property_selection_page.h"

#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/clients/client_repo.h"
#include "features/properties/property_list_query.h"
#include "features/properties/property_selection_tile.h"
#include "features/properties/quick_property_form.h"
#include "search/secici_arama.h"
#include "ui/app_router.h"
#include "ui/style/property_style.h"

#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Lower case on both sides makes the name orders ignore case.
QString sortKeyOf(const Property& p) { return p.name.toLower(); }

// A property that was never updated is placed by its creation time.
qint64 changedOf(const Property& p) { return (p.updatedAt ? *p.updatedAt : p.createdAt).microsSinceEpoch(); }

}  // namespace

// The list is taken by value, so the caller's own order is untouched. The sorts are stable:
// properties with equal keys keep the order they came in, for example all those of one type under
// "type".
std::vector<Property> sortPropertiesForSelection(std::vector<Property> properties, const QString& sort) {
    if (sort == QLatin1String("za")) {
        // Swapping the operands gives the descending order; reversing an ascending list instead
        // would also turn round properties with equal names.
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
    // QVariant can also convert a single string to a list, so a plain text is ruled out by its
    // type and gives no units.
    if (listed.canConvert<QStringList>() && listed.typeId() != QMetaType::QString)
        for (const QString& u : listed.toStringList())
            if (!u.isEmpty()) units << u;
    QVariantMap m;
    m[QStringLiteral("id")] = created.value(QStringLiteral("id")).toString();
    m[QStringLiteral("info")] = propertyInfoText(created.value(QStringLiteral("name")).toString(),
                                                 created.value(QStringLiteral("address")).toString());
    m[QStringLiteral("units")] = units;
    bool whole = false;
    // A missing or unreadable unit_count falls back to the number of names that are not empty:
    // units {"A", "", "B"} without a count give 2, while a count of 5 stays 5.
    const qint64 count = created.value(QStringLiteral("unit_count")).toLongLong(&whole);
    m[QStringLiteral("unitCount")] =
        created.contains(QStringLiteral("unit_count")) && whole ? count : qint64(units.size());
    return m;
}

QCoro::Task<QSet<QString>> searchPropertyIds(PropertyRepo repo, QString query) {
    QCoro::Task<QSet<QString>> ids = idsOfFound(findPropertiesByText(repo, query));
    co_return co_await std::move(ids);
}

namespace {

// Collects what the shared selection page needs to act as a property page: texts, tags, the sort
// choices and the search function.
RecordSelectionPage::Setup setupFor(const PropertySelectionPage::Deps& deps) {
    RecordSelectionPage::Setup s;
    s.title = tx("properties.select_property");
    s.objectName = QStringLiteral("propertySelectionPage");
    // The first text of each pair is the value sortPropertiesForSelection compares with, so a new
    // order needs a branch there too, or it sorts as "az".
    s.sorts = {{QStringLiteral("az"), QStringLiteral("common.sort_name_az")},
               {QStringLiteral("za"), QStringLiteral("common.sort_name_za")},
               {QStringLiteral("recent"), QStringLiteral("common.sort_recent")},
               {QStringLiteral("type"), QStringLiteral("selection.sort_type")}};
    // The starting order has to be one of the values listed in sorts.
    s.sort = QStringLiteral("recent");
    s.fabTag = QStringLiteral("fab_property_selection_quick_add");
    s.tag = QStringLiteral("PropertySelection");
    s.clientReadFailedLog = QStringLiteral("Quick property: müşteri okunamadı: ");
    s.readClient = [](QString id) { return ClientRepo::instance().getClient(std::move(id)); };
    s.takeDeps(deps, QStringLiteral("properties"), &searchPropertyIds);
    return s;
}

}  // namespace

PropertySelectionPage::PropertySelectionPage(std::optional<QString> clientId, Deps deps, QWidget* parent)
    : RecordSelectionPageOf(std::move(clientId), setupFor(deps), deps, parent) {
    followAll(&PropertyRepo::watchAllProperties, QStringLiteral("properties"));
}

bool PropertySelectionPage::fillList(QVBoxLayout* column, QWidget* content) {
    shown_.clear();
    std::vector<Property> kept;
    // An absent or empty client id lets every property through. Otherwise two optionals are
    // compared, so a property without a client never matches.
    for (const Property& p : records_)
        if (!clientId_ || clientId_->isEmpty() || p.clientId == clientId_) kept.push_back(p);
    kept = sortPropertiesForSelection(std::move(kept), sort());
    // Sorting comes before this call, which gets the search fields and returns the properties that
    // are given rows.
    shown_ = shownOf(kept, &propertySearchFields, column, content);
    // The tap handler captures its own copy of the property, because shown_ is cleared and filled
    // anew on the next run and a reference into it would dangle.
    for (const Property& p : shown_)
        addRow(column, new PropertySelectionTile(
                           p, propertyTypeIcon(p.propertyType), propertyTypeColor(p.propertyType),
                           [this, p] { pickProperty(p); }, content));
    return true;
}

void PropertySelectionPage::pickProperty(const Property& property) {
    closeAfterPick(propertySelectionResult(property));
}

// The sheet opens with the owner handed to the lambda, which may be none, and its map goes through
// propertySelectionResultOf to get the same shape as a picked property.
QCoro::Task<void> PropertySelectionPage::createProperty() {
    return createAndClose<ClientRef>(
        deps_.create,
        [this](std::optional<ClientRef> owner) {
            return showQuickAddPropertySheet(this, owner, deps_.router, deps_.repo);
        },
        &propertySelectionResultOf);
}

QCoro::Task<std::optional<QVariantMap>> PropertySelectionPage::open(AppRouter& router,
                                                                    std::optional<QString> clientId) {
    return pushFor<PropertySelectionPage>(router, std::move(clientId));
}

}  // namespace qw
