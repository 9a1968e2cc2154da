#include "core/stored_file_name.h"
#include "features/invoices/invoice_detail_rules.h"
#include "features/invoices/invoice_repo.h"
#include "features/invoices/renumber_sheet.h"
#include "features/records/job_row.h"
#include "features/records/job_status.h"
#include "features/records/payment_text.h"
#include "features/records/todo.h"
#include "features/records/vehicle.h"
#include "features/sync/stuck_banner.h"
#include "features/todos/todo_tile.h"
#include "features/wiring/feature_hooks.h"
#include "features/wiring/module_hooks.h"
#include "search/relevance.h"
#include "settings/settings_service.h"
#include "sync/conflicts/conflict_sheet_content.h"
#include "ui/date_helpers.h"

namespace qw {

void installConflictValueLabels() {
    // This is a reference to the current labels, so each assignment below changes them in place.
    ConflictValueLabels& l = ConflictValueLabels::current();
    // The helper can also be called with a translator, so a lambda fixes the call with one
    // argument.
    l.humanizeKey = [](const QString& text) { return humanizeKey(text); };
    l.jobTitleLabel = [](const QString& text) { return jobTitleLabel(text); };
    l.translateIfTodoKey = [](const QString& text) { return translateIfTodoKey(text); };
    l.paymentMethodLabel = &paymentMethodLabel;
    l.jobStatusLabel = &jobStatusLabel;
    l.invoiceStatusLabel = &invoiceStatusLabel;
    l.fileNameFromStorageUrl = &fileNameFromStorageUrl;
    l.todoPriorityLabel = [](int priority) { return todoPriorityLabel(priority); };
    // The settings service is looked up at each call, not when the labels are installed.
    l.formatTaxRate = [](double rate) { return SettingsService::instance().formatTaxRate(rate); };
    l.formatShortDate = &formatShortDate;
    l.shortDateTimeText = &shortDateTimeText;
    l.vehicleLabel = &vehicleLabel;
}

namespace wiring {

void wireSyncHooks() {
    // A stuck invoice's number clash is asked with the invoices' own sheet.
    setRenumberQuestion([](QWidget* screen, QString invoiceId) {
        return askRenumber(screen, InvoiceRepo::instance(), std::move(invoiceId));
    });
}

}  // namespace wiring

}  // namespace qw
