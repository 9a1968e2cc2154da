#pragma once
// The job add and edit form: title (typed or a quick title), description, schedule, pricing
// with used stock and tax, payment method, the client with a vehicle or a property (and its
// unit), and notes. An edited job that has started, been paid or refunded is locked behind a
// warning card; its status can still be chosen where the job's rules allow. The save checks
// the form, writes the job through the job repository with its history and closes with the
// new job's map (none after an edit).
#include "core/json.h"
#include "core/quick_form_memory.h"
#include "features/attachments/form_attachment_strip.h"
#include "features/framework/record_form_screen.h"
#include "features/jobs/job_delete.h"
#include "features/jobs/job_form_rules.h"
#include "features/jobs/job_pricing.h"
#include "features/jobs/job_repo.h"
#include "features/onboarding/tour_runner.h"
#include "features/records/job_status.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QTime>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppSwitch;
class AppText;
class FormTextField;
class JobStatusTile;
class JobUnitField;
class OptionChip;
class SettingFeed;
class TappableSurface;

// The pages the form picks its records on.
enum class JobPick { client, vehicle, property, stock };
// Opens the page of a kind (a vehicle or property page for the linked client) and gives the
// picked record's map, or none when left.
using JobPagePicker = std::function<QCoro::Task<std::optional<QVariantMap>>(JobPick kind, QWidget* form,
                                                                            std::optional<QString> clientId)>;

// The stock item picker every job form opens: its map holds "id", "name", "costPrice",
// "sellingPrice", "price2", "currentQty" and "taxRate". None registered: the form offers no
// stock lines to add.
void setJobStockPicker(JobPagePicker picker);

struct JobFormDeps {
    JobRepo repo = JobRepo::instance();
    // The record pages; the app's client, vehicle, property and stock pages over the router
    // when unset.
    JobPagePicker pick;
    // The remembered input of the quick-add flow that opened a new-job form, or none.
    QuickFormMemory* memory = nullptr;
    // Closes the form's page with its result: the new job's map, or none.
    std::function<void(std::optional<QVariantMap>)> close;
    // Whether a module is on (the app's module switches when unset).
    std::function<bool(const QString&)> moduleOn;
    // The payment unlock's question and messages (the sheets and toasts when unset).
    JobActionDeps actions;
    // Opens a stored file under a name (the attachment opener when unset); true when it opened.
    std::function<QCoro::Task<bool>(QString url, QPointer<QWidget> screen, QString name)> openFile;
    // The "jobs_add" tour's start check and run (the tour service's and the window's when unset).
    ScreenTourDeps tour;
};

// The steps of the new-job form's guided tour, each with the layout key of its control.
QList<TourStepRow> jobAddTourRows();

// Presets of a new job opened from a record (a client, vehicle or property screen).
struct JobFormPresets {
    std::optional<QString> clientId, clientName;
    std::optional<QString> vehicleId, vehicleLabel;
    std::optional<QString> propertyId, propertyLabel;
};

class AddJobScreenState : public RecordFormState {
    Q_OBJECT
public:
    AddJobScreenState(std::optional<QString> jobId, JobFormDeps deps, AppRouter* router = nullptr,
                      JobFormPresets presets = {}, QWidget* parent = nullptr);
    ~AddJobScreenState() override;

    // An edited job is on the form with its files and stock limits (a new job: at once).
    bool loaded() const { return !recordId_ || loaded_; }
    bool isLocked() const;
    JobCaps jobCaps() const;

    QCoro::Task<void> loadJob();
    QCoro::Task<void> save();
    QCoro::Task<void> chooseStatus(QString status);
    QCoro::Task<void> unlockFromBanner();
    QCoro::Task<void> selectClient();
    QCoro::Task<void> selectVehicle();
    QCoro::Task<void> selectProperty();
    QCoro::Task<void> addStockItem();
    QCoro::Task<void> pickDate();
    QCoro::Task<void> pickTime();
    void clearClient();
    void clearVehicle();
    void clearProperty();
    void chooseQuickTitle(const QString& title);
    void clearQuickTitle();
    void choosePaymentMethod(const QString& method);
    void setApplyTax(bool on);
    void setManualCostTaxRate(double rate);

    // ---- photos and PDFs ----
    // Picks gallery photos (60 MiB each at most), compresses and adds them to the new photos.
    QCoro::Task<void> addImages();
    // Picks PDF files and adds their bytes to the new PDFs.
    QCoro::Task<void> addPdfs();
    // Opens a stored PDF under its readable name ("job_pdf_<n>.pdf" without one).
    QCoro::Task<void> openExistingPdf(QString url, int index);
    // Drops a photo or PDF from the form; a stored one is removed from storage after the save.
    void removeAttachment(FormAttachmentStrip::Kind kind, int index);
    const QStringList& storedImages() const { return storedImages_; }
    const QStringList& storedPdfs() const { return storedPdfs_; }
    const QList<QByteArray>& newImages() const { return newImages_; }
    const QList<QByteArray>& newPdfs() const { return newPdfs_; }
    FormAttachmentStrip* attachmentStrip() const { return attachments_; }

    std::optional<QString> validateTitle(const QString& text);
    Json memorySnapshot() const;
    void captureMemory() { captureFormMemory(); }

    // What the form holds now.
    const QString& status() const { return status_; }
    const std::optional<QString>& loadedStatus() const { return loadedStatus_; }
    bool paymentLock() const { return paymentLock_; }
    const JobFormLinks& links() const { return links_; }
    const JobPricing& pricing() const { return pricing_; }
    const QStringList& quickTitles() const { return quickTitles_; }
    const std::optional<QString>& chosenQuickTitle() const { return chosenTitle_; }
    QDate date() const { return date_; }
    QTime time() const { return time_; }
    // Whether a status option can be tapped now.
    bool statusOptionEnabled(const QString& status) const;

    // The form's parts (null while an edit's job loads).
    FormTextField* titleField() const { return title_; }
    FormTextField* descriptionField() const { return description_; }
    FormTextField* notesField() const { return notes_; }
    FormTextField* manualCostField() const { return manualCost_; }
    JobUnitField* unitField() const { return unit_; }
    QWidget* lockBanner() const { return lockBanner_; }
    AppText* lockTitle() const { return lockTitle_; }
    QWidget* unlockLink() const { return unlockLink_; }
    QWidget* statusSection() const { return statusSection_; }
    QWidget* paymentSection() const { return paymentSection_; }
    AppText* paymentError() const { return paymentError_; }
    AppText* priceText() const { return priceValue_; }
    AppText* taxAmountText() const { return taxAmountValue_; }
    AppSwitch* applyTaxSwitch() const { return applyTax_; }
    QWidget* stockRows() const { return stockRows_; }

private:
    void maybeStartTour();
    struct Loaded;
    void buildForm();
    void fillFromJob(const Job& job);
    // The opener's links and the form memory, in their order.
    void applyArgumentsAndMemory();
    void prefill();
    void refresh();
    void refreshStatus();
    void refreshLinks();
    void refreshPricing();
    void refreshStockRows();
    // One used stock line: its figures, remove button, steppers and (with tax) its rate.
    QWidget* usedItemRow(int line);
    // The tax-rate chips offered to an amount: the user's rates with the current one merged
    // in, each with the tax it gives on the amount.
    QWidget* taxRateChooser(std::optional<double> current, double amount, std::function<void(double)> choose) const;
    void refreshQuickTitles();
    void armGuard(QWidget* page) override;
    bool moduleOn(const QString& module) const;
    QCoro::Task<std::optional<QVariantMap>> openPicker(JobPick kind);
    QCoro::Task<void> loadUsedItemLimits();
    // The linked property's unit names, for the unit field and its check (none without a property).
    QCoro::Task<void> loadPropertyUnits();
    Json fieldMap() const;
    void scrollTo(QWidget* target, double alignment);
    void refreshAttachments();
    // Uploads the new photos and PDFs under one time stamp; the stored lists with the new addresses.
    QCoro::Task<std::pair<QStringList, QStringList>> uploadNewFiles(QString title, QString jobId, bool newJob);
    // What a new job's save still owes once its row exists.
    QCoro::Task<std::optional<QVariantMap>> finishNewJob(QString id, Json map);

    JobFormDeps deps_;
    JobFormPresets presets_;
    bool titleFlagged_ = false;

    // ---- the form's values ----
    QString status_ = QStringLiteral("PENDING");
    std::optional<QString> loadedStatus_;
    std::optional<QString> loadedTitle_;
    std::optional<QString> chosenTitle_;
    QStringList quickTitles_;
    bool refunded_ = false;
    bool paymentLock_ = false;
    std::optional<QString> invoiceId_;
    std::optional<QString> newJobId_;
    JobFormLinks links_;
    JobPricing pricing_;
    QDate date_;
    QTime time_;
    QStringList storedImages_, storedPdfs_;
    QList<QByteArray> newImages_, newPdfs_;
    // The map a new job was inserted with: a retry after the insert only finishes the save.
    std::optional<Json> insertedMap_;
    QString loadedTitleText_, loadedDescription_, loadedNotes_;

    std::unique_ptr<ScreenTour> tour_;
    std::unique_ptr<SettingFeed> titlesFeed_;
    std::unique_ptr<SettingFeed> ratesFeed_;
    bool loaded_ = false;

    // ---- drawn parts ----
    QWidget* lockBanner_ = nullptr;
    AppText* lockTitle_ = nullptr;
    AppText* lockHint_ = nullptr;
    QWidget* unlockLink_ = nullptr;
    QWidget* statusSection_ = nullptr;
    QList<JobStatusTile*> statusTiles_;
    QWidget* quickTitleBlock_ = nullptr;
    QVBoxLayout* quickTitleWrap_ = nullptr;
    QList<OptionChip*> titleChips_;
    QWidget* chosenTitleCard_ = nullptr;
    AppText* chosenTitleText_ = nullptr;
    QWidget* chosenTitleClear_ = nullptr;
    FormTextField* title_ = nullptr;
    FormTextField* description_ = nullptr;
    FormTextField* notes_ = nullptr;
    TappableSurface* dateRow_ = nullptr;
    TappableSurface* timeRow_ = nullptr;
    AppText* dateValue_ = nullptr;
    AppText* timeValue_ = nullptr;
    FormTextField* manualCost_ = nullptr;
    QWidget* manualRateBox_ = nullptr;
    QVBoxLayout* manualRateWrap_ = nullptr;
    AppButton* addItem_ = nullptr;
    QWidget* stockRows_ = nullptr;
    QVBoxLayout* stockRowsLayout_ = nullptr;
    AppText* stockCostValue_ = nullptr;
    AppText* markupValue_ = nullptr;
    QWidget* taxRow_ = nullptr;
    AppText* taxAmountValue_ = nullptr;
    AppText* priceValue_ = nullptr;
    AppSwitch* applyTax_ = nullptr;
    AppText* taxRateTile_ = nullptr;
    AppText* taxAmountTile_ = nullptr;
    QWidget* paymentSection_ = nullptr;
    QList<OptionChip*> paymentChips_;
    QWidget* paymentErrorLine_ = nullptr;  // the error icon and paymentError_
    AppText* paymentError_ = nullptr;
    TappableSurface* clientRow_ = nullptr;
    TappableSurface* vehicleRow_ = nullptr;
    TappableSurface* propertyRow_ = nullptr;
    AppText* clientValue_ = nullptr;
    AppText* vehicleValue_ = nullptr;
    AppText* propertyValue_ = nullptr;
    QWidget* clientClear_ = nullptr;
    QWidget* vehicleClear_ = nullptr;
    QWidget* propertyClear_ = nullptr;
    JobUnitField* unit_ = nullptr;
    FormAttachmentStrip* attachments_ = nullptr;
};

// The form's page: the title, the save action in the header and the form.
class AddJobScreen : public RecordFormScreen<AddJobScreenState> {
    Q_OBJECT
public:
    AddJobScreen(std::optional<QString> jobId, JobFormDeps deps, AppRouter* router = nullptr,
                 JobFormPresets presets = {}, QWidget* parent = nullptr);

    // Pushes the form on the router; completes with the new job's map, or none.
    static QCoro::Task<std::optional<QVariantMap>> open(AppRouter& router, std::optional<QString> jobId,
                                                        QuickFormMemory* memory = nullptr, JobFormPresets presets = {});
};

}  // namespace qw
