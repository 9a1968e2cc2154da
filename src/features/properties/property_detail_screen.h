#pragma once
// One property on a page: its type, name, address with the maps button and record number,
// the units and the jobs done in each, the owner, notes, photos and PDFs, the open tasks and
// the jobs that use it, its history, and the entries to edit and delete it.
#include "data/queries/list_stream.h"
#include "features/properties/property_repo.h"
#include "features/todos/todo_repo.h"
#include "ui/display/app_scaffold.h"
#include "ui/history/history_entry.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedLayout;
class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppText;
class DetailRecordGuard;
class LinkedTasksBanner;
class RecentHistorySection;
class PropertyJobHistorySection;
template <class T> class DetailRecordWatch;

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

class PropertyDetailScreen : public AppScaffold {
    Q_OBJECT
public:
    PropertyDetailScreen(QString propertyId, PropertyDetailDeps deps, QWidget* parent = nullptr);
    ~PropertyDetailScreen() override;

    const std::optional<Property>& property() const { return property_; }
    bool loading() const { return loading_; }
    const std::vector<Job>& jobs() const { return jobs_; }

    QCoro::Task<void> openEdit();
    QCoro::Task<void> confirmDelete();
    QCoro::Task<void> deleteProperty();
    // The units sheet over the page; nothing without unit names.
    void openUnitsSheet();
    void openUnit(const QString& unit);
    void openJob(const QString& jobId);

    AppButton* editButton() const { return edit_; }
    AppButton* deleteButton() const { return delete_; }
    AppText* notFoundText() const { return notFound_; }
    QWidget* unitsCard() const { return unitsCard_; }
    AppText* unitsLabel() const { return unitsLabel_; }
    QWidget* ownerCard() const { return ownerCard_; }
    QWidget* infoCard() const { return infoCard_; }
    PropertyJobHistorySection* jobsSection() const { return jobsSection_; }
    RecentHistorySection* history() const { return history_; }
    DetailRecordGuard* recordGuard() const { return guard_; }

signals:
    void jobsChanged();

private:
    void showPage();
    void buildContent();
    void rebuildCards();
    QWidget* buildInfoCard();
    QWidget* buildUnitsCard();
    QWidget* buildOwnerCard();
    void go(const QString& location) const;
    void closePage();

    QString propertyId_;
    PropertyDetailDeps deps_;
    std::optional<Property> property_;
    std::vector<Job> jobs_;
    bool loading_ = true;
    bool closed_ = false;

    DetailRecordGuard* guard_;
    // The record's watches and first reads, run once when the screen opens.
    void startWatchers();
    std::unique_ptr<DetailRecordWatch<Property>> watch_;
    ListStream<Job> jobsStream_;
    ListStream<HistoryEntry> historyStream_;

    QStackedLayout* stack_;
    QWidget* spinnerPage_;
    QWidget* notFoundPage_;
    AppText* notFound_ = nullptr;
    QWidget* contentPage_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    QPointer<QWidget> cards_;
    AppButton* edit_ = nullptr;
    AppButton* delete_ = nullptr;
    QWidget* unitsCard_ = nullptr;
    AppText* unitsLabel_ = nullptr;
    QWidget* ownerCard_ = nullptr;
    QWidget* infoCard_ = nullptr;
    PropertyJobHistorySection* jobsSection_ = nullptr;
    RecentHistorySection* history_ = nullptr;
    LinkedTasksBanner* banner_ = nullptr;
};

QCoro::Task<bool> confirmPropertyDelete(QWidget* context, QString label);

}  // namespace qw
