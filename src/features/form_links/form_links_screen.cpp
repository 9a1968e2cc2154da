/*
 * Derives what the form-links screen shows from two live lists, links and submissions, and runs
 * the creation of a new link. Submissions are keyed by link id, links are sorted and then split
 * into an attention group and a finished group, and the list widget turns the two groups into
 * cards that it reuses between rebuilds. Stream updates, a timer, theme and settings changes and a
 * new sort order lead to the same full rebuild. The screen adds the summary card, the sort menu
 * and the create button, which is hidden while offline. Creation runs as a coroutine, so code that
 * resumes after a wait checks a shared alive flag before it touches the screen.
 */
#include "features/form_links/form_links_screen.h"

#include "backend/connectivity_monitor.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/clients/linked_client_view.h"
#include "features/form_links/form_links.h"
#include "features/onboarding/tour_runner.h"
#include "features/onboarding/tour_service.h"
#include "settings/app_modules.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/box_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/history/history_text.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/quick_add_flow.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/form_link_metrics.h"
#include "ui/style/list_metrics.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace FM = FormLinkMetrics;

namespace {

// Wraps the Latin-1 literal keys used here for translate, which is given a QString.
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

QWidget* hairline(QWidget* parent) {
    auto* line = new CardFrame(Palette::border, Palette::border, 0, parent);
    line->setFixedHeight(Layout::hairline);
    return line;
}

// An element's value as the card shows it: its text form, missing counts as empty.
// The icon on a gradient square above its label: one choice of the create-link sheet.
class CreateLinkOptionTile : public QWidget {
public:
    // The gradient square is a plain QWidget whose painting is taken over by the event filter
    // below, so it needs no class of its own. The label is also stored as a dynamic property,
    // which makes the tile's text readable from outside.
    CreateLinkOptionTile(const QString& icon, const QString& label, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("createLinkOption"));
        setProperty("label", label);
        auto* inner = new QWidget;
        auto* v = bareColumn(inner, Spacing::sm, QMargins(Spacing::md, Spacing::lg, Spacing::md, Spacing::lg));
        auto* square = new QWidget(inner);
        square->setFixedSize(FM::optionTile, FM::optionTile);
        square->installEventFilter(this);
        square_ = square;
        icon_ = icon;
        v->addWidget(square, 0, Qt::AlignHCenter);
        auto* text = new AppText(label, AppTextStyles::labelLarge(), 2, inner);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        v->addWidget(text);
        auto* surface = new TappableSurface(inner, std::move(onTap), {}, Radius::panel, this);
        surface->setBackground(Palette::raised(), Palette::border());
        bareRow(this)->addWidget(surface);
    }

protected:
    // Paints the square during its own paint event, which is when Qt permits a QPainter on a
    // widget. Other events, and events of other objects, go on to the base class.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == square_ && event->type() == QEvent::Paint) {
            QPainter p(square_);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF r(square_->rect());
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, Palette::primary());
            g.setColorAt(1, Palette::brandViolet());
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(r, FM::optionRadius, FM::optionRadius);
            // The icon box is centred by stepping back half its side from the middle: in a 60 wide
            // square a 30 wide icon would start at 15.
            const double s = FM::optionIcon;
            AppIcons::paint(p, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s), icon_,
                            Palette::onAccent());
            // Returning true ends the event here, so the square's own paint handler does not run
            // after the gradient is drawn.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QWidget* square_ = nullptr;
    QString icon_;
};

}  // namespace

// ---- derived values ----

FormLinkStatus formLinkStatus(const FormLink& link, const Instant& now) {
    // Used is tested before expired, so a link that was filled in and has since passed its expiry
    // still reads as used. Active is what remains when neither holds.
    if (link.isUsed) return {QStringLiteral("form_link.status_used"), QStringLiteral("check_circle"), Palette::success};
    if (link.isExpired(now))
        return {QStringLiteral("form_link.status_expired"), QStringLiteral("timer_off"), Palette::textMuted};
    return {QStringLiteral("form_link.status_active"), QStringLiteral("schedule"), Palette::primary};
}

// Any scope other than vehicle or property, the empty string included, falls back to the list
// icon; the label function below falls back the same way, to the full scope.
QString formLinkScopeIcon(const QString& scope) {
    if (scope == QLatin1String("vehicle")) return QStringLiteral("directions_car");
    if (scope == QLatin1String("property")) return QStringLiteral("home");
    return QStringLiteral("list");
}

QString formLinkScopeLabelKey(const QString& scope) {
    if (scope == QLatin1String("vehicle")) return QStringLiteral("form_link.scope_vehicle");
    if (scope == QLatin1String("property")) return QStringLiteral("form_link.scope_property");
    return QStringLiteral("form_link.scope_full");
}

// Keeps one submission per link id. QHash::insert replaces an existing entry, so when several
// submissions name the same link the last one in the input wins, and the input order decides which
// one the cards, the sort and the grouping see.
QHash<QString, FormSubmission> submissionsByLink(const std::vector<FormSubmission>& submissions) {
    QHash<QString, FormSubmission> out;
    for (const FormSubmission& s : submissions) out.insert(s.formLinkId, s);
    return out;
}

// The later of creation and submission. A link created at 10:00 and answered at 12:00 counts as
// 12:00; with no submission, or one stamped 09:00, it stays at 10:00.
Instant formLinkActivityTime(const FormLink& link, const std::optional<FormSubmission>& submission) {
    if (submission && submission->submittedAt > link.createdAt) return submission->submittedAt;
    return link.createdAt;
}

// A link without a submission is not pending; there has to be one that is still unprocessed.
bool formLinkIsPending(const std::optional<FormSubmission>& submission) {
    return submission && !submission->isProcessed;
}

// The keys offered in the sort menu, in menu order. Apart from recent, each needs its own branch
// in both the label function and sortFormLinks, because an unknown key is treated as recent there.
const QStringList& formLinkSorts() {
    static const QStringList sorts = {QStringLiteral("recent"), QStringLiteral("oldest"), QStringLiteral("pending"),
                                      QStringLiteral("expiring")};
    return sorts;
}

QString formLinkSortLabelKey(const QString& sort) {
    if (sort == QLatin1String("oldest")) return QStringLiteral("form_link.sort_oldest");
    if (sort == QLatin1String("pending")) return QStringLiteral("form_link.sort_pending");
    if (sort == QLatin1String("expiring")) return QStringLiteral("form_link.sort_expiring");
    return QStringLiteral("common.sort_recent");
}

// Takes the links by value, so the caller's vector keeps its order. The sorts are stable: links
// with equal keys stay in the order they came in, which keeps cards from swapping places between
// two rebuilds of the same data.
std::vector<FormLink> sortFormLinks(std::vector<FormLink> links, const QHash<QString, FormSubmission>& submissions,
                                    const QString& sort) {
    // Looks up with constFind so that a link without a submission yields nullopt and does not turn
    // into a default-built submission, which would read as a real one.
    auto submissionOf = [&submissions](const FormLink& l) -> std::optional<FormSubmission> {
        const auto it = submissions.constFind(l.id);
        if (it == submissions.constEnd()) return std::nullopt;
        return *it;
    };
    auto activity = [&](const FormLink& l) { return formLinkActivityTime(l, submissionOf(l)); };
    if (sort == QLatin1String("oldest")) {
        std::stable_sort(links.begin(), links.end(),
                         [&](const FormLink& x, const FormLink& y) { return activity(x) < activity(y); });
    } else if (sort == QLatin1String("pending")) {
        std::stable_sort(links.begin(), links.end(), [&](const FormLink& x, const FormLink& y) {
            const bool px = formLinkIsPending(submissionOf(x));
            const bool py = formLinkIsPending(submissionOf(y));
            // Pending links come before the rest; within either half the latest activity leads.
            // With A pending since 09:00, B processed at 12:00 and C pending since 11:00, the
            // order is C, A, B.
            if (px != py) return px;
            return activity(x) > activity(y);
        });
    } else if (sort == QLatin1String("expiring")) {
        // Compares the expiry alone, soonest first. Links already expired therefore lead this
        // order until splitFormLinkGroups separates them from the active ones.
        std::stable_sort(links.begin(), links.end(),
                         [](const FormLink& x, const FormLink& y) { return x.expiresAt < y.expiresAt; });
    } else {
        // Newest activity first, for recent and for any key without a branch above.
        std::stable_sort(links.begin(), links.end(),
                         [&](const FormLink& x, const FormLink& y) { return activity(x) > activity(y); });
    }
    return links;
}

// Splits without reordering, so both groups keep the sort order of the input. The first group
// holds links that still matter: those neither used nor expired, and those with an unprocessed
// submission. The second holds the rest.
std::pair<std::vector<FormLink>, std::vector<FormLink>>
splitFormLinkGroups(const std::vector<FormLink>& sorted, const QHash<QString, FormSubmission>& submissions,
                    const Instant& now) {
    std::pair<std::vector<FormLink>, std::vector<FormLink>> groups;
    for (const FormLink& l : sorted) {
        const auto it = submissions.constFind(l.id);
        // A used link with an unprocessed submission gives active false and pending true, so it
        // stays in the first group. Once that submission is processed, both are false and the link
        // moves to the second.
        const bool pending = it != submissions.constEnd() && !it->isProcessed;
        const bool active = !l.isUsed && !l.isExpired(now);
        (active || pending ? groups.first : groups.second).push_back(l);
    }
    return groups;
}

// Turns the submitted JSON into titled groups of label and value rows: at most one for the client,
// then one for each vehicle object and each property object. Values pass through submittedTrimmed,
// and rows without a value are left out.
QList<SubmissionGroupSpec> submissionGroups(const FormSubmission& submission, bool linkHasClient,
                                            const std::function<QString(const QString&)>& translateKey) {
    // A translator passed by the caller takes precedence; an empty function falls back to the
    // app's translate.
    auto tr = [&translateKey](const QString& key) { return translateKey ? translateKey(key) : translate(key); };
    // Drops a row whose value is empty, so the calls below can list every field without testing
    // each one first.
    auto add = [](QList<SubmissionDetailRow>& rows, const QString& label, const QString& value, bool two = false) {
        if (!value.isEmpty()) rows.append({label, value, two});
    };
    QList<SubmissionGroupSpec> groups;
    const Json& c = submission.clientData;
    const QString name = submittedTrimmed(c, "name");
    const QString email = submittedTrimmed(c, "email");
    const QString phone = submittedTrimmed(c, "phone");
    // When the link already has a client, the group appears only if a name, email or phone was
    // submitted. Without a client it is added in any case, even if no row survives.
    if (!linkHasClient || !name.isEmpty() || !email.isEmpty() || !phone.isEmpty()) {
        SubmissionGroupSpec g{QStringLiteral("person"), tr(QStringLiteral("form_link.detail_client")), {}};
        add(g.rows, tr(QStringLiteral("form_link.detail_name")), name);
        add(g.rows, tr(QStringLiteral("form_link.detail_email")), email, true);
        add(g.rows, tr(QStringLiteral("form_link.detail_phone")), phone, true);
        add(g.rows, tr(QStringLiteral("form_link.detail_address")), submittedTrimmed(c, "address"));
        add(g.rows, tr(QStringLiteral("form_link.detail_city")), submittedTrimmed(c, "city"));
        add(g.rows, tr(QStringLiteral("clients.field_state")), submittedTrimmed(c, "state"));
        add(g.rows, tr(QStringLiteral("form_link.detail_zip")), submittedTrimmed(c, "zip_code"));
        groups.append(g);
    }
    for (const Json& v : submission.vehicles) {
        // Elements that are not JSON objects are skipped before a field is read from them.
        if (!v.is_object()) continue;
        // Trimming removes the space left behind when the model is missing.
        const QString title = (tr(QStringLiteral("form_link.detail_vehicles")) + QStringLiteral(" – ") +
                               submittedTrimmed(v, "make") + QLatin1Char(' ') + submittedTrimmed(v, "model"))
                                  .trimmed();
        SubmissionGroupSpec g{QStringLiteral("directions_car"), title, {}};
        add(g.rows, tr(QStringLiteral("form_link.detail_make")), submittedTrimmed(v, "make"));
        add(g.rows, tr(QStringLiteral("form_link.detail_model")), submittedTrimmed(v, "model"));
        // A year of 0, or the text null, is treated as not given and gets no row. An empty year
        // passes this test but is then dropped by add.
        const QString year = submittedTrimmed(v, "year");
        if (year != QLatin1String("0") && year != QLatin1String("null"))
            add(g.rows, tr(QStringLiteral("form_link.detail_year")), year);
        add(g.rows, tr(QStringLiteral("form_link.detail_plate")), submittedTrimmed(v, "license_plate"));
        add(g.rows, tr(QStringLiteral("form_link.detail_vin")), submittedTrimmed(v, "vin"));
        add(g.rows, tr(QStringLiteral("form_link.detail_color")), submittedTrimmed(v, "color"));
        groups.append(g);
    }
    for (const Json& p : submission.properties) {
        if (!p.is_object()) continue;
        const QString title =
            (tr(QStringLiteral("form_link.detail_properties")) + QStringLiteral(" – ") + submittedTrimmed(p, "name"))
                .trimmed();
        SubmissionGroupSpec g{QStringLiteral("home"), title, {}};
        add(g.rows, tr(QStringLiteral("form_link.detail_name")), submittedTrimmed(p, "name"));
        const QString type = submittedTrimmed(p, "property_type");
        // The submitted property type is itself used as a translation key. An empty type is passed
        // on as an empty value, so the row is dropped and no empty key is looked up.
        add(g.rows, tr(QStringLiteral("form_link.detail_type")), type.isEmpty() ? QString() : tr(type));
        add(g.rows, tr(QStringLiteral("form_link.detail_address")), submittedTrimmed(p, "address"));
        add(g.rows, tr(QStringLiteral("form_link.detail_city")), submittedTrimmed(p, "city"));
        add(g.rows, tr(QStringLiteral("properties.state")), submittedTrimmed(p, "state"));
        add(g.rows, tr(QStringLiteral("form_link.detail_zip")), submittedTrimmed(p, "zip_code"));
        // The units become one comma-separated row; with no units the joined text is empty and the
        // row is left out.
        const QStringList units = submittedUnits(p.value("units", Json()));
        add(g.rows, tr(QStringLiteral("form_link.detail_units")), units.join(QStringLiteral(", ")));
        groups.append(g);
    }
    return groups;
}

// ---- the list ----

FormLinksList::FormLinksList(const FormLinksDeps& deps, QWidget* parent)
    : QWidget(parent), deps_(deps), clock_(new QTimer(this)), scroll_(new QScrollArea(this)) {
    // The scroll area is set up before the streams are listened to, since their callbacks end in
    // rebuild, which replaces the scroll area's content.
    setObjectName(QStringLiteral("formLinksList"));
    auto* v = bareColumn(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    v->addWidget(scroll_);

    const FormLinkRepo& repo = deps_.formLinks();
    linksStream_ = repo.watchLinks();
    // Until this first runs, links_ holds no value and rebuild shows the spinner. An empty vector
    // is a different state: the answer has come and there are no links.
    linksStream_.listen([this](const std::vector<FormLink>& rows) {
        links_ = rows;
        rebuild();
    });
    submissionsStream_ = repo.watchSubmissions();
    submissionsStream_.listen([this](const std::vector<FormSubmission>& rows) {
        submissions_ = rows;
        rebuild();
    });
    // Expiry depends on the time and not on a data change, so a periodic rebuild is needed to move
    // a link that has just expired to the other group and to update its card.
    clock_->setInterval(FM::clockMs);
    connect(clock_, &QTimer::timeout, this, &FormLinksList::refresh);
    clock_->start();
    followTheme(this, [this] { rebuild(); });

    // Records the current state before the signal is connected, so a first signal that merely
    // repeats "online" is not taken for a reconnect and causes no second pull beside the one
    // started below.
    wasOnline_ = deps_.online();
    connect(&ConnectivityMonitor::instance(), &ConnectivityMonitor::stateChanged, this,
            &FormLinksList::connectivityChanged);
    detach(pullSubmissions(), this, QStringLiteral("FormLinksList"));
    rebuild();
}

FormLinksList::~FormLinksList() { *alive_ = false; }

// Fetches submissions and drops any error; the pull returns nothing to the list, which is redrawn
// by its submissions stream. The counter of running pulls is reached through a local shared
// pointer, so the decrement after the wait is valid even if the list has been destroyed.
QCoro::Task<void> FormLinksList::pullSubmissions() {
    // The pull may outlive the list: it keeps its own copy of the repository.
    const FormLinkRepo repo = deps_.formLinks();
    std::shared_ptr<int> pulls = pulls_;
    ++*pulls;
    try {
        QCoro::Task<void> pull = repo.pullSubmissionsFromCloud();
        co_await std::move(pull);
    } catch (...) {}
    --*pulls;
}

// Pulls again only on the step from offline to online. The screen calls this as well as the list's
// own signal connection; the second call for the same change finds wasOnline_ already updated and
// does nothing.
void FormLinksList::connectivityChanged() {
    const bool online = deps_.online();
    const bool cameBack = online && !wasOnline_;
    wasOnline_ = online;
    if (cameBack) detach(pullSubmissions(), this, QStringLiteral("FormLinksList"));
}

// Choosing the current order again returns early and spares a rebuild.
void FormLinksList::setSort(const QString& sort) {
    if (sort == sort_) return;
    sort_ = sort;
    rebuild();
}

void FormLinksList::refresh() { rebuild(); }

// Builds a fresh content widget and swaps it in, while existing link cards are carried over by
// link id. The order matters: cards leave the old content first, are placed in the new one or
// deleted, and the old content is destroyed last.
void FormLinksList::rebuild() {
    // Take the cards out of the old content before it goes.
    for (const QPointer<FormLinkRow>& card : std::as_const(cards_))
        if (card) card->setParent(nullptr);
    QWidget* content = new QWidget;
    content->setAutoFillBackground(false);
    firstIds_.clear();
    secondIds_.clear();

    // A centred column whose texts wrap at its width.
    auto centred = [content](QWidget* inner) {
        auto* v = bareColumn(content);
        v->addStretch(1);
        auto* line = new QHBoxLayout;
        line->addStretch(1);
        // Stretch 100 against 1 on each side gives the column nearly the whole width, so its text
        // wraps late. Once it reaches its maximum width, the side stretches share what is left and
        // keep it centred.
        line->addWidget(inner, 100);
        line->addStretch(1);
        v->addLayout(line);
        v->addStretch(1);
    };

    if (!links_) {
        centred(new SpinnerView(IconSize::xl, DisplayMetrics::spinnerStroke, content));
    } else if (links_->empty()) {
        // The cards were detached above and have no parent to delete them, so they must be deleted
        // here when no link remains.
        for (const QPointer<FormLinkRow>& card : std::as_const(cards_)) delete card;
        cards_.clear();
        auto* empty = new QWidget(content);
        empty->setObjectName(QStringLiteral("formLinksEmpty"));
        auto* ev = bareColumn(empty, Spacing::md);
        auto* icon = new IconView(QStringLiteral("link"), IconSize::hero, Palette::primary, empty);
        icon->setBox(IconSize::hero * 2, tinted(Palette::primary, FM::emptyTintAlpha), IconSize::hero);
        icon->setFixedSize(icon->sizeHint());
        ev->addWidget(icon, 0, Qt::AlignHCenter);
        auto* title = new AppText(tx("form_link.empty"), AppTextStyles::titleMedium(), 0, empty);
        title->setAlignment(Qt::AlignHCenter);
        ev->addWidget(title);
        auto* sub = new AppText(tx("form_link.empty_subtitle"),
                                AppTextStyles::bodyMedium().withColor(Palette::textSecondary()), 0, empty);
        sub->setAlignment(Qt::AlignHCenter);
        ev->addWidget(sub);
        empty->setMaximumWidth(Layout::messageColumnWidth);
        centred(empty);
    } else {
        // The time is read once, so every link in this pass is grouped against the same instant.
        const Instant now = deps_.now();
        const QHash<QString, FormSubmission> subs = submissionsByLink(submissions_);
        const std::vector<FormLink> sorted = sortFormLinks(*links_, subs, sort_);
        const auto [first, second] = splitFormLinkGroups(sorted, subs, now);
        QHash<QString, QPointer<FormLinkRow>> kept;
        // Gives the card for a link: an existing one is fed the new data, which keeps the widget
        // alive across rebuilds, otherwise a new one is made. Either way it is recorded in kept,
        // which decides what survives the cleanup below.
        auto cardFor = [&](const FormLink& link) {
            const auto it = subs.constFind(link.id);
            std::optional<FormSubmission> sub;
            if (it != subs.constEnd()) sub = *it;
            FormLinkRow* card = cards_.value(link.id);
            if (card)
                card->setData(link, sub);
            else
                card = new FormLinkRow(link, sub, deps_);
            kept.insert(link.id, card);
            return card;
        };
        auto* v =
            bareColumn(content, FM::cardGap, QMargins(FM::listPadH, FM::listPadTop, FM::listPadH, FM::listBottomRoom));
        for (const FormLink& l : first) {
            v->addWidget(cardFor(l));
            firstIds_ << l.id;
        }
        // The divider appears only between two non-empty groups. The column already puts cardGap
        // between neighbours, so adding the difference brings the distance on each side of the
        // line to groupDividerGap.
        if (!first.empty() && !second.empty()) {
            v->addSpacing(FM::groupDividerGap - FM::cardGap);
            v->addWidget(hairline(content));
            v->addSpacing(FM::groupDividerGap - FM::cardGap);
        }
        if (!second.empty()) {
            auto* gridBox = new QWidget(content);
            auto* grid = new QGridLayout(gridBox);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setHorizontalSpacing(FM::cardGap);
            grid->setVerticalSpacing(FM::cardGap);
            grid->setColumnStretch(0, 1);
            grid->setColumnStretch(1, 1);
            for (size_t i = 0; i < second.size(); ++i) {
                // Fills two columns row by row: index 0 goes to row 0, column 0, index 3 to row 1,
                // column 1. An odd last card stands in the left column, and top alignment keeps a
                // short card from stretching to its neighbour's height.
                const int r = int(i / 2), c = int(i % 2);
                grid->addWidget(cardFor(second[i]), r, c, Qt::AlignTop);
                secondIds_ << second[i].id;
            }
            v->addWidget(gridBox);
        }
        v->addStretch(1);
        // Deletes the cards whose link is no longer in the list. They have been without a parent
        // since the start of the rebuild, so nothing else would free them once cards_ is replaced.
        for (auto it = cards_.begin(); it != cards_.end(); ++it)
            if (!kept.contains(it.key()) && it.value()) delete it.value();
        cards_ = kept;
    }
    // takeWidget hands ownership back, so the old content is deleted here; on the first build it
    // returns null, which delete accepts. A card still inside the old content would be destroyed
    // with it.
    delete scroll_->takeWidget();
    scroll_->setWidget(content);
}

// ---- the screen ----

FormLinksScreen::FormLinksScreen(FormLinksDeps deps, QWidget* parent)
    : AppScaffold(translate(QStringLiteral("form_link.title")), new QWidget, parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("formLinksScreen"));
    auto* v = bareColumn(body(), Spacing::md);
    auto* cardBox = new QWidget(body());
    auto* cb = bareRow(cardBox, 0, QMargins(FM::listPadH, Spacing::sm, FM::listPadH, 0));
    summary_ = new FormLinksSummaryCard(deps_.formLinks(), deps_.clock, cardBox);
    cb->addWidget(summary_);
    v->addWidget(cardBox);
    list_ = new FormLinksList(deps_, body());
    v->addWidget(list_, 1);

    QList<ListSortEntry> sorts;
    for (const QString& s : formLinkSorts()) sorts.append({s, formLinkSortLabelKey(s)});
    // Built after the list because the menu starts from the list's current sort key.
    sortMenu_ = new ListSortMenu(sorts, list_->sort(), [this](const QVariant& s) { setSort(s.toString()); });
    setActions({sortMenu_});

    // The floating create button: the link icon, or a spinner while a link is being made.
    auto* button = new QWidget;
    button->setObjectName(QStringLiteral("form_links_create"));
    auto* stack = new QStackedLayout(button);
    // StackAll keeps both pages of the button visible at once, so the spinner is turned on and off
    // by its own visibility. The spinner's box ignores the mouse, which lets taps reach the
    // surface.
    stack->setStackingMode(QStackedLayout::StackAll);
    auto* face =
        new FloatingButtonFace(QStringLiteral("add_link"), FM::createIcon, ListMetrics::dialMainElevation, true);
    auto* surface = new TappableSurface(
        face, [this] { detach(onCreatePressed(), this, QStringLiteral("FormLinksScreen")); }, {},
        ListMetrics::dialRadius);
    createFace_ = surface;
    stack->addWidget(surface);
    auto* spinnerBox = new QWidget;
    spinnerBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* sl = bareColumn(spinnerBox);
    createSpinner_ = new SpinnerView(FM::createSpinner, DisplayMetrics::spinnerStroke, spinnerBox);
    sl->addWidget(createSpinner_, 0, Qt::AlignCenter);
    stack->addWidget(spinnerBox);
    button->setFixedSize(ListMetrics::dialButton, ListMetrics::dialButton);
    createButton_ = button;
    setFloatingAction(button);

    online_ = deps_.online();
    connect(&ConnectivityMonitor::instance(), &ConnectivityMonitor::stateChanged, this,
            &FormLinksScreen::connectivityChanged);
    // A settings change rebuilds the list, which passes the data to the cards again.
    connect(&SettingsService::instance(), &SettingsService::changed, list_, &FormLinksList::refresh);
    // Needs the button, its face, the spinner and online_, so it comes after they have been set.
    refreshCreateButton();
}

// Coroutines that are still waiting hold their own copy of this flag and read false when they
// resume, which tells them not to touch the screen.
FormLinksScreen::~FormLinksScreen() { *alive_ = false; }

// Called by the menu. The menu's mark is read back from the list, so the two agree on the current
// key.
void FormLinksScreen::setSort(const QString& sort) {
    list_->setSort(sort);
    sortMenu_->setCurrent(list_->sort());
}

// Brings the button in line with online_ and creating_, so it must be called after either changes.
// While a link is being made the face is disabled and its tap handler is empty. The cast holds
// because the constructor stores a TappableSurface in createFace_.
void FormLinksScreen::refreshCreateButton() {
    createButton_->setVisible(online_);
    createSpinner_->setVisible(creating_);
    createFace_->setEnabled(!creating_);
    static_cast<TappableSurface*>(createFace_)->setOnTap(creating_ ? std::function<void()>() : [this] {
        detach(onCreatePressed(), this, QStringLiteral("FormLinksScreen"));
    });
}

void FormLinksScreen::connectivityChanged() {
    const bool online = deps_.online();
    if (online != online_) {
        online_ = online;
        refreshCreateButton();
    }
    // Passed on even when the screen's own state did not change, since the list compares with its
    // own last known state.
    list_->connectivityChanged();
}

void FormLinksScreen::showEvent(QShowEvent* e) {
    AppScaffold::showEvent(e);
    // After the first frame.
    QTimer::singleShot(0, this, [this] { maybeStartTour(); });
}

// Runs each time the screen is shown, until a tour has started. If the tour is not due, the flag
// stays false and the next showing asks again.
void FormLinksScreen::maybeStartTour() {
    if (tourStarted_ || !isVisible()) return;
    const QString id = QStringLiteral("clients_form");
    const bool due = deps_.tourActive ? deps_.tourActive() : isTourActive(id);
    if (!due) return;
    // Set before the tour runs, so another show event meanwhile cannot start a second one.
    tourStarted_ = true;
    QPointer<FormLinksScreen> self(this);
    // Finishing, skipping or leaving every tour records it and then closes the page.
    const ScreenTourHooks hooks = addScreenTourHooks(this, id, [self] {
        if (self) self->goBack();
    });
    runScreenTour(this, id,
                  buildTourSteps(id, {TourStepRow{QStringLiteral("create"), QStringLiteral("form_links_create")}}),
                  true, hooks);
}

// Settles the scope of the new link. If one of the two modules is off there is nothing to choose:
// vehicles off gives property, properties off gives vehicle. With both on, the user picks in a
// sheet, and closing it without a choice ends here with no link.
QCoro::Task<void> FormLinksScreen::onCreatePressed() {
    auto enabled = [this](const char* module) {
        const QString id = QString::fromLatin1(module);
        return deps_.moduleEnabled ? deps_.moduleEnabled(id) : AppModules::instance().isEnabled(id);
    };
    std::optional<QString> scope;
    if (!enabled("vehicles")) {
        scope = QStringLiteral("property");
    } else if (!enabled("properties")) {
        scope = QStringLiteral("vehicle");
    } else {
        // The flag is copied before the wait because the screen may be closed while the sheet is
        // open; afterwards the members, alive_ included, may be gone.
        std::shared_ptr<bool> alive = alive_;
        QCoro::Task<std::optional<QString>> choose =
            showCreateLinkChoice(this, tx("form_link.create_link"), tx("form_link.empty_subtitle"));
        scope = co_await std::move(choose);
        if (!*alive) co_return;
    }
    if (!scope) co_return;
    QCoro::Task<void> create = createAndCopyLink(*scope);
    co_await std::move(create);
}

// Makes one link at a time and puts its address on the clipboard. The scope is taken by value so
// that it lives in the coroutine for as long as the call is suspended.
QCoro::Task<void> FormLinksScreen::createAndCopyLink(QString scope) {
    if (creating_) co_return;
    if (!deps_.online()) {
        // The connection is checked again at the tap, because online_ may lag behind. Correcting
        // it here hides the button before the error is shown.
        online_ = false;
        refreshCreateButton();
        showFormLinkError(this, std::make_exception_ptr(FormLinkOfflineException()));
        co_return;
    }
    std::shared_ptr<bool> alive = alive_;
    // Set before the first wait, so a second call arriving during creation returns at the top.
    creating_ = true;
    refreshCreateButton();
    const FormLinkRepo& repo = deps_.formLinks();
    const QString language = repo.settings().invoiceLanguage();
    const QString country = repo.settings().defaultPhoneCountryCode();
    std::exception_ptr failure;
    try {
        QCoro::Task<FormLink> make = repo.createLink(language, country, scope);
        const FormLink link = co_await std::move(make);
        if (!*alive) co_return;
        const QString url = formLinkUrl(link.code, language);
        // A copy function in the dependencies replaces the system clipboard when one is set.
        if (deps_.copy)
            deps_.copy(url);
        else
            QGuiApplication::clipboard()->setText(url);
        showSuccessToast(this, tx("form_link.link_copied"));
    } catch (...) {
        // The exception is kept rather than shown here, so that the alive check below comes before
        // the screen is used, on the failing path as well.
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (failure) {
        debugLog(QStringLiteral("[FormLinks] Create link error: ") + errorText(failure));
        showFormLinkError(this, failure);
    }
    // Reached after success and after failure alike; without this reset the button would stay
    // disabled and show its spinner.
    creating_ = false;
    refreshCreateButton();
}

// Returns the scope of the tapped tile, vehicle or property, or nullopt when the sheet closes
// without a text value.
QCoro::Task<std::optional<QString>> showCreateLinkChoice(QWidget* context, QString title, QString subtitle) {
    // The page's tiles must close a flow that is itself built from that page. This shared holder
    // breaks the circle: it is captured empty, filled once the flow exists, and read at the moment
    // of the tap. The QPointer inside turns null if the flow is destroyed.
    auto flow = std::make_shared<QPointer<QuickAddFlow>>();
    QuickAddPage page;
    page.icon = QStringLiteral("add_link");
    page.title = title;
    page.subtitle = subtitle;
    page.body = [flow]() -> QWidget* {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("createLinkChoice"));
        auto* h = bareRow(box, FM::optionGap);
        auto pick = [flow](const QString& scope) {
            return [flow, scope] {
                if (*flow) (*flow)->close(scope);
            };
        };
        h->addWidget(new CreateLinkOptionTile(QStringLiteral("directions_car"), tx("form_link.create_vehicle_link"),
                                              pick(QStringLiteral("vehicle")), box),
                     1);
        h->addWidget(new CreateLinkOptionTile(QStringLiteral("home"), tx("form_link.create_property_link"),
                                              pick(QStringLiteral("property")), box),
                     1);
        return box;
    };
    auto* own = new QuickAddFlow(page, context);
    *flow = own;
    QCoro::Task<std::optional<QVariant>> shown = showAnimatedBottomSheet(context, page, true, own);
    const std::optional<QVariant> chosen = co_await std::move(shown);
    // The flow may already have been destroyed along with its parent, so it is released only if
    // the pointer is still set.
    if (*flow) (*flow)->deleteLater();
    if (!chosen || !chosen->canConvert<QString>()) co_return std::nullopt;
    co_return chosen->toString();
}

// Lists the matching clients and returns the id of the tapped one. The button for a new client
// closes the sheet without a value.
QCoro::Task<std::optional<QString>> showExistingClientSheet(QWidget* context, std::vector<Client> matches,
                                                            QString submittedPhone) {
    // The builder captures its own copies of the matches and the phone, so it does not depend on
    // the coroutine's parameters.
    SheetBuilder build = [matches, submittedPhone](BottomSheet& sheet) -> QWidget* {
        auto* rows = new QWidget;
        rows->setObjectName(QStringLiteral("existingClientRows"));
        auto* v = bareColumn(rows, 0);
        for (const Client& c : matches) {
            auto* line = new QWidget;
            auto* h =
                bareRow(line, Spacing::md, QMargins(Spacing::sm, FM::clientRowPadV, Spacing::sm, FM::clientRowPadV));
            h->addWidget(new IconView(QStringLiteral("person"), IconSize::lg, Palette::primary, line), 0,
                         Qt::AlignVCenter);
            auto* texts = new QWidget(line);
            auto* tv = bareColumn(texts, Spacing::xxs);
            tv->addWidget(new AppText(c.name, AppTextStyles::bodyMediumStrong(), 1, texts));
            // The second line shows the phone that matchedPhoneOf picks for this client; when that
            // is empty the row has the name alone.
            const QString phone = matchedPhoneOf(c, submittedPhone);
            if (!phone.isEmpty())
                tv->addWidget(new AppText(phone, AppTextStyles::caption().withColor(Palette::textMuted()), 1, texts));
            h->addWidget(texts, 1);
            h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textMuted, line), 0,
                         Qt::AlignVCenter);
            // The tap handler holds a guarded pointer and its own copy of the id, so it relies
            // neither on the sheet still existing nor on the loop variable.
            QPointer<BottomSheet> guard(&sheet);
            const QString id = c.id;
            auto* surface = new TappableSurface(
                line,
                [guard, id] {
                    if (guard) guard->close(id);
                },
                {}, Radius::control);
            surface->setObjectName(QStringLiteral("existingClientRow"));
            surface->setProperty("clientId", id);
            v->addWidget(surface);
        }
        QPointer<BottomSheet> guard(&sheet);
        auto* create = new AppButton(tx("form_link.create_new_client"), [guard] {
            if (guard) guard->closeWithoutValue();
        });
        create->setObjectName(QStringLiteral("createNewClient"));
        create->setFullWidth(true);
        SheetBodyLayout::Options o;
        o.title = tx("form_link.existing_client_title");
        o.message = tx("form_link.existing_client_body");
        o.content = rows;
        o.actions = create;
        o.maxWidth = FM::sheetMaxWidth;
        return new SheetBodyLayout(o);
    };
    QCoro::Task<std::optional<QVariant>> shown = showAppBottomSheet(build, context);
    const std::optional<QVariant> value = co_await std::move(shown);
    // A missing value and an empty text both become nullopt, so a returned id is never empty.
    if (!value || value->toString().isEmpty()) co_return std::nullopt;
    co_return value->toString();
}

}  // namespace qw
