/*
 * Builds the frame of a page that picks one record: a search field, a sort menu, a scrolling list
 * and, if wanted, a floating button for a new record. Typing, sorting and loaded data all end in
 * rebuild, which throws the list's content away and has the subclass's fillList make it anew. A
 * pick closes the page after a short timer and a created record closes it directly, both through
 * closeWith, which pops the route only while this page is on top. The constructor does not call
 * rebuild, because fillList is pure virtual; the subclass does so once it is built.
 */
#include "features/lists/record_selection_page.h"

#include "core/timer.h"
#include "core/translations.h"
#include "features/framework/record_form_screen.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/lists/list_header_band.h"
#include "ui/lists/search_input.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/display_metrics.h"
#include "ui/style/list_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qw {

namespace {

// The page's close timer lives as long as the page.
class PickTimer : public QObject {
public:
    // Being a child of the page, the holder is deleted with it and takes the timer along.
    PickTimer(QObject* owner, std::unique_ptr<Timer> timer) : QObject(owner), timer_(std::move(timer)) {}
    Timer& timer() { return *timer_; }

private:
    std::unique_ptr<Timer> timer_;
};

}  // namespace

// The title is read before setup is moved, as the base is built first. The sort comes from setup_,
// not from the moved-from parameter, which relies on setup_ being declared before sort_.
RecordSelectionPage::RecordSelectionPage(std::optional<QString> clientId, Setup setup, QWidget* parent)
    : AppScaffold(setup.title, new QWidget, parent),
      clientId_(std::move(clientId)),
      setup_(std::move(setup)),
      sort_(setup_.sort) {
    setObjectName(setup_.objectName);
    searchController_ = std::make_unique<SeciciArama>(
        setup_.searchIds,
        [this] {
            // The destructor sets closed_ before it closes the controller, so a late search result
            // cannot call fillList on a page whose subclass part is already gone.
            if (!closed_) rebuild();
        },
        setup_.watchedTables, setup_.watch);

    sortMenu_ = ListSortMenu::iconOnly(setup_.sorts, sort_, [this](const QVariant& v) { setSort(v.toString()); });
    setActions({sortMenu_});

    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget* band = setup_.searchBand ? new ListHeaderBand(body()) : new QWidget(body());
    auto* bl = new QVBoxLayout(band);
    bl->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    SearchInput::Options so;
    so.onChanged = [this](const QString& t) { setQuery(t); };
    so.onClear = [this] { setQuery(QString()); };
    search_ = new SearchInput(so, band);
    if (setup_.maxWidth > 0) {
        // As wide as the list below: the field grows to the cap, the free room beyond it splits evenly.
        search_->setMaximumWidth(setup_.maxWidth);
        search_->setSizePolicy(QSizePolicy::Expanding, search_->sizePolicy().verticalPolicy());
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch();
        // Stretch 1 against the spacers' 0 lets the field grow first. With a cap of 600 in a row
        // 1000 wide, it takes 600 and each side gets 200.
        row->addWidget(search_, 1);
        row->addStretch();
        bl->addLayout(row);
    } else {
        bl->addWidget(search_);
    }
    column->addWidget(band);
    auto* listHost = new QWidget;
    list_ = new QVBoxLayout(listHost);
    list_->setContentsMargins(0, 0, 0, 0);
    CenteredScrollBodyOptions bo;
    // Under a band the list needs its own room at the top; on the page the search's gives it.
    bo.padding = QMargins(Spacing::lg, setup_.searchBand ? Spacing::lg : 0, Spacing::lg, Spacing::lg);
    // With 0 the option is left at its own default instead of being set to a width of nothing.
    if (setup_.maxWidth > 0) bo.maxWidth = setup_.maxWidth;
    column->addWidget(new CenteredScrollBody({listHost}, bo, body()), 1);

    // Has to stay behind the rest of the setup, since a page without the button leaves here.
    if (!setup_.offersNew) return;
    SpeedDialFab::Options fab;
    // Runs on a click, after construction, so the virtual createRecord reaches the subclass.
    fab.mainAction = [this] { detach(createRecord(), this, setup_.tag); };
    fab.tagPrefix = setup_.fabTag;
    setFloatingAction(new SpeedDialFab(std::move(fab)));
}

void RecordSelectionPage::setSort(const QString& sort) {
    // Set before the rebuild, so that a fillList reading sort() sees the new order.
    sort_ = sort;
    sortMenu_->setCurrent(sort);
    rebuild();
}

void RecordSelectionPage::setQuery(const QString& text) {
    // search() takes no text, so the query must be set first. The list is not rebuilt here; that
    // is left to the callback given to the controller in the constructor.
    searchController_->setQuery(text);
    detach(searchController_->search(), this, setup_.tag);
}

bool RecordSelectionPage::matches(const QString& id) const { return searchController_->matches(id); }

void RecordSelectionPage::rebuild() {
    if (content_) {
        // A rebuild may be started from a row's own handler, so the old content is deleted later,
        // once control is back in the event loop. Until then it must be out of the layout and
        // hidden, or it would show along with the new one.
        list_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // These are plain pointers to children of the old content; kept any longer, rows() would hand
    // out deleted widgets.
    rows_.clear();
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Spacing::sm);
    if (loading_) {
        v->addWidget(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke, content), 0, Qt::AlignCenter);
    } else if (fillList(v, content)) {
        // The stretch pushes rows to the top. A note gets none, since addNote brings one above and
        // one below: 300 free pixels split 150 and 150, while a third stretch would move the note
        // up to 100.
        v->addStretch(1);
    }
    content_ = content;
    list_->addWidget(content);
}

void RecordSelectionPage::finishLoading() {
    // While this is still true, rebuild draws the spinner and never asks fillList.
    loading_ = false;
    rebuild();
}

void RecordSelectionPage::addNote(QVBoxLayout* column, QWidget* content, const QString& icon, const QString& text,
                                  const QString& title) {
    column->addStretch(1);
    column->addWidget(new IconView(icon, ListMetrics::noResultsIcon, Palette::textMuted, content), 0, Qt::AlignHCenter);
    if (!title.isEmpty()) {
        auto* heading = new AppText(title, AppTextStyles::titleMedium(), 1, content);
        heading->setAlignment(Qt::AlignHCenter);
        column->addWidget(heading);
    }
    auto* label = new AppText(text, AppTextStyles::bodyMediumSecondary(), 0, content);
    label->setAlignment(Qt::AlignHCenter);
    column->addWidget(label);
    column->addStretch(1);
}

void RecordSelectionPage::addNoResultsNote(QVBoxLayout* column, QWidget* content) {
    addNote(column, content, QStringLiteral("search_off"), translate(QStringLiteral("common.no_results")));
}

void RecordSelectionPage::addRow(QVBoxLayout* column, QWidget* row) {
    rows_ << row;
    column->addWidget(row);
}

void RecordSelectionPage::closeAfterPick(const QVariantMap& result) {
    if (QWidget* f = focusWidget()) f->clearFocus();
    TimerSource& timers = setup_.timers ? *setup_.timers : TimerSource::real();
    // Owned by the page because the timer has to outlive this call; a local one would be destroyed
    // before it fires.
    auto* holder = new PickTimer(this, timers.create());
    // The result is captured by value, as the caller's map may be gone when the timer fires.
    holder->timer().start(std::chrono::milliseconds(ListMetrics::selectionCloseMs),
                          [self = QPointer<RecordSelectionPage>(this), result] {
                              if (self) self->closeWith(result);
                          });
}

void RecordSelectionPage::closeWith(const QVariantMap& result) {
    AppRouter* r = setup_.router;
    // The user may have left, or another page may have been pushed, before the timer or a new
    // record gets here. Popping then would close the wrong page, so the result is dropped.
    if (closed_ || !r || r->currentPage() != this || !canPopRoute(this)) return;
    r->pop(result);
}

QCoro::Task<std::optional<Client>> RecordSelectionPage::presetClient() {
    // An empty id counts as no client.
    if (!clientId_ || clientId_->isEmpty() || !setup_.readClient) co_return std::nullopt;
    // Copied before the wait: the page, and setup_ with it, may be destroyed while the read is
    // suspended. No member is touched after the co_await.
    const QString failed = setup_.clientReadFailedLog;
    try {
        QCoro::Task<std::optional<Client>> read = setup_.readClient(*clientId_);
        std::optional<Client> c = co_await std::move(read);
        co_return c;
    } catch (...) {
        // A failed read ends like a client that was not found, so createAndClose goes on to open
        // the quick sheet without an owner.
        debugLog(failed + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QVariantMap>> RecordSelectionPage::pushAndWait(AppRouter& router,
                                                                         std::function<QWidget*(AppRouter&)> build) {
    // Kept out of the header so that the pushFor template there does not need
    // record_form_screen.h.
    return pushRecordFormPage(router, std::move(build));
}

}  // namespace qw
