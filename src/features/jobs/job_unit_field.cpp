/*
 * Shows matching names in a floating list below a text input and lets the mouse or the keyboard
 * choose one. Focus and edit events lead to refreshList, which works out the names again and then
 * creates, refills or removes the list. The input keeps the focus throughout, so the field's event
 * filter is where the arrow, Enter and Escape keys are handled. heldClosed_ keeps the list away
 * after a pick, Escape or a dismissal until an edit or the Down key clears it. The list is a child
 * of the overlay host's window, not of the field, so the field has to remove it itself.
 */
#include "features/jobs/job_unit_field.h"

#include <QEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "features/jobs/job_form_rules.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/form_text_field.h"
#include "ui/paint_util.h"
#include "ui/painted_control.h"
#include "ui/style/job_form_style.h"
#include "ui/style/palette.h"
#include "ui/style/style_sheets.h"

namespace qw {

namespace M = JobFormMetrics;

namespace {
// Room around the list for its shadow.
constexpr int kShadowRoom = 8;
BoxShadow listShadow() { return {Palette::shadow(), QPointF(0, 2), 6, 0}; }
}  // namespace

// ---- rows ----

JobUnitRow::JobUnitRow(QString name, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), onTap_(std::move(onTap)) {
    setFixedHeight(M::unitRowHeight);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name_);
}

void JobUnitRow::setHighlighted(bool on) {
    // The list calls this on every row for each arrow key; leaving early means only the rows whose
    // state changes repaint.
    if (on == highlighted_) return;
    highlighted_ = on;
    update();
}

void JobUnitRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Hover and the keyboard highlight share one fill, so two rows can be marked at once.
    // WA_Hover, set in the constructor, brings the repaint when the pointer enters or leaves.
    if (highlighted_ || underMouse()) p.fillRect(rect(), Palette::raised());
    const double mid = height() / 2.0;
    double x = M::unitRowPadH;
    AppIcons::paint(p, QRectF(x, mid - IconSize::md / 2.0, IconSize::md, IconSize::md), QStringLiteral("meeting_room"),
                    Palette::textSecondary());
    x += IconSize::md + M::unitRowIconGap;
    const TextBlock label{name_, AppTextStyles::bodyMedium(), 1};
    // A row narrower than its padding and icon would give a negative width, so it stops at 0.
    const double w = std::max(0.0, width() - M::unitRowPadH - x);
    const double h = label.height(w);
    label.paint(p, QRectF(x, mid - h / 2, w, h), Palette::textPrimary());
}

// Accepting the press keeps it from passing to the parent and makes the release arrive at this
// row.
void JobUnitRow::mousePressEvent(QMouseEvent* e) { e->accept(); }

void JobUnitRow::mouseReleaseEvent(QMouseEvent* e) {
    // Dragging off the row before letting go cancels the tap. The callback comes last because a
    // pick closes the list that holds this row.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

// ---- list ----

JobUnitList::JobUnitList(QWidget* anchor, QWidget* parent)
    : OverlayEntry(parent), anchor_(anchor), scroll_(new QScrollArea(this)) {
    setFocusPolicy(Qt::NoFocus);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    StyleSheets::applySheetScrollList(scroll_);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->viewport()->setFocusPolicy(Qt::NoFocus);
    // Watches the anchor and each ancestor up to the overlay parent: when a scrolled page or an
    // outer panel moves, the anchor moves on screen without getting a Move event of its own.
    for (QWidget* w = anchor; w; w = w->parentWidget()) {
        w->installEventFilter(this);
        if (w == parent) break;
    }
}

// Builds all rows anew, so the highlight is lost and the caller sets it again. Each row keeps its
// own copies of onPick and its name; the arguments need not outlive the call.
void JobUnitList::setNames(const QStringList& names, const std::function<void(const QString&)>& onPick) {
    auto* body = new QWidget;
    body->setFocusPolicy(Qt::NoFocus);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, Spacing::xs, 0, Spacing::xs);
    col->setSpacing(0);
    // rows_ holds plain pointers, so it is emptied and refilled before setWidget deletes the old
    // rows.
    rows_.clear();
    for (const QString& name : names) {
        auto* row = new JobUnitRow(
            name, [onPick, name] { onPick(name); }, body);
        col->addWidget(row);
        rows_ << row;
    }
    col->addStretch(1);
    scroll_->setWidget(body);  // deletes the previous rows
    reposition();
}

// An index outside the rows, such as -1, clears the highlight and leaves the scroll position
// alone.
void JobUnitList::setHighlighted(int index) {
    for (int i = 0; i < rows_.size(); ++i) rows_[i]->setHighlighted(i == index);
    if (index >= 0 && index < rows_.size()) scroll_->ensureWidgetVisible(rows_[index], 0, 0);
}

void JobUnitList::placeInOverlay(const QRect&) { reposition(); }

bool JobUnitList::closeAsPopup() {
    // The owner may remove or delete this list while the signal is being handled, so the guard is
    // checked before any member is touched again.
    QPointer<JobUnitList> self(this);
    emit dismissed();
    // Nobody took it away: it goes by itself.
    if (self && !isHidden()) {
        if (OverlayHost* host = OverlayHost::of(parentWidget()))
            host->remove(this);
        else
            deleteLater();
    }
    return true;
}

void JobUnitList::reposition() {
    QWidget* anchor = anchor_;
    if (!anchor || !parentWidget()) return;
    // An anchor scrolled out of its viewport still counts as visible, but its visible region is
    // empty. The list then only hides; a later reposition shows it again.
    if (!anchor->isVisible() || anchor->visibleRegion().isEmpty()) {
        hide();
        return;
    }
    const int width = std::min(anchor->width(), M::unitListMaxWidth);
    // Three rows ask for 3 * unitRowHeight plus the body's top and bottom margins; beyond
    // unitListMaxHeight the rows scroll.
    const int height = std::min(int(rows_.size()) * M::unitRowHeight + 2 * Spacing::xs, M::unitListMaxHeight);
    // mapTo needs parentWidget() to be an ancestor of the anchor.
    const QPoint at = anchor->mapTo(parentWidget(), QPoint(0, anchor->height() + M::unitListGap));
    const QRect panel(at, QSize(width, height));
    // A widget cannot paint outside its own rectangle, so it is larger than the panel by the
    // shadow room: a 300 by 120 panel gives a 316 by 136 widget with the scroll area at (8, 8).
    setGeometry(panel.adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, kShadowRoom));
    scroll_->setGeometry(kShadowRoom, kShadowRoom, width, height);
    show();
    raise();
}

void JobUnitList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
    paintBoxShadow(p, panel, M::unitListRadius, listShadow());
    const QPainterPath outline = roundedRectPath(panel, CornerRadii::all(M::unitListRadius));
    p.fillPath(outline, Palette::surface());
    p.strokePath(outline, QPen(Palette::border(), 1));
}

bool JobUnitList::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide: {
        QPointer<JobUnitList> self(this);
        // Waits for the event loop, so that the geometry is read after the change has been
        // handled. The event itself is not consumed.
        QTimer::singleShot(0, this, [self] {
            if (self) self->reposition();
        });
        break;
    }
    default: break;
    }
    return OverlayEntry::eventFilter(watched, event);
}

// ---- field ----

JobUnitField::JobUnitField(JobUnitFieldOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    FormTextFieldOptions fo;
    fo.label = options_.label;
    fo.hint = options_.hint;
    fo.prefixIcon = QStringLiteral("door_front");
    fo.onChanged = [this](const QString& t) { textEdited(t); };
    field_ = new FormTextField(fo, this);
    col->addWidget(field_);
    field_->input()->installEventFilter(this);
}

// The list hangs in the window and would otherwise outlive the field along with callbacks that use
// it.
JobUnitField::~JobUnitField() { closeList(); }

void JobUnitField::textEdited(const QString& text) {
    // pick reports the name itself; an edit signalled by its setText must not report it twice or
    // reopen the list.
    if (picking_) return;
    if (options_.onChanged) options_.onChanged(text);
    heldClosed_ = false;
    // The old index belonged to the earlier names, so Enter picks nothing until an arrow key
    // chooses again.
    highlight_ = -1;
    refreshList();
}

void JobUnitField::refreshList() {
    QLineEdit* input = field_->input();
    const bool open = input->hasFocus() && input->isEnabled() && isVisible() && !heldClosed_;
    // The units are asked for afresh on each refresh, so names that arrive later show up at the
    // next edit or focus.
    shown_ = open && options_.units ? jobUnitSuggestions(options_.units(), input->text()) : QStringList();
    if (shown_.isEmpty()) {
        closeList();
        return;
    }
    if (!list_) {
        OverlayHost* host = OverlayHost::of(this);
        if (!host) return;
        // Hung under the input's box, not under its helper line.
        list_ = new JobUnitList(input->parentWidget(), host->window());
        connect(list_, &JobUnitList::dismissed, this, [this] {
            heldClosed_ = true;
            closeList();
        });
        host->insert(list_);
    }
    // Keeps the index inside a shorter list: 4 with three names becomes 2, while -1 stays -1.
    highlight_ = std::min(highlight_, int(shown_.size()) - 1);
    list_->setNames(shown_, [this](const QString& name) { pick(name); });
    list_->setHighlighted(highlight_);
}

void JobUnitField::closeList() {
    shown_.clear();
    highlight_ = -1;
    if (!list_) return;
    JobUnitList* list = list_;
    // Cleared before the removal, so a nested call finds no list and does not remove it twice.
    list_ = nullptr;
    if (OverlayHost* host = OverlayHost::of(list->parentWidget()))
        host->remove(list);
    else
        list->deleteLater();
}

void JobUnitField::moveHighlight(int step) {
    if (!list_ || shown_.isEmpty()) return;
    const int n = int(shown_.size());
    // Wraps at both ends. With five names, Down from 4 gives (4 + 1 + 5) % 5 = 0 and Up from 0
    // gives (0 - 1 + 5) % 5 = 4; with none highlighted, Down starts at 0 and Up at 4. Adding n
    // keeps the remainder from going negative.
    highlight_ = highlight_ < 0 ? (step > 0 ? 0 : n - 1) : (highlight_ + step + n) % n;
    list_->setHighlighted(highlight_);
}

// On Enter, name refers to an element of shown_, which closeList clears, so closeList has to stay
// the last step.
void JobUnitField::pick(const QString& name) {
    picking_ = true;
    field_->setText(name);
    picking_ = false;
    if (options_.onChanged) options_.onChanged(name);
    heldClosed_ = true;
    closeList();
}

bool JobUnitField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_->input()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    // Focus alone does not clear heldClosed_: coming back to the input after a pick leaves the
    // list closed.
    case QEvent::FocusIn: refreshList(); break;
    case QEvent::FocusOut: closeList(); break;
    case QEvent::EnabledChange:
        if (!field_->input()->isEnabled()) closeList();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Down brings back a list that was held closed, with no row highlighted yet.
        if (key == Qt::Key_Down && !list_ && heldClosed_) {
            heldClosed_ = false;
            refreshList();
            return true;
        }
        if (!list_) break;
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            moveHighlight(key == Qt::Key_Down ? 1 : -1);
            return true;
        }
        // With no row highlighted, Enter goes on to the input as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && highlight_ >= 0) {
            pick(shown_.at(highlight_));
            return true;
        }
        // Consumed only while the list is open, so a second Escape reaches the input.
        if (key == Qt::Key_Escape) {
            heldClosed_ = true;
            closeList();
            return true;
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void JobUnitField::hideEvent(QHideEvent* e) {
    // Hiding the field does not hide the list, which has another parent.
    closeList();
    QWidget::hideEvent(e);
}

}  // namespace qw
