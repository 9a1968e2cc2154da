#include "features/vault/add_vault_entry_screen.h"

#include "data/queries/vault_dao.h"
#include "features/vault/vault_form_logic.h"

namespace qw {

CategoryTileLook vaultTileLook() {
    return {[](const QString& c) { return vaultCategoryLabel(c); }, &vaultCategoryIcon, &vaultCategoryColor};
}

QList<TourStepRow> vaultAddTourRows() {
    return {
        {QStringLiteral("category"), QStringLiteral("vaultCategoryCard"), TourShape::RoundedRect, TourSide::Bottom,
         true},
        {QStringLiteral("title"), QStringLiteral("vaultTitleField")},
        {QStringLiteral("url"), QStringLiteral("vaultUrlField")},
        {QStringLiteral("credentials"), QStringLiteral("vaultCredentialsCard"), TourShape::RoundedRect,
         TourSide::Bottom, true},
        {QStringLiteral("notes"), QStringLiteral("vaultNotesField")},
        {QStringLiteral("attachments"), QStringLiteral("vaultAttachmentBar"), TourShape::RoundedRect, TourSide::Top},
        {QStringLiteral("save"), QStringLiteral("vaultSaveButton"), TourShape::RoundedRect, TourSide::Top},
    };
}

}  // namespace qw
