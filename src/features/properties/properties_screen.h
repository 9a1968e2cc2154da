#pragma once
// The properties module's list screen on "/properties": the header band with the search field,
// the sort menu and the type chips from the user's property types; the count card and the
// tiles of the user's properties, page by page; the add button; the properties tour and its
// chaining to the add-property tour.
#include "core/enums.h"
#include "features/framework/screen_tour.h"
#include "features/lists/list_state.h"
#include "features/lists/record_list_body.h"
#include "features/lists/record_list_screen.h"
#include "features/onboarding/tour_runner.h"
#include "features/properties/property_list_query.h"
#include "features/properties/property_repo.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class CollapsibleSection;
class ListCountCard;
class ListSortMenu;
class LiveCount;
class OptionChip;
class SettingFeed;
class SpeedDialFab;
class StuckRecordsProvider;

inline const QString kPropertyAddTour = QStringLiteral("properties_add");
// What the type filter holds when it lets every type through.
inline const QString kAllPropertyTypes = QStringLiteral("All");

// The type chips' entries: "All" ("properties.filter_all") first, then each type translated
// (the built-in types are translation keys; the user's own show as typed).
struct PropertyTypeChip {
    QString label;
    QString value;  // what a tap writes into the type filter
};
QList<PropertyTypeChip> propertyTypeChips(const QStringList& types);

// The properties list body: the count card (folded away while the search has focus) over the
// properties as tiles of the list state's query; a tap opens the property, a long press asks
// to delete it.
class PropertiesListBody
    : public RecordListBody<Property, lists::PropertyListQuery, PropertiesListValues, PropertyRepo> {
public:
    explicit PropertiesListBody(Deps deps, QWidget* parent = nullptr);
    ~PropertiesListBody() override;

    ListCountCard* countCard() const { return countCard_; }
    LiveCount* count() const { return count_; }
    QCoro::Task<void> requestDelete(Property property) override;

private:
    void followQuery();

    LiveCount* count_;
    ListCountCard* countCard_;
};

namespace PropertiesTourKeys {
inline const QString search = QStringLiteral("propertiesSearch");
inline const QString sort = QStringLiteral("propertiesSort");
inline const QString typeFilter = QStringLiteral("propertiesTypeFilter");
inline const QString add = QStringLiteral("propertiesAdd");
}  // namespace PropertiesTourKeys

QList<TourStep> propertiesTourSteps();

class PropertiesScreen : public RecordListScreen<PropertiesListValues> {
    Q_OBJECT
public:
    struct Deps {
        PropertiesListBody::Deps body;
        std::function<void(const QString& location)> go;
        // The new-property form as a page; completes when it closes.
        std::function<QCoro::Task<void>()> openAddForm;
        // A new-property form for the add tour that follows the list tour.
        std::function<QWidget*()> addPropertyScreen;
        // The user's property types, now and after every change; the settings' when unset.
        std::function<std::unique_ptr<SettingFeed>(std::function<void(const QStringList&)>)> watchTypes;
        std::function<bool(const QString& tourId)> isTourActive;
        ListTourRunner runTour;
        std::function<QCoro::Task<void>(QPointer<QWidget> screen, bool completed, std::function<QWidget*()> addScreen)>
            finishTour;
        TimerSource* timers = nullptr;
        // The long press on the add button: a customer form link of the scope, for a client
        // picked first; the one set by setPropertyFormLinkCreator when unset.
        std::function<QCoro::Task<void>(QWidget* context, QString scope)> createFormLink;
    };

    PropertiesScreen(std::optional<QString> action, std::optional<QString> initialSearch, Deps deps,
                     QWidget* parent = nullptr);
    ~PropertiesScreen() override;

    ListSortMenu* sortMenu() const { return sort_; }
    QWidget* typeChipsRow() const { return chipsRow_; }
    CollapsibleSection* typeChipsSection() const { return chipsSection_; }
    const QList<OptionChip*>& typeChips() const { return chips_; }
    SpeedDialFab* addButton() const { return fab_; }
    PropertiesListBody* listBody() const { return list_; }

private:
    void setTypes(const QStringList& types);
    void rebuildChips();
    void afterFirstFrame() override;
    // The add button: the new-property form as a page, awaited.
    QCoro::Task<void> openAddPropertyForm();
    void startTour();

    Deps deps_;
    QStringList types_;
    ListSortMenu* sort_;
    QWidget* chipsRow_;
    QWidget* chipsHost_;
    CollapsibleSection* chipsSection_;
    QList<OptionChip*> chips_;
    SpeedDialFab* fab_;
    PropertiesListBody* list_;
    std::unique_ptr<SettingFeed> typesFeed_;
};

// The form links live above the properties module: the program sets their link action here at
// start for screens whose Deps leave it unset.
void setPropertyFormLinkCreator(std::function<QCoro::Task<void>(QWidget* context, QString scope)> create);

}  // namespace qw
