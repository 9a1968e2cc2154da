#pragma once
// Clients with their vehicles and properties in and out of spreadsheets: the import of a
// workbook (three sheets) or a client CSV, with duplicates skipped and failed rows reported,
// and the export of the listed clients to a workbook of the same layout.
#include "data/queries/clients_dao.h"
#include "features/clients/client_list.h"
#include "features/clients/client_repo.h"
#include "features/import_export/header_aliases.h"
#include "features/properties/property_repo.h"
#include "features/records/client.h"
#include "features/vehicles/vehicle_repo.h"
#include "platform/file_export.h"
#include "platform/file_picker.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qw {

// What one import did: records stored, records skipped, and the translated texts of the
// rows that failed, in the order they arose.
struct ImportResult {
    int imported = 0;
    int skipped = 0;
    QStringList errors;
    static ImportResult failure(QString error) {
        ImportResult r;
        r.errors << std::move(error);
        return r;
    }
};
using ImportCounts = ImportResult;

// How an import reports to the person: the success toast with the counts, then the partial
// errors; only the first error when nothing was imported.
struct ImportToasts {
    std::function<void(QWidget* context, const QString& message)> success;
    std::function<void(QWidget* context, const QString& message)> error;
    static ImportToasts shown();
};
void reportImportResult(QWidget* context, const ImportResult& result, const ImportToasts& toasts);
// Runs an import and reports it: nothing when no file was chosen or the screen closed,
// "errors.import_failed" on a failure. Never throws.
QCoro::Task<void> runImportAction(QPointer<QWidget> screen,
                                  std::function<QCoro::Task<std::optional<ImportResult>>()> run, ImportToasts toasts);

// An xlsx or csv file chosen in the picker (FilePicker::instance() when null): no file when
// cancelled; one over kImportFileMaxBytes is not read and comes back as the refusal to show.
struct ChosenImportFile {
    std::optional<PickedFile> file;
    std::optional<QString> refusal;
};
QCoro::Task<ChosenImportFile> pickImportFile(FilePicker* picker);
// What an import shows for a file it could not read: the reader's own message for a refused
// file (ImportFileError), else "import_export.file_unreadable". Logs the error.
QString importFailureMessage(const std::exception& error);
// The part of the name after its last ".", lower-cased (the whole name without one).
QString importFileExtension(const QString& fileName);

class ClientImportExport {
public:
    struct Deps {
        ClientRepo clients = ClientRepo::instance();
        VehicleRepo vehicles = VehicleRepo::instance();
        PropertyRepo properties = PropertyRepo::instance();
        FilePicker* picker = nullptr;          // FilePicker::instance() when unset
        FileSaveDialog* saveDialog = nullptr;  // FileSaveDialog::instance() when unset
    };
    explicit ClientImportExport(Deps deps);

    // Asks for an xlsx or csv file and imports it; none when no file was chosen.
    QCoro::Task<std::optional<ImportResult>> importWorkbook() const;
    // The same from a chosen file's name and bytes.
    QCoro::Task<ImportResult> importFile(QString fileName, QByteArray bytes) const;
    // Client rows into the repository, indexing every stored or found client.
    QCoro::Task<void> importClientRows(QList<RowMap> rows, QHash<QString, QString>* index, ImportCounts* counts) const;
    QCoro::Task<bool> isDuplicateClient(std::optional<QString> email, QString name) const;
    QCoro::Task<std::optional<Client>> findExistingClient(QString name, std::optional<QString> email) const;

    // The workbook of the clients (in this order) with their vehicles and properties.
    QCoro::Task<QByteArray> buildClientsWorkbook(std::vector<Client> clients) const;
    // Builds it and offers it in the save dialog.
    QCoro::Task<FileExportResult> exportClientsXlsx(std::vector<Client> clients) const;

private:
    // One client row on its own: checked, stored and given its history entry.
    QCoro::Task<void> importClientRow(RowMap row, qsizetype j, QHash<QString, QString>* index,
                                      ImportCounts* counts) const;
    QCoro::Task<void> importVehicleRows(QList<RowMap> rows, QHash<QString, QString> index, ImportCounts* counts) const;
    QCoro::Task<void> importPropertyRows(QList<RowMap> rows, QHash<QString, QString> index, ImportCounts* counts) const;
    Deps deps_;
};

// The clients list's entries: they report through toasts (and log) and never throw.
QCoro::Task<void> importClientsAction(QPointer<QWidget> screen, ClientImportExport::Deps deps = {},
                                      ImportToasts toasts = ImportToasts::shown());
QCoro::Task<void> exportClientsAction(QPointer<QWidget> screen, ClientListQuery query,
                                      ClientImportExport::Deps deps = {}, ImportToasts toasts = ImportToasts::shown());

}  // namespace qw
