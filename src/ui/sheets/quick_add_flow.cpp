/*
 * Keeps the pages of a step-by-step sheet and shows them in an animated bottom sheet. The flow
 * holds the current page apart from the stack of earlier ones; each move alters these, raises the
 * revision and emits changed. The sheet answers that signal by giving its frame the current page
 * again, and answers closeRequested by closing with or without a value.
 */
#include "ui/sheets/quick_add_flow.h"

#include "ui/bottom_sheet.h"
#include "ui/motion.h"
#include "ui/sheets/sheet_frame.h"
#include "ui/style/sheet_metrics.h"
#include "ui/style/sheet_palette.h"
#include "ui/theme_service.h"

#include <QPointer>

namespace qw {

void QuickAddFlow::init(QuickAddPage first) {
    // keepPages_ lets a stack prepared beforehand survive one init(); it is cleared at once, so
    // the next start begins empty again.
    if (!keepPages_) stack_.clear();
    keepPages_ = false;
    current_ = std::move(first);
    revision_ = 0;
    emit changed();
}

// Replaces the current page without touching the stack, so the page it replaces cannot be reached
// with back().
void QuickAddFlow::show(QuickAddPage page) {
    current_ = std::move(page);
    ++revision_;
    emit changed();
}

void QuickAddFlow::push(QuickAddPage page) {
    // The current page is moved onto the stack first, because show() overwrites current_.
    stack_.append(std::move(current_));
    show(std::move(page));
}

void QuickAddFlow::dropAndReplace(QuickAddPage page, int drop) {
    // Asking to drop more pages than there are just empties the stack. With A, B, C stacked and a
    // drop of 2, A remains.
    for (int i = 0; i < drop && !stack_.isEmpty(); ++i) stack_.removeLast();
    replacePage(std::move(page));
}

void QuickAddFlow::showFollowUp(QuickAddPage page) {
    // Only the bottom page survives. With A, B, C stacked and D showing, the follow-up replaces D
    // and back() then leads to A.
    if (stack_.size() > 1) stack_.resize(1);
    show(std::move(page));
}

void QuickAddFlow::back() {
    if (stack_.isEmpty()) return;
    show(stack_.takeLast());
}

void QuickAddFlow::goBackTo(int index) {
    if (index < 0 || index >= stack_.size()) return;
    // Copied before the stack is cut, as the cut removes this entry too. Index 1 of A, B, C shows
    // B and leaves A stacked.
    QuickAddPage page = stack_.at(index);
    stack_.resize(index);
    show(std::move(page));
}

double quickAddBarrierOpacity() {
    return ThemeService::instance().isDark() ? SheetMetrics::barrierOpacityDark : SheetMetrics::barrierOpacityLight;
}

QCoro::Task<std::optional<QVariant>> showAnimatedBottomSheet(QWidget* context, QuickAddPage first, bool dismissible,
                                                             QuickAddFlow* flow) {
    SheetOptions options;
    options.isDismissible = dismissible;
    // Dragging follows the same flag as dismissal, so a sheet that must be answered cannot be
    // dragged away either.
    options.enableDrag = dismissible;
    options.maxHeightFactor = SheetMetrics::maxHeightFactor;
    options.topRadius = SheetMetrics::topRadius;
    options.backgroundRole = SheetPalette::frostedFill;
    // Read once: a theme switch while the sheet is up leaves its barrier as it opened.
    const QColor barrier = SheetPalette::barrierAt(quickAddBarrierOpacity());
    options.barrier = ColorRole{"sheetStepBarrier", barrier, barrier};
    options.slideInMs = SheetMetrics::slideInMs;
    options.slideOutMs = SheetMetrics::slideOutMs;
    options.slideInCurve = Motion::cubic(0.215, 0.61, 0.355, 1.0);
    options.slideOutCurve = Motion::cubic(0.55, 0.055, 0.675, 0.19);
    options.backdropBlur = SheetMetrics::backdropBlur;
    QPointer<QuickAddFlow> given(flow);
    SheetBuilder builder = [first = std::move(first), dismissible, given](BottomSheet& sheet) -> QWidget* {
        // Without a flow of the caller's, the sheet owns one and releases it when it closes.
        QuickAddFlow* f = given ? given.data() : new QuickAddFlow(&sheet);
        auto* frame = new QuickAddSheetFrame;
        QPointer<QuickAddFlow> guarded(f);
        auto refresh = [frame, guarded, dismissible] {
            if (!guarded) return;
            std::function<void()> back;
            // On the first page the callback stays empty, which tells the frame that there is no
            // way back.
            if (guarded->canGoBack())
                back = [guarded] {
                    if (guarded) guarded->back();
                };
            frame->setPage(guarded->current(), guarded->revision(), dismissible, std::move(back));
        };
        // Must be connected before init() below, whose changed signal puts the first page into the
        // frame. The frame as context ends the connection when it is destroyed.
        QObject::connect(f, &QuickAddFlow::changed, frame, refresh);
        BottomSheet* s = &sheet;
        // The separate flag tells a close with an empty QVariant from a close without any value.
        QObject::connect(f, &QuickAddFlow::closeRequested, s, [s](const QVariant& value, bool hasValue) {
            if (hasValue)
                s->close(value);
            else
                s->closeWithoutValue();
        });
        f->init(first);
        return frame;
    };
    QCoro::Task<std::optional<QVariant>> shown = showAppBottomSheet(std::move(builder), context, options);
    std::optional<QVariant> result = co_await std::move(shown);
    co_return result;
}

}  // namespace qw
