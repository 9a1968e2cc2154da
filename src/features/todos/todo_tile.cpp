#include "features/todos/todo_tile.h"

#include "core/async.h"
#include "core/translations.h"
#include "features/todos/linked_record.h"
#include "features/todos/todo_completion.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/history/history_text.h"
#include "ui/lists/animated_row_reveal.h"
#include "ui/marquee_text.h"
#include "ui/painters.h"
#include "ui/style/palette.h"
#include "ui/style/todo_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace TM = TodoMetrics;
namespace TP = TodoPalette;

namespace {
// Returns the role, not a colour, so the caller gets the colour at the time it asks. Values
// outside 2 to 5, such as 0, 1 or a negative number, fall to the "none" role.
const ColorRole& todoPriorityRole(qint64 p) {
    switch (p) {
    case 2: return TP::priorityLow;
    case 3: return TP::priorityMedium;
    case 4: return TP::priorityHigh;
    case 5: return TP::priorityCritical;
    default: return TP::priorityNone;
    }
}

// Holds a pointer to the colour role, so the constant table below never stores a fixed colour.
struct TodoLinkKind {
    const char* table;
    const ColorRole* color;
    const char* icon;
};
const TodoLinkKind kTodoLinkKinds[] = {
    {"clients", &TP::linkClient, "people"},        {"jobs", &TP::linkJob, "work"},
    {"invoices", &TP::linkInvoice, "receipt"},     {"vehicles", &TP::linkVehicle, "directions_car"},
    {"properties", &TP::linkProperty, "business"}, {"inventory", &TP::linkInventory, "inventory_2"},
    {"expenses", &TP::linkExpense, "payment"},     {"inbound_orders", &TP::linkInbound, "local_shipping"},
    {"vault", &TP::linkVault, "security"},
};
// Matches the table name exactly, including case. Null means an unknown table, and callers must
// handle it; any other result points into the static array and stays valid.
const TodoLinkKind* todoLinkKindOf(const QString& table) {
    for (const TodoLinkKind& k : kTodoLinkKinds)
        if (table == QLatin1String(k.table)) return &k;
    return nullptr;
}

TextStyle todoTitleStyle() {
    TextStyle s = AppTextStyles::bodyMediumStrong().withWeight(TM::titleWeight);
    s.lineHeight = TM::titleLineHeight;
    return s;
}
TextStyle todoDueStyle() { return AppTextStyles::caption().withColor(Palette::textSecondary()); }
TextStyle todoNoteStyle() {
    TextStyle s = AppTextStyles::caption().withColor(Palette::textSecondary());
    s.lineHeight = TM::noteLineHeight;
    return s;
}

// Linear mix of each channel, alpha included: red 0.2 towards 0.6 at t 0.25 gives 0.3. Clamping t
// keeps the channels between the two colours.
QColor todoMixColor(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
}  // namespace

QColor todoPriorityColor(qint64 priority) { return todoPriorityRole(priority)(); }

QString todoPriorityLabel(qint64 priority) {
    switch (priority) {
    case 2: return translate(QStringLiteral("todo.low"));
    case 3: return translate(QStringLiteral("todo.medium"));
    case 4: return translate(QStringLiteral("todo.high"));
    case 5: return translate(QStringLiteral("todo.critical"));
    default: return translate(QStringLiteral("todo.none"));
    }
}

QString todoPriorityIcon(qint64 priority) {
    switch (priority) {
    case 5: return QStringLiteral("priority_high");
    case 4: return QStringLiteral("keyboard_arrow_up");
    case 3: return QStringLiteral("remove");
    case 2: return QStringLiteral("keyboard_arrow_down");
    default: return QStringLiteral("horizontal_rule");
    }
}

QColor linkTypeColor(const QString& table) {
    const TodoLinkKind* k = todoLinkKindOf(table);
    return k ? (*k->color)() : TP::linkTodo();
}

QString linkTypeIcon(const QString& table) {
    const TodoLinkKind* k = todoLinkKindOf(table);
    return k ? QString::fromLatin1(k->icon) : QStringLiteral("check_circle");
}

bool isTodoOverdue(const Todo& todo, const QDate& today) {
    if (todo.isCompleted || !todo.dueDate) return false;
    return todo.dueDate->toLocal().toQDateTime().date() < today;
}

TodoHeaderLook todoHeaderLook(double v, bool completed) {
    if (completed) v = 0;
    TodoHeaderLook look;
    look.ring = std::clamp(v / TM::ringShare, 0.0, 1.0);
    look.strike = std::clamp((v - TM::strikeFrom) / (1 - TM::strikeFrom), 0.0, 1.0);
    look.shownDone = completed || v >= TM::checkFrom;
    return look;
}

// ---- linked record chip ----

LinkedRecordChip::LinkedRecordChip(QString table, QString id, LinkedRecordLookup lookup, QWidget* parent)
    : QWidget(parent), table_(std::move(table)), id_(std::move(id)) {
    setObjectName(QStringLiteral("linkedRecordChip"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A given lookup is read once; without one, a LinkedRecordChipState reports the name and its
    // later changes.
    if (lookup) {
        detach(resolve(std::move(lookup)), this, QStringLiteral("TodoTile"));
        return;
    }
    state_ = new LinkedRecordChipState(nullptr, this);
    connect(state_, &LinkedRecordChipState::summaryChanged, this, [this] {
        const std::optional<LinkedRecordSummary>& s = state_->summary();
        setName(s ? std::optional<QString>(s->title) : std::nullopt);
    });
    // Set only after the connection above, so a summary reported during this call is not missed.
    state_->setRecord(table_, id_);
}

// An empty name counts as none, and an unchanged one returns before any layout or signal. The size
// hint depends on the name, which is why updateGeometry goes with the repaint.
void LinkedRecordChip::setName(std::optional<QString> name) {
    if (name && name->isEmpty()) name.reset();
    if (name == name_) return;
    name_ = std::move(name);
    updateGeometry();
    update();
    emit resolvedChanged();
}

QCoro::Task<void> LinkedRecordChip::resolve(LinkedRecordLookup lookup) {
    // The chip may be destroyed while the lookup is pending; the guard is tested before any member
    // is touched again. A missing or empty result leaves the chip as it is.
    const LifeGuard alive(this);
    QCoro::Task<std::optional<QString>> read = lookup(table_, id_);
    std::optional<QString> name = co_await std::move(read);
    if (!alive || !name || name->isEmpty()) co_return;
    setName(std::move(name));
}

// Zero without a name, otherwise icon, gap and text: an icon of 14, a gap of 4 and a name 60 wide
// make 78.
QSize LinkedRecordChip::sizeHint() const {
    if (!name_) return {0, 0};
    const QFontMetrics fm(AppTextStyles::caption().font());
    return {TM::smallIcon + TM::chipGap + fm.horizontalAdvance(*name_), int(AppTextStyles::caption().lineHeightPx())};
}

// Only the icon's width is required, so a narrow row can squeeze the chip and paintEvent shortens
// the name with an ellipsis.
QSize LinkedRecordChip::minimumSizeHint() const { return name_ ? QSize(TM::smallIcon, sizeHint().height()) : QSize(); }

void LinkedRecordChip::paintEvent(QPaintEvent*) {
    if (!name_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = linkTypeColor(table_);
    AppIcons::paint(p, QRectF(0, (height() - TM::smallIcon) / 2.0, TM::smallIcon, TM::smallIcon), linkTypeIcon(table_),
                    color);
    const TextStyle style = AppTextStyles::caption();
    p.setFont(style.font());
    p.setPen(color);
    const QRectF text(TM::smallIcon + TM::chipGap, 0, width() - TM::smallIcon - TM::chipGap, height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(style.font()).elidedText(*name_, Qt::ElideRight, int(text.width())));
}

// ---- header ----

namespace {
// The priority badge with the ring drawn over it while the done animation runs.
class TodoPriorityBadge : public QWidget {
public:
    // The header is also the parent, so the stored pointer stays valid for the badge's whole life.
    TodoPriorityBadge(TodoTileHeader* header, qint64 priority, bool completed)
        : QWidget(header), header_(header), priority_(priority), completed_(completed) {
        setObjectName(QStringLiteral("todoBadge"));
        setFixedSize(TM::badge, TM::badge);
    }
    QString icon() const {
        return header_->look().shownDone ? QStringLiteral("check_circle") : todoPriorityIcon(priority_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Icon and colour both hang on shownDone, so the badge turns green in the same frame as it
        // gets the check mark.
        const TodoHeaderLook look = header_->look();
        const QColor color = look.shownDone ? TP::doneGreen() : todoPriorityColor(priority_);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(color, TM::badgeTintAlpha));
        p.drawRoundedRect(QRectF(rect()), TM::badgeRadius, TM::badgeRadius);
        const QRectF icon((width() - TM::badgeIcon) / 2.0, (height() - TM::badgeIcon) / 2.0, TM::badgeIcon,
                          TM::badgeIcon);
        // The local rectangle named icon hides the method, hence this->icon().
        AppIcons::paint(p, icon, this->icon(), color);
        // The green ring traces the badge's outline while the done animation runs.
        if (!completed_ && header_->value() > 0) ProgressOutlinePainter{look.ring}.paint(p, QSizeF(size()));
    }

private:
    TodoTileHeader* header_;
    qint64 priority_;
    bool completed_;
};
}  // namespace

// The strike line over the title, as long as the text shown and growing with the strike value.
class TodoTitleStrike : public QWidget {
public:
    explicit TodoTitleStrike(TodoTileHeader* header, QWidget* parent) : QWidget(parent), header_(header) {
        // The strike covers the whole title, so without this it would take the mouse events meant
        // for what lies below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const TodoHeaderLook look = header_->look();
        const double strike = header_->completed_ ? 1.0 : look.strike;
        if (strike <= 0) return;
        QPainter p(this);
        StrikeThroughPainter painter;
        painter.progress = strike;
        painter.text = header_->title_->engine()->text();
        painter.style = todoTitleStyle();
        painter.lineColor = TP::titleDone();
        // The line needs the layout direction to start from the correct side in right-to-left
        // languages.
        painter.direction = layoutDirection();
        painter.paint(p, QSizeF(size()));
    }

private:
    TodoTileHeader* header_;
};

TodoTileHeader::TodoTileHeader(const Todo& todo, const QString& title, LinkedRecordLookup lookup, QWidget* parent)
    : QWidget(parent), completed_(todo.isCompleted), priority_(todo.priority) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(TM::headerGap);
    badge_ = new TodoPriorityBadge(this, priority_, completed_);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout();
    column->setSpacing(TM::lineGap);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(TM::chipGap * 2);
    title_ = new MarqueeText(title, todoTitleStyle(), this);
    title_->setObjectName(QStringLiteral("todoTitle"));
    title_->setGap(TM::marqueeGap);
    title_->setSpeed(TM::marqueeSpeed);
    titleRow->addWidget(title_, 1);
    // The strike is a child of the title and sits in a layout inside it, so it always has the
    // title's size.
    strike_ = new TodoTitleStrike(this, title_);
    auto* over = new QVBoxLayout(title_);
    over->setContentsMargins(0, 0, 0, 0);
    over->addWidget(strike_);
    if (completed_) {
        doneBadge_ = new StatusPill(translate(QStringLiteral("todo.done")), TP::doneGreen(),
                                    QStringLiteral("check_circle"), this);
        titleRow->addWidget(doneBadge_, 0, Qt::AlignVCenter);
    }
    column->addLayout(titleRow);
    auto* dueRow = new QHBoxLayout();
    dueRow->setSpacing(TM::chipGap);
    dueRow->addWidget(new IconView(QStringLiteral("calendar_today"), TM::smallIcon, Palette::textSecondary, this));
    due_ = new AppText(todo.dueDate ? formatShortDate(*todo.dueDate) : QStringLiteral("-"), todoDueStyle(), 1, this);
    dueRow->addWidget(due_);
    // hasLink is what allows the two optionals to be dereferenced. Without a link, a stretch takes
    // the chip's place and keeps the date at the leading edge.
    if (todo.hasLink()) {
        // The row already puts chipGap between widgets, so only the difference is added: for a
        // dueGap of 12 and a chipGap of 4, 8 more.
        dueRow->addSpacing(TM::dueGap - TM::chipGap);
        chip_ = new LinkedRecordChip(*todo.linkedType, *todo.linkedId, std::move(lookup), this);
        dueRow->addWidget(chip_, 1);
    } else {
        dueRow->addStretch(1);
    }
    column->addLayout(dueRow);
    row->addLayout(column, 1);
    // Uses title_, due_ and strike_, so it can only run once all three exist.
    restyle();
    followTheme(this, [this] { restyle(); });
}

// Fades the title along with the strike line, so both reach the done colour together.
QColor TodoTileHeader::titleColor() const {
    if (completed_) return TP::titleDone();
    return todoMixColor(TP::titleOpen(), TP::titleDone(), look().strike);
}

// Called for each animation step. restyle covers the title and strike but not the badge, which
// needs its own repaint.
void TodoTileHeader::setValue(double v) {
    if (v == v_) return;
    v_ = v;
    restyle();
    badge_->update();
}

// The text styles carry resolved colours, so they must be set anew after a theme change as well as
// after a new value.
void TodoTileHeader::restyle() {
    title_->setStyle(todoTitleStyle().withColor(titleColor()));
    due_->setStyle(todoDueStyle());
    strike_->update();
}

// ---- animator ----

TodoCheckAnimator::TodoCheckAnimator(QString todoId, bool completed, TodoTileHeader* header, PulseSignal* signal,
                                     QWidget* parent)
    : QWidget(parent) {
    PulseSignal* source = signal ? signal : &completingTodoId();
    pulse_ = new PulseOnSignal(QVariant(todoId), header, this, source);
    pulse_->setDone(completed);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(pulse_);
    // The header is the connection's context, so Qt drops the lambda when the header is destroyed.
    connect(pulse_, &PulseOnSignal::tChanged, header, [header](double t) { header->setValue(t); });
}

// ---- tile ----

TodoTile::TodoTile(Todo todo, std::function<void()> onTap, std::function<void()> onLongPress, Deps deps,
                   QWidget* parent)
    : QWidget(parent), todo_(std::move(todo)) {
    setObjectName(QStringLiteral("todoTile"));
    const QDate today = deps.today ? deps.today() : Clock::now().toLocal().toQDateTime().date();
    // Must come before the card options, because accentColor and the selected flag both read
    // overdue_.
    overdue_ = isTodoOverdue(todo_, today);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(TM::sectionGap);
    header_ = new TodoTileHeader(todo_, titleText(), deps.lookup, content);
    animator_ = new TodoCheckAnimator(todo_.id, todo_.isCompleted, header_, deps.signal, content);
    column->addWidget(animator_);

    // Notes made only of spaces count as none; the panel then shows the priority label with the
    // info icon instead of staying empty.
    const bool hasNotes = !todo_.notes.trimmed().isEmpty();
    noteIcon_ = hasNotes ? QStringLiteral("note") : QStringLiteral("info");
    auto* noteRow = new QWidget(content);
    auto* noteLine = new QHBoxLayout(noteRow);
    noteLine->setContentsMargins(TM::notePadH, TM::notePadV, TM::notePadH, TM::notePadV);
    noteLine->setSpacing(TM::noteIconGap);
    noteLine->addWidget(new IconView(noteIcon_, TM::smallIcon, Palette::textSecondary, noteRow), 0, Qt::AlignTop);
    note_ =
        new AppText(hasNotes ? todo_.notes.trimmed() : todoPriorityLabel(todo_.priority), todoNoteStyle(), 2, noteRow);
    noteLine->addWidget(note_, 1);
    auto* notePanel = new CardFrame(Palette::raised, Palette::border, TM::noteRadius, content);
    auto* panelBox = new QVBoxLayout(notePanel);
    panelBox->setContentsMargins(0, 0, 0, 0);
    panelBox->addWidget(noteRow);
    column->addWidget(notePanel);

    SurfaceCard::Options o;
    o.accentColor = accentColor();
    o.onTap = std::move(onTap);
    o.onLongPress = std::move(onLongPress);
    o.padding = TM::cardPadding;
    o.cornerRadius = TM::cardRadius;
    o.selected = overdue_;  // an overdue card keeps its accent border
    o.expandChild = true;
    card_ = new SurfaceCard(content, o, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(card_);
    // The note's style holds a resolved colour, so it is set again when the theme changes.
    followTheme(this, [this] { note_->setStyle(todoNoteStyle()); });
}

// The task may hold a translation key instead of plain text. A blank result becomes the "unknown"
// label, while other text keeps its outer spaces.
QString TodoTile::titleText() const {
    const QString shown = translateIfTodoKey(todo_.task);
    return shown.trimmed().isEmpty() ? translate(QStringLiteral("common.unknown")) : shown;
}

QColor TodoTile::accentColor() const { return overdue_ ? TP::overdue() : todoPriorityColor(todo_.priority); }

}  // namespace qw
