#include "features/todos/todo_detail_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/label_text.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "data/table_watch.h"
#include "features/framework/deleted_record_guard.h"
#include "features/lists/module_lists.h"
#include "features/records/record_titles.h"
#include "features/todos/add_todo_screen.h"
#include "features/todos/todo_form_logic.h"
#include "features/todos/todo_pieces.h"
#include "features/todos/todo_tile.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_router.h"
#include "ui/box_layouts.h"
#include "ui/column_layouts.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/todo_style.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace qw {

namespace TM = TodoMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// A role with the same colour in both places, so a colour worked out from the priority can go
// where a widget takes a role.
ColorRole fixedRole(const char* name, const QColor& c) { return ColorRole{name, c, c}; }

// The priority tile's icon: full arrows here, where the list rows use chevrons.
QString detailPriorityIcon(qint64 priority) {
    switch (priority) {
    case 5: return QStringLiteral("priority_high");
    case 4: return QStringLiteral("arrow_upward");
    case 3: return QStringLiteral("remove");
    case 2: return QStringLiteral("arrow_downward");
    // Priority 1 and any number outside 2 to 5 end here, so an unexpected stored value still gets
    // an icon.
    default: return QStringLiteral("horizontal_rule");
    }
}

// The header card: a diagonal wash of the priority colour with a border and a soft glow of it.
class TodoHeaderCard : public QWidget {
public:
    TodoHeaderCard(QColor color, QWidget* parent = nullptr) : QWidget(parent), color_(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the thin border is drawn inside the widget and not clipped at
        // its edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient wash(box.topLeft(), box.bottomRight());
        wash.setColorAt(0, withAlpha(color_, TM::detailHeaderFrom));
        wash.setColorAt(1, withAlpha(color_, TM::detailHeaderTo));
        // The plain surface goes down first because the wash is drawn with alpha; without it,
        // whatever lies behind the card would tint it.
        p.setBrush(Palette::surface());
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(box, TM::detailHeaderRadius, TM::detailHeaderRadius);
        p.setBrush(wash);
        p.setPen(QPen(withAlpha(color_, TM::detailHeaderBorder), Layout::hairline));
        p.drawRoundedRect(box, TM::detailHeaderRadius, TM::detailHeaderRadius);
    }

private:
    QColor color_;
};

// A line through each line of the text it lies over (a completed task's title).
class TitleStrike : public QWidget {
public:
    // The strike is a child of the text, but Qt does not resize a child along with its parent. The
    // event filter copies the text's size on each resize, and mouse events pass through to what
    // lies below.
    explicit TitleStrike(AppText* text) : QWidget(text), text_(text) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        text->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) setGeometry(text_->rect());
        // False lets the text handle the event itself; true would swallow its resize.
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(TodoPalette::titleDone(), TM::strikeWidth));
        const double line = text_->style().lineHeightPx();
        // The line count comes from the height: with a line height of 24, a height of 48 gives 2
        // lines, struck at y 12 and 36. Rounding absorbs small differences, and the minimum of 1
        // covers a height of 0.
        const int lines = std::max(1, int(std::lround(height() / line)));
        const double single = QFontMetricsF(text_->style().font()).horizontalAdvance(text_->text());
        // A single line is struck over the text only: in a width of 300, a text of 120 is struck
        // from x 90 to 210, which fits the centred title. Wrapped text is struck over the full
        // width, since the width of each line is not measured.
        const double w = lines == 1 ? std::min<double>(width(), single) : width();
        for (int i = 0; i < lines; ++i) {
            const double y = i * line + line / 2;
            p.drawLine(QPointF((width() - w) / 2, y), QPointF((width() + w) / 2, y));
        }
    }

private:
    AppText* text_;
};

}  // namespace

bool todoDetailOverdue(const Todo& todo, const QDate& today) { return isTodoOverdue(todo, today); }

// ---------------------------------------------------------------- TodoDetailScreen

TodoDetailScreen::TodoDetailScreen(QString todoId, TodoDetailDeps deps, QWidget* parent)
    : AppScaffold(tx("todo.todo_detail"), new QWidget, parent), todoId_(std::move(todoId)), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("todoDetailScreen"));
    // The three pages share one stack and showPage() picks among them. Only the content page is
    // refilled later; the other two are built once here.
    stack_ = new QStackedLayout(body());
    spinnerPage_ = new QWidget;
    auto* sl = new QVBoxLayout(spinnerPage_);
    sl->addWidget(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke, spinnerPage_), 0, Qt::AlignCenter);
    stack_->addWidget(spinnerPage_);
    notFoundPage_ = new QWidget;
    auto* nl = new QVBoxLayout(notFoundPage_);
    notFound_ = new AppText(tx("todo.not_found"), AppTextStyles::bodyMediumSecondary(), 0, notFoundPage_);
    notFound_->setAlignment(Qt::AlignCenter);
    nl->addWidget(notFound_, 0, Qt::AlignCenter);
    stack_->addWidget(notFoundPage_);
    contentPage_ = new QWidget;
    contentLayout_ = bareColumn(contentPage_);
    stack_->addWidget(contentPage_);

    auto* edit = new AppButton(
        tx("common.edit"), [this] { detach(openEditor(), this, QStringLiteral("TodoDetail")); }, ButtonVariant::outline,
        ButtonSize::medium);
    edit->setIcon(QStringLiteral("edit"));
    edit->setObjectName(QStringLiteral("todoEditButton"));
    setActions({edit});

    // The guard has to exist before the record watch, which is built on it.
    guard_ = new DetailRecordGuard(this, recordKey(QStringLiteral("todos"), todoId_),
                                   detailPageRoute(this, deps_.router, deps_.leave));
    watch_ = std::make_unique<DetailRecordWatch<Todo>>(guard_, [](const Todo& t) { return recordTitle(t); });
    // Dates are turned into text while the sections are built, so a change of the format settings
    // needs a whole rebuild to show.
    connect(&FormatSettingsNotifier::instance(), &FormatSettingsNotifier::changed, this, [this] { rebuild(); });
    // The page is chosen before the watchers start, and they start last because their callbacks
    // use the stack, the guard and the watch set up above.
    showPage();
    startWatchers();
}

// Starts the watch and the single read side by side. Whichever answers first ends the loading
// state; a later answer goes through the same setTodo(), so their order does not matter.
void TodoDetailScreen::startWatchers() {
    QPointer<TodoDetailScreen> self(this);
    watch_->start(deps_.repo.watchTodo(todoId_), [self](const std::optional<Todo>& shown) {
        if (!self || self->closed_) return;
        self->loading_ = false;
        // A missing todo leaves the shown one in place (also after this screen's own delete,
        // which closes it), so no not-found page flashes up.
        if (!self->watch_->present()) {
            self->showPage();
            return;
        }
        self->setTodo(shown);
    });
    detach(load(), this, QStringLiteral("TodoDetail"));
}

TodoDetailScreen::~TodoDetailScreen() {
    // Set before the watches are released, so a callback that still runs during the teardown
    // returns at once.
    closed_ = true;
    linkedTableWatch_.reset();
    watch_.reset();
}

// The date is the local one, because overdue is judged by the user's calendar day: 23:30 UTC on
// the 4th is already the 5th at UTC+2.
QDate TodoDetailScreen::today() const { return (deps_.now ? deps_.now() : Clock::now()).toLocal().date(); }

QCoro::Task<void> TodoDetailScreen::load() {
    const LifeGuard alive(this);
    try {
        QCoro::Task<std::optional<Todo>> read = deps_.repo.getTodo(todoId_);
        const std::optional<Todo> loaded = co_await std::move(read);
        // alive comes first: closed_ is a member and may be read only while the screen exists.
        if (!alive || closed_) co_return;
        loading_ = false;
        if (loaded)
            setTodo(loaded);
        else if (!(guard_->recordSeen() && !guard_->isWithinOpenGrace()))
            setTodo(std::nullopt);
        else
            showPage();
    } catch (...) {
        debugLog(QStringLiteral("Load todo error: ") + errorText(std::current_exception()));
        if (!alive) co_return;
        loading_ = false;
        showPage();
        showErrorToast(this, tx("common.error"));
    }
}

void TodoDetailScreen::setTodo(const std::optional<Todo>& todo) {
    todo_ = todo;
    rebuild();
    refreshLinkedRecord();
}

void TodoDetailScreen::showPage() {
    if (loading_) {
        stack_->setCurrentWidget(spinnerPage_);
        return;
    }
    stack_->setCurrentWidget(todo_ ? contentPage_ : notFoundPage_);
}

void TodoDetailScreen::refreshLinkedRecord() {
    const QString key = todo_ ? todo_->linkedType.value_or(QStringLiteral("-")) + QLatin1Char(':') +
                                    todo_->linkedId.value_or(QStringLiteral("-"))
                              : QStringLiteral("<none>");
    if (linkKey_ == key) return;
    linkKey_ = key;
    const std::optional<QString> table = todo_ && todo_->hasLink() ? todo_->linkedType : std::nullopt;
    // The watch belongs to the table, not to the record: going from one job to another keeps it,
    // going from a job to a client replaces it. A table without a link kind is remembered but not
    // watched.
    if (table != linkedTable_) {
        linkedTableWatch_.reset();
        linkedTable_ = table;
        if (table && linkTypeForTable(table)) {
            linkedTableWatch_ = deps_.repo.database().watchTables({*table});
            connect(linkedTableWatch_.get(), &TableWatch::changed, this, [this] {
                if (!linkedTable_) return;
                // Both steps are needed before looking again: the cache would otherwise repeat the
                // old summary, and an unchanged linkKey_ would end the call early. The table is
                // the same on this second pass, so the watch is not released from inside its own
                // signal.
                invalidateLinkedRecordCache(*linkedTable_);
                linkKey_.reset();
                refreshLinkedRecord();
            });
            linkedTableWatch_->listen();
        }
    }
    if (todo_ && todo_->hasLink()) {
        detach(resolveLink(key, *todo_->linkedType, *todo_->linkedId), this, QStringLiteral("TodoDetail"));
        return;
    }
    // The link is gone, so its summary goes too; the rebuild is skipped when there was none to
    // remove.
    if (linkedSummary_) {
        linkedSummary_.reset();
        rebuild();
    }
}

QCoro::Task<void> TodoDetailScreen::resolveLink(QString key, QString table, QString id) {
    const LifeGuard alive(this);
    std::optional<LinkedRecordSummary> summary;
    if (deps_.resolve) {
        QCoro::Task<std::optional<LinkedRecordSummary>> r = deps_.resolve(table, id);
        summary = co_await std::move(r);
    } else {
        QCoro::Task<std::optional<LinkedRecordSummary>> r = resolveLinkedRecordCached(table, id);
        summary = co_await std::move(r);
    }
    if (!alive || closed_ || linkKey_ != key) co_return;
    linkedSummary_ = summary;
    rebuild();
}

void TodoDetailScreen::rebuild() {
    if (content_) content_->deleteLater();
    headerTitle_ = nullptr;
    complete_ = nullptr;
    linkTile_ = nullptr;
    linkTitle_ = nullptr;
    notes_ = nullptr;
    dates_ = nullptr;
    dueRow_ = nullptr;
    statusValue_ = nullptr;
    layout_ = nullptr;
    snoozeChips_ = nullptr;
    snoozeSection_ = nullptr;
    datesBelow_ = notesBelow_ = false;
    if (!todo_) {
        showPage();
        return;
    }
    const Todo& t = *todo_;
    const bool hasNotes = isNotBlank(t.notes);
    const bool hasLink = t.hasLink();

    QList<QWidget*> sections{buildHeader(), new FixedSpacer(Spacing::xxl)};
    complete_ = new AppButton(
        tx(t.isCompleted ? "todo.mark_incomplete" : "todo.mark_complete"),
        [this] { detach(toggleComplete(), this, QStringLiteral("TodoDetail")); }, ButtonVariant::outline,
        ButtonSize::medium);
    complete_->setIcon(t.isCompleted ? QStringLiteral("undo") : QStringLiteral("check_circle"));
    complete_->setFullWidth(true);
    // A rebuild can happen while a toggle is still being written; the new button then has to show
    // the loading state again.
    complete_->setLoading(busy_);
    complete_->setObjectName(QStringLiteral("todoCompleteButton"));
    sections << complete_ << new FixedSpacer(Spacing::lg);
    // The left column holds the link or else the notes, and the dates sit at the right. With both,
    // the notes move below the columns at full width; with neither, the left column ends at the
    // button and the dates go below instead.
    if (hasLink) {
        sections << buildLinkSection() << new FixedSpacer(Spacing::lg);
    } else if (hasNotes) {
        sections << buildNotesSection() << new FixedSpacer(Spacing::lg);
    }
    sections << new ColumnBreak << buildPrioritySection();
    if (hasNotes || hasLink) sections << new FixedSpacer(Spacing::lg) << buildDatesSection();
    // The sidebar's width is added because window() measures the whole window, not the room left
    // for this page.
    const bool wide = !window() || window()->width() >= TM::detailMaxNarrow + Layout::sidebarWidth;
    auto* layout = new TwoColumnFormLayout(wide, sections, Spacing::xl);
    layout_ = layout;

    QList<QWidget*> children{layout};
    if (hasLink && hasNotes) {
        children << new FixedSpacer(Spacing::lg) << buildNotesSection();
        notesBelow_ = true;
    }
    if (!hasNotes && !hasLink) {
        children << new FixedSpacer(Spacing::lg) << buildDatesSection();
        datesBelow_ = true;
    }
    auto* del = new AppButton(
        tx("common.delete"), [this] { detach(confirmDelete(), this, QStringLiteral("TodoDetail")); },
        ButtonVariant::outline, ButtonSize::medium);
    del->setIcon(QStringLiteral("delete_outline"));
    del->setFullWidth(true);
    del->setObjectName(QStringLiteral("todoDeleteButton"));
    children << new FixedSpacer(Spacing::xxxl) << del << new FixedSpacer(Spacing::xxxl);
    CenteredScrollBodyOptions options;
    options.padding = QMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    options.maxWidth = wide ? TM::detailMaxWide : TM::detailMaxNarrow;
    auto* scroll = new CenteredScrollBody(children, options);
    content_ = scroll;
    // The page is filled before showPage() brings it to the front.
    contentLayout_->addWidget(scroll);
    showPage();
}

QWidget* TodoDetailScreen::buildHeader() {
    const Todo& t = *todo_;
    const QColor color = todoPriorityColor(t.priority);
    auto* card = new TodoHeaderCard(color);
    card->setObjectName(QStringLiteral("todoHeaderCard"));
    auto* glow = new QGraphicsDropShadowEffect(card);
    glow->setColor(withAlpha(color, TM::detailHeaderShadow));
    glow->setBlurRadius(TM::detailHeaderShadowBlur);
    glow->setOffset(0, TM::detailHeaderShadowDrop);
    card->setGraphicsEffect(glow);
    auto* v = bareColumn(card, Spacing::md);
    v->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
    auto* icon = new IconView(t.isCompleted ? QStringLiteral("task_alt") : QStringLiteral("pending_actions"),
                              TM::detailHeaderIcon, fixedRole("todoDetailIcon", color), card);
    // A corner radius of half the box size turns the box into a circle.
    icon->setBox(TM::detailHeaderCircle, fixedRole("todoDetailCircle", withAlpha(color, TM::priorityTintAlpha)),
                 TM::detailHeaderCircle / 2.0);
    v->addWidget(icon, 0, Qt::AlignHCenter);
    TextStyle style = AppTextStyles::headlineSmall();
    if (t.isCompleted) style = style.withColor(TodoPalette::titleDone());
    // A task made from a template may hold a translation key, which is shown in the current
    // language; other text appears as it was typed.
    headerTitle_ = new AppText(translateIfTodoKey(t.task), style, TM::detailTitleLines, card);
    headerTitle_->setAlignment(Qt::AlignHCenter);
    v->addWidget(headerTitle_);
    // A completed task is struck through, as its row in the list is.
    if (t.isCompleted) new TitleStrike(headerTitle_);
    return card;
}

QWidget* TodoDetailScreen::buildLinkSection() {
    const Todo& t = *todo_;
    const bool resolved = linkedSummary_.has_value();
    const QColor accent = resolved ? Palette::primary() : Palette::textSecondary();
    auto* content = new QWidget;
    auto* h = new QHBoxLayout(content);
    h->setContentsMargins(Spacing::mdPlus, Spacing::mdPlus, Spacing::mdPlus, Spacing::mdPlus);
    h->setSpacing(Spacing::md);
    // A table that maps to no kind leaves this empty; the icon is then "link_off" and the label
    // stays blank.
    const std::optional<TodoLinkType> kind =
        resolved ? std::optional(linkedSummary_->kind) : linkTypeForTable(t.linkedType);
    auto* icon = new IconView(kind ? linkTypeIconName(*kind) : QStringLiteral("link_off"), IconSize::lg,
                              fixedRole("todoDetailLinkIcon", accent), content);
    icon->setBox(TM::linkBox, fixedRole("todoDetailLinkFill", withAlpha(accent, TM::linkTintAlpha)), Radius::control);
    h->addWidget(icon);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Spacing::xxs);
    texts->addWidget(new AppText(kind ? linkTypeMenuLabel(*kind) : QString(), AppTextStyles::hint(), 1, content));
    QString title;
    if (resolved)
        title = linkedSummary_->title;
    else
        title = textBeforeSeparator(t.linkedName.value_or(QString()));
    // A dash keeps the line visible when neither source gives a name.
    if (title.isEmpty()) title = QStringLiteral("-");
    TextStyle titleStyle = AppTextStyles::bodyMediumStrong();
    if (!resolved) titleStyle = titleStyle.withColor(Palette::textSecondary());
    linkTitle_ = new AppText(title, titleStyle, 2, content);
    texts->addWidget(linkTitle_);
    if (!resolved) {
        texts->addWidget(
            new AppText(tx("jobs.record_deleted"), AppTextStyles::hint().withColor(Palette::danger()), 1, content));
    } else if (isNotBlank(linkedSummary_->subtitle)) {
        texts->addWidget(new AppText(linkedSummary_->subtitle, AppTextStyles::hint(), 2, content));
    }
    h->addLayout(texts, 1);
    h->addWidget(new IconView(resolved ? QStringLiteral("chevron_right") : QStringLiteral("link_off"),
                              resolved ? IconSize::lg : IconSize::md, Palette::textSecondary, content));
    // Stays empty without a summary, since openLinkedRecord() needs its kind and id.
    std::function<void()> tap;
    if (resolved) tap = [this] { openLinkedRecord(); };
    auto* tile = new TappableSurface(content, tap, {}, Radius::card);
    tile->setBackground(Palette::raised(), Palette::border());
    tile->setObjectName(QStringLiteral("todoLinkedRecordTile"));
    linkTile_ = tile;
    return new DetailSection(tx("todo.linked_record"), QStringLiteral("link"), {tile});
}

// rebuild() calls this only when the notes are not blank, so no empty section appears.
QWidget* TodoDetailScreen::buildNotesSection() {
    auto* row = new TodoDetailRow(tx("common.notes"), todo_->notes, QStringLiteral("notes"), true);
    notes_ = new DetailSection(tx("todo.task_details"), QStringLiteral("task_alt"), {row});
    notes_->setObjectName(QStringLiteral("todoNotesSection"));
    return notes_;
}

QWidget* TodoDetailScreen::buildPrioritySection() {
    const Todo& t = *todo_;
    const QColor pc = todoPriorityColor(t.priority);
    auto* priority = new SummaryStatCard(detailPriorityIcon(t.priority), tx("todo.priority"),
                                         todoPriorityLabel(t.priority), fixedRole("todoDetailPriority", pc));
    const ColorRole statusColor = t.isCompleted ? TodoPalette::doneGreen : Palette::warning;
    auto* status =
        new SummaryStatCard(t.isCompleted ? QStringLiteral("check_circle") : QStringLiteral("pending"),
                            tx("common.status"), tx(t.isCompleted ? "todo.completed" : "todo.pending"), statusColor);
    // Points into the card, so it is valid only until the next rebuild.
    statusValue_ = status->valueText();
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Spacing::lg);
    // Equal stretch factors share the spare width evenly between the two cards.
    h->addWidget(priority, 1);
    h->addWidget(status, 1);
    return new DetailSection(tx("todo.priority_status"), QStringLiteral("flag"), {row});
}

QWidget* TodoDetailScreen::buildDatesSection() {
    const Todo& t = *todo_;
    QList<QWidget*> rows;
    // Without a due date the row is left out and dueRow_ stays null, as rebuild() set it.
    if (t.dueDate) {
        // Overdue by calendar day, shown as a warning.
        auto* due = new TodoDetailRow(tx("todo.due_date"), shortDateTimeText(t.dueDate->toLocal()),
                                      QStringLiteral("schedule"), false, todoDetailOverdue(t, today()));
        due->setObjectName(QStringLiteral("todoDueRow"));
        dueRow_ = due;
        rows << due << new FixedSpacer(Spacing::lg);
    }
    rows << new TodoDetailRow(tx("todo.created_date"), shortDateTimeText(t.createdAt.toLocal()), QStringLiteral("add"))
         << new FixedSpacer(Spacing::lg);
    // The chip and the section below both start from snoozeOpen_, so an update arriving from the
    // watch does not shut chips the user has just opened.
    auto* chip = new OptionChip(tx("todo.snooze"), snoozeOpen_, [this] { toggleSnooze(); });
    chip->setObjectName(QStringLiteral("todoSnoozeChip"));
    auto* chipRow = new QWidget;
    auto* ch = new QHBoxLayout(chipRow);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(chip);
    ch->addStretch(1);
    rows << chipRow;
    auto* chipsBox = new QWidget;
    auto* cv = bareColumn(chipsBox);
    cv->setContentsMargins(0, Spacing::md, 0, 0);
    // A chip acts at once: pressing it writes the new due date, with no further save step. No
    // choice is passed in, so none is highlighted.
    snoozeChips_ =
        new DueInChips([this](std::chrono::minutes d) { detach(snooze(d), this, QStringLiteral("TodoDetail")); });
    cv->addWidget(snoozeChips_);
    snoozeSection_ = new CollapsibleSection(chipsBox, !snoozeOpen_);
    snoozeSection_->setDuration(TM::snoozeOpenMs);
    rows << snoozeSection_;
    dates_ = new DetailSection(tx("todo.dates"), QStringLiteral("event"), rows);
    dates_->setObjectName(QStringLiteral("todoDatesSection"));
    return dates_;
}

void TodoDetailScreen::toggleSnooze() {
    snoozeOpen_ = !snoozeOpen_;
    if (snoozeSection_) snoozeSection_->setCollapsed(!snoozeOpen_);
}

QCoro::Task<void> TodoDetailScreen::toggleComplete() {
    if (!todo_ || busy_) co_return;
    const LifeGuard alive(this);
    busy_ = true;
    if (complete_) complete_->setLoading(true);
    const bool wasCompleted = todo_->isCompleted;
    try {
        QCoro::Task<void> toggle = deps_.repo.toggleComplete(todoId_);
        co_await std::move(toggle);
        if (alive) showSuccessToast(this, tx(wasCompleted ? "todo.marked_incomplete" : "todo.marked_complete"));
    } catch (...) {
        debugLog(QStringLiteral("[TodoDetail] toggle: ") + errorText(std::current_exception()));
        if (alive) showErrorToast(this, tx("common.error"));
    }
    if (!alive) co_return;
    // Reached after success and failure alike, so the button does not stay locked. complete_ is
    // read afresh, since a rebuild may have replaced the button during the wait. The new state
    // itself comes through the watch.
    busy_ = false;
    if (complete_) complete_->setLoading(false);
}

QCoro::Task<void> TodoDetailScreen::snooze(std::chrono::minutes duration) {
    const LifeGuard alive(this);
    // Counts from now, not from the old due date: 60 minutes chosen at 14:00 gives 15:00, even for
    // a task that was due yesterday.
    const Instant due = (deps_.now ? deps_.now() : Clock::now())
                            .toLocal()
                            .addSeconds(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    // Closed before the write, so the rebuild that follows the new due date does not open the
    // chips again.
    snoozeOpen_ = false;
    if (snoozeSection_) snoozeSection_->setCollapsed(true);
    Json changes = Json::object();
    // Only the due date is in the changes, written as UTC text; the other fields are not part of
    // the update.
    changes["due_date"] = toUtcIso(due).toStdString();
    try {
        QCoro::Task<void> update = deps_.repo.updateTodo(todoId_, changes);
        co_await std::move(update);
        if (alive) showSuccessToast(this, tx("todo.update_success"));
    } catch (...) {
        debugLog(QStringLiteral("[TodoDetail] snooze: ") + errorText(std::current_exception()));
        if (alive) showErrorToast(this, tx("common.error"));
    }
}

QCoro::Task<void> TodoDetailScreen::confirmDelete() {
    const LifeGuard alive(this);
    const QString title = todo_ ? translateIfTodoKey(todo_->task) : QString();
    bool confirmed = false;
    if (deps_.confirmDelete) {
        QCoro::Task<bool> ask = deps_.confirmDelete(this, title);
        confirmed = co_await std::move(ask);
    } else {
        QCoro::Task<bool> ask = askDeleteConfirmation(
            this, {QStringLiteral("todo.delete_title"), QStringLiteral("todo.delete_confirm"), title});
        confirmed = co_await std::move(ask);
    }
    if (!alive || !confirmed) co_return;
    guard_->markDeleteStarted();
    try {
        QCoro::Task<void> remove = deps_.repo.deleteTodo(todoId_);
        co_await std::move(remove);
        if (!alive) co_return;
        showSuccessToast(this, tx("todo.delete_success"));
        // Set before leaving, so late answers from the watch or a read no longer touch the page.
        closed_ = true;
        // Pops only when this screen is on top; with another page above it, the router would close
        // that one instead. If popping is not possible, the leave callback is used when there is
        // one.
        if (deps_.router && deps_.router->currentPage() == this && deps_.router->canPop())
            deps_.router->popWithoutValue();
        else if (deps_.leave)
            deps_.leave();
    } catch (...) {
        debugLog(QStringLiteral("[TodoDetail] delete: ") + errorText(std::current_exception()));
        if (alive) showErrorToast(this, tx("common.error"));
    }
}

// Waits until the editor has closed, whether it was opened by the given callback or by the router.
// With neither, it goes straight on to the reload.
QCoro::Task<void> TodoDetailScreen::openEditor() {
    const LifeGuard alive(this);
    if (deps_.edit) {
        QCoro::Task<void> edit = deps_.edit(todoId_);
        co_await std::move(edit);
    } else if (deps_.router) {
        TodoFormArgs args;
        args.todoId = todoId_;
        QCoro::Task<void> edit = AddTodoScreen::open(*deps_.router, args);
        co_await std::move(edit);
    }
    if (!alive || closed_) co_return;
    QCoro::Task<void> reload = load();
    co_await std::move(reload);
}

void TodoDetailScreen::openLinkedRecord() {
    // The tile can be tapped only with a summary, but that may have been dropped since the tile
    // was built.
    if (!linkedSummary_) return;
    SparkTarget target = SparkTarget::forRecord(linkedSummary_->kind, linkedSummary_->id);
    target.title = linkedSummary_->title;
    target.subtitle = linkedSummary_->subtitle;
    target.score = 0;
    // A given callback takes the place of the router; with neither, the tap does nothing.
    if (deps_.openRecord) {
        deps_.openRecord(target);
        return;
    }
    if (deps_.router) detach(openSparkTarget(*deps_.router, target, false), this, QStringLiteral("TodoDetail"));
}

}  // namespace qw
