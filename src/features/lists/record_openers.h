#pragma once
// The screens one module opens for another module's records: the owning module's wiring
// registers the opener of each kind at start, so the opening module includes none of its
// screens. A kind with nothing registered answers nothing and logs.
#include "ui/sheets/quick_add_flow.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <any>
#include <functional>
#include <optional>

namespace qw {

class AppRouter;
class QuickFormMemory;

enum class RecordOpenKind { client, vehicle, property, job, task };

struct RecordOpenArgs {
    // The client the new record is for.
    std::optional<QString> clientId;
    std::optional<QString> clientName;
    // What a quick form shares with its full form, so nothing typed on either side is lost.
    QuickFormMemory* memory = nullptr;
    // The repository the screen writes, of the owning module's type; its default when empty.
    std::any repo;
    // The owning module's own start values (a task's link...); its defaults when empty.
    std::any preset;
};

// Pushes the full form; completes with the saved record's map, or none when it is left.
using RecordFormOpener = std::function<QCoro::Task<std::optional<QVariantMap>>(AppRouter&, RecordOpenArgs)>;
void setRecordFormOpener(RecordOpenKind kind, RecordFormOpener opener);
QCoro::Task<std::optional<QVariantMap>> openRecordForm(RecordOpenKind kind, AppRouter& router,
                                                       RecordOpenArgs args = {});

// The full form as a page the caller pushes itself; none when nothing is registered.
using RecordFormPage = std::function<QWidget*(AppRouter* router, RecordOpenArgs)>;
void setRecordFormPage(RecordOpenKind kind, RecordFormPage page);
QWidget* recordFormPage(RecordOpenKind kind, AppRouter* router, RecordOpenArgs args = {});

// A new record's quick sheet as a page of `flow`; `onSaved` gets the created record's map. An
// empty page when nothing is registered.
using QuickSheetOpener =
    std::function<QuickAddPage(QuickAddFlow* flow, RecordOpenArgs args, std::function<void(QVariantMap)> onSaved)>;
void setQuickSheetOpener(RecordOpenKind kind, QuickSheetOpener opener);
QuickAddPage quickSheetPage(RecordOpenKind kind, QuickAddFlow* flow, RecordOpenArgs args,
                            std::function<void(QVariantMap)> onSaved);

// The quick form of a kind as a page of a flow, over a state of the owning module's type the
// caller keeps while it swaps the sheet for the full form and back.
struct QuickRecordSheet {
    // A new state for the client of `args`, owned by `parent`.
    std::function<QObject*(RecordOpenArgs args, QObject* parent)> newState;
    // The page over a state: `onSaved` gets the created record's map, `onAllFields` the state
    // when the full form is asked for.
    std::function<QuickAddPage(QuickAddFlow* flow, QWidget* context, QObject* state,
                               std::function<void(QVariantMap)> onSaved, std::function<void(QObject*)> onAllFields)>
        page;
    // Puts what the quick form holds into its memory before the full form opens.
    std::function<void(QObject* state)> keepInMemory;
    // Takes back what the full form left in the memory.
    std::function<void(QObject* state)> takeFromMemory;
};
void setQuickRecordSheet(RecordOpenKind kind, QuickRecordSheet sheet);
// The registered sheet's parts; without one: no state, an empty page, nothing kept.
QObject* newQuickRecordState(RecordOpenKind kind, RecordOpenArgs args, QObject* parent);
QuickAddPage quickRecordPage(RecordOpenKind kind, QuickAddFlow* flow, QWidget* context, QObject* state,
                             std::function<void(QVariantMap)> onSaved, std::function<void(QObject*)> onAllFields);
void keepQuickRecordInMemory(RecordOpenKind kind, QObject* state);
void takeQuickRecordFromMemory(RecordOpenKind kind, QObject* state);

}  // namespace qw
