/*
 * Puts one ListState behind the inbound order list: the toolbar's controls write the search,
 * status, overdue and grid values into it, and both the screen and the list body read them back.
 * The screen's changed handler brings the controls into line with the state, while the body's
 * followState turns the same values into a list query and a banner filter. Deleting goes through a
 * confirmation before the repository is called. Once the first frame is up, the route's action
 * decides whether the new-order form opens first or the tour is tried at once. Work that outlives
 * a call is detached or guarded, since the screen can close while a page is open.
 */
#include "features/inbound/inbound_orders_screen.h"

#include "core/async.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/inbound/inbound_list_pieces.h"
#include "features/inbound/inbound_status.h"
#include "features/lists/list_actions.h"
#include "features/lists/list_search.h"
#include "features/lists/record_list_view.h"
#include "features/onboarding/tour_service.h"
#include "settings/settings_service.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/search_input.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/screen_lifecycle.h"
#include "ui/style/inbound_style.h"
#include "ui/style/list_metrics.h"
#include "ui/style/palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace IM = InboundMetrics;
namespace LM = ListMetrics;

namespace {

// The toolbar's bar: the surface with a hairline under it.
class InboundToolbarBand : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The hairline takes the bottom pixel row and has to be drawn after the fill, which covers the
    // whole rectangle and would paint over it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Palette::surface());
        p.fillRect(QRect(0, height() - 1, width(), 1), Palette::border());
    }
};

// Reports focus changes of a field to a callback. It is a child of the watched field, so Qt
// deletes it together with the field and nobody has to keep a pointer to it.
class InboundSearchFocusWatch : public QObject {
public:
    InboundSearchFocusWatch(QObject* field, std::function<void(bool)> onFocus)
        : QObject(field), onFocus_(std::move(onFocus)) {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) onFocus_(true);
        if (event->type() == QEvent::FocusOut) onFocus_(false);
        // False passes the event on; the field needs its own focus events to show the cursor and
        // take keys.
        return false;
    }

private:
    std::function<void(bool)> onFocus_;
};

// The layout has to be set here: the body's constructor adds the banner through
// header()->layout(), which would be null otherwise.
QWidget* bannerHeader() {
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(LM::inboundPadH, 0, LM::inboundPadH, 0);
    column->setSpacing(0);
    return header;
}

}  // namespace

// Feeds the banner, while inboundListQueryOf feeds the list. Both must read the same three values
// the same way, or the banner would count other orders than the tiles show.
InboundOrderFilter inboundOrderFilterOf(const InboundListValues& v) {
    return {v.searchText, inboundStatusOfKey(v.statusKey), v.overdueOnly};
}

lists::InboundListQuery inboundListQueryOf(const InboundListValues& v) {
    lists::InboundListQuery q;
    q.searchText = v.searchText;
    q.status = inboundStatusOfKey(v.statusKey);
    q.overdueOnly = v.overdueOnly;
    return q;
}

// ---------------------------------------------------------------- body

InboundOrdersListBody::InboundOrdersListBody(Deps deps, QWidget* parent)
    : RecordListBody(
          inboundOrdersListBodyConfig(), bannerHeader(), deps,
          [this](const InboundOrder& o, std::function<void()> open, std::function<void()> remove) -> QWidget* {
              // Settings are read for each tile as it is built, so a tile made later gets the
              // values of that moment. The lambda is handed to the base before settings_ is
              // constructed and must not run until this constructor's member list is done.
              const InvoiceSettings settings = settings_ ? settings_() : SettingsService::instance().invoiceSettings();
              return new InboundOrderTile(o, settings, std::move(open), std::move(remove));
          },
          QStringLiteral("InboundOrdersList"), parent),
      settings_(std::move(deps.settings)) {
    setObjectName(QStringLiteral("inboundOrdersListBody"));
    // The banner's callbacks hold their own copy of the repository and so do not reach back into
    // the body.
    const InboundRepo repo = deps_.repo;
    banner_ =
        new InboundOrdersTotalsBanner([repo](const InboundOrderFilter& f) { return repo.watchInboundOrderCount(f); },
                                      [repo](const InboundOrderFilter& f) { return repo.watchInboundOverdueCount(f); });
    header()->layout()->addWidget(banner_);
    // Comes after banner_ is set, because followState uses it. Two orders count as equal when
    // their maps match, field by field.
    startFollowing([](const InboundOrder& a, const InboundOrder& b) { return a.toMap() == b.toMap(); },
                   [this] { followState(); });
}

InboundOrdersListBody::~InboundOrdersListBody() = default;

void InboundOrdersListBody::followState() {
    const InboundListValues& values = state().value();
    // grid_ starts empty, which differs from both true and false, so the first call sets the
    // layout whatever the state holds. This stands before the query check because flipping the
    // grid leaves the query as it was and would be lost behind the return.
    if (grid_ != values.grid) {
        grid_ = values.grid;
        const ListBodyConfig& config = inboundOrdersListBodyConfig();
        view()->setGrid(values.grid, RecordGridSettings{config.tileHeight, config.maxTileWidth, config.columnLimit});
    }
    if (!takeQuery(inboundListQueryOf(values))) return;
    const lists::InboundListQuery q = query();
    banner_->setFilter(inboundOrderFilterOf(values));
    // The query travels as text arguments. A search for "abc" with no status and the overdue
    // switch on gives "abc", an empty text and "1".
    showQuery(&inboundOrdersListProvider,
              {q.searchText, q.status.value_or(QString()), QString::number(int(q.overdueOnly))},
              inboundOrdersEmptyView(q));
}

// The order is taken by value because the coroutine is suspended while the question is on screen,
// and the list may replace its own copy meanwhile.
QCoro::Task<void> InboundOrdersListBody::requestDelete(InboundOrder order) {
    QCoro::Task<bool> ask = confirmed(inboundDeleteConfirmation(order));
    if (!co_await std::move(ask)) co_return;
    const InboundRepo repo = deps_.repo;
    // The body goes in as a QPointer, which turns null if the list is destroyed while the delete
    // runs. The order's received flag goes along because such an order has stock to give back.
    QCoro::Task<void> run = InboundOrdersList::deleteConfirmed(
        QPointer<QWidget>(this), [repo](QString id, bool reverse) { return repo.deleteOrder(std::move(id), reverse); },
        order.id, order.receivedToInventory);
    co_await std::move(run);
}

// ---------------------------------------------------------------- tour

QList<TourStep> inboundTourSteps() {
    namespace K = InboundTourKeys;
    // The add button exists only when openAddForm is given, so its step, like the tracking one,
    // can be without a control on the screen.
    QList<TourStep> steps = buildTourSteps(QStringLiteral("inbound"),
                                           {
                                               {QStringLiteral("search"), K::search, TourShape::RoundedRect},
                                               {QStringLiteral("tracking"), K::tracking, TourShape::Circle},
                                               {QStringLiteral("status"), K::status, TourShape::RoundedRect},
                                               {QStringLiteral("overdue"), K::overdue, TourShape::RoundedRect},
                                               {QStringLiteral("view_toggle"), K::viewToggle, TourShape::RoundedRect},
                                               {QStringLiteral("add"), K::add, TourShape::Circle, TourSide::Top},
                                           });
    // The view switch's texts are named after the view, not the control.
    nameTourStepTexts(steps, QStringLiteral("inbound"), QStringLiteral("view_toggle"), QStringLiteral("view"));
    return steps;
}

// ---------------------------------------------------------------- screen

InboundOrdersScreen::InboundOrdersScreen(std::optional<QString> action, std::optional<QString> initialSearch, Deps deps,
                                         QWidget* parent)
    : RecordListScreen({translate(QStringLiteral("menu.inbound")), QStringLiteral("inboundOrdersScreen"),
                        deps.body.state, deps.timers, deps.go},
                       std::move(action), std::move(initialSearch), parent),
      deps_(std::move(deps)) {
    // The base has already read the state, timers and go callback from deps; deps was moved into
    // deps_ after that, so the body below must use deps_.
    auto* bar = new InboundToolbarBand(body());
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(IM::toolbarPadH, IM::toolbarPadV, IM::toolbarPadH, IM::toolbarPadV);
    row->setSpacing(IM::toolbarGap);
    search_ = searchText().createField(InboundTourKeys::search, bar);
    row->addWidget(search_, 1);

    QList<ListSortEntry> statuses;
    for (const QString& key : inboundStatusMenuKeys()) statuses << ListSortEntry{QVariant(key), key};
    // A kept key that the menu does not offer shows as the first option. The changed handler below
    // applies the same fallback, and neither writes it back to the state.
    const QString current = state().value().statusKey;
    status_ = new ListSortMenu(
        statuses, QVariant(inboundStatusMenuKeys().contains(current) ? current : inboundStatusMenuKeys().first()),
        [this](const QVariant& v) { state().update([&](InboundListValues& s) { s.statusKey = v.toString(); }); }, bar);
    status_->setObjectName(InboundTourKeys::status);
    status_->setMinimumWidth(IM::statusMenuMinWidth);
    status_->setMaximumWidth(IM::statusMenuMaxWidth);
    status_->setFixedHeight(IM::toolbarControlHeight);
    row->addWidget(status_, 0, Qt::AlignVCenter);

    overdue_ = new InboundOverdueSwitch(
        state().value().overdueOnly,
        [this] { state().update([](InboundListValues& s) { s.overdueOnly = !s.overdueOnly; }); }, bar);
    overdue_->setObjectName(InboundTourKeys::overdue);
    row->addWidget(overdue_, 0, Qt::AlignVCenter);

    toggle_ = new InboundViewToggle(
        state().value().grid, [this](bool grid) { state().update([&](InboundListValues& s) { s.grid = grid; }); }, bar);
    toggle_->setObjectName(InboundTourKeys::viewToggle);
    row->addWidget(toggle_, 0, Qt::AlignVCenter);
    column()->addWidget(bar);

    list_ = new InboundOrdersListBody(deps_.body, body());
    column()->addWidget(list_, 1);

    // Without openAddForm fab_ stays null, and addButton() returns null with it.
    if (deps_.openAddForm) {
        SpeedDialFab::Options fab;
        fab.mainAction = [this] {
            detach(runPageOpener(deps_.openAddForm), this, QStringLiteral("InboundOrdersScreen"));
        };
        fab.mainButtonKey = InboundTourKeys::add;
        fab.tagPrefix = QStringLiteral("fab_inbound");
        fab_ = new SpeedDialFab(std::move(fab));
        setFloatingAction(fab_);
    }

    // Not a leak: the watcher makes itself a child of the input.
    new InboundSearchFocusWatch(search_->input(), [this](bool focused) { followFocus(focused); });
    searchText().show(state().value().searchText);
    connect(&state(), &ListStateBase::changed, this, [this] {
        const InboundListValues& v = state().value();
        status_->setCurrent(
            QVariant(inboundStatusMenuKeys().contains(v.statusKey) ? v.statusKey : inboundStatusMenuKeys().first()));
        overdue_->setOn(v.overdueOnly);
        toggle_->setGrid(v.grid);
    });
    // Last, since status_, overdue_, toggle_ and list_ have no initial value in the class and are
    // all set by now.
    openFrame(&inboundOrdersListBodyConfig());
}

// Closing here, not in the base's destructor, happens while deps_ and the other members still
// exist.
InboundOrdersScreen::~InboundOrdersScreen() { close(); }

void InboundOrdersScreen::followFocus(bool focused) {
    // The input can still lose focus while the screen is being taken down.
    if (closed()) return;
    searchFocused(inboundOrdersListBodyConfig()).set(focused);
}

// With "create" the tour waits behind the form: onCreateAction tries it after the page closes, so
// the return keeps it from starting over the form.
void InboundOrdersScreen::afterFirstFrame() {
    takeRouteSearch(false);
    if (action() == QLatin1String("create")) {
        detach(onCreateAction(), this, QStringLiteral("InboundOrdersScreen"));
        return;
    }
    startTour();
}

QCoro::Task<void> InboundOrdersScreen::onCreateAction() {
    const LifeGuard alive(this);
    QCoro::Task<void> page = runPageOpener(deps_.openAddForm);
    co_await std::move(page);
    // The screen may have been destroyed while the form was open; past this point every member
    // access needs it alive.
    if (!alive) co_return;
    startTour();
}

void InboundOrdersScreen::startTour() {
    if (!claimTour()) return;
    startListScreenTour(this, listScreenTour(
                                  deps_, QStringLiteral("inbound"), [] { return inboundTourSteps(); },
                                  deps_.addOrderScreen, kInboundAddTour));
}

}  // namespace qw
