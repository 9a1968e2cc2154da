#include "sync/remote_row_mapping.h"

#include "core/json.h"

#include "core/timestamps.h"
#include "data/extra_phones.h"
#include "data/tables/search_name.h"
#include "data/tables/vehicles_table.h"
#include "sync/initial_sync.h"

#include <QRegularExpression>
#include <cmath>
#include <map>
#include <stdexcept>

namespace qw {

namespace {

enum class Kind {
    IdText,
    IdAny,
    Text,     // text with a default
    TextOpt,  // text or null
    Whole,
    WholeOpt,
    Real,
    RealOpt,
    Bool,
    BoolOpt,
    JsonText,     // null gives "[]"
    JsonOpt,      // null stays null
    ListOrUnset,  // a settings list: null is "not set" (the built-in list), kept apart from "[]"
    ObjectJson,   // object or text; null gives "{}"
    AnyTextOpt,   // any value's text form, null stays null
    ExtraPhones,
    RefundRestock,
    TrueOnly,  // 1 only for JSON true; never fails
};

struct Rule {
    const char* name;
    Kind kind;
    const char* text = "";
    double number = 0;
};

using Rules = std::vector<Rule>;

Rule T(const char* n, const char* d = "") { return {n, Kind::Text, d}; }
Rule TO(const char* n) { return {n, Kind::TextOpt}; }
Rule W(const char* n, double d = 0) { return {n, Kind::Whole, "", d}; }
Rule WO(const char* n) { return {n, Kind::WholeOpt}; }
Rule R(const char* n, double d = 0) { return {n, Kind::Real, "", d}; }
Rule RO(const char* n) { return {n, Kind::RealOpt}; }
Rule B(const char* n, double d = 0) { return {n, Kind::Bool, "", d}; }
Rule BO(const char* n) { return {n, Kind::BoolOpt}; }
Rule J(const char* n) { return {n, Kind::JsonText}; }
Rule JO(const char* n) { return {n, Kind::JsonOpt}; }
Rule UL(const char* n) { return {n, Kind::ListOrUnset}; }
Rule ID() { return {"id", Kind::IdText}; }
Rule IDANY() { return {"id", Kind::IdAny}; }

void addTextOpts(Rules& r, std::initializer_list<const char*> names) {
    for (const char* n : names) r.push_back(TO(n));
}

Rules historyRules(const char* parent, bool statusPair) {
    Rules r{ID(), T(parent), T("user_id"), T("type", "updated")};
    addTextOpts(r, {"note", "user_name", "user_email", "created_at"});
    r.push_back(JO("details"));
    if (statusPair) addTextOpts(r, {"old_status", "new_status"});
    return r;
}

const std::map<QString, Rules>& allRules() {
    static const std::map<QString, Rules> rules = [] {
        std::map<QString, Rules> m;
        {
            Rules r{ID(), WO("record_no"), T("user_id"), T("name")};
            addTextOpts(r,
                        {"email", "phone", "country_code", "company", "address", "city", "state", "zip_code", "notes",
                         "tax_number", "user_email", "search_name", "created_at", "last_contact_at", "updated_at"});
            r.push_back({"extra_phones", Kind::ExtraPhones});
            r.push_back(W("total_jobs"));
            r.push_back(R("total_revenue"));
            m["clients"] = r;
        }
        {
            Rules r{ID(), WO("record_no"), WO("year"), T("user_id"), T("make"), T("model")};
            addTextOpts(r, {"license_plate", "vin", "color", "key_type", "immobilizer_type", "client_id", "client_name",
                            "notes", "image_url", "user_email", "search_name", "created_at", "updated_at"});
            r.push_back(J("images"));
            r.push_back(J("pdfs"));
            m["vehicles"] = r;
        }
        {
            Rules r{ID(),
                    WO("record_no"),
                    WO("unit_count"),
                    T("user_id"),
                    T("name"),
                    T("address"),
                    T("property_type", "properties.type_residential")};
            addTextOpts(r, {"city", "state", "zip_code", "client_id", "client_name", "notes", "user_email",
                            "search_name", "created_at", "updated_at"});
            r.push_back(J("units"));
            r.push_back(J("images"));
            r.push_back(J("pdfs"));
            m["properties"] = r;
        }
        {
            Rules r{ID(),
                    WO("record_no"),
                    T("user_id"),
                    T("title"),
                    T("scheduled_date"),
                    T("status", "PENDING"),
                    T("tax_mode", "exclusive")};
            addTextOpts(r, {"description", "unit", "client_id", "client_name", "vehicle_id", "vehicle_info",
                            "property_id", "property_info", "payment_method", "completed_date", "notes",
                            "signature_url", "signed_at", "refunded_at", "created_at", "updated_at"});
            for (const char* n : {"price", "cost", "tax_rate", "tax_amount"}) r.push_back(RO(n));
            for (const char* n : {"manual_cost", "refunded_amount", "refunded_tax", "manual_cost_tax_rate"})
                r.push_back(R(n));
            for (const char* n : {"used_items", "images", "pdfs"}) r.push_back(J(n));
            r.push_back(JO("deducted_amounts"));
            r.push_back(B("tax_deductible"));
            m["jobs"] = r;
        }
        {
            Rules r{IDANY(), T("user_id"), T("name"), T("category", "Other"), T("purchase_basis", "net")};
            addTextOpts(r, {"subcategory", "sku", "location", "sale_location", "image_url", "notes", "search_name",
                            "user_email", "created_at", "updated_at"});
            r.push_back(W("quantity"));
            r.push_back(W("critical_quantity", 5));
            r.push_back(R("cost_price"));
            for (const char* n : {"price", "price_2", "tax_rate", "purchase_tax_rate"}) r.push_back(RO(n));
            r.push_back(B("pos_enabled"));
            m["inventory"] = r;
        }
        {
            Rules r{ID(),
                    T("user_id"),
                    T("invoice_no"),
                    T("invoice_date"),
                    T("due_date"),
                    T("status", "draft"),
                    T("document_type", "invoice"),
                    T("tax_mode", "exclusive"),
                    T("discount_type", "fixed"),
                    T("currency_code", "EUR"),
                    T("currency_symbol", "\u20ac")};
            addTextOpts(r,
                        {"job_id",         "job_title",         "client_id",         "client_name",    "client_email",
                         "client_phone",   "client_address",    "client_tax_id",     "client_company", "vehicle_id",
                         "vehicle_info",   "property_id",       "property_info",     "paid_date",      "sent_date",
                         "credit_note_of", "payment_method",    "payment_reference", "notes",          "terms",
                         "internal_notes", "company_name",      "company_address",   "company_email",  "company_phone",
                         "company_tax_id", "document_snapshot", "user_email",        "created_at",     "updated_at"});
            r.push_back({"refund_restock", Kind::RefundRestock});
            r.push_back(J("line_items"));
            for (const char* n : {"subtotal", "tax_rate", "tax_amount", "discount", "total"}) r.push_back(R(n));
            m["invoices"] = r;
        }
        {
            Rules r{ID(), T("user_id"), T("title"), T("date"), T("search_title"), T("category", "expenses.cat_other")};
            addTextOpts(r, {"custom_category", "description", "vendor", "recurring_frequency", "parent_recurring_id",
                            "linked_inbound_order_id", "user_email", "created_at", "updated_at"});
            for (const char* n : {"amount", "tax_deductible_percentage", "tax_deductible_amount"}) r.push_back(R(n));
            r.push_back(J("image_urls"));
            r.push_back(J("pdf_urls"));
            r.push_back(B("is_recurring"));
            r.push_back(B("is_tax_deductible"));
            r.push_back(BO("is_paid"));
            r.push_back({"exclude_from_reports", Kind::TrueOnly});
            m["expenses"] = r;
        }
        {
            Rules r{ID(), T("user_id"), T("order_number"), T("status", "pending")};
            addTextOpts(r, {"supplier_name", "tracking_number", "carrier", "expected_date", "notes", "user_email",
                            "received_at", "created_at", "updated_at"});
            r.push_back(W("total_items"));
            r.push_back(RO("total_cost"));
            r.push_back(J("items"));
            r.push_back(B("received_to_inventory"));
            m["inbound_orders"] = r;
        }
        {
            Rules r{ID(), T("user_id"), T("task"), T("notes"), T("due_date"), T("search_task")};
            addTextOpts(r, {"user_email", "completed_at", "linked_type", "linked_id", "linked_name", "created_at",
                            "updated_at"});
            r.push_back(W("priority", 1));
            r.push_back(B("is_completed"));
            m["todos"] = r;
        }
        {
            Rules r{ID(), T("user_id"), T("title"), T("search_title"), T("category", "vault.cat_general_note")};
            addTextOpts(r, {"username", "password", "pin", "notes", "url", "user_email", "created_at", "updated_at"});
            r.push_back(B("is_favorite"));
            r.push_back(J("image_urls"));
            r.push_back(J("pdf_urls"));
            m["vault"] = r;
        }
        {
            Rules r{ID(),
                    T("user_id"),
                    T("code"),
                    T("expires_at"),
                    T("language", "en"),
                    T("phone_country_code", "US"),
                    T("scope", "full")};
            addTextOpts(r, {"client_id", "created_at", "updated_at"});
            r.push_back(B("is_used"));
            m["form_links"] = r;
        }
        m["form_submissions"] = Rules{ID(),          T("form_link_id"), T("user_id"),      J("client_data"),
                                      J("vehicles"), J("properties"),   B("is_processed"), TO("submitted_at")};
        {
            Rules r{ID(), T("user_id"), T("job_id"), T("currency"), T("method", "CASH"), T("status", "pending")};
            addTextOpts(r, {"invoice_id", "provider", "provider_ref", "card_last4", "card_brand", "our_ref", "note",
                            "created_at", "updated_at", "deleted_at"});
            r.push_back(R("amount"));
            r.push_back(RO("tip_amount"));
            m["job_payments"] = r;
        }
        {
            Rules r{ID(), T("user_id"), T("provider"), T("status", "connected")};
            addTextOpts(r, {"account_id", "account_name", "account_currency", "connected_at", "last_verified_at",
                            "created_at", "updated_at", "deleted_at"});
            m["payment_connections"] = r;
        }
        {
            Rules r{IDANY(), T("item_id"), T("user_id"), T("type", "edit"), W("change"), WO("new_quantity")};
            for (const char* n : {"unit_cost", "avg_cost", "new_cost"}) r.push_back(RO(n));
            addTextOpts(r, {"note", "user_name", "user_email", "linked_inbound_order_id", "order_number",
                            "linked_job_id", "job_title", "created_at"});
            m["inventory_history"] = r;
        }
        m["client_history"] = historyRules("client_id", false);
        m["vehicle_history"] = historyRules("vehicle_id", false);
        m["property_history"] = historyRules("property_id", false);
        m["expense_history"] = historyRules("expense_id", false);
        m["vault_history"] = historyRules("entry_id", false);
        m["job_history"] = historyRules("job_id", true);
        m["invoice_history"] = historyRules("invoice_id", true);
        m["inbound_order_history"] = historyRules("order_id", true);
        {
            Rules r{IDANY(),
                    T("user_id"),
                    T("currency", "USD"),
                    T("currency_symbol", "$"),
                    T("tax_mode", "inclusive"),
                    T("purchase_basis", "net"),
                    T("language", "en"),
                    T("theme_mode", "system"),
                    T("date_format", "dd/MM/yyyy"),
                    T("time_format", "HH:mm"),
                    B("notifications_enabled", 1),
                    B("show_tutorials", 1),
                    B("ai_assistant_enabled", 1),
                    B("wake_word_enabled", 0)};
            for (const char* n :
                 {"vault_categories", "tax_rates", "quick_job_titles", "vehicle_makes", "property_types"})
                r.push_back(UL(n));
            r.push_back({"inventory_structure", Kind::ObjectJson});
            for (const char* n : {"inventory_structure_order", "key_types", "immobilizer_types"}) r.push_back(UL(n));
            r.push_back({"invoice_settings", Kind::ObjectJson});
            r.push_back({"onboarding", Kind::ObjectJson});
            r.push_back(T("default_phone_country_code", "US"));
            r.push_back({"created_at", Kind::AnyTextOpt});
            r.push_back({"updated_at", Kind::AnyTextOpt});
            m["user_settings"] = r;
        }
        return m;
    }();
    return rules;
}

[[noreturn]] void fail(const QString& table, const char* column, const char* wanted, const Json& v) {
    throw RowMappingError(QStringLiteral("%1.%2: expected %3, got %4 (%5)")
                              .arg(table, QLatin1String(column), QLatin1String(wanted), QLatin1String(v.type_name()),
                                   QString::fromStdString(v.dump()).left(60))
                              .toStdString());
}

QString anyText(const Json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

qint64 truncated(const Json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_unsigned()) return qint64(v.get<quint64>());
    return qint64(std::trunc(v.get<double>()));
}

// The "_at" stamps and every date: a zoned one is compared as text (the overdue marking, a
// pull's freshness), which orders instants only in the one UTC form a local write uses.
bool isInstantColumn(QLatin1String name) {
    return name.endsWith(QLatin1String("_at")) || name.endsWith(QLatin1String("_date")) ||
           name == QLatin1String("date");
}

QString textValue(const char* column, const Json& v) {
    QString s = QString::fromStdString(v.get<std::string>());
    return isInstantColumn(QLatin1String(column)) ? normaliseInstantText(s) : s;
}

SqlValue convert(const QString& table, const Rule& rule, const Json& v) {
    const bool missing = v.is_null();
    switch (rule.kind) {
    case Kind::IdText:
        if (!v.is_string()) fail(table, rule.name, "text", v);
        return QString::fromStdString(v.get<std::string>());
    case Kind::IdAny: return missing ? QString() : anyText(v);
    case Kind::Text:
        if (missing) return QString::fromUtf8(rule.text);
        if (!v.is_string()) fail(table, rule.name, "text", v);
        return textValue(rule.name, v);
    case Kind::TextOpt:
        if (missing) return SqlValue();
        if (!v.is_string()) fail(table, rule.name, "text", v);
        return textValue(rule.name, v);
    case Kind::Whole:
    case Kind::WholeOpt:
        if (missing) return rule.kind == Kind::Whole ? SqlValue(qint64(rule.number)) : SqlValue();
        if (!v.is_number()) fail(table, rule.name, "number", v);
        return truncated(v);
    case Kind::Real:
    case Kind::RealOpt:
        if (missing) return rule.kind == Kind::Real ? SqlValue(rule.number) : SqlValue();
        if (!v.is_number()) fail(table, rule.name, "number", v);
        return v.get<double>();
    case Kind::Bool:
    case Kind::BoolOpt:
        if (missing) return rule.kind == Kind::Bool ? SqlValue(rule.number != 0) : SqlValue();
        if (!v.is_boolean()) fail(table, rule.name, "true or false", v);
        return v.get<bool>();
    case Kind::JsonText: return InitialSync::jsonText(v);
    case Kind::JsonOpt: return missing ? SqlValue() : SqlValue(InitialSync::jsonText(v));
    case Kind::ListOrUnset: return missing ? QStringLiteral("null") : InitialSync::jsonText(v);
    case Kind::ObjectJson:
        if (missing) return QStringLiteral("{}");
        if (v.is_string()) return QString::fromStdString(v.get<std::string>());
        if (!v.is_object()) fail(table, rule.name, "object", v);
        return QString::fromStdString(v.dump());
    case Kind::AnyTextOpt:
        if (missing) return SqlValue();
        return isInstantColumn(QLatin1String(rule.name)) ? normaliseInstantText(anyText(v)) : anyText(v);
    case Kind::ExtraPhones: return SqlValue(encodeExtraPhones(v));
    case Kind::RefundRestock: return SqlValue(InitialSync::refundRestockText(v));
    case Kind::TrueOnly: return v.is_boolean() && v.get<bool>();
    }
    return SqlValue();
}

const Rules& rulesFor(const QString& table) {
    const auto& all = allRules();
    const auto it = all.find(table);
    if (it == all.end()) throw std::invalid_argument(("no row mapping for table " + table).toStdString());
    return it->second;
}

// The mapped columns of one remote row of `table`; throws RowMappingError on a value of the wrong type.
ColumnMap columnsOf(const QString& table, const Json& remote) {
    if (!remote.is_object()) throw RowMappingError(("remote row of " + table + " is not an object").toStdString());
    Json row = remote;
    deriveSearchName(table, row);
    ColumnMap cols;
    for (const Rule& rule : rulesFor(table)) {
        const auto it = row.find(rule.name);
        const Json& v = it == row.end() ? Json() : *it;
        cols.insert(QString::fromLatin1(rule.name), convert(table, rule, v));
    }
    cols.insert(QStringLiteral("is_synced"), true);
    return cols;
}

template <class Companion> Companion mapAs(const char* table, const Json& row) {
    return Companion::fromColumns(columnsOf(QString::fromLatin1(table), row));
}

}  // namespace

Json normaliseRemoteInstants(const Json& row) {
    if (!row.is_object()) return row;
    Json out = row;
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (!it.value().is_string()) continue;
        if (!isInstantColumn(QLatin1String(it.key().data(), qsizetype(it.key().size())))) continue;
        it.value() = normaliseInstantText(QString::fromStdString(it.value().get<std::string>())).toStdString();
    }
    return out;
}

QStringList mappedColumnsForTest(const QString& table) {
    const auto& all = allRules();
    const auto it = all.find(table);
    if (it == all.end()) return {};
    QStringList out;
    for (const Rule& r : it->second) out << QString::fromLatin1(r.name);
    out << QStringLiteral("is_synced");
    return out;
}

namespace {
Json jsonOfText(const QString& text) {
    try {
        return Json::parse(text.toStdString());
    } catch (...) {
        return Json(text.toStdString());
    }
}

Json remoteValue(const Rule& rule, const SqlValue& v) {
    if (v.isNull()) return nullptr;
    switch (rule.kind) {
    case Kind::Whole:
    case Kind::WholeOpt: return v.toInteger();
    case Kind::Real:
    case Kind::RealOpt: return v.toReal();
    case Kind::Bool:
    case Kind::BoolOpt:
    case Kind::TrueOnly: return v.toInteger() != 0;
    case Kind::JsonText:
    case Kind::JsonOpt:
    case Kind::ListOrUnset:
    case Kind::ObjectJson:
    case Kind::ExtraPhones:
    case Kind::RefundRestock: return jsonOfText(v.toText());
    case Kind::TextOpt:
    case Kind::AnyTextOpt:
        // A local "" in an optional stamp (rows pulled from an older server hold some) is none:
        // the backend's instant columns take no empty text.
        if (v.toText().trimmed().isEmpty() && QLatin1String(rule.name).endsWith(QLatin1String("_at"))) return nullptr;
        return v.toText().toStdString();
    case Kind::IdText:
    case Kind::IdAny:
    case Kind::Text: return v.toText().toStdString();
    }
    return nullptr;
}
}  // namespace

std::optional<Json> remoteRowOfLocal(const QString& table, const QHash<QString, SqlValue>& local) {
    const auto& all = allRules();
    const auto it = all.find(table);
    if (it == all.end() || table == QLatin1String("vault")) return std::nullopt;
    Json row = Json::object();
    for (const Rule& rule : it->second) {
        const auto v = local.constFind(QString::fromLatin1(rule.name));
        if (v == local.constEnd()) continue;
        row[rule.name] = remoteValue(rule, *v);
    }
    return row;
}

QString InitialSync::jsonText(const Json& value) {
    if (value.is_null()) return QStringLiteral("[]");
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

std::optional<QString> InitialSync::refundRestockText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) {
        const QString s = QString::fromStdString(value.get<std::string>());
        if (s.trimmed().isEmpty()) return std::nullopt;
        return s;
    }
    return QString::fromStdString(value.dump());
}

#define QW_MAP(Fn, Prefix, table)                                                                                      \
    Prefix##TableCompanion InitialSync::Fn(const Json& row) { return mapAs<Prefix##TableCompanion>(table, row); }
QW_MAP(mapClients, Clients, "clients")
QW_MAP(mapVehicles, Vehicles, "vehicles")
QW_MAP(mapProperties, Properties, "properties")
QW_MAP(mapJobs, Jobs, "jobs")
QW_MAP(mapInventory, Inventory, "inventory")
QW_MAP(mapInvoices, Invoices, "invoices")
QW_MAP(mapExpenses, Expenses, "expenses")
QW_MAP(mapInboundOrders, InboundOrders, "inbound_orders")
QW_MAP(mapTodos, Todos, "todos")
QW_MAP(mapVault, Vault, "vault")
QW_MAP(mapFormLinks, FormLinks, "form_links")
QW_MAP(mapFormSubmissions, FormSubmissions, "form_submissions")
QW_MAP(mapJobPayments, JobPayments, "job_payments")
QW_MAP(mapPaymentConnections, PaymentConnections, "payment_connections")
QW_MAP(mapInventoryHistory, InventoryHistory, "inventory_history")
QW_MAP(mapClientHistory, ClientHistory, "client_history")
QW_MAP(mapVehicleHistory, VehicleHistory, "vehicle_history")
QW_MAP(mapPropertyHistory, PropertyHistory, "property_history")
QW_MAP(mapJobHistory, JobHistory, "job_history")
QW_MAP(mapInvoiceHistory, InvoiceHistory, "invoice_history")
QW_MAP(mapExpenseHistory, ExpenseHistory, "expense_history")
QW_MAP(mapVaultHistory, VaultHistory, "vault_history")
QW_MAP(mapInboundOrderHistory, InboundOrderHistory, "inbound_order_history")
QW_MAP(mapUserSettings, UserSettingsCache, "user_settings")
#undef QW_MAP

void deriveSearchName(const QString& table, Json& row) {
    if (!row.is_object()) return;
    const auto text = [&row](const char* key) -> std::optional<QString> {
        const auto it = row.find(key);
        if (it == row.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    if (table == QLatin1String("clients") || table == QLatin1String("properties")) {
        if (const std::optional<QString> name = text("name")) row["search_name"] = searchNameOf(*name).toStdString();
    } else if (table == QLatin1String("vehicles")) {
        const std::optional<QString> make = text("make");
        const std::optional<QString> model = text("model");
        if (make && model) row["search_name"] = vehicleSearchName(*make, *model).toStdString();
    }
}

}  // namespace qw
