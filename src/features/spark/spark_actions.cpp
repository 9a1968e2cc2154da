/*
 * Builds the quick actions listed under a search row and does their work when one is chosen.
 * SparkModuleSearch::actionsFor branches on the row's link type, reads the record from the
 * repository where it needs one, and returns SparkAction values whose coroutines hold copies of
 * the ids and texts found at that moment. The job and invoice forms come from one process-wide
 * slot filled by setSparkActionForms; it has to be filled before a list is built, since an action
 * whose factory is unset is left out. Form pages are shown through openForm, which prefers the
 * callback in the deps to the router.
 */
#include "features/spark/spark_actions.h"

#include "core/json.h"
#include "core/label_text.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/clients/client_contact_actions.h"
#include "features/clients/client_repo.h"
#include "features/form_links/client_form_link.h"
#include "features/form_links/form_link_repo.h"
#include "features/invoices/invoice_repo.h"
#include "features/jobs/job_repo.h"
#include "features/lists/record_openers.h"
#include "features/properties/property_repo.h"
#include "features/records/client.h"
#include "features/records/vehicle.h"
#include "features/todos/linked_record.h"
#include "features/todos/todo_form_args.h"
#include "features/todos/todo_form_logic.h"
#include "features/todos/todo_repo.h"
#include "features/vehicles/vehicle_repo.h"
#include "platform/desktop_opener.h"
#include "settings/app_modules.h"
#include "ui/app_router.h"
#include "ui/toast.h"

namespace qw {

namespace {

// The slot is created on first use, so it can be filled during start-up whatever the order of
// static initialisation. Replacing the forms assigns into the same object, so a reference from
// sparkActionForms() sees the new set.
SparkActionForms& formsSlot() {
    static SparkActionForms forms;
    return forms;
}

// A callback in the deps decides alone when set; the app's module settings are asked only without
// one.
bool moduleOn(const SparkActionDeps& deps, const QString& module) {
    return deps.moduleEnabled ? deps.moduleEnabled(module) : AppModules::instance().isEnabled(module);
}

DesktopOpener& openerOf(const SparkActionDeps& deps) { return deps.opener ? *deps.opener : DesktopOpener::instance(); }

// An empty result means no number was chosen, and both callers then do nothing. `deps` is held by
// reference across the wait, so the caller must keep it alive until the task ends.
QCoro::Task<std::optional<QString>> choose(const SparkActionDeps& deps, QWidget* context, QStringList numbers,
                                           QString title) {
    QCoro::Task<std::optional<QString>> chosen = deps.choosePhone
                                                     ? deps.choosePhone(context, std::move(numbers), std::move(title))
                                                     : choosePhoneNumber(context, std::move(numbers), std::move(title));
    std::optional<QString> number = co_await std::move(chosen);
    co_return number;
}

// The lambda is a coroutine, and its captures live in the closure, not in the coroutine frame:
// whoever calls `run` must keep the SparkAction alive until the returned task has finished. The
// same holds for the other actions here that use captures after a wait.
SparkAction newJobAction(const SparkActionDeps& deps, SparkJobPreset preset) {
    SparkAction a;
    a.icon = QStringLiteral("work_outline");
    a.label = translate(QStringLiteral("jobs.new_job"));
    a.run = [deps, preset](QWidget* context) -> QCoro::Task<void> {
        const auto& make = sparkActionForms().jobForm;
        // Tested again although the action is offered only with a factory set, because the slot
        // can be replaced between building the list and choosing the row.
        if (!make) co_return;
        QCoro::Task<void> opened = SparkModuleSearch::openForm(deps, context, make(preset));
        co_await std::move(opened);
    };
    return a;
}

}  // namespace

// The delays are elapsed time, not calendar days: a week is 24 * 7 = 168 hours, or 604800 seconds,
// so across a daylight saving change the local clock time of the new due date shifts.
const std::array<SparkDuePreset, 6>& sparkDuePresets() {
    using namespace std::chrono;
    static const std::array<SparkDuePreset, 6> presets = {{
        {"todo.due_in_1h", hours(1)},
        {"todo.due_in_2h", hours(2)},
        {"todo.due_in_6h", hours(6)},
        {"todo.due_in_1d", hours(24)},
        {"todo.due_in_2d", hours(48)},
        {"todo.due_in_1w", hours(24 * 7)},
    }};
    return presets;
}

// Takes charge of `form` in each case: the deps' callback gets it first, else the router shows it,
// else it is deleted. A null form does nothing. `deps` is taken by value so that the coroutine has
// its own copy while it waits.
QCoro::Task<void> SparkModuleSearch::openForm(SparkActionDeps deps, QWidget* context, QWidget* form) {
    if (!form) co_return;
    if (deps.openForm) {
        QCoro::Task<void> opened = deps.openForm(context, form);
        co_await std::move(opened);
        co_return;
    }
    // Without a callback or router nobody would take the form, so it is released here instead of
    // leaking.
    if (!deps.router) {
        form->deleteLater();
        co_return;
    }
    // The route holds a QPointer, so a form destroyed before the router asks for the page yields
    // null and not a dangling pointer.
    QCoro::Task<std::optional<QVariant>> pushed =
        deps.router->pushRoute(appPageRoute([form = QPointer<QWidget>(form)](AppRouter&) { return form.data(); }));
    co_await std::move(pushed);
}

void SparkModuleSearch::callNumber(QWidget* context, const QString& number, DesktopOpener& opener) {
    dialNumber(context, number, opener, QStringLiteral("[Spark] arama açılamadı: "));
}

// A failed app link is reported as it is: no unasked second try of the web link.
void SparkModuleSearch::openWhatsApp(QWidget* context, const QString& number, DesktopOpener& opener) {
    // The qw:: is needed: inside this member the plain name finds the member itself, which hides
    // the free function of the same name.
    qw::openWhatsApp(context, number, opener, QStringLiteral("[Spark] WhatsApp açılamadı: "),
                     /*retryWebAfterError=*/false);
}

// Replaces the whole set, so a factory left unset in `forms` is gone even if it was there before.
void setSparkActionForms(SparkActionForms forms) { formsSlot() = std::move(forms); }

const SparkActionForms& sparkActionForms() { return formsSlot(); }

// The order of the pushes is the order of the list. A client with a phone, a blank address, a job
// form set and only the vehicles module on gets call, WhatsApp, new job and vehicle link. A client
// that is not found gives an empty list.
QCoro::Task<std::vector<SparkAction>> SparkModuleSearch::clientActions(SparkActionDeps deps, QString clientId) {
    std::vector<SparkAction> out;
    const ClientRepo clients(deps.repo);
    QCoro::Task<std::optional<Client>> read = clients.getClient(clientId);
    const std::optional<Client> client = co_await std::move(read);
    if (!client) co_return out;
    const QStringList phones = client->allPhones();
    if (!phones.isEmpty()) {
        SparkAction call;
        call.icon = QStringLiteral("phone");
        call.label = translate(QStringLiteral("clients.call_via_phone"));
        call.run = [deps, phones](QWidget* context) -> QCoro::Task<void> {
            // The widget may be destroyed while the chooser is open. The QPointer is taken before
            // the wait, and the raw `context` is used afterwards only if it still points
            // somewhere.
            const QPointer<QWidget> alive(context);
            QCoro::Task<std::optional<QString>> chosen =
                choose(deps, context, phones, translate(QStringLiteral("clients.call_via_phone")));
            const std::optional<QString> number = co_await std::move(chosen);
            if (number && alive) SparkModuleSearch::callNumber(context, *number, openerOf(deps));
        };
        out.push_back(std::move(call));
        SparkAction whatsApp;
        whatsApp.icon = QStringLiteral("whatsapp");
        whatsApp.label = QStringLiteral("WhatsApp");
        whatsApp.run = [deps, phones](QWidget* context) -> QCoro::Task<void> {
            const QPointer<QWidget> alive(context);
            QCoro::Task<std::optional<QString>> chosen = choose(deps, context, phones, QStringLiteral("WhatsApp"));
            const std::optional<QString> number = co_await std::move(chosen);
            if (number && alive) SparkModuleSearch::openWhatsApp(context, *number, openerOf(deps));
        };
        out.push_back(std::move(whatsApp));
    }
    // An address of spaces alone counts as none, and the trimmed text is what the map is opened
    // with.
    if (!client->address.trimmed().isEmpty()) {
        SparkAction maps;
        maps.icon = QStringLiteral("map");
        maps.label = translate(QStringLiteral("common_actions.open_in_maps"));
        maps.run = [deps, address = client->address.trimmed()](QWidget*) -> QCoro::Task<void> {
            openInMaps(address, openerOf(deps));
            co_return;
        };
        out.push_back(std::move(maps));
    }
    if (sparkActionForms().jobForm) {
        SparkJobPreset preset;
        preset.clientId = client->id;
        preset.clientName = client->name;
        out.push_back(newJobAction(deps, std::move(preset)));
    }
    struct LinkKind {
        const char* scope;
        const char* labelKey;
        const char* module;
    };
    // Each link is offered only while its module is on, tested when the list is built and not
    // again on running. The lambda copies the scope into a QString, so it does not depend on the
    // loop's `k`.
    for (const LinkKind& k : {LinkKind{"vehicle", "form_link.create_vehicle_link", "vehicles"},
                              LinkKind{"property", "form_link.create_property_link", "properties"}}) {
        if (!moduleOn(deps, QString::fromLatin1(k.module))) continue;
        SparkAction link;
        link.icon = QStringLiteral("link");
        link.label = translate(QString::fromLatin1(k.labelKey));
        link.run = [repo = deps.repo, scope = QString::fromLatin1(k.scope), id = client->id,
                    name = client->name](QWidget* context) -> QCoro::Task<void> {
            const FormLinkRepo links(repo);
            QCoro::Task<void> created = createClientBoundFormLink(context, links, scope, id, name);
            co_await std::move(created);
        };
        out.push_back(std::move(link));
    }
    co_return out;
}

// Offers at most one action: opening the job's invoice if it has one, else creating one. The
// invoice is looked up first, and the job itself is read only when there is none.
QCoro::Task<std::vector<SparkAction>> SparkModuleSearch::jobActions(SparkActionDeps deps, QString jobId) {
    std::vector<SparkAction> out;
    const InvoiceRepo invoices(deps.repo);
    QCoro::Task<std::optional<Invoice>> found = invoices.invoiceForJob(jobId);
    const std::optional<Invoice> invoice = co_await std::move(found);
    if (invoice) {
        SparkAction open;
        open.icon = QStringLiteral("receipt");
        open.label = translate(QStringLiteral("invoices.open_invoice"));
        open.run = [router = deps.router, id = invoice->id](QWidget*) -> QCoro::Task<void> {
            if (!router) co_return;
            QCoro::Task<std::optional<QVariant>> pushed = router->push(QStringLiteral("/invoices/") + id);
            co_await std::move(pushed);
        };
        out.push_back(std::move(open));
        co_return out;
    }
    const JobRepo jobs(deps.repo);
    QCoro::Task<std::optional<Job>> read = jobs.getJob(jobId);
    const std::optional<Job> job = co_await std::move(read);
    // Creating needs both the job, whose fields fill the form, and a factory for that form.
    if (!job || !sparkActionForms().invoiceFromJob) co_return out;
    SparkAction create;
    create.icon = QStringLiteral("receipt_long_outlined");
    create.label = translate(QStringLiteral("jobs.create_invoice"));
    // The job's map is taken when the list is loaded, so the form starts from the values of that
    // moment.
    create.run = [deps, map = job->toMap()](QWidget* context) -> QCoro::Task<void> {
        const auto& make = sparkActionForms().invoiceFromJob;
        if (!make) co_return;
        QCoro::Task<void> opened = SparkModuleSearch::openForm(deps, context, make(map));
        co_await std::move(opened);
    };
    out.push_back(std::move(create));
    co_return out;
}

// Completes a preset that already names the vehicle or property with its client. An asset without
// a client, or whose client is not found, gets no new-job action; the client is read again to have
// its name for the form.
QCoro::Task<std::vector<SparkAction>>
SparkModuleSearch::newJobForAsset(SparkActionDeps deps, std::optional<QString> clientId, SparkJobPreset asset) {
    std::vector<SparkAction> out;
    if (!clientId || clientId->isEmpty() || !sparkActionForms().jobForm) co_return out;
    const ClientRepo clients(deps.repo);
    QCoro::Task<std::optional<Client>> read = clients.getClient(*clientId);
    const std::optional<Client> client = co_await std::move(read);
    if (!client) co_return out;
    asset.clientId = client->id;
    asset.clientName = client->name;
    out.push_back(newJobAction(deps, std::move(asset)));
    co_return out;
}

// Reads nothing, so it needs no wait and returns both actions without checking that the task
// exists.
std::vector<SparkAction> todoQuickActions(SparkActionDeps deps, QString todoId) {
    SparkAction complete;
    complete.icon = QStringLiteral("check_circle_outline");
    complete.label = translate(QStringLiteral("todo.mark_complete"));
    complete.run = [deps, todoId](QWidget* context) -> QCoro::Task<void> {
        const QPointer<QWidget> alive(context);
        const TodoRepo todos(deps.repo);
        QCoro::Task<void> done = todos.toggleComplete(todoId);
        co_await std::move(done);
        // The change is already stored by now; a closed widget only costs the toast.
        if (alive) showSuccessToast(context, translate(QStringLiteral("todo.update_success")));
    };
    SparkAction snooze;
    snooze.icon = QStringLiteral("snooze");
    snooze.label = translate(QStringLiteral("todo.snooze"));
    // Choosing snooze itself changes nothing, as the work is in runWithDelay, which needs a
    // preset's delay. The empty coroutine keeps `run` callable, since calling an unset
    // std::function throws.
    snooze.run = [](QWidget*) -> QCoro::Task<void> { co_return; };
    snooze.runWithDelay = [deps, todoId](QWidget* context, std::chrono::seconds delay) -> QCoro::Task<void> {
        const QPointer<QWidget> alive(context);
        // The delay counts from the moment of choosing, not from the old due date: at 10:00 UTC
        // with 7200 seconds, due_date becomes 12:00 UTC.
        const QDateTime now = deps.now ? deps.now() : Clock::now().toQDateTime();
        const std::optional<Instant> due = Instant::fromQDateTime(now.addSecs(delay.count()));
        // A time that cannot be converted ends here, with nothing written and no toast.
        if (!due) co_return;
        Json changes = Json::object();
        changes["due_date"] = toUtcIso(*due).toStdString();
        const TodoRepo todos(deps.repo);
        QCoro::Task<void> updated = todos.updateTodo(todoId, changes);
        co_await std::move(updated);
        if (alive) showSuccessToast(context, translate(QStringLiteral("todo.update_success")));
    };
    return {complete, snooze};
}

// Gives no action for a target without a link type or whose type has no table, because the new
// task stores its link as table and id.
std::optional<SparkAction> addTaskAction(SparkActionDeps deps, const SparkTarget& target) {
    if (!target.linkType) return std::nullopt;
    const std::optional<QString> table = tableForLinkType(*target.linkType);
    if (!table) return std::nullopt;
    SparkAction add;
    add.icon = QStringLiteral("task_alt");
    add.label = translate(QStringLiteral("todo.add_task"));
    add.run = [deps, table = *table, id = target.id,
               name = joinWithDot(target.title, target.subtitle)](QWidget* context) -> QCoro::Task<void> {
        TodoFormArgs args;
        args.linkedType = table;
        args.linkedId = id;
        args.linkedName = name;
        RecordOpenArgs open;
        open.preset = args;
        QCoro::Task<void> opened = SparkModuleSearch::openForm(
            deps, context, recordFormPage(RecordOpenKind::task, deps.router, std::move(open)));
        co_await std::move(opened);
    };
    return add;
}

// Rows that are not records, or have no link type, get an empty list. A task returns early with
// its own two actions, so it is never offered a task linked to itself. Types without a branch
// below can still get the add-task action.
QCoro::Task<std::vector<SparkAction>> SparkModuleSearch::actionsFor(SparkActionDeps deps, SparkTarget target) {
    std::vector<SparkAction> out;
    if (target.kind != SparkKind::kayit || !target.linkType) co_return out;
    if (*target.linkType == TodoLinkType::todo) co_return todoQuickActions(deps, target.id);
    const TodoLinkType type = *target.linkType;
    if (type == TodoLinkType::client) {
        QCoro::Task<std::vector<SparkAction>> own = clientActions(deps, target.id);
        out = co_await std::move(own);
    } else if (type == TodoLinkType::job) {
        QCoro::Task<std::vector<SparkAction>> own = jobActions(deps, target.id);
        out = co_await std::move(own);
    } else if (type == TodoLinkType::vehicle) {
        const VehicleRepo vehicles(deps.repo);
        QCoro::Task<std::optional<Vehicle>> read = vehicles.getVehicle(target.id);
        const std::optional<Vehicle> v = co_await std::move(read);
        // Leaves before the add-task step, so a vehicle that is not found gets no actions at all;
        // a missing property does the same. A client or job that is not found still reaches that
        // step with an empty list.
        if (!v) co_return out;
        SparkJobPreset asset;
        asset.vehicleId = v->id;
        // A vehicle without a year passes an empty string for it; the year 2019 is passed as
        // "2019".
        asset.vehicleText =
            vehicleLabel(v->make, v->model, v->licensePlate, v->year ? QString::number(*v->year) : QString());
        QCoro::Task<std::vector<SparkAction>> own = newJobForAsset(deps, v->clientId, asset);
        out = co_await std::move(own);
    } else if (type == TodoLinkType::property) {
        const PropertyRepo properties(deps.repo);
        QCoro::Task<std::optional<Property>> read = properties.getProperty(target.id);
        const std::optional<Property> p = co_await std::move(read);
        if (!p) co_return out;
        SparkJobPreset asset;
        asset.propertyId = p->id;
        asset.propertyText = joinWithDash(p->address, p->name);
        QCoro::Task<std::vector<SparkAction>> own = newJobForAsset(deps, p->clientId, asset);
        out = co_await std::move(own);
    }
    // Added after the type's own actions so that it comes last. A vehicle with a known client thus
    // lists new job, then add task; one without a client lists add task alone.
    if (auto add = addTaskAction(deps, target)) out.push_back(std::move(*add));
    co_return out;
}

}  // namespace qw
