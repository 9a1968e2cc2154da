/*
 * Builds the widgets and page records that take a user from choosing a job to a created invoice
 * and, for a draft, on to sharing it. A page record carries a body closure that makes its widget
 * on demand; picking a job pushes the review page, and a successful create either closes the flow
 * or moves to the follow-up page. The job step, the review and the done widget throw away their
 * content and build it anew when their data changes, so pointers into that content last until the
 * next rebuild. Work that waits runs in coroutines, which hold widgets, states and the flow
 * through QPointer and test them again after waiting.
 */
#include "features/invoices/quick_invoice_pages.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/table_watch.h"
#include "features/forms/quick_form_controls.h"
#include "features/invoices/invoice_job_selection.h"
#include "features/lists/job_row_card.h"
#include "features/records/job_row.h"
#include "search/relevance.h"
#include "search/secici_arama.h"
#include "settings/settings_service.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/lists/search_input.h"
#include "ui/painted_control.h"
#include "ui/style/display_metrics.h"
#include "ui/style/invoice_form_style.h"
#include "ui/style/palette.h"
#include "ui/style/sheet_metrics.h"
#include "ui/style/sheet_palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace qw {

namespace Q = QuickInvoiceMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Gives an empty string when the key is missing or its value is not a string, so a JSON null or
// number reads the same as no entry. The done page relies on this for an invoice without a number
// or an e-mail address.
QString textAt(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

// The layout is installed on w, which then owns it. Margins are set explicitly, zero by default,
// because Qt would otherwise apply the style's own margins.
QVBoxLayout* vbox(QWidget* w, int spacing, QMargins margins = {}) {
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(margins);
    v->setSpacing(spacing);
    return v;
}

QHBoxLayout* hbox(QWidget* w, int spacing) {
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    return h;
}

TextStyle valueStyle() {
    TextStyle s = AppTextStyles::bodyMedium();
    s.size = Q::valueSize;
    s.weight = QFont::Medium;
    return s.withColor(Palette::textPrimary());
}

TextStyle mutedSmall() { return AppTextStyles::bodySmall().withColor(Palette::textSecondary()); }

// A frosted card with a layout of its own.
CardFrame* card(QWidget* parent, QVBoxLayout** inner, QMargins pad, int spacing) {
    // Two results come back: the frame, which the caller has to place in its own layout, and
    // through inner the layout that takes the card's rows.
    auto* frame = new CardFrame(Palette::frostFill, Palette::frostBorder, Q::cardRadius, parent);
    *inner = vbox(frame, spacing, pad);
    return frame;
}

// The fields the ranking in QuickInvoiceJobStep::rebuild compares with the query: client name
// first, then the job title's label, plus the date.
RelevanceDescriptor jobSearchRecord(const Job& job) {
    RelevanceDescriptor d;
    d.title = job.clientName;
    d.subtitle = jobTitleLabel(job.title);
    d.date = jobPickerStamp(job);
    return d;
}

QWidget* caption(const QString& text, QWidget* parent) {
    auto* t = new AppText(text, AppTextStyles::bodyMediumSecondary(), 0, parent);
    t->setAlignment(Qt::AlignHCenter);
    return t;
}

}  // namespace

QString quickInvoiceQuantityText(double quantity) {
    // The tolerance absorbs floating-point noise, so 2.9999999999 prints as "3". Other values go
    // to tenths with halves away from zero: 2.25 gives 22.5, then 23, then "2.3". A value such as
    // 2.04 is not whole and keeps its decimal, "2.0".
    if (std::abs(quantity - std::round(quantity)) < 1e-9) return QString::number(qint64(std::llround(quantity)));
    return QString::number(std::round(quantity * 10) / 10, 'f', 1);
}

// ---------------------------------------------------------------------------

QuickInvoiceInfoRow::QuickInvoiceInfoRow(const QString& icon, const QString& label, const QString& value,
                                         QWidget* parent)
    : QWidget(parent) {
    auto* h = hbox(this, Spacing::sm);
    h->addWidget(new IconView(icon, Q::rowIcon, Palette::textSecondary, this), 0, Qt::AlignTop);
    auto* texts = new QWidget(this);
    auto* v = vbox(texts, 0);
    v->addWidget(new AppText(label, mutedSmall(), 2, texts));
    value_ = new AppText(value, valueStyle(), 4, texts);
    v->addWidget(value_);
    h->addWidget(texts, 1);
}

QString QuickInvoiceInfoRow::valueTextForTest() const { return value_->text(); }

QuickInvoiceHeaderCard::QuickInvoiceHeaderCard(const QuickInvoiceDraft& draft, QWidget* parent) : QWidget(parent) {
    auto* outer = vbox(this, 0);
    QVBoxLayout* v = nullptr;
    // card() sets v during this call, so rows can be added only after it.
    outer->addWidget(card(this, &v, QMargins(Q::cardPad, Q::cardPad, Q::cardPad, Q::cardPad), Spacing::md));
    // Created without a parent; adding it to v below hands it to the card's frame, which then owns
    // it.
    auto* top = new QWidget;
    auto* h = hbox(top, Spacing::sm);
    h->addWidget(new IconView(QStringLiteral("tag"), Q::headerIcon, Palette::textSecondary, top));
    h->addWidget(new AppText(draft.number, valueStyle().withWeight(QFont::DemiBold), 2, top), 1);
    v->addWidget(top);
    // Rows with nothing to show are left out, so the card holds none, one or two of them, with the
    // client before the job.
    if (!draft.client.name.isEmpty())
        v->addWidget(new QuickInvoiceInfoRow(QStringLiteral("people"), tx("common.client"), draft.client.name));
    if (!draft.serviceDescription.isEmpty())
        v->addWidget(new QuickInvoiceInfoRow(QStringLiteral("work"), tx("jobs.title"), draft.serviceDescription));
}

QList<QuickInvoiceInfoRow*> QuickInvoiceHeaderCard::rowsForTest() const { return findChildren<QuickInvoiceInfoRow*>(); }

QuickInvoiceLinesCard::QuickInvoiceLinesCard(const QList<InvoiceLineItem>& lines, const InvoiceSettings& settings,
                                             QWidget* parent)
    : QWidget(parent) {
    auto* outer = vbox(this, 0);
    QVBoxLayout* v = nullptr;
    outer->addWidget(card(this, &v, QMargins(Q::cardPad, Q::linesPadV, Q::cardPad, Q::linesPadV), 0));
    bool first = true;
    for (const InvoiceLineItem& line : lines) {
        // The divider goes before every line but the first, so three lines get two dividers and
        // none at the top or bottom edge.
        if (!first) {
            auto* divider = new CardFrame(SheetPalette::hairline, SheetPalette::hairline, 0);
            divider->setFixedHeight(1);
            v->addWidget(divider);
        }
        first = false;
        auto* row = new QWidget;
        auto* h = hbox(row, Spacing::md);
        h->setContentsMargins(0, Spacing::md, 0, Spacing::md);
        auto* texts = new QWidget(row);
        auto* tv = vbox(texts, Spacing::xxs);
        tv->addWidget(new AppText(line.description, valueStyle(), 4, texts));
        // The quantity here is the rounded display text, so a quantity of 1.25 reads "1.3".
        const QString detail = quickInvoiceQuantityText(line.quantity) + QLatin1Char(' ') + tx("common.qty") +
                               QStringLiteral(" × ") + settings.formatMoney(line.unitPrice);
        details_ << detail;
        TextStyle small = mutedSmall();
        small.size = Q::detailSize;
        tv->addWidget(new AppText(detail, small, 2, texts));
        h->addWidget(texts, 1);
        // The amount is the line's own lineTotal, not a product of the figures in the detail text,
        // whose quantity may be rounded.
        auto* total = new AppText(settings.formatMoney(line.lineTotal), valueStyle(), 2, row);
        total->setAlignment(Qt::AlignRight | Qt::AlignTop);
        h->addWidget(total, 0, Qt::AlignTop);
        v->addWidget(row);
    }
}

QuickInvoiceTotalRow::QuickInvoiceTotalRow(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent) {
    auto* h = hbox(this, Spacing::md);
    h->addWidget(new AppText(label, AppTextStyles::bodyMedium().withColor(Palette::textSecondary()), 2, this), 1);
    auto* v = new AppText(value, valueStyle(), 2, this);
    v->setAlignment(Qt::AlignRight);
    h->addWidget(v);
}

QuickInvoiceTotalsCard::QuickInvoiceTotalsCard(const QuickInvoiceDraft& draft, const InvoiceSettings& settings,
                                               QWidget* parent)
    : QWidget(parent) {
    auto* outer = vbox(this, 0);
    QVBoxLayout* v = nullptr;
    outer->addWidget(card(this, &v, QMargins(Q::cardPad, Q::cardPad, Q::cardPad, Q::cardPad), Spacing::sm));
    // Subtotal, tax and total are printed as the draft holds them; nothing is added up here, so a
    // change in the arithmetic belongs where the draft is made.
    v->addWidget(new QuickInvoiceTotalRow(tx("common.subtotal"), settings.formatMoney(draft.subtotal)));
    v->addWidget(new QuickInvoiceTotalRow(tx("invoices.tax"), settings.formatMoney(draft.taxAmount)));
    QColor tint = Palette::primary();
    tint.setAlphaF(Q::totalBoxTint);
    // One translucent colour fills both slots of the role, and the role serves as fill and border
    // alike, so the box shows no separate outline colour.
    const ColorRole boxRole{"quickInvoiceTotal", tint, tint};
    auto* box = new CardFrame(boxRole, boxRole, Q::totalBoxRadius);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(Q::totalBoxPadH, Q::totalBoxPadV, Q::totalBoxPadH, Q::totalBoxPadV);
    // Label and amount have the same stretch, so they share the width of the box equally.
    h->addWidget(new AppText(tx("invoices.total"), AppTextStyles::titleMedium(), 1, box), 1);
    total_ =
        new AppText(settings.formatMoney(draft.total), AppTextStyles::headlineSmall().withWeight(QFont::Bold), 1, box);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(total_, 1);
    v->addWidget(box);
}

QString QuickInvoiceTotalsCard::totalTextForTest() const { return total_->text(); }

// ---------------------------------------------------------------------------

class QuickInvoiceSegment : public PaintedControl {
public:
    // One tappable part of the status choice. It does not change its own selection on a tap: the
    // callback leads to QuickInvoiceStatusChoice::choose, which sets the state of all segments
    // together.
    QuickInvoiceSegment(const QString& label, std::function<void()> onTap, QWidget* parent) : PaintedControl(parent) {
        setOnTap(std::move(onTap));
        setAccessibleName(label);
        setMinimumHeight(Q::choiceHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(Spacing::sm, 0, Spacing::sm, 0);
        label_ = new AppText(label, AppTextStyles::caption(), 1, this);
        label_->setAlignment(Qt::AlignCenter);
        h->addWidget(label_);
    }
    // Selection shows in two places, the label's colour and the painted fill. The label is
    // restyled here, while the fill needs update() because paintBox reads selected_ only when it
    // next paints.
    void setSelected(bool on) {
        selected_ = on;
        label_->setStyle(AppTextStyles::caption().withColor(on ? Palette::onAccent() : Palette::textSecondary()));
        update();
    }
    bool selected() const { return selected_; }

protected:
    // The frame's radius less the padding between frame and segment, so that the inner corners run
    // parallel to the outer ones. paintBox uses the same figure, and the two have to stay equal.
    CornerRadii boxRadius() const override { return CornerRadii::all(Q::choiceRadius - Q::choicePad); }
    void paintBox(QPainter& p, const QRectF& box) override {
        // An unselected segment paints nothing and lets the shared frame behind it show through.
        if (!selected_) return;
        p.setPen(Qt::NoPen);
        p.setBrush(brandGradient(box));
        const double r = Q::choiceRadius - Q::choicePad;
        p.drawRoundedRect(box, r, r);
    }

private:
    AppText* label_;
    bool selected_ = false;
};

QuickInvoiceStatusChoice::QuickInvoiceStatusChoice(const QString& status, std::function<void(const QString&)> onChange,
                                                   QWidget* parent)
    : QWidget(parent), status_(status), onChange_(std::move(onChange)) {
    auto* outer = vbox(this, 0);
    auto* frame = new CardFrame(Palette::frostFill, Palette::frostBorder, Q::choiceRadius, this);
    auto* h = new QHBoxLayout(frame);
    h->setContentsMargins(Q::choicePad, Q::choicePad, Q::choicePad, Q::choicePad);
    h->setSpacing(Q::choicePad);
    const std::pair<const char*, const char*> entries[] = {
        {"draft", "invoices.status_draft"}, {"sent", "invoices.status_sent"}, {"paid", "invoices.status_paid"}};
    // The initial status is applied directly to the segments, without calling onChange_. A status
    // outside these three would leave all of them unfilled.
    for (const auto& [value, key] : entries) {
        // Copied into the tap callback below, because the callback runs long after this loop
        // variable is gone.
        const QString v = QString::fromLatin1(value);
        auto* segment = new QuickInvoiceSegment(
            tx(key), [this, v] { choose(v); }, frame);
        // choose() and segmentsForTest() read the status back from this property, so its name has
        // to match in all three places.
        segment->setProperty("status", v);
        segment->setSelected(v == status_);
        segments_ << segment;
        h->addWidget(segment, 1);
    }
    outer->addWidget(frame);
}

// Updates its own state before telling the listener, so that a listener asking for status() sees
// the new value. There is no check for an unchanged status: tapping the filled segment reports it
// again. The listener may cause QuickInvoiceReview to rebuild, which drops this widget; that is
// why the review uses deleteLater and does not delete at once.
void QuickInvoiceStatusChoice::choose(const QString& status) {
    status_ = status;
    for (QuickInvoiceSegment* s : segments_) s->setSelected(s->property("status").toString() == status);
    if (onChange_) onChange_(status);
}

QList<std::pair<QString, bool>> QuickInvoiceStatusChoice::segmentsForTest() const {
    QList<std::pair<QString, bool>> out;
    for (QuickInvoiceSegment* s : segments_) out << std::make_pair(s->property("status").toString(), s->selected());
    return out;
}

// ---------------------------------------------------------------------------

std::vector<Job> quickInvoiceJobs(std::vector<Job> jobs, const QSet<QString>& documentedJobIds) {
    // Status is compared in upper case, so "active" and "Active" both pass, while any status other
    // than pending or active is dropped. An open job is dropped as well once its id is among the
    // documented ones. An empty id set therefore filters by status alone.
    std::erase_if(jobs, [&documentedJobIds](const Job& j) {
        const QString s = j.status.toUpper();
        return (s != u"PENDING" && s != u"ACTIVE") || documentedJobIds.contains(j.id);
    });
    return sortJobsForInvoice(std::move(jobs), QStringLiteral("recent"));
}

QuickInvoiceJobStep::QuickInvoiceJobStep(QuickInvoiceDeps deps, std::optional<QString> clientId, JobPickerScope scope,
                                         std::function<void(const Json&)> onPick, std::function<void()> onNewJob,
                                         QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), clientId_(std::move(clientId)), onPick_(std::move(onPick)) {
    setObjectName(QStringLiteral("quickInvoiceJobStep"));
    // With a client preset every listed job is that client's: its name would match them all.
    const bool presetClient = clientId_.has_value();
    // search_ has to exist before the first rebuild() below, which asks it whether a search is
    // active.
    search_ = std::make_unique<SeciciArama>(
        [scope, presetClient](const QString& query) {
            return presetClient ? searchJobIds(scope, query) : searchJobAndClientIds(scope, query);
        },
        [this] {
            // The search reports back through this callback, which is how new results reach the
            // list after setQuery().
            if (!closed_) rebuild();
        },
        QStringList{QStringLiteral("jobs"), QStringLiteral("clients")}, tableChangeSubscriber(deps_.jobs.database()));
    auto* v = vbox(this, Spacing::md);
    SearchInput::Options so;
    so.onChanged = [this](const QString& t) { setQuery(t); };
    so.onClear = [this] { setQuery(QString()); };
    v->addWidget(new SearchInput(so, this));
    auto* host = new QWidget(this);
    list_ = vbox(host, 0);
    v->addWidget(host);
    v->addWidget(new QuickAddLaterButton(QStringLiteral("add"), tx("jobs.new_job"), std::move(onNewJob), true, this));
    // jobs_ is still unset here, so this shows the spinner until the first load ends.
    rebuild();

    // Invoices are watched along with jobs because a new or removed document changes which jobs
    // may be offered, even when no job row has changed.
    watch_ = deps_.jobs.database().watchTables({QStringLiteral("jobs"), QStringLiteral("invoices")});
    connect(watch_.get(), &TableWatch::changed, this, [this] {
        if (!closed_) detach(loadJobs(), this, QStringLiteral("QuickInvoiceJobs"));
    });
    // Started after the signal is connected, so that a change reported straight away is not lost.
    watch_->listen();
    detach(loadJobs(), this, QStringLiteral("QuickInvoiceJobs"));
}

QuickInvoiceJobStep::~QuickInvoiceJobStep() {
    // Set before cancelling and closing, so that a callback either of them might trigger finds the
    // step closed and does not rebuild a widget being destroyed.
    closed_ = true;
    if (watch_) watch_->cancel();
    if (search_) search_->close();
}

// Reads the jobs, then the ids of documented jobs, and publishes the filtered list in one step.
// Loads may overlap, since each table change starts another without stopping the one under way;
// the request number decides which may write jobs_.
QCoro::Task<void> QuickInvoiceJobStep::loadJobs() {
    const int request = ++requests_;
    // The widget can be destroyed while a read is awaited. After each wait self is tested first,
    // because closed_ and requests_ are members and may not be touched once the widget is gone.
    QPointer<QuickInvoiceJobStep> self(this);
    try {
        std::vector<Job> all;
        if (clientId_) {
            QCoro::Task<std::vector<Job>> listing = deps_.jobs.jobsForClient(*clientId_);
            all = co_await std::move(listing);
        } else {
            QCoro::Task<std::vector<Job>> listing = deps_.jobs.listJobs();
            all = co_await std::move(listing);
        }
        if (!self || closed_) co_return;
        QSet<QString> documented;
        // This read has its own handler so that its failure does not lose the jobs already
        // fetched. The list then goes up without the document filter and may offer jobs that
        // already have an invoice.
        try {
            QCoro::Task<QSet<QString>> reading = deps_.invoices.documentedJobIds();
            documented = co_await std::move(reading);
        } catch (...) {
            debugLog(QStringLiteral("Quick invoice: invoiced-job filter failed: ") +
                     errorText(std::current_exception()));
            documented.clear();
        }
        // If load 1 is still waiting when a table change starts load 2, requests_ becomes 2; load
        // 1 comes back with request 1 and stops here, so older data cannot overwrite newer.
        if (!self || closed_ || request != requests_) co_return;
        jobs_ = quickInvoiceJobs(std::move(all), documented);
        rebuild();
    } catch (...) {
        debugLog(QStringLiteral("Quick invoice job load error: ") + errorText(std::current_exception()));
        if (!self || closed_ || request != requests_) co_return;
        // A failed reload leaves the list already on screen as it is. Only when nothing has been
        // loaded yet is an empty list set, which ends the spinner and shows the hint.
        if (!jobs_) {
            jobs_ = std::vector<Job>{};
            rebuild();
        }
    }
}

// The job is taken by value because a reload during the wait may clear shown_ and delete the tile
// it came from. picking_ makes further taps do nothing until the read has ended, so a double tap
// opens one review page.
QCoro::Task<void> QuickInvoiceJobStep::pick(Job picked) {
    if (picking_ || !onPick_) co_return;
    QPointer<QuickInvoiceJobStep> self(this);
    picking_ = true;
    // The list holds the jobs in their list form; the invoice is made from the whole job.
    Json job = picked.toMap();
    // A failed read does not stop the pick: job still holds the map made from the list form, and
    // that is passed on.
    try {
        QCoro::Task<Json> reading = deps_.jobs.wholeJobMap(job);
        job = co_await std::move(reading);
    } catch (...) {
        debugLog(QStringLiteral("Quick invoice: whole job read failed: ") + errorText(std::current_exception()));
    }
    if (!self || closed_) co_return;
    // Cleared before the callback, so that another job can be picked if the user returns to this
    // step.
    picking_ = false;
    onPick_(job);
}

// Does not touch the list itself; the rebuild comes from the callback given to search_ in the
// constructor.
void QuickInvoiceJobStep::setQuery(const QString& query) {
    search_->setQuery(query);
    detach(search_->search(), this, QStringLiteral("QuickInvoiceJobs"));
}

void QuickInvoiceJobStep::rebuild() {
    // The old content is hidden at once but deleted later, since a rebuild may be running inside
    // an event of one of its own children.
    if (content_) {
        list_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // These pointers refer to tiles in the content just dropped and must not outlive it.
    tiles_.clear();
    shown_.clear();
    auto* content = new QWidget;
    auto* v = vbox(content, SheetMetrics::quickPickerRowGap);
    if (!jobs_) {
        v->addWidget(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke, content), 0, Qt::AlignCenter);
    } else {
        // Without a search the list stops at Q::jobsWithoutSearch entries, taken from the front of
        // the sorted jobs. Search matches are not capped here.
        if (!search_->isActive()) {
            for (const Job& j : *jobs_) {
                if (int(shown_.size()) >= Q::jobsWithoutSearch) break;
                shown_.push_back(j);
            }
        } else {
            // One set can hold job ids and client ids together, so a job matches by its own id or
            // by its client's. With no results available the set is empty and nothing matches.
            const QSet<QString> found = search_->results().value_or(QSet<QString>());
            std::vector<Job> matched;
            for (const Job& j : *jobs_) {
                // A job without a client gives an empty string, which is skipped below so that it
                // is never looked up in the set.
                const QString client = j.clientId.value_or(QString());
                if (found.contains(j.id) || (!client.isEmpty() && found.contains(client))) matched.push_back(j);
            }
            shown_ = search_->rankItems(matched, &jobSearchRecord);
        }
        // The same hint serves an empty job list and a search without matches.
        if (shown_.empty()) v->addWidget(caption(tx("invoices.no_jobs_hint"), content));
        for (const Job& j : shown_) {
            QVariantMap row;
            row[QStringLiteral("title")] = j.title;
            row[QStringLiteral("client_name")] = j.clientName;
            // The callback keeps its own copy of the job, because shown_ is emptied on the next
            // rebuild.
            auto* tile = new CompactJobTile(
                row, [this, j] { detach(pick(j), this, QStringLiteral("QuickInvoiceJobs")); }, content);
            tiles_ << tile;
            v->addWidget(tile);
        }
    }
    content_ = content;
    list_->addWidget(content);
    updateGeometry();
}

// ---------------------------------------------------------------------------

QuickInvoiceReview::QuickInvoiceReview(QuickInvoiceSheetState* state, std::function<void()> onCreate, QWidget* parent)
    : QWidget(parent), state_(state), onCreate_(std::move(onCreate)) {
    setObjectName(QStringLiteral("quickInvoiceReview"));
    layout_ = vbox(this, 0);
    // Every change of the state rebuilds the whole review, so the cards returned by the accessors
    // should be fetched again after a change.
    connect(state, &QuickInvoiceSheetState::changed, this, &QuickInvoiceReview::rebuild);
    rebuild();
}

QString QuickInvoiceReview::foldLabelForTest() const { return fold_ ? fold_->accessibleName() : QString(); }

void QuickInvoiceReview::tapFold() {
    if (!state_) return;
    if (state_->collapsed())
        state_->undo();
    else
        state_->fold();
}

void QuickInvoiceReview::tapCreate() {
    // Checked here as well as in rebuild(), which leaves the button out while saving, so a direct
    // call cannot start a second create either.
    if (state_ && !state_->saving() && onCreate_) onCreate_();
}

void QuickInvoiceReview::rebuild() {
    if (content_) {
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // All of these point into the old content. They stay null if the spinner is shown, and fold_
    // and create_ also stay null when their buttons are not offered.
    choice_ = nullptr;
    lines_ = nullptr;
    header_ = nullptr;
    totals_ = nullptr;
    fold_ = nullptr;
    create_ = nullptr;
    auto* content = new QWidget;
    auto* v = vbox(content, Spacing::md);
    // No draft yet means the state is still preparing it; its changed signal brings the next
    // rebuild.
    if (!state_ || !state_->draft()) {
        v->addWidget(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke, content), 0, Qt::AlignCenter);
    } else {
        const QuickInvoiceDraft& draft = *state_->draft();
        const InvoiceSettings settings = SettingsService::instance().invoiceSettings();
        header_ = new QuickInvoiceHeaderCard(draft, content);
        v->addWidget(header_);
        // One button serves both directions: folding the lines, or undoing that when they are
        // already folded. tapFold() makes the same choice from the state at the time of the tap.
        if (canOfferServiceCollapse(state_->collapsed(), draft)) {
            const bool folded = state_->collapsed();
            fold_ = new QuickAddLaterButton(
                folded ? QStringLiteral("undo") : QStringLiteral("handyman"),
                tx(folded ? "invoices.collapse_undo" : "invoices.collapse_to_service"), [this] { tapFold(); }, false,
                content);
            v->addWidget(fold_);
        }
        lines_ = new QuickInvoiceLinesCard(draft.lines, settings, content);
        v->addWidget(lines_);
        totals_ = new QuickInvoiceTotalsCard(draft, settings, content);
        v->addWidget(totals_);
        // The callback holds the state weakly, so a choice made after the state is gone is
        // ignored.
        QPointer<QuickInvoiceSheetState> state = state_;
        choice_ = new QuickInvoiceStatusChoice(
            state_->status(),
            [state](const QString& s) {
                if (state) state->setStatus(s);
            },
            content);
        v->addWidget(choice_);
        // "sent" and "paid" share one explanation; "draft" has its own.
        v->addWidget(
            caption(tx(state_->status() == u"draft" ? "invoices.status_effect_draft" : "invoices.status_effect_done"),
                    content));
        // While saving, an empty strip takes the place of the button, so nothing can be tapped and
        // some of its room is kept.
        if (!state_->saving()) {
            create_ = new QuickAddChoiceButton(
                QStringLiteral("check"), tx("quick_add.create"), [this] { tapCreate(); }, content);
            v->addWidget(create_);
        } else {
            auto* room = new QWidget(content);
            room->setFixedHeight(Q::choiceHeight);
            v->addWidget(room);
        }
    }
    content_ = content;
    layout_->addWidget(content);
    updateGeometry();
}

// ---------------------------------------------------------------------------

QuickInvoiceDone::QuickInvoiceDone(QuickInvoiceFollowUpState* state, std::function<void()> closeSheet, QWidget* parent)
    : QWidget(parent), state_(state), close_(std::move(closeSheet)) {
    setObjectName(QStringLiteral("quickInvoiceDone"));
    layout_ = vbox(this, 0);
    connect(state, &QuickInvoiceFollowUpState::changed, this, &QuickInvoiceDone::rebuild);
    rebuild();
}

QStringList QuickInvoiceDone::buttonLabelsForTest() const {
    QStringList out;
    if (!content_) return out;
    // Searches the current content rather than the whole widget, because content dropped by a
    // rebuild may still be a child waiting for deletion. Choice buttons are listed first, then the
    // later ones.
    for (auto* b : content_->findChildren<QuickAddChoiceButton*>()) out << b->accessibleName();
    for (auto* b : content_->findChildren<QuickAddLaterButton*>()) out << b->accessibleName();
    return out;
}

void QuickInvoiceDone::tapEmail() {
    if (!state_) return;
    detach(
        [](QPointer<QuickInvoiceFollowUpState> state, std::function<void()> close) -> QCoro::Task<void> {
            if (!state) co_return;
            QCoro::Task<bool> running = state->shareOrEmail(true);
            // The sheet closes only when the call reports true; otherwise it stays open and the
            // user can try again.
            if (co_await std::move(running) && close) close();
        }(state_, close_),
        state_, QStringLiteral("QuickInvoiceDone"));
}

void QuickInvoiceDone::tapShare() {
    if (!state_) return;
    // Parameters rather than captures, for the same lifetime reason as in tapEmail().
    detach(
        [](QPointer<QuickInvoiceFollowUpState> state, std::function<void()> close) -> QCoro::Task<void> {
            if (!state) co_return;
            QCoro::Task<bool> running = state->shareOrEmail(false);
            if (co_await std::move(running) && close) close();
        }(state_, close_),
        state_, QStringLiteral("QuickInvoiceDone"));
}

void QuickInvoiceDone::rebuild() {
    if (content_) {
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    auto* content = new QWidget;
    auto* v = vbox(content, Spacing::md);
    // While the state is busy the buttons give way to an empty strip, so a second share or e-mail
    // cannot be started from here.
    if (!state_ || state_->busy()) {
        auto* room = new QWidget(content);
        room->setFixedHeight(Q::choiceHeight);
        v->addWidget(room);
    } else {
        // An address of blanks alone counts as none, which leaves just the share button.
        if (!state_->clientEmail().trimmed().isEmpty())
            v->addWidget(new QuickAddChoiceButton(
                QStringLiteral("email"), state_->clientEmail(), [this] { tapEmail(); }, content));
        v->addWidget(new QuickAddLaterButton(
            QStringLiteral("share"), tx("common.share_pdf"), [this] { tapShare(); }, true, content));
    }
    content_ = content;
    layout_->addWidget(content);
    updateGeometry();
}

// ---------------------------------------------------------------------------

QuickAddPage quickInvoiceJobPage(QuickAddFlow* flow, QuickInvoiceDeps deps, std::optional<QString> clientId,
                                 std::function<void()> onNewJob, JobPickerScope scope) {
    QPointer<QuickAddFlow> f(flow);
    QuickAddPage page;
    page.icon = QStringLiteral("receipt");
    page.title = tx("invoices.select_job");
    page.subtitle = tx("quick_add.only_active_jobs");
    // Captures copies, because the flow calls this after the function has returned. The flow
    // itself is held weakly, as the closure is stored in a page belonging to that flow.
    page.body = [f, deps, clientId, onNewJob, scope]() -> QWidget* {
        return new QuickInvoiceJobStep(
            deps, clientId, scope,
            [f, deps](const Json& job) {
                if (f) f->push(createInvoiceSheet(f, deps, job));
            },
            onNewJob);
    };
    return page;
}

QuickAddPage createInvoiceSheet(QuickAddFlow* flow, QuickInvoiceDeps deps, Json job) {
    QPointer<QuickAddFlow> f(flow);
    QuickAddPage page;
    page.icon = QStringLiteral("receipt");
    page.title = tx("invoices.create");
    // One state per page, however often the body is built anew.
    auto holder = std::make_shared<QPointer<QuickInvoiceSheetState>>();
    page.body = [f, deps, job, holder]() -> QWidget* {
        auto* body = new QWidget;
        // On the first build this creates the state and starts prepare(). Later builds of the same
        // page find it in the holder, so the draft, the folding and the chosen status carry over
        // and nothing is prepared twice. The holder is weak: if the state has been destroyed, a
        // new one is made.
        if (!*holder) {
            *holder = new QuickInvoiceSheetState(job, deps, body, f.data());
            detach((*holder)->prepare(), holder->data(), QStringLiteral("QuickInvoice"));
        }
        QuickInvoiceSheetState* state = *holder;
        // Each build makes a new body, so a state that is reused has to be pointed at the current
        // one.
        state->setContext(body);
        auto* v = vbox(body, 0);
        const auto onCreate = [f, deps, state = QPointer<QuickInvoiceSheetState>(state)] {
            if (!state) return;
            detach(
                [](QPointer<QuickAddFlow> f, QuickInvoiceDeps deps,
                   QPointer<QuickInvoiceSheetState> state) -> QCoro::Task<void> {
                    QCoro::Task<QuickInvoiceOutcome> creating = state->create();
                    const QuickInvoiceOutcome outcome = co_await std::move(creating);
                    // State and flow may both have gone during the wait. Any outcome but created
                    // leaves the review page open as it is.
                    if (!state || !f || outcome != QuickInvoiceOutcome::created) co_return;
                    // An invoice created as sent or paid ends the flow here; a draft goes on to
                    // the done page.
                    if (state->status() != u"draft") {
                        f->close();
                        co_return;
                    }
                    // A copy, so the values stay valid while the page that uses this state is
                    // being replaced. If it has no "client_email" text, the done page offers no
                    // e-mail button.
                    const Json map = state->createdMap();
                    f->dropAndReplace(
                        quickInvoiceDonePage(f, deps, textAt(map, "client_email"), map, state->createdId()), 2);
                }(f, deps, state),
                state, QStringLiteral("QuickInvoice"));
        };
        v->addWidget(new QuickInvoiceReview(state, onCreate, body));
        return body;
    };
    return page;
}

QCoro::Task<void> showCreateInvoiceFlow(QWidget* context, Json job, QuickInvoiceDeps deps) {
    // Without a context there is nowhere to show a sheet, so the task completes at once.
    if (!context) co_return;
    // The review page needs the flow it lives in, so the flow starts on a placeholder.
    QuickAddPage placeholder;
    placeholder.icon = QStringLiteral("receipt");
    placeholder.title = tx("invoices.create");
    placeholder.body = [] { return new QWidget; };
    QPointer<QuickAddFlow> flow(new QuickAddFlow(std::move(placeholder), context));
    // Has to come before the sheet is shown, so that the user sees the review and not the empty
    // placeholder.
    flow->replacePage(createInvoiceSheet(flow, std::move(deps), std::move(job)));
    QCoro::Task<std::optional<QVariant>> shown = showAnimatedBottomSheet(context, flow->current(), true, flow);
    co_await std::move(shown);
    // Waiting lasts as long as the sheet is open, and the flow may have been destroyed meanwhile;
    // hence the check.
    if (flow) flow->deleteLater();
}

QuickAddPage quickInvoiceDonePage(QuickAddFlow* flow, QuickInvoiceDeps deps, QString clientEmail, Json invoiceMap,
                                  QString invoiceId) {
    QPointer<QuickAddFlow> f(flow);
    QuickAddPage page;
    page.icon = QStringLiteral("share");
    page.title = tx("common.share_pdf");
    const QString number = textAt(invoiceMap, "invoice_no");
    if (!number.isEmpty()) page.subtitle = number;
    // The invoice already exists when this page appears, so there is no way back to the form that
    // created it.
    page.hideBack = true;
    // Keeps one follow-up state across rebuilt bodies, in the same way as createInvoiceSheet().
    auto holder = std::make_shared<QPointer<QuickInvoiceFollowUpState>>();
    page.body = [f, deps, clientEmail, invoiceMap, invoiceId, holder]() -> QWidget* {
        auto* body = new QWidget;
        if (!*holder) *holder = new QuickInvoiceFollowUpState(invoiceId, invoiceMap, clientEmail, deps, body, f.data());
        (*holder)->setContext(body);
        auto* v = vbox(body, 0);
        v->addWidget(new QuickInvoiceDone(*holder, [f] {
            if (f) f->close();
        }));
        return body;
    };
    return page;
}

}  // namespace qw
