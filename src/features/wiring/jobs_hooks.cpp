/*
 * Connects the job module to the invoice, quote, payment and quick-add code by handing over
 * function objects. The wiring installs the job detail's hooks, the opener of the full job form
 * and a quick job sheet that can be opened again later. The sheet's state travels between its
 * callbacks as a plain QObject, which each callback casts back to the sheet's own type. The form's
 * memory links the quick sheet with the full form.
 */
#include "core/state_error.h"
#include "features/invoices/client_email_doc_selection.h"
#include "features/invoices/invoice_email_offer.h"
#include "features/invoices/invoice_repo.h"
#include "features/invoices/job_quote.h"
#include "features/invoices/quick_invoice.h"
#include "features/jobs/add_job_screen.h"
#include "features/jobs/job_detail_hooks.h"
#include "features/jobs/quick_job_sheet.h"
#include "features/lists/record_openers.h"
#include "features/payment_collection/collect_button.h"
#include "features/wiring/module_hooks.h"

namespace qw::wiring {

namespace {

// Uses the repository stored for this kind, or the shared instance when the map has no entry or an
// empty one. The stored value must be exactly a Repo: a JobRepo filed under the client kind would
// make std::any_cast throw std::bad_any_cast, not fall back.
template <class Repo> Repo pickerRepo(const KeptQuickSheetArgs& args, RecordOpenKind kind) {
    const auto found = args.pickerRepos.find(kind);
    return found != args.pickerRepos.end() && found->second.has_value() ? std::any_cast<Repo>(found->second)
                                                                        : Repo::instance();
}

// The quick-add chain's job sheet: its pickers are pages of the chain's flow, their quick forms
// give way to the chain's full forms.
KeptQuickSheet quickJobSheet() {
    KeptQuickSheet sheet;
    sheet.open = [](KeptQuickSheetArgs args, std::function<void(Json)> onSaved,
                    std::function<void(QObject*)> onAllFields) {
        QuickJobSheetDeps deps;
        if (args.record.repo.has_value()) deps.repo = std::any_cast<JobRepo>(args.record.repo);
        deps.moduleOn = std::move(args.moduleOn);
        deps.canTakeCard = std::move(args.canTakeCard);
        QuickJobPickerRepos repos;
        repos.clients = pickerRepo<ClientRepo>(args, RecordOpenKind::client);
        repos.vehicles = pickerRepo<VehicleRepo>(args, RecordOpenKind::vehicle);
        repos.properties = pickerRepo<PropertyRepo>(args, RecordOpenKind::property);
        repos.jobs = pickerRepo<JobRepo>(args, RecordOpenKind::job);
        AssetFullForms fullForms;
        const auto fullForm = args.pickerFullForm;
        // The wrapper is set even when no full-form opener was given, and then does nothing. It
        // holds a copy of the opener because args ends with this call.
        fullForms.vehicle = [fullForm](QObject* form, std::function<void(QVariantMap)> picked) {
            if (fullForm) fullForm(RecordOpenKind::vehicle, form, std::move(picked));
        };
        fullForms.property = [fullForm](QObject* form, std::function<void(QVariantMap)> picked) {
            if (fullForm) fullForm(RecordOpenKind::property, form, std::move(picked));
        };
        // The picker callback can run after these objects are gone, so it holds guarded pointers
        // that turn null on deletion. Once owner is gone, flow and context are passed as null too,
        // even if they still exist; an owner that was null from the start has the same effect.
        QPointer<QObject> owner(args.owner);
        QPointer<QuickAddFlow> flow(args.flow);
        QPointer<QWidget> context(args.context);
        deps.openPicker = [owner, flow, context, repos, fullForms](JobPick kind, const QuickJobForm& form,
                                                                   const QuickJobPicks& picks) {
            return quickJobPickerPage(owner ? flow.data() : nullptr, owner ? context.data() : nullptr, kind, form,
                                      picks, repos, fullForms);
        };
        std::optional<ClientRef> client;
        // An id alone is enough for a preset client, and a missing name becomes an empty string.
        // Without an id the name is dropped.
        if (args.record.clientId) client = ClientRef{*args.record.clientId, args.record.clientName.value_or(QString())};
        std::optional<AssetPreset> asset;
        if (const auto* preset = std::any_cast<AssetPreset>(&args.record.preset)) asset = *preset;
        std::function<void(QuickJobSheetState*)> allFields;
        // An empty onAllFields has to stay empty: wrapped in the lambda it would look set, and
        // calling it would throw std::bad_function_call.
        if (onAllFields) allFields = [onAllFields](QuickJobSheetState* state) { onAllFields(state); };
        return quickAddJobSheet(args.flow, args.context, std::move(onSaved), std::move(client), std::move(asset),
                                std::move(deps), std::move(allFields), args.owner);
    };
    sheet.reopen = [](QObject* state, std::function<void(Json)> onSaved, std::function<void(QObject*)> onAllFields) {
        std::function<void(QuickJobSheetState*)> allFields;
        if (onAllFields) allFields = [onAllFields](QuickJobSheetState* s) { onAllFields(s); };
        return quickJobSheetPage(qobject_cast<QuickJobSheetState*>(state), std::move(onSaved), std::move(allFields));
    };
    sheet.keepInMemory = [](QObject* state) {
        if (auto* sheet = qobject_cast<QuickJobSheetState*>(state)) sheet->form().saveToMemory();
    };
    sheet.fullFormArgs = [](QObject* state) {
        RecordOpenArgs args;
        auto* sheet = qobject_cast<QuickJobSheetState*>(state);
        if (!sheet) return args;
        if (sheet->form().client) {
            args.clientId = sheet->form().client->id;
            args.clientName = sheet->form().client->name;
        }
        // This points into the sheet's own form and owns nothing, so the sheet state has to
        // outlive whatever uses the arguments.
        args.memory = &sheet->form().memory;
        return args;
    };
    sheet.takeFromMemory = [](QObject* state) {
        if (auto* sheet = qobject_cast<QuickJobSheetState*>(state)) sheet->form().loadFromMemory();
    };
    return sheet;
}

}  // namespace

void wireJobsHooks() {
    JobDetailHooks hooks;
    // The invoice repository is built from the job repository's deps, so a screen given its own
    // repository watches invoices through those deps and not through InvoiceRepo::instance().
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
        // Thrown inside a coroutine, this error reaches the caller when it awaits the task, not at
        // the call itself.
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
        // The cast gives null both for no widget and for one of another type, so either way a new
        // button is made; the old widget is not deleted here. An existing CollectButton is kept
        // and gets the new parent and input.
        auto* button = qobject_cast<CollectButton*>(current);
        if (!button) return new CollectButton(in, jobs.payments(), {}, parent);
        button->setParent(parent);
        button->setInput(in);
        return button;
    };
    setJobDetailHooks(std::move(hooks));
    // The quick-add chain's job sheet gives way to the full job form, for the sheet's client.
    setRecordFormOpener(RecordOpenKind::job, [](AppRouter& router, RecordOpenArgs args) {
        // Client id, client name and memory are the values that fullFormArgs takes from the quick
        // sheet; nothing else in args is read here.
        JobFormPresets presets;
        presets.clientId = std::move(args.clientId);
        presets.clientName = std::move(args.clientName);
        return AddJobScreen::open(router, std::nullopt, args.memory, std::move(presets));
    });
    setKeptQuickSheet(RecordOpenKind::job, quickJobSheet());
}

}  // namespace qw::wiring
