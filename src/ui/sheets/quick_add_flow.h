#pragma once
// The page model of the step-by-step sheets: a flow holds the current page, the pages before
// it and a revision that rises on every change; the sheet shows the current page in its frame
// and cross-fades whenever the revision moves.
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include <QCoroTask>

namespace qw {

// Builds one piece of a page; it is called again whenever the page is shown anew.
using PagePartBuilder = std::function<QWidget*()>;

struct QuickAddPage {
    QString icon;  // icon name; empty: none
    QString title;
    std::optional<QString> subtitle;
    PagePartBuilder trailing;  // a component at the header's end
    bool hideClose = false;    // answered only through its own actions
    bool hideBack = false;     // ends a flow: no way back
    PagePartBuilder body;
    PagePartBuilder primary;
    PagePartBuilder secondary;

    bool hasActions() const { return bool(primary) || bool(secondary); }
};

class QuickAddFlow : public QObject {
    Q_OBJECT
public:
    explicit QuickAddFlow(QObject* parent = nullptr) : QObject(parent) {}
    QuickAddFlow(QuickAddPage first, QObject* parent = nullptr) : QObject(parent) { init(std::move(first)); }

    // Starts over with this page: no earlier pages, revision 0.
    void init(QuickAddPage first);
    // The next init keeps the earlier pages: a sheet shown again after a full form returns to
    // where it was, with its way back.
    void keepPagesOnNextInit() { keepPages_ = true; }
    // Shows a new page; the current one becomes an earlier page.
    void push(QuickAddPage page);
    // Shows the page in place of the current one; the earlier pages stay.
    void replacePage(QuickAddPage page) { show(std::move(page)); }
    // Drops up to `drop` earlier pages (fewer when there are not as many), then shows the page
    // in place of the current one; with no drop the earlier pages stay.
    void dropAndReplace(QuickAddPage page, int drop = 0);
    // Keeps only the first page under the new one, so going back from it returns to where the
    // flow started.
    void showFollowUp(QuickAddPage page);
    bool canGoBack() const { return !stack_.isEmpty(); }
    // The last earlier page becomes current again; without one nothing happens (no change
    // signal either).
    void back();
    // The earlier page at `index` (0: the first) becomes current again and the pages above it are
    // dropped: a form that pushed a picker page returns to itself however deep the picker went.
    // An index outside the earlier pages does nothing.
    void goBackTo(int index);

    const QuickAddPage& current() const { return current_; }
    int revision() const { return revision_; }
    int depth() const { return int(stack_.size()); }

    // Asks the sheet showing the flow to close with a value / without one.
    void close(const QVariant& value) { emit closeRequested(value, true); }
    void close() { emit closeRequested(QVariant(), false); }

signals:
    void changed();
    void closeRequested(QVariant value, bool hasValue);

private:
    bool keepPages_ = false;
    QList<QuickAddPage> stack_;
    void show(QuickAddPage page);

    QuickAddPage current_;
    int revision_ = 0;
};

// How dark the barrier behind the sheet is: deeper in the dark theme.
double quickAddBarrierOpacity();

// Shows the flow's sheet over the context's window: in over 620 ms, out over 420 ms, over a
// darkened barrier. Without a flow the sheet makes its own from `first`; with one, `first`
// starts it. A sheet that is not dismissible ignores taps outside, drags and Escape.
// Completes with the value the flow closes with, or nothing when the sheet is dismissed.
QCoro::Task<std::optional<QVariant>> showAnimatedBottomSheet(QWidget* context, QuickAddPage first,
                                                             bool dismissible = true, QuickAddFlow* flow = nullptr);

}  // namespace qw
