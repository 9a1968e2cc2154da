#include "core/label_text.h"
#include "features/clients/client_repo.h"
#include "features/expenses/expense_repo.h"
#include "features/inbound/inbound_repo.h"
#include "features/inventory/inventory_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/lists/record_openers.h"
#include "features/properties/property_repo.h"
#include "features/records/job_row.h"
#include "features/spark/inline_spark_picker.h"
#include "features/todos/add_todo_screen.h"
#include "features/todos/linked_record.h"
#include "features/vault/vault_repo.h"
#include "features/vehicles/vehicle_repo.h"
#include "features/wiring/module_hooks.h"
#include "search/relevance.h"

namespace qw::wiring {

namespace {

using Translate = std::function<QString(const QString&)>;
// A getter fits only if it is a const member that takes just a QString and returns a task of an
// optional record; summaryOf can then call it on whichever repository it is given.
template <class Repo, class Record> using Reader = QCoro::Task<std::optional<Record>> (Repo::*)(QString) const;
// This is a plain function pointer, so the summarizing lambdas must not capture anything; what
// they need comes in as arguments.
template <class Record> using Summarize = void (*)(const Record&, const Translate&, LinkedRecordSummary&);

// The deps, the id and the two pointers are taken by value because a coroutine keeps its
// parameters in its frame, where they stay valid while the read is suspended; a reference could
// dangle by then. The repository is a local for the same reason.
template <class Repo, class Record>
QCoro::Task<std::optional<LinkedRecordSummary>> summaryOf(FeatureRepo::Deps repos, QString id, TodoLinkType kind,
                                                          Reader<Repo, Record> read, Summarize<Record> summarize) {
    const Repo repo(repos);
    const Translate tr = FeatureRepo(repos).translator();
    // The id is copied into the call, not moved, since it is needed again for the summary below.
    QCoro::Task<std::optional<Record>> reading = (repo.*read)(id);
    const std::optional<Record> record = co_await std::move(reading);
    if (!record) co_return std::nullopt;
    LinkedRecordSummary s;
    // Kind and id are filled in here, so a summarizer has only the title and subtitle to set.
    s.kind = kind;
    s.id = std::move(id);
    summarize(*record, tr, s);
    co_return s;
}

// Repo and Record are named at each call because a lambda's conversion to a function pointer is
// not considered when template arguments are deduced.
template <class Repo, class Record>
void addReader(TodoLinkType kind, Reader<Repo, Record> read, Summarize<Record> summarize) {
    registerLinkedRecordReader(kind, [kind, read, summarize](FeatureRepo::Deps repos, QString id) {
        return summaryOf<Repo, Record>(std::move(repos), std::move(id), kind, read, summarize);
    });
}

// Joins the non-blank ones of make, model and year with spaces: make " A ", no model and year 2015
// give "A 2015". The licence plate is used, untrimmed, only when all three are blank.
QString vehicleTitle(const Vehicle& v) {
    QStringList parts;
    for (const QString& p : {v.make, v.model, v.year ? QString::number(*v.year) : QString()})
        if (isNotBlank(p)) parts << p.trimmed();
    return parts.isEmpty() ? v.licensePlate : parts.join(QLatin1Char(' '));
}

void addLinkedRecordReaders() {
    addReader<ClientRepo, Client>(TodoLinkType::client, &ClientRepo::getClient,
                                  [](const Client& c, const Translate& tr, LinkedRecordSummary& s) {
                                      // The client's name is taken as stored, without the
                                      // translator that the subtitle gets.
                                      s.title = c.name;
                                      s.subtitle = joinLabels({c.phone, c.company}, tr);
                                  });
    addReader<JobRepo, Job>(TodoLinkType::job, &JobRepo::getJob,
                            [](const Job& j, const Translate& tr, LinkedRecordSummary& s) {
                                s.title = jobTitleLabel(j.title, tr);
                                s.subtitle = humanizeKey(j.clientName, tr);
                            });
    addReader<InvoiceRepo, Invoice>(TodoLinkType::invoice, &InvoiceRepo::getInvoice,
                                    [](const Invoice& i, const Translate& tr, LinkedRecordSummary& s) {
                                        s.title = humanizeKey(i.invoiceNo, tr);
                                        s.subtitle = humanizeKey(i.clientName, tr);
                                    });
    addReader<VehicleRepo, Vehicle>(TodoLinkType::vehicle, &VehicleRepo::getVehicle,
                                    [](const Vehicle& v, const Translate& tr, LinkedRecordSummary& s) {
                                        s.title = vehicleTitle(v);
                                        // An unset client name goes to joinLabels as an empty
                                        // string.
                                        s.subtitle = joinLabels({v.licensePlate, v.clientName.value_or(QString())}, tr);
                                    });
    addReader<PropertyRepo, Property>(TodoLinkType::property, &PropertyRepo::getProperty,
                                      [](const Property& p, const Translate& tr, LinkedRecordSummary& s) {
                                          s.title = humanizeKey(p.name, tr);
                                          s.subtitle = joinLabels({p.address, p.clientName.value_or(QString())}, tr);
                                      });
    addReader<InventoryRepo, InventoryItem>(TodoLinkType::inventory, &InventoryRepo::getItemById,
                                            [](const InventoryItem& i, const Translate& tr, LinkedRecordSummary& s) {
                                                s.title = humanizeKey(i.name, tr);
                                                s.subtitle = joinLabels({i.sku, i.location}, tr);
                                            });
    addReader<ExpenseRepo, Expense>(TodoLinkType::expense, &ExpenseRepo::getExpense,
                                    [](const Expense& x, const Translate& tr, LinkedRecordSummary& s) {
                                        s.title = humanizeKey(x.title, tr);
                                        s.subtitle = humanizeKey(x.vendor, tr);
                                    });
    addReader<InboundRepo, InboundOrder>(TodoLinkType::inbound, &InboundRepo::getOrder,
                                         [](const InboundOrder& o, const Translate& tr, LinkedRecordSummary& s) {
                                             s.title = humanizeKey(o.orderNumber, tr);
                                             s.subtitle = humanizeKey(o.supplierName, tr);
                                         });
    addReader<VaultRepo, VaultEntry>(TodoLinkType::vault, &VaultRepo::getEntry,
                                     [](const VaultEntry& v, const Translate& tr, LinkedRecordSummary& s) {
                                         s.title = humanizeKey(v.title, tr);
                                         s.subtitle = humanizeKey(v.category, tr);
                                     });
}

}  // namespace

void wireTodosHooks() {
    // A todo's link names its record through the module that owns it.
    addLinkedRecordReaders();
    // The task form picks its link with the search overlay.
    setTodoLinkSearch(inlineSparkPickerFactory(), openSparkLinkDialog);
    // The search overlay's rows add a task linked to their record.
    setRecordFormPage(RecordOpenKind::task, [](AppRouter* router, RecordOpenArgs args) -> QWidget* {
        // The pointer form of std::any_cast gives null for an empty preset or one of another type,
        // so the form then opens with default arguments and no exception is thrown.
        const auto* preset = std::any_cast<TodoFormArgs>(&args.preset);
        return new AddTodoScreen(preset ? *preset : TodoFormArgs{}, TodoFormDeps{}, router);
    });
}

}  // namespace qw::wiring
