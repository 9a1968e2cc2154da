#pragma once
// E-mailing a client one of its documents: the chooser page that lists the client's invoices
// (invoice mode) or the jobs a quote can be made from (quote mode), with its search, its empty
// view and the cover while a send runs. The e-mail hand-off, the quote built from a job and
// the quote's line-style question belong to other features and are passed in.
#include "core/invoice_settings.h"
#include "core/json.h"
#include "features/clients/client_document_email.h"
#include "features/invoices/email_document_action.h"
#include "features/invoices/invoice_repo.h"
#include "features/invoices/job_picker_search.h"
#include "features/jobs/job_repo.h"
#include "features/payments/payment_repo.h"
#include "features/records/client.h"
#include "search/secici_arama.h"
#include "ui/display/app_scaffold.h"
#include "ui/style/palette.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

class AppRouter;
class RowListView;
class SearchInput;

// The client's contact texts a quote is addressed with.
struct QuoteClientFields {
    QString address;
    QString company;
    QString email;
    QString phone;
    QString taxNumber;
};

// What sending a document needs from other features.
struct ClientEmailTools {
    // The e-mail hand-off of a document's PDF: client name, document language, document map,
    // quote flag, address; true when it was handed over (or saved).
    std::function<QCoro::Task<bool>(QString clientName, QString language, Json document, bool isQuote, QString email)>
        sendDocument;
    // The quote map made from a job's map, the business settings and the client's texts.
    std::function<QCoro::Task<Json>(Json job, InvoiceSettings settings, QuoteClientFields client)> buildQuote;
    // The single-line question of a quote: the map, a collapsed copy, or none when dismissed.
    // Unset: the map as it is.
    std::function<QCoro::Task<std::optional<Json>>(QWidget* context, Json quote)> offerSingleLineQuote;
    // The settings service's document language when unset.
    std::function<QString()> documentLanguage;

    // The hand-off and the quote builder are both there.
    bool complete() const { return bool(sendDocument) && bool(buildQuote); }
    // The program's tools: the job screens register the real ones here at start-up.
    static ClientEmailTools& shared();
};

// One row of the chooser.
struct EmailDocEntry {
    QString title;
    QString subtitle;  // a date, or empty
    QString amount;
    ColorRole color{"emailDocEntry", {}, {}};
    // The record id, the document's loader; invoice entries carry their status.
    EmailPickerEntry send;

    const QString& id() const { return send.recordId; }
};

// Where the chooser reads its entries.
struct EmailDocSources {
    InvoiceRepo invoices = InvoiceRepo::instance();
    JobRepo jobs = JobRepo::instance();
    PaymentRepo payments = PaymentRepo::instance();
    // The settings service's business settings when unset.
    std::function<InvoiceSettings()> settings;

    InvoiceSettings businessSettings() const;
};

class ClientEmailDocSelection : public AppScaffold {
    Q_OBJECT
public:
    struct Deps {
        EmailDocSources sources;
        // ClientEmailTools::shared() when incomplete.
        ClientEmailTools tools;
    };
    enum class Shown { loading, empty, list };

    ClientEmailDocSelection(Client client, bool isQuote, Deps deps, QWidget* parent = nullptr);
    ~ClientEmailDocSelection() override;

    // Pushes the chooser; completes with the e-mailed invoice, or none (back, or a quote sent).
    static QCoro::Task<std::optional<EmailedDocument>> open(AppRouter& router, Client client, bool isQuote, Deps deps);

    // The client's invoices (credit notes included), up to 200, in the documents list's default
    // order; a counter-sale document's map carries its card payment's details.
    static QCoro::Task<std::vector<EmailDocEntry>> loadInvoiceEntries(EmailDocSources sources, Client client);
    // The client's jobs a document may be made for (not cancelled, not refunded), newest first;
    // each loads as the quote `buildQuote` makes of it.
    static QCoro::Task<std::vector<EmailDocEntry>> loadJobEntries(EmailDocSources sources, Client client,
                                                                  ClientEmailTools tools);

    bool isQuote() const { return isQuote_; }
    bool loading() const { return loading_; }
    bool sending() const { return picker_->isSending(); }
    const std::vector<EmailDocEntry>& items() const { return items_; }
    // Every entry without a search, else the search's matches ranked by their titles.
    std::vector<EmailDocEntry> filteredEntries() const;
    // What the list shows now: the filtered entries of its last rebuild.
    const std::vector<EmailDocEntry>& shownEntries() const { return shownEntries_; }
    Shown shown() const { return shown_; }
    SearchInput* searchField() const { return search_; }
    SeciciArama& searchController() { return *searchController_; }
    void setSearchTextForTest(const QString& text);
    RowListView* list() const { return list_; }
    QWidget* emptyView() const { return emptyView_; }
    QWidget* sendingCover() const { return cover_; }

    // The tap on the shown entry at `index`: ignored while a send runs.
    QCoro::Task<void> sendEntry(int index);

signals:
    // Once: the invoice that was e-mailed, or none for a quote.
    void finished(std::optional<qw::EmailedDocument> result);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> load();
    void rebuild();

    Client client_;
    bool isQuote_;
    Deps deps_;
    JobPickerScope scope_;
    std::vector<EmailDocEntry> items_;
    std::vector<EmailDocEntry> shownEntries_;
    bool loading_ = true;
    Shown shown_ = Shown::loading;
    EmailDocumentPicker* picker_;
    std::unique_ptr<SeciciArama> searchController_;
    SearchInput* search_;
    QWidget* spinner_;
    QWidget* emptyView_;
    RowListView* list_;
    QWidget* cover_;
};

// The client detail's document e-mail: the chooser above over the shared tools, and the invoice
// repository's mark as sent.
ClientDocumentEmail clientDocumentEmail();

}  // namespace qw
