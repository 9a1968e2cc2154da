#pragma once
// One property on a page: its type, name, address with the maps button and record number,
// the units and the jobs done in each, the owner, notes, photos and PDFs, the open tasks and
// the jobs that use it, its history, and the entries to edit and delete it.
#include "data/queries/list_stream.h"
#include "features/framework/record_detail_screen.h"
#include "features/properties/property_repo.h"
#include "features/todos/todo_repo.h"
#include "ui/history/history_entry.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qw {

class AppRouter;
class AppText;
class PropertyJobHistorySection;

// How each property history type looks (icon, colour, label with the entry's count).
HistoryEntryStyles propertyHistoryStyles();
// "properties.unit_label_singular" for 1, else "properties.units_label", with the count.
QString propertyUnitsLabel(qint64 count);
// The units sheet's first height as a share of the window: 0.3 + 0.1 per unit, within 0.34..0.85.
double unitsSheetFraction(int units);
// A job's dot in the units sheet by its status, upper-cased.
QColor unitJobDotColor(const QString& status);
// The jobs of each unit name, in job order; jobs without a unit or of another unit are left out.
QList<std::vector<Job>> jobsByUnit(const QStringList& units, const std::vector<Job>& jobs);

struct PropertyDetailDeps {
    PropertyRepo repo = PropertyRepo::instance();
    TodoRepo todos = TodoRepo::instance();
    AppRouter* router = nullptr;
    // Goes to a location of the shell (a client, a job, a unit, a task).
    std::function<void(const QString& location)> go;
    // Leaves the page when nothing lies under it (the properties list).
    std::function<void()> leave;
    // Pushes the edit form and completes when it closes; the property form on `router` when unset.
    std::function<QCoro::Task<void>(QString propertyId)> edit;
    // The delete's confirmation; the shared question when unset.
    std::function<QCoro::Task<bool>(QWidget* screen, QString label)> confirmDelete;
    // Opens a unit's page; the unit details screen on `router` when unset.
    std::function<void(const QString& propertyId, const QString& unit)> openUnit;
};

class PropertyDetailScreen : public RecordDetailScreen<Property> {
    Q_OBJECT
public:
    PropertyDetailScreen(QString propertyId, PropertyDetailDeps deps, QWidget* parent = nullptr);
    ~PropertyDetailScreen() override;

    const std::optional<Property>& property() const { return record(); }
    const std::vector<Job>& jobs() const { return jobs_; }

    QCoro::Task<void> deleteProperty() { return deleteRecord(); }
    // The units sheet over the page; nothing without unit names.
    void openUnitsSheet();
    void openUnit(const QString& unit);
    void openJob(const QString& jobId);

    QWidget* unitsCard() const { return unitsCard_; }
    AppText* unitsLabel() const { return unitsLabel_; }
    QWidget* ownerCard() const { return ownerCard_; }
    QWidget* infoCard() const { return infoCard_; }
    PropertyJobHistorySection* jobsSection() const { return jobsSection_; }

signals:
    void jobsChanged();

private:
    QString bannerName() const override;
    QString deleteLabel() const override;
    void buildCards(QVBoxLayout* v, QWidget* group) override;
    void buildSections(QVBoxLayout* v, QWidget* column) override;
    QWidget* buildInfoCard();
    QWidget* buildUnitsCard();
    QWidget* buildOwnerCard();
    void go(const QString& location) const;

    PropertyDetailDeps deps_;
    std::vector<Job> jobs_;
    ListStream<Job> jobsStream_;

    QWidget* unitsCard_ = nullptr;
    AppText* unitsLabel_ = nullptr;
    QWidget* ownerCard_ = nullptr;
    QWidget* infoCard_ = nullptr;
    PropertyJobHistorySection* jobsSection_ = nullptr;
};

}  // namespace qw
