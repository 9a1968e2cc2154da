/*
 * Builds a client's detail page from cards, totals and sections of related records, and runs the
 * contact, e-mail and delete actions on it. The constructor opens the page, then a first load and
 * a watch on the client each read the job and revenue figures separately, merge them into the
 * record and pass it to showRecord. Two change streams, for jobs and for money, refresh just those
 * figures. A settings change rebuilds the cards, while a module change rebuilds the related
 * sections. The screen's coroutines hold a QPointer to it and test that pointer, and closed(),
 * after an await before they touch the screen again.
 */
#include "features/clients/client_detail_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/clients/add_client_screen.h"
#include "features/clients/client_contact_actions.h"
#include "features/clients/client_delete_action.h"
#include "features/clients/client_detail_text.h"
#include "features/framework/deleted_record_guard.h"
#include "features/records/record_titles.h"
#include "features/todos/linked_tasks_banner.h"
#include "settings/app_modules.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/box_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/dashboard_pieces.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/display/record_number.h"
#include "ui/history/history_tile.h"
#include "ui/layout_helpers.h"
#include "ui/painted_control.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/client_detail_style.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"
#include "ui/toast.h"
#include "ui/two_column_flow_layout.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace CM = ClientDetailMetrics;
namespace CP = ClientDetailPalette;

namespace {

// Looks the key up at the moment of the call, so a text built with it keeps its language until the
// widget is rebuilt.
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The inset becomes the holder's left and right margins, which shortens the line at both ends
// while the holder still spans the full width of the column.
QWidget* divider(QWidget* parent, int inset = 0) {
    auto* holder = new QWidget(parent);
    auto* l = new QHBoxLayout(holder);
    l->setContentsMargins(inset, 0, inset, 0);
    auto* line = new CardFrame(Palette::border, Palette::border, 0, holder);
    line->setFixedHeight(Layout::hairline);
    l->addWidget(line);
    return holder;
}

// The avatar: the client's colour fading to 70 %, the initials or the record number in white.
class ClientAvatar : public QWidget {
public:
    ClientAvatar(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {
        setFixedSize(CM::avatarSide, CM::avatarSide);
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(CM::avatarShadowBlur);
        shadow->setOffset(0, CM::avatarShadowOffset);
        shadow->setColor(withAlpha(color, 0.3));
        // The widget takes ownership of the effect. The shadow is cast from the painted pixels, so
        // it follows the rounded corners drawn in paintEvent.
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs diagonally from the top left to the bottom right corner; at the far
        // end the card behind shows through by 30 %.
        QLinearGradient fill(rect().topLeft(), rect().bottomRight());
        fill.setColorAt(0, color_);
        fill.setColorAt(1, withAlpha(color_, 0.7));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), CM::avatarRadius, CM::avatarRadius);
    }

private:
    QColor color_;
};

// A quick action of the header: a pill tinted with its colour, the icon and the label.
class ClientActionChip : public PaintedControl {
public:
    ClientActionChip(const QString& icon, const QString& label, const ColorRole& color, std::function<void()> onTap,
                     QWidget* parent)
        : PaintedControl(parent), color_(color) {
        setObjectName(QStringLiteral("clientActionChip"));
        // Makes Qt repaint the chip when the pointer enters or leaves; without it the underMouse()
        // tint in paintBox would lag behind the pointer.
        setAttribute(Qt::WA_Hover);
        // The visible text belongs to a child widget, so the control itself needs a name for
        // screen readers.
        setAccessibleName(label);
        setProperty("label", label);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(CM::chipPadH, CM::chipPadV, CM::chipPadH, CM::chipPadV);
        row->setSpacing(Spacing::sm);
        // Equal stretches on both sides keep the icon and label centred when the layout makes the
        // chip wider than its content.
        row->addStretch(1);
        row->addWidget(new IconView(icon, CM::chipIcon, color, this));
        row->addWidget(new AppText(label, AppTextStyles::labelLarge().withColor(color()), 1, this));
        row->addStretch(1);
        setOnTap(std::move(onTap));
    }

protected:
    // Half the height gives fully round ends: a chip 40 px high has a radius of 20. Keep this
    // equal to the radius used in paintBox, so the declared shape matches the painted one.
    CornerRadii boxRadius() const override { return CornerRadii::all(height() / 2.0); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The colour role is evaluated at each paint, while the label took its colour once, in the
        // constructor. The tint rises from 10 % to 16 % under the pointer.
        p.setBrush(withAlpha(color_(), underMouse() ? 0.16 : 0.10));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }

private:
    ColorRole color_;
};

// A tappable row of a related section.
class RelatedRow : public PaintedControl {
public:
    RelatedRow(std::function<void()> onTap, QWidget* parent) : PaintedControl(parent) {
        setObjectName(QStringLiteral("relatedRow"));
        // Needed for the hover fill in paintBox: Qt then repaints the row as the pointer enters
        // and leaves.
        setAttribute(Qt::WA_Hover);
        setOnTap(std::move(onTap));
    }

protected:
    // Square corners let the hover fill run edge to edge between the dividers.
    CornerRadii boxRadius() const override { return CornerRadii::all(0); }
    void paintBox(QPainter& p, const QRectF& box) override {
        if (underMouse()) p.fillRect(box, Palette::raised());
    }
};

// A small monospace chip (plates, addresses).
QWidget* codeChip(const QString& text, int maxLines, QWidget* parent) {
    auto* chip = new CardFrame(Palette::raised, Palette::border, DisplayMetrics::plateRadius, parent);
    auto* l = new QHBoxLayout(chip);
    l->setContentsMargins(Spacing::sm, Spacing::xxs, Spacing::sm, Spacing::xxs);
    TextStyle style = AppTextStyles::caption();
    style.letterSpacing = CM::plateLetterSpacing;
    auto* label = new AppText(text, style, maxLines, chip);
    // Replaces the font AppText was built with. It is derived from the same style, so it has to be
    // set after the letter spacing above has been filled in.
    label->setFont(monospaceFont(style));
    l->addWidget(label);
    // Maximum stops the chip from growing past its size hint, so spare width in a chip row goes to
    // the stretch at its end and not into the chip.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

// Lays out a row as tinted icon, title with chips below it, and chevron. The chips are expected
// without a parent: the row adopts them, and they are destroyed with it.
QWidget* relatedRow(const QString& icon, const ColorRole& color, const QString& title, QList<QWidget*> chips,
                    std::function<void()> onTap, QWidget* parent) {
    auto* row = new RelatedRow(std::move(onTap), parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(CM::relatedRowPad, Spacing::md, CM::relatedRowPad, Spacing::md);
    h->setSpacing(Spacing::md);
    auto* iconView = new IconView(icon, IconSize::lg, color, row);
    // The tint is a role of its own with a dark and a light variant, both at 12 % opacity, so it
    // does not depend on the theme in force while the row is built.
    iconView->setBox(CM::relatedIconBox,
                     ColorRole{"relatedTint", withAlpha(color.dark, 0.12), withAlpha(color.light, 0.12)}, Radius::card);
    h->addWidget(iconView);
    auto* texts = new QWidget(row);
    auto* v = bareColumn(texts, Spacing::xs);
    v->addWidget(new AppText(title, AppTextStyles::bodyMediumStrong(), 2, texts));
    // Without chips no chip row is added, so the title is not followed by an empty line and its
    // spacing.
    if (!chips.isEmpty()) {
        auto* chipRow = new QHBoxLayout();
        chipRow->setSpacing(Spacing::xsPlus);
        for (QWidget* chip : chips) {
            // The chips were created before this column existed; from here the column owns them.
            chip->setParent(texts);
            chipRow->addWidget(chip);
        }
        chipRow->addStretch(1);
        v->addLayout(chipRow);
    }
    // The text column has the sole stretch factor, which pushes the chevron to the right edge.
    h->addWidget(texts, 1);
    h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textMuted, row));
    return row;
}

}  // namespace

// The plate is trimmed before the test, so a plate made of blanks gives no chip, and the row then
// shows its title alone.
QWidget* makeClientVehicleRow(const Json& row, std::function<void()> onTap, QWidget* parent) {
    QList<QWidget*> chips;
    const QString plate = rowText(row, "license_plate").trimmed();
    if (!plate.isEmpty()) chips << codeChip(plate, 1, nullptr);
    return relatedRow(QStringLiteral("directions_car"), CP::maps, clientVehicleTitle(row), chips, std::move(onTap),
                      parent);
}

// Unlike the plate of a vehicle, the address chip is present even without a value and then reads
// "---". The type chip is added just when a type text exists.
QWidget* makeClientPropertyRow(const Json& row, std::function<void()> onTap, QWidget* parent) {
    QList<QWidget*> chips;
    const QString address = rowText(row, "address");
    chips << codeChip(address.isEmpty() ? QStringLiteral("---") : address, 2, nullptr);
    if (const std::optional<QString> type = clientPropertyTypeText(row)) chips << codeChip(*type, 1, nullptr);
    return relatedRow(QStringLiteral("home_work"), CP::property, rowText(row, "name"), chips, std::move(onTap), parent);
}

// ---- RelatedRecordsSection ----

RelatedRecordsSection::RelatedRecordsSection(const QString& title, const QString& icon, QString kind, QString clientId,
                                             RowBuilder rowBuilder, ClientRepo repo, QWidget* parent)
    : QWidget(parent), title_(title), icon_(icon), kind_(std::move(kind)), rowBuilder_(std::move(rowBuilder)) {
    // The kind is part of the object name, which keeps the sections of one screen distinguishable:
    // kind "vehicles" gives "relatedSection_vehicles".
    setObjectName(QStringLiteral("relatedSection_") + kind_);
    layout_ = bareColumn(this);
    // Draws the section once before the stream is listened to, so the layout has its first state
    // without waiting for data.
    rebuild();
    stream_ = repo.watchClientRelated(std::move(clientId), kind_);
    // The callbacks reach the section through this pointer and return early once it has been
    // destroyed.
    QPointer<RelatedRecordsSection> self(this);
    stream_.listen(
        [self](const std::vector<Json>& rows) {
            if (!self) return;
            self->items_ = rows;
            self->loading_ = false;
            self->rebuild();
        },
        [self, kind = kind_](std::exception_ptr e) {
            // The kind is copied into the callback, so the error can be logged even when the
            // section no longer exists; the test of self comes after this.
            debugLog(QStringLiteral("[ClientDetail] Related section error (") + kind + QStringLiteral("): ") +
                     errorText(e));
            if (!self) return;
            // Rows from an earlier delivery are kept. With none, ending the loading state makes
            // rebuild hide the section instead of leaving the spinner turning.
            self->loading_ = false;
            self->rebuild();
        });
}

RelatedRecordsSection::~RelatedRecordsSection() { stream_.cancel(); }

// Raises the limit by one step and redraws. The limit may pass the number of items, since rebuild
// takes the smaller of the two: if the limit were 10, the step 10 and there were 12 items, one
// call makes it 20 and 12 rows are drawn. New rows from the stream do not reset the limit.
void RelatedRecordsSection::showMore() {
    if (shown_ >= int(items_.size())) return;
    shown_ += kStep;
    rebuild();
}

// Replaces the whole card instead of updating it, from items_, loading_ and shown_. It is called
// for new data, for an error and from the load-more button.
void RelatedRecordsSection::rebuild() {
    if (content_) {
        layout_->removeWidget(content_);
        content_->hide();
        // Deletion is deferred because the call may come from the load-more button, which is a
        // child of this card and is still handling its click. Hiding first keeps the old card from
        // showing beside the new one.
        content_->deleteLater();
    }
    // These pointers refer into the card just given up, so they are cleared before the early
    // return below can leave them behind.
    content_ = nullptr;
    count_ = nullptr;
    more_ = nullptr;
    rows_.clear();
    // Empty while loading still shows the card with its spinner; empty after loading hides the
    // section. A later delivery with rows makes it visible again through the same line.
    const bool hidden = !loading_ && items_.empty();
    setVisible(!hidden);
    if (hidden) return;

    auto* card = new CardFrame(Palette::surface, Palette::border, Radius::panel, this);
    auto* v = bareColumn(card);
    auto* header = new QWidget(card);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    h->setSpacing(Spacing::md);
    auto* icon = new IconView(icon_, IconSize::lg, CP::email, header);
    icon->setBox(DisplayMetrics::sectionIconBox,
                 ColorRole{"relatedHeaderTint", withAlpha(CP::email.dark, 0.12), withAlpha(CP::email.light, 0.12)},
                 Radius::card);
    h->addWidget(icon);
    h->addWidget(new AppText(title_, AppTextStyles::titleMedium(), 1, header), 1);
    auto* pill = new CardFrame(
        ColorRole{"relatedCountFill", withAlpha(CP::email.dark, 0.12), withAlpha(CP::email.light, 0.12)},
        ColorRole{"relatedCountBorder", Qt::transparent, Qt::transparent}, DisplayMetrics::pillRadius, header);
    auto* pl = new QHBoxLayout(pill);
    pl->setContentsMargins(DisplayMetrics::badgePadH, DisplayMetrics::badgePadV, DisplayMetrics::badgePadH,
                           DisplayMetrics::badgePadV);
    // Shows how many items were delivered, not how many rows are drawn: with 12 items and a limit
    // of 10 it reads 12.
    count_ = new AppText(QString::number(items_.size()),
                         AppTextStyles::labelMedium().withWeight(600).withColor(CP::email()), 1, pill);
    pl->addWidget(count_);
    h->addWidget(pill);
    v->addWidget(header);
    v->addWidget(divider(card));

    if (loading_ && items_.empty()) {
        auto* holder = new QWidget(card);
        auto* hl = new QHBoxLayout(holder);
        hl->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
        hl->addWidget(new SpinnerView(DisplayMetrics::loadingMoreSide, DisplayMetrics::spinnerStroke, holder), 0,
                      Qt::AlignCenter);
        v->addWidget(holder);
    } else {
        const int count = std::min<int>(shown_, int(items_.size()));
        for (int i = 0; i < count; ++i) {
            // The divider goes before a row and is skipped for the first one, because the header
            // already ends with its own line.
            if (i > 0) v->addWidget(divider(card, Spacing::lg));
            const Json& item = items_[size_t(i)];
            // Without a builder an empty widget takes the row's place, so position i in rows_
            // still matches position i in items_.
            QWidget* row = rowBuilder_ ? rowBuilder_(item, rowText(item, "id")) : new QWidget;
            // The builder is given no parent to use, so the row is attached to the card here.
            row->setParent(card);
            rows_ << row;
            v->addWidget(row);
        }
        // The button exists just while rows are held back, so more_ stays null when the list is
        // shown in full.
        if (shown_ < int(items_.size())) {
            v->addWidget(divider(card));
            more_ = new AppButton(
                tx("common.load_more"), [this] { showMore(); }, ButtonVariant::ghost, ButtonSize::small, card);
            more_->setFullWidth(true);
            v->addWidget(more_);
        }
    }
    content_ = card;
    layout_->addWidget(card);
}

// ---- ClientDetailScreen ----

namespace {

// The id is taken by value, so it lives in the coroutine's frame while the edit screen is open.
// The router is a bare pointer and is used when the task starts.
QCoro::Task<void> editClient(AppRouter* router, QString clientId) {
    auto edit = AddClientScreen::open(*router, clientId);
    co_await std::move(edit);
}

// The labels are translated once per call and copied into the closures. The closures ignore the
// entry they are given, so entries of the same kind share one label.
HistoryEntryStyles clientHistoryStyles() {
    const QString createdLabel = tx("clients.history_created");
    const QString updatedLabel = tx("clients.history_updated");
    HistoryEntryStyles styles;
    styles.insert(QStringLiteral("created"), HistoryEntryStyle{QStringLiteral("add"), CP::created(),
                                                               [createdLabel](const Json&) { return createdLabel; }});
    styles.insert(QStringLiteral("updated"), HistoryEntryStyle{QStringLiteral("edit"), CP::updated(),
                                                               [updatedLabel](const Json&) { return updatedLabel; }});
    return styles;
}

// Runs while the base class is being initialised, before the constructor moves deps into deps_.
// The closures made here therefore capture the plain router pointer and not deps itself, whose
// reference ends with the constructor.
RecordDetailSetup detailSetup(const QString& clientId, const ClientDetailDeps& deps) {
    RecordDetailSetup s = recordDetailSetup(
        deps, clientId,
        {QStringLiteral("clientDetailScreen"), QStringLiteral("ClientDetail"), QStringLiteral("clients")},
        linkedTasksBannerSlot(deps.todos), clientHistoryStyles,
        [](const QString& note) { return formatClientHistoryNote(note); });
    // The keys fill the structure by position, so changing their order would swap texts on the
    // page.
    s.texts = {QW_TR_KEY("clients.details"),        QW_TR_KEY("clients.not_found"),
               QW_TR_KEY("clients.delete_client"),  QW_TR_KEY("clients.delete_title"),
               QW_TR_KEY("clients.delete_confirm"), QW_TR_KEY("clients.history"),
               QW_TR_KEY("clients.no_history"),     QW_TR_KEY("clients.full_history")};
    s.layout = {CM::sectionGap, 0, CM::sectionGap, CM::pagePadding, CM::maxWidth, Qt::AlignLeft, CM::cardGap};
    s.edit = deps.edit;
    // A supplied edit function wins over the router. With neither of them, s.edit stays empty.
    if (!s.edit && deps.router) s.edit = [router = deps.router](QString id) { return editClient(router, id); };
    s.confirmDelete = deps.confirmDelete;
    // The standard question is used unless the caller supplied its own; deleteConfirmed does not
    // ask again.
    if (!s.confirmDelete)
        s.confirmDelete = [](QWidget* screen, QString name) { return confirmClientDelete(screen, name); };
    return s;
}

}  // namespace

ClientDetailScreen::ClientDetailScreen(QString clientId, ClientDetailDeps deps, QWidget* parent)
    : RecordDetailScreen<Client>(clientId, detailSetup(clientId, deps), parent), deps_(std::move(deps)) {
    // The base class cannot do this from its own constructor, as the section builders read deps_,
    // which is set after the base.
    openPage();
    // Cards depend on settings in two places: the money format of the revenue tile, and the
    // company address that decides whether the share chip appears.
    connect(&SettingsService::instance(), &SettingsService::changed, this, [this] { rebuildCards(); });
    connect(&AppModules::instance(), &AppModules::revisionChanged, this, [this] { rebuildRelated(); });

    detach(loadClient(), this, QStringLiteral("ClientDetail"));
    QPointer<ClientDetailScreen> self(this);
    watch().start(deps_.repo.watchClient(recordId()), [self](const std::optional<Client>& shown) {
        // An empty delivery is ignored here, so the last record stays in place and is not
        // overwritten with nothing.
        if (!self || self->closed() || !shown || !self->watch().present()) return;
        // Copied because the delivered reference is good for the callback alone, while the
        // coroutine below goes on after it has returned.
        const Client next = *shown;
        // The lambda captures nothing and gets its values as parameters. Parameters are kept in
        // the coroutine's frame, whereas captures would live in the temporary closure, which is
        // destroyed at the end of this statement while the task may still be suspended.
        detach(
            [](QPointer<ClientDetailScreen> self, Client next) -> QCoro::Task<void> {
                auto read = self->deps_.repo.clientStats(next.id);
                const ClientStats stats = co_await std::move(read);
                if (!self || self->closed()) co_return;
                self->showRecord(next.withStats(stats.jobs, stats.revenue));
            }(self, next),
            self, QStringLiteral("ClientDetail"));
    });
    // What changed does not matter to the handler: either stream just leads to the figures being
    // read anew.
    auto refresh = [self](const std::vector<Change>&) {
        if (self) self->refreshTotals();
    };
    jobsChanged_ = deps_.repo.watchClientJobsChanged(recordId());
    jobsChanged_.listen(refresh);
    moneyChanged_ = deps_.repo.watchClientMoneyChanged(recordId());
    moneyChanged_.listen(refresh);
}

ClientDetailScreen::~ClientDetailScreen() {
    // Comes first, since a QPointer to this object stays set until the base destructors run. A
    // callback arriving in between is stopped by closed().
    markClosed();
    jobsChanged_.cancel();
    moneyChanged_.cancel();
}

// Empty until a client has been loaded, so it can be called in the loading and not-found states.
QString ClientDetailScreen::bannerName() const { return client() ? client()->name : QString(); }

// Requires a loaded client, as it dereferences client() without a test.
QString ClientDetailScreen::deleteLabel() const { return client()->name; }

// A supplied function replaces the application-wide object. settings() and opener() choose in the
// same way, so this code has to go through these methods and not to the singletons directly.
bool ClientDetailScreen::moduleEnabled(const QString& module) const {
    return deps_.moduleEnabled ? deps_.moduleEnabled(module) : AppModules::instance().isEnabled(module);
}

InvoiceSettings ClientDetailScreen::settings() const {
    return deps_.settings ? deps_.settings() : SettingsService::instance().invoiceSettings();
}

DesktopOpener& ClientDetailScreen::opener() const { return deps_.opener ? *deps_.opener : DesktopOpener::instance(); }

void ClientDetailScreen::go(const QString& location) const {
    // Without a navigation function a tap on a related row does nothing.
    if (deps_.go) deps_.go(location);
}

// Ends in one of three states: the record with its figures, the page without a record when none
// was found, or the page with an error toast. In each of them setLoaded comes before the page is
// drawn. If the screen goes away or closes during a read, the coroutine ends without drawing.
QCoro::Task<void> ClientDetailScreen::loadClient() {
    QPointer<ClientDetailScreen> self(this);
    // The repository and the id are copied into the coroutine's frame, so the reads do not depend
    // on the screen's members across an await.
    ClientRepo repo = deps_.repo;
    const QString id = recordId();
    try {
        auto read = repo.getClient(id);
        const std::optional<Client> found = co_await std::move(read);
        if (!self || self->closed()) co_return;
        if (found) {
            // The figures are read after the client has been found, so a missing client costs no
            // second read.
            auto stats = repo.clientStats(id);
            const ClientStats figures = co_await std::move(stats);
            if (!self || self->closed()) co_return;
            self->setLoaded();
            self->showRecord(found->withStats(figures.jobs, figures.revenue));
        } else {
            self->setLoaded();
            self->showPage();
        }
    } catch (...) {
        const auto error = std::current_exception();
        // Logged before the screen is tested, so a failed read is recorded even if the user has
        // already left.
        debugLog(QStringLiteral("[ClientDetail] Load client error: ") + errorText(error));
        debugLog(QStringLiteral("[ClientDetail] Stack trace: ClientDetailScreen::loadClient"));
        if (!self || self->closed()) co_return;
        self->setLoaded();
        self->showPage();
        showErrorToast(self, tx("common.error"));
    }
}

// Reads the job count and revenue again without reading the client. Before the first load has
// succeeded there is no record to merge them into, so the call returns.
void ClientDetailScreen::refreshTotals() {
    if (closed() || !client()) return;
    QPointer<ClientDetailScreen> self(this);
    detach(
        [](QPointer<ClientDetailScreen> self, ClientRepo repo, QString id) -> QCoro::Task<void> {
            auto read = repo.clientStats(id);
            const ClientStats stats = co_await std::move(read);
            if (!self || self->closed() || !self->client()) co_return;
            // Merges into the record held now, not the one held when the read began, so an edit
            // that arrived during the await is kept.
            self->showRecord(self->client()->withStats(stats.jobs, stats.revenue));
        }(self, deps_.repo, recordId()),
        this, QStringLiteral("ClientDetail"));
}

void ClientDetailScreen::buildSections(QVBoxLayout* v, QWidget* column) {
    auto* relatedHost = new QWidget(column);
    // Keeping this layout lets rebuildRelated refill the sections in place, without rebuilding the
    // page. The spacing below is added outside the host and so survives a refill.
    relatedLayout_ = qw::bareColumn(relatedHost);
    v->addWidget(relatedHost);
    rebuildRelated();
    v->addSpacing(CM::sectionGap);
}

void ClientDetailScreen::rebuildRelated() {
    // A module change can be signalled before buildSections has created the layout.
    if (!relatedLayout_) return;
    // Taking an item out of a layout does not delete its widget, so the widget and the layout item
    // are released separately. The widgets go later, from the event loop.
    while (QLayoutItem* item = relatedLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // The old sections are on their way out; a module that is now off must leave its pointer null.
    // Sections created below start over with a new stream and their initial row limit.
    vehicles_ = nullptr;
    properties_ = nullptr;
    relatedGap_ = nullptr;
    QWidget* host = relatedLayout_->parentWidget();
    const bool withVehicles = moduleEnabled(QStringLiteral("vehicles"));
    const bool withProperties = moduleEnabled(QStringLiteral("properties"));
    if (withVehicles) {
        vehicles_ = new RelatedRecordsSection(
            tx("menu.vehicles"), QStringLiteral("directions_car"), QStringLiteral("vehicles"), recordId(),
            [this](const Json& row, const QString& id) {
                // The id is copied into the tap handler, since the builder's reference has long
                // ended when the user taps.
                return makeClientVehicleRow(row, [this, id] { go(QStringLiteral("/vehicles/") + id); });
            },
            deps_.repo, host);
        relatedLayout_->addWidget(vehicles_);
    }
    // The gap belongs between two sections, so it is left out when one module is off.
    if (withVehicles && withProperties) {
        relatedGap_ = new QWidget(host);
        relatedGap_->setObjectName(QStringLiteral("relatedGap"));
        relatedGap_->setFixedHeight(Spacing::md);
        relatedLayout_->addWidget(relatedGap_);
    }
    if (withProperties) {
        properties_ = new RelatedRecordsSection(
            tx("menu.properties"), QStringLiteral("home_work"), QStringLiteral("properties"), recordId(),
            [this](const Json& row, const QString& id) {
                return makeClientPropertyRow(row, [this, id] { go(QStringLiteral("/properties/") + id); });
            },
            deps_.repo, host);
        relatedLayout_->addWidget(properties_);
    }
}

void ClientDetailScreen::buildCards(QVBoxLayout* v, QWidget* group) {
    // Lists and pointers from the previous build refer to widgets that are being replaced. They
    // are reset first, because the builders below append to the lists and set some pointers
    // conditionally. A client has to be loaded before this runs.
    chips_.clear();
    contactRows_.clear();
    totals_.clear();
    notesCard_ = nullptr;
    headerCard_ = nullptr;
    contactCard_ = nullptr;
    avatarHint_ = nullptr;
    // Header left, contact right; the notes fill the right column under the contact card when
    // the header is tall enough, else they span the width below both.
    auto* flowHost = new QWidget(group);
    auto* flow = new TwoColumnFlowLayout(flowHost);
    flow->setColumnGap(CM::headerGap);
    flow->setRowGap(CM::cardGap);
    headerCard_ = buildHeaderCard();
    contactCard_ = buildContactCard();
    // The order of adding is what places the cards: header first, contact second, notes last.
    flow->addWidget(headerCard_);
    flow->addWidget(contactCard_);
    // Without notes there is no card, and notesCard_ stays null.
    if (!client()->notes.isEmpty()) {
        auto* notes = new QWidget;
        auto* nl = new QVBoxLayout(notes);
        nl->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
        nl->addWidget(new AppText(client()->notes, AppTextStyles::bodyMedium(), 0, notes));
        notesCard_ = new DetailSectionCard(tx("common.notes"), QStringLiteral("note"), {notes}, flowHost);
        flow->addWidget(notesCard_);
    }
    v->addWidget(flowHost);
    v->addSpacing(CM::cardGap);
    v->addWidget(buildTotals());
}

QWidget* ClientDetailScreen::buildHeaderCard() {
    const Client& c = *client();
    auto* card = new CardFrame(Palette::surface, Palette::border, Radius::panel);
    card->setObjectName(QStringLiteral("clientHeaderCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
    v->setSpacing(0);

    auto* avatar = new ClientAvatar(avatarColorFor(c.name), card);
    auto* al = new QVBoxLayout(avatar);
    al->setContentsMargins(Spacing::sm, Spacing::sm, Spacing::sm, Spacing::sm);
    TextStyle avatarStyle = AppTextStyles::headlineMedium().withWeight(700).withColor(Palette::onAccent());
    avatarStyle.size = CM::avatarTextSize;
    // The record number takes precedence; the initials stand in for clients without one.
    const QString letters = c.recordNo ? recordNoLabel(*c.recordNo) : initialsOf(c.name);
    // Scaled down to fit the tile.
    const QFontMetricsF fm(avatarStyle.font());
    // The avatar's layout has a margin on both sides, so two of them are taken off its width.
    const double room = CM::avatarSide - 2 * Spacing::sm;
    // Shrinks the font by the ratio of room to text width and never enlarges it. Text 80 px wide
    // in a room of 60 px turns a size of 24 into 24 × 60 / 80 = 18. This has to happen before the
    // label is created from the style.
    if (fm.horizontalAdvance(letters) > room) avatarStyle.size *= room / fm.horizontalAdvance(letters);
    avatarText_ = new AppText(letters, avatarStyle, 1, avatar);
    avatarText_->setAlignment(Qt::AlignCenter);
    al->addWidget(avatarText_, 0, Qt::AlignCenter);
    // The tooltip wraps the avatar, so the wrapper goes into the card's layout in its place.
    // Without a number the avatar is added directly and avatarHint_ stays null.
    if (c.recordNo) {
        auto* hint = new RecordHintTooltip(RecordKind::client, avatar, card);
        avatarHint_ = hint;
        v->addWidget(hint, 0, Qt::AlignHCenter);
    } else {
        v->addWidget(avatar, 0, Qt::AlignHCenter);
    }
    v->addSpacing(Spacing::lg);
    auto* name = new AppText(c.name, AppTextStyles::headlineSmall(), 0, card);
    name->setAlignment(Qt::AlignHCenter);
    v->addWidget(name);
    if (!c.company.isEmpty()) {
        v->addSpacing(Spacing::xs);
        auto* company = new AppText(c.company, AppTextStyles::bodyMediumSecondary(), 0, card);
        company->setAlignment(Qt::AlignHCenter);
        v->addWidget(company);
    }
    v->addSpacing(Spacing::lg);

    // Creates a chip and records it in chips_ in the order of the calls, so the list follows the
    // order on the card: call, e-mail, then maps and share where present.
    auto chip = [this, card](const QString& icon, const char* label, const ColorRole& color,
                             std::function<void()> tap) {
        auto* chip = new ClientActionChip(icon, tx(label), color, std::move(tap), card);
        chips_ << chip;
        return chip;
    };
    auto* first = new QHBoxLayout();
    first->setSpacing(CM::chipGap);
    // This chip and the e-mail chip appear even when the client has no number or address; their
    // handlers answer the tap with a warning.
    first->addWidget(chip(QStringLiteral("phone"), "common_actions.call", CP::call,
                          [this] { detach(callClient(), this, QStringLiteral("ClientDetail")); }),
                     1);
    first->addWidget(chip(QStringLiteral("email"), "common.email", CP::email, [this] { showEmailOptions(); }), 1);
    v->addLayout(first);

    // Maps depends on the street address alone, so a client with just a city gets no chip. Sharing
    // needs both a number to send to and a company address to send.
    const bool maps = !c.address.isEmpty();
    const bool share = !c.allPhones().isEmpty() && !settings().companyAddressLines().isEmpty();
    if (maps || share) {
        v->addSpacing(CM::chipGap);
        auto* second = new QHBoxLayout();
        second->setSpacing(CM::chipGap);
        // With both chips present each takes half the row. A single chip gets stretch 0 and a
        // stretch on either side, which centres it at its own width.
        const int stretch = maps && share ? 1 : 0;
        if (!stretch) second->addStretch(1);
        if (maps)
            second->addWidget(
                chip(QStringLiteral("map"), "common_actions.open_in_maps", CP::maps, [this] { openClientInMaps(); }),
                stretch);
        if (share)
            second->addWidget(chip(QStringLiteral("whatsapp"), "common_actions.share_address", CP::whatsApp,
                                   [this] { detach(shareBusinessAddress(), this, QStringLiteral("ClientDetail")); }),
                              stretch);
        if (!stretch) second->addStretch(1);
        v->addLayout(second);
    }
    return card;
}

QWidget* ClientDetailScreen::buildContactCard() {
    QList<QWidget*> rows;
    for (const ClientContactLine& line : clientContactLines(*client())) {
        // The handler keeps its own copy of the line, because the loop variable is gone by the
        // time of the tap. It copies line.copied, which is a separate field from the value on
        // display.
        auto* row = new ContactInfoRow(line.icon, line.label, line.value,
                                       [this, line] { copyWithNotice(this, line.copied, line.label); });
        contactRows_ << row;
        rows << row;
    }
    auto* card = new DetailSectionCard(tx("common_actions.contact_information"), QStringLiteral("contact_phone"), rows);
    card->setObjectName(QStringLiteral("clientContactCard"));
    return card;
}

// Shows the figures stored in the record by withStats, so a refresh becomes visible once
// showRecord has replaced the record.
QWidget* ClientDetailScreen::buildTotals() {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Spacing::md);
    auto* jobs = new ClientStatTile(QStringLiteral("work"), tx("common_actions.total_jobs"),
                                    QString::number(client()->totalJobs), CP::email, row);
    auto* revenue = new ClientStatTile(QStringLiteral("payments"), tx("common_actions.total_revenue"),
                                       settings().formatMoney(client()->totalRevenue), CP::call, row);
    // Jobs first, revenue second: code that reads totals_ relies on this order.
    totals_ << jobs->valueText() << revenue->valueText();
    h->addWidget(jobs, 1);
    h->addWidget(revenue, 1);
    return row;
}

QCoro::Task<void> ClientDetailScreen::deleteConfirmed() {
    QPointer<ClientDetailScreen> self(this);
    // The guard is told before the delete begins, so it knows of the delete by the time the record
    // can disappear.
    recordGuard()->markDeleteStarted();
    auto remove = deleteClientWithMessages(QPointer<QWidget>(this), deps_.repo, recordId());
    const bool deleted = co_await std::move(remove);
    // After a refusal the page stays open; deleteClientWithMessages has already shown the reason.
    if (deleted && self && !self->closed()) self->closePage();
}

// ---- contact actions ----

QCoro::Task<void> ClientDetailScreen::callClient() {
    QPointer<ClientDetailScreen> self(this);
    // A client that is not loaded is treated like one without numbers and ends in the same
    // warning.
    const QStringList phones = client() ? client()->allPhones() : QStringList();
    if (phones.isEmpty()) {
        showWarningToast(this, tx("clients.no_phone_for_contact"));
        co_return;
    }
    const QString title = tx("clients.call_sheet_title");
    auto choose = choosePhoneNumber(this, phones, title);
    const std::optional<QString> number = co_await std::move(choose);
    // No number means the choice was abandoned, so nothing more is shown.
    if (!number || !self || self->closed()) co_return;
    QList<ActionSheetItem> items;
    ActionSheetItem call;
    call.icon = QStringLiteral("phone");
    call.label = tx("clients.call_via_phone");
    call.color = CP::call();
    // The number is copied into the handler, which therefore does not depend on this coroutine's
    // frame, and the screen is tested again at the tap.
    call.onTap = [self, n = *number] {
        if (self) dialNumber(self, n, self->opener());
    };
    ActionSheetItem whatsApp;
    whatsApp.label = QStringLiteral("WhatsApp");
    whatsApp.color = CP::whatsApp();
    whatsApp.leading = new IconView(QStringLiteral("whatsapp"), IconSize::xl, CP::whatsApp);
    whatsApp.onTap = [self, n = *number] {
        if (self) openWhatsApp(self, n, self->opener());
    };
    items << call << whatsApp;
    auto sheet = showActionSheet(items, self, ActionSheetHeader{QStringLiteral("phone"), title, *number});
    co_await std::move(sheet);
}

// The chip is built when a number and a company address exist, yet both are tested again here,
// since they are read afresh at the tap.
QCoro::Task<void> ClientDetailScreen::shareBusinessAddress() {
    if (!client()) co_return;
    QPointer<ClientDetailScreen> self(this);
    const QStringList phones = client()->allPhones();
    if (phones.isEmpty()) {
        showWarningToast(this, tx("clients.no_phone_for_contact"));
        co_return;
    }
    // One copy of the settings is held across the await, so the company name and the address in
    // the message come from the same state.
    const InvoiceSettings business = settings();
    const QString address = business.companyAddressLines();
    if (address.isEmpty()) {
        showWarningToast(this, tx("common_actions.no_business_address"));
        co_return;
    }
    auto choose = choosePhoneNumber(this, phones, tx("common_actions.share_address"));
    const std::optional<QString> number = co_await std::move(choose);
    if (!number || !self || self->closed()) co_return;
    const QString company = business.companyName;
    // The name goes on a line above the address; without a name the message is the address alone,
    // with no empty first line.
    const QString message = company.isEmpty() ? address : company + QLatin1Char('\n') + address;
    const bool opened = shareAddressViaWhatsApp(address, *number, message, self->opener());
    if (!opened && self && !self->closed()) showErrorToast(self, tx("common.error"));
}

void ClientDetailScreen::openClientInMaps() {
    if (!client()) return;
    const Client& c = *client();
    // City, state and postcode refine the search here, although the street address alone decided
    // whether the chip is shown.
    const QString search = formatAddressLine({c.address, c.city, c.state, c.zipCode}, c.countryCode);
    if (search.isEmpty()) {
        showWarningToast(this, tx("clients.no_address_for_maps"));
        return;
    }
    if (!openInMaps(search, opener())) showErrorToast(this, tx("common.error"));
}

// One instance for the whole program, created on first use. It is returned by mutable reference,
// so its functions can be filled in from elsewhere and showEmailOptions sees the change at the
// next tap.
ClientDocumentEmail& ClientDocumentEmail::shared() {
    static ClientDocumentEmail email;
    return email;
}

const ClientDocumentEmail& ClientDetailScreen::documentEmail() const {
    // A supplied hand-off counts once its choose function is set; otherwise the shared one is used
    // as a whole, and the two are not mixed.
    return deps_.documentEmail.choose ? deps_.documentEmail : ClientDocumentEmail::shared();
}

void ClientDetailScreen::showEmailOptions() {
    if (!client() || client()->email.isEmpty()) {
        showWarningToast(this, tx("clients.no_email_for_contact"));
        return;
    }
    const ClientDocumentEmail& email = documentEmail();
    // The document sheet is offered when the hand-off has both functions and ready() returns true,
    // or when a chooser was supplied in deps_. In other cases the mail program is used.
    if (!(email.choose && email.ready && email.ready()) && !deps_.chooseDocument) {
        // No document can be sent without the e-mail hand-off: the e-mail program opens
        // addressed to the client instead.
        const QUrl mail =
            QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(client()->email, "@"), QUrl::StrictMode);
        // Reserved characters in the address are percent-encoded except the at sign, so a plus
        // becomes %2B and a question mark cannot start the header part of the link. Opening is
        // tried only if the link can be opened, and both failures give the same toast.
        if (!opener().canOpenUrl(mail) || !opener().openUrlIn(mail, UrlLaunchMode::platformDefault))
            showErrorToast(this, tx("common.error"));
        return;
    }
    QPointer<ClientDetailScreen> self(this);
    // The entries are used after this method has returned, so they hold the guarded pointer and
    // their own copy of isQuote.
    auto item = [self](const char* icon, const char* label, const ColorRole& color, bool isQuote) {
        ActionSheetItem entry;
        entry.icon = QString::fromLatin1(icon);
        entry.label = tx(label);
        entry.color = color();
        entry.onTap = [self, isQuote] {
            if (self) detach(self->emailDocument(isQuote), self, QStringLiteral("ClientDetail"));
        };
        return entry;
    };
    const QList<ActionSheetItem> items = {item("receipt_long", "clients.email_send_invoice", CP::email, false),
                                          item("format_quote", "clients.email_send_quote", CP::quote, true)};
    // This method is no coroutine and cannot wait for the sheet, so the task is detached; the
    // entries start emailDocument themselves.
    detach(
        showActionSheet(items, this,
                        ActionSheetHeader{QStringLiteral("email"), tx("clients.email_sheet_title"), client()->email}),
        this, QStringLiteral("ClientDetail"));
}

// Lets the user choose and send a document, then offers to mark it as sent. It stops quietly when
// no document comes back.
QCoro::Task<void> ClientDetailScreen::emailDocument(bool isQuote) {
    if (!client()) co_return;
    QPointer<ClientDetailScreen> self(this);
    std::optional<EmailedDocument> sent;
    // The supplied chooser goes first. The hand-off also needs a router, and without either of
    // them sent stays empty and the method ends below.
    if (deps_.chooseDocument) {
        QCoro::Task<std::optional<EmailedDocument>> choosing = deps_.chooseDocument(*client(), isQuote);
        sent = co_await std::move(choosing);
    } else if (deps_.router && documentEmail().choose) {
        QCoro::Task<std::optional<EmailedDocument>> choosing =
            documentEmail().choose(*deps_.router, *client(), isQuote);
        sent = co_await std::move(choosing);
    }
    // The question makes sense for a draft alone; a document with another status ends here.
    if (!self || self->closed() || !sent || sent->status != QLatin1String("draft")) co_return;
    ConfirmOptions ask;
    // The sheet is to be answered with one of its buttons. An empty answer is still possible in
    // the type and is taken as a no below.
    ask.dismissible = false;
    ask.confirmLabel = tx("common.yes");
    ask.showCancel = true;
    ask.cancelLabel = tx("common.no");
    QCoro::Task<std::optional<bool>> asking =
        showConfirmSheet(self, tx("invoices.mark_sent_after_email"), tx("invoices.mark_as_sent"), ask);
    const std::optional<bool> answer = co_await std::move(asking);
    if (!answer.value_or(false) || !self || self->closed()) co_return;
    try {
        const QString id = sent->documentId;
        QCoro::Task<bool> marking =
            self->deps_.markSent ? self->deps_.markSent(id) : self->documentEmail().markSent(id);
        const bool marked = co_await std::move(marking);
        if (!self || self->closed()) co_return;
        // The document may have left draft meanwhile: a refused change is no success.
        if (marked)
            showSuccessToast(self, tx("invoices.sent"));
        else
            showErrorToast(self, tx("invoices.invalid_transition"));
    } catch (...) {
        // The failure is logged even if the screen has gone; the toast needs the screen and is
        // tested separately.
        debugLog(QStringLiteral("[ClientDetail] Mark invoice as sent error: ") + errorText(std::current_exception()));
        if (self && !self->closed()) showErrorToast(self, tx("common.error"));
    }
}

}  // namespace qw
