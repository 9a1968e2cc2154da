/*
 * Finds the pages, create forms and individual settings that match a search query and returns them
 * as SparkTarget rows. Commands and anchors come from fixed tables of translation keys, which are
 * translated on each search, while searchSettingsFields reads its labels from a
 * SparkFieldRegistry. In each search every query word has to match, and rows whose target belongs
 * to a switched-off module are left out through routeModule and isRouteEnabled. commands matches
 * the beginnings of words in the label, module name and extras, whereas the settings searches look
 * anywhere inside the label alone. An empty query gives no rows.
 */
#include "features/spark/spark_commands.h"

#include "core/invoice_settings.h"
#include "core/translations.h"
#include "features/framework/spark_field_registry.h"
#include "search/search_normalizer.h"
#include "settings/app_modules.h"
#include "settings/settings_service.h"

#include <QStringList>

namespace qw {

namespace {

// One page or create form offered as a command. labelKey gives the title shown, and target is both
// where the row leads and what the module check reads. type also supplies a module name to search
// by, and extras are further label keys that are searched but never shown.
struct CommandRow {
    const char* labelKey;
    const char* target;
    TodoLinkType type;
    std::vector<const char*> extras;
};

// Rows come out of a search in this order. The type of a row affects matching: "/dashboard" is
// listed with T::job, so the words of menu.job_records find it as well. A new page that belongs to
// a module which can be switched off also needs an entry in routeModule, or it stays on offer when
// the module is off.
const std::vector<CommandRow>& commandTable() {
    using T = TodoLinkType;
    static const std::vector<CommandRow> rows = {
        {"clients.add_client", "/clients?action=create", T::client, {}},
        {"jobs.new_job", "/jobs?action=create", T::job, {}},
        {"invoices.create", "/invoices?action=create", T::invoice, {}},
        {"vehicles.add_vehicle", "/vehicles?action=create", T::vehicle, {}},
        {"properties.add_property", "/properties?action=create", T::property, {}},
        {"inventory.add_item_qualified", "/inventory?action=create", T::inventory, {}},
        {"expenses.add_expense", "/expenses?action=create", T::expense, {}},
        {"inbound.add_order", "/inbound?action=create", T::inbound, {}},
        {"todo.add_task_qualified", "/todo?action=create", T::todo, {}},
        {"vault.add_entry_qualified", "/vault?action=create", T::vault, {}},
        {"menu.dashboard", "/dashboard", T::job, {}},
        {"menu.clients", "/clients", T::client, {}},
        {"menu.job_records", "/jobs", T::job, {}},
        {"menu.invoices", "/invoices", T::invoice, {}},
        {"menu.vehicles", "/vehicles", T::vehicle, {}},
        {"menu.properties", "/properties", T::property, {}},
        {"menu.inventory", "/inventory", T::inventory, {}},
        {"menu.inbound", "/inbound", T::inbound, {}},
        {"menu.expenses", "/expenses", T::expense, {}},
        {"menu.todo", "/todo", T::todo, {}},
        {"menu.vault", "/vault", T::vault, {}},
        {"menu.reports", "/reports", T::expense, {}},
        {"menu.calendar", "/calendar", T::todo, {}},
        {"menu.pos", "/pos", T::inventory, {}},
        {"menu.settings", "/settings", T::vault, {}},
        {"menu.tv", "/tv-management", T::inventory, {}},
        {"pos.history_title", "/pos/history", T::inventory, {"menu.pos"}},
        {"settings.terms_of_service", "/terms-of-service", T::vault, {"menu.settings"}},
        {"common.privacy_policy", "/privacy-policy", T::vault, {"menu.settings"}},
        {"form_link.title",
         "screen:form-links",
         T::client,
         {"form_link.tab_submissions", "form_link.process_submissions", "form_link.create_link"}},
        {"form_link.create_vehicle_link",
         "screen:form-link-vehicle",
         T::vehicle,
         {"form_link.title", "form_link.tab_submissions"}},
        {"form_link.create_property_link",
         "screen:form-link-property",
         T::property,
         {"form_link.title", "form_link.tab_submissions"}},
    };
    return rows;
}

// The translation key of the name that commands adds to the searchable words of a row. The return
// after the switch covers a value that has no case.
const char* moduleNameKey(TodoLinkType type) {
    switch (type) {
    case TodoLinkType::client: return "menu.clients";
    case TodoLinkType::job: return "menu.job_records";
    case TodoLinkType::invoice: return "menu.invoices";
    case TodoLinkType::vehicle: return "menu.vehicles";
    case TodoLinkType::property: return "menu.properties";
    case TodoLinkType::inventory: return "menu.inventory";
    case TodoLinkType::expense: return "menu.expenses";
    case TodoLinkType::inbound: return "menu.inbound";
    case TodoLinkType::vault: return "menu.vault";
    case TodoLinkType::todo: return "menu.todo";
    }
    return "menu.clients";
}

// Labels searched by posAnchors. All of them lead to the same sheet, and the first is also the
// section title, so its row has no subtitle.
const char* const kPosAnchorLabels[] = {
    "pos.settings_title",    "printing.printers",    "printing.role_fis",    "printing.role_belge",
    "printing.role_cekmece", "printing.cash_drawer", "printing.open_drawer", "pos.skip_receipt_screen",
};

// One section of the invoice settings. tab and key become part of the target, and each field gets
// a target of its own below the section's.
struct Section {
    int tab;
    const char* key;
    std::vector<const char*> fields;
};

// One place on the settings page. All labels of a row share the target built from focus, so they
// are different wordings that lead to the same spot. Where focus also appears in routeModule, as
// vehicleMakes does, both have to be changed together or the row is no longer hidden with its
// module.
struct SettingsRow {
    const char* focus;
    const char* section;
    std::vector<const char*> labels;
};

std::vector<SparkAnchor> buildAnchorTable() {
    // Shared by invoice and credit note numbering. The same field keys can serve both because the
    // section key is part of the target, and the section title shows as the subtitle that tells
    // the rows apart.
    static const std::vector<const char*> numbering = {"invoices.prefix", "invoices.suffix", "invoices.next_number",
                                                       "invoices.number_format"};
    const std::vector<Section> sections = {
        {0, "invoices.company_logo", {}},
        {0, "invoices.settings_company", {"invoices.company_name", "invoices.legal_name"}},
        {0, "common.address", {"invoices.city", "invoices.state", "invoices.postal_code", "invoices.country"}},
        {0, "invoices.contact", {"common.email", "common.phone", "invoices.website"}},
        {1,
         "invoices.tax_identifiers",
         {"invoices.tax_id_label", "invoices.tax_id_number", "invoices.reg_label", "invoices.reg_number",
          "invoices.additional_id_label", "invoices.additional_id_number"}},
        {1,
         "invoices.tax_settings",
         {"invoices.tax_label", "invoices.tax_breakdown_title", "invoices.tax_show_zero_title"}},
        {1, "invoices.number_format_settings", {"invoices.decimal_separator", "invoices.thousands_separator"}},
        {2, "invoices.payment_terms", {}},
        {2,
         "invoices.bank_details",
         {"invoices.bank_name", "invoices.account_holder", "invoices.iban", "invoices.bic_swift",
          "invoices.routing_number"}},
        {2, "invoices.payment_instructions", {}},
        {3, "invoices.invoice_numbering", numbering},
        {3, "invoices.credit_note_numbering", numbering},
        {3,
         "invoices.receipt_numbering",
         {"invoices.prefix", "invoices.suffix", "invoices.next_number", "invoices.number_format",
          "invoices.receipt_cash_series", "invoices.cash_receipt_show_not_fiscal"}},
        {4, "invoices.doc_language", {}},
        {4, "invoices.custom_labels", {"invoices.invoice_title",   "invoices.lbl_invoice_no",
                                       "invoices.lbl_date",        "invoices.lbl_due_date",
                                       "invoices.lbl_bill_to",     "invoices.lbl_from",
                                       "invoices.lbl_signature",   "invoices.lbl_reverse_charge",
                                       "invoices.lbl_exemption",   "invoices.lbl_description",
                                       "invoices.lbl_quantity",    "invoices.lbl_unit_price",
                                       "invoices.lbl_amount",      "common.subtotal",
                                       "invoices.lbl_tax_percent", "invoices.lbl_discount",
                                       "invoices.lbl_total",       "common.notes",
                                       "invoices.lbl_terms",       "invoices.lbl_thank_you"}},
        {4,
         "invoices.payment_labels",
         {"invoices.lbl_bank", "invoices.lbl_account_holder", "invoices.lbl_iban", "invoices.lbl_bic",
          "invoices.lbl_routing", "invoices.lbl_paid", "invoices.lbl_paid_amount", "invoices.lbl_balance_due"}},
        {4, "invoices.vehicle_property_labels", {"invoices.lbl_vehicle", "invoices.lbl_property"}},
        {4, "invoices.credit_note_labels", {"invoices.credit_note_title_label", "invoices.lbl_credit_note_no"}},
        {4, "invoices.quote_labels", {"invoices.lbl_quote_title", "invoices.lbl_quote_no", "invoices.lbl_quote_date"}},
        {4,
         "invoices.receipt_labels",
         {"invoices.receipt_print_number", "invoices.receipt_show_not_fiscal", "invoices.receipt_invoice_threshold",
          "invoices.lbl_receipt_title", "invoices.lbl_receipt_refund_title", "invoices.lbl_receipt_client",
          "invoices.lbl_receipt_not_fiscal", "invoices.lbl_payment_method", "invoices.lbl_payment_cash",
          "invoices.lbl_payment_card", "invoices.lbl_payment_transfer"}},
        {5, "invoices.service_label", {}},
        {5, "invoices.units", {}},
        {6, "invoices.samples", {}},
        {6, "printing.printers", {}},
        {6, "invoices.colors", {"invoices.primary_color", "invoices.secondary_color"}},
        {6, "invoices.font_family", {}},
        {6,
         "invoices.options",
         {"invoices.show_logo", "invoices.show_vehicle", "invoices.show_property", "invoices.show_signature",
          "invoices.signature_label", "invoices.include_pdf_notes", "invoices.bill_to_company_only"}},
        {6,
         "invoices.legal_requirements",
         {"invoices.require_client_tax", "invoices.reverse_charge", "invoices.reverse_charge_text",
          "invoices.show_exemption_reason", "invoices.exemption_reason_text"}},
        {6,
         "invoices.footer_content",
         {"invoices.footer_note", "invoices.terms_conditions", "invoices.thank_you_message"}},
    };
    const std::vector<SettingsRow> settings = {
        {"darkMode", "common.appearance", {"common.appearance", "settings.dark_mode"}},
        {"language", "common.appearance", {"settings.language"}},
        {"currency", "common.appearance", {"settings.currency"}},
        {"taxMode", "common.appearance", {"settings.tax_mode_title_sales"}},
        {"purchaseBasis", "common.appearance", {"settings.purchase_basis_title"}},
        {"dateTime", "common.appearance", {"settings.date_time_format"}},
        {"phone", "common.appearance", {"settings.default_phone_code"}},
        {"categories",
         "settings.configuration",
         {"settings.configuration", "inventory.categories", "common_actions.manage_categories_subcategories"}},
        {"taxRates", "settings.configuration", {"jobs.tax_rates", "jobs.manage_tax_rates"}},
        {"quickTitles", "settings.configuration", {"jobs.quick_titles", "jobs.manage_quick_titles"}},
        {"vehicleMakes", "settings.configuration", {"settings.vehicle_makes", "vehicles.manage_vehicle_makes"}},
        {"propertyTypes", "settings.configuration", {"settings.property_types"}},
        {"vaultCategories",
         "settings.configuration",
         {"common_actions.vault_categories", "common_actions.manage_vault_categories"}},
        {"invoice", "settings.configuration", {"invoices.invoice_settings"}},
        {"notifications",
         "settings.notifications",
         {"settings.notifications", "settings.push_notifications", "settings.device_notif_title"}},
        {"modules", "settings.modules", {"settings.modules"}},
        {"changePassword", "settings.account", {"settings.account", "settings.change_password"}},
        {"deleteAccount", "settings.account", {"settings.delete_account"}},
        {"restart", "settings.about", {"settings.about", "onboarding.restart_tour"}},
        {"infoSheets", "settings.about", {"info_sheets.show_again_title"}},
        {"version", "settings.about", {"settings.version"}},
        {"feedback",
         "settings.feedback",
         {"settings.feedback", "settings.feedback_input", "settings.submit_feedback", "settings.my_feedback"}},
        {"notificationTypes",
         "settings.notification_types",
         {"settings.notification_types", "notifications.pref_invoice", "notifications.pref_low_stock",
          "notifications.pref_form_submission", "notifications.pref_calendar_job", "notifications.pref_calendar_todo",
          "notifications.pref_calendar_expense", "notifications.pref_calendar_inbound"}},
        {"payments", "payments.section_title", {"payments.section_title"}},
        {"callerId",
         "settings.caller_id_section",
         {"settings.caller_id", "settings.caller_id_section", "settings.caller_id_status"}},
        {"contactSync", "settings.contact_sync_section", {"settings.contact_sync", "settings.contact_sync_status"}},
        // The legal pages: offered by their commands, dropped here before ranking.
        {"terms", "settings.about", {"settings.terms_of_service"}},
        {"privacy", "settings.about", {"common.privacy_policy"}},
    };
    // Flattens both lists into one anchor per searchable label, invoice sections first. This is
    // also the order in which settingsAnchors returns its matches.
    std::vector<SparkAnchor> out;
    for (const Section& s : sections) {
        const QString section = QString::fromLatin1(s.key);
        // For tab 6 and invoices.colors the section's target is "invoice:6:invoices.colors", and
        // its primary colour field adds "#invoices.primary_color". settingsAnchors recognises the
        // receipt sections by the key inside this text, so the key has to stay in it.
        const QString target = QStringLiteral("invoice:%1:").arg(s.tab) + section;
        // The section title is an anchor too, with the same key as section and label, which
        // anchorRow takes as the sign to leave out the subtitle.
        out.push_back({target, section, section});
        for (const char* f : s.fields)
            out.push_back({target + QLatin1Char('#') + QString::fromLatin1(f), section, QString::fromLatin1(f)});
    }
    for (const SettingsRow& r : settings)
        for (const char* label : r.labels)
            out.push_back({QStringLiteral("settings:") + QString::fromLatin1(r.focus), QString::fromLatin1(r.section),
                           QString::fromLatin1(label)});
    return out;
}

// True when the word begins with either form of a query word. The empty checks are needed because
// every string starts with the empty string, so a query word that normalizes to nothing would
// otherwise match all rows.
bool startsWithEither(const QString& word, const QString& folded, const QString& compact) {
    return (!folded.isEmpty() && word.startsWith(folded)) || (!compact.isEmpty() && word.startsWith(compact));
}

}  // namespace

SparkCommands::SparkCommands(SparkCommandDeps deps) : deps_(std::move(deps)) {}

QString SparkCommands::tr(const QString& key) const { return deps_.translate ? deps_.translate(key) : translate(key); }

// The moduleEnabled hook replaces the application's own module state when it is set. The checks in
// this class all go through here, so one hook governs them all.
bool SparkCommands::moduleOn(const QString& module) const {
    return deps_.moduleEnabled ? deps_.moduleEnabled(module) : AppModules::instance().isEnabled(module);
}

// Names the module a target depends on, or none when the target is not tied to one in this map. A
// target without an entry, such as "/clients" or any "invoice:" anchor, therefore counts as
// enabled.
std::optional<QString> SparkCommands::routeModule(const QString& route) {
    static const std::vector<std::pair<QString, QString>> map = {
        {QStringLiteral("/pos"), QStringLiteral("pos")},
        {QStringLiteral("/tv-management"), QStringLiteral("tv")},
        {QStringLiteral("/inbound"), QStringLiteral("inbound")},
        {QStringLiteral("/vault"), QStringLiteral("vault")},
        {QStringLiteral("/vehicles"), QStringLiteral("vehicles")},
        {QStringLiteral("/properties"), QStringLiteral("properties")},
        {QStringLiteral("screen:form-link-vehicle"), QStringLiteral("vehicles")},
        {QStringLiteral("screen:form-link-property"), QStringLiteral("properties")},
        {QStringLiteral("settings:vehicleMakes"), QStringLiteral("vehicles")},
        {QStringLiteral("settings:propertyTypes"), QStringLiteral("properties")},
        {QStringLiteral("settings:vaultCategories"), QStringLiteral("vault")},
    };
    // Query and fragment are cut off first, so "/vehicles?action=create" is looked up as
    // "/vehicles".
    QString rest = route.section(QLatin1Char('?'), 0, 0);
    rest = rest.section(QLatin1Char('#'), 0, 0);
    // A longer route belongs to the module only when the key ends at a slash: "/pos/history" falls
    // under "/pos", while a route like "/postal" would not.
    for (const auto& [key, module] : map)
        if (rest == key || (rest.startsWith(key) && rest.size() > key.size() && rest[key.size()] == u'/'))
            return module;
    return std::nullopt;
}

bool SparkCommands::isRouteEnabled(const QString& route) const {
    const std::optional<QString> module = routeModule(route);
    return !module || moduleOn(*module);
}

// Looks for the word anywhere in the label, first in the searchTokens form and then in the
// compactSearchKey form; one hit is enough. A form that comes out empty is skipped, because
// contains is true for an empty string. A word that is empty in both forms matches no label.
bool SparkCommands::labelMatches(const QString& label, const QString& word) {
    const QString w = searchTokens(word);
    if (!w.isEmpty() && searchTokens(label).contains(w)) return true;
    const QString c = compactSearchKey(word);
    return !c.isEmpty() && compactSearchKey(label).contains(c);
}

std::vector<SparkTarget> SparkCommands::commands(const QString& query) const {
    const QStringList words = splitSearchWords(query);
    std::vector<SparkTarget> out;
    if (words.isEmpty()) return out;
    // Both forms of the query words are worked out once here, since they are compared with every
    // row of the table. The two lists run parallel to words and are read with the same index.
    QStringList foldedWords, compactWords;
    for (const QString& w : words) {
        foldedWords << searchTokens(w);
        compactWords << compactSearchKey(w);
    }
    for (const CommandRow& row : commandTable()) {
        const QString label = tr(QString::fromLatin1(row.labelKey));
        const QString module = tr(QString::fromLatin1(moduleNameKey(row.type)));
        QStringList extras;
        for (const char* k : row.extras) extras << tr(QString::fromLatin1(k));
        // Label, module name and extras go into one list, so the words of a query may be met by
        // different parts: one by the label, the next by the module name.
        QStringList searchWords =
            searchTokens(QStringList{label, module, extras.join(QLatin1Char(' '))}.join(QLatin1Char(' ')))
                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The compact forms are added for the label and module name only. An extra can be found
        // only by the beginning of one of its separate words.
        searchWords << compactSearchKey(label) << compactSearchKey(module);
        bool all = true;
        // Stops at the first query word that nothing in the row begins with.
        for (qsizetype i = 0; i < words.size() && all; ++i) {
            bool any = false;
            for (const QString& sw : searchWords)
                if (startsWithEither(sw, foldedWords[i], compactWords[i])) {
                    any = true;
                    break;
                }
            all = any;
        }
        const QString target = QString::fromLatin1(row.target);
        if (!all || !isRouteEnabled(target)) continue;
        SparkTarget t = SparkTarget::withTarget(SparkKind::komut, target, row.type);
        // The id is built from the label key and not from the translated title, so it stays the
        // same when the language changes.
        t.id = target + QLatin1Char('#') + QString::fromLatin1(row.labelKey);
        t.title = label;
        out.push_back(std::move(t));
    }
    return out;
}

// Builds the row for one setting, used by both posAnchors and settingsAnchors. The id joins the
// translated section and label, so unlike a command's id it changes with the language.
SparkTarget SparkCommands::anchorRow(const QString& target, const QString& sectionKey, const QString& labelKey) const {
    const QString label = tr(labelKey);
    const QString section = tr(sectionKey);
    SparkTarget t = SparkTarget::withTarget(SparkKind::ayar, target, TodoLinkType::vault);
    t.id = section + QLatin1Char('|') + label;
    t.title = label;
    // The keys are compared, not the texts: a section's own row would only repeat its title as the
    // subtitle.
    if (labelKey != sectionKey) t.subtitle = section;
    return t;
}

std::vector<SparkTarget> SparkCommands::posAnchors(const QString& query) const {
    const QStringList words = splitSearchWords(query);
    std::vector<SparkTarget> out;
    // The module is checked through "/pos" because the target of these rows, "sheet:pos-settings",
    // has no entry in routeModule and would always pass. One check is enough, as all rows share
    // that target.
    if (words.isEmpty() || !isRouteEnabled(QStringLiteral("/pos"))) return out;
    for (const char* key : kPosAnchorLabels) {
        const QString labelKey = QString::fromLatin1(key);
        const QString label = tr(labelKey);
        bool all = true;
        for (const QString& w : words) all = all && labelMatches(label, w);
        if (all)
            out.push_back(
                anchorRow(QStringLiteral("sheet:pos-settings"), QStringLiteral("pos.settings_title"), labelKey));
    }
    return out;
}

// Built on first use and kept until the program ends, so references to it stay valid. It holds
// keys only, which is why a change of language needs no rebuild.
const std::vector<SparkAnchor>& SparkCommands::anchorTable() {
    static const std::vector<SparkAnchor> table = buildAnchorTable();
    return table;
}

// Matches each query word against the label of an anchor, not against its section title, then
// drops the matches that the modules or the receipt settings rule out.
std::vector<SparkTarget> SparkCommands::settingsAnchors(const QString& query) const {
    const QStringList words = splitSearchWords(query);
    std::vector<SparkTarget> out;
    if (words.isEmpty()) return out;
    // Stays unset until a receipt anchor matches, so a search that meets none does not read the
    // invoice settings, and one that meets several reads them once.
    std::optional<bool> receiptsShown;
    for (const SparkAnchor& a : anchorTable()) {
        const QString label = tr(a.labelKey);
        bool all = true;
        for (const QString& w : words) all = all && labelMatches(label, w);
        if (!all || !isRouteEnabled(a.target)) continue;
        // Notification preferences share the target "settings:notificationTypes", which
        // routeModule does not tie to a module. Their module has to be found from the label key,
        // so that only the preferences of a switched-off module disappear and the others stay.
        if (const auto module = AppModules::moduleOfNotificationKey(a.labelKey); module && !moduleOn(*module)) continue;
        if (a.target.contains(QLatin1String("invoices.receipt_numbering")) ||
            a.target.contains(QLatin1String("invoices.receipt_labels"))) {
            if (!receiptsShown) {
                const bool invoiceOnly = deps_.posInvoiceOnly
                                             ? deps_.posInvoiceOnly()
                                             : SettingsService::instance().invoiceSettings().posInvoiceOnly;
                // Receipt numbering and receipt labels are offered only while the pos module is on
                // and posInvoiceOnly is off.
                receiptsShown = moduleOn(QStringLiteral("pos")) && !invoiceOnly;
            }
            if (!*receiptsShown) continue;
        }
        out.push_back(anchorRow(a.target, a.sectionKey, a.labelKey));
    }
    return out;
}

// Searches the fields the registry currently holds, with the same label matching as
// settingsAnchors. Here the labels arrive as finished text, so nothing is translated.
std::vector<SparkTarget> searchSettingsFields(SparkFieldRegistry& registry, const QString& query,
                                              const std::function<bool(const QString& place)>& placeEnabled) {
    const std::vector<SparkFieldRegistry::Field> fields = registry.currentFields();
    const QStringList words = splitSearchWords(query);
    std::vector<SparkTarget> out;
    if (words.isEmpty()) return out;
    // Created without hooks, so when placeEnabled is unset the check follows the application's
    // real module state.
    const SparkCommands commands;
    for (const SparkFieldRegistry::Field& f : fields) {
        if (!(placeEnabled ? placeEnabled(f.place) : commands.isRouteEnabled(f.place))) continue;
        bool all = true;
        for (const QString& w : words) all = all && SparkCommands::labelMatches(f.label, w);
        if (!all) continue;
        SparkTarget t = SparkTarget::withTarget(SparkKind::ayar, f.place, TodoLinkType::vault);
        // Same form as the id from anchorRow: a registered field and a table anchor with equal
        // section and label texts get equal ids. Changing the form in one place only would break
        // that match.
        t.id = f.sectionTitle + QLatin1Char('|') + f.label;
        t.title = f.label;
        // Texts are compared here because a registry field is read by its texts and has no keys to
        // compare.
        if (f.label != f.sectionTitle) t.subtitle = f.sectionTitle;
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace qw
