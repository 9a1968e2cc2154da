/*
 * Registers a factory for each of four settings page names; the factories pass no arguments, so
 * every opening builds a fresh page with its default dependencies and shares no state with an
 * earlier one.
 */
#include "app/admin/admin_pages.h"

#include "app/admin/admin_errors_screen.h"
#include "app/admin/admin_feedback_screen.h"
#include "app/settings/my_feedback_screen.h"
#include "app/settings/settings_screen.h"

namespace qw {

void registerFeedbackPages() {
    registerSettingsPage(QStringLiteral("my-feedback"), [] { return new MyFeedbackScreen; });
    registerSettingsPage(QStringLiteral("admin-errors"), [] { return new AdminErrorsScreen; });
    registerSettingsPage(QStringLiteral("admin-feedback"), [] { return new AdminFeedbackScreen; });
    registerSettingsPage(QStringLiteral("admin-suggestions"), [] { return new AdminSuggestionsScreen; });
}

}  // namespace qw
