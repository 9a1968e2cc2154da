/*
 * Shows one inbound order as a page of cards and runs its actions: status changes, deletion,
 * editing and linked expenses. The order arrives through the order watch and through reload();
 * both store it and call showPage(), while later news of linked stock or expenses goes through
 * rebuildCards(). The card builders read order(), linkedItems_ and linkedExpenses_, so these are
 * stored before a build is asked for. The actions are coroutines that hold a QPointer to the
 * screen and check it, and closed(), after a wait, because the page can go away in between.
 */
#include "features/inbound/inbound_order_detail_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "data/table_watch.h"
#include "features/framework/deleted_record_guard.h"
#include "features/inbound/inbound_screen_kit.h"
#include "features/inbound/inbound_status.h"
#include "features/inbound/purchase_tax_totals.h"
#include "features/records/record_titles.h"
#include "features/todos/linked_tasks_banner.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/column_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/display/tile_pieces.h"
#include "ui/history/history_text.h"
#include "ui/history/history_tile.h"
#include "ui/painted_control.h"
#include "ui/sheets/info_sheet.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/display_metrics.h"
#include "ui/style/inbound_style.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cmath>

namespace qw {

namespace IM = InboundMetrics;
namespace IP = InboundPalette;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

QVBoxLayout* vcolumn(QWidget* w, int spacing = 0) { return inbound::column(w, spacing); }
QWidget* padded(QWidget* child) { return inbound::sectionPadded(child); }

// A label and its value side by side, 2 : 3.
QWidget* detailRow(const QString& label, const QString& value, QWidget* trailing = nullptr) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(IM::rowPadH, IM::rowPadV, IM::rowPadH, IM::rowPadV);
    h->setSpacing(Spacing::md);
    h->addWidget(new AppText(label, AppTextStyles::caption(), 2, row), 2);
    auto* v = new AppText(value, AppTextStyles::bodyMedium(), 3, row);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->setObjectName(QStringLiteral("inboundDetailValue"));
    h->addWidget(v, 3);
    // The trailing widget gets stretch 0 and keeps its own width; label and value share what
    // remains 2 : 3.
    if (trailing) h->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

// A pill-shaped badge: icon and text in a colour on its tint.
QWidget* badge(const QString& text, const QColor& colour, const QString& icon) {
    return new StatusPill(text, colour, icon);
}

// An exception_ptr cannot be inspected directly, so the error is thrown again and sorted by its
// catch clause. The pointer must not be null, as std::rethrow_exception requires one that holds an
// exception.
bool isReverseRefusal(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ReverseNegativeStockException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Covers the page while a status change runs and takes every input.
class BusyVeil : public QWidget {
public:
    explicit BusyVeil(QWidget* parent) : QWidget(parent) {
        // No background is filled in before painting, so the page stays visible through the
        // translucent veil.
        setAttribute(Qt::WA_NoSystemBackground);
        auto* l = new QVBoxLayout(this);
        l->addWidget(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke, this), 0, Qt::AlignCenter);
        // The veil is a plain child outside any layout of the parent, so nothing resizes it. It
        // watches the parent's resize events and takes over the new rectangle.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
        hide();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // False lets the parent handle its own event as well; true would swallow the resize.
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The veil darkens either theme alike.
        p.fillRect(rect(), QColor(0, 0, 0, int(255 * IM::busyVeilAlpha)));
    }
    // The empty override leaves the press accepted, so it ends here. QWidget's own handler would
    // ignore it and pass it on to the parent.
    void mousePressEvent(QMouseEvent*) override {}
};

// One status step: a circle with the step's icon over its label.
class StatusStep : public PaintedControl {
public:
    StatusStep(QString word, int rank, int currentRank, std::function<void()> onTap, QWidget* parent)
        : PaintedControl(parent), word_(std::move(word)), rank_(rank), current_(currentRank) {
        setObjectName(QStringLiteral("inboundStep_") + word_);
        // A step without a handler is left without a tap, which is how the current step and steps
        // out of reach stay passive.
        if (onTap) setOnTap(std::move(onTap));
        // Room for the circle, the gap and two caption lines, since the label may wrap once; a
        // single-line label leaves the steps equally high.
        setMinimumHeight(IM::stepCircle + Spacing::sm + int(AppTextStyles::caption().lineHeightPx() * 2) + 2);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {IM::stepCircle * 2, minimumHeight()}; }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::card); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = inboundStatusColor(word_)();
        // With current rank 1, step 0 is passed, step 1 is current and step 2 stays plain. A
        // negative rank stands for a status outside the steps, and then no step is marked.
        const bool current = rank_ == current_;
        const bool passed = current_ >= 0 && rank_ < current_;
        QColor fill = Palette::background(), border = Palette::border(), icon = Palette::textSecondary();
        QColor label = Palette::textSecondary();
        double width = 1;
        if (current) {
            fill = colour, border = colour, icon = Palette::onAccent(), label = colour;
            width = IM::stepBorderCurrent;
        } else if (passed) {
            fill = withAlpha(colour, IM::passedStepAlpha), border = colour, icon = colour;
        }
        // The pen is centred on the outline, so half its width falls outside the ellipse.
        // Shrinking the diameter by one width and moving the top down by half of it keeps the
        // drawn circle exactly stepCircle wide, whether the border is thin or thick.
        const QRectF circle(box.center().x() - IM::stepCircle / 2.0, box.top() + width / 2, IM::stepCircle - width,
                            IM::stepCircle - width);
        p.setPen(QPen(border, width));
        p.setBrush(fill);
        p.drawEllipse(circle);
        const QRectF iconBox(circle.center().x() - IM::stepIcon / 2.0, circle.center().y() - IM::stepIcon / 2.0,
                             IM::stepIcon, IM::stepIcon);
        AppIcons::paint(p, iconBox, inboundStatusIcon(word_), icon);
        // The label is cut to the same two lines that the minimum height reserves.
        TextBlock text{inboundStatusLabel(word_), AppTextStyles::caption().withWeight(current ? 600 : 400), 2};
        const QRectF labelBox(box.left(), circle.bottom() + Spacing::sm, box.width(), box.bottom() - circle.bottom());
        text.paint(p, labelBox, label, Qt::AlignHCenter);
    }
    QColor rippleColor() const override { return withAlpha(inboundStatusColor(word_)(), 0.12); }

private:
    QString word_;
    int rank_, current_;
};

}  // namespace

// ---------------------------------------------------------------- rules

InboundExpensePrefill inboundExpensePrefillFromOrder(const InboundOrder& order, int decimalPlaces) {
    // Amounts come from the order's lines, not from its stored total, and are computed with the
    // given number of decimal places.
    const PurchaseTaxTotals totals = computePurchaseTaxTotals(order.items, decimalPlaces);
    InboundExpensePrefill p;
    p.orderId = order.id;
    p.amount = totals.gross;
    p.taxAmount = totals.tax;
    const double net = totals.gross - totals.tax;
    // A single rate is taken as it stands, which avoids rounding drift from recomputing it. With
    // mixed rates the effective one is derived: gross 470 with tax 70 leaves net 400, and 70 / 400
    // * 100 gives 17.5. If net is zero or less there is nothing to divide by, and the percentage
    // keeps its default.
    if (totals.rates.size() == 1)
        p.taxPercentage = *totals.rates.begin();
    else if (net > 0)
        p.taxPercentage = roundTo(totals.tax / net * 100.0, 3);
    // An order without a number is titled by its supplier, so the title is empty just when both
    // are.
    p.title = order.orderNumber.isEmpty() ? order.supplierName : order.orderNumber;
    p.vendor = order.supplierName;
    // The expense is dated by the receipt when the goods are in stock and its time is known,
    // otherwise by the order's creation.
    const Instant when = order.receivedToInventory && order.receivedAt ? *order.receivedAt : order.createdAt;
    // The day is taken after the change to local time; near midnight the stored instant may fall
    // on another calendar day.
    p.date = when.toLocal().date();
    return p;
}

// Carries the link to the order and a date, but no amounts. It serves orders that already have an
// expense, so the order's total is not filled in a second time.
InboundExpensePrefill inboundExpensePrefillBlank(const InboundOrder& order, const QDate& today) {
    InboundExpensePrefill p;
    p.orderId = order.id;
    p.date = today;
    return p;
}

InboundStatusControls inboundStatusControls(const QString& status) {
    // The status is normalized first, so the comparisons below work on one spelling of each word.
    const QString current = normalizedInboundStatus(status);
    InboundStatusControls c;
    if (current == QLatin1String("cancelled")) {
        // A cancelled order can go back to pending and nowhere else. The function returns before
        // edit and cancelRow are switched on, so the page offers neither until the order is
        // reopened.
        c.changeSteps = {QStringLiteral("pending")};
        return c;
    }
    c.edit = true;
    c.cancelRow = true;
    // The first three steps are offered except the current one, which changeStatus() would ignore
    // anyway. Steps before the current one are included, so an order can also be moved back.
    for (const QString& step : inboundStatusSteps().mid(0, 3))
        if (step != current) c.changeSteps << step;
    return c;
}

InboundHistoryLook inboundHistoryLook(const QString& type) {
    if (type == QLatin1String("created"))
        return {tx("inbound.history_created"), QStringLiteral("add_circle_outline"), &IP::delivered};
    if (type == QLatin1String("updated"))
        return {tx("inbound.history_updated"), QStringLiteral("edit"), &Palette::primary};
    if (type == QLatin1String("status_change"))
        return {tx("inbound.status_changed_fallback"), QStringLiteral("sync"), &IP::pending};
    if (type == QLatin1String("received"))
        return {tx("inbound.history_received"), QStringLiteral("inventory_2"), &IP::delivered};
    if (type == QLatin1String("reverse_receive"))
        return {tx("inbound.history_reversed"), QStringLiteral("undo"), &IP::cancelled};
    // An unknown type still gets an entry: its raw word becomes the title, with a neutral icon. A
    // new type therefore needs a branch here and a place in the list of inboundHistoryStyles().
    return {type, QStringLiteral("edit_note"), &Palette::primary};
}

HistoryEntryStyles inboundHistoryStyles() {
    HistoryEntryStyles styles;
    // These words must match the branches of inboundHistoryLook(); a word missing there would show
    // up untranslated as its own title.
    for (const char* type : {"created", "updated", "status_change", "received", "reverse_receive"}) {
        const QString t = QString::fromLatin1(type);
        const InboundHistoryLook look = inboundHistoryLook(t);
        const ColorRole* colour = look.color;
        // Icon and colour are settled when the map is built, while the title is looked up on each
        // call and so comes in the language set at that moment. The closure holds its own copy of
        // the word because the loop variable is gone by then.
        styles.insert(
            t, HistoryEntryStyle{look.icon, (*colour)(), [t](const Json&) { return inboundHistoryLook(t).title; }});
    }
    return styles;
}

QList<std::pair<QString, QString>> inboundHistoryDetailRows(const std::optional<Json>& details) {
    QList<std::pair<QString, QString>> rows;
    // Missing details, or details that are not an object, give no rows, and the card then draws no
    // box for figures.
    if (!details || !details->is_object()) return rows;
    // The order of this table is the order of the rows on the card, whatever the order inside the
    // stored object.
    const std::pair<const char*, const char*> keys[] = {{"orderNumber", "inbound.order_number"},
                                                        {"itemCount", "inbound.items"},
                                                        {"totalQuantity", "inbound.total_qty"}};
    for (const auto& [key, label] : keys) {
        const auto it = details->find(key);
        // An absent key and an explicit null are treated alike: the row is left out instead of
        // showing "null".
        if (it == details->end() || it->is_null()) continue;
        // Strings are read as text because dump() would put quotes round them: the string "A7"
        // would show with its quotes, while the number 3 dumps as a plain 3.
        const QString value =
            it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
        rows.append({tx(label), value});
    }
    return rows;
}

InboundHistoryEntryCard::InboundHistoryEntryCard(HistoryEntry entry, bool expanded, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("inboundHistoryEntry"));
    auto* v = vcolumn(this, 0);
    const QList<std::pair<QString, QString>> rows = inboundHistoryDetailRows(entry.detailsObject);
    HistoryTileLook look = HistoryTileLook::cappedNoteWithPerson();
    // The figures sit inside the card, between the note and the author.
    if (!rows.isEmpty()) {
        // The tile calls this with the host to build into, so the rows are captured by value; the
        // local list ends with the constructor. The role is a pointer to one of the palette's
        // lasting colours, so it may be kept.
        look.belowNote = [this, rows, role = inboundHistoryLook(entry.type).color](QWidget* host) -> QWidget* {
            const ColorRole& colour = *role;
            // The tint is made as a role with a dark and a light shade, both thinned from the
            // entry's colour, so the box has a fitting fill in either theme.
            const ColorRole fill{"inboundHistoryTint", withAlpha(colour.dark, IM::historyBoxFill),
                                 withAlpha(colour.light, IM::historyBoxFill)};
            const ColorRole border{"inboundHistoryTintBorder", withAlpha(colour.dark, IM::historyBoxBorder),
                                   withAlpha(colour.light, IM::historyBoxBorder)};
            auto* box = new CardFrame(fill, border, Radius::control, host);
            box->setObjectName(QStringLiteral("inboundHistoryDetails"));
            auto* bl = new QVBoxLayout(box);
            bl->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
            bl->setSpacing(Spacing::xxs);
            // Only the figure is strong and coloured; its label reads as a caption.
            for (const auto& [label, value] : rows) {
                auto* line = new QHBoxLayout;
                line->setSpacing(0);
                line->addWidget(new AppText(label + QStringLiteral(": "), AppTextStyles::caption(), 1, box));
                auto* figure = new AppText(value, AppTextStyles::caption().withWeight(600).withColor(colour()), 1, box);
                figure->setObjectName(QStringLiteral("inboundHistoryFigure"));
                line->addWidget(figure);
                // The stretch takes the spare width, which keeps the figure right behind its
                // label.
                line->addStretch(1);
                bl->addLayout(line);
            }
            // Remembered from inside the builder, because the box does not exist until the tile
            // asks for it; without rows the builder is not set and box_ is not touched.
            box_ = box;
            return box;
        };
    }
    v->addWidget(new HistoryEntryTile(
        entry, inboundHistoryStyles(), [](const QString& note) { return inboundHistoryNote(note); }, expanded,
        std::move(look), this));
}

QString inboundHistoryNote(const QString& note) {
    const QString text = note.trimmed();
    const QString rendered = inboundHistoryNoteText(text);
    // Only free text has its field keys, dates and status words replaced: a key's translation
    // stays as written, and the change lines of an edit were converted already. Free text is
    // what comes back unchanged and names no key.
    const bool keyed =
        rendered != text || text.startsWith(QLatin1String("inbound.")) || text.startsWith(QLatin1String("inventory."));
    return keyed ? rendered : formatInboundHistoryText(text);
}

// ---------------------------------------------------------------- sections

namespace {

// The rows with an inset divider after each but the last, and the foot's room.
QList<QWidget*> dividedRows(const QList<QWidget*>& rows) {
    QList<QWidget*> out;
    // Three rows give row, divider, row, divider, row and foot, six widgets in all. An empty list
    // gives just the foot.
    for (int i = 0; i < rows.size(); ++i) {
        out << rows[i];
        if (i + 1 == rows.size()) break;
        auto* inset = new QWidget;
        auto* h = new QHBoxLayout(inset);
        h->setContentsMargins(IM::rowDividerInset, 0, IM::rowDividerInset, 0);
        QWidget* line = makeCardDivider(inset);
        line->setObjectName(QStringLiteral("inboundRowDivider"));
        h->addWidget(line);
        out << inset;
    }
    auto* foot = new QWidget;
    foot->setFixedHeight(IM::sectionFoot);
    out << foot;
    return out;
}

}  // namespace

InboundSectionCard::InboundSectionCard(const QString& title, const QString& icon, const QList<QWidget*>& rows,
                                       QWidget* badge, QWidget* parent)
    : DetailSectionCard(title, icon, dividedRows(rows), parent), badge_(badge) {
    if (badge) addHeaderTrailing(badge);
}

// ---------------------------------------------------------------- steps

InboundStatusStepsView::InboundStatusStepsView(QString status, std::function<void(QString)> onStep, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::sm);
    // The rank is compared with the index of each word below, so the words must stay in the order
    // of inboundStatusSteps().
    const int current = inboundStatusRank(status);
    const InboundStatusControls controls = inboundStatusControls(status);
    const QStringList words = inboundStatusSteps().mid(0, 3);
    for (int i = 0; i < words.size(); ++i) {
        const QString word = words[i];
        std::function<void()> tap;
        // The handler stays empty for a step that may not be chosen. For a cancelled order this
        // leaves pending as the single step that reacts.
        if (controls.changeSteps.contains(word) && onStep) tap = [onStep, word] { onStep(word); };
        auto* step = new StatusStep(word, i, current, tap, this);
        steps_ << step;
        row->addWidget(step, 1);
    }
}

// ---------------------------------------------------------------- screen

namespace {

DetailDelete orderDelete() {
    DetailDelete how;
    how.successKey = QStringLiteral("inbound.delete_success");
    how.logText = QStringLiteral("[InboundDetail] delete: ");
    // Stock taken into the lines cannot be taken out again below zero.
    how.refusal = [](const std::exception_ptr& error) -> std::optional<QString> {
        // No text for other errors: the special message belongs to the stock refusal alone.
        if (!isReverseRefusal(error)) return std::nullopt;
        return tx("inbound.cannot_reverse_negative_stock");
    };
    return how;
}

}  // namespace

// Works from its arguments alone and must not touch a screen's members: the constructor calls it
// while the base class is still being set up, before deps_ exists.
RecordDetailSetup InboundOrderDetailScreen::detailSetup(const QString& orderId, const InboundDetailDeps& deps) {
    RecordDetailSetup s = recordDetailSetup(
        deps, orderId,
        {QStringLiteral("inboundOrderDetailScreen"), QStringLiteral("InboundDetail"), QStringLiteral("inbound_orders")},
        linkedTasksBannerSlot(deps.todos), inboundHistoryStyles,
        [](const QString& note) { return inboundHistoryNote(note); });
    // The texts are matched by position, so the two null entries must stay to keep the history
    // texts in their places.
    s.texts = {QW_TR_KEY("inbound.order_details"),
               QW_TR_KEY("inbound.order_not_found"),
               QW_TR_KEY("inbound.delete_order"),
               nullptr,
               nullptr,
               QW_TR_KEY("inbound.history"),
               QW_TR_KEY("inbound.no_history"),
               QW_TR_KEY("inbound.full_history")};
    s.historyItem = [](const HistoryEntry& entry, bool expanded) -> QWidget* {
        return new InboundHistoryEntryCard(entry, expanded);
    };
    // The cards follow the format settings instead; the edit button depends on the status.
    s.followTheme = false;
    s.editable = false;
    s.layout = {IM::deleteGap, 0, IM::deleteGap, IM::detailPad, IM::detailMaxWidth, {}, IM::sectionGap, true};
    // The base hands over the screen as a plain QWidget. The cast holds as long as this setup is
    // given to this class and no other.
    s.confirmDelete = [](QWidget* screen, QString) {
        // askDelete() also notes whether stock has to be taken back, which deleteRecord() reads
        // afterwards, so the question must come before the deletion.
        return static_cast<InboundOrderDetailScreen*>(screen)->askDelete();
    };
    return s;
}

InboundOrderDetailScreen::InboundOrderDetailScreen(QString orderId, InboundDetailDeps deps, QWidget* parent)
    : RecordDetailScreen<InboundOrder>(orderId, detailSetup(orderId, deps), parent), deps_(std::move(deps)) {
    // The veil must exist before any action can start, since setBusy() uses it without a check.
    veil_ = new BusyVeil(body());
    veil_->setObjectName(QStringLiteral("inboundBusyVeil"));
    // Amounts and dates are turned into text while the cards are built, so a new format shows only
    // after a rebuild.
    connect(&FormatSettingsNotifier::instance(), &FormatSettingsNotifier::changed, this, [this] { rebuildCards(); });
    openPage();
    startWatchers();
}

void InboundOrderDetailScreen::startWatchers() {
    QPointer<InboundOrderDetailScreen> self(this);
    // The callback holds a QPointer, as a result may arrive after the screen is gone. An empty
    // result is passed over here; whether the order is really missing is decided in reload().
    watch().start(deps_.repo.watchOrder(recordId()), [self](const std::optional<InboundOrder>& shown) {
        if (!self || self->closed() || !shown) return;
        // Compared before setRecord() replaces the old copy. When the watch reports the same
        // content again, the record is stored but the cards are not rebuilt.
        const bool changed = !self->order() || self->order()->toMap() != shown->toMap();
        self->setRecord(shown);
        if (changed) {
            self->showPage();
            // Changed lines may point to other stock items, so their names and quantities are read
            // anew.
            detach(self->loadLinkedItems(*shown), self, QStringLiteral("InboundDetail"));
        }
    });
    // Stock quantities on the lines follow the stock table.
    auto tableWatch = deps_.repo.database().watchTables({QStringLiteral("inventory")});
    // Ownership passes from the smart pointer to the Qt parent on the next line; the watch then
    // lives as long as the screen.
    TableWatch* w = tableWatch.release();
    w->setParent(this);
    connect(w, &TableWatch::changed, this, [this] {
        if (!closed() && order()) detach(loadLinkedItems(*order()), this, QStringLiteral("InboundDetail"));
    });
    // Listening starts after the signal is connected, so no change can slip by in between.
    w->listen();
    // The first read runs beside the watches, so the page need not wait for a change to be filled.
    detach(reload(), this, QStringLiteral("InboundDetail"));
}

InboundOrderDetailScreen::~InboundOrderDetailScreen() {
    // Marked closed before the stream is cancelled, so a callback that still comes through finds a
    // closed page and leaves it alone.
    markClosed();
    expenseStream_.cancel();
}

// The overdue badge and the date of a blank expense both read the time here, so a clock given in
// deps_ governs both.
Instant InboundOrderDetailScreen::now() const { return deps_.now ? deps_.now() : Clock::now(); }

QCoro::Task<void> InboundOrderDetailScreen::reload() {
    QPointer<InboundOrderDetailScreen> self(this);
    try {
        QCoro::Task<std::optional<InboundOrder>> read = deps_.repo.getOrder(recordId());
        std::optional<InboundOrder> loaded = co_await std::move(read);
        std::optional<std::vector<Expense>> expenses;
        // The wait may have outlived the screen, so this comes before any member is read.
        if (!self) co_return;
        // Expenses are read here until the first list is known; from then on the live stream set
        // up in recordShown() keeps them current.
        if (!linkedExpenses_) {
            QCoro::Task<std::vector<Expense>> first = firstList(deps_.expenses.watchForInboundOrder(recordId()));
            expenses = co_await std::move(first);
        }
        if (!self || closed()) co_return;
        // A missing order keeps the copy on view unless this screen deleted it or never showed it.
        if (loaded)
            setRecord(loaded);
        else if (!(recordGuard()->recordSeen() && !recordGuard()->isWithinOpenGrace()))
            setRecord(std::nullopt);
        // Stored before showPage(), so the first build already lists the expenses instead of
        // offering to create one.
        if (expenses) linkedExpenses_ = std::move(expenses);
        setLoaded();
        showPage();
        if (loaded && deps_.editOnOpen && deps_.edit) {
            // Cleared before the form opens. openEditForm() ends with another reload(), which
            // would otherwise open the form again and again.
            deps_.editOnOpen = false;
            detach(openEditForm(), this, QStringLiteral("InboundDetail"));
        }
        if (loaded) {
            // Read after the page is on view: the lines first show their own names and are rebuilt
            // once the stock data is there.
            QCoro::Task<void> items = loadLinkedItems(*loaded);
            co_await std::move(items);
        }
    } catch (...) {
        debugLog(QStringLiteral("[InboundDetail] reload: ") + errorText(std::current_exception()));
        if (!self || closed()) co_return;
        // A failed read also ends the loading state, so the page shows whatever record it holds
        // together with the error message.
        setLoaded();
        showPage();
        showErrorToast(self, tx("common.error"));
    }
}

// The order is taken by value: the coroutine waits between reads, and the screen's own record may
// be replaced in the meantime.
QCoro::Task<void> InboundOrderDetailScreen::loadLinkedItems(InboundOrder order) {
    QPointer<InboundOrderDetailScreen> self(this);
    // Each load takes the next number. If load 1 is still waiting when load 2 starts, the counter
    // stands at 2, and load 1 finds 1 != 2 at its end and discards its result.
    const int load = ++loadCounter_;
    // A copy of the repository, so the reads do not depend on the page's members.
    const InventoryRepo stock = deps_.repo.inventory();
    QMap<QString, QVariantMap> found;
    for (const InboundOrderItem& line : order.items) {
        // A line without a stock item has nothing to look up and is shown from its own text.
        if (!line.inventoryId || line.inventoryId->isEmpty()) continue;
        QCoro::Task<std::optional<InventoryItem>> read = stock.getItemById(*line.inventoryId);
        const std::optional<InventoryItem> item = co_await std::move(read);
        if (!self) co_return;
        // A stock item that is not found is left out of the map, and itemsCardWidget() then falls
        // back to the line's own name and SKU.
        if (!item) continue;
        found.insert(*line.inventoryId, QVariantMap{{QStringLiteral("name"), item->name},
                                                    {QStringLiteral("sku"), item->sku},
                                                    {QStringLiteral("quantity"), item->quantity},
                                                    {QStringLiteral("cost_price"), item->costPrice}});
    }
    // An older load finishing late is dropped.
    if (!self || closed() || load != loadCounter_) co_return;
    // Stock changes that concern other items end here without a rebuild.
    if (found == linkedItems_) co_return;
    linkedItems_ = std::move(found);
    rebuildCards();
}

// May be asked for while no order is loaded, hence the empty fallback.
QString InboundOrderDetailScreen::bannerName() const { return order() ? order()->orderNumber : QString(); }

// Needs an order on view, as it reads the record without a check.
QString InboundOrderDetailScreen::deleteLabel() const { return order()->orderNumber; }

void InboundOrderDetailScreen::recordHidden() {
    setTitle(tx("inbound.order_details"));
    setActions({});
    // Forgotten together with the header actions, so setBusy() does not reach for a button that is
    // no longer shown.
    edit_ = nullptr;
}

void InboundOrderDetailScreen::recordShown() {
    // This method runs again whenever the record is shown, but the stream must be subscribed to
    // once; the flag sees to that.
    if (!expensesFollowed_) {
        expensesFollowed_ = true;
        deleteButton()->setObjectName(QStringLiteral("inboundDelete"));
        // The expense section follows the live list of the order's expenses.
        QPointer<InboundOrderDetailScreen> self(this);
        // Kept in a member, because the destructor cancels the stream through it.
        expenseStream_ = deps_.expenses.watchForInboundOrder(recordId());
        expenseStream_.listen([self](const std::vector<Expense>& rows) {
            if (!self || self->closed()) return;
            // The stream may repeat the list that reload() has already stored; an equal list
            // causes no rebuild.
            if (self->linkedExpenses_ && *self->linkedExpenses_ == rows) return;
            self->linkedExpenses_ = rows;
            self->rebuildCards();
        });
    }
    setTitle(QStringLiteral("#") + order()->orderNumber);
    edit_ = nullptr;
    // The button needs both a way to open the form and a status that allows editing, so it is
    // decided anew each time the record is shown.
    if (deps_.edit && inboundStatusControls(order()->status).edit) {
        edit_ = new AppButton(
            tx("common.edit"), [this] { detach(openEditForm(), this, QStringLiteral("InboundDetail")); },
            ButtonVariant::outline, ButtonSize::medium);
        edit_->setObjectName(QStringLiteral("inboundEdit"));
        edit_->setIcon(QStringLiteral("edit"));
        // The record can be shown anew while an action runs, so a new button takes over the
        // present busy state.
        edit_->setEnabled(!busy_);
        setActions({edit_});
    } else {
        setActions({});
    }
}

void InboundOrderDetailScreen::buildCards(QVBoxLayout* cards, QWidget* group) {
    // The old cards are being replaced, so pointers into them are dropped first. Those of optional
    // parts, such as the overdue badge, stay null when the order does not call for them.
    cancelRow_ = overdueBadge_ = receivedBadge_ = itemsCard_ = expenseSection_ = trackingCopy_ = nullptr;
    expenseButton_ = nullptr;
    steps_ = nullptr;
    const InboundOrder& o = *order();
    // Summary and expenses are built for every order, while tracking, lines and notes appear only
    // when they have content.
    QList<QWidget*> sections{summaryCard(), new FixedSpacer(IM::sectionGap), expenseCard()};
    const auto addSection = [&sections](QWidget* section) { sections << new FixedSpacer(IM::sectionGap) << section; };
    if (!o.carrier.isEmpty() || !o.trackingNumber.isEmpty()) addSection(trackingCard());
    if (!o.items.empty()) addSection(itemsCardWidget());
    if (!o.notes.isEmpty()) addSection(notesCard());
    // What follows the break belongs to the second column, which is why the status card comes
    // without a gap above it.
    sections << new ColumnBreak << statusCard();
    addSection(infoCard());
    cards->addWidget(new TwoColumnFormLayout(true, sections, IM::detailColumnGap, false, group));
}

QCoro::Task<void> InboundOrderDetailScreen::deleteRecord() {
    // The delete goes on if the page closes meanwhile: it must not use the page's repository.
    const InboundRepo repo = deps_.repo;
    const QString id = recordId();
    // Uses the answer askDelete() stored when the question was put, not the record as it is now.
    // The deletion thus does what the confirm text announced, even if the order changed meanwhile.
    const bool received = deleteReceived_;
    QPointer<InboundOrderDetailScreen> self(this);
    QCoro::Task<void> run = runDetailDelete(
        this, [self] { return !self || self->closed(); }, recordGuard(),
        [repo, id, received] { return repo.deleteOrder(id, received); }, orderDelete(),
        [self] {
            // The page may have gone during the deletion; then there is nothing left to close.
            if (self) self->closePage();
        });
    co_await std::move(run);
}

QWidget* InboundOrderDetailScreen::statusCard() {
    const InboundOrder& o = *order();
    auto* inner = new QWidget;
    auto* v = vcolumn(inner, Spacing::md);
    QPointer<InboundOrderDetailScreen> self(this);
    // The view reports just the word of the tapped step; confirmation, stock and history are
    // handled in changeStatus().
    steps_ = new InboundStatusStepsView(o.status, [self](QString word) {
        if (self) detach(self->changeStatus(word), self, QStringLiteral("InboundDetail"));
    });
    v->addWidget(steps_);
    // A cancelled order has no cancel row; its way back is the pending step.
    if (inboundStatusControls(o.status).cancelRow) {
        auto* divider = new QWidget(inner);
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette pal = divider->palette();
        pal.setColor(QPalette::Window, Palette::border());
        divider->setPalette(pal);
        v->addWidget(divider);
        auto* content = new QWidget;
        auto* h = new QHBoxLayout(content);
        h->setContentsMargins(Spacing::md, Spacing::smPlus, Spacing::md, Spacing::smPlus);
        h->setSpacing(Spacing::sm);
        h->addWidget(new IconView(QStringLiteral("cancel"), IconSize::lg, IP::cancelled, content));
        h->addWidget(new AppText(tx("inbound.cancel_order"),
                                 AppTextStyles::bodyMediumStrong().withColor(IP::cancelled()), 1, content),
                     1);
        // Cancelling takes the same path as a step, so a delivered order already received has its
        // stock reversed first.
        auto* surface = new TappableSurface(
            content,
            [self] {
                if (self)
                    detach(self->changeStatus(QStringLiteral("cancelled")), self, QStringLiteral("InboundDetail"));
            },
            {}, Radius::control);
        surface->setObjectName(QStringLiteral("inboundCancelRow"));
        cancelRow_ = surface;
        v->addWidget(surface);
    }
    return new InboundSectionCard(tx("inbound.update_status"), QStringLiteral("sync"), {padded(inner)});
}

QWidget* InboundOrderDetailScreen::infoCard() {
    const InboundOrder& o = *order();
    QList<QWidget*> rows{detailRow(tx("inbound.order_number"), o.orderNumber)};
    // Supplier and expected date are left out when unset, while the number and the creation date
    // have a row on every order.
    if (!o.supplierName.isEmpty()) rows << detailRow(tx("inbound.supplier"), o.supplierName);
    rows << detailRow(tx("common.created_at"), formatShortDate(o.createdAt));
    if (o.expectedDate) rows << detailRow(tx("inbound.expected_date"), formatShortDate(*o.expectedDate));
    auto* card = new InboundSectionCard(tx("inbound.order_info"), QStringLiteral("receipt"), rows);
    card->setObjectName(QStringLiteral("inboundInfoCard"));
    return card;
}

QWidget* InboundOrderDetailScreen::summaryCard() {
    const InboundOrder& o = *order();
    auto* card = new CardFrame(Palette::surface, Palette::border, IM::sectionRadius);
    card->setObjectName(QStringLiteral("inboundSummaryCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    v->setSpacing(Spacing::md);
    auto* pills = new QHBoxLayout();
    pills->setSpacing(Spacing::sm);
    const QString status = normalizedInboundStatus(o.status);
    const bool delivered = status == QLatin1String("delivered");
    // Statuses other than delivered share the clock icon and differ by label and colour.
    pills->addWidget(badge(inboundStatusLabel(status), inboundStatusColor(status)(),
                           delivered ? QStringLiteral("check_circle") : QStringLiteral("schedule")));
    // Judged at the moment the card is built, so the badge comes or goes with the next rebuild.
    if (isInboundOrderOverdue(o, now())) {
        overdueBadge_ = badge(tx("inbound.overdue"), IP::cancelled(), QStringLiteral("warning"));
        overdueBadge_->setObjectName(QStringLiteral("inboundOverdueBadge"));
        pills->addWidget(overdueBadge_);
    }
    // This goes by the receipt, not by the status: an order without lines can be set to delivered
    // without anything being received.
    if (o.receivedToInventory) {
        receivedBadge_ = badge(tx("inbound.received_to_inventory"), IP::delivered(), QStringLiteral("inventory_2"));
        receivedBadge_->setObjectName(QStringLiteral("inboundReceivedBadge"));
        pills->addWidget(receivedBadge_);
    }
    pills->addStretch(1);
    v->addLayout(pills);
    // Without a positive total both the amount and its caption are left out, rather than showing a
    // zero.
    if (o.totalCost > 0) {
        const InvoiceSettings settings = SettingsService::instance().invoiceSettings();
        auto* total = new AppText(settings.formatMoney(o.totalCost),
                                  AppTextStyles::displaySmall().withWeight(700).withColor(IP::delivered()), 1, card);
        total->setObjectName(QStringLiteral("inboundTotal"));
        v->addWidget(total);
        v->addWidget(new AppText(tx("inbound.total_cost"), AppTextStyles::caption(), 1, card));
    }
    return card;
}

QWidget* InboundOrderDetailScreen::expenseCard() {
    QList<QWidget*> rows;
    const InvoiceSettings settings = SettingsService::instance().invoiceSettings();
    auto* inner = new QWidget;
    auto* v = vcolumn(inner, Spacing::sm);
    QPointer<InboundOrderDetailScreen> self(this);
    // A list that has not been read yet counts as empty here; the card is rebuilt when the stream
    // brings expenses.
    const std::vector<Expense> expenses = linkedExpenses_.value_or(std::vector<Expense>{});
    for (const Expense& e : expenses) {
        auto* content = new QWidget;
        auto* h = new QHBoxLayout(content);
        h->setContentsMargins(IM::expenseRowPadH, IM::expenseRowPadV, IM::expenseRowPadH, IM::expenseRowPadV);
        h->setSpacing(Spacing::md);
        h->addWidget(new IconView(QStringLiteral("receipt"), IconSize::md, Palette::primary, content));
        // An expense without a title is listed by its vendor.
        h->addWidget(new AppText(e.title.isEmpty() ? e.vendor : e.title, AppTextStyles::bodyMediumStrong(), 2, content),
                     1);
        h->addWidget(new AppText(settings.formatMoney(e.amount), AppTextStyles::bodyMedium(), 1, content));
        h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textSecondary, content));
        // The id is copied for the handler, because the list it comes from ends with this method.
        const QString id = e.id;
        auto* surface = new TappableSurface(
            content,
            [self, id] {
                if (self) detach(self->openExpense(id), self, QStringLiteral("InboundDetail"));
            },
            {}, IM::expenseRowRadius);
        surface->setBackground(Palette::background(), Palette::border());
        surface->setObjectName(QStringLiteral("inboundLinkedExpense"));
        v->addWidget(surface);
    }
    // The first expense is offered with the order's amounts filled in; once one is linked, the
    // button opens a blank one instead. An order of 470 thus proposes 470 once, and further
    // expenses start without an amount.
    if (expenses.empty()) {
        expenseButton_ = new AppButton(
            tx("inbound.create_expense"),
            [self] {
                if (self) detach(self->createExpenseFromOrder(), self, QStringLiteral("InboundDetail"));
            },
            ButtonVariant::primary, ButtonSize::medium, inner);
        expenseButton_->setIcon(QStringLiteral("add_card"));
    } else {
        expenseButton_ = new AppButton(
            tx("inbound.add_expense_to_order"),
            [self] {
                if (self) detach(self->addExpenseToOrder(), self, QStringLiteral("InboundDetail"));
            },
            ButtonVariant::outline, ButtonSize::medium, inner);
        expenseButton_->setIcon(QStringLiteral("add"));
    }
    expenseButton_->setObjectName(QStringLiteral("inboundExpenseButton"));
    expenseButton_->setFullWidth(true);
    if (!expenses.empty()) v->addSpacing(Spacing::sm);
    v->addWidget(expenseButton_);
    auto* card = new InboundSectionCard(tx("inbound.expense_section"), QStringLiteral("receipt"), {padded(inner)});
    card->setObjectName(QStringLiteral("inboundExpenseSection"));
    expenseSection_ = card;
    return card;
}

QWidget* InboundOrderDetailScreen::trackingCard() {
    const InboundOrder& o = *order();
    QList<QWidget*> rows;
    // buildCards() adds this card when either field is set, so each row checks its own.
    if (!o.carrier.isEmpty()) rows << detailRow(tx("inbound.carrier"), o.carrier);
    if (!o.trackingNumber.isEmpty()) {
        // The handler keeps its own copy of the number, as the order may be replaced before the
        // tap.
        const QString number = o.trackingNumber;
        QPointer<InboundOrderDetailScreen> self(this);
        auto* copy = new IconButtonBox(QStringLiteral("content_copy"), IconSize::md, Palette::textSecondary,
                                       Palette::raised, Radius::sm, Spacing::xsPlus, [self, number] {
                                           if (self) copyWithNotice(self, number, tx("inbound.tracking_number"));
                                       });
        copy->setObjectName(QStringLiteral("inboundCopyTracking"));
        copy->setAccessibleName(tx("common.copy"));
        trackingCopy_ = copy;
        rows << detailRow(tx("inbound.tracking_number"), number, copy);
    }
    return new InboundSectionCard(tx("inbound.tracking"), QStringLiteral("local_shipping"), rows);
}

QWidget* InboundOrderDetailScreen::itemsCardWidget() {
    const InboundOrder& o = *order();
    const InvoiceSettings settings = SettingsService::instance().invoiceSettings();
    QList<QWidget*> rows;
    for (const InboundOrderItem& line : o.items) {
        const bool linked = line.inventoryId && !line.inventoryId->isEmpty();
        // A linked item that is not loaded, or not found, yields an empty map and counts as
        // unknown; the line is then drawn from its own data.
        const QVariantMap item = linked ? linkedItems_.value(*line.inventoryId) : QVariantMap();
        const bool known = !item.isEmpty();
        auto* r = new QWidget;
        auto* h = new QHBoxLayout(r);
        h->setContentsMargins(IM::rowPadH, IM::rowPadV, IM::rowPadH, IM::rowPadV);
        h->setSpacing(Spacing::md);
        // The link icon goes by the line's stock id alone, so it shows before the item itself has
        // been read.
        auto* tile = new IconView(linked ? QStringLiteral("link") : QStringLiteral("inventory_2"), IM::lineIcon,
                                  Palette::primary, r);
        tile->setBox(IM::lineTile, Palette::raised, Radius::control);
        h->addWidget(tile, 0, Qt::AlignTop);
        auto* texts = new QWidget(r);
        auto* tv = vcolumn(texts, Spacing::xxs);
        // For a known item the current stock name is shown, even if the line was saved under
        // another one; the SKU follows the same rule.
        tv->addWidget(new AppText(known ? item.value(QStringLiteral("name")).toString() : line.name,
                                  AppTextStyles::bodyMediumStrong(), 2, texts));
        const QString sku = known ? item.value(QStringLiteral("sku")).toString() : line.sku;
        if (!sku.isEmpty())
            tv->addWidget(new AppText(QStringLiteral("SKU: ") + sku, AppTextStyles::caption(), 1, texts));
        if (known) {
            auto* stock = new AppText(tx("inventory.current_stock") + QStringLiteral(": ") +
                                          QString::number(item.value(QStringLiteral("quantity")).toLongLong()),
                                      AppTextStyles::caption().withColor(IP::currentStock()), 1, texts);
            stock->setObjectName(QStringLiteral("inboundLineStock"));
            tv->addWidget(stock);
        }
        h->addWidget(texts, 1);
        auto* amounts = new QWidget(r);
        auto* av = vcolumn(amounts, Spacing::xxs);
        auto* qty = new AppText(QStringLiteral("x") + QString::number(line.quantity), AppTextStyles::bodyMedium(), 1);
        qty->setAlignment(Qt::AlignRight);
        av->addWidget(qty);
        // The amount covers the whole line: 3 pieces at 2.50 show as 7.50.
        auto* cost = new AppText(settings.formatMoney(line.unitCost * double(line.quantity)),
                                 AppTextStyles::bodyMediumStrong().withColor(IP::delivered()), 1);
        cost->setAlignment(Qt::AlignRight);
        av->addWidget(cost);
        h->addWidget(amounts, 0, Qt::AlignTop);
        rows << r;
    }
    // Counts the lines, not the pieces: two lines of 5 pieces each show 2.
    auto* count = new StatusPill(QString::number(o.items.size()), Palette::primary());
    count->setObjectName(QStringLiteral("inboundItemsCount"));
    auto* card = new InboundSectionCard(tx("inbound.items"), QStringLiteral("inventory_2"), rows, count);
    card->setObjectName(QStringLiteral("inboundItemsCard"));
    itemsCard_ = card;
    return card;
}

QWidget* InboundOrderDetailScreen::notesCard() {
    // Selectable, and shown as typed: a record's text is never read as markup.
    auto* text = new QLabel(order()->notes);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setObjectName(QStringLiteral("inboundNotes"));
    applyTextStyle(text, AppTextStyles::bodyMediumSecondary().withColor(Palette::textSecondary()));
    return new InboundSectionCard(tx("common.notes"), QStringLiteral("note"), {padded(text)});
}

// ---------------------------------------------------------------- actions

void InboundOrderDetailScreen::setBusy(bool busy) {
    busy_ = busy;
    if (busy) {
        // Widgets added to the body after the veil would lie above it, so it is raised each time
        // before it is shown.
        veil_->raise();
        veil_->show();
    } else {
        veil_->hide();
    }
    // The veil covers the body alone; the edit button is among the page's actions and has to be
    // disabled separately.
    if (edit_) edit_->setEnabled(!busy);
}

QCoro::Task<bool> InboundOrderDetailScreen::ask(QString title, QString message, QString confirm) {
    // A confirm function given in deps_ takes the place of the sheet.
    if (deps_.confirm) {
        QCoro::Task<bool> asked = deps_.confirm(this, title, message, confirm);
        co_return co_await std::move(asked);
    }
    ConfirmOptions options;
    options.confirmLabel = confirm;
    options.showCancel = true;
    QCoro::Task<std::optional<bool>> sheet = showConfirmSheet(this, message, title, options);
    // A sheet closed without an answer counts as no, so nothing is changed by dismissing it.
    co_return (co_await std::move(sheet)).value_or(false);
}

QCoro::Task<void> InboundOrderDetailScreen::runBusy(std::function<QCoro::Task<void>()> action) {
    // An action asked for while another runs is dropped, not queued.
    if (busy_) co_return;
    QPointer<InboundOrderDetailScreen> self(this);
    setBusy(true);
    try {
        // The function object is a parameter and so lives in this coroutine's frame. This matters
        // because a coroutine lambda reads its captures from the lambda object, which must last
        // until the run has ended.
        QCoro::Task<void> run = action();
        co_await std::move(run);
    } catch (...) {
        // The veil is lifted on failure too, or the page would stay blocked; the error then goes
        // on to the caller, which words the message.
        if (self && !self->closed()) setBusy(false);
        throw;
    }
    if (self && !self->closed()) setBusy(false);
}

QCoro::Task<void> InboundOrderDetailScreen::changeStatus(QString status) {
    if (busy_) co_return;
    // Without a loaded order the status is taken as pending.
    const QString current = order() ? normalizedInboundStatus(order()->status) : QStringLiteral("pending");
    if (status == current) co_return;
    QPointer<InboundOrderDetailScreen> self(this);
    // Repository, id and flags are copied out before the first wait. The lambdas below use these
    // copies instead of the screen, so writes that have begun run to their end even if the page
    // closes.
    const InboundRepo repo = deps_.repo;
    const QString id = recordId();
    const bool received = order() && order()->receivedToInventory;
    // Leaving delivered after a receipt means the stock has to come out again, so this case has
    // its own question and its own sequence.
    if (current == QLatin1String("delivered") && received) {
        QCoro::Task<bool> asking =
            ask(tx("inbound.reverse_stock_title"), tx("inbound.reverse_stock_confirm"), tx("common.confirm"));
        const bool yes = co_await std::move(asking);
        if (!yes || !self || self->closed()) co_return;
        try {
            QCoro::Task<void> run = runBusy([repo, id, status]() -> QCoro::Task<void> {
                // The reversal comes first because it can be refused. If it throws, the status and
                // the history below remain as they were; in the other order a refused reversal
                // would leave a changed status over unreversed stock.
                QCoro::Task<void> reverse = repo.reverseReceipt(id);
                co_await std::move(reverse);
                QCoro::Task<void> update = repo.updateOrder(id, Json{{"status", status.toStdString()}}, true, true);
                co_await std::move(update);
                QCoro::Task<void> history = repo.addHistory(id, QStringLiteral("status_change"), std::nullopt,
                                                            QStringLiteral("delivered"), status);
                co_await std::move(history);
            });
            co_await std::move(run);
            if (!self || self->closed()) co_return;
            showSuccessToast(self, tx("inbound.stock_reversed"));
            // Reads the order again, so the page shows the new status, the receipt flag and the
            // stock quantities.
            QCoro::Task<void> again = reload();
            co_await std::move(again);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            debugLog(QStringLiteral("Status update error: ") + errorText(error));
            // Text is picked by cause: a refusal over negative stock says so, and other errors get
            // the general message.
            if (self && !self->closed())
                showErrorToast(self,
                               tx(isReverseRefusal(error) ? "inbound.cannot_reverse_negative_stock" : "common.error"));
        }
        co_return;
    }
    QCoro::Task<bool> asking =
        ask(tx("inbound.confirm_status_change"), tx("inbound.confirm_status_change_message"), tx("common.confirm"));
    const bool yes = co_await std::move(asking);
    if (!yes || !self || self->closed()) co_return;
    // An order without lines has nothing to receive: its status is set like any other.
    const bool receive = status == QLatin1String("delivered") && !received && order() && !order()->items.empty();
    try {
        QCoro::Task<void> run = runBusy([repo, id, status, current, receive]() -> QCoro::Task<void> {
            // Receiving is left wholly to receiveOrder(): this branch writes neither the status
            // nor a history entry itself.
            if (receive) {
                QCoro::Task<void> take = repo.receiveOrder(id);
                co_await std::move(take);
                co_return;
            }
            QCoro::Task<void> update = repo.updateOrder(id, Json{{"status", status.toStdString()}}, true, true);
            co_await std::move(update);
            // Written after the update has succeeded, so the history does not record a change that
            // failed.
            QCoro::Task<void> history =
                repo.addHistory(id, QStringLiteral("status_change"), std::nullopt, current, status);
            co_await std::move(history);
        });
        co_await std::move(run);
        if (!self || self->closed()) co_return;
        showSuccessToast(self, tx(receive ? "inbound.received_to_inventory" : "inbound.status_updated"));
        QCoro::Task<void> again = reload();
        co_await std::move(again);
    } catch (...) {
        debugLog(QStringLiteral("Status update error: ") + errorText(std::current_exception()));
        if (self && !self->closed()) showErrorToast(self, tx("common.error"));
    }
}

QCoro::Task<bool> InboundOrderDetailScreen::askDelete() {
    // Stored for deleteRecord(), so that the question and the deletion agree on whether stock is
    // taken back.
    deleteReceived_ = order()->receivedToInventory;
    const QString message = translateArgs(deleteReceived_ ? QStringLiteral("inbound.delete_order_confirm_with_stock")
                                                          : QStringLiteral("inbound.delete_order_confirm"),
                                          {order()->orderNumber});
    // This method does not wait itself; it hands on the task of ask(), so the flag above is set as
    // soon as it is called.
    return ask(tx("inbound.delete_order_title"), message, tx("common.delete"));
}

QCoro::Task<void> InboundOrderDetailScreen::openEditForm() {
    // The form is not opened during a status change, so the two do not write to the order at once.
    if (!deps_.edit || busy_) co_return;
    QPointer<InboundOrderDetailScreen> self(this);
    // The opener is copied into the coroutine's frame, where it stays alive while its page is
    // open, even if this screen and its deps_ are destroyed.
    auto open = deps_.edit;
    QCoro::Task<void> page = open(recordId());
    co_await std::move(page);
    if (!self || self->closed()) co_return;
    QCoro::Task<void> again = reload();
    co_await std::move(again);
}

QCoro::Task<void> InboundOrderDetailScreen::createExpenseFromOrder() {
    if (!order() || !deps_.addExpense) co_return;
    QPointer<InboundOrderDetailScreen> self(this);
    // Computed before the first wait, so the figures are those of the order on view at the tap.
    const InboundExpensePrefill prefill = inboundExpensePrefillFromOrder(*order(), currentDecimalPlaces());
    QCoro::Task<void> explain =
        deps_.explainExpense ? deps_.explainExpense(this) : showInfoSheet(this, InfoSheetKind::createExpense);
    // The explanation comes before the form, and the screen is checked again before deps_ is read
    // for the opener.
    co_await std::move(explain);
    if (!self || self->closed()) co_return;
    auto open = deps_.addExpense;
    QCoro::Task<void> page = open(prefill);
    co_await std::move(page);
    if (!self || self->closed()) co_return;
    QCoro::Task<void> again = reload();
    co_await std::move(again);
}

QCoro::Task<void> InboundOrderDetailScreen::addExpenseToOrder() {
    if (!order() || !deps_.addExpense) co_return;
    QPointer<InboundOrderDetailScreen> self(this);
    auto open = deps_.addExpense;
    // The date is today in local time, not the order's own date as in the prefilled case.
    QCoro::Task<void> page = open(inboundExpensePrefillBlank(*order(), now().toLocal().date()));
    co_await std::move(page);
    if (!self || self->closed()) co_return;
    QCoro::Task<void> again = reload();
    co_await std::move(again);
}

QCoro::Task<void> InboundOrderDetailScreen::openExpense(QString expenseId) {
    // Without an opener the tap on an expense does nothing.
    if (!deps_.openExpense) co_return;
    QPointer<InboundOrderDetailScreen> self(this);
    auto open = deps_.openExpense;
    QCoro::Task<void> page = open(std::move(expenseId));
    co_await std::move(page);
    if (!self || self->closed()) co_return;
    // The expense may have been edited or removed on its page, so the order is read again on
    // return.
    QCoro::Task<void> again = reload();
    co_await std::move(again);
}

}  // namespace qw
