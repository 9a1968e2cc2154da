/*
 * Keeps the callbacks through which one module opens another module's record screens. Each
 * callback type has its own map keyed by kind; the set functions overwrite the kind's entry, and
 * the opening functions look it up on every call. A missing or empty callback is logged, and the
 * page functions then answer with null or an empty page, so registration has to come before the
 * first open. keptQuickSheet differs in that it hands out a copy of the whole sheet instead of
 * running one part of it.
 */
#include "features/lists/record_openers.h"

#include "core/log.h"
#include "features/lists/registered_hook.h"

#include <map>
#include <utility>

namespace qw {

namespace {

// Each Opener type gets a separate map, built on first use, so a registration made during static
// initialization still finds it ready.
template <class Opener> std::map<RecordOpenKind, Opener>& registered() {
    static std::map<RecordOpenKind, Opener> openers;
    return openers;
}

void logMissing(const char* what, RecordOpenKind kind) {
    debugLog(QStringLiteral("[RecordOpeners] no ") + QString::fromLatin1(what) + QStringLiteral(" for kind ") +
             QString::number(static_cast<int>(kind)));
}

// The registered opener of `kind`, or none (logged as `what`).
template <class Opener> const Opener* openerOf(RecordOpenKind kind, const char* what) {
    // Looking up with operator[] instead would add an empty entry for a kind that was merely asked
    // about.
    const auto found = registered<Opener>().find(kind);
    // An entry can exist and still hold an empty function; calling that would throw
    // std::bad_function_call.
    if (found == registered<Opener>().end() || !found->second) {
        logMissing(what, kind);
        return nullptr;
    }
    // Points into the map: registering other kinds leaves it valid, while registering this kind
    // again replaces the function behind it.
    return &found->second;
}

// The sheet of `kind` when it has the part `part`; none (logged as `what`) otherwise.
template <class Part>
const QuickRecordSheet* sheetWith(RecordOpenKind kind, Part QuickRecordSheet::*part, const char* what) {
    const auto found = registered<QuickRecordSheet>().find(kind);
    // Tests just the part about to run. A sheet with newState and page but no keepInMemory still
    // opens; keepQuickRecordInMemory then logs and does nothing.
    if (found == registered<QuickRecordSheet>().end() || !(found->second.*part)) {
        logMissing(what, kind);
        return nullptr;
    }
    return &found->second;
}

}  // namespace

void setRecordFormOpener(RecordOpenKind kind, RecordFormOpener opener) {
    registered<RecordFormOpener>()[kind] = std::move(opener);
}

QCoro::Task<std::optional<QVariantMap>> openRecordForm(RecordOpenKind kind, AppRouter& router, RecordOpenArgs args) {
    // A missing opener reaches runRegisteredHook as a null pointer, already logged by openerOf.
    return runRegisteredHook(openerOf<RecordFormOpener>(kind, "form"), router, std::move(args));
}

void setRecordFormPage(RecordOpenKind kind, RecordFormPage page) {
    registered<RecordFormPage>()[kind] = std::move(page);
}

QWidget* recordFormPage(RecordOpenKind kind, AppRouter* router, RecordOpenArgs args) {
    const RecordFormPage* page = openerOf<RecordFormPage>(kind, "form page");
    return page ? (*page)(router, std::move(args)) : nullptr;
}

void setQuickSheetOpener(RecordOpenKind kind, QuickSheetOpener opener) {
    registered<QuickSheetOpener>()[kind] = std::move(opener);
}

QuickAddPage quickSheetPage(RecordOpenKind kind, QuickAddFlow* flow, RecordOpenArgs args,
                            std::function<void(QVariantMap)> onSaved) {
    const QuickSheetOpener* opener = openerOf<QuickSheetOpener>(kind, "quick sheet");
    // Without an opener, onSaved is dropped and never called.
    return opener ? (*opener)(flow, std::move(args), std::move(onSaved)) : QuickAddPage();
}

void setQuickRecordSheet(RecordOpenKind kind, QuickRecordSheet sheet) {
    registered<QuickRecordSheet>()[kind] = std::move(sheet);
}

QObject* newQuickRecordState(RecordOpenKind kind, RecordOpenArgs args, QObject* parent) {
    const QuickRecordSheet* sheet = sheetWith(kind, &QuickRecordSheet::newState, "quick form");
    // The caller gets null when no state could be made; quickRecordPage hands its state on to the
    // sheet without checking it.
    return sheet ? sheet->newState(std::move(args), parent) : nullptr;
}

QuickAddPage quickRecordPage(RecordOpenKind kind, QuickAddFlow* flow, QWidget* context, QObject* state,
                             std::function<void(QVariantMap)> onSaved, std::function<void(QObject*)> onAllFields) {
    const QuickRecordSheet* sheet = sheetWith(kind, &QuickRecordSheet::page, "quick form page");
    if (!sheet) return {};
    return sheet->page(flow, context, state, std::move(onSaved), std::move(onAllFields));
}

void keepQuickRecordInMemory(RecordOpenKind kind, QObject* state) {
    if (const QuickRecordSheet* sheet = sheetWith(kind, &QuickRecordSheet::keepInMemory, "quick form memory"))
        sheet->keepInMemory(state);
}

void takeQuickRecordFromMemory(RecordOpenKind kind, QObject* state) {
    if (const QuickRecordSheet* sheet = sheetWith(kind, &QuickRecordSheet::takeFromMemory, "quick form memory"))
        sheet->takeFromMemory(state);
}

void setQuickStartPage(RecordOpenKind kind, QuickStartPage page) {
    registered<QuickStartPage>()[kind] = std::move(page);
}

QuickAddPage quickStartPage(RecordOpenKind kind, QuickAddFlow* flow, RecordOpenArgs args) {
    const QuickStartPage* page = openerOf<QuickStartPage>(kind, "quick start page");
    return page ? (*page)(flow, std::move(args)) : QuickAddPage();
}

void setKeptQuickSheet(RecordOpenKind kind, KeptQuickSheet sheet) {
    registered<KeptQuickSheet>()[kind] = std::move(sheet);
}

KeptQuickSheet keptQuickSheet(RecordOpenKind kind) {
    const auto found = registered<KeptQuickSheet>().find(kind);
    if (found != registered<KeptQuickSheet>().end() && found->second.open && found->second.reopen &&
        found->second.keepInMemory && found->second.fullFormArgs && found->second.takeFromMemory)
        return found->second;
    logMissing("kept quick sheet", kind);
    // The caller runs the parts without asking which are there.
    KeptQuickSheet none;
    none.open = [](KeptQuickSheetArgs, std::function<void(Json)>, std::function<void(QObject*)>) {
        return QuickAddPage();
    };
    none.reopen = [](QObject*, std::function<void(Json)>, std::function<void(QObject*)>) { return QuickAddPage(); };
    none.keepInMemory = [](QObject*) {};
    // Default arguments carry no client and a null memory.
    none.fullFormArgs = [](QObject*) { return RecordOpenArgs(); };
    none.takeFromMemory = [](QObject*) {};
    return none;
}

}  // namespace qw
