#include "features/vault/vault_repo.h"

#include "backend/connectivity_state.h"
#include "core/translations.h"
#include "data/queries/vault_dao.h"
#include "settings/settings_service.h"
#include "sync/offline_queue.h"
#include "sync/sync_engine.h"

#include <QRegularExpression>
#include <memory>

namespace qw {

namespace {
std::unique_ptr<VaultRepo>& vaultRepoSlot() {
    static std::unique_ptr<VaultRepo> repo;
    return repo;
}
}  // namespace

QStringList vaultCategoriesFrom(const SettingsService& settings) {
    // The built-in list stands in when the setting is missing.
    return settings.listSetting(QStringLiteral("vault_categories"));
}

VaultRepo& VaultRepo::instance() {
    if (!vaultRepoSlot()) vaultRepoSlot() = std::make_unique<VaultRepo>();
    return *vaultRepoSlot();
}

void VaultRepo::resetInstance() { vaultRepoSlot().reset(); }

QMap<QString, QStringList> VaultRepo::matchingVaultCategoryKeys(const std::optional<QString>& searchText) const {
    return qw::matchingVaultCategoryKeys(searchText, vaultCategoriesFrom(settings()), translator());
}

ListStream<VaultEntry> VaultRepo::watchEntries(qint64 limit, std::optional<QString> searchText, bool favoritesOnly,
                                               std::optional<QString> category, VaultSort sort) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<VaultEntry>::just({});
    VaultRowsQuery q;
    q.userId = *userId;
    q.limit = limit;
    const SortOrder<VaultSortColumn> order = vaultSortOrder(sort);
    q.sortColumn = order.column;
    q.descending = order.descending;
    q.category = std::move(category);
    q.favoritesOnly = favoritesOnly;
    q.categoryMatches = matchingVaultCategoryKeys(searchText);
    q.searchText = std::move(searchText);
    q.settings = searchSettings();
    return database().dao<VaultDao>().watchForList(q).map(
        [](const VaultTableData& r) { return VaultEntry::fromRow(r); });
}

ListStream<VaultEntry> VaultRepo::watchEntry(QString id) const {
    return watchRecordById<VaultTable>(std::move(id),
                                       [](const VaultTableData& row) { return VaultEntry::fromRow(row); });
}

ListStream<HistoryEntry> VaultRepo::watchHistory(QString entryId) const {
    const std::optional<QString> userId = currentUserId();
    if (!userId) return ListStream<HistoryEntry>::just({});
    return database().dao<VaultHistoryDao>().watchForEntry(*userId, entryId).map(&historyEntryFromVaultRow);
}

QCoro::Task<std::optional<VaultEntry>> VaultRepo::getEntry(QString id) const {
    const std::optional<QString> user = currentUserId();
    if (!user) co_return std::nullopt;
    QCoro::Task<std::optional<VaultTableData>> read = database().dao<VaultDao>().getById(*user, id);
    const std::optional<VaultTableData> row = co_await std::move(read);
    if (!row) co_return std::nullopt;
    co_return VaultEntry::fromRow(*row);
}

// ---- history notes ----

namespace {

const QString kFieldsUpdated = QStringLiteral("vault.history_fields_updated");

QString textOfJson(const Json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_null()) return QString();
    return QString::fromStdString(v.dump());
}

QString fieldsUpdatedText(const QMap<QString, QString>& args,
                          const std::function<QString(const QString&, const QMap<QString, QString>&)>& tr) {
    static const QRegularExpression labels(QStringLiteral("vault\\.(field_|cat_)[a-z_]+"));
    QStringList fields;
    for (const QString& part : args.value(QStringLiteral("fields")).split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (name.isEmpty()) continue;
        fields << (name.startsWith(QLatin1String("vault.field_")) ? tr(name, {}) : name);
    }
    QString details = args.value(QStringLiteral("details"));
    details.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    QString rendered;
    qsizetype from = 0;
    for (auto it = labels.globalMatch(details); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        rendered += details.mid(from, m.capturedStart() - from) + tr(m.captured(), {});
        from = m.capturedEnd();
    }
    rendered += details.mid(from);
    return tr(kFieldsUpdated,
              {{QStringLiteral("fields"), fields.join(QStringLiteral(", ")) + QLatin1Char('\n') + rendered}});
}

}  // namespace

QString vaultHistoryNoteText(const std::optional<QString>& note,
                             const std::function<QString(const QString&, const QMap<QString, QString>&)>& translate) {
    if (!note) return QString();
    const auto tr = translate ? translate : [](const QString& key, const QMap<QString, QString>& args) {
        return qw::translate(key, args);
    };
    const QString text = note->trimmed();
    if (text.startsWith(QLatin1Char('{')) && text.contains(QLatin1String("\"key\""))) {
        try {
            const Json decoded = Json::parse(text.toStdString());
            if (!decoded.is_object() || !decoded.contains("key")) return text;
            const QString key = textOfJson(decoded["key"]);
            const auto named = decoded.find("namedArgs");
            if (named == decoded.end() || !named->is_object()) return tr(key, {});
            QMap<QString, QString> args;
            for (auto it = named->begin(); it != named->end(); ++it)
                args.insert(QString::fromStdString(it.key()), textOfJson(it.value()));
            if (key == kFieldsUpdated && args.contains(QStringLiteral("details"))) return fieldsUpdatedText(args, tr);
            return tr(key, args);
        } catch (...) {
            return text;
        }
    }
    if (text.contains(QLatin1Char('.'))) return tr(text, {});
    return text;
}

QString vaultChangeNote(const QList<VaultFieldChange>& changes) {
    QStringList fields, lines;
    for (const VaultFieldChange& c : changes) {
        fields << c.labelKey;
        lines << c.labelKey + QStringLiteral(": ") + c.before + QString::fromUtf8(" → ") + c.after;
    }
    Json args = Json::object();
    args["fields"] = fields.join(QStringLiteral(", ")).toStdString();
    args["details"] = lines.join(QLatin1Char('\n')).toStdString();
    Json note = Json::object();
    note["key"] = kFieldsUpdated.toStdString();
    note["namedArgs"] = args;
    return QString::fromStdString(note.dump());
}

}  // namespace qw
