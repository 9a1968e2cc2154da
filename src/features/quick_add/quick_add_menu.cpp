/*
 * Builds the opening page of the quick-add sheet: a continue card for the last created record
 * above a grid of tiles, each pushing its page onto the chain's flow. A tap comes in through
 * showQuickAddMenu and openQuickAddMenu, which may first put a short card question to the payment
 * gate and then runs the sheet with quickAddMenuPage as its first page. The menu's constructor
 * starts two independent jobs: the card-readiness watch, whose answers rebuild the grid, and the
 * last-record read, which fills the card. The menu and the chain are held through QPointer
 * wherever code runs later, because either can be gone by then.
 */
#include "features/quick_add/quick_add_menu.h"

#include "core/async.h"
#include "core/translations.h"
#include "features/forms/quick_form_controls.h"
#include "features/payments/payment_gate.h"
#include "features/payments/payment_repo.h"
#include "features/quick_add/quick_payment_offer_body.h"
#include "settings/app_modules.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/motion.h"
#include "ui/sheets/sheet_frame.h"
#include "ui/style/sheet_metrics.h"

#include <QCoroTimer>
#include <QGridLayout>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <stdexcept>

namespace qw {

namespace SM = SheetMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

QString recordIcon(LastCreatedRecordKind kind) {
    switch (kind) {
    case LastCreatedRecordKind::client: return QStringLiteral("people");
    case LastCreatedRecordKind::vehicle: return QStringLiteral("directions_car");
    case LastCreatedRecordKind::property: return QStringLiteral("business");
    case LastCreatedRecordKind::job: return QStringLiteral("work");
    }
    // The switch has no default, so a value outside the four kinds ends here and gets the job
    // icon.
    return QStringLiteral("work");
}

// A moduleOn function in the chain's deps wins over the app-wide setting. The chain is
// dereferenced unchecked, so callers test it first, as buildGrid does.
bool moduleOn(const QuickChain* chain, const char* module) {
    const QString id = QString::fromLatin1(module);
    const auto& deps = chain->lookups().deps();
    return deps.moduleOn ? deps.moduleOn(id) : AppModules::instance().isEnabled(id);
}

}  // namespace

// With vehicles off, properties on and collecting possible, the keys are client, property, job,
// collect, invoice. Each key is also the tile's lookup key in buildGrid and the tail of its object
// name, so a key added here needs an entry there.
QStringList quickMenuChoiceKeys(bool vehiclesOn, bool propertiesOn, bool canCollect) {
    QStringList keys{QStringLiteral("quick_add.client")};
    if (vehiclesOn) keys << QStringLiteral("quick_add.vehicle");
    if (propertiesOn) keys << QStringLiteral("quick_add.property");
    keys << QStringLiteral("quick_add.job");
    if (canCollect) keys << QStringLiteral("payments.collect_button");
    keys << QStringLiteral("quick_add.invoice");
    return keys;
}

QuickAddMenu::QuickAddMenu(QuickChain* chain, QWidget* parent) : QWidget(parent), chain_(chain) {
    setObjectName(QStringLiteral("quickAddMenu"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The holder is built empty and keeps its place above the grid; loadLastRecord fills it and
    // opens the section when a record is found.
    continueHolder_ = new QWidget;
    auto* cv = new QVBoxLayout(continueHolder_);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(SM::quickContinueGap);
    continueSection_ = new CollapsibleSection(continueHolder_, true, this);
    continueSection_->setDuration(SM::quickContinueMs);
    continueSection_->setEasingCurve(Motion::cubic(0.215, 0.61, 0.355, 1.0));
    v->addWidget(continueSection_);

    // The grid starts from the gate's last answer (no collect choice without one) and keeps it
    // until the stream answers.
    const std::optional<bool> remembered = PaymentGate::instance().rememberedCardReadiness();
    // The empty question and the null database leave the body without a way to ask for itself; its
    // later answers come only from the watch, through showAnswer.
    grid_ = new QuickPaymentOfferBody([this](bool canCollect) { return buildGrid(canCollect); }, {},
                                      remembered.value_or(false), nullptr, this);
    v->addWidget(grid_);
    // Needs grid_ to be set already, since the watch's answers are connected to it.
    followCardReadiness();
    detach(loadLastRecord(), this, QStringLiteral("QuickAddMenu"));
}

// When a page change has already stopped the watch, this second call finds cardWatch_ empty and
// does nothing.
QuickAddMenu::~QuickAddMenu() { stopFollowingCardReadiness(); }

void QuickAddMenu::followCardReadiness() {
    if (!chain_) return;
    QPointer<QuickChain> c(chain_);
    CardReadinessWatch::Deps deps;
    deps.canTakeCard = [c]() -> QCoro::Task<bool> {
        // A closed chain throws instead of returning false, because false would be a real answer:
        // that no card payment can be taken.
        if (!c) throw std::runtime_error("the quick-add chain has closed");
        QCoro::Task<bool> asked = c->lookups().canTakeCard();
        co_return co_await std::move(asked);
    };
    // The payment repository is captured by value, so this reader works without the chain, unlike
    // the one above.
    deps.paymentConnections = [payments = chain_->lookups().deps().jobs.payments()] {
        return loadPaymentConnections(payments);
    };
    cardWatch_ = PaymentGate::instance().watchCanTakeCard(std::move(deps));
    connect(cardWatch_.get(), &CardReadinessWatch::answered, grid_, &QuickPaymentOfferBody::showAnswer);
    // Every change of the flow shows a page built anew (this menu's own page again included), so
    // the first change after this menu was built leaves it. Qt does not deliver the emission
    // during which a connection was made, which is the one a new menu is built in.
    if (QuickAddFlow* flow = chain_->flow())
        connect(flow, &QuickAddFlow::changed, this, [this] { stopFollowingCardReadiness(); });
    // Listening starts last, with the connections in place, so an answer emitted during this very
    // call already reaches the grid.
    cardWatch_->onCardReadinessListen();
}

// Moving cardWatch_ into the coroutine empties it at once, so followsCardReadiness turns false
// before the cancel has finished and a repeated call returns at the first line.
void QuickAddMenu::stopFollowingCardReadiness() {
    if (!cardWatch_) return;
    // The clean-up owns the watch until it has ended.
    detach(
        [](std::unique_ptr<CardReadinessWatch> watch) -> QCoro::Task<void> {
            // The watch is a by-value parameter and so lives in the coroutine's frame until the
            // cancel ends, even past the menu itself when the destructor made the call.
            QCoro::Task<void> cancel = watch->onCardReadinessCancel();
            co_await std::move(cancel);
        }(std::move(cardWatch_)),
        nullptr, QStringLiteral("QuickAddMenu"));
}

QWidget* QuickAddMenu::buildGrid(bool canCollect) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("quickAddGrid"));
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(SM::quickChoiceGap);
    g->setVerticalSpacing(SM::quickChoiceGap);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    QPointer<QuickChain> c(chain_);
    // The module checks and the tiles below need a chain, so without one the grid stays empty.
    if (!c) return w;
    // Turns a page builder into a tap callback. The page is built at the tap, not with the grid,
    // so only the choice taken creates a form state, and the chain and its flow are checked at
    // that moment.
    const auto push = [c](std::function<QuickAddPage(QuickChain*)> page) {
        return [c, page] {
            if (c && c->flow()) c->flow()->push(page(c));
        };
    };
    const QHash<QString, QuickChoice> choices{
        {QStringLiteral("quick_add.client"),
         {QStringLiteral("person_add"), tx("quick_add.client"),
          push([](QuickChain* q) { return q->clientFormPage(); })}},
        {QStringLiteral("quick_add.vehicle"),
         {QStringLiteral("directions_car"), tx("quick_add.vehicle"),
          push([](QuickChain* q) { return q->vehicleFormPage(std::nullopt); })}},
        {QStringLiteral("quick_add.property"),
         {QStringLiteral("business"), tx("quick_add.property"),
          push([](QuickChain* q) { return q->propertyFormPage(std::nullopt); })}},
        {QStringLiteral("quick_add.job"), {QStringLiteral("work"), tx("quick_add.job"), push([](QuickChain* q) {
                                               // The save callback runs long after q was handed in,
                                               // so it keeps a weak pointer of its own.
                                               QPointer<QuickChain> chain(q);
                                               return q->jobFormPage(std::nullopt, std::nullopt, [chain](Json job) {
                                                   if (chain)
                                                       detach(chain->onQuickJobSaved(std::move(job)), chain,
                                                              QStringLiteral("QuickFlow"));
                                               });
                                           })}},
        {QStringLiteral("payments.collect_button"),
         {QStringLiteral("point_of_sale"), tx("payments.collect_button"),
          push([](QuickChain* q) { return q->pickJobForPaymentPage(); })}},
        {QStringLiteral("quick_add.invoice"),
         {QStringLiteral("receipt"), tx("quick_add.invoice"),
          push([](QuickChain* q) { return q->selectJobForInvoicePage(std::nullopt); })}},
    };
    const QStringList keys = quickMenuChoiceKeys(moduleOn(c, "vehicles"), moduleOn(c, "properties"), canCollect);
    for (int i = 0; i < int(keys.size()); ++i) {
        // A key without an entry in the table would give an empty choice here, a tile with no
        // label and no action, rather than an error.
        const QuickChoice& choice = choices[keys[i]];
        auto* tile = new QuickMenuTile(choice.icon, choice.label, choice.onTap, w);
        tile->setObjectName(QStringLiteral("quickMenu_") + keys[i]);
        // Tiles go two to a row. With five keys the last index is 4, row 2 and column 0, so that
        // tile spans both columns; with six it is 5, which has a neighbour and keeps one column.
        const bool lastAlone = i == int(keys.size()) - 1 && i % 2 == 0;
        g->addWidget(tile, i / 2, i % 2, 1, lastAlone ? 2 : 1);
    }
    return w;
}

QStringList QuickAddMenu::tileLabelsForTest() const {
    QStringList out;
    if (!grid_->content()) return out;
    // findChildren does not promise the order on screen, hence the sort by position below. The
    // positions come from the layout, so the result means something only once the grid has been
    // laid out.
    const auto tiles = grid_->content()->findChildren<QuickMenuTile*>();
    // In grid order: row by row.
    QList<QuickMenuTile*> sorted(tiles.begin(), tiles.end());
    std::sort(sorted.begin(), sorted.end(),
              [](QuickMenuTile* a, QuickMenuTile* b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
    for (QuickMenuTile* t : sorted) out << t->label()->text();
    return out;
}

QCoro::Task<void> QuickAddMenu::loadLastRecord() {
    QPointer<QuickAddMenu> self(this);
    if (!chain_) co_return;
    QCoro::Task<std::optional<LastCreatedRecord>> find = chain_->lookups().findLastRecord();
    const std::optional<LastCreatedRecord> record = co_await std::move(find);
    // Without a record the section stays closed and continueCard stays null.
    if (!self || !record || !self->chain_) co_return;
    self->record_ = record;
    QPointer<QuickChain> c(self->chain_);
    // The tap callback needs a copy, because this coroutine and its record are gone by the time
    // the card is tapped.
    const LastCreatedRecord r = *record;
    self->card_ = new QuickContinueCard(recordIcon(r.kind), r.label, [c, r] {
        if (c) detach(c->continueFromLastRecord(r), c, QStringLiteral("QuickAddMenu"));
    });
    auto* layout = self->continueHolder_->layout();
    layout->addWidget(self->card_);
    layout->addWidget(new HairlineDivider);
    // The grid keeps its own distance below the divider.
    layout->setContentsMargins(0, 0, 0, SM::quickContinueGap);
    // Opened last, so the section opens on its finished content: card, divider and bottom margin.
    self->continueSection_->setCollapsed(false);
}

QuickAddPage quickAddMenuPage(QuickChain* chain) {
    QPointer<QuickChain> c(chain);
    QuickAddPage page;
    page.title = tx("quick_add.menu_title");
    page.subtitle = tx("quick_add.menu_subtitle");
    // The body is a factory: each time it is called it makes a new menu, with its own watch and
    // its own read of the last record.
    page.body = [c]() -> QWidget* { return new QuickAddMenu(c); };
    return page;
}

QCoro::Task<std::optional<bool>> askWithin(std::function<QCoro::Task<bool>()> ask, std::chrono::milliseconds wait) {
    struct Answer {
        bool done = false;
        std::optional<bool> value;
    };
    // Shared by the detached question and the waiting loop, so an answer that comes after the wait
    // still has a place to be written.
    auto answer = std::make_shared<Answer>();
    detach(
        [](std::function<QCoro::Task<bool>()> ask, std::shared_ptr<Answer> answer) -> QCoro::Task<void> {
            try {
                QCoro::Task<bool> asked = ask();
                answer->value = co_await std::move(asked);
            } catch (...) {
                // No answer: the menu starts without the collect choice and asks again itself.
            }
            // Set after a failure too, which ends the wait early with no value instead of letting
            // it run to the limit.
            answer->done = true;
        }(std::move(ask), answer),
        nullptr, QStringLiteral("QuickAddMenu"));
    // The default 300 ms make at most 30 sleeps of 10 ms. The steps are added up, not measured, so
    // the real wait can be a little longer; a question answered without suspending causes no sleep
    // at all.
    const auto step = std::chrono::milliseconds(10);
    for (auto waited = std::chrono::milliseconds(0); !answer->done && waited < wait; waited += step)
        co_await QCoro::sleepFor(step);
    co_return answer->done ? answer->value : std::nullopt;
}

QCoro::Task<bool> firstCardCheck(QPointer<QWidget> tapped, std::function<QCoro::Task<bool>()> ask,
                                 std::chrono::milliseconds wait) {
    // One mark for the whole process, held only while the question runs: a second quick tap
    // is dropped, so two taps open one menu.
    static bool checking = false;
    if (checking) co_return false;
    checking = true;
    {
        // Clears the mark however the wait ends, an exception included; otherwise every later
        // first question would be refused.
        const auto done = qScopeGuard([] { checking = false; });
        QCoro::Task<std::optional<bool>> asked = askWithin(std::move(ask), wait);
        // The answer is not used here: the menu's constructor reads what the gate remembers.
        co_await std::move(asked);
    }
    co_return tapped && tapped->isVisible();
}

QCoro::Task<void> openQuickAddMenu(QWidget* context, QuickChainDeps deps, QWidget* tappedControl) {
    QPointer<QWidget> window(context);
    QPointer<QWidget> tapped(tappedControl ? tappedControl : context);
    // A gate that has never answered is asked first, briefly, so that the menu opens with the
    // collect choice already right instead of adding it under the user's finger.
    if (!deps.canTakeCard && !PaymentGate::instance().rememberedCardReadiness()) {
        // A copy of its own for the question, which can outlast the wait, while deps is moved into
        // the sheet below.
        const PaymentRepo payments = deps.jobs.payments();
        QCoro::Task<bool> checked = firstCardCheck(tapped, [payments]() -> QCoro::Task<bool> {
            QCoro::Task<bool> ready = PaymentGate::instance().canTakeCard(payments);
            co_return co_await std::move(ready);
        });
        if (!co_await std::move(checked)) co_return;
    }
    QCoro::Task<void> run =
        runQuickAddSheet(window, std::move(deps), [](QuickChain* c) { return quickAddMenuPage(c); });
    co_await std::move(run);
}

void showQuickAddMenu(QWidget* tapped, QuickChainDeps deps) {
    // Without a tapped control there is no window to open over, and nothing happens.
    if (QWidget* window = tapped ? tapped->window() : nullptr)
        detach(openQuickAddMenu(window, std::move(deps), tapped), window, QStringLiteral("QuickAdd"));
}

GradientActionButton* quickAddMenuButton(QWidget* parent, std::function<void(QWidget* tapped)> open) {
    auto* button = new GradientActionButton(QStringLiteral("add"), {}, parent);
    // The button has an icon and an empty label, so the menu title has to reach screen readers and
    // the tooltip separately.
    const QString title = tx("quick_add.menu_title");
    button->setAccessibleName(title);
    button->setToolTip(title);
    button->setOnTap([button, open = std::move(open)] { open(button); });
    return button;
}

}  // namespace qw
