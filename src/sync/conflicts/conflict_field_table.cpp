/*
 * Defines which columns of each table take part in conflict handling and when two values of a
 * column count as equal. The table is built once, on first use, and never changed, so the pointers
 * handed out by the lookups stay valid. Comparison runs from ConflictFieldSpec::isSame to
 * sameValueByKind, which brings both sides to a common number, date, truth value, list or text
 * first. File lists also have a merge, and the status helpers at the end decide how far a record
 * is still open.
 */
#include "sync/conflicts/conflict_field_table.h"

#include "core/timestamps.h"
#include "data/extra_phones.h"
#include "data/sync_dao.h"

#include <algorithm>
#include <cmath>

namespace qw {

namespace {

using K = CakismaAlanTuru;

// Companions are the columns buildResolutionPatch writes together with this one. With a link, two
// rows are compared by that id column instead of the displayed text.
ConflictFieldSpec f(const char* column, const char* label, K kind, QStringList companions = {},
                    const char* link = nullptr) {
    ConflictFieldSpec s;
    s.column = QString::fromLatin1(column);
    s.labelKey = QString::fromLatin1(label);
    s.kind = kind;
    s.companions = std::move(companions);
    if (link) s.linkColumn = QString::fromLatin1(link);
    return s;
}

QSet<QString> setOf(const QStringList& l) { return QSet<QString>(l.begin(), l.end()); }

// The title key is composed from the table name, "jobs" giving "sync.conflict_type_jobs", so a new
// entry needs a text under that key.
ConflictEntitySpec entity(const char* table, QStringList titleColumns, QStringList fixed, QStringList derived,
                          std::vector<ConflictFieldSpec> fields) {
    ConflictEntitySpec e;
    e.table = QString::fromLatin1(table);
    e.titleKey = QStringLiteral("sync.conflict_type_") + e.table;
    e.fields = std::move(fields);
    e.titleColumns = std::move(titleColumns);
    e.fixedColumns = setOf(fixed);
    e.derivedColumns = setOf(derived);
    return e;
}

// The order of the fields is the order of the differences buildConflictDiffs returns. Fields that
// depend on each other receive the same list, which names the whole group including the field
// itself, so writing one of them writes them together.
std::vector<ConflictEntitySpec> buildTable() {
    const QStringList g1{"make", "model"};
    // The money side of a job. Taking price from one side and tax or items from the other would
    // leave amounts that do not belong together. tax_amount and tax_mode have no field of their
    // own and travel only as companions.
    const QStringList g2{"used_items",     "price",    "cost",       "manual_cost", "manual_cost_tax_rate",
                         "tax_deductible", "tax_rate", "tax_amount", "tax_mode"};
    // Ids and display texts of a job's client, vehicle and property move as one, so keeping the
    // local vehicle also carries the local client that goes with it.
    const QStringList g3{"client_id",   "client_name",   "vehicle_id", "vehicle_info",
                         "property_id", "property_info", "unit"};
    // An invoice's lines and totals. A total of 120 taken locally over remote lines adding up to
    // 90 would contradict itself, so lines, tax, discount and total come from one side.
    const QStringList g4{"line_items", "subtotal", "tax_rate",      "tax_amount",
                         "tax_mode",   "discount", "discount_type", "total"};
    // The deductible amount depends on the amount and the percentage, so the four move together.
    const QStringList g5{"amount", "is_tax_deductible", "tax_deductible_percentage", "tax_deductible_amount"};
    const QStringList g6{"category", "custom_category"};
    const QStringList g7{"category", "subcategory"};
    // The order's item list and the two totals that summarise it; one side supplies all three.
    const QStringList g8{"items", "total_items", "total_cost"};

    std::vector<ConflictEntitySpec> t;
    // name brings search_name and phone brings country_code, so neither can end up paired with the
    // other side's value. The job totals are listed as derived and have no field, so a difference
    // in them is never reported.
    t.push_back(entity("clients", {"name"}, {}, {"total_jobs", "total_revenue", "last_contact_at"},
                       {
                           f("name", "clients.field_name", K::metin, {"search_name"}),
                           f("phone", "clients.field_phone", K::metin, {"country_code"}),
                           f("extra_phones", "clients.field_extra_phones", K::telefonListesi),
                           f("email", "clients.field_email", K::metin),
                           f("company", "clients.field_company", K::metin),
                           f("address", "clients.field_address", K::metin),
                           f("city", "clients.field_city", K::metin),
                           f("state", "clients.field_state", K::metin),
                           f("zip_code", "clients.field_zip_code", K::metin),
                           f("tax_number", "clients.field_tax_number", K::metin),
                           f("notes", "clients.field_notes", K::metin),
                       }));
    // client_name is linked to client_id: a renamed client with the same id is no difference,
    // while two clients of the same name are. The pictures and PDFs are file kinds and therefore
    // not among the tracked columns.
    t.push_back(entity("vehicles", {"license_plate", "model", "make"}, {}, {"search_name"},
                       {
                           f("make", "vehicles.field_make", K::metin, g1),
                           f("model", "vehicles.field_model", K::metin, g1),
                           f("year", "vehicles.field_year", K::sayi),
                           f("license_plate", "vehicles.field_plate", K::metin),
                           f("vin", "vehicles.field_vin", K::metin),
                           f("color", "vehicles.field_color", K::metin),
                           f("notes", "vehicles.field_notes", K::metin),
                           f("client_name", "vehicles.field_client", K::metin, {"client_id"}, "client_id"),
                           f("key_type", "vehicles.field_key_type", K::anahtar),
                           f("immobilizer_type", "vehicles.field_immobilizer", K::anahtar),
                           f("image_url", "vehicles.primary_image", K::dosya),
                           f("images", "common.attachments", K::dosyaListesi),
                           f("pdfs", "common.attachments", K::dosyaListesi),
                       }));
    // unit_count and units are separate fields, not a group, so each is compared and chosen by
    // itself.
    t.push_back(entity("properties", {"name", "address"}, {}, {},
                       {
                           f("name", "properties.field_name", K::metin, {"search_name"}),
                           f("address", "properties.field_address", K::metin),
                           f("city", "properties.field_city", K::metin),
                           f("state", "properties.field_state", K::metin),
                           f("zip_code", "properties.field_zip", K::metin),
                           f("property_type", "properties.field_type", K::anahtar),
                           f("unit_count", "properties.field_units", K::sayi),
                           f("units", "properties.field_unit_names", K::metinListesi),
                           f("notes", "properties.field_notes", K::metin),
                           f("client_name", "properties.field_client", K::metin, {"client_id"}, "client_id"),
                           f("images", "common.attachments", K::dosyaListesi),
                           f("pdfs", "common.attachments", K::dosyaListesi),
                       }));
    // status is fixed, so it is never offered, yet it needs its field: buildConflictDiffs looks it
    // up to show a changed status beside the other differences. signature_url brings signed_at,
    // keeping the signature with its own time.
    t.push_back(entity("jobs", {"title"}, {"status"},
                       {"deducted_amounts", "completed_date", "refunded_at", "refunded_amount", "refunded_tax"},
                       {
                           f("title", "jobs.field_title", K::isBasligi),
                           f("description", "jobs.field_description", K::metin),
                           f("status", "jobs.field_status", K::isDurumu),
                           f("price", "jobs.field_price", K::para, g2),
                           f("cost", "jobs.field_cost", K::para, g2),
                           f("manual_cost", "jobs.field_manual_cost", K::para, g2),
                           f("scheduled_date", "jobs.field_scheduled_date", K::tarihSaat),
                           f("notes", "jobs.field_notes", K::metin),
                           f("client_name", "jobs.field_client", K::metin, g3, "client_id"),
                           f("vehicle_info", "jobs.field_vehicle", K::metin, g3, "vehicle_id"),
                           f("property_info", "jobs.field_property", K::metin, g3, "property_id"),
                           f("payment_method", "jobs.field_payment", K::odemeYontemi),
                           f("tax_deductible", "jobs.field_tax", K::evetHayir, g2),
                           f("tax_rate", "jobs.field_tax_rate", K::yuzde, g2),
                           f("manual_cost_tax_rate", "jobs.field_manual_cost_tax_rate", K::yuzde, g2),
                           f("used_items", "jobs.field_items", K::kalemler, g2),
                           f("unit", "jobs.field_unit", K::metin, g3),
                           f("images", "common.attachments", K::dosyaListesi),
                           f("pdfs", "common.attachments", K::dosyaListesi),
                           f("signature_url", "jobs.signature", K::dosya, {"signed_at"}),
                       }));
    // Neither status nor invoice_no can be taken from the local side. client_name carries the
    // contact and tax details copied onto the invoice, so a chosen client never appears with the
    // other one's address.
    t.push_back(
        entity("invoices", {"invoice_no"}, {"status", "invoice_no"},
               {"job_id",         "job_title",      "currency_code",     "currency_symbol", "paid_date",
                "sent_date",      "payment_method", "payment_reference", "terms",           "document_type",
                "credit_note_of", "refund_restock", "internal_notes",    "company_name",    "company_address",
                "company_email",  "company_phone",  "company_tax_id",    "local_pdf_path",  "document_snapshot"},
               {
                   f("invoice_no", "invoices.field_invoice_no", K::metin),
                   f("client_name", "invoices.field_client", K::metin,
                     {"client_id", "client_email", "client_phone", "client_address", "client_tax_id", "client_company"},
                     "client_id"),
                   f("invoice_date", "invoices.field_date", K::tarih),
                   f("due_date", "invoices.field_due_date", K::tarih),
                   f("status", "invoices.field_status", K::faturaDurumu),
                   f("subtotal", "invoices.field_subtotal", K::para, g4),
                   f("tax_rate", "invoices.field_tax_rate", K::yuzde, g4),
                   f("tax_amount", "invoices.field_tax_amount", K::para, g4),
                   f("discount", "invoices.field_discount", K::para, g4),
                   f("total", "invoices.field_total", K::para, g4),
                   f("notes", "invoices.field_notes", K::metin),
                   f("vehicle_info", "invoices.field_vehicle", K::metin, {"vehicle_id"}, "vehicle_id"),
                   f("property_info", "invoices.field_property", K::metin, {"property_id"}, "property_id"),
                   f("discount_type", "invoices.field_discount_type", K::indirimTuru, g4),
                   f("line_items", "invoices.line_items", K::kalemler, g4),
               }));
    // The date is an ordinary field here; lockedConflictFields closes it when the remote expense
    // is recurring. The category pair and the amount group are independent of each other.
    t.push_back(entity("expenses", {"title", "vendor"}, {},
                       {"parent_recurring_id", "linked_inbound_order_id", "local_pdf_path"},
                       {
                           f("title", "expenses.field_title", K::metin, {"search_title"}),
                           f("amount", "expenses.field_amount", K::para, g5),
                           f("category", "expenses.field_category", K::anahtar, g6),
                           f("vendor", "expenses.field_vendor", K::metin),
                           f("description", "expenses.field_description", K::metin),
                           f("date", "expenses.field_date", K::tarihSaat),
                           f("is_recurring", "expenses.field_recurring", K::evetHayir),
                           f("recurring_frequency", "expenses.field_frequency", K::yineleme),
                           f("is_tax_deductible", "expenses.field_tax_deductible", K::evetHayir, g5),
                           f("exclude_from_reports", "expenses.field_inventory_purchase", K::evetHayir),
                           f("tax_deductible_percentage", "expenses.field_tax_pct", K::yuzde, g5),
                           f("tax_deductible_amount", "expenses.field_tax_amount", K::para, g5),
                           f("custom_category", "expenses.field_custom_category", K::metin, g6),
                           f("is_paid", "expenses.paid", K::evetHayir),
                           f("image_urls", "common.attachments", K::dosyaListesi),
                           f("pdf_urls", "common.attachments", K::dosyaListesi),
                       }));
    // quantity and cost_price have no field, so a difference in them neither raises a conflict nor
    // enters a resolution patch. The two prices and the tax rates are chosen one by one.
    t.push_back(entity("inventory", {"name", "sku"}, {}, {"quantity", "cost_price"},
                       {
                           f("name", "inventory.field_name", K::anahtar, {"search_name"}),
                           f("sku", "inventory.field_sku", K::metin),
                           f("category", "inventory.field_category", K::anahtar, g7),
                           f("subcategory", "inventory.field_subcategory", K::anahtar, g7),
                           f("notes", "inventory.field_notes", K::metin),
                           f("location", "inventory.field_location", K::anahtar),
                           f("critical_quantity", "inventory.field_critical_quantity", K::sayi),
                           f("price", "inventory.field_price", K::para),
                           f("price_2", "inventory.field_tier_price", K::para),
                           f("tax_rate", "jobs.tax_rate", K::yuzde),
                           f("sale_location", "inventory.field_sale_location", K::metin),
                           f("pos_enabled", "inventory.field_pos_enabled", K::evetHayir),
                           f("purchase_basis", "settings.purchase_basis_title", K::alisTabani),
                           f("purchase_tax_rate", "inventory.purchase_tax_rate_label", K::yuzde),
                           f("image_url", "inventory.field_image", K::dosya),
                       }));
    // status is fixed but listed for the context row, as for jobs. The received columns are
    // derived; received_to_inventory still decides whether the order is open at all.
    t.push_back(entity("inbound_orders", {"order_number", "supplier_name"}, {"status"},
                       {"received_to_inventory", "received_at"},
                       {
                           f("order_number", "inbound.field_order_number", K::metin),
                           f("supplier_name", "inbound.field_supplier", K::metin),
                           f("tracking_number", "inbound.field_tracking", K::metin),
                           f("carrier", "inbound.field_shipping", K::metin),
                           f("status", "inbound.field_status", K::siparisDurumu),
                           f("expected_date", "inbound.field_expected_date", K::tarih),
                           f("total_items", "inbound.field_total_items", K::sayi, g8),
                           f("total_cost", "inbound.field_total_cost", K::para, g8),
                           f("notes", "inbound.field_notes", K::metin),
                           f("items", "inbound.order_items", K::kalemler, g8),
                       }));
    // password and pin use the kind whose values buildConflictDiffs skips when either side holds
    // the undecryptable placeholder. The other texts are compared as they are.
    t.push_back(entity("vault", {"title"}, {}, {},
                       {
                           f("title", "vault.field_title", K::metin, {"search_title"}),
                           f("category", "vault.field_category", K::anahtar),
                           f("username", "vault.field_username", K::metin),
                           f("password", "vault.field_password", K::gizli),
                           f("pin", "vault.field_pin", K::gizli),
                           f("url", "vault.field_url", K::metin),
                           f("notes", "vault.field_notes", K::metin),
                           f("is_favorite", "vault.favorite", K::evetHayir),
                           f("image_urls", "common.attachments", K::dosyaListesi),
                           f("pdf_urls", "common.attachments", K::dosyaListesi),
                       }));
    // linked_name is compared by linked_id and brings the type along, since an id means nothing
    // without its type. is_completed brings completed_at, so the mark and its time agree.
    t.push_back(entity("todos", {"task"}, {}, {},
                       {
                           f("task", "todo.task_title", K::gorev, {"search_task"}),
                           f("notes", "common.notes", K::metin),
                           f("priority", "todo.priority", K::oncelik),
                           f("due_date", "todo.due_date", K::tarihSaat),
                           f("linked_name", "todo.linked_record", K::metin, {"linked_type", "linked_id"}, "linked_id"),
                           f("is_completed", "todo.completed", K::evetHayir, {"completed_at"}),
                       }));
    return t;
}

QString jsonText(const Json& v) { return QString::fromStdString(v.dump()); }

// Parses with exceptions off: broken text gives a discarded value, which callers must test for
// before using it.
Json decodeOrDiscarded(const QString& text) { return Json::parse(text.toStdString(), nullptr, false); }

// Null, "" and "  " are the same here, because conflictText reduces them all to empty text.
bool sameAsText(const Json& a, const Json& b) { return conflictText(a) == conflictText(b); }

}  // namespace

// The function-local static is initialised once even if several threads arrive together, and is
// read-only afterwards.
const std::vector<ConflictEntitySpec>& conflictFieldTable() {
    static const std::vector<ConflictEntitySpec> table = buildTable();
    return table;
}

// Null means the table takes no part in conflict handling, so callers must check the pointer
// before using it.
const ConflictEntitySpec* conflictEntitySpec(const QString& table) {
    for (const auto& e : conflictFieldTable())
        if (e.table == table) return &e;
    return nullptr;
}

bool hasConflictSpec(const QString& table) { return conflictEntitySpec(table) != nullptr; }

// Must agree with the entries: each table named here has a status field that is also a fixed
// column, which buildConflictDiffs relies on for its context row.
std::optional<QString> conflictStatusColumn(const QString& table) {
    if (table == u"jobs" || table == u"invoices" || table == u"inbound_orders") return QStringLiteral("status");
    return std::nullopt;
}

// Points into this entry's own vector, so the result lives as long as the entry.
const ConflictFieldSpec* ConflictEntitySpec::field(const QString& column) const {
    for (const auto& fs : fields)
        if (fs.column == column) return &fs;
    return nullptr;
}

// An absent column and a stored null both come back as null. Where the difference matters, as in
// telling whether an edit touched a column, mapHas must be asked.
Json mapValue(const Json& map, const QString& column) {
    if (!map.is_object()) return Json();
    const auto it = map.find(column.toStdString());
    return it == map.end() ? Json() : *it;
}

// True for a column stored as null: clearing a field counts as having it.
bool mapHas(const Json& map, const QString& column) { return map.is_object() && map.contains(column.toStdString()); }

// Strings are trimmed and used without quotes, other values as their JSON text. The number 5 gives
// "5" but 5.0 gives "5.0", which is why numeric kinds try conflictNumber first.
QString conflictText(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return QString::fromStdString(value.get<std::string>()).trimmed();
    return jsonText(value).trimmed();
}

std::optional<double> conflictNumber(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_number()) return value.get<double>();
    const QString t = conflictText(value);
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok) return std::nullopt;
    return d;
}

// Null, an absent value, 0 and the text "1" are false; 1, 1.0 and "TRUE" are true. Text is
// compared without regard to case but is not trimmed.
bool conflictTruth(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() == 1.0;
    if (value.is_string()) return QString::fromStdString(value.get<std::string>()).toLower() == u"true";
    return false;
}

// Rebuilds the value so that equal content gives equal text: keys are sorted at each level and
// numbers become doubles, so {"b":2,"a":1} and {"a":1.0,"b":2.0} end up alike. Strings stay as
// they are, so "2" and 2 remain different.
Json canonicalValue(const Json& value) {
    if (value.is_object()) {
        QStringList keys;
        for (auto it = value.begin(); it != value.end(); ++it) keys << QString::fromStdString(it.key());
        std::sort(keys.begin(), keys.end());  // QString orders by UTF-16 code unit
        Json out = Json::object();
        for (const QString& k : keys) out[k.toStdString()] = canonicalValue(value.at(k.toStdString()));
        return out;
    }
    // The order of elements is kept, so the same items in another order count as a change.
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& e : value) out.push_back(canonicalValue(e));
        return out;
    }
    if (value.is_number()) return Json(value.get<double>());
    return value;
}

// A list may arrive as JSON or as text holding JSON, and both forms must compare equal. Null,
// blank text and an empty array all become "[]", so a list that was never filled does not differ
// from an emptied one.
QString canonicalListText(const Json& value) {
    Json decoded = value;
    if (value.is_string()) {
        const QString t = QString::fromStdString(value.get<std::string>()).trimmed();
        if (t.isEmpty()) return QStringLiteral("[]");
        decoded = decodeOrDiscarded(t);
        // Text that is not JSON is compared as it stands, trimmed.
        if (decoded.is_discarded()) return t;
    }
    // Reached by a null value and also by the text "null".
    if (decoded.is_null()) return QStringLiteral("[]");
    return jsonText(canonicalValue(decoded));
}

// Reads the shapes a file column can take: an array, the JSON text of an array, or one bare path.
// Entries are trimmed and blank or null ones dropped; duplicates remain, and mergeFileLists
// removes them.
QStringList fileListOf(const Json& value) {
    Json list = value;
    if (value.is_string()) {
        const QString t = QString::fromStdString(value.get<std::string>()).trimmed();
        if (t.isEmpty()) return {};
        // Text without a leading bracket is a single file, so "a.jpg" gives one entry and is never
        // parsed.
        if (!t.startsWith(QLatin1Char('['))) return {t};
        list = decodeOrDiscarded(t);
        // Text that starts with a bracket but does not parse is kept as one name instead of being
        // lost.
        if (list.is_discarded()) return {t};
    }
    QStringList out;
    // An object, number or boolean is not a list and counts as no files.
    if (!list.is_array()) return out;
    for (const Json& e : list) {
        if (e.is_null()) continue;
        const QString s =
            e.is_string() ? QString::fromStdString(e.get<std::string>()).trimmed() : jsonText(e).trimmed();
        if (!s.isEmpty()) out << s;
    }
    return out;
}

// Equality depends on the kind because the local and remote copies may store the same value in
// different forms. Where a side cannot be read as the kind asks, numbers and dates fall back to
// trimmed text.
bool sameValueByKind(const Json& a, const Json& b, CakismaAlanTuru kind) {
    switch (kind) {
    case K::para:
    case K::yuzde:
    case K::sayi:
    case K::oncelik: {
        const auto x = conflictNumber(a);
        const auto y = conflictNumber(b);
        // "10.50" and 10.5 are equal, and so are 0.1 + 0.2 and 0.3 thanks to the tolerance. Null
        // against 0 does not get here: it falls to the text comparison, "" against "0", and
        // differs.
        if (x && y) {
            const double d = std::fabs(*x - *y);
            // A NaN difference, as from two infinities, counts as not equal.
            return !std::isnan(d) && d < 1e-9;
        }
        return sameAsText(a, b);
    }
    case K::tarih:
    case K::tarihSaat: {
        const auto x = parseLocalDateTime(conflictText(a));
        const auto y = parseLocalDateTime(conflictText(b));
        // With a time the instants must match to the microsecond. For a plain date only the local
        // calendar day counts, so 08:00 and 17:00 of one day are equal for an invoice date but not
        // for a job's schedule.
        if (x && y) {
            if (kind == K::tarihSaat) return x->microsSinceEpoch() == y->microsSinceEpoch();
            return x->toLocal().date() == y->toLocal().date();
        }
        return sameAsText(a, b);
    }
    // A missing flag equals false, so a row without the column raises no conflict with one that
    // stores false.
    case K::evetHayir: return conflictTruth(a) == conflictTruth(b);
    case K::kalemler:
    case K::metinListesi:
    case K::dosyaListesi: return canonicalListText(a) == canonicalListText(b);
    case K::telefonListesi:
        // Both sides go through the parser and back, so they are compared in one common form
        // rather than as stored.
        return canonicalListText(extraPhonesToJson(parseExtraPhones(a))) ==
               canonicalListText(extraPhonesToJson(parseExtraPhones(b)));
    // Plain text, keys, secrets, single files and the status kinds: outer blanks are ignored,
    // upper and lower case are not.
    default: return sameAsText(a, b);
    }
}

// The id decides only when both rows have the link column. If one lacks it, as a partial row may,
// the displayed text is compared by the field's kind.
bool ConflictFieldSpec::isSame(const Json& a, const Json& b) const {
    if (linkColumn && mapHas(a, *linkColumn) && mapHas(b, *linkColumn))
        return conflictText(mapValue(a, *linkColumn)) == conflictText(mapValue(b, *linkColumn));
    return sameValueByKind(mapValue(a, column), mapValue(b, column), kind);
}

// Fixed columns such as status are included, and so are companions: client_id is tracked for a job
// although it has no field. No value means the table has no entry, which differs from an empty
// set.
std::optional<QSet<QString>> trackedConflictColumns(const QString& table) {
    const ConflictEntitySpec* e = conflictEntitySpec(table);
    if (!e) return std::nullopt;
    QSet<QString> out;
    for (const auto& fs : e->fields) {
        // Skipping the field skips its companions too, so signed_at is not tracked either.
        if (fs.kind == K::dosya || fs.kind == K::dosyaListesi) continue;
        out.insert(fs.column);
        for (const QString& c : fs.companions) out.insert(c);
    }
    return out;
}

bool touchesTrackedFields(const QString& table, const Json& payload) {
    const auto tracked = trackedConflictColumns(table);
    // Without an entry nothing tells which columns matter, so any payload, even one that is no
    // object, counts as touching them.
    if (!tracked) return true;
    if (!payload.is_object()) return false;
    // One tracked key is enough. For a job, {"images": ...} alone gives false, while adding
    // "client_id" gives true. Only the presence of the key counts, not its value.
    for (auto it = payload.begin(); it != payload.end(); ++it)
        if (tracked->contains(QString::fromStdString(it.key()))) return true;
    return false;
}

// Passes the check to SyncDao as a function, so the queue code can use the table's rules without
// this file being called directly. The lambda captures nothing, so it has no lifetime to watch.
void installTrackedFieldsCheck() {
    SyncDao::setTrackedFieldsCheck(
        [](const QString& table, const Json& payload) { return touchesTrackedFields(table, payload); });
}

// Remote files come first in their order, then local additions, each name once. threeWay must be
// false when there is no base, because an empty base would make each file look newly added on its
// side.
QStringList mergeFileLists(const Json& local, const Json& remote, const Json& base, bool threeWay) {
    const QStringList l = fileListOf(local);
    const QStringList r = fileListOf(remote);
    QStringList out;
    auto take = [&out](const QString& s) {
        if (!out.contains(s)) out << s;
    };
    // Example: base [a, b], local [a, c], remote [a, b, d]. Remote gives a and d, because b was
    // removed locally; local then adds c, for [a, d, c]. A file the remote side removed stays out,
    // since it is in the base and so is no local addition.
    if (threeWay) {
        const QStringList b = fileListOf(base);
        for (const QString& s : r)
            if (!(b.contains(s) && !l.contains(s))) take(s);
        for (const QString& s : l)
            if (!b.contains(s)) take(s);
        return out;
    }
    // Without a base a file missing locally may be deleted here or added there. Remote entries
    // starting with "http" are kept, other names only if the local list has them too: remote [http
    // address, x.jpg] with local [y.jpg] gives the address and y.jpg.
    for (const QString& s : r)
        if (s.startsWith(QLatin1String("http")) || l.contains(s)) take(s);
    for (const QString& s : l) take(s);
    return out;
}

// Names the closed states only, so a blank or unknown status counts as editable. Draft is a
// narrower test that lockedConflictFields makes separately.
bool isInvoiceEditable(const QString& status) {
    const QString s = status.trimmed().toLower();
    return s != u"paid" && s != u"cancelled" && s != u"refunded";
}

// Decides in buildConflictDiffs whether a real conflict may still be settled with the local value.
// For jobs and ordinary invoices a blank or unknown status is not open; for inbound orders it is.
bool isInOpenState(const QString& table, const Json& row) {
    const QString status = conflictText(mapValue(row, QStringLiteral("status")));
    if (table == u"jobs") return status.toUpper() == u"PENDING";
    if (table == u"invoices") {
        const Json notes = mapValue(row, QStringLiteral("internal_notes"));
        const Json type = mapValue(row, QStringLiteral("document_type"));
        // Counter sales and receipts count as open whatever their status; otherwise the notes that
        // lockedConflictFields leaves open could not be chosen. Their closed states are handled
        // there, not here.
        if ((notes.is_string() && notes.get<std::string>() == "__pos__") ||
            (type.is_string() && type.get<std::string>() == "receipt"))
            return true;
        return status.toLower() == u"draft";
    }
    if (table == u"inbound_orders") {
        const QString s = status.toLower();
        if (s == u"delivered" || s == u"cancelled") return false;
        const Json received = mapValue(row, QStringLiteral("received_to_inventory"));
        // Goods already booked into stock close the order even if its status still says otherwise.
        // Only a boolean true counts; an absent flag leaves it open.
        return !(received.is_boolean() && received.get<bool>());
    }
    // The remaining tables have no closing status, so their conflicts can always be chosen.
    return true;
}

}  // namespace qw
