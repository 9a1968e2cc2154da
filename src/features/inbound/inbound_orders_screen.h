#pragma once
// The inbound orders module's list screen on "/inbound": a toolbar with the search, the status
// menu, the overdue-only switch and the grid/list toggle; the banner counting the matching and
// the overdue orders; the orders as tiles, page by page; the add button; the "inbound" tour.
#include "core/invoice_settings.h"
#include "features/framework/screen_tour.h"
#include "features/inbound/inbound_list_query.h"
#include "features/inbound/inbound_repo.h"
#include "features/lists/list_state.h"
#include "features/lists/record_list_body.h"
#include "features/lists/record_list_screen.h"
#include "features/onboarding/tour_runner.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class InboundOrdersTotalsBanner;
class InboundOverdueSwitch;
class InboundViewToggle;
class ListSearchDebounce;
class ListSortMenu;
class ScreenLifecycle;
class SearchInput;
class SpeedDialFab;
class StuckRecordsProvider;
class TimerSource;

// What the screen keeps between openings: the search, the status option (its label key),
// overdue only and the grid flag.
struct InboundListValues {
    QString searchText;
    QString statusKey = QStringLiteral("inbound.all_statuses");
    bool overdueOnly = false;
    bool grid = true;
    bool operator==(const InboundListValues&) const = default;
};
using InboundListState = ListState<InboundListValues>;

// The filter of the values (the status word of the chosen option) and its list query.
InboundOrderFilter inboundOrderFilterOf(const InboundListValues& values);
lists::InboundListQuery inboundListQueryOf(const InboundListValues& values);

// The banner (folded away while the search has focus) over the orders of the state's filter;
// a tap opens an order, a long press asks to delete it.
class InboundOrdersListBody
    : public RecordListBody<InboundOrder, lists::InboundListQuery, InboundListValues, InboundRepo> {
public:
    struct Deps : RecordListBody::Deps {
        std::function<InvoiceSettings()> settings;  // the settings service's when unset
    };
    explicit InboundOrdersListBody(Deps deps, QWidget* parent = nullptr);
    ~InboundOrdersListBody() override;

    InboundOrdersTotalsBanner* banner() const { return banner_; }
    QCoro::Task<void> requestDelete(InboundOrder order) override;

private:
    void followState();

    std::function<InvoiceSettings()> settings_;
    std::optional<bool> grid_;
    InboundOrdersTotalsBanner* banner_;
};

// Layout keys of the "inbound" tour's targets.
namespace InboundTourKeys {
inline const QString search = QStringLiteral("inboundSearch");
// No control of the list carries it, so the runner passes the tracking step over.
inline const QString tracking = QStringLiteral("inboundTracking");
inline const QString status = QStringLiteral("inboundStatusMenu");
inline const QString overdue = QStringLiteral("inboundOverdueSwitch");
inline const QString viewToggle = QStringLiteral("inboundViewToggle");
inline const QString add = QStringLiteral("inboundAdd");
}  // namespace InboundTourKeys
inline const QString kInboundAddTour = QStringLiteral("inbound_add");

QList<TourStep> inboundTourSteps();

class InboundOrdersScreen : public RecordListScreen<InboundListValues> {
    Q_OBJECT
public:
    struct Deps {
        InboundOrdersListBody::Deps body;
        // Replaces the page stack (the leading button goes to "/dashboard").
        std::function<void(const QString& location)> go;
        // The new-order form as a page; completes when it closes. Without it there is no add button.
        std::function<QCoro::Task<void>()> openAddForm;
        // A new-order form for the add tour that follows the list tour; none leaves it out.
        std::function<QWidget*()> addOrderScreen;
        std::function<bool(const QString& tourId)> isTourActive;
        ListTourRunner runTour;
        std::function<QCoro::Task<void>(QPointer<QWidget> screen, bool completed, std::function<QWidget*()> addScreen)>
            finishTour;
        TimerSource* timers = nullptr;
    };

    // From the route's "action" ("create") and "q".
    InboundOrdersScreen(std::optional<QString> action, std::optional<QString> initialSearch, Deps deps,
                        QWidget* parent = nullptr);
    ~InboundOrdersScreen() override;

    ListSortMenu* statusMenu() const { return status_; }
    InboundOverdueSwitch* overdueSwitch() const { return overdue_; }
    InboundViewToggle* viewToggle() const { return toggle_; }
    SpeedDialFab* addButton() const { return fab_; }
    InboundOrdersListBody* listBody() const { return list_; }

    // "action=create": the form as a page, awaited; the tour is tried once it closes.
    QCoro::Task<void> onCreateAction();

private:
    void followFocus(bool focused);
    void afterFirstFrame() override;
    void startTour();

    Deps deps_;
    ListSortMenu* status_;
    InboundOverdueSwitch* overdue_;
    InboundViewToggle* toggle_;
    SpeedDialFab* fab_ = nullptr;
    InboundOrdersListBody* list_;
};

}  // namespace qw
