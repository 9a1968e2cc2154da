/*
 * Carries the choices made in the properties list to the rows it shows. The list values become a
 * query, and the query feeds a controller that reads rows from the repository up to a limit and
 * ranks them by the fields given here. The same query later picks the empty view, so both must
 * agree on what counts as a filter. Deleting builds its question from the property's label and
 * turns a refusal because of jobs into a toast.
 */
#include "features/properties/property_list_query.h"

#include "core/errors.h"
#include "features/properties/property_repo.h"
#include "ui/style/list_metrics.h"

namespace qw {

namespace LM = ListMetrics;

lists::PropertyListQuery propertyListQueryOf(const PropertiesListValues& s) {
    lists::PropertyListQuery q;
    q.searchText = s.searchText;
    // "All" leaves the type unset, not stored as text: a stored "All" would be passed on as a type
    // to match and would make propertiesEmptyView treat the list as filtered.
    if (s.type != QLatin1String("All")) q.propertyType = s.type;
    q.sort = s.sort;
    return q;
}

RelevanceDescriptor propertySearchFields(const Property& p) {
    return {humanizeKey(p.name), joinLabels({p.address, p.clientName.value_or(QString())}),
            lastChangeOf(p.createdAt, p.updatedAt)};
}

// The fetch copies its repository: a controller may outlive the caller's reference.
std::unique_ptr<PagedListController<Property>> propertiesListController(const lists::PropertyListQuery& q,
                                                                        const PropertyRepo& repo) {
    return listControllerOf<Property>(q.searchText, &propertySearchFields, [q, repo](qint64 limit) {
        return repo.watchProperties(limit, searchTextOf(q.searchText), q.sort, q.propertyType);
    });
}

ListProvider<lists::PropertyListQuery, Property>& propertiesListProvider() {
    return processListProvider(&propertiesListController);
}

const ListBodyConfig& propertiesListBodyConfig() {
    static const ListBodyConfig config{
        "properties",
        320,
        3,
        {LM::listHeaderPadH, LM::listGridPadTop, LM::listHeaderPadH, LM::listGridPadBottom},
        LM::propertyTileHeight};
    return config;
}

QString propertyLabel(const QString& address, const QString& name, const QString& clientName) {
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty()) return trimmed;
    // With a blank name, client "Ann" and address "1 Elm St" give "Ann - 1 Elm St"; if the client
    // is blank too, only "1 Elm St" is left, and three blanks give an empty string.
    QStringList parts;
    if (!clientName.trimmed().isEmpty()) parts << clientName.trimmed();
    if (!address.trimmed().isEmpty()) parts << address.trimmed();
    return parts.join(QStringLiteral(" - "));
}

QString nameSortLabel(int position) {
    if (position == 0) return QStringLiteral("common.sort_name_az");
    if (position == 1) return QStringLiteral("common.sort_name_za");
    return QStringLiteral("common.sort_recent");
}

DeleteConfirmation propertyDeleteConfirmation(const Property& p) {
    return {QStringLiteral("properties.delete_title"), QStringLiteral("properties.delete_confirm"),
            propertyLabel(p.address, p.name, p.clientName.value_or(QString()))};
}

ListEmptySpec propertiesEmptyView(const lists::PropertyListQuery& q) {
    using Style = ListEmptySpec::TitleStyle;
    // A type filter counts even without search text, so a type with no hits shows "no results" and
    // not the view for a list without properties.
    if (listSearching(q.searchText) || q.propertyType) {
        ListEmptySpec s = ListEmptySpec::noResults(QStringLiteral("common.no_results"), Style::titleLarge);
        s.iconSize = LM::emptyIconLarge;
        s.titleMuted = true;
        s.subtitleKey = QStringLiteral("common.try_different_search");
        return s;
    }
    ListEmptySpec s = listEmptySquare("home_work", "properties.empty_title", "properties.empty_subtitle");
    s.titleStyle = Style::headlineSmall;
    return s;
}

std::optional<ListToast> propertyDeleteRefusal(const std::exception_ptr& error) {
    // The property message names no number, unlike the vehicle one.
    return listRefusalOf<PropertyHasJobsException>(error, [](const PropertyHasJobsException&) {
        return ListToast{QStringLiteral("properties.cannot_delete_with_jobs"), {}};
    });
}

QCoro::Task<void> PropertiesList::deleteConfirmed(QPointer<QWidget> list, RecordOperation deleteProperty,
                                                  QString propertyId) {
    // The QPointer turns null if the list widget is destroyed while the delete is still running.
    QCoro::Task<void> run = deleteFromList(list, std::move(deleteProperty), std::move(propertyId),
                                           "properties.delete_success", &propertyDeleteRefusal);
    co_await std::move(run);
}

}  // namespace qw
