/*
 * Decides what the job form allows and keeps its linked records consistent, without touching a
 * widget. Locking and status choices are derived from the gates of JobCaps, while the JobFormLinks
 * methods copy a picked record into the form and drop the links it rules out. When an unsaved form
 * is left, its values, links included, are flattened into one JSON object for the form memory.
 * Errors and banners are returned as translation keys, so the caller does the translating.
 */
#include "features/jobs/job_form_rules.h"

#include "core/quick_form_memory.h"
#include "core/timestamps.h"

namespace qw {

namespace {

// A value that is not a string is given as its JSON text, so a numeric id 42 becomes "42". A
// picked value that is no object, or a key that is absent or null, gives an empty text.
QString textOf(const Json& map, const char* key) {
    if (!map.is_object()) return {};
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

}  // namespace

bool jobFormLocked(bool editing, const JobCaps& caps) { return editing && !caps.editGate().allowed; }

std::optional<JobLockBanner> jobLockBanner(bool editing, const JobCaps& caps) {
    if (!jobFormLocked(editing, caps)) return std::nullopt;
    // A payment takes precedence over the status when both could explain the lock. A paid PENDING
    // job without a refund offers the unlock; the same job refunded, or one that is ACTIVE or
    // DONE, shows the payment text without it.
    if (caps.hasPayment) {
        const bool started = caps.status == QLatin1String("DONE") || caps.status == QLatin1String("ACTIVE");
        return JobLockBanner{QStringLiteral("payments.locked_edit"), QStringLiteral("payments.locked_edit_hint"),
                             !caps.refunded && !started};
    }
    return JobLockBanner{caps.status == QLatin1String("ACTIVE") ? QStringLiteral("jobs.cannot_edit_active")
                                                                : QStringLiteral("jobs.cannot_edit_completed"),
                         QStringLiteral("jobs.locked_edit_hint"), false};
}

const QStringList& jobFormStatusOptions() {
    static const QStringList options = {QStringLiteral("PENDING"), QStringLiteral("ACTIVE"), QStringLiteral("DONE")};
    return options;
}

JobStatusChoice jobStatusChoice(const JobCaps& caps, const QString& formStatus, const QString& option) {
    // Going back to the job's own status undoes a choice; its gate answers
    // "not applicable", which would otherwise leave the user stuck.
    if (option == caps.status) return JobStatusChoice::set;
    const JobGate gate = caps.statusChangeGate(option);
    const bool selected = formStatus == option;
    // An empty status means no job has been loaded, so nothing is disabled then. The option the
    // form already shows stays usable as well, even if its gate refuses it.
    if (!caps.status.isEmpty() && !selected && !gate.allowed && !gate.unlockable) return JobStatusChoice::disabled;
    if (!gate.allowed && gate.unlockable) return JobStatusChoice::unlockThenSet;
    return JobStatusChoice::set;
}

// The links are cleared even when the same client is picked again. `unnamed` stands in for a
// missing or empty name, so the form has something to show; an empty id still counts as no client
// in hasClient().
void JobFormLinks::applyPickedClient(const Json& picked, const QString& unnamed) {
    clientId = textOf(picked, "id");
    const QString name = textOf(picked, "name");
    clientName = name.isEmpty() ? unnamed : name;
    vehicleId.reset();
    vehicleLabel.reset();
    propertyId.reset();
    propertyLabel.reset();
    propertyUnits.clear();
    unitText.clear();
}

void JobFormLinks::applyPickedVehicle(const Json& picked) {
    vehicleId = textOf(picked, "id");
    vehicleLabel = textOf(picked, "info");
    // Clearing the property here, and the vehicle in applyPickedProperty, is what keeps at most
    // one of the two linked.
    clearProperty();
}

void JobFormLinks::applyPickedProperty(const Json& picked) {
    propertyId = textOf(picked, "id");
    propertyLabel = textOf(picked, "info");
    propertyUnits.clear();
    // The object check comes before find and is repeated before the iterator is read, so a pick
    // that is no object simply yields no units.
    const auto it = picked.is_object() ? picked.find("units") : picked.end();
    if (picked.is_object() && it != picked.end() && it->is_array())
        for (const Json& unit : *it) {
            if (unit.is_null()) continue;
            // Units may be stored as numbers: 12 becomes "12". Null and empty entries are left
            // out.
            const QString name = unit.is_string() ? QString::fromStdString(unit.get<std::string>())
                                                  : QString::fromStdString(unit.dump());
            if (!name.isEmpty()) propertyUnits << name;
        }
    unitText.clear();
    vehicleId.reset();
    vehicleLabel.reset();
}

// Only the client's own pair goes; a linked vehicle or property stays until its own clear or the
// next picked client.
void JobFormLinks::clearClient() {
    clientId.reset();
    clientName.reset();
}

void JobFormLinks::clearVehicle() {
    vehicleId.reset();
    vehicleLabel.reset();
}

void JobFormLinks::clearProperty() {
    propertyId.reset();
    propertyLabel.reset();
    propertyUnits.clear();
    unitText.clear();
}

QStringList jobUnitSuggestions(const QStringList& units, const QString& query) {
    // Both sides are lowered before comparing: " a1 " finds "A1" and "A12" but not "B1".
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return units;
    QStringList out;
    for (const QString& unit : units)
        if (unit.toLower().contains(q)) out << unit;
    return out;
}

std::optional<QString> jobTitleError(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("jobs.title_required");
    return std::nullopt;
}

Json jobFormMemorySnapshot(const JobFormValues& v) {
    // An unset link is written as null, which keeps it apart from one set to an empty text.
    const auto text = [](const std::optional<QString>& s) { return s ? Json(s->toStdString()) : Json(nullptr); };
    Json m = Json::object();
    m["title"] = v.title.toStdString();
    m["description"] = v.description.toStdString();
    m["notes"] = v.notes.toStdString();
    m["status"] = v.status.toStdString();
    m["payment_method"] = v.paymentMethod.toStdString();
    m["client_id"] = text(v.links.clientId);
    m["client_name"] = text(v.links.clientName);
    m["vehicle_id"] = text(v.links.vehicleId);
    m["vehicle_info"] = text(v.links.vehicleLabel);
    m["property_id"] = text(v.links.propertyId);
    m["property_info"] = text(v.links.propertyLabel);
    m["unit"] = v.links.unitText.toStdString();
    // The cost is kept as typed, not as a number, so an unfinished entry comes back unchanged.
    m["manual_cost"] = v.manualCostText.toStdString();
    m["manual_cost_tax_rate"] = v.taxRate ? Json(*v.taxRate) : Json(nullptr);
    m["tax_deductible"] = v.applyTax;
    m["used_items"] = v.usedItems;
    m["new_images_bytes"] = QuickFormMemory::bytesListValue(v.newImages);
    m["new_pdf_bytes"] = QuickFormMemory::bytesListValue(v.newPdfs);
    // Without a valid date the whole value is null, even if a time was chosen. A date without a
    // time counts as local midnight, which in UTC can fall on another calendar day: 00:00 at UTC+3
    // is 21:00 the day before.
    m["scheduled_date"] = v.date.isValid() ? Json(toUtcIso(Instant::local(v.date.year(), v.date.month(), v.date.day(),
                                                                          v.time.isValid() ? v.time.hour() : 0,
                                                                          v.time.isValid() ? v.time.minute() : 0))
                                                      .toStdString())
                                           : Json(nullptr);
    return m;
}

}  // namespace qw
