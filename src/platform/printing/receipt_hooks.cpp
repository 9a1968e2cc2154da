/*
 * Answers from the settings whether receipts are in use, tells receipt rows from other documents,
 * and builds the signed lines of sample documents. The functions keep no state of their own.
 */
#include "platform/printing/receipt_hooks.h"

#include "core/json.h"

#include "settings/app_modules.h"
#include "settings/settings_service.h"

namespace qw {

bool receiptsEnabled() {
    return AppModules::instance().isEnabled(QStringLiteral("pos")) &&
           !SettingsService::instance().invoiceSettings().posInvoiceOnly;
}

bool isReceiptDocument(const Json& row) {
    // A row that is not an object, lacks the key or holds a non-string value counts as an invoice.
    const auto it = row.is_object() ? row.find("document_type") : row.end();
    const bool typed = it != row.end() && it->is_string();
    return (typed ? it->get<std::string>() : std::string("invoice")) == "receipt";
}

int sampleSign(const QString& sampleType) {
    return sampleType == QLatin1String("credit_note") || sampleType == QLatin1String("receipt_refund") ? -1 : 1;
}

Json sampleLineItems(const QString& firstDescription, const QString& secondDescription, int sign) {
    auto line = [sign](const QString& description, int quantity, double unitPrice) {
        // Only the amounts carry the sign. With -1 the second line has quantity 2, unit price 40
        // and amount -80, and the two lines total -200.
        const double amount = quantity * unitPrice * sign;
        return Json{{"description", description.toStdString()},
                    {"quantity", quantity},
                    {"unit", "pcs"},
                    {"unit_price", unitPrice},
                    {"amount", amount},
                    {"line_total", amount},
                    {"tax_rate", 21.0}};
    };
    return Json::array({line(firstDescription, 1, 120.0), line(secondDescription, 2, 40.0)});
}

}  // namespace qw
