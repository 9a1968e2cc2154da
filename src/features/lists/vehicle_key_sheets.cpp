/*
 * Holds one process-wide set of callbacks, replaced as a whole on registration, and forwards the
 * two calls to whatever is set at that moment.
 */
#include "features/lists/vehicle_key_sheets.h"

#include "core/log.h"

#include <utility>

namespace qw {

namespace {

// Built on first use, so registration does not depend on the start order of other static objects.
VehicleKeySheets& registered() {
    static VehicleKeySheets sheets;
    return sheets;
}

void logMissing(const char* what) { debugLog(QStringLiteral("[VehicleKeySheets] no ") + QString::fromLatin1(what)); }

// Finishes at once, so callers can co_await the result without asking whether a sheet exists.
QCoro::Task<void> nothingShown() { co_return; }

}  // namespace

void setVehicleKeySheets(VehicleKeySheets sheets) { registered() = std::move(sheets); }

QCoro::Task<void> showMissingVehicleSheet(QWidget* context, QString make, QString model, QString year) {
    if (!registered().suggestVehicle) {
        logMissing("vehicle suggestion sheet");
        return nothingShown();
    }
    // The registered sheet's own task, so it starts and detaches exactly as when called directly.
    return registered().suggestVehicle(context, std::move(make), std::move(model), std::move(year));
}

void openKeyHelperPage(AppRouter& router, QString make, QString model, std::optional<int> year) {
    if (!registered().openHelper) {
        logMissing("key helper page");
        return;
    }
    registered().openHelper(router, std::move(make), std::move(model), year);
}

}  // namespace qw
