#pragma once
// The properties list: its query and list state, its ranking, its paged controllers, its body's
// layout, its empty views, its delete confirmation and its delete.
#include "core/enums.h"
#include "features/lists/list_actions.h"
#include "features/lists/list_state.h"
#include "features/lists/module_lists.h"
#include "features/records/property.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

namespace qw {

class PropertyRepo;

namespace lists {
struct PropertyListQuery {
    QString searchText;
    std::optional<QString> propertyType;
    PropertySort sort = PropertySort::recent;
    bool operator==(const PropertyListQuery&) const = default;
};
}  // namespace lists

struct PropertiesListValues {
    QString searchText;
    QString type = QStringLiteral("All");
    PropertySort sort = PropertySort::recent;
    bool operator==(const PropertiesListValues&) const = default;
};
using PropertiesListState = ListState<PropertiesListValues>;
// Type "All" is none.
lists::PropertyListQuery propertyListQueryOf(const PropertiesListValues& state);

RelevanceDescriptor propertySearchFields(const Property& property);

std::unique_ptr<PagedListController<Property>> propertiesListController(const lists::PropertyListQuery& q,
                                                                        const PropertyRepo& repo);
// Over the process-wide repository.
ListProvider<lists::PropertyListQuery, Property>& propertiesListProvider();

const ListBodyConfig& propertiesListBodyConfig();

DeleteConfirmation propertyDeleteConfirmation(const Property& property);
// The name of a property: its trimmed name, else the client name and the address joined by
// " - " (whichever exists when only one does).
QString propertyLabel(const QString& address, const QString& name, const QString& clientName);
// The label of a name sort by its position: 0 "common.sort_name_az", 1 "common.sort_name_za",
// any other "common.sort_recent".
QString nameSortLabel(int position);

ListEmptySpec propertiesEmptyView(const lists::PropertyListQuery& q);
std::optional<ListToast> propertyDeleteRefusal(const std::exception_ptr& error);

namespace PropertiesList {
QCoro::Task<void> deleteConfirmed(QPointer<QWidget> list, RecordOperation deleteProperty, QString propertyId);
}

}  // namespace qw
