#pragma once
// The rules of the vault entry form that need no screen: what a pick accepts,
// where an upload goes, and what history an edit writes.
#include "core/json.h"
#include "features/vault/vault_repo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

namespace VaultLimits {
// A picked image up to this many bytes goes to the compressor.
constexpr qint64 maxImageBytes = 62'914'560;  // 60 MiB
// A picked file up to this many bytes is attached.
constexpr qint64 maxFileBytes = 10'485'760;  // 10 MiB
}  // namespace VaultLimits

// The add-file action takes documents: these extensions are images.
bool isVaultImageFileName(const QString& fileName);
// The content type an attachment is uploaded with, by its extension.
QString vaultAttachmentContentType(const QString& fileName);
// A PDF by the extension of its name or URL (any case, query ignored); the
// attachment strip and the history counts sort files by it.
bool isPdfAttachment(const QString& nameOrUrl);

// "<user>/<kind>_<ms>_<index>__<slug of the title, or vault>[-copy].<ext>".
QString vaultUploadPath(const QString& userId, const QString& kind, qint64 timeMs, int index, const QString& title,
                        int copy, const QString& extension);

// The fields an edit changed, compared as texts between the entry's cloud row
// map before the save and the saved field map (absent or null reads as empty),
// in the order title, category, username, password, PIN, URL, notes. A key the
// update took out of the map is not compared; secrets read "***".
QList<VaultFieldChange> vaultFieldChanges(const Json& before, const Json& saved);

// One history entry an edit writes.
struct VaultHistoryStep {
    QString type;
    std::optional<QString> note;
    Json details;  // null or {"count": n}
    bool operator==(const VaultHistoryStep&) const = default;
};
// "updated" (with the change note when a field changed), then the net change
// of photos, of PDFs and of other files, each only when it is not zero.
QList<VaultHistoryStep> vaultEditHistory(const Json& before, const Json& saved, const QStringList& photosBefore,
                                         const QStringList& filesBefore, const QStringList& photosAfter,
                                         const QStringList& filesAfter);

}  // namespace qw
