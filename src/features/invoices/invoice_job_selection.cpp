/*
 * Shows the jobs that can still be invoiced and leads from a tapped one to the invoice form.
 * Loading reads the jobs, drops the refused and already documented ones, fills in absent client
 * names and stores the result in jobs_. fillList then narrows that list by the search, sorts and
 * ranks it, and makes one hoverable card per job. A tap runs openJob, which checks again for an
 * invoice, reads the whole job and waits for the form. Table changes start new loads, so a request
 * counter picks the load that may write. Asynchronous steps recheck that the page still exists
 * before they touch it.
 */
#include "features/invoices/invoice_job_selection.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "data/table_watch.h"
#include "features/invoices/create_invoice_screen.h"
#include "features/invoices/job_picker_search.h"
#include "features/records/job_row.h"
#include "features/records/job_status.h"
#include "search/relevance.h"
#include "search/secici_arama.h"
#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/app_router.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/search_input.h"
#include "ui/motion.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/display_metrics.h"
#include "ui/style/invoice_form_style.h"
#include "ui/style/list_metrics.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <functional>

namespace qw {

namespace M = InvoiceFormMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// A missing key, a null and a value of another type all read as empty text, so get is not called
// on a non-string.
QString textAt(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

// The constructor and restyle both take the status from here, so icon, chip and hover border agree
// on "pending" for a job without one.
QString statusOf(const Json& job) {
    const QString s = textAt(job, "status");
    return s.isEmpty() ? QStringLiteral("pending") : s;
}

// The card, the title sorts and the search fields share this text, so a job with a blank title is
// sorted and ranked under the same translated label that its card shows.
QString titleOrUntitled(const QString& stored) {
    const QString title = stored.trimmed();
    if (title.isEmpty()) return tx("jobs.untitled_job");
    return labelOrUnknown(title);
}

// The stamps as the job's map gives them: they are what the page sorts and ranks by.
QString createdText(const Job& job) { return toUtcIso(job.createdAt); }

// The client's name goes in as the title and the job's title as the subtitle, the reverse of their
// places on the card. The date prefers the last update, whereas the "recent" sort goes by
// creation.
RelevanceDescriptor jobPickerSearchFields(const Job& job) {
    RelevanceDescriptor d;
    d.title = job.clientName;
    d.subtitle = titleOrUntitled(job.title);
    d.date = jobPickerStamp(job);
    return d;
}

// What a card reads of a job, with the values of the job's map.
Json cardMap(const Job& job) {
    // A further field read by the card must be added here as well: textAt would give an absent one
    // as empty text, and an absent price shows as 0.
    Json m = Json::object();
    m["id"] = job.id.toStdString();
    m["title"] = job.title.toStdString();
    m["status"] = job.status.toStdString();
    m["client_name"] = job.clientName.toStdString();
    m["vehicle_info"] = job.vehicleInfo.toStdString();
    m["property_info"] = job.propertyInfo.toStdString();
    m["price"] = job.price;
    return m;
}

// A stable sort on a key worked out once per job: labels and stamps cost more than the
// comparisons.
template <class Less>
std::vector<Job> sortedBy(std::vector<Job> jobs, const std::function<QString(const Job&)>& key, Less less) {
    // Only the keys are compared, so jobs with equal keys keep their incoming order, in descending
    // sorts too. Keys b, a, b for jobs 0, 1, 2 come out as 1, 0, 2 with less and as 0, 2, 1 with
    // greater. Each index occurs once in keyed, which is why the jobs can be moved out rather than
    // copied.
    std::vector<std::pair<QString, size_t>> keyed;
    keyed.reserve(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) keyed.emplace_back(key(jobs[i]), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&less](const auto& a, const auto& b) { return less(a.first, b.first); });
    std::vector<Job> out;
    out.reserve(jobs.size());
    for (const auto& k : keyed) out.push_back(std::move(jobs[k.second]));
    return out;
}

// The status colour of both themes, at an opacity.
ColorRole statusRole(const QString& status, double alpha = 1) {
    return ColorRole{"jobPickerStatus", withAlpha(jobStatusColor(status, true), alpha),
                     withAlpha(jobStatusColor(status, false), alpha)};
}

}  // namespace

QString jobTitleOrUntitled(const Json& job) { return titleOrUntitled(textAt(job, "title")); }

// The order is client, vehicle, property, and the separator stands only between parts that are
// kept: client "Ada" and property "Barn" with the vehicle stored as "null" give "Ada · Barn". With
// no part left the text is empty and the card hides its subtitle.
QString jobPickerSubtitle(const Json& job) {
    QStringList parts;
    // Older rows kept a missing vehicle or property as the text "null".
    for (const char* key : {"client_name", "vehicle_info", "property_info"}) {
        const QString t = textAt(job, key);
        if (jobPlaceLabelCounts(t)) parts << t.trimmed();
    }
    return parts.join(QStringLiteral(" · "));
}

std::vector<Job> invoiceableJobs(std::vector<Job> jobs, const QSet<QString>& documentedJobIds) {
    // A job is left out when its gate refuses an invoice or when its id is among the documented
    // ones. The gate gets the status in capitals, so the letter case it was stored in makes no
    // difference.
    const auto withheld = [&documentedJobIds](const Job& job) {
        JobCaps caps;
        caps.status = job.status.toUpper();
        caps.refunded = job.refundedAt.has_value();
        return !caps.invoiceGate().allowed || documentedJobIds.contains(job.id);
    };
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(), withheld), jobs.end());
    return sortJobsForInvoice(std::move(jobs), QStringLiteral("recent"));
}

// Titles are compared in lower case, so "Bolt" and "bolt" tie and keep their order, while client
// names are compared as stored. An unknown sort id falls through to the last line, newest creation
// first. That sort compares ISO texts in UTC, whose text order is their time order.
std::vector<Job> sortJobsForInvoice(std::vector<Job> jobs, const QString& sort) {
    const auto title = [](const Job& j) { return titleOrUntitled(j.title).toLower(); };
    const auto client = [](const Job& j) { return j.clientName; };
    if (sort == QLatin1String("az")) return sortedBy(std::move(jobs), title, std::less<QString>());
    if (sort == QLatin1String("za")) return sortedBy(std::move(jobs), title, std::greater<QString>());
    if (sort == QLatin1String("client")) return sortedBy(std::move(jobs), client, std::less<QString>());
    return sortedBy(std::move(jobs), &createdText, std::greater<QString>());
}

// The last update counts when there is one, otherwise the creation. The value is read back from
// its ISO text, so it carries no more precision than that text.
QDateTime jobPickerStamp(const Job& job) {
    const QString stamp = job.updatedAt ? toUtcIso(*job.updatedAt) : createdText(job);
    return QDateTime::fromString(stamp, Qt::ISODateWithMs);
}

// ---------------------------------------------------------------------------

JobPickerEntry::JobPickerEntry(Json job, std::function<void()> onTap, QWidget* parent)
    : TappableSurface(new QWidget, std::move(onTap), {}, M::pickerRadius, parent), job_(std::move(job)) {
    // The content widget was created in the initialiser list without a name, so it is fetched back
    // as the first direct child. This has to happen before the card gets other direct children, or
    // the search could return one of them.
    QWidget* inner = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    const QString status = statusOf(job_);
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(M::pickerPadH, M::pickerPadV, M::pickerPadH, M::pickerPadV);
    h->setSpacing(Spacing::md);
    auto* icon = new IconView(jobStatusIcon(status), M::pickerStatusIcon, statusRole(status), inner);
    icon->setBox(M::pickerStatusBox, statusRole(status, M::statusBoxTint), M::pickerStatusRadius);
    h->addWidget(icon);
    auto* texts = new QWidget(inner);
    auto* v = new QVBoxLayout(texts);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(M::pickerTitleGap);
    title_ =
        new AppText(jobTitleOrUntitled(job_), AppTextStyles::bodyMediumStrong().withWeight(QFont::DemiBold), 2, texts);
    v->addWidget(title_);
    auto* row = new QWidget(texts);
    auto* rh = new QHBoxLayout(row);
    rh->setContentsMargins(0, 0, 0, 0);
    rh->setSpacing(Spacing::sm);
    const bool dark = ThemeService::instance().isDark();
    status_ =
        new AppText(jobStatusLabel(status),
                    AppTextStyles::hint().withWeight(QFont::DemiBold).withColor(jobStatusColor(status, dark)), 1, row);
    auto* chip = new CardFrame(statusRole(status, M::statusChipTint), statusRole(status, M::statusChipTint),
                               M::pickerChipRadius, row);
    auto* ch = new QHBoxLayout(chip);
    ch->setContentsMargins(M::pickerChipPadH, M::pickerChipPadV, M::pickerChipPadH, M::pickerChipPadV);
    ch->addWidget(status_);
    // Aligned to the top, the chip stays beside the first line when the subtitle wraps to a second
    // one.
    rh->addWidget(chip, 0, Qt::AlignTop);
    subtitle_ = new AppText(jobPickerSubtitle(job_), AppTextStyles::hint().withColor(Palette::textSecondary()), 2, row);
    subtitle_->setVisible(!subtitle_->text().isEmpty());
    rh->addWidget(subtitle_, 1);
    v->addWidget(row);
    h->addWidget(texts, 1);
    const auto price = job_.find("price");
    // A price that is missing or not a number is shown as a formatted 0 instead of leaving the
    // place blank.
    const double amount = price != job_.end() && price->is_number() ? price->get<double>() : 0;
    price_ =
        new AppText(SettingsService::instance().invoiceSettings().formatMoney(amount),
                    AppTextStyles::bodyMediumStrong().withWeight(QFont::Bold).withColor(Palette::success()), 1, inner);
    h->addWidget(price_);
    h->addWidget(new IconView(QStringLiteral("chevron_right"), M::pickerChevron, Palette::textSecondary, inner));
    setObjectName(QStringLiteral("jobPickerEntry"));
    // Sets the resting background and border. No shadow exists yet at this point, which restyle
    // allows for.
    restyle();
}

QString JobPickerEntry::titleTextForTest() const { return title_->text(); }
QString JobPickerEntry::subtitleTextForTest() const { return subtitle_->text(); }
QString JobPickerEntry::priceTextForTest() const { return price_->text(); }
QString JobPickerEntry::statusTextForTest() const { return status_->text(); }

// Both sets are returned at every stage: at a hoverMix_ of 0.25 the subtle shadows are taken at
// 0.75 and the raised ones at 0.25, and at 0 the raised ones are fully transparent.
QList<BoxShadow> JobPickerEntry::shadows() const {
    // The raised shadow fades in as the subtle one fades out.
    QList<BoxShadow> out;
    for (BoxShadow s : subtleCardShadows()) {
        s.color = withAlpha(s.color, 1 - hoverMix_);
        out << s;
    }
    for (BoxShadow s : raisedCardShadows()) {
        s.color = withAlpha(s.color, hoverMix_);
        out << s;
    }
    return out;
}

// Runs once at construction and again for each change of hoverMix_. The border goes from width 1
// to hoverBorderWidth in step with its colour: a hover width of 2 would give 1.5 halfway. The
// shadow is a separate widget, so it needs its own update.
void JobPickerEntry::restyle() {
    const QString status = statusOf(job_);
    const QColor rest = Palette::border();
    const QColor hot = withAlpha(jobStatusColor(status), M::hoverBorderAlpha);
    setBackground(Palette::surface(), lerpColor(rest, hot, hoverMix_), 1 + (M::hoverBorderWidth - 1) * hoverMix_);
    if (shadow_) shadow_->update();
}

// The shadow is made at the first show that finds a parent, and later shows keep it. Its callback
// works the shadows out from the current hoverMix_, so restyle need not hand it new values.
void JobPickerEntry::showEvent(QShowEvent* e) {
    // The shadow lies in the parent, beside the card; a card shown without one casts none.
    if (!shadow_ && parentWidget())
        shadow_ = new CastShadow(
            this, [this] { return shadows(); }, M::pickerRadius);
    TappableSurface::showEvent(e);
}

void JobPickerEntry::setHovered(bool on) {
    hovered_ = on;
    if (!hoverMove_) {
        hoverMove_ = new QVariantAnimation(this);
        hoverMove_->setDuration(hoverMs);
        hoverMove_->setEasingCurve(Motion::easeInOut());
        connect(hoverMove_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            hoverMix_ = v.toDouble();
            restyle();
        });
    }
    // Stopping first matters for reduced motion as well: an animation still running would go on
    // overwriting the value set directly below.
    hoverMove_->stop();
    const double goal = on ? 1 : 0;
    if (Motion::reduced()) {
        hoverMix_ = goal;
        restyle();
        return;
    }
    // Starting from the current mix avoids a jump when the pointer turns back midway: leaving at
    // 0.4 fades from 0.4 to 0, not from 1.
    hoverMove_->setStartValue(hoverMix_);
    hoverMove_->setEndValue(goal);
    hoverMove_->start();
}

void JobPickerEntry::enterEvent(QEnterEvent* e) {
    setHovered(true);
    TappableSurface::enterEvent(e);
}

void JobPickerEntry::leaveEvent(QEvent* e) {
    setHovered(false);
    TappableSurface::leaveEvent(e);
}

// ---------------------------------------------------------------------------

namespace {

// Runs on the constructor's deps before they are moved away, so what the setup keeps has to stand
// on its own; the search callback therefore holds a copy of the scope.
RecordSelectionPage::Setup jobSelectionSetup(const InvoiceJobSelectionScreen::Deps& deps) {
    RecordSelectionPage::Setup setup;
    setup.title = tx("invoices.select_job");
    setup.objectName = QStringLiteral("invoiceJobSelection");
    // The first text of each pair is the id that sortJobsForInvoice tests for, the second a
    // translation key. An id added here without a branch there would sort as "recent".
    setup.sorts = {{QStringLiteral("recent"), QStringLiteral("common.sort_recent")},
                   {QStringLiteral("az"), QStringLiteral("common.sort_name_az")},
                   {QStringLiteral("za"), QStringLiteral("common.sort_name_za")},
                   {QStringLiteral("client"), QStringLiteral("selection.sort_client")}};
    setup.sort = QStringLiteral("recent");
    setup.tag = QStringLiteral("InvoiceJobSelection");
    // A job is found by its own texts and by its client's.
    setup.searchIds = [scope = deps.scope](const QString& query) { return searchJobAndClientIds(scope, query); };
    setup.watchedTables = {QStringLiteral("jobs"), QStringLiteral("clients")};
    setup.watch = tableChangeSubscriber(deps.jobs.database());
    setup.router = deps.router;
    setup.offersNew = false;
    setup.maxWidth = M::maxWidth;
    return setup;
}

}  // namespace

// The base class is initialised before deps_, so jobSelectionSetup still reads deps before the
// move empties it. Below that, use deps_.
InvoiceJobSelectionScreen::InvoiceJobSelectionScreen(Deps deps, QWidget* parent)
    : RecordSelectionPage(std::nullopt, jobSelectionSetup(deps), parent), deps_(std::move(deps)) {
    rebuild();
    // The raw pointer is released and handed straight to watch_, which owns it from then on.
    // Invoices are watched besides jobs because a new invoice takes its job off the list.
    TableWatch* w = deps_.jobs.database().watchTables({QStringLiteral("jobs"), QStringLiteral("invoices")}).release();
    watch_.reset(w);
    connect(w, &TableWatch::changed, this, [this] {
        if (!closed()) detach(loadJobs(), this, QStringLiteral("InvoiceJobSelection"));
    });
    // Listening starts after the signal is connected and before the first load, so a change that
    // arrives during that load starts another one.
    w->listen();
    detach(loadJobs(), this, QStringLiteral("InvoiceJobSelection"));
}

InvoiceJobSelectionScreen::~InvoiceJobSelectionScreen() {
    if (watch_) watch_->cancel();
}

QList<JobPickerEntry*> InvoiceJobSelectionScreen::entriesForTest() const {
    QList<JobPickerEntry*> out;
    for (QWidget* row : rows())
        if (auto* entry = qobject_cast<JobPickerEntry*>(row)) out << entry;
    return out;
}

QCoro::Task<void> InvoiceJobSelectionScreen::loadJobs() {
    // Loads can overlap when tables change quickly, and the latest one wins. If load 1 is still
    // waiting when load 2 starts, requests_ is 2, and load 1 ends at the comparison below without
    // replacing jobs_.
    const int request = ++requests_;
    // The page can be destroyed while a read is awaited. After each wait, self must be tested
    // before any member is used, and closed() only after self, since it is a member call.
    QPointer<InvoiceJobSelectionScreen> self(this);
    try {
        QCoro::Task<std::vector<Job>> listing = deps_.jobs.listJobs();
        std::vector<Job> all = co_await std::move(listing);
        if (!self || closed()) co_return;
        QSet<QString> documented;
        try {
            QCoro::Task<QSet<QString>> reading = deps_.invoices.documentedJobIds();
            documented = co_await std::move(reading);
        } catch (...) {
            // Without the documented ids the list still loads, with only the gate filtering it. A
            // job that already has an invoice may then appear, and openJob's own check is what
            // turns it away.
            debugLog(QStringLiteral("Invoiced-job filter error: ") + errorText(std::current_exception()));
            documented.clear();
        }
        if (!self || closed()) co_return;
        // Filtering comes before the name lookup, so clients of withheld jobs are not read.
        std::vector<Job> jobs = invoiceableJobs(std::move(all), documented);
        QStringList unnamed;
        for (const Job& j : jobs)
            if (j.clientId && !j.clientId->isEmpty() && j.clientName.isEmpty()) unnamed << *j.clientId;
        if (!unnamed.isEmpty()) {
            try {
                // Only the clients the list lacks a name for, in one read.
                QCoro::Task<std::vector<Client>> reading = deps_.clients.clientsByIds(std::move(unnamed));
                QHash<QString, QString> names;
                // Until the check after this block only local variables are used, so the resumed
                // code does not depend on the page still being there.
                for (const Client& c : co_await std::move(reading)) names.insert(c.id, c.name);
                for (Job& j : jobs) {
                    const QString id = j.clientId.value_or(QString());
                    if (!id.isEmpty() && j.clientName.isEmpty() && names.contains(id)) j.clientName = names.value(id);
                }
            } catch (...) {
                // The jobs are still listed when this read fails; their client names just stay
                // empty.
                debugLog(QStringLiteral("BUG-04: Client name batch fetch error: ") +
                         errorText(std::current_exception()));
            }
            if (!self || closed()) co_return;
        }
        if (request != requests_) co_return;
        jobs_ = std::move(jobs);
        finishLoading();
    } catch (...) {
        // When the job list itself cannot be read, jobs_ keeps what an earlier load put there and
        // the loading state still ends.
        debugLog(QStringLiteral("InvoiceJobSelectionScreen load error: ") + errorText(std::current_exception()));
        if (!self || closed()) co_return;
        finishLoading();
    }
}

bool InvoiceJobSelectionScreen::fillList(QVBoxLayout* column, QWidget* content) {
    const SeciciArama& finder = search();
    std::vector<Job> matched;
    for (const Job& j : jobs_)
        if (finder.matches(j.id) || finder.matches(j.clientId.value_or(QString()))) matched.push_back(j);
    if (finder.isActive()) {
        const std::optional<QSet<QString>> found = finder.results();
        std::vector<Job> kept;
        for (const Job& j : matched) {
            // The search returns job ids and client ids in one set, so a job stays when either is
            // in it. An empty client id is not looked up, as it identifies no client.
            const QString client = j.clientId.value_or(QString());
            if (found->contains(j.id) || (!client.isEmpty() && found->contains(client))) kept.push_back(j);
        }
        matched = std::move(kept);
    }
    // The chosen sort is applied first, so the ranking receives the jobs already in that order.
    shown_ = finder.rankItems(sortJobsForInvoice(std::move(matched), sort()), &jobPickerSearchFields);
    if (shown_.empty()) {
        addNote(column, content, QStringLiteral("search_off"), tx("invoices.no_jobs_hint"), tx("common.no_results"));
        return false;
    }
    // Each tap callback holds its own copy of the job, because shown_ is replaced at the next
    // fill.
    for (const Job& j : shown_)
        addRow(column, new JobPickerEntry(
                           cardMap(j), [this, j] { detach(openJob(j), this, QStringLiteral("InvoiceJobSelection")); },
                           content));
    return true;
}

// The job is taken by value because the coroutine outlives the call that starts it, and a
// reference could dangle after the first wait.
QCoro::Task<void> InvoiceJobSelectionScreen::openJob(Job picked) {
    const QString id = picked.id;
    if (id.isEmpty()) co_return;
    QPointer<InvoiceJobSelectionScreen> self(this);
    try {
        // The list may be older than the latest invoice, or may have loaded without its invoice
        // filter, so the job is checked again at the tap.
        QCoro::Task<std::optional<Invoice>> finding = deps_.invoices.invoiceForJob(id);
        const std::optional<Invoice> existing = co_await std::move(finding);
        if (!self || closed()) co_return;
        if (existing) {
            showErrorToast(this, tx("invoices.job_already_invoiced"));
            co_return;
        }
    } catch (...) {
        // A failed check is logged and does not block the user; the form opens as if no invoice
        // had been found.
        debugLog(QStringLiteral("Check existing invoice error: ") + errorText(std::current_exception()));
        if (!self || closed()) co_return;
    }
    // The list holds the jobs in their list form; the invoice is made from the whole job.
    Json job = picked.toMap();
    // job already holds the list form's map, so if this read fails the form opens with those
    // fields.
    try {
        QCoro::Task<Json> reading = deps_.jobs.wholeJobMap(job);
        job = co_await std::move(reading);
    } catch (...) {
        debugLog(QStringLiteral("Whole job read error: ") + errorText(std::current_exception()));
    }
    if (!self || closed()) co_return;
    bool saved = false;
    // A supplied openForm takes precedence over the router. With neither, saved stays false and
    // nothing further happens.
    if (deps_.openForm) {
        QCoro::Task<bool> opening = deps_.openForm(this, job);
        saved = co_await std::move(opening);
    } else if (deps_.router) {
        CreateInvoiceArgs args;
        args.job = job;
        QCoro::Task<std::optional<QVariant>> opening = CreateInvoiceScreen::open(*deps_.router, args);
        // Whatever value the form returns counts as saved; a form closed without a result leaves
        // the user on this list.
        saved = (co_await std::move(opening)).has_value();
    }
    if (!self || closed() || !saved) co_return;
    if (deps_.done) {
        deps_.done();
    } else if (deps_.router && deps_.router->currentPage() == this) {
        // The true is what open() reports to its caller. The page is popped only while it is the
        // current one, so another page on top is not removed in its place.
        deps_.router->pop(QVariant(true));
    }
}

// Gives true only when the page was popped with a true result; leaving it without one gives false.
// The callbacks stay unset here, so openJob goes through the router for both the form and the
// return.
QCoro::Task<bool> InvoiceJobSelectionScreen::open(AppRouter& router) {
    QCoro::Task<std::optional<QVariant>> pushed = router.pushRoute(appPageRoute([](AppRouter& r) -> QWidget* {
        Deps deps;
        deps.router = &r;
        return new InvoiceJobSelectionScreen(deps);
    }));
    const std::optional<QVariant> result = co_await std::move(pushed);
    co_return result.has_value() && result->toBool();
}

}  // namespace qw
