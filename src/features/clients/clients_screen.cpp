/*
 * Shows the clients as a searchable, sortable list with their job and revenue totals. The list
 * state is the hub: its changed signal makes the body pick a controller for the new query, while
 * the screen updates the sort menu and the count. The body joins each page from the controller
 * with the live statistics before the view gets it. Taps and long presses on a row lead back to
 * the body, which opens or deletes the client. After the first frame the screen runs a route's
 * action, if there is one, and then the tour.
 */
#include "features/clients/clients_screen.h"

#include "core/async.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/clients/client_list_actions.h"
#include "features/lists/list_actions.h"
#include "features/lists/list_search.h"
#include "features/lists/record_list_view.h"
#include "features/onboarding/tour_runner.h"
#include "features/onboarding/tour_service.h"
#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/list_status_views.h"
#include "ui/lists/search_input.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/marquee_text.h"
#include "ui/screen_lifecycle.h"
#include "ui/style/list_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace LM = ListMetrics;

namespace {

// Layout keys of the tour's targets.
const QString kClientsSearchKey = QStringLiteral("clientsSearch");
// Each key is given to its widget by ClientsScreen's constructor and named as a step's target in
// clientsTourSteps(), so both sides have to use the constant.
const QString kClientsSortKey = QStringLiteral("clientsSort");
const QString kClientsFormLinkKey = QStringLiteral("clientsFormLink");
const QString kClientsAddKey = QStringLiteral("clientsAdd");

// The round avatar: the client's colour with the initials in bold white.
class ClientInitialsAvatar : public QWidget {
public:
    ClientInitialsAvatar(QString initials, QColor color, QWidget* parent)
        : QWidget(parent), initials_(std::move(initials)), color_(std::move(color)) {
        setFixedSize(LM::clientAvatar, LM::clientAvatar);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(QRectF(rect()));
        p.setPen(Palette::onAccent());
        p.setFont(AppTextStyles::titleMedium().withWeight(LM::clientNameWeight).font());
        p.drawText(rect(), Qt::AlignCenter, initials_);
    }

private:
    QString initials_;
    QColor color_;
};

// The footer's strip behind the phone and the job count.
class ClientFooterStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::raised());
        p.drawRoundedRect(QRectF(rect()), LM::clientFooterRadius, LM::clientFooterRadius);
    }
};

// These are functions, not constants, because a style takes its colour when it is made;
// ClientListRow::restyle() calls them again after a theme change.
TextStyle clientNameStyle() { return AppTextStyles::bodyMediumStrong().withWeight(LM::clientNameWeight); }
TextStyle clientRevenueStyle() {
    return AppTextStyles::bodyMediumStrong().withWeight(LM::clientRevenueWeight).withColor(Palette::success());
}
TextStyle clientFooterStyle() { return AppTextStyles::caption(); }

// The totals are compared beside the map, so that new statistics alone count as a change: going
// from 3 jobs to 4 makes the contents differ even with equal maps.
bool sameClientRowContent(const Client& a, const Client& b) {
    return a.toMap() == b.toMap() && a.totalJobs == b.totalJobs && a.totalRevenue == b.totalRevenue;
}

}  // namespace

const QList<ClientSortChoice>& clientSortChoices() {
    static const QList<ClientSortChoice> choices = {
        {ClientSort::nameAz, "common.sort_name_az"},
        {ClientSort::nameZa, "common.sort_name_za"},
        {ClientSort::recent, "common.sort_recent"},
        {ClientSort::revenueHigh, "clients.sort_revenue_high_low"},
        {ClientSort::jobsHigh, "clients.sort_jobs_high_low"},
    };
    return choices;
}

// ---------------------------------------------------------------- row

ClientListRow::ClientListRow(Client client, const InvoiceSettings& settings, std::function<void()> onTap,
                             std::function<void()> onLongPress, QWidget* parent)
    : QWidget(parent), client_(std::move(client)) {
    setObjectName(QStringLiteral("clientListRow"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(LM::clientFooterGap);

    // Every row is as tall as one with an e-mail line, so the grid's tiles line up.
    auto* topBox = new QWidget(content);
    topBox->setFixedHeight(LM::clientTopHeight);
    auto* top = new QHBoxLayout(topBox);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(LM::clientAvatarGap);
    top->addWidget(new ClientInitialsAvatar(initials(), avatarColor(), topBox), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Spacing::xs);
    name_ = new MarqueeText(shownName(), clientNameStyle(), topBox);
    texts->addWidget(name_);
    // An address of blanks counts as none. The stretch below then fills the place of the line.
    if (!client_.email.trimmed().isEmpty()) {
        email_ = new IconTextLine(QStringLiteral("email"), client_.email, topBox);
        texts->addWidget(email_);
    }
    texts->addStretch(1);
    top->addLayout(texts, 1);
    // The amount is formatted once with the settings handed in, so a row shows changed money
    // settings only when it is built anew.
    revenue_ = new AppText(settings.formatMoney(client_.totalRevenue), clientRevenueStyle(), 2, topBox);
    revenue_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    revenue_->setMaximumWidth(LM::clientRevenueMaxWidth);
    top->addWidget(revenue_, 0, Qt::AlignTop);
    column->addWidget(topBox);

    auto* footer = new ClientFooterStrip(content);
    auto* strip = new QHBoxLayout(footer);
    strip->setContentsMargins(LM::clientFooterPadH, LM::clientFooterPadV, LM::clientFooterPadH, LM::clientFooterPadV);
    strip->setSpacing(Spacing::xsPlus);
    auto* phoneIcon = new IconView(QStringLiteral("phone"), LM::clientFooterIcon, Palette::textSecondary, footer);
    strip->addWidget(phoneIcon);
    const QStringList phones = client_.allPhones();
    phone_ = new AppText(phones.isEmpty() ? QStringLiteral("-") : phones.first(), clientFooterStyle(), 1, footer);
    strip->addWidget(phone_, 1);
    // With three numbers the row shows the first and +2. The label exists only from the second
    // number on, which is why restyle() tests for it.
    if (phones.size() >= 2) {
        morePhones_ = new AppText(QStringLiteral("+") + QString::number(phones.size() - 1),
                                  clientFooterStyle().withColor(Palette::primary()), 1, footer);
        strip->addWidget(morePhones_);
    }
    strip->addSpacing(Spacing::md);
    auto* jobsIcon = new IconView(QStringLiteral("work"), LM::clientFooterIcon, Palette::textSecondary, footer);
    strip->addWidget(jobsIcon);
    jobs_ = new AppText(QString::number(client_.totalJobs), clientFooterStyle(), 1, footer);
    strip->addWidget(jobs_);
    column->addWidget(footer);

    SurfaceCard::Options o;
    o.accentColor = avatarColor();
    o.onTap = std::move(onTap);
    o.onLongPress = std::move(onLongPress);
    o.cornerRadius = LM::clientRowRadius;
    o.expandChild = true;
    card_ = new SurfaceCard(content, o, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(card_);
    // Comes after the labels are made, because restyle() uses them without a check, except for the
    // optional one.
    followTheme(this, [this] { restyle(); });
}

// Initials and avatar colour are derived from this too, so clients without a name share one look.
// Only an empty name is replaced; one of blanks is shown as it is.
QString ClientListRow::shownName() const {
    return client_.name.isEmpty() ? translate(QStringLiteral("common.unknown")) : client_.name;
}

QString ClientListRow::initials() const { return initialsOf(shownName()); }

QColor ClientListRow::avatarColor() const { return avatarColorFor(shownName()); }

void ClientListRow::restyle() {
    name_->setStyle(clientNameStyle());
    revenue_->setStyle(clientRevenueStyle());
    phone_->setStyle(clientFooterStyle());
    jobs_->setStyle(clientFooterStyle());
    if (morePhones_) morePhones_->setStyle(clientFooterStyle().withColor(Palette::primary()));
}

ClientsEmptyView::ClientsEmptyView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("clientsEmptyView"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(new ListEmptyView(
        ListEmptySpec::emptyState(QStringLiteral("people_outline"), ListEmptySpec::Badge::square,
                                  QStringLiteral("clients.empty"), QStringLiteral("clients.empty_subtitle")),
        this));
}

// ---------------------------------------------------------------- body

ClientsListBody::ClientsListBody(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("clientsListBody"));
    // The view gets its rows and its empty and error states through builders that run later, so
    // they read the settings and the query at that moment rather than at construction.
    view_ = new RecordListView<Client>(
        QStringLiteral("clients"), [](const Client& c) { return c.id; },
        [this](const Client& c, int) -> QWidget* {
            const InvoiceSettings settings =
                deps_.settings ? deps_.settings() : SettingsService::instance().invoiceSettings();
            // The handlers reach the body through a guarded pointer in case it has gone. A tap
            // needs the id alone; the delete handler keeps the whole client, as the question names
            // it.
            QPointer<ClientsListBody> self(this);
            const QString id = c.id;
            return new ClientListRow(
                c, settings,
                [self, id] {
                    if (!self) return;
                    if (self->deps_.openDetail)
                        self->deps_.openDetail(self, id);
                    else
                        openClientDetail(self, id);
                },
                [self, c] {
                    if (self) detach(self->requestDelete(c), self, QStringLiteral("ClientsList"));
                });
        },
        this);
    if (deps_.stuck) view_->setStuckRecordsProvider(deps_.stuck);
    view_->setCreatedAtOf([](const Client& c) { return std::optional<Instant>(c.createdAt); });
    view_->setSameContent(&sameClientRowContent);
    view_->setGrid(true, RecordGridSettings{LM::clientTileHeight, LM::clientTileMaxWidth, LM::clientColumns});
    view_->setGridPadding(QMargins(LM::listHeaderPadH, LM::listGridPadTop, LM::listHeaderPadH, LM::listGridPadBottom));
    view_->setEmptyBuilder([this](QWidget*) -> QWidget* {
        // query_ is read when the builder runs, so the same builder tells a search without hits
        // from a list with no clients.
        if (clientListEmptyKind(query_) == ClientListEmptyKind::noResults) return makeClientNoResultsView();
        return new ClientsEmptyView;
    });
    view_->setErrorBuilder([](std::exception_ptr, std::function<void()> retry, QWidget*) -> QWidget* {
        return new ListLoadErrorView(std::move(retry));
    });
    view_->setOnRetry([this] {
        // followQuery() replaces the controller, so the retry goes to the one in use now, not to
        // one captured here.
        if (controller_) controller_->retry();
    });
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(view_);

    statsWatch_ = deps_.repo.watchAllClientStats();
    // The map is kept whole, since later pages have to be joined with it as well; showPage() joins
    // the current page again.
    connect(statsWatch_.get(), &ClientStatsWatch::statsChanged, this, [this](const ClientStatsMap& stats) {
        stats_ = stats;
        showPage();
    });
    connect(&state(), &ListStateBase::changed, this, [this] { followQuery(); });
    followQuery();
}

ClientsListBody::~ClientsListBody() {
    if (statsWatch_) statsWatch_->cancel();
}

// ClientsScreen hands the same pointer to its base class, so header and body work on one state.
ClientsListState& ClientsListBody::state() const { return deps_.state ? *deps_.state : ClientsListState::instance(); }

// Makes a new controller when the query differs; a signal that leaves the query as it was keeps
// the loaded pages.
void ClientsListBody::followQuery() {
    const ClientListQuery next = state().value().query();
    // followed_ lets the first call through even when the state's query equals the default query_;
    // without it no controller would be made.
    if (followed_ && next == query_) return;
    followed_ = true;
    query_ = next;
    auto controller = clientListControllerFor(query_, deps_.repo);
    connect(controller.get(), &PagedListControllerBase::stateChanged, this, [this] { showPage(); });
    // The old list's late answers are dropped with it.
    controller_ = std::move(controller);
    view_->setDataSource(controller_.get());
    showPage();
}

void ClientsListBody::showPage() {
    // Statistics may arrive before the first controller exists; they are kept in stats_ and joined
    // when it does.
    if (!controller_) return;
    // The state is a copy whose items are replaced by a new vector, so the controller's own rows
    // stay without the statistics and each update starts from the stored totals.
    PagedListState<Client> page = controller_->state();
    // A client without an entry keeps the totals stored in its row.
    page.items = std::make_shared<const std::vector<Client>>(clientsWithStats(page.rows(), stats_));
    // The second argument identifies the query: it stays the same when pages or statistics come in
    // and changes with the search or the sort. The line break keeps the two parts apart, so the
    // text ali gives ali, a line break and the sort's name.
    view_->setPage(page, QVariant::fromValue(query_.searchText + QLatin1Char('\n') + memberName(query_.sort)));
}

// Asks before deleting, in one of two ways. The built-in question starts the deletion itself
// through its callback, so its answer is not used here; a question supplied in deps_ only answers,
// and the deletion follows in this coroutine.
QCoro::Task<void> ClientsListBody::requestDelete(Client client) {
    const LifeGuard alive(this);
    const ClientRepo repo = deps_.repo;
    if (!deps_.confirmDelete) {
        QPointer<QWidget> self(this);
        QCoro::Task<bool> ask = confirmClientDelete(this, std::move(client), [self, repo](const Client& c) {
            if (self)
                detach(ClientsList::deleteConfirmed(self, repo, c.id), self.data(), QStringLiteral("ClientsList"));
        });
        co_await std::move(ask);
        co_return;
    }
    const QString name = client.name.isEmpty() ? translate(QStringLiteral("common.unknown")) : client.name;
    QCoro::Task<bool> ask = deps_.confirmDelete(this, name);
    const bool confirmed = co_await std::move(ask);
    // alive comes first: the body may have been destroyed while the question was open, and then
    // nothing of it may be used.
    if (!alive || !confirmed) co_return;
    QCoro::Task<void> remove = ClientsList::deleteConfirmed(QPointer<QWidget>(this), repo, client.id);
    co_await std::move(remove);
}

// ---------------------------------------------------------------- tour

QList<TourStep> clientsTourSteps() {
    const QString id = QStringLiteral("clients");
    // The tour has five steps: the intro, the search, the sort, the form link and the add button.
    QList<TourStep> steps{tourIntroStep(id)};
    // The key yields the text keys: search becomes onboarding.clients.search_title and
    // onboarding.clients.search_body. Renaming a step therefore means renaming its translations.
    auto step = [&](const char* key, const QString& target, TourShape shape, TourSide side) {
        TourStep s;
        s.key = QString::fromLatin1(key);
        s.target = target;
        s.titleKey = QStringLiteral("onboarding.clients.") + s.key + QStringLiteral("_title");
        s.bodyKey = QStringLiteral("onboarding.clients.") + s.key + QStringLiteral("_body");
        s.shape = shape;
        s.side = side;
        return s;
    };
    steps << step("search", kClientsSearchKey, TourShape::RoundedRect, TourSide::Bottom)
          << step("sort", kClientsSortKey, TourShape::RoundedRect, TourSide::Bottom);
    TourStep link = step("form_link", kClientsFormLinkKey, TourShape::RoundedRect, TourSide::Top);
    link.cornerRadius = LM::tourActionTileRadius;
    steps << link << step("add", kClientsAddKey, TourShape::Circle, TourSide::Top);
    return steps;
}

// ---------------------------------------------------------------- screen

ClientsScreen::ClientsScreen(std::optional<QString> action, std::optional<QString> initialSearch, Deps deps,
                             QWidget* parent)
    : RecordListScreen({translate(QStringLiteral("menu.clients")), QStringLiteral("clientsScreen"), deps.body.state,
                        deps.timers, deps.go},
                       std::move(action), std::move(initialSearch), parent),
      deps_(std::move(deps)) {
    // The tour coroutines call these handlers without testing them, so each one not supplied is
    // filled with the real function here.
    if (!deps_.markCompleted)
        deps_.markCompleted = [](QString tour) { return TourService::instance().markCompleted(std::move(tour)); };
    if (!deps_.markSkipped)
        deps_.markSkipped = [](QString tour) { return TourService::instance().markSkipped(std::move(tour)); };
    if (!deps_.offerAddScreenTour)
        deps_.offerAddScreenTour = [](QPointer<QWidget> screen, QString tour, std::function<QWidget*()> build) {
            return offerAddScreenTour(std::move(screen), std::move(tour), std::move(build));
        };
    if (!deps_.continueToNextModule)
        deps_.continueToNextModule = [](QPointer<QWidget> screen, QString module) {
            return TourService::instance().continueToNextModule(std::move(screen), std::move(module));
        };
    auto* header = new QWidget(body());
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(LM::listHeaderPadH, LM::listHeaderPadTop, LM::listHeaderPadH, 0);
    row->setSpacing(LM::listHeaderGap);
    search_ = searchText().createField(kClientsSearchKey, header, translate(QStringLiteral("clients.search_hint")));
    row->addWidget(search_, 1);
    sort_ = listSortMenu(sortEntriesOf(clientSortChoices()), &ClientsListValues::sort, kClientsSortKey, header);
    row->addWidget(sort_, 0, Qt::AlignVCenter);
    column()->addWidget(header);

    // The number of clients of the search, folded away while the search field has the focus.
    count_ = new ClientCountProvider(deps_.body.repo, this);
    countCard_ = new ClientCountChip(count_);
    auto* countRow = new QWidget;
    auto* countLine = new QHBoxLayout(countRow);
    countLine->setContentsMargins(LM::listHeaderPadH, Spacing::md, LM::listHeaderPadH, 0);
    countLine->addWidget(countCard_, 0, Qt::AlignLeft | Qt::AlignTop);
    countLine->addStretch(1);
    countSection_ = new CollapsibleSection(countRow, false, body());
    column()->addWidget(countSection_);
    column()->addSpacing(LM::listHeaderPadTop);
    search_->onFocusChange([this](bool focused) {
        if (!closed()) countSection_->setCollapsed(focused);
    });

    list_ = new ClientsListBody(deps_.body, body());
    column()->addWidget(list_, 1);

    link_ = new GradientActionButton(QStringLiteral("link"), [this] {
        detach(runPageOpener(deps_.openFormLinks), this, QStringLiteral("ClientsScreen"));
    });
    link_->setObjectName(kClientsFormLinkKey);
    link_->setAccessibleName(translate(QStringLiteral("form_link.title")));
    SpeedDialFab::Options fab;
    fab.mainAction = [this] { detach(runPageOpener(deps_.openAddClientForm), this, QStringLiteral("ClientsScreen")); };
    // The dial has an entry for export or import only when its handler is set. The export is
    // handed the query in force at the tap, not the one at construction.
    if (deps_.exportClients)
        fab.actions << SpeedDialAction{QStringLiteral("upload"),
                                       [this] {
                                           if (deps_.exportClients) deps_.exportClients(this, state().value().query());
                                       },
                                       translate(QStringLiteral("import_export.export"))};
    if (deps_.importClients)
        fab.actions << SpeedDialAction{QStringLiteral("download"),
                                       [this] {
                                           if (deps_.importClients) deps_.importClients(this);
                                       },
                                       translate(QStringLiteral("import_export.import"))};
    fab.mainButtonKey = kClientsAddKey;
    fab.tagPrefix = QStringLiteral("fab_clients");
    fab.extra = link_;
    fab_ = new SpeedDialFab(std::move(fab));
    setFloatingAction(fab_);

    // A kept search is visible in the field.
    searchText().show(state().value().searchText);
    // The count is set once here and then on each change, because the signal below tells only of
    // changes after this point.
    count_->setQuery(state().value().query());
    // The state may change by another way than the sort menu, so the menu is brought in line from
    // here. The body listens to the same signal, which keeps the count and the list on one query.
    connect(&state(), &ListStateBase::changed, this, [this] {
        sort_->setCurrent(QVariant::fromValue(int(state().value().sort)));
        count_->setQuery(state().value().query());
    });
    openFrame(nullptr);
}

// Called here while the members of this class still exist; in the base destructor they would be
// gone.
ClientsScreen::~ClientsScreen() { close(); }

void ClientsScreen::afterFirstFrame() {
    takeRouteSearch(true);
    // An action opens its page first and the tour waits until that page is done; without a known
    // action the tour starts at once.
    if (action() == QLatin1String("create")) {
        detach(openThenTour(true), this, QStringLiteral("ClientsScreen"));
    } else if (action() == QLatin1String("form-links")) {
        detach(openThenTour(false), this, QStringLiteral("ClientsScreen"));
    } else {
        startTour();
    }
}

QCoro::Task<void> ClientsScreen::openThenTour(bool form) {
    const LifeGuard alive(this);
    // The opener is chosen before the wait; after it the screen may be gone, so alive is asked
    // before startTour().
    QCoro::Task<void> page = runPageOpener(form ? deps_.openAddClientForm : deps_.openFormLinks);
    co_await std::move(page);
    if (!alive) co_return;
    startTour();
}

void ClientsScreen::startTour() {
    const QString id = QStringLiteral("clients");
    // claimTour() decides whether this screen may run the tour; a handler in deps_ takes the place
    // of the real test for an active tour.
    if (!claimTour([&] { return deps_.isTourActive ? deps_.isTourActive(id) : isTourActive(id); })) return;
    QPointer<ClientsScreen> self(this);
    // The tour may end after the screen has gone, and then neither handler does anything.
    auto onFinish = [self] {
        if (self) detachTourEnd(self->finishTour(), QStringLiteral("clients"), TourEndKind::finish);
    };
    auto onSkip = [self] {
        if (self) detachTourEnd(self->skipTour(), QStringLiteral("clients"), TourEndKind::skip);
    };
    runListTour(this, id, clientsTourSteps(), deps_.runTour, onFinish, onSkip);
}

QCoro::Task<void> ClientsScreen::finishTour() {
    const LifeGuard alive(this);
    QPointer<QWidget> self(this);
    const QString id = QStringLiteral("clients");
    // Copied out first: the screen may close while the chained pages are open.
    const Deps deps = deps_;
    // Marked before the further pages are offered, so the tour stays marked when the screen is
    // left midway.
    QCoro::Task<void> mark = deps.markCompleted(id);
    co_await std::move(mark);
    const std::pair<const char*, std::function<QWidget*()>> chained[] = {{"clients_form", deps.formLinksScreen},
                                                                         {"clients_add", deps.addClientScreen}};
    // The form links come before the add form. Each offer starts only after the last has ended,
    // and its answer is ignored, so declining the first does not stop the second; a screen that
    // has closed does.
    for (const auto& [tour, build] : chained) {
        if (!alive || closed()) co_return;
        QCoro::Task<bool> opened = deps.offerAddScreenTour(self, QString::fromLatin1(tour), build);
        co_await std::move(opened);
    }
    // The loop tests only before an offer, so the screen is tested again after the last one.
    if (!alive || closed()) co_return;
    QCoro::Task<void> next = deps.continueToNextModule(self, id);
    co_await std::move(next);
}

// Like finishTour() but without the offers: a skipped tour goes straight from its mark to the next
// module.
QCoro::Task<void> ClientsScreen::skipTour() {
    const LifeGuard alive(this);
    QPointer<QWidget> self(this);
    const QString id = QStringLiteral("clients");
    const Deps deps = deps_;
    QCoro::Task<void> mark = deps.markSkipped(id);
    co_await std::move(mark);
    // alive stands before closed(), which must not be called on a destroyed screen.
    if (!alive || closed()) co_return;
    QCoro::Task<void> next = deps.continueToNextModule(self, id);
    co_await std::move(next);
}

}  // namespace qw
