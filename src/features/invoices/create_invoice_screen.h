#pragma once
// The one form through which a document is written: a new invoice by hand or from a job, an
// edit of a stored document, or the lines of a credit note chosen from the invoice it credits.
// It proposes the lines and figures, refuses what would clash with money already taken for the
// job or a number already used, and writes the document with its history entry.
#include "core/json.h"
#include "features/clients/client_repo.h"
#include "features/invoices/invoice_form_model.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/onboarding/tour_runner.h"
#include "features/records/invoice.h"
#include "features/records/invoice_figures.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QVariant>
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
class DateFieldTile;
class EditFormRecordGuard;
class FormSaveAction;
class FormTextField;
class ScreenLifecycle;
class TappableSurface;

enum class InvoiceFormMode { create, edit, creditNote };

struct CreateInvoiceArgs {
    std::optional<Json> job;              // the job's column map, for a new invoice of a job
    std::optional<QString> invoiceId;     // the document to edit
    std::optional<QString> creditNoteOf;  // the invoice whose credit-note lines are chosen; wins
};

struct CreateInvoiceDeps {
    InvoiceRepo invoices = InvoiceRepo::instance();
    JobRepo jobs = JobRepo::instance();
    ClientRepo clients = ClientRepo::instance();
    // Closes the form's page with its result: the new id, true after an edit, the credit-note
    // map, or none.
    std::function<void(std::optional<QVariant>)> close;
    // A question sheet: title, message, confirm label, cancel label (empty: one button). True,
    // false, or none when dismissed. showConfirmSheet when unset.
    std::function<QCoro::Task<std::optional<bool>>(QWidget*, QString title, QString message, QString confirm,
                                                   QString cancel)>
        ask;
    // The client's screen from the tax-id sheet; completes when it closes. The app's client
    // detail page over the router when unset.
    std::function<QCoro::Task<void>(QWidget*, QString clientId)> openClient;
    // The line editor; InvoiceLineEditor::show when unset.
    std::function<QCoro::Task<std::optional<InvoiceFormLine>>(QWidget*, std::optional<InvoiceFormLine>, double, bool)>
        editLine;
    // Shows the preview PDF; openPdfPreview when unset.
    std::function<QCoro::Task<void>(QWidget*, QByteArray bytes, QString fileName)> showPdf;
    // Local "now"; the clock when unset.
    std::function<QDateTime()> now;
    // The "invoices_add" tour's start check and run (the tour service's and the window's when unset).
    ScreenTourDeps tour;
};

// The steps of the new-document form's guided tour, each with the layout key of its control.
QList<TourStepRow> invoiceAddTourRows();

class CreateInvoiceScreenState : public QWidget {
    Q_OBJECT
public:
    CreateInvoiceScreenState(CreateInvoiceArgs args, CreateInvoiceDeps deps, AppRouter* router = nullptr,
                             QWidget* parent = nullptr);
    ~CreateInvoiceScreenState() override;

    InvoiceFormMode mode() const;
    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    bool previewing() const { return previewing_; }

    QCoro::Task<void> loadForm();
    QCoro::Task<void> loadCreditNoteSource();
    QCoro::Task<void> refreshClient();
    QCoro::Task<void> pickDate(bool invoiceDate);
    QString formatAmount(double amount) const;
    QCoro::Task<void> save();
    QCoro::Task<void> preview();
    QCoro::Task<void> addLine();
    QCoro::Task<void> editLine(int index);
    void removeLine(int index);
    // The editor's answer for a line (none: a new one at the end).
    void applyLine(std::optional<int> index, const InvoiceFormLine& line);
    void collapseToService();
    void undoCollapse();
    void setDiscountType(const QString& type);
    void setDiscountText(const QString& text);
    void setDueDate(const QDateTime& due);

    // What the form holds now.
    const QList<InvoiceFormLine>& lines() const { return lines_; }
    InvoiceCollapseOffer collapseState() const;
    InvoiceFormFigures figures() const;
    QString statusForSave() const;
    Json toInvoiceMap(const QString& number) const;
    const QString& discountType() const { return discountType_; }
    QString discountText() const;
    QString numberText() const;
    QString notesText() const;
    double defaultTaxRate() const { return defaultTaxRate_; }
    const QString& clientName() const { return clientName_; }
    const QString& clientTaxId() const { return clientTaxId_; }
    const QString& jobId() const { return jobId_; }
    const QDateTime& invoiceDate() const { return invoiceDate_; }
    const QDateTime& dueDate() const { return dueDate_; }
    double collected() const { return collected_; }
    const std::optional<Json>& conflictBaseline() const { return baseline_; }

    // The drawn parts (null while loading).
    FormTextField* numberField() const { return number_; }
    FormTextField* notesField() const { return notes_; }
    FormTextField* discountField() const { return discount_; }
    AppButton* saveButton() const { return saveButton_; }
    AppButton* previewButton() const { return previewButton_; }
    QWidget* collapseControl() const { return collapseControl_; }
    AppText* totalText() const { return totalValue_; }
    AppText* taxText() const { return taxValue_; }
    AppText* subtotalText() const { return subtotalValue_; }
    QWidget* linesBox() const { return linesBox_; }

signals:
    void busyChanged(bool busy);
    // The form is filled; mode() now says what it edits (an id not found loads as a new one).
    void loaded();

private:
    struct Figures;
    void buildForm();
    void refresh();
    void refreshLines();
    void refreshTotals();
    void refreshClientCard();
    void setBusy();
    void closeWith(std::optional<QVariant> result);
    void armGuard(QWidget* page);
    QDateTime now() const;
    int decimals() const;
    QCoro::Task<std::optional<bool>> ask(QString title, QString message, QString confirm, QString cancel);
    // The client, job title, vehicle, property and tax mode of a stored document.
    void takeSnapshotOf(const Invoice& document);
    QCoro::Task<void> fillFromJob(Json job);
    QCoro::Task<void> fillClientDetails(bool includeName);
    void maybeStartTour();
    // The payment guard: sets the collected amount and the job's method; none without a clash.
    QCoro::Task<std::optional<PaymentMismatch>> checkJobPayments();
    QCoro::Task<bool> allocateAndCheckNumber();
    QCoro::Task<bool> numberExists(QString number);
    QString historyValueText(const QString& key, const Json& value) const;

    CreateInvoiceArgs args_;
    CreateInvoiceDeps deps_;
    QPointer<AppRouter> router_;
    std::unique_ptr<ScreenTour> tour_;
    ScreenLifecycle* lifecycle_;
    EditFormRecordGuard* guard_ = nullptr;
    QStackedLayout* stack_;

    bool loading_ = true;
    bool saving_ = false;
    bool previewing_ = false;
    bool built_ = false;

    // ---- the form's values ----
    QString numberText_, notesText_, creditNoteText_, discountText_ = QStringLiteral("0");
    QString discountType_ = QStringLiteral("fixed");
    QDateTime invoiceDate_, dueDate_;
    QList<InvoiceFormLine> lines_;
    std::optional<QList<InvoiceFormLine>> jobLines_, collapsedLines_;
    QString serviceText_;
    QString clientId_, clientName_, clientEmail_, clientPhone_, clientAddress_, clientTaxId_, clientCompany_;
    QString jobId_, jobTitle_;
    double jobPrice_ = 0;
    double defaultTaxRate_ = 0;
    QString taxMode_ = QStringLiteral("exclusive");
    std::optional<QString> vehicleId_, propertyId_;
    QString vehicleInfo_, propertyInfo_;
    std::optional<Json> editing_, baseline_;
    std::optional<InvoiceStoredTotals> storedTotals_;
    std::optional<QString> storedFingerprint_;
    // Purchase cost of each loaded line, by line id.
    QHash<QString, double> lineCosts_;
    std::optional<Invoice> creditSource_;
    std::vector<Invoice> creditNotes_;
    QMap<QString, double> refunded_;
    double collected_ = 0;
    QString jobPaymentMethod_;

    // ---- drawn parts ----
    AppText* clientNameText_ = nullptr;
    AppText* clientCompanyText_ = nullptr;
    QWidget* jobRow_ = nullptr;
    AppText* jobTitleText_ = nullptr;
    QWidget* taxIdRow_ = nullptr;
    AppText* taxIdText_ = nullptr;
    QWidget* jobPriceBox_ = nullptr;
    AppText* jobPriceText_ = nullptr;
    FormTextField* number_ = nullptr;
    DateFieldTile* invoiceDateTile_ = nullptr;
    DateFieldTile* dueDateTile_ = nullptr;
    FormTextField* discount_ = nullptr;
    QList<TappableSurface*> discountParts_;
    AppText* subtotalValue_ = nullptr;
    QWidget* discountRow_ = nullptr;
    AppText* discountLabel_ = nullptr;
    AppText* discountValue_ = nullptr;
    QWidget* taxRow_ = nullptr;
    AppText* taxValue_ = nullptr;
    AppText* totalValue_ = nullptr;
    FormTextField* notes_ = nullptr;
    FormTextField* extraNotes_ = nullptr;
    QWidget* collapseControl_ = nullptr;
    AppText* collapseLabel_ = nullptr;
    class IconView* collapseIcon_ = nullptr;
    QWidget* linesBox_ = nullptr;
    QVBoxLayout* linesLayout_ = nullptr;
    AppButton* previewButton_ = nullptr;
    AppButton* saveButton_ = nullptr;
};

// The form's page: the mode's title, the save action in the header (new and edit) and the form.
class CreateInvoiceScreen : public AppScaffold {
    Q_OBJECT
public:
    CreateInvoiceScreen(CreateInvoiceArgs args, CreateInvoiceDeps deps, AppRouter* router = nullptr,
                        QWidget* parent = nullptr);
    CreateInvoiceScreenState* form() const { return form_; }
    FormSaveAction* saveAction() const { return saveAction_; }

    // Pushes the form on the router; completes with its result (see CreateInvoiceDeps::close).
    static QCoro::Task<std::optional<QVariant>> open(AppRouter& router, CreateInvoiceArgs args = {});
    // A new invoice of the job with this id (read first); completes with the new document's id,
    // or none when the job is missing or the form was left.
    static QCoro::Task<std::optional<QString>> openForJob(AppRouter& router, QString jobId);

private:
    CreateInvoiceScreenState* form_;
    FormSaveAction* saveAction_ = nullptr;
};

}  // namespace qw
