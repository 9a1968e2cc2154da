/*
 * Imports clients, vehicles and properties from an .xlsx or .csv file into the signed-in user's
 * records, and writes such records out as a workbook. An import goes from the picked file through
 * row maps to three passes in a fixed order: the client pass fills an index from name and e-mail
 * to client id, and the vehicle and property passes find their owners in it. Passes work in
 * batches that are decided in memory, written together and repeated row by row when the write
 * fails. ImportCounts collects errors, skips and imports on the way and becomes the result the
 * toasts show.
 */
#include "features/import_export/client_import_export.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/queries/clients_dao.h"
#include "features/import_export/csv_text.h"
#include "features/import_export/text_workbook.h"
#include "platform/file_picker.h"
#include "ui/toast.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }
std::string str(const QString& s) { return s.toStdString(); }
// Trims the cell. Callers that want the cell for normalizeNumericCell or parseLooseInt read the
// row directly instead.
QString value(const RowMap& row, const char* key) { return row.value(QString::fromLatin1(key)).trimmed(); }

QString rowError(const QString& row, const QString& reason) {
    return translate(QStringLiteral("import_export.row_error"),
                     {{QStringLiteral("row"), row}, {QStringLiteral("error"), reason}});
}
// Turns a zero-based data index into the number shown to the user: one for counting from 1, one
// for the header line. The first data row, j = 0, is reported as 2.
QString rowNumber(qsizetype j) { return QString::number(j + 2); }
// Adds the kind to the number, for example "3 (...)" with the translated kind for j = 1, since the
// vehicles and properties sheets number their rows alike and their errors end up in one list.
QString kindRow(qsizetype j, const char* kindKey) {
    return rowNumber(j) + QStringLiteral(" (") + tx(kindKey) + QLatin1Char(')');
}

// The reason shown for a row the repository could not store; the error itself is logged.
QString saveFailure(const std::exception_ptr& error) {
    // The exception has to be rethrown because an exception_ptr gives no other access to its
    // message. The pointer must not be null: std::rethrow_exception has undefined behaviour then,
    // so callers test it first.
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("unknown error");
    }
    debugLog(QStringLiteral("[Hata] import_export.row_save_failed: ") + text);
    return translate(pickErrorMessageKey(error, QStringLiteral("import_export.row_save_failed")));
}

// Lower-cases both parts, so lookups ignore case. A client "Blue Door" without e-mail gets the key
// "blue door|", which is also the form of the name-only key.
QString indexKey(const QString& name, const QString& email) {
    return name.toLower() + QLatin1Char('|') + email.toLower();
}

// Writes up to two entries: the exact name and e-mail key, where a later row replaces an earlier
// one, and the name-only key, which is set when still absent. With an empty e-mail both keys are
// equal, so the first insert already writes the name-only entry and replaces what was there.
void indexClient(QHash<QString, QString>& index, const QString& name, const QString& email, const QString& id) {
    index.insert(indexKey(name, email), id);
    const QString byName = name.toLower() + QLatin1Char('|');
    if (!index.contains(byName)) index.insert(byName, id);
}

// The client a vehicle or property row names: by name and e-mail, else the first client of
// that name in the file; empty when none.
QString clientIdOfRow(const QHash<QString, QString>& index, const RowMap& row) {
    // A row whose e-mail matches no entry still finds its client through the name-only key that
    // indexClient wrote. An empty client_name finds nothing, because client rows without a name
    // are refused before they reach the index.
    const QString name = value(row, "client_name");
    return index.value(indexKey(name, value(row, "client_email")), index.value(name.toLower() + QLatin1Char('|')));
}

// The failure of an insert, null once it stored the record (a task cannot carry the bare
// exception_ptr).
struct InsertOutcome {
    std::exception_ptr failure;
};
// Takes the insert task by value, so it lives in this coroutine's frame until it ends. The new id
// is dropped, as the caller needs just success or failure.
QCoro::Task<InsertOutcome> failureOf(QCoro::Task<QString> insert) {
    InsertOutcome out;
    try {
        co_await std::move(insert);
    } catch (...) {
        out.failure = std::current_exception();
    }
    co_return out;
}

// Reduces a phone number to its digits so that two spellings compare equal: "11-22 33" and "(11)
// 2233" both give "112233".
QString digitsOf(const QString& s) {
    QString out;
    for (const QChar c : s)
        if (c.isDigit()) out += c;
    return out;
}

// A stored null and an empty text count as the same e-mail; case and surrounding blanks are
// ignored.
bool sameEmail(const std::optional<QString>& stored, const QString& wanted) {
    return stored.value_or(QString()).trimmed().toLower() == wanted.trimmed().toLower();
}

}  // namespace

// An ImportFileError brings its own text for the user and is logged with its key. Other exceptions
// get their text from errorMessageFor with the key for an unreadable file.
QString importFailureMessage(const std::exception& error) {
    if (const auto* refused = dynamic_cast<const ImportFileError*>(&error)) {
        debugLog(QStringLiteral("[Hata] ") + refused->key() + QStringLiteral(": ") + refused->toString());
        return refused->message();
    }
    return errorMessageFor(error, QStringLiteral("import_export.file_unreadable"));
}

ImportToasts ImportToasts::shown() {
    return {[](QWidget* c, const QString& m) { showSuccessToast(c, m); },
            [](QWidget* c, const QString& m) { showErrorToast(c, m); }};
}

// Three outcomes: with errors and nothing imported, just the first error appears; with 5 imported
// and 2 errors, a success toast with the counts is followed by an error toast saying 2; with no
// errors there is just the success toast, even when 0 were imported and 4 skipped.
void reportImportResult(QWidget* context, const ImportResult& result, const ImportToasts& toasts) {
    if (!result.errors.isEmpty() && result.imported == 0) {
        toasts.error(context, result.errors.first());
        return;
    }
    toasts.success(context, translate(QStringLiteral("import_export.import_success"),
                                      {{QStringLiteral("count"), QString::number(result.imported)},
                                       {QStringLiteral("skip"), QString::number(result.skipped)}}));
    if (!result.errors.isEmpty())
        toasts.error(context, translate(QStringLiteral("import_export.import_partial_errors"),
                                        {{QStringLiteral("count"), QString::number(result.errors.size())}}));
}

ClientImportExport::ClientImportExport(Deps deps) : deps_(std::move(deps)) {}

// Gives the lower-cased text after the last dot: "list.old.CSV" gives "csv". A name without a dot
// is returned whole, so a file called "csv" counts as one, and a name ending in a dot gives an
// empty extension.
QString importFileExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
}

// The result has three forms: a file, a refusal text when the file is over the size limit, or
// neither when the picker returned nothing. A null picker means the shared instance.
QCoro::Task<ChosenImportFile> pickImportFile(FilePicker* picker) {
    FilePicker& chooser = picker ? *picker : FilePicker::instance();
    ChosenImportFile chosen;
    try {
        QCoro::Task<std::optional<PickedFile>> pick =
            chooser.pickFileOfTypes({QStringLiteral("xlsx"), QStringLiteral("csv")}, kImportFileMaxBytes);
        chosen.file = co_await std::move(pick);
    } catch (const PickError& e) {
        // Just the size limit becomes a refusal text. Other picker errors travel on to the caller,
        // where runImportAction turns them into a toast.
        if (e.code() != QLatin1String("file_too_large")) throw;
        chosen.refusal = importFailureMessage(importFileTooLarge());
    }
    co_return chosen;
}

// Runs an import and shows its outcome. The parameters are taken by value because a coroutine
// keeps them in its frame: the function object, and whatever it captured, stays alive across the
// suspensions. The QPointer turns null when the widget is destroyed, so it is tested again after
// the wait.
QCoro::Task<void> runImportAction(QPointer<QWidget> screen,
                                  std::function<QCoro::Task<std::optional<ImportResult>>()> run, ImportToasts toasts) {
    try {
        QCoro::Task<std::optional<ImportResult>> running = run();
        const std::optional<ImportResult> result = co_await std::move(running);
        // No result means no file was chosen, which is not worth a toast. If the screen has gone
        // in the meantime, what was imported stays stored and just the message is dropped.
        if (!result || !screen) co_return;
        reportImportResult(screen, *result, toasts);
    } catch (const std::exception& e) {
        if (screen) toasts.error(screen, errorMessageFor(e, QStringLiteral("errors.import_failed")));
    }
}

// Tells apart no choice (no result) and a refused file (a result holding a failure), because
// runImportAction stays silent on the first and reports the second.
QCoro::Task<std::optional<ImportResult>> ClientImportExport::importWorkbook() const {
    QCoro::Task<ChosenImportFile> pick = pickImportFile(deps_.picker);
    const ChosenImportFile chosen = co_await std::move(pick);
    if (chosen.refusal) co_return ImportResult::failure(*chosen.refusal);
    if (!chosen.file) co_return std::nullopt;
    QCoro::Task<ImportResult> run = importFile(chosen.file->name, chosen.file->bytes);
    co_return co_await std::move(run);
}

// Reads the whole file into row maps before anything is written, so a file that cannot be read or
// holds no rows ends here with the database untouched. Failures to read come back as results
// instead of exceptions.
QCoro::Task<ImportResult> ClientImportExport::importFile(QString fileName, QByteArray bytes) const {
    if (bytes.isEmpty()) co_return ImportResult::failure(tx("import_export.file_empty"));
    const QString extension = importFileExtension(fileName);
    // The aliases and the translated values are loaded before any row is read because the code
    // below uses them without waiting: clientHeaderAliases for the sheet headers, and the value
    // index in importPropertyRows and propertyMapOfRow.
    QCoro::Task<void> aliases = ensureHeaderAliasesLoaded();
    co_await std::move(aliases);
    QCoro::Task<void> values = TranslatedValueIndex::instance().ensureLoaded();
    co_await std::move(values);

    ImportCounts counts;
    QHash<QString, QString> index;
    // A CSV file carries clients alone, so the other two passes do not run. Any other extension,
    // or none, is tried as a workbook.
    if (extension == QLatin1String("csv")) {
        QList<RowMap> rows;
        try {
            rows = readClientCsv(bytes);
        } catch (const std::exception& e) {
            co_return ImportResult::failure(importFailureMessage(e));
        }
        if (rows.isEmpty()) co_return ImportResult::failure(tx("import_export.no_data_found"));
        QCoro::Task<void> pass = importClientRows(rows, &index, &counts);
        co_await std::move(pass);
        co_return counts;
    }

    XlsxWorkbookData book;
    try {
        book = openXlsxWorkbook(bytes);
    } catch (const std::exception& e) {
        co_return ImportResult::failure(importFailureMessage(e));
    }
    // Finds a sheet by its translation key or its English title and reads its rows. A missing
    // sheet gives an empty list, just like a sheet without rows, so a workbook may hold one or two
    // of the three.
    auto rowsOf = [&book](const char* key, const char* english, const ColumnKeyMap& columns,
                          const ExtraAliases& extra) -> QList<RowMap> {
        const std::optional<QString> name =
            findImportSheet(book, QString::fromLatin1(key), {QString::fromLatin1(english)});
        if (!name) return {};
        return readImportSheet(*book.sheet(*name), columns, extra);
    };
    const QList<RowMap> clients = rowsOf("sheet_clients", "Clients", clientColumnKeys(), clientHeaderAliases());
    const QList<RowMap> vehicles = rowsOf("sheet_vehicles", "Vehicles", vehicleColumnKeys(), {});
    const QList<RowMap> properties = rowsOf("sheet_properties", "Properties", propertyColumnKeys(), {});
    if (clients.isEmpty() && vehicles.isEmpty() && properties.isEmpty())
        co_return ImportResult::failure(tx("import_export.no_data_found"));

    // Clients go first because this pass fills the index the next two read. The index knows just
    // the clients named by rows of this file, stored or repeated: a vehicle whose client is in the
    // database but not on the clients sheet is reported as client_not_found.
    QCoro::Task<void> clientPass = importClientRows(clients, &index, &counts);
    co_await std::move(clientPass);
    QCoro::Task<void> vehiclePass = importVehicleRows(vehicles, index, &counts);
    co_await std::move(vehiclePass);
    QCoro::Task<void> propertyPass = importPropertyRows(properties, index, &counts);
    co_await std::move(propertyPass);
    co_return counts;
}

namespace {

// Rows stored per transaction: large enough that commits stop counting, small enough that a
// batch that fails and is retried row by row stays short.
constexpr qsizetype kClientBatch = 500;

// The reason a client row cannot be imported at all; none when it can.
std::optional<QString> clientRowProblem(const RowMap& row) {
    // An e-mail needs a dot in its domain and at least two letters after the last one: a domain
    // ending in ".co" passes, one ending in ".c" is refused. The pattern is static, so it is
    // compiled once and not for each row.
    static const QRegularExpression emailPattern(QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
    // The name is checked first, so a row that fails both checks reports the missing name alone.
    // An empty e-mail is accepted.
    if (value(row, "name").isEmpty()) return tx("import_export.name_required");
    const QString email = value(row, "email");
    if (!email.isEmpty() && !emailPattern.match(email).hasMatch()) return tx("import_export.invalid_email");
    return std::nullopt;
}

// Builds the map that is inserted for a client row. Both the batch path and importClientRow use
// it, so a row is stored with the same values whichever path takes it.
Json clientMapOfRow(const RowMap& row) {
    // Extra phones may be separated by a comma, a semicolon, a line break or a bar. The comma also
    // covers the ", " that buildClientsWorkbook puts between them.
    static const QRegularExpression phoneSplit(QStringLiteral("[,;\\n|]"));
    const QString name = value(row, "name");
    QStringList phones;
    const QString phone = normalizeNumericCell(row.value(QStringLiteral("phone")));
    if (!phone.trimmed().isEmpty()) phones << phone;
    for (const QString& piece : row.value(QStringLiteral("extra_phones")).split(phoneSplit)) {
        const QString p = normalizeNumericCell(piece);
        if (!p.trimmed().isEmpty()) phones << p;
    }
    // The first non-empty number becomes the main phone, even when it came from the extra column:
    // an empty phone with extras "111;222" stores 111 as the main phone and 222 as an extra.
    const QString mainPhone = phones.isEmpty() ? QString() : phones.first();
    const QString country = value(row, "country_code");
    QList<ExtraPhone> extra;
    // Starts at 1 because entry 0 is the main phone, keeps at most two extras and leaves out those
    // with the main phone's digits. Phone 111 with extras "1-1-1, 222, 333, 444" keeps 222 and
    // 333. Extras are compared with the main phone, not with each other.
    for (qsizetype i = 1; i < phones.size() && extra.size() < 2; ++i)
        if (digitsOf(phones.at(i)) != digitsOf(mainPhone)) extra << ExtraPhone{phones.at(i).trimmed(), country};

    Json map = Json::object();
    map["name"] = str(name);
    // The stored key must come from the same clientSearchKey that the repeat checks look clients
    // up with; otherwise a second import of the file would not find this client.
    map["search_name"] = str(clientSearchKey(name));
    map["email"] = str(value(row, "email"));
    map["phone"] = str(mainPhone);
    if (!extra.isEmpty()) map["extra_phones"] = extraPhonesToJson(extra);
    if (!country.isEmpty()) map["country_code"] = str(country);
    map["company"] = str(value(row, "company"));
    map["address"] = str(value(row, "address"));
    map["city"] = str(value(row, "city"));
    map["state"] = str(value(row, "state"));
    map["zip_code"] = str(normalizeNumericCell(row.value(QStringLiteral("zip_code"))));
    map["tax_number"] = str(normalizeNumericCell(row.value(QStringLiteral("tax_number"))));
    map["notes"] = str(value(row, "notes"));
    return map;
}

// A client a row of the batch may repeat: stored (its id) or one the batch stores (its
// position among the batch's new clients).
struct KnownClient {
    // Sets the order in which clients of one key are tried. Clients added by the current batch
    // carry the largest value, which places them after the stored ones.
    qint64 rowid = 0;
    QString email;
    QString id;
    // -1 marks a stored client, whose id is filled. From 0 up it is a position in the plan's new
    // clients; the id is then empty and is taken from the insert's result at that position.
    qsizetype added = -1;
};

// What a batch does, decided before anything is written: its new clients, the rows it skips,
// the errors, and the index entries in row order.
struct ClientBatchPlan {
    struct IndexEntry {
        QString name;
        QString email;
        KnownClient client;
        bool adds = false;  // the row that stores the client, not a repeat of it
    };
    std::vector<Json> added;
    // Runs parallel to the new clients: entry i is the row that produced client i. This leads from
    // an id returned by the insert back to the row number in an error.
    std::vector<qsizetype> addedRows;
    int skipped = 0;
    std::vector<std::pair<qsizetype, QString>> errors;  // row and text
    std::vector<IndexEntry> index;
};

// The same answer as isDuplicateClient and findExistingClient for one row against the
// clients of its key, in database order: none when the row is new.
std::optional<KnownClient> repeatedClient(const std::vector<KnownClient>& known, const QString& email) {
    if (known.empty()) return std::nullopt;
    // Without an e-mail the name alone decides, and the client with the lowest rowid is taken.
    // With an e-mail, one of the known clients must have the same one: a known name with a
    // different e-mail is a new client.
    if (email.isEmpty()) return known.front();
    for (const KnownClient& k : known)
        if (sameEmail(k.email, email)) return k;
    return std::nullopt;
}

}  // namespace

// Handles the rows in batches: read the stored clients of the batch's keys, decide each row in
// memory, insert the new clients together, write their histories, then fill index and counts.
// Those two are left alone until the insert has succeeded, so the row-by-row retry starts without
// leftovers. Both pointers must stay valid until the task ends; importFile waits for it with the
// objects in its own frame.
QCoro::Task<void> ClientImportExport::importClientRows(QList<RowMap> rows, QHash<QString, QString>* index,
                                                       ImportCounts* counts) const {
    const std::optional<QString> user = deps_.clients.currentUserId();
    if (!user) {
        // Nothing can be stored: each row reports why, as it always did.
        for (qsizetype j = 0; j < rows.size(); ++j) {
            QCoro::Task<void> one = importClientRow(rows.at(j), j, index, counts);
            co_await std::move(one);
        }
        co_return;
    }
    ClientsDao& dao = deps_.clients.database().dao<ClientsDao>();
    // The import never stores a client without a key, so these are read once.
    QHash<QString, std::vector<KnownClient>> keyless;
    {
        // Groups the clients by the search name the query returns, so each batch can merge those
        // of its keys with what withSearchNames finds.
        QCoro::Task<std::vector<ClientKeyRow>> read = dao.keylessClients(*user);
        for (const ClientKeyRow& r : co_await std::move(read))
            keyless[r.searchName].push_back({r.rowid, r.email, r.id, -1});
    }

    // With 1200 rows the batches are 0-499, 500-999 and 1000-1199.
    for (qsizetype first = 0; first < rows.size(); first += kClientBatch) {
        const qsizetype last = std::min(rows.size(), first + kClientBatch);
        QStringList keys;
        // Rows with a problem give no key, because they are refused before any comparison.
        for (qsizetype j = first; j < last; ++j)
            if (!clientRowProblem(rows.at(j))) keys << clientSearchKey(value(rows.at(j), "name"));
        keys.removeDuplicates();
        // Read anew for each batch, so clients stored by the batch before are found and their
        // repeats in this one are skipped. The key list can be empty when no row of the batch is
        // valid.
        QCoro::Task<std::vector<ClientKeyRow>> read = dao.withSearchNames(*user, keys);
        const std::vector<ClientKeyRow> stored = co_await std::move(read);
        QHash<QString, std::vector<KnownClient>> known;
        for (const QString& key : keys) {
            const auto found = keyless.constFind(key);
            if (found != keyless.cend()) known[key] = *found;
        }
        for (const ClientKeyRow& r : stored) known[r.searchName].push_back({r.rowid, r.email, r.id, -1});
        // The lists come from two separate reads, so they are brought into rowid order here.
        // repeatedClient relies on it when it takes the front entry for a row without e-mail.
        for (auto it = known.begin(); it != known.end(); ++it)
            std::stable_sort(it->begin(), it->end(),
                             [](const KnownClient& a, const KnownClient& b) { return a.rowid < b.rowid; });

        ClientBatchPlan plan;
        for (qsizetype j = first; j < last; ++j) {
            const RowMap& row = rows.at(j);
            if (const std::optional<QString> problem = clientRowProblem(row)) {
                // The row index is kept beside the text because history errors are added later and
                // the list is then sorted back into file order.
                plan.errors.emplace_back(j, rowError(rowNumber(j), *problem));
                continue;
            }
            const QString name = value(row, "name");
            const QString email = value(row, "email");
            // The reference is taken afresh for each row, since a lookup that adds a key to the
            // hash can move the other entries.
            std::vector<KnownClient>& ofKey = known[clientSearchKey(name)];
            if (const std::optional<KnownClient> repeated = repeatedClient(ofKey, email)) {
                ++plan.skipped;
                // A skipped row is still indexed, with the id of the client it repeats, so the
                // vehicles and properties of the file attach to that existing client.
                plan.index.push_back({name, email, *repeated});
                continue;
            }
            // Stored after every row read above, as the row-by-row import stored it.
            const KnownClient added{std::numeric_limits<qint64>::max(), email, QString(), qsizetype(plan.added.size())};
            // Makes the new client visible to the rows after it: of two rows with the same name
            // and no e-mail, the second is skipped and points at the first one's position.
            ofKey.push_back(added);
            plan.index.push_back({name, email, added, true});
            plan.added.push_back(clientMapOfRow(row));
            plan.addedRows.push_back(j);
        }

        std::vector<QString> ids;
        std::exception_ptr failure;
        // When all rows were refused or skipped there is nothing to insert, and the id list stays
        // empty.
        if (!plan.added.empty()) {
            try {
                QCoro::Task<std::vector<QString>> insert = deps_.clients.insertClients(plan.added);
                ids = co_await std::move(insert);
            } catch (...) {
                // The exception is kept and dealt with below because co_await is not allowed
                // inside a catch handler, and the retry has to wait.
                failure = std::current_exception();
            }
        }
        if (failure) {
            // Nothing of the batch was stored: its rows go one by one, so only the rows that
            // cannot be stored are reported and the others are.
            debugLog(QStringLiteral("[ClientImport] batch of rows %1-%2 failed, storing them one by one: %3")
                         .arg(rowNumber(first), rowNumber(last - 1), errorText(failure)));
            // The plan is dropped as a whole, with its errors, skips and index entries:
            // importClientRow decides each row again against the database and writes its own
            // counts. The continue below keeps the batch from being counted a second time.
            for (qsizetype j = first; j < last; ++j) {
                QCoro::Task<void> one = importClientRow(rows.at(j), j, index, counts);
                co_await std::move(one);
            }
            continue;
        }
        // A client whose history entry cannot be written stays stored but is reported instead
        // of counted, and its own row does not index it.
        std::vector<bool> historyFailed(ids.size(), false);
        std::exception_ptr historyFailure;
        try {
            // One call covers the histories of the whole batch; just when it fails are they
            // written client by client, to learn which ones are at fault. The clients themselves
            // are already stored by then.
            QCoro::Task<void> history =
                deps_.clients.addHistories(ids, QStringLiteral("created"), tx("import_export.imported_via_file"));
            co_await std::move(history);
        } catch (...) {
            historyFailure = std::current_exception();
        }
        if (historyFailure) {
            debugLog(QStringLiteral("[ClientImport] history of %1 clients failed, writing it one by one: %2")
                         .arg(QString::number(ids.size()), errorText(historyFailure)));
            for (size_t i = 0; i < ids.size(); ++i) {
                std::exception_ptr one;
                try {
                    QCoro::Task<void> entry = deps_.clients.addHistory(ids.at(i), QStringLiteral("created"),
                                                                       tx("import_export.imported_via_file"));
                    co_await std::move(entry);
                } catch (...) {
                    one = std::current_exception();
                }
                if (one) {
                    // The ids, the failure flags and the added rows share the index i, so the flag
                    // and the row number belong to the same client.
                    historyFailed[i] = true;
                    plan.errors.emplace_back(plan.addedRows.at(i),
                                             rowError(rowNumber(plan.addedRows.at(i)), saveFailure(one)));
                }
            }
        }
        // Goes through the entries in file order, because indexClient treats the first row of a
        // name differently from later ones.
        for (const ClientBatchPlan::IndexEntry& e : plan.index) {
            // A stored client brings its own id; a new one gets the id the insert returned at its
            // position. When a new client's history failed, its own row is left out, but a later
            // row repeating it still indexes it, just as importClientRow would find it in the
            // database.
            if (e.client.added < 0) {
                indexClient(*index, e.name, e.email, e.client.id);
            } else if (!(e.adds && historyFailed.at(size_t(e.client.added)))) {
                indexClient(*index, e.name, e.email, ids.at(size_t(e.client.added)));
            }
        }
        // History errors were appended after the row checks' errors, so the list is sorted by row;
        // the stable sort keeps the order of texts that belong to one row.
        std::stable_sort(plan.errors.begin(), plan.errors.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [row, text] : plan.errors) counts->errors << text;
        counts->skipped += plan.skipped;
        // Counts the clients that have their history too: 10 inserted with one failed history
        // gives 9 imported and one error.
        counts->imported += int(std::count(historyFailed.begin(), historyFailed.end(), false));
    }
}

// Handles one row against the database, for a batch that failed or when nobody is signed in. In
// the latter case isDuplicateClient answers false, so the row goes on to the insert and reports
// the reason that fails with.
QCoro::Task<void> ClientImportExport::importClientRow(RowMap row, qsizetype j, QHash<QString, QString>* index,
                                                      ImportCounts* counts) const {
    if (const std::optional<QString> problem = clientRowProblem(row)) {
        counts->errors << rowError(rowNumber(j), *problem);
        co_return;
    }
    const QString name = value(row, "name");
    const QString email = value(row, "email");
    const std::optional<QString> emailOrNone = email.isEmpty() ? std::nullopt : std::optional<QString>(email);
    QCoro::Task<bool> dupTask = isDuplicateClient(emailOrNone, name);
    if (co_await std::move(dupTask)) {
        ++counts->skipped;
        // The first query says that the row repeats a client, this one says which. If it finds
        // none, the row still counts as skipped but is not indexed.
        QCoro::Task<std::optional<Client>> findTask = findExistingClient(name, emailOrNone);
        if (const std::optional<Client> found = co_await std::move(findTask))
            indexClient(*index, name, email, found->id);
        co_return;
    }

    Json map = clientMapOfRow(row);
    std::exception_ptr failure;
    QString id;
    try {
        QCoro::Task<QString> insert = deps_.clients.insertClient(map);
        id = co_await std::move(insert);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        counts->errors << rowError(rowNumber(j), saveFailure(failure));
        co_return;
    }
    try {
        QCoro::Task<void> history =
            deps_.clients.addHistory(id, QStringLiteral("created"), tx("import_export.imported_via_file"));
        co_await std::move(history);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Stored without its history: reported, neither counted nor given vehicles or properties.
        counts->errors << rowError(rowNumber(j), saveFailure(failure));
        co_return;
    }
    // Reached after both the client and its history are stored, so vehicles and properties attach
    // just to clients that count as imported or already existed.
    indexClient(*index, name, email, id);
    ++counts->imported;
}

namespace {

// Vehicle and property rows stored per transaction, as the clients' batches.
constexpr qsizetype kAssetBatch = 500;

// How the import reads, compares and stores the rows of the vehicles or the properties sheet.
template <class Record> struct AssetSheet {
    const char* kindKey;  // "common.vehicle": the row's name in its errors
    // The row's record map (client fields included) and the record the repeat rule compares;
    // none when the row is skipped without an error.
    std::function<std::optional<std::pair<Json, Record>>(const RowMap&, const QString& clientId)> read;
    // The start of the row's "[ImportDup]" line.
    std::function<QString(const RowMap&)> dupLine;
    // Whether the record repeats one of its client's records (read below or stored by the batch).
    std::function<bool(const std::vector<Record>&, const Record&)> repeats;
    // The repository's line naming the client's records a repeat check compares with.
    std::function<void(const QString& clientId, const std::vector<Record>&)> logCheck;
    // The same against the database (one row on its own).
    std::function<QCoro::Task<bool>(const Record&)> stored;
    // Returns the records of all the given clients in one list; importAssetRows sorts them by
    // client itself. The id list can be empty.
    std::function<QCoro::Task<std::vector<Record>>(QStringList clientIds)> ofClients;
    // A throw must mean that nothing of the list was stored, because importAssetRows then stores
    // the same rows one by one. The number of ids returned is what gets counted as imported.
    std::function<QCoro::Task<std::vector<QString>>(std::vector<Json>)> insertMany;
    std::function<QCoro::Task<QString>(Json)> insertOne;
};

void logDuplicate(const QString& line, const QString& clientId, bool duplicate) {
    // The three texts go into a single arg call, which replaces the markers in one pass: a cell
    // containing "%2" is logged as it is and not filled in.
    debugLog(QStringLiteral("[ImportDup] %1 clientId=%2 dup=%3")
                 .arg(line, clientId, duplicate ? QStringLiteral("true") : QStringLiteral("false")));
}

// One row on its own: its client, the repeat check against the database, the insert.
template <class Record>
QCoro::Task<void> importAssetRow(const AssetSheet<Record>& sheet, RowMap row, qsizetype j,
                                 const QHash<QString, QString>& index, ImportCounts* counts) {
    // The outcomes count differently: an unknown client is both an error and a skip, a row without
    // its required field or a repeat is a skip alone, and a failed insert is an error alone.
    const QString clientId = clientIdOfRow(index, row);
    if (clientId.isEmpty()) {
        counts->errors << rowError(kindRow(j, sheet.kindKey), tx("import_export.client_not_found"));
        ++counts->skipped;
        co_return;
    }
    std::optional<std::pair<Json, Record>> read = sheet.read(row, clientId);
    if (!read) {
        ++counts->skipped;
        co_return;
    }
    QCoro::Task<bool> check = sheet.stored(read->second);
    const bool duplicate = co_await std::move(check);
    logDuplicate(sheet.dupLine(row), clientId, duplicate);
    if (duplicate) {
        ++counts->skipped;
        co_return;
    }
    QCoro::Task<InsertOutcome> insert = failureOf(sheet.insertOne(std::move(read->first)));
    const InsertOutcome outcome = co_await std::move(insert);
    if (outcome.failure)
        counts->errors << rowError(kindRow(j, sheet.kindKey), saveFailure(outcome.failure));
    else
        ++counts->imported;
}

// The rows in batches: one read of the stored records of the batch's clients, the repeats
// (of stored records and of the rows before) decided in memory, one transaction for the new
// ones. A batch the database refuses is stored again row by row, so only the rows that cannot
// be stored are reported. Nobody signed in: row by row, each reporting why.
template <class Record>
QCoro::Task<void> importAssetRows(const AssetSheet<Record>& sheet, bool signedIn, QList<RowMap> rows,
                                  QHash<QString, QString> index, ImportCounts* counts) {
    for (qsizetype first = 0; first < rows.size(); first += kAssetBatch) {
        const qsizetype last = std::min(rows.size(), first + kAssetBatch);
        if (!signedIn) {
            for (qsizetype j = first; j < last; ++j) {
                QCoro::Task<void> one = importAssetRow(sheet, rows.at(j), j, index, counts);
                co_await std::move(one);
            }
            continue;
        }
        // Splits a row by use: the map is what gets inserted, the record is what the repeat check
        // compares, and the log line is built while the row is at hand.
        struct Candidate {
            QString clientId;
            QString dupLine;
            Json map;
            Record record;
        };
        // The batch counts into its own object, which is added to the caller's after the insert
        // succeeded. If it fails, these numbers are thrown away and importAssetRow counts the rows
        // again, so an unknown client is not reported twice.
        ImportCounts plan;
        std::vector<Candidate> candidates;
        QStringList clientIds;
        for (qsizetype j = first; j < last; ++j) {
            const RowMap& row = rows.at(j);
            const QString clientId = clientIdOfRow(index, row);
            if (clientId.isEmpty()) {
                plan.errors << rowError(kindRow(j, sheet.kindKey), tx("import_export.client_not_found"));
                ++plan.skipped;
                continue;
            }
            std::optional<std::pair<Json, Record>> read = sheet.read(row, clientId);
            if (!read) {
                ++plan.skipped;
                continue;
            }
            candidates.push_back({clientId, sheet.dupLine(row), std::move(read->first), std::move(read->second)});
            clientIds << clientId;
        }
        clientIds.removeDuplicates();
        // One read serves the whole batch. As it runs after the previous batch was stored, records
        // from that batch are compared too.
        QCoro::Task<std::vector<Record>> storedRead = sheet.ofClients(clientIds);
        QHash<QString, std::vector<Record>> known;
        std::vector<Record> stored = co_await std::move(storedRead);
        // Groups the records by owner. A record without a client lands under the empty key, which
        // no candidate asks for, since rows without a client id were left out above.
        for (Record& r : stored) known[r.clientId.value_or(QString())].push_back(std::move(r));
        std::vector<Json> added;
        for (Candidate& c : candidates) {
            std::vector<Record>& ofClient = known[c.clientId];
            sheet.logCheck(c.clientId, ofClient);
            const bool duplicate = sheet.repeats(ofClient, c.record);
            logDuplicate(c.dupLine, c.clientId, duplicate);
            if (duplicate) {
                ++plan.skipped;
                continue;
            }
            // The record joins its client's list, so a later row of the same batch that repeats it
            // is skipped. It is moved after the check and the log line are done with it.
            ofClient.push_back(std::move(c.record));
            added.push_back(std::move(c.map));
        }

        std::exception_ptr failure;
        std::vector<QString> ids;
        try {
            // Runs even when every row was skipped, so the repository gets an empty list then.
            QCoro::Task<std::vector<QString>> insert = sheet.insertMany(std::move(added));
            ids = co_await std::move(insert);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            debugLog(QStringLiteral("[ClientImport] batch of %1 rows %2-%3 failed, storing them one by one: %4")
                         .arg(tx(sheet.kindKey), rowNumber(first), rowNumber(last - 1), errorText(failure)));
            // Goes over all rows of the batch again, not just the candidates, because the skips
            // and errors in the plan were dropped with it.
            for (qsizetype j = first; j < last; ++j) {
                QCoro::Task<void> one = importAssetRow(sheet, rows.at(j), j, index, counts);
                co_await std::move(one);
            }
            continue;
        }
        counts->errors << plan.errors;
        counts->skipped += plan.skipped;
        counts->imported += int(ids.size());
    }
}

Json vehicleMapOfRow(const RowMap& row) {
    Json map = Json::object();
    const std::optional<qint64> year = parseLooseInt(row.value(QStringLiteral("year")));
    map["make"] = str(value(row, "make"));
    map["model"] = str(value(row, "model"));
    // A year that cannot be parsed is stored as null, not as 0, so it stays distinguishable from a
    // number.
    map["year"] = year ? Json(*year) : Json();
    map["license_plate"] = str(normalizeNumericCell(row.value(QStringLiteral("license_plate"))));
    map["vin"] = str(normalizeNumericCell(row.value(QStringLiteral("vin"))));
    map["color"] = str(value(row, "color"));
    map["key_type"] = str(value(row, "key_type"));
    map["immobilizer_type"] = str(value(row, "immobilizer_type"));
    map["notes"] = str(value(row, "notes"));
    map["client_name"] = str(value(row, "client_name"));
    return map;
}

// Builds the map that is inserted for a property row; the client id is added by the caller.
Json propertyMapOfRow(const RowMap& row, const QStringList& typeKeys) {
    QStringList units;
    // Blank pieces are left out and the others trimmed: "A1, ,B2" gives the two units A1 and B2.
    for (const QString& u : value(row, "units").split(QLatin1Char(',')))
        if (!u.trimmed().isEmpty()) units << u.trimmed();
    QString type = value(row, "property_type");
    // The file may hold the type as a key, which is kept, or as text, which is looked up among the
    // known types' translations. Text that matches none is stored as typed, and the export writes
    // it back the same way.
    if (!type.isEmpty() && !type.startsWith(QLatin1String("properties.")))
        type = TranslatedValueIndex::instance().keyForText(type, typeKeys).value_or(type);
    Json map = Json::object();
    map["name"] = str(value(row, "name"));
    map["address"] = str(value(row, "address"));
    map["city"] = str(value(row, "city"));
    map["state"] = str(value(row, "state"));
    map["zip_code"] = str(normalizeNumericCell(row.value(QStringLiteral("zip_code"))));
    map["property_type"] = str(type);
    // Read from its own column and not from the list of units: a blank cell gives 0 even when
    // units are listed.
    map["unit_count"] = parseLooseInt(row.value(QStringLiteral("unit_count"))).value_or(0);
    Json list = Json::array();
    for (const QString& u : units) list.push_back(str(u));
    map["units"] = list;
    map["notes"] = str(value(row, "notes"));
    map["client_name"] = str(value(row, "client_name"));
    return map;
}

// insertProperty takes its map by reference: the map lives here until the insert ends.
QCoro::Task<QString> insertPropertyMap(PropertyRepo repo, Json map) {
    QCoro::Task<QString> insert = repo.insertProperty(map);
    co_return co_await std::move(insert);
}

}  // namespace

// Describes the vehicles sheet to importAssetRows, which does the work for vehicles and properties
// alike; just the functions set here differ.
QCoro::Task<void> ClientImportExport::importVehicleRows(QList<RowMap> rows, QHash<QString, QString> index,
                                                        ImportCounts* counts) const {
    // The functions below capture a copy of the repository, so they do not depend on this object's
    // members.
    const VehicleRepo repo = deps_.vehicles;
    AssetSheet<Vehicle> sheet;
    sheet.kindKey = "common.vehicle";
    sheet.read = [](const RowMap& row, const QString& clientId) -> std::optional<std::pair<Json, Vehicle>> {
        // A row without a make is counted as skipped and gives no error.
        if (value(row, "make").isEmpty()) return std::nullopt;
        Json map = vehicleMapOfRow(row);
        map["client_id"] = str(clientId);
        // Holds just the fields that the repeat check and the grouping by client use.
        Vehicle v;
        v.make = value(row, "make");
        v.model = value(row, "model");
        v.year = parseLooseInt(row.value(QStringLiteral("year")));
        // Must be normalized in the same way as the plate in vehicleMapOfRow; otherwise the check
        // would compare a different text from the one stored, and a repeated import could store
        // the vehicle twice.
        v.licensePlate = normalizeNumericCell(row.value(QStringLiteral("license_plate")));
        v.clientId = clientId;
        return std::pair{std::move(map), std::move(v)};
    };
    sheet.dupLine = [](const RowMap& row) {
        return QStringLiteral("VEHICLE make=\"%1\" plate=\"%2\"").arg(value(row, "make"), value(row, "license_plate"));
    };
    sheet.repeats = [](const std::vector<Vehicle>& of, const Vehicle& v) {
        return VehicleRepo::repeatsVehicle(of, v.licensePlate, v.make, v.model, v.year);
    };
    sheet.logCheck = &VehicleRepo::logDuplicateCheck;
    sheet.stored = [repo](const Vehicle& v) {
        return repo.checkDuplicate(v.clientId.value_or(QString()), v.licensePlate, v.make, v.model, v.year);
    };
    sheet.ofClients = [repo](QStringList ids) { return repo.vehiclesOfClients(std::move(ids)); };
    sheet.insertMany = [repo](std::vector<Json> maps) { return repo.insertVehicles(std::move(maps)); };
    sheet.insertOne = [repo](Json map) { return repo.insertVehicle(std::move(map)); };
    // importAssetRows takes the sheet by reference, so this function has to wait for the pass:
    // returning the task would destroy the sheet while the rows are still being stored.
    QCoro::Task<void> pass =
        importAssetRows(sheet, repo.currentUserId().has_value(), std::move(rows), std::move(index), counts);
    co_await std::move(pass);
}

QCoro::Task<void> ClientImportExport::importPropertyRows(QList<RowMap> rows, QHash<QString, QString> index,
                                                         ImportCounts* counts) const {
    const PropertyRepo repo = deps_.properties;
    // Read once for the whole pass. The value index must be loaded by now, which importFile has
    // seen to.
    const QStringList typeKeys = TranslatedValueIndex::instance().keysWithPrefix(QStringLiteral("properties.type_"));
    AssetSheet<Property> sheet;
    sheet.kindKey = "common.property";
    sheet.read = [typeKeys](const RowMap& row, const QString& clientId) -> std::optional<std::pair<Json, Property>> {
        // A property without a name is skipped without an error, like a vehicle without a make.
        if (value(row, "name").isEmpty()) return std::nullopt;
        Json map = propertyMapOfRow(row, typeKeys);
        map["client_id"] = str(clientId);
        Property p;
        p.name = value(row, "name");
        p.address = value(row, "address");
        p.clientId = clientId;
        return std::pair{std::move(map), std::move(p)};
    };
    sheet.dupLine = [](const RowMap& row) { return QStringLiteral("PROPERTY name=\"%1\"").arg(value(row, "name")); };
    sheet.repeats = [](const std::vector<Property>& of, const Property& p) {
        return PropertyRepo::repeatsProperty(of, p.address, p.name);
    };
    sheet.logCheck = &PropertyRepo::logDuplicateCheck;
    sheet.stored = [repo](const Property& p) {
        return repo.checkDuplicate(p.address, p.clientId.value_or(QString()), p.name);
    };
    sheet.ofClients = [repo](QStringList ids) { return repo.propertiesOfClients(std::move(ids)); };
    sheet.insertMany = [repo](std::vector<Json> maps) { return repo.insertProperties(std::move(maps)); };
    sheet.insertOne = [repo](Json map) { return insertPropertyMap(repo, std::move(map)); };
    QCoro::Task<void> pass =
        importAssetRows(sheet, repo.currentUserId().has_value(), std::move(rows), std::move(index), counts);
    co_await std::move(pass);
}

// Decides whether a row repeats a stored client of the same search key. repeatedClient applies the
// same rule in memory, so a change to one has to be made in the other, or a batch and its
// row-by-row retry would disagree.
QCoro::Task<bool> ClientImportExport::isDuplicateClient(std::optional<QString> email, QString name) const {
    const std::optional<QString> user = deps_.clients.currentUserId();
    if (!user) co_return false;
    QCoro::Task<std::vector<ClientsTableData>> read =
        deps_.clients.database().dao<ClientsDao>().bySearchName(*user, clientSearchKey(name));
    const std::vector<ClientsTableData> rows = co_await std::move(read);
    if (rows.empty()) co_return false;
    const QString wanted = email.value_or(QString()).trimmed();
    // Without an e-mail, any stored client of that key makes the row a repeat.
    if (wanted.isEmpty()) co_return true;
    for (const ClientsTableData& r : rows)
        if (sameEmail(r.email, wanted)) co_return true;
    co_return false;
}

// Prefers the client with the wanted e-mail and falls back to the first one of the key.
// importClientRow asks after isDuplicateClient said yes, so the fallback there serves rows without
// an e-mail.
QCoro::Task<std::optional<Client>> ClientImportExport::findExistingClient(QString name,
                                                                          std::optional<QString> email) const {
    const std::optional<QString> user = deps_.clients.currentUserId();
    if (!user) co_return std::nullopt;
    QCoro::Task<std::vector<ClientsTableData>> read =
        deps_.clients.database().dao<ClientsDao>().bySearchName(*user, clientSearchKey(name));
    const std::vector<ClientsTableData> rows = co_await std::move(read);
    if (rows.empty()) co_return std::nullopt;
    const QString wanted = email.value_or(QString()).trimmed();
    if (!wanted.isEmpty())
        for (const ClientsTableData& r : rows)
            if (sameEmail(r.email, wanted)) co_return Client::fromRow(r);
    co_return Client::fromRow(rows.front());
}

// Builds the three sheets in memory. The cells of each row are listed by hand, so they must follow
// the order of the sheet's column keys, as must the widths: 12 columns for clients, 11 each for
// vehicles and properties.
QCoro::Task<QByteArray> ClientImportExport::buildClientsWorkbook(std::vector<Client> clients) const {
    TextWorkbook book;
    // The headers are translated from the same column maps that importFile passes to the reader,
    // which ties the exported titles to the columns an import looks for.
    auto titles = [](const ColumnKeyMap& columns) {
        QStringList out;
        for (const auto& [suffix, field] : columns) out << translate(QStringLiteral("import_export.") + suffix);
        return out;
    };
    const int clientSheet = book.addSheet(tx("import_export.sheet_clients"));
    book.writeHeaderRow(clientSheet, titles(clientColumnKeys()));
    book.setWidths(clientSheet, {28, 26, 18, 12, 26, 22, 30, 16, 16, 12, 18, 30});
    for (size_t j = 0; j < clients.size(); ++j) {
        const Client& c = clients[j];
        QStringList extra;
        for (const ExtraPhone& p : c.extraPhones) extra << p.phone;
        book.writeBandedRow(clientSheet, int(j),
                            {c.name, c.email, c.phone, c.countryCode, extra.join(QStringLiteral(", ")), c.company,
                             c.address, c.city, c.state, c.zipCode, c.taxNumber, c.notes});
    }

    const int vehicleSheet = book.addSheet(tx("import_export.sheet_vehicles"));
    book.writeHeaderRow(vehicleSheet, titles(vehicleColumnKeys()));
    book.setWidths(vehicleSheet, {24, 24, 16, 16, 8, 16, 20, 14, 16, 16, 30});
    try {
        // Counts rows across all clients, not per client, so each vehicle gets a line of its own
        // and the banding runs on.
        int n = 0;
        for (const Client& c : clients) {
            QCoro::Task<std::vector<Vehicle>> read = deps_.vehicles.vehiclesOfClient(c.id);
            for (const Vehicle& v : co_await std::move(read))
                book.writeBandedRow(vehicleSheet, n++,
                                    {c.name, c.email, v.make, v.model, v.year ? QString::number(*v.year) : QString(),
                                     v.licensePlate, v.vin, v.color, v.keyType, v.immobilizerType, v.notes});
        }
    } catch (const std::exception& e) {
        // A failed read ends this sheet but not the export: the rows written so far stay, and the
        // properties sheet, with its own try block, is still filled.
        debugLog(QStringLiteral("[ClientExport] vehicles error: ") + QString::fromUtf8(e.what()));
    }

    const int propertySheet = book.addSheet(tx("import_export.sheet_properties"));
    book.writeHeaderRow(propertySheet, titles(propertyColumnKeys()));
    book.setWidths(propertySheet, {24, 24, 24, 30, 16, 16, 12, 16, 10, 30, 30});
    try {
        int n = 0;
        for (const Client& c : clients) {
            QCoro::Task<std::vector<Property>> read = deps_.properties.propertiesOfClient(c.id);
            for (const Property& p : co_await std::move(read)) {
                // A type stored as a key is written in the current language; other text goes out
                // unchanged. propertyMapOfRow turns the translated text back into its key.
                const QString type = p.propertyType.startsWith(QLatin1String("properties.")) ? translate(p.propertyType)
                                                                                             : p.propertyType;
                book.writeBandedRow(propertySheet, n++,
                                    {c.name, c.email, p.name, p.address, p.city, p.state, p.zipCode, type,
                                     QString::number(p.unitCount), p.units.join(QStringLiteral(", ")), p.notes});
            }
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[ClientExport] properties error: ") + QString::fromUtf8(e.what()));
    }
    co_return book.encode();
}

QCoro::Task<FileExportResult> ClientImportExport::exportClientsXlsx(std::vector<Client> clients) const {
    QCoro::Task<QByteArray> build = buildClientsWorkbook(std::move(clients));
    const QByteArray bytes = co_await std::move(build);
    // A workbook the writer could not make is not offered.
    if (bytes.isEmpty()) co_return FileExportResult::failed;
    co_return saveXlsxExport(bytes, QStringLiteral("Quillworth ") + tx("import_export.client_export"),
                             tx("menu.clients"), deps_.saveDialog);
}

QCoro::Task<void> importClientsAction(QPointer<QWidget> screen, ClientImportExport::Deps deps, ImportToasts toasts) {
    // importWorkbook uses the object's members across its suspensions, while this function returns
    // right away. The shared pointer captured in the function object, which runImportAction holds
    // in its frame, keeps the object alive until the import ends.
    auto io = std::make_shared<const ClientImportExport>(std::move(deps));
    return runImportAction(
        screen, [io] { return io->importWorkbook(); }, std::move(toasts));
}

QCoro::Task<void> exportClientsAction(QPointer<QWidget> screen, ClientListQuery query, ClientImportExport::Deps deps,
                                      ImportToasts toasts) {
    try {
        // Reads the clients with the list's own search and sort, so the file holds what the list
        // query selects, up to 100000 of them.
        QCoro::Task<std::vector<Client>> read =
            firstList(deps.clients.watchClients(100000, query.search(), query.sort));
        std::vector<Client> clients = co_await std::move(read);
        // With nothing to export, the user gets a message and no save dialog.
        if (clients.empty()) {
            if (screen) toasts.error(screen, tx("import_export.no_items"));
            co_return;
        }
        // The dependencies are moved from here because the client query above is finished with
        // them. The object stays in this frame while the export runs on it.
        const ClientImportExport io(std::move(deps));
        QCoro::Task<FileExportResult> run = io.exportClientsXlsx(std::move(clients));
        co_await std::move(run);
    } catch (const std::exception& e) {
        if (screen) toasts.error(screen, errorMessageFor(e, QStringLiteral("errors.export_failed")));
    }
}

}  // namespace qw
