#pragma once
// Local copy of the user's settings row, one row per user.
#include "data/schema.h"

#define QW_USER_SETTINGS_CACHE_COLUMNS(X)                                                                              \
    X(id, "id", Text, NotNull, QW_NONE, QW_NONE)                                                                       \
    X(userId, "user_id", Text, NotNull, QW_NONE, QW_NONE)                                                              \
    X(fullName, "full_name", Text, Nullable, QW_NONE, QW_NONE)                                                         \
    X(currency, "currency", Text, NotNull, "'USD'", QW_NONE)                                                           \
    X(currencySymbol, "currency_symbol", Text, NotNull, "'$'", QW_NONE)                                                \
    X(taxMode, "tax_mode", Text, NotNull, "'inclusive'", QW_NONE)                                                      \
    X(purchaseBasis, "purchase_basis", Text, NotNull, "'net'", QW_NONE)                                                \
    X(language, "language", Text, NotNull, "'en'", QW_NONE)                                                            \
    X(themeMode, "theme_mode", Text, NotNull, "'system'", QW_NONE)                                                     \
    X(dateFormat, "date_format", Text, NotNull, "'dd/MM/yyyy'", QW_NONE)                                               \
    X(timeFormat, "time_format", Text, NotNull, "'HH:mm'", QW_NONE)                                                    \
    X(notificationsEnabled, "notifications_enabled", Boolean, NotNull, "1", QW_NONE)                                   \
    X(showTutorials, "show_tutorials", Boolean, NotNull, "1", QW_NONE)                                                 \
    X(aiAssistantEnabled, "ai_assistant_enabled", Boolean, NotNull, "1", QW_NONE)                                      \
    X(wakeWordEnabled, "wake_word_enabled", Boolean, NotNull, "0", QW_NONE)                                            \
    X(vaultCategories, "vault_categories", Text, NotNull, "'[]'", QW_NONE)                                             \
    X(taxRates, "tax_rates", Text, NotNull, "'[]'", QW_NONE)                                                           \
    X(quickJobTitles, "quick_job_titles", Text, NotNull, "'[]'", QW_NONE)                                              \
    X(vehicleMakes, "vehicle_makes", Text, NotNull, "'[]'", QW_NONE)                                                   \
    X(propertyTypes, "property_types", Text, NotNull, "'[]'", QW_NONE)                                                 \
    X(inventoryStructure, "inventory_structure", Text, NotNull, "'{}'", QW_NONE)                                       \
    X(inventoryStructureOrder, "inventory_structure_order", Text, NotNull, "'[]'", QW_NONE)                            \
    X(keyTypes, "key_types", Text, NotNull, "'[]'", QW_NONE)                                                           \
    X(immobilizerTypes, "immobilizer_types", Text, NotNull, "'[]'", QW_NONE)                                           \
    X(invoiceSettings, "invoice_settings", Text, NotNull, "'{}'", QW_NONE)                                             \
    X(onboarding, "onboarding", Text, NotNull, "'{}'", QW_NONE)                                                        \
    X(defaultPhoneCountryCode, "default_phone_country_code", Text, NotNull, "'US'", QW_NONE)                           \
    X(createdAt, "created_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(updatedAt, "updated_at", Text, Nullable, QW_NONE, QW_NONE)                                                       \
    X(localUpdatedAt, "local_updated_at", Text, Nullable, QW_NONE, QW_NONE)                                            \
    X(isSynced, "is_synced", Boolean, NotNull, "1", QW_NONE)
QW_DECLARE_TABLE(UserSettingsCache, "user_settings_cache", QW_USER_SETTINGS_CACHE_COLUMNS, WithRowid, "id")
