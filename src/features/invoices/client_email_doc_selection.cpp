/*
 * Lets the user pick one of a client's invoices or jobs and sends it by e-mail. The constructor
 * builds the widgets and starts load(), which fills items_ with entries from one of two static
 * loaders. From then on rebuild() is the one place that derives shownEntries_ and the visible view
 * from items_, loading_ and the search. Entries hold only what a row shows plus a loader, so the
 * full document map is made after a tap, in sendEntry(). The picker's signals drive the cover and
 * end in finished(), on which open() closes the route and hands back the result.
 */
#include "features/invoices/client_email_doc_selection.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/state_error.h"
#include "core/translations.h"
#include "features/records/invoice_figures.h"
#include "features/records/invoice_status_color.h"
#include "features/records/job_row.h"
#include "features/records/job_status.h"
#include "search/relevance.h"
#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/lists/row_list_view.h"
#include "ui/lists/search_input.h"
#include "ui/painted_control.h"
#include "ui/style/client_detail_style.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace qw {

namespace CM = ClientDetailMetrics;
namespace CP = ClientDetailPalette;

namespace {

constexpr qint64 kInvoiceRowLimit = 200;
// Compared with the whole of internalNotes, so a note that merely contains this text does not
// count.
const QString kPosNote = QStringLiteral("__pos__");

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Both theme variants get the same alpha, so the tint still follows the theme. An alpha of 0 gives
// a role that paints nothing.
ColorRole tint(const ColorRole& color, double alpha) {
    return ColorRole{"emailDocTint", withAlpha(color.dark, alpha), withAlpha(color.light, alpha)};
}

// A row of the chooser: the document icon on the entry's colour, the title (two lines at
// most) and date, the amount in a green pill.
class EmailDocEntryTile : public PaintedControl {
public:
    EmailDocEntryTile(const EmailDocEntry& entry, std::function<void()> onTap) {
        setObjectName(QStringLiteral("emailDocEntryTile"));
        // Tiles share one object name; the record id tells them apart.
        setProperty("entryId", entry.id());
        // Makes Qt repaint the tile when the pointer enters or leaves; paintBox() reads
        // underMouse() and would otherwise show a stale background.
        setAttribute(Qt::WA_Hover);
        setOnTap(std::move(onTap));
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(CM::emailTilePad, CM::emailTilePad, CM::emailTilePad, CM::emailTilePad);
        h->setSpacing(Spacing::md);
        auto* icon = new IconView(QStringLiteral("receipt_long"), IconSize::lg, entry.color, this);
        icon->setBox(CM::emailIconBox, tint(entry.color, 0.12), Radius::card);
        h->addWidget(icon);
        auto* texts = new QWidget(this);
        auto* v = new QVBoxLayout(texts);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(Spacing::xxs);
        // The stretches above and below keep the texts centred in height, whether there are two of
        // them or only a title.
        v->addStretch(1);
        title_ = new AppText(entry.title, AppTextStyles::bodyMediumStrong(), 2, texts);
        v->addWidget(title_);
        if (!entry.subtitle.isEmpty())
            v->addWidget(
                new AppText(entry.subtitle, AppTextStyles::caption().withColor(Palette::textSecondary()), 1, texts));
        v->addStretch(1);
        h->addWidget(texts, 1);
        auto* pill = new CardFrame(tint(CP::amount, 0.12), tint(CP::amount, 0), DisplayMetrics::pillRadius, this);
        auto* pl = new QHBoxLayout(pill);
        pl->setContentsMargins(DisplayMetrics::badgePadH, DisplayMetrics::badgePadV, DisplayMetrics::badgePadH,
                               DisplayMetrics::badgePadV);
        amount_ =
            new AppText(entry.amount, AppTextStyles::labelMedium().withWeight(700).withColor(CP::amount()), 1, pill);
        pl->addWidget(amount_);
        h->addWidget(pill, 0, Qt::AlignVCenter);
    }
    AppText* titleText() const { return title_; }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::card); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::border(), Layout::hairline));
        p.setBrush(underMouse() ? Palette::raised() : Palette::surface());
        // A pen paints half its width on each side of the path. With a pen 1 wide, a path at 0.5
        // covers 0 to 1, so the outline is not cut off at the edge.
        const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(inner, Radius::card, Radius::card);
    }

private:
    AppText* title_;
    AppText* amount_;
};

// The dimmed layer with a progress indicator over the page while a send runs; it takes the
// pointer so nothing under it can be tapped.
class SendingCover : public QWidget {
public:
    // Starts hidden and lies in no layout, so the page has to give it its geometry.
    explicit SendingCover(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("emailSendingCover"));
        auto* v = new QVBoxLayout(this);
        v->addStretch(1);
        v->addWidget(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke, this), 0, Qt::AlignHCenter);
        v->addStretch(1);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), CP::sendingCover());
    }
};

// What the chooser shows when it has nothing to list.
class EmailDocEmptyView : public QWidget {
public:
    EmailDocEmptyView(bool isQuote, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("emailDocEmptyView"));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(Spacing::xxxl, Spacing::xxxl, Spacing::xxxl, Spacing::xxxl);
        v->setSpacing(Spacing::lg);
        v->addStretch(1);
        v->addWidget(new IconView(QStringLiteral("email"), CM::emailEmptyIcon, Palette::textMuted, this), 0,
                     Qt::AlignHCenter);
        auto* text = new AppText(tx(isQuote ? "clients.email_no_quotes" : "clients.email_no_invoices"),
                                 AppTextStyles::bodyMedium().withColor(Palette::textSecondary()), 0, this);
        text->setAlignment(Qt::AlignHCenter);
        v->addWidget(text);
        v->addStretch(1);
    }
};

// No date gives an empty text, for which the tile leaves out the subtitle label.
QString shortDateOr(const std::optional<Instant>& when) { return when ? formatShortDate(*when) : QString(); }

}  // namespace

// One set for the whole program, handed out by mutable reference so that it can be filled in. A
// page copies it when it is built, so tools registered later do not reach a page that is already
// open.
ClientEmailTools& ClientEmailTools::shared() {
    static ClientEmailTools tools;
    return tools;
}

InvoiceSettings EmailDocSources::businessSettings() const {
    return settings ? settings() : SettingsService::instance().invoiceSettings();
}

// The parameters are taken by value: they then live in the coroutine's frame and last through the
// reads, even if the page that asked is gone.
QCoro::Task<std::vector<EmailDocEntry>> ClientEmailDocSelection::loadInvoiceEntries(EmailDocSources sources,
                                                                                    Client client) {
    InvoiceListFilters filters;
    filters.documentType = QStringLiteral("invoice");
    filters.clientId = client.id;
    QCoro::Task<std::vector<Invoice>> reading = firstList(sources.invoices.watchList(kInvoiceRowLimit, filters));
    const std::vector<Invoice> documents = co_await std::move(reading);
    const InvoiceSettings business = sources.businessSettings();
    std::vector<EmailDocEntry> entries;
    entries.reserve(documents.size());
    for (const Invoice& doc : documents) {
        EmailDocEntry e;
        // A document numbered 1042 is titled "#1042"; one without a number gets the translated
        // word for an invoice.
        e.title = doc.invoiceNo.isEmpty() ? tx("invoices.invoice") : QStringLiteral("#") + doc.invoiceNo;
        e.subtitle = shortDateOr(doc.invoiceDate);
        // The document's own currency is laid over the business settings, so a list may show
        // several currencies. Job entries use the business settings as they are.
        e.amount = business.withCurrency(doc.currencyCode, doc.currencySymbol).formatMoney(doc.total);
        e.color = invoiceStatusColor(doc.status);
        e.send.recordId = doc.id;
        e.send.status = doc.status;
        // A copy for the loader to keep, because `sources` goes with this coroutine's frame while
        // the loader runs only after a tap.
        const PaymentRepo payments = sources.payments;
        e.send.loader = [doc, payments]() -> QCoro::Task<Json> {
            Json map = doc.toMap();
            // A counter-sale document prints the card it was paid with.
            if (doc.internalNotes == kPosNote) {
                // Adds to `map` in place, so it has to be finished before the map is returned.
                QCoro::Task<void> adding = payments.addCardDetails(map, doc.id);
                co_await std::move(adding);
            }
            co_return map;
        };
        entries.push_back(std::move(e));
    }
    co_return entries;
}

namespace {

// What a job entry's loader needs besides its job.
struct QuoteLoad {
    JobRepo jobs;
    // The settings as they were when the list was loaded. A quote sent later from the same list is
    // built with these, not with newer ones.
    InvoiceSettings business;
    QuoteClientFields fields;
    // Copied from the tools and possibly unset, so the loader tests it before the call.
    decltype(ClientEmailTools::buildQuote) build;
};

}  // namespace

// Reads the jobs, drops those that may not be invoiced, sorts the rest and wraps each in an entry.
// The job map is completed and turned into a quote only in the loader, so listing many jobs does
// not build any quotes.
QCoro::Task<std::vector<EmailDocEntry>> ClientEmailDocSelection::loadJobEntries(EmailDocSources sources, Client client,
                                                                                ClientEmailTools tools) {
    QCoro::Task<std::vector<Job>> reading = sources.jobs.jobsForClient(client.id);
    std::vector<Job> jobs = co_await std::move(reading);
    const InvoiceSettings business = sources.businessSettings();
    // The gate is asked with a summary of an empty payment list and the job's price. No payments
    // are read for this, and what a customer has already paid does not affect whether the job is
    // listed.
    std::erase_if(jobs, [&business](const Job& job) {
        const JobPaymentSummary unpaid = summarizePayments(business.decimalPlaces, {}, job.price);
        return !JobCaps::fromJob(job, unpaid).invoiceGate().allowed;
    });
    // Sorted as shared records: the loaders keep them, and a Job is costly to move.
    std::vector<std::shared_ptr<const Job>> kept;
    kept.reserve(jobs.size());
    for (Job& job : jobs) kept.push_back(std::make_shared<const Job>(std::move(job)));
    // Stable, so jobs created at the same instant keep the order in which they were read. The
    // comparison must stay strict (>), as the sort requires; >= would break it for equal times.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a->createdAt > b->createdAt; });
    // One copy of what every loader needs, not one per entry.
    const auto quoting = std::make_shared<const QuoteLoad>(
        QuoteLoad{sources.jobs, business,
                  QuoteClientFields{client.address, client.company, client.email, client.phone, client.taxNumber},
                  tools.buildQuote});
    std::vector<EmailDocEntry> entries;
    entries.reserve(kept.size());
    for (const std::shared_ptr<const Job>& listed : kept) {
        const Job& job = *listed;
        EmailDocEntry e;
        e.title = job.title.isEmpty() ? tx("jobs.untitled_job") : jobTitleLabel(job.title);
        e.subtitle = formatShortDate(job.createdAt);
        e.amount = business.formatMoney(job.price);
        // ColorRole takes the dark variant first, hence true before false. The entry's status is
        // left at its default, since a job has no invoice status.
        e.color = ColorRole{"emailDocJob", jobStatusColor(job.status, true), jobStatusColor(job.status, false)};
        e.send.recordId = job.id;
        e.send.loader = [listed, quoting]() -> QCoro::Task<Json> {
            // Tested before the job is read, so no read is wasted. As this is a coroutine, the
            // error reaches whoever awaits the task, not the code that merely calls the loader.
            if (!quoting->build) throw StateError(QStringLiteral("No quote builder"));
            // Held in the frame: the entry may go while the read runs.
            const std::shared_ptr<const Job> job = listed;
            const std::shared_ptr<const QuoteLoad> with = quoting;
            // The list holds the jobs in their list form; the quote is made from the whole job.
            QCoro::Task<Json> reading = with->jobs.wholeJobMap(job->toMap());
            const Json whole = co_await std::move(reading);
            QCoro::Task<Json> building = with->build(whole, with->business, with->fields);
            co_return co_await std::move(building);
        };
        entries.push_back(std::move(e));
    }
    co_return entries;
}

// ---------------------------------------------------------------------------

ClientEmailDocSelection::ClientEmailDocSelection(Client client, bool isQuote, Deps deps, QWidget* parent)
    : AppScaffold(tx(isQuote ? "clients.email_select_quote" : "clients.email_select_invoice"), new QWidget, parent),
      client_(std::move(client)),
      isQuote_(isQuote),
      deps_(std::move(deps)) {
    setObjectName(QStringLiteral("clientEmailDocSelection"));
    // All or nothing: a set that has a quote builder but no hand-off is replaced as a whole,
    // including its language and line-style functions.
    if (!deps_.tools.complete()) deps_.tools = ClientEmailTools::shared();
    scope_ = JobPickerScope::shared();
    // These point into deps_, so they hold only while the page lives and deps_ stays where it is.
    // The copy of the scope taken for the search carries the same pointers.
    scope_.jobs = &deps_.sources.jobs;
    scope_.invoices = &deps_.sources.invoices;
    picker_ = new EmailDocumentPicker(isQuote_ ? EmailDocumentPicker::Mode::quote : EmailDocumentPicker::Mode::invoice,
                                      client_.name, client_.email, this);

    // Local copies, so the search function does not need `this`. Quote mode searches jobs and
    // invoice mode documents; both give record ids, which filteredEntries() compares with the ids
    // of the entries.
    const JobPickerScope scope = scope_;
    const bool quote = isQuote_;
    auto searchFn = [scope, quote](const QString& query) -> QCoro::Task<QSet<QString>> {
        QCoro::Task<QSet<QString>> run = quote ? searchJobIds(scope, query) : searchDocumentIds(scope, query);
        co_return co_await std::move(run);
    };
    // The callback runs rebuild(), which uses list_ and the views, so no query may be set before
    // the widgets below exist.
    searchController_ = std::make_unique<SeciciArama>(searchFn, [this] { rebuild(); });

    auto* v = new QVBoxLayout(body());
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* searchCard = new CardFrame(Palette::surface, Palette::surface, 0, body());
    auto* sl = new QVBoxLayout(searchCard);
    sl->setContentsMargins(CM::emailSearchPad, CM::emailSearchPad, CM::emailSearchPad, CM::emailSearchPad);
    SearchInput::Options so;
    so.onChanged = [this](const QString& text) { searchController_->setQuery(text); };
    so.onClear = [this] { searchController_->setQuery(QString()); };
    search_ = new SearchInput(so, searchCard);
    sl->addWidget(search_);
    v->addWidget(searchCard);
    auto* line = new CardFrame(Palette::border, Palette::border, 0, body());
    line->setFixedHeight(Layout::hairline);
    v->addWidget(line);

    auto* states = new QWidget(body());
    auto* stack = new QStackedLayout(states);
    spinner_ = new QWidget(states);
    auto* spl = new QVBoxLayout(spinner_);
    spl->addStretch(1);
    spl->addWidget(new SpinnerView(IconSize::xl, DisplayMetrics::spinnerStroke, spinner_), 0, Qt::AlignHCenter);
    spl->addStretch(1);
    stack->addWidget(spinner_);
    emptyView_ = new EmailDocEmptyView(isQuote_, states);
    stack->addWidget(emptyView_);
    RowListView::Options lo;
    lo.tileHeight = CM::emailTileHeight;
    lo.maxColumns = 1;
    lo.spacing = CM::emailTileGap;
    lo.padding = QMargins(CM::emailListPad, CM::emailListPad, CM::emailListPad, CM::emailListPad);
    // Reads shownEntries_ when a tile is made, so that vector has to be up to date before the list
    // is told its count. The tap keeps the index, not the entry; sendEntry() looks it up again.
    lo.itemBuilder = [this](int index) -> QWidget* {
        if (index < 0 || size_t(index) >= shownEntries_.size()) return nullptr;
        return new EmailDocEntryTile(shownEntries_[size_t(index)], [this, index] {
            detach(sendEntry(index), this, QStringLiteral("ClientEmailDocSelection"));
        });
    };
    list_ = new RowListView(lo, states);
    stack->addWidget(list_);
    v->addWidget(states, 1);

    // A child of the page rather than of body(), so it can span the whole page.
    cover_ = new SendingCover(this);
    // Placed afresh on each change and raised at each start, so that it lies over siblings made
    // after it.
    connect(picker_, &EmailDocumentPicker::sendingChanged, this, [this](bool on) {
        cover_->setGeometry(rect());
        cover_->setVisible(on);
        if (on) cover_->raise();
    });
    connect(picker_, &EmailDocumentPicker::closed, this,
            [this](std::optional<EmailedDocument> result) { emit finished(result); });

    // Shows the spinner, as loading_ is still true. Both calls have to stay last: load() runs at
    // once up to its first wait and may reach rebuild() before this constructor returns, which
    // needs every widget above.
    rebuild();
    detach(load(), this, QStringLiteral("ClientEmailDocSelection"));
}

// Closed while the page is still whole, because the controller's callback uses its members and
// child widgets.
ClientEmailDocSelection::~ClientEmailDocSelection() { searchController_->close(); }

// Waits until the route is gone, then reads the result from a shared holder that both the page and
// this coroutine own. The page writes it only on finished(), so leaving by the back button gives
// none.
QCoro::Task<std::optional<EmailedDocument>> ClientEmailDocSelection::open(AppRouter& router, Client client,
                                                                          bool isQuote, Deps deps) {
    QPointer<AppRouter> r(&router);
    auto result = std::make_shared<std::optional<EmailedDocument>>();
    QCoro::Task<std::optional<QVariant>> pushed = router.pushRoute(
        appPageRoute([client = std::move(client), isQuote, deps = std::move(deps), result, r](AppRouter&) -> QWidget* {
            auto* page = new ClientEmailDocSelection(client, isQuote, deps);
            QPointer<ClientEmailDocSelection> self(page);
            QObject::connect(page, &ClientEmailDocSelection::finished, page,
                             [result, r, self](std::optional<EmailedDocument> sent) {
                                 *result = sent;
                                 // Popped only while this page is on top; otherwise the pop would
                                 // close some other page. The result is stored first, because the
                                 // pop lets the waiting open() go on and read it.
                                 if (r && self && r->currentPage() == self) r->popWithoutValue();
                             });
            return page;
        }));
    co_await std::move(pushed);
    co_return *result;
}

void ClientEmailDocSelection::setSearchTextForTest(const QString& text) {
    search_->setText(text);
    // The query is also set directly, so this does not depend on setText() reporting a change.
    searchController_->setQuery(text);
}

// The page may be closed while the entries are read. The result is therefore held in a local, and
// members are touched after the wait only once `self` is found alive.
QCoro::Task<void> ClientEmailDocSelection::load() {
    QPointer<ClientEmailDocSelection> self(this);
    std::vector<EmailDocEntry> entries;
    try {
        QCoro::Task<std::vector<EmailDocEntry>> reading =
            isQuote_ ? loadJobEntries(deps_.sources, client_, deps_.tools) : loadInvoiceEntries(deps_.sources, client_);
        entries = co_await std::move(reading);
    } catch (...) {
        // A failed read is logged and treated as an empty list: the user sees the empty view, not
        // an error.
        debugLog(QStringLiteral("[ClientEmailDocSelection] ClientEmailDocSelection load error: ") +
                 errorText(std::current_exception()));
        entries.clear();
    }
    if (!self) co_return;
    // items_ and loading_ have to be set before rebuild(), which reads both.
    items_ = std::move(entries);
    loading_ = false;
    rebuild();
}

// Without a search the entries keep their loaded order. With one, the entries whose ids the search
// returned are collected and then ranked by title: from A, B, C with matches C and A, the ranking
// gets A and C.
std::vector<EmailDocEntry> ClientEmailDocSelection::filteredEntries() const {
    if (!searchController_->isActive()) return items_;
    std::vector<EmailDocEntry> matching;
    for (const EmailDocEntry& e : items_)
        if (searchController_->matches(e.id())) matching.push_back(e);
    return searchController_->rankItems(matching, [](const EmailDocEntry& e) {
        return RelevanceDescriptor{e.title, QString(), std::nullopt};
    });
}

void ClientEmailDocSelection::rebuild() {
    // The layout is reached through the list's parent, so list_ must stay a direct child of the
    // widget that holds the stack, and that layout must remain a QStackedLayout, as the cast is
    // unchecked.
    auto* stack = static_cast<QStackedLayout*>(list_->parentWidget()->layout());
    if (loading_) {
        shown_ = Shown::loading;
        // Emptied while loading, so that no index finds an entry.
        shownEntries_.clear();
        list_->setItemCount(0);
        stack->setCurrentWidget(spinner_);
        return;
    }
    // Has to come before the item count, because the tile builder looks its entries up in this
    // vector.
    shownEntries_ = filteredEntries();
    // Tiles are built again: each holds the index it was made for.
    list_->setItemCount(int(shownEntries_.size()));
    shown_ = shownEntries_.empty() ? Shown::empty : Shown::list;
    stack->setCurrentWidget(shownEntries_.empty() ? emptyView_ : static_cast<QWidget*>(list_));
}

QCoro::Task<void> ClientEmailDocSelection::sendEntry(int index) {
    // The list may have shrunk since the tile was made, for instance when a search result came in.
    if (index < 0 || size_t(index) >= shownEntries_.size()) co_return;
    // A copy, because a rebuild during the send replaces shownEntries_ and would leave a reference
    // dangling.
    const EmailDocEntry entry = shownEntries_[size_t(index)];
    QPointer<ClientEmailDocSelection> self(this);
    EmailDocumentDeps send;
    const ClientEmailTools tools = deps_.tools;
    // The callbacks hold the tools by value and the page only through `self`, so they can still be
    // called after the page has closed.
    send.documentLanguage = [tools] {
        return tools.documentLanguage ? tools.documentLanguage() : SettingsService::instance().invoiceLanguage();
    };
    send.askQuoteLineStyle = [self, tools](Json quote) -> QCoro::Task<std::optional<Json>> {
        // With no question set, or with the page gone and nothing to ask it on, the quote goes on
        // unchanged.
        if (!tools.offerSingleLineQuote || !self) co_return std::optional<Json>(std::move(quote));
        QCoro::Task<std::optional<Json>> asked = tools.offerSingleLineQuote(self, std::move(quote));
        co_return co_await std::move(asked);
    };
    send.sendDocument = [tools](QString name, QString language, Json document, bool isQuote,
                                QString email) -> QCoro::Task<bool> {
        if (!tools.sendDocument) throw StateError(QStringLiteral("No e-mail hand-off"));
        QCoro::Task<bool> sending = tools.sendDocument(name, language, std::move(document), isQuote, email);
        co_return co_await std::move(sending);
    };
    send.showError = [self](const QString& message) {
        if (self) showErrorToast(self, message);
    };
    QCoro::Task<void> run = sendPickedDocument(picker_, entry.send, send);
    // Nothing after this wait touches the page, which may be gone when the send ends.
    co_await std::move(run);
}

void ClientEmailDocSelection::resizeEvent(QResizeEvent* event) {
    AppScaffold::resizeEvent(event);
    // Keeps the cover fitted when the window changes size during a send.
    cover_->setGeometry(rect());
}

ClientDocumentEmail clientDocumentEmail() {
    ClientDocumentEmail email;
    // Asked anew on each call, so tools registered after this object was made still count.
    email.ready = [] { return ClientEmailTools::shared().complete(); };
    email.choose = [](AppRouter& router, Client client, bool isQuote) {
        // Empty Deps have incomplete tools, which makes the page take the shared set.
        return ClientEmailDocSelection::open(router, std::move(client), isQuote, ClientEmailDocSelection::Deps{});
    };
    email.markSent = [](QString invoiceId) { return InvoiceRepo::instance().markSent(std::move(invoiceId)); };
    return email;
}

}  // namespace qw
