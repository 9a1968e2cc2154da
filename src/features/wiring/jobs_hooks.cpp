#include "core/state_error.h"
#include "features/invoices/client_email_doc_selection.h"
#include "features/invoices/invoice_email_offer.h"
#include "features/invoices/invoice_repo.h"
#include "features/invoices/job_quote.h"
#include "features/invoices/quick_invoice.h"
#include "features/jobs/add_job_screen.h"
#include "features/jobs/job_detail_hooks.h"
#include "features/lists/record_openers.h"
#include "features/payment_collection/collect_button.h"
#include "features/wiring/module_hooks.h"

namespace qw::wiring {

void wireJobsHooks() {
    JobDetailHooks hooks;
    hooks.watchJobInvoice = [](const JobRepo& repo, QString jobId) {
        return InvoiceRepo(repo.deps()).watchJobInvoice(std::move(jobId));
    };
    hooks.buildQuote = [](Json job, InvoiceSettings settings, std::optional<Client> client, FeatureRepo repo) {
        QuoteClientFields fields;
        if (client) {
            fields.email = client->email;
            fields.phone = client->phone;
            fields.company = client->company;
            fields.taxNumber = client->taxNumber;
            fields.address = clientAddressOf(*client);
        }
        return JobQuoteBuilder::build(std::move(job), std::move(settings), std::move(fields), std::move(repo));
    };
    hooks.chooseQuoteLineStyle = [](QWidget* context, Json quote) {
        return chooseQuoteLineStyle(context, std::move(quote));
    };
    hooks.emailInvoice = [](QPointer<QWidget> screen, QString invoiceId, JobRepo repo, QString address,
                            JobActionDeps deps) {
        return emailDocumentOfferMarkSent(std::move(screen), std::move(invoiceId), std::move(repo), std::move(address),
                                          std::move(deps));
    };
    hooks.sendQuote = [](QString clientName, QString language, Json quote, QString clientEmail) -> QCoro::Task<bool> {
        const ClientEmailTools& tools = ClientEmailTools::shared();
        if (!tools.sendDocument) throw StateError(QStringLiteral("No e-mail hand-off"));
        QCoro::Task<bool> send = tools.sendDocument(clientName, language, std::move(quote), true, clientEmail);
        co_return co_await std::move(send);
    };
    hooks.collectButton = [](QWidget* current, const CollectButtonArgs& args, JobRepo jobs, QWidget* screen,
                             QWidget* parent) -> QWidget* {
        CollectButtonInput in;
        in.jobId = args.jobId;
        in.jobFields = args.jobMap;
        in.amount = args.price;
        in.status = args.status;
        in.jobs = jobs;
        in.onChanged = args.reload;
        in.reattach = args.reattach;
        in.reattachBusy = args.busy;
        in.screen = screen;
        auto* button = qobject_cast<CollectButton*>(current);
        if (!button) return new CollectButton(in, jobs.payments(), {}, parent);
        button->setParent(parent);
        button->setInput(in);
        return button;
    };
    setJobDetailHooks(std::move(hooks));
    // The quick-add chain's job sheet gives way to the full job form, for the sheet's client.
    setRecordFormOpener(RecordOpenKind::job, [](AppRouter& router, RecordOpenArgs args) {
        JobFormPresets presets;
        presets.clientId = std::move(args.clientId);
        presets.clientName = std::move(args.clientName);
        return AddJobScreen::open(router, std::nullopt, args.memory, std::move(presets));
    });
}

}  // namespace qw::wiring
