#pragma once
// The screens one module opens for another module's records: the owning module's wiring
// registers the opener of each kind at start, so the opening module includes none of its
// screens. A kind with nothing registered answers nothing and logs.
#include "core/json.h"
#include "ui/sheets/quick_add_flow.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <any>
#include <functional>
#include <map>
#include <optional>

namespace qw {

class AppRouter;
class QuickFormMemory;

enum class RecordOpenKind { client, vehicle, property, job, task, invoice };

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
    // What the screen's "new" runs instead of making the record it offers (the invoice's job
    // step starts a new job); nothing when empty.
    std::function<void()> onNew;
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

// A new record's quick sheet as a page of `flow`; `onSaved` gets the created record's map (the
// invoice's sheet goes on to its own last page instead). An empty page when nothing is registered.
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

// The page of a flow a new record starts from, before its own sheet: the invoice's job step,
// where the job it is made from is picked. An empty page when nothing is registered.
using QuickStartPage = std::function<QuickAddPage(QuickAddFlow* flow, RecordOpenArgs args)>;
void setQuickStartPage(RecordOpenKind kind, QuickStartPage page);
QuickAddPage quickStartPage(RecordOpenKind kind, QuickAddFlow* flow, RecordOpenArgs args);

// What a kept quick sheet gets from the one who keeps it besides its record.
struct KeptQuickSheetArgs {
    QuickAddFlow* flow = nullptr;
    // Where its messages show.
    QWidget* context = nullptr;
    // The state lives with it; its pickers open only while it does.
    QObject* owner = nullptr;
    // The client, the repository of the owning module's type and its start values.
    RecordOpenArgs record;
    // The repositories its pickers read, by kind; a kind's default when missing.
    std::map<RecordOpenKind, std::any> pickerRepos;
    // Whether a module is on, whether a card can be taken (the owning module's defaults when empty).
    std::function<bool(const QString&)> moduleOn;
    std::function<QCoro::Task<bool>()> canTakeCard;
    // Runs the full form of a picker's quick form of `kind` over its state; `picked` gets the
    // record saved there.
    std::function<void(RecordOpenKind kind, QObject* form, std::function<void(QVariantMap)> picked)> pickerFullForm;
};

// A quick sheet over a state of the owning module's type that the caller keeps while the sheet
// gives way to the full form and comes back. Its records are handed on as they were stored.
struct KeptQuickSheet {
    // A new sheet: `onSaved` gets the created record (the flow closes with it when empty),
    // `onAllFields` the state when the full form is asked for.
    std::function<QuickAddPage(KeptQuickSheetArgs args, std::function<void(Json)> onSaved,
                               std::function<void(QObject*)> onAllFields)>
        open;
    // The sheet of a kept state again.
    std::function<QuickAddPage(QObject* state, std::function<void(Json)> onSaved,
                               std::function<void(QObject*)> onAllFields)>
        reopen;
    // Puts what the sheet holds into its memory before the full form opens.
    std::function<void(QObject* state)> keepInMemory;
    // The full form's arguments for the state: its client and its memory.
    std::function<RecordOpenArgs(QObject* state)> fullFormArgs;
    // Takes back what the full form left in the memory.
    std::function<void(QObject* state)> takeFromMemory;
};
void setKeptQuickSheet(RecordOpenKind kind, KeptQuickSheet sheet);
// The registered sheet; without one, or with a part missing (logged), its parts give empty pages
// and do nothing.
KeptQuickSheet keptQuickSheet(RecordOpenKind kind);

}  // namespace qw
