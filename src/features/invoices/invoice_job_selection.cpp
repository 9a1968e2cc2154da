#include "features/invoices/invoice_job_selection.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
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

namespace qw {

namespace M = InvoiceFormMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

QString textAt(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

QString statusOf(const Json& job) {
    const QString s = textAt(job, "status");
    return s.isEmpty() ? QStringLiteral("pending") : s;
}

RelevanceDescriptor jobPickerSearchFields(const Json& job) {
    RelevanceDescriptor d;
    d.title = textAt(job, "client_name");
    d.subtitle = jobTitleOrUntitled(job);
    QString stamp = textAt(job, "updated_at");
    if (stamp.isEmpty()) stamp = textAt(job, "created_at");
    d.date = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    return d;
}

// The status colour of both themes, at an opacity.
ColorRole statusRole(const QString& status, double alpha = 1) {
    return ColorRole{"jobPickerStatus", withAlpha(jobStatusColor(status, true), alpha),
                     withAlpha(jobStatusColor(status, false), alpha)};
}

}  // namespace

QString jobTitleOrUntitled(const Json& job) {
    const QString title = textAt(job, "title").trimmed();
    if (title.isEmpty()) return tx("jobs.untitled_job");
    return labelOrUnknown(title);
}

QString jobPickerSubtitle(const Json& job) {
    QStringList parts;
    // Older rows kept a missing vehicle or property as the text "null".
    for (const char* key : {"client_name", "vehicle_info", "property_info"}) {
        const QString t = textAt(job, key);
        if (jobPlaceLabelCounts(t)) parts << t.trimmed();
    }
    return parts.join(QStringLiteral(" · "));
}

std::vector<Json> invoiceableJobs(const std::vector<Job>& jobs, const QSet<QString>& documentedJobIds) {
    std::vector<Json> out;
    for (const Job& job : jobs) {
        JobCaps caps;
        caps.status = job.status.toUpper();
        caps.refunded = job.refundedAt.has_value();
        if (!caps.invoiceGate().allowed) continue;
        if (documentedJobIds.contains(job.id)) continue;
        out.push_back(job.toMap());
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Json& a, const Json& b) { return textAt(a, "created_at") > textAt(b, "created_at"); });
    return out;
}

std::vector<Json> sortJobsForInvoice(std::vector<Json> jobs, const QString& sort) {
    const auto title = [](const Json& j) { return jobTitleOrUntitled(j).toLower(); };
    if (sort == QLatin1String("az"))
        std::stable_sort(jobs.begin(), jobs.end(), [&](const Json& a, const Json& b) { return title(a) < title(b); });
    else if (sort == QLatin1String("za"))
        std::stable_sort(jobs.begin(), jobs.end(), [&](const Json& a, const Json& b) { return title(a) > title(b); });
    else if (sort == QLatin1String("client"))
        std::stable_sort(jobs.begin(), jobs.end(), [](const Json& a, const Json& b) {
            return textAt(a, "client_name") < textAt(b, "client_name");
        });
    else
        std::stable_sort(jobs.begin(), jobs.end(), [](const Json& a, const Json& b) {
            return textAt(a, "created_at") > textAt(b, "created_at");
        });
    return jobs;
}

// ---------------------------------------------------------------------------

JobPickerEntry::JobPickerEntry(Json job, std::function<void()> onTap, QWidget* parent)
    : TappableSurface(new QWidget, std::move(onTap), {}, M::pickerRadius, parent), job_(std::move(job)) {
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
    rh->addWidget(chip, 0, Qt::AlignTop);
    subtitle_ = new AppText(jobPickerSubtitle(job_), AppTextStyles::hint().withColor(Palette::textSecondary()), 2, row);
    subtitle_->setVisible(!subtitle_->text().isEmpty());
    rh->addWidget(subtitle_, 1);
    v->addWidget(row);
    h->addWidget(texts, 1);
    const auto price = job_.find("price");
    const double amount = price != job_.end() && price->is_number() ? price->get<double>() : 0;
    price_ =
        new AppText(SettingsService::instance().invoiceSettings().formatMoney(amount),
                    AppTextStyles::bodyMediumStrong().withWeight(QFont::Bold).withColor(Palette::success()), 1, inner);
    h->addWidget(price_);
    h->addWidget(new IconView(QStringLiteral("chevron_right"), M::pickerChevron, Palette::textSecondary, inner));
    setObjectName(QStringLiteral("jobPickerEntry"));
    restyle();
}

QString JobPickerEntry::titleTextForTest() const { return title_->text(); }
QString JobPickerEntry::subtitleTextForTest() const { return subtitle_->text(); }
QString JobPickerEntry::priceTextForTest() const { return price_->text(); }
QString JobPickerEntry::statusTextForTest() const { return status_->text(); }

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

void JobPickerEntry::restyle() {
    const QString status = statusOf(job_);
    const QColor rest = Palette::border();
    const QColor hot = withAlpha(jobStatusColor(status), M::hoverBorderAlpha);
    setBackground(Palette::surface(), lerpColor(rest, hot, hoverMix_), 1 + (M::hoverBorderWidth - 1) * hoverMix_);
    if (shadow_) shadow_->update();
}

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
    hoverMove_->stop();
    const double goal = on ? 1 : 0;
    if (Motion::reduced()) {
        hoverMix_ = goal;
        restyle();
        return;
    }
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

RecordSelectionPage::Setup jobSelectionSetup(const InvoiceJobSelectionScreen::Deps& deps) {
    RecordSelectionPage::Setup setup;
    setup.title = tx("invoices.select_job");
    setup.objectName = QStringLiteral("invoiceJobSelection");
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

InvoiceJobSelectionScreen::InvoiceJobSelectionScreen(Deps deps, QWidget* parent)
    : RecordSelectionPage(std::nullopt, jobSelectionSetup(deps), parent), deps_(std::move(deps)) {
    rebuild();
    TableWatch* w = deps_.jobs.database().watchTables({QStringLiteral("jobs"), QStringLiteral("invoices")}).release();
    watch_.reset(w);
    connect(w, &TableWatch::changed, this, [this] {
        if (!closed()) detach(loadJobs(), this, QStringLiteral("InvoiceJobSelection"));
    });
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
    const int request = ++requests_;
    QPointer<InvoiceJobSelectionScreen> self(this);
    try {
        QCoro::Task<std::vector<Job>> listing = deps_.jobs.listJobs();
        const std::vector<Job> all = co_await std::move(listing);
        if (!self || closed()) co_return;
        QSet<QString> documented;
        try {
            QCoro::Task<QSet<QString>> reading = deps_.invoices.documentedJobIds();
            documented = co_await std::move(reading);
        } catch (...) {
            debugLog(QStringLiteral("Invoiced-job filter error: ") + errorText(std::current_exception()));
            documented.clear();
        }
        if (!self || closed()) co_return;
        std::vector<Json> jobs = invoiceableJobs(all, documented);
        QStringList unnamed;
        for (const Json& j : jobs)
            if (!textAt(j, "client_id").isEmpty() && textAt(j, "client_name").isEmpty())
                unnamed << textAt(j, "client_id");
        if (!unnamed.isEmpty()) {
            try {
                // Only the clients the list lacks a name for, in one read.
                QCoro::Task<std::vector<Client>> reading = deps_.clients.clientsByIds(std::move(unnamed));
                QHash<QString, QString> names;
                for (const Client& c : co_await std::move(reading)) names.insert(c.id, c.name);
                for (Json& j : jobs) {
                    const QString id = textAt(j, "client_id");
                    if (!id.isEmpty() && textAt(j, "client_name").isEmpty() && names.contains(id))
                        j["client_name"] = names.value(id).toStdString();
                }
            } catch (...) {
                debugLog(QStringLiteral("BUG-04: Client name batch fetch error: ") +
                         errorText(std::current_exception()));
            }
            if (!self || closed()) co_return;
        }
        if (request != requests_) co_return;
        jobs_ = std::move(jobs);
        finishLoading();
    } catch (...) {
        debugLog(QStringLiteral("InvoiceJobSelectionScreen load error: ") + errorText(std::current_exception()));
        if (!self || closed()) co_return;
        finishLoading();
    }
}

bool InvoiceJobSelectionScreen::fillList(QVBoxLayout* column, QWidget* content) {
    const SeciciArama& finder = search();
    std::vector<Json> matched;
    for (const Json& j : jobs_)
        if (finder.matches(textAt(j, "id")) || finder.matches(textAt(j, "client_id"))) matched.push_back(j);
    if (finder.isActive()) {
        const std::optional<QSet<QString>> found = finder.results();
        std::vector<Json> kept;
        for (const Json& j : matched) {
            const QString client = textAt(j, "client_id");
            if (found->contains(textAt(j, "id")) || (!client.isEmpty() && found->contains(client))) kept.push_back(j);
        }
        matched = std::move(kept);
    }
    shown_ = finder.rankItems(sortJobsForInvoice(std::move(matched), sort()), &jobPickerSearchFields);
    if (shown_.empty()) {
        addNote(column, content, QStringLiteral("search_off"), tx("invoices.no_jobs_hint"), tx("common.no_results"));
        return false;
    }
    for (const Json& j : shown_)
        addRow(column, new JobPickerEntry(
                           j, [this, j] { detach(openJob(j), this, QStringLiteral("InvoiceJobSelection")); }, content));
    return true;
}

QCoro::Task<void> InvoiceJobSelectionScreen::openJob(Json job) {
    const QString id = textAt(job, "id");
    if (id.isEmpty()) co_return;
    QPointer<InvoiceJobSelectionScreen> self(this);
    try {
        QCoro::Task<std::optional<Invoice>> finding = deps_.invoices.invoiceForJob(id);
        const std::optional<Invoice> existing = co_await std::move(finding);
        if (!self || closed()) co_return;
        if (existing) {
            showErrorToast(this, tx("invoices.job_already_invoiced"));
            co_return;
        }
    } catch (...) {
        debugLog(QStringLiteral("Check existing invoice error: ") + errorText(std::current_exception()));
        if (!self || closed()) co_return;
    }
    // The list holds the jobs in their list form; the invoice is made from the whole job.
    try {
        QCoro::Task<Json> reading = deps_.jobs.wholeJobMap(job);
        job = co_await std::move(reading);
    } catch (...) {
        debugLog(QStringLiteral("Whole job read error: ") + errorText(std::current_exception()));
    }
    if (!self || closed()) co_return;
    bool saved = false;
    if (deps_.openForm) {
        QCoro::Task<bool> opening = deps_.openForm(this, job);
        saved = co_await std::move(opening);
    } else if (deps_.router) {
        CreateInvoiceArgs args;
        args.job = job;
        QCoro::Task<std::optional<QVariant>> opening = CreateInvoiceScreen::open(*deps_.router, args);
        saved = (co_await std::move(opening)).has_value();
    }
    if (!self || closed() || !saved) co_return;
    if (deps_.done) {
        deps_.done();
    } else if (deps_.router && deps_.router->currentPage() == this) {
        deps_.router->pop(QVariant(true));
    }
}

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
