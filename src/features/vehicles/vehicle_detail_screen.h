#pragma once
// One vehicle on a page: its photo, name, year, plate and record number, the owner, the key
// and PIN codes, VIN and colour, notes, photos and files, the open tasks and the jobs that use
// it, its history, and the entries to edit and delete it.
#include "data/queries/list_stream.h"
#include "features/framework/record_detail_screen.h"
#include "features/lists/job_history_section.h"
#include "features/todos/todo_repo.h"
#include "features/vehicles/photo_side_tween.h"
#include "features/vehicles/vehicle_repo.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppText;

// The text of a vehicle history note in the current language: a field-change note names the
// translated fields and their change lines; a key is translated; free text stays.
QString vehicleHistoryNoteText(const std::optional<QString>& note);
// How each vehicle history type looks (icon, colour, label with the entry's count).
HistoryEntryStyles vehicleHistoryStyles();

// The jobs of one vehicle, sortable by date and status, live with the jobs table; a tap opens
// the job. Nothing shows while there are no jobs.
class VehicleJobsSection : public VehicleJobHistorySection {
    Q_OBJECT
public:
    VehicleJobsSection(QString vehicleId, VehicleRepo repo, std::function<void(const QString& jobId)> open,
                       QWidget* parent = nullptr);
};

struct VehicleDetailDeps {
    VehicleRepo repo = VehicleRepo::instance();
    TodoRepo todos = TodoRepo::instance();
    // The router the page sits in (edit form, closing after a deletion elsewhere).
    AppRouter* router = nullptr;
    // Goes to a location of the shell (a client, a job, a task).
    std::function<void(const QString& location)> go;
    // Leaves the page when nothing lies under it (the vehicles list).
    std::function<void()> leave;
    // Pushes the edit form and completes when it closes; the vehicle form on `router` when unset.
    std::function<QCoro::Task<void>(QString vehicleId)> edit;
    // Opens the key helper page for the vehicle; no helper button when unset.
    std::function<void(const Vehicle& vehicle)> openKeyHelper;
    // The delete's confirmation; the shared question when unset.
    std::function<QCoro::Task<bool>(QWidget* screen, QString name)> confirmDelete;
};

// The key helper and owner cards and the vehicle card: side by side while both fit, else one under
// the other, so the page never gets wider than a narrow window.
class VehicleCardColumns : public QWidget {
    Q_OBJECT
public:
    explicit VehicleCardColumns(QWidget* parent = nullptr);
    QBoxLayout* row() const { return row_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int sideBySideWidth() const;
    QBoxLayout* row_;
};

class VehicleDetailScreen : public RecordDetailScreen<Vehicle> {
    Q_OBJECT
public:
    VehicleDetailScreen(QString vehicleId, VehicleDetailDeps deps, QWidget* parent = nullptr);
    ~VehicleDetailScreen() override;

    const QString& vehicleId() const { return recordId(); }
    const std::optional<Vehicle>& vehicle() const { return record(); }

    QCoro::Task<void> deleteVehicle() { return deleteRecord(); }

    // What the page shows now (null when absent).
    AppButton* keyHelperButton() const { return keyHelper_; }
    // Pushes the key helper page for this vehicle.
    void openKeyHelper();
    QWidget* ownerCard() const { return ownerCard_; }
    QWidget* ownerRow() const { return ownerRow_; }
    QWidget* infoCard() const { return infoCard_; }
    QLabel* notesText() const { return notes_; }
    QWidget* vinRow() const { return vinRow_; }
    QList<AppText*> keyValues() const { return keyValues_; }
    QWidget* plateBadge() const { return plate_; }
    QWidget* photoBox() const { return photo_; }
    QWidget* attachments() const { return attachments_; }
    VehicleJobsSection* jobsSection() const { return jobs_; }

private:
    QString bannerName() const override;
    QString deleteLabel() const override;
    void buildCards(QVBoxLayout* v, QWidget* group) override;
    void buildSections(QVBoxLayout* v, QWidget* column) override;
    void recordHidden() override { keyHelper_ = nullptr; }
    QWidget* buildVehicleCard();
    QWidget* buildOwnerCard();
    QWidget* buildKeyHelperCard();
    QWidget* buildKeyCard();
    void go(const QString& location) const;

    VehicleDetailDeps deps_;

    AppButton* keyHelper_ = nullptr;
    QWidget* ownerCard_ = nullptr;
    QWidget* ownerRow_ = nullptr;
    QWidget* infoCard_ = nullptr;
    QLabel* notes_ = nullptr;
    QWidget* vinRow_ = nullptr;
    QList<AppText*> keyValues_;
    QWidget* plate_ = nullptr;
    QWidget* photo_ = nullptr;
    PhotoSideTween photoSide_{QEasingCurve(QEasingCurve::Linear)};
    QWidget* attachments_ = nullptr;
    VehicleJobsSection* jobs_ = nullptr;
};

}  // namespace qw
