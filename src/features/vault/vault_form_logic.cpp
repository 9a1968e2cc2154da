#include "features/vault/vault_form_logic.h"

#include "core/job.h"
#include "core/stored_file_name.h"

namespace qw {

bool isVaultImageFileName(const QString& fileName) {
    static const QStringList images = {
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("bmp"),
        QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("avif"),
    };
    return images.contains(fileExtensionOf(fileName));
}

QString vaultAttachmentContentType(const QString& fileName) { return contentTypeForFileName(fileName); }

bool isPdfAttachment(const QString& nameOrUrl) { return isPdfName(nameOrUrl); }

QString vaultUploadPath(const QString& userId, const QString& kind, qint64 timeMs, int index, const QString& title,
                        int copy, const QString& extension) {
    return userId + QLatin1Char('/') +
           storageFileName(title, copy, extension, QStringLiteral("vault"), kind, index, timeMs);
}

namespace {

QString textOf(const Json& map, const char* key) {
    if (!map.is_object()) return {};
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return {};
    return textFormOf(*it);
}

// Net change of a count as the history entry it writes, if any.
void addNet(QList<VaultHistoryStep>& steps, qsizetype before, qsizetype after, const char* added, const char* removed) {
    const qsizetype delta = after - before;
    if (delta == 0) return;
    Json details = Json::object();
    details["count"] = qint64(delta > 0 ? delta : -delta);
    steps << VaultHistoryStep{QString::fromLatin1(delta > 0 ? added : removed), std::nullopt, details};
}

qsizetype countPdfs(const QStringList& files, bool pdf) {
    qsizetype n = 0;
    for (const QString& f : files)
        if (isPdfAttachment(f) == pdf) ++n;
    return n;
}

}  // namespace

QList<VaultFieldChange> vaultFieldChanges(const Json& before, const Json& saved) {
    struct Field {
        const char* key;
        const char* label;
        bool secret;
    };
    static const Field fields[] = {
        {"title", "vault.field_title", false},
        {"category", "vault.field_category", false},
        {"username", "vault.field_username", false},
        {"password", "vault.field_password", true},
        {"pin", "vault.field_pin", true},
        {"url", "vault.field_url", false},
        {"notes", "vault.field_notes", false},
    };
    QList<VaultFieldChange> changes;
    for (const Field& f : fields) {
        if (!saved.is_object() || !saved.contains(f.key)) continue;
        const QString old = textOf(before, f.key);
        const QString now = textOf(saved, f.key);
        if (old == now) continue;
        const QString hidden = QStringLiteral("***");
        changes << VaultFieldChange{QString::fromLatin1(f.label), f.secret ? hidden : old, f.secret ? hidden : now};
    }
    return changes;
}

QList<VaultHistoryStep> vaultEditHistory(const Json& before, const Json& saved, const QStringList& photosBefore,
                                         const QStringList& filesBefore, const QStringList& photosAfter,
                                         const QStringList& filesAfter) {
    QList<VaultHistoryStep> steps;
    const QList<VaultFieldChange> changes = vaultFieldChanges(before, saved);
    steps << VaultHistoryStep{QStringLiteral("updated"),
                              changes.isEmpty() ? std::nullopt : std::optional<QString>(vaultChangeNote(changes)),
                              Json()};
    addNet(steps, photosBefore.size(), photosAfter.size(), "photo_added", "photo_removed");
    addNet(steps, countPdfs(filesBefore, true), countPdfs(filesAfter, true), "pdf_added", "pdf_removed");
    addNet(steps, countPdfs(filesBefore, false), countPdfs(filesAfter, false), "file_added", "file_removed");
    return steps;
}

}  // namespace qw
