/*
 * Converts the tour's progress to and from JSON and holds the fixed lists of tours. Reading is
 * lenient and falls back to defaults, while writing puts out all four members, so what toJson
 * produces reads back unchanged.
 */
#include "features/onboarding/tour_progress.h"

namespace qw {

namespace {

// Only a real JSON true counts; a missing member, null, 1 or "true" reads as false.
bool flag(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

// Members other than the four read here are not kept, so reading and writing back drops them.
TourProgress TourProgress::fromJson(const Json& value) {
    TourProgress p;
    if (!value.is_object()) return p;
    p.optedIn = flag(value, "opted_in");
    p.completed = flag(value, "completed");
    p.skipped = flag(value, "skipped");
    if (const auto it = value.find("last_step"); it != value.end() && it->is_string())
        p.lastStep = QString::fromStdString(it->get<std::string>());
    return p;
}

Json TourProgress::toJson() const {
    Json j = Json::object();
    j["opted_in"] = optedIn;
    j["completed"] = completed;
    // Written as null when there is no step, which fromJson reads as none again because it accepts
    // only strings.
    j["last_step"] = lastStep ? Json(lastStep->toStdString()) : Json(nullptr);
    j["skipped"] = skipped;
    return j;
}

// Path and menu key are spelled out because they don't always follow from the id: "tv" goes with
// "/tv-management", and "jobs" with "menu.job_records".
const QList<TourModule>& tourModules() {
    static const QList<TourModule> modules = {
        {"settings", "/settings", "menu.settings"},
        {"dashboard", "/dashboard", "menu.dashboard"},
        {"inventory", "/inventory", "menu.inventory"},
        {"pos", "/pos", "menu.pos"},
        {"inbound", "/inbound", "menu.inbound"},
        {"clients", "/clients", "menu.clients"},
        {"vehicles", "/vehicles", "menu.vehicles"},
        {"properties", "/properties", "menu.properties"},
        {"jobs", "/jobs", "menu.job_records"},
        {"invoices", "/invoices", "menu.invoices"},
        {"expenses", "/expenses", "menu.expenses"},
        {"todo", "/todo", "menu.todo"},
        {"vault", "/vault", "menu.vault"},
        {"tv", "/tv-management", "menu.tv"},
        {"calendar", "/calendar", "menu.calendar"},
        {"reports", "/reports", "menu.reports"},
    };
    return modules;
}

// These ids are separate from the module ids above, and clients has two of them.
const QStringList& addScreenTourIds() {
    static const QStringList ids = {"settings_invoice", "inventory_add", "inbound_add",    "clients_form",
                                    "clients_add",      "vehicles_add",  "properties_add", "jobs_add",
                                    "invoices_add",     "expenses_add",  "todo_add",       "vault_add"};
    return ids;
}

}  // namespace qw
