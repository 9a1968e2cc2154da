#include "features/invoices/settings/invoice_settings_screen.h"
#include "features/onboarding/module_tours.h"
#include "features/wiring/module_hooks.h"

namespace qw::wiring {

void wireOnboardingHooks() {
    // The settings tour leads to the document settings at their first tab.
    setInvoiceSettingsScreenFactory([]() -> QWidget* { return new InvoiceSettingsScreen(0); });
}

}  // namespace qw::wiring
