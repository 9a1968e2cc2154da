#pragma once
// The page on which a form picks one of a client's properties: the user's properties narrowed
// to the client, in one of four orders, found by a search; a tap, or a property created on the
// spot, closes it with {"id", "info", "unitCount", "units"}.
#include "features/lists/record_selection_page.h"
#include "features/properties/property_repo.h"
#include "search/relevance.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qw {

class AppRouter;
class TimerSource;

// The orders of the page: "az", "za", "recent", "type" (any other value sorts as "az").
std::vector<Property> sortPropertiesForSelection(std::vector<Property> properties, const QString& sort);
// {"id", "info", "unitCount", "units"}: the property, its name and address joined by " - ", its units.
QVariantMap propertySelectionResult(const Property& property);
// The page's result for a property the quick sheet created, from the sheet's map.
QVariantMap propertySelectionResultOf(const QVariantMap& created);
// Property ids whose fields match the query (no row limit); empty when nobody is signed in.
QCoro::Task<QSet<QString>> searchPropertyIds(PropertyRepo repo, QString query);

class PropertySelectionPage : public RecordSelectionPageOf<Property, PropertyRepo> {
    Q_OBJECT
public:
    PropertySelectionPage(std::optional<QString> clientId, Deps deps, QWidget* parent = nullptr);

    void pickProperty(const Property& property);
    QCoro::Task<void> createProperty();

    // Pushes the page; completes with its result, or none when it is left.
    static QCoro::Task<std::optional<QVariantMap>> open(AppRouter& router, std::optional<QString> clientId);

private:
    bool fillList(QVBoxLayout* column, QWidget* content) override;
    QCoro::Task<void> createRecord() override { return createProperty(); }
};

}  // namespace qw
