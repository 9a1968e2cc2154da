/*
 * Builds the widgets that fill a page or sheet: a centred scrolling column, the title, message and
 * actions of a question sheet, and the two-tab switch, plus a helper that scrolls a form to a
 * target. In the sheet body, a step given at construction decides the mode: with one, two
 * switchers hold the changing parts and setStep() refills them; without one, the parts are laid
 * out once. The tabs keep no index of their own. Clicks and arrow keys write to the controller,
 * whose change signal then repaints them and is passed on as currentChanged.
 */
#include "ui/sheets/page_bodies.h"

#include "core/async.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/display/app_text.h"
#include "ui/display/surface_card.h"
#include "ui/focus_ring.h"
#include "ui/layout_helpers.h"
#include "ui/motion.h"
#include "ui/paint_util.h"
#include "ui/pull_to_refresh.h"
#include "ui/sheets/sheet_frame.h"
#include "ui/style/palette.h"
#include "ui/style/sheet_metrics.h"
#include "ui/style/sheet_palette.h"
#include "ui/style/style_sheets.h"
#include "ui/tab_controller.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace qw {

using namespace SheetMetrics;

// --- CenteredScrollBody ---

CenteredScrollBody::CenteredScrollBody(QList<QWidget*> children, CenteredScrollBodyOptions options, QWidget* parent)
    : QScrollArea(parent), options_(std::move(options)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StyleSheets::applyTransparentScrollArea(this);
    auto* inner = new QWidget;
    auto* outer = new QHBoxLayout(inner);
    QMargins pad = options_.padding;
    // The extra room lies inside the scrolled content, so the last child can be scrolled clear of
    // the floating button.
    if (options_.hasFloatingButton) pad.setBottom(pad.bottom() + floatingButtonRoom);
    outer->setContentsMargins(pad);
    outer->setSpacing(0);
    column_ = new QWidget(inner);
    auto* col = new QVBoxLayout(column_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (QWidget* c : children) col->addWidget(c, 0, options_.crossAxisAlignment);
    // Takes up the spare height, so a column shorter than the page keeps its children at the top
    // instead of spreading them out.
    col->addStretch(1);
    if (options_.maxWidth) {
        column_->setMaximumWidth(*options_.maxWidth);
        // The 1 : 100 : 1 stretch gives the column nearly all the width until it reaches its
        // maximum; the side stretches then share the rest and centre it. With a maximum of 600, a
        // width of 1000 leaves 200 on either side, while a width of 510 gives the column about
        // 500.
        outer->addStretch(1);
        outer->addWidget(column_, 100);
        outer->addStretch(1);
    } else {
        outer->addWidget(column_);
    }
    setWidget(inner);
    if (options_.onRefresh) pull_ = new PullToRefresh(this, options_.onRefresh);
}

// pull_ exists only when a refresh callback was given, so a body without one reports false.
bool CenteredScrollBody::refreshing() const { return pull_ && pull_->refreshing(); }

// --- SheetBodyLayout ---

namespace {
QScrollArea* plainScroll(QWidget* parent) { return new FitScrollArea(parent); }
}  // namespace

// Stacks the message above the content and returns null when there is neither, which callers take
// as having no extra part. message_ is reset first, so that a step without a message does not
// leave messageText() pointing at the paragraph of the step before. The gap is added only when
// both parts are there.
QWidget* SheetBodyLayout::extraPart(const QString& message, QWidget* content) {
    message_ = nullptr;
    if (message.isEmpty() && !content) return nullptr;
    auto* part = new QWidget;
    auto* col = new QVBoxLayout(part);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (!message.isEmpty()) {
        TextStyle style = AppTextStyles::bodyMediumStrong().withColor(Palette::textSecondary());
        style.lineHeight = bodyMessageLineHeight;
        message_ = new AppText(message, style, 0, part);
        col->addWidget(message_);
        if (content) col->addSpacing(bodyMessageGap);
    }
    if (content) col->addWidget(content);
    return part;
}

SheetBodyLayout::SheetBodyLayout(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setMaximumWidth(options_.maxWidth);
    auto* col = new QVBoxLayout(this);
    // Clear of the bottom inset, and never closer than 24 px to the edge.
    col->setContentsMargins(bodyPadding, bodyPadding, bodyPadding, bottomInsetAtLeast(this, bodyPadding));
    col->setSpacing(0);
    title_ = new AppText(options_.title, AppTextStyles::titleLarge().withWeight(700), 0, this);
    // A question without a title starts with its message.
    title_->setVisible(!options_.title.isEmpty());
    col->addWidget(title_);
    scroll_ = plainScroll(this);
    auto* inner = new QWidget;
    auto* il = new QVBoxLayout(inner);
    il->setContentsMargins(0, 0, bodyScrollRight, 0);
    il->setSpacing(0);
    scroll_->setWidget(inner);
    QWidget* extra = extraPart(options_.message, options_.content);
    // Without a step the layout is finished in this branch. Both switchers stay null, and that is
    // how setStep() knows it has nothing to do.
    if (!options_.step) {
        if (extra) {
            if (!options_.title.isEmpty()) col->addSpacing(bodyTitleGap);
            il->addWidget(extra);
            col->addWidget(scroll_);
        } else {
            // The scroll area is already a child of this widget but gets no place in the layout
            // here, so it has to be hidden or it would show at its default position.
            scroll_->hide();
        }
        col->addSpacing(bodyActionsGap);
        if (options_.actions) col->addWidget(options_.actions);
        col->addStretch(1);
        return;
    }
    col->addSpacing(bodyStepTitleGap);
    col->addWidget(new HairlineDivider(this));
    // Both switchers must exist before setStep() is called below, because it returns at once while
    // extraSwitch_ is null.
    extraSwitch_ = new StepSwitcher(inner);
    il->addWidget(extraSwitch_);
    col->addWidget(scroll_);
    actionsSwitch_ = new StepSwitcher(this);
    col->addWidget(actionsSwitch_);
    col->addStretch(1);
    setStep(*options_.step, options_.message, options_.content, options_.actions);
}

// Wraps the new parts and hands them to the switchers under the step number. The gaps above them
// are margins of the wrappers, not spacing in the outer layout, so they come and go with their
// part: a step without actions leaves no empty gap. In a body built without a step this returns
// before touching content or actions, which then stay with the caller.
void SheetBodyLayout::setStep(int step, const QString& message, QWidget* content, QWidget* actions) {
    if (!extraSwitch_) return;
    QWidget* extra = extraPart(message, content);
    if (extra) {
        auto* padded = new QWidget;
        auto* pl = new QVBoxLayout(padded);
        pl->setContentsMargins(0, bodyStepExtraTop, 0, 0);
        pl->addWidget(extra);
        extra = padded;
    }
    extraSwitch_->setChild(step, extra);
    QWidget* acts = nullptr;
    if (actions) {
        acts = new QWidget;
        auto* al = new QVBoxLayout(acts);
        al->setContentsMargins(0, bodyActionsGap, 0, 0);
        al->addWidget(actions);
    }
    actionsSwitch_->setChild(step, acts);
}

// --- TodoStatusTabs ---

int TodoStatusTabs::fullHeight() { return 2 * tabsMargin + 2 * tabsPadding + tabHeight; }

// A null controller makes the main constructor create one with two tabs, owned by this widget.
TodoStatusTabs::TodoStatusTabs(bool animateIn, QWidget* parent) : TodoStatusTabs(nullptr, animateIn, parent) {}

TodoStatusTabs::TodoStatusTabs(TabController* controller, bool animateIn, QWidget* parent)
    : QWidget(parent),
      controller_(controller ? controller : new TabController(2, this)),
      ring_(new FocusRingAnimator(this)),
      grow_(new QVariantAnimation(this)) {
    // Every index change arrives here, whether it came from a click, a key or another user of a
    // shared controller. The input handlers therefore neither repaint nor emit currentChanged
    // themselves.
    connect(controller_, &TabController::indexChanged, this, [this](int index) {
        update();
        emit currentChanged(index);
    });
    connect(ring_, &FocusRingAnimator::changed, this, qOverload<>(&QWidget::update));
    // The ring depends on how focus is being shown as well as on who has it, so it is worked out
    // again when the highlight mode changes while focus stays put.
    connect(&FocusHighlight::instance(), &FocusHighlight::modeChanged, this, [this] { refreshFocusRing(); });
    grow_->setStartValue(0.0);
    grow_->setEndValue(1.0);
    grow_->setDuration(tabsGrowMs);
    grow_->setEasingCurve(Motion::easeOutCubic());
    // The animated value feeds sizeHint(), so the layout has to ask for the size again on each
    // frame; a repaint alone would leave the height as it was.
    connect(grow_, &QVariantAnimation::valueChanged, this, [this] {
        updateGeometry();
        update();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // With visible_ set and grow_ not running, sizeHint() gives the full height from the first
    // layout on.
    if (!animateIn) {
        visible_ = true;
        return;
    }
    // After the first frame, so a guided tour finds the tabs where they will be.
    QPointer<TodoStatusTabs> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->visible_ = true;
        // With reduced motion grow_ is never started, so one geometry update takes the height from
        // 0 straight to full.
        if (Motion::reduced()) {
            self->updateGeometry();
            return;
        }
        self->grow_->start();
    });
}

// The height has three phases: 0 until visible_ is set, the animated share while grow_ runs, and
// full afterwards. With a full height of 60, a share of 0.5 gives 30. Since minimumSizeHint()
// returns the same and the vertical policy is fixed, the layout follows this value closely.
QSize TodoStatusTabs::sizeHint() const {
    double share = 0;
    if (visible_) share = grow_->state() == QAbstractAnimation::Running ? grow_->currentValue().toDouble() : 1.0;
    return QSize(2 * tabsMargin + 200, int(std::lround(fullHeight() * share)));
}

// The clamp maps whatever the controller holds to one of the two tabs: an index of 2 reads as 1,
// and -1 as 0.
int TodoStatusTabs::current() const { return std::clamp(controller_->index(), 0, 1); }

void TodoStatusTabs::setCurrent(int index) { controller_->setIndex(std::clamp(index, 0, 1)); }

// Takes the logical index and mirrors it for right-to-left layouts, so painting and hit testing
// agree. If the inner box starts at 10 and is 300 wide, tab 0 starts at 10 left to right and at
// 160 right to left. The height does not depend on the widget's own, so the tabs are uncovered
// rather than squeezed while they grow.
QRectF TodoStatusTabs::tabRect(int index) const {
    const QRectF box(tabsMargin + tabsPadding, tabsMargin + tabsPadding, width() - 2 * (tabsMargin + tabsPadding),
                     tabHeight);
    const double w = box.width() / 2;
    const int visual = layoutDirection() == Qt::RightToLeft ? 1 - index : index;
    return QRectF(box.left() + visual * w, box.top(), w, box.height());
}

void TodoStatusTabs::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Anchored at the top centre; what has not grown in yet is clipped.
    p.setClipRect(rect());
    const QRectF box(tabsMargin, tabsMargin, width() - 2 * tabsMargin, tabHeight + 2 * tabsPadding);
    p.setPen(QPen(Palette::border(), 1));
    p.setBrush(SheetPalette::tabsFill());
    // The half-pixel inset centres the 1 px border on whole pixels, so it stays sharp and inside
    // the box.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), tabsRadius, tabsRadius);
    const QRectF sel = tabRect(current());
    // The shadows go first, so that the surface fill drawn next covers the part under the chosen
    // tab.
    for (const BoxShadow& s : cardShadows()) paintBoxShadow(p, sel, tabRadius, s);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::surface());
    p.drawRoundedRect(sel, tabRadius, tabRadius);
    const TextStyle style = AppTextStyles::buttonLabelSmall();
    p.setFont(style.font());
    const QFontMetricsF fm(style.font());
    const char* icons[] = {"pending_actions", "task_alt"};
    const char* labels[] = {QW_TR_KEY("todo.active"), QW_TR_KEY("todo.completed")};
    for (int i = 0; i < 2; ++i) {
        const QRectF tab = tabRect(i);
        const QColor color = i == current() ? Palette::textPrimary() : Palette::textSecondary();
        const QString label = uiText(QString::fromLatin1(labels[i]));
        // Icon, gap and label are centred as one group. In a tab 150 wide, an icon of 18, a gap of
        // 6 and a label of 66 make 90, so the icon starts 30 from the tab's left edge.
        const double total = tabIcon + tabIconGap + fm.horizontalAdvance(label);
        double x = tab.center().x() - total / 2;
        AppIcons::paint(p, QRectF(x, tab.center().y() - tabIcon / 2.0, tabIcon, tabIcon), QString::fromLatin1(icons[i]),
                        color);
        x += tabIcon + tabIconGap;
        // The pen was switched off for the fill above, and text is drawn with the pen, so it must
        // be set again before the label.
        p.setPen(color);
        p.drawText(QRectF(x, tab.top(), tab.right() - x, tab.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
    // Keyboard focus shows as the app's ring round the chosen tab.
    ring_->paint(p, sel, CornerRadii::all(tabRadius));
}

// A press on the margin or padding round the tabs lies in neither rectangle and changes nothing.
void TodoStatusTabs::mousePressEvent(QMouseEvent* e) {
    for (int i = 0; i < 2; ++i)
        if (tabRect(i).contains(e->position())) setCurrent(i);
}

void TodoStatusTabs::keyPressEvent(QKeyEvent* e) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
        // Index 1 lies at the reading end, which is on the left in right-to-left layouts. There,
        // Left gives false != true, so it selects tab 1. The keys do not wrap round.
        const bool towardsEnd = (e->key() == Qt::Key_Right) != rtl;
        setCurrent(towardsEnd ? 1 : 0);
        return;
    }
    QWidget::keyPressEvent(e);
}

void TodoStatusTabs::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    refreshFocusRing();
}

void TodoStatusTabs::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    refreshFocusRing();
}

// Having focus is not enough: the ring shows only when hasKeyboardFocus() says so.
void TodoStatusTabs::refreshFocusRing() { ring_->setFocused(hasKeyboardFocus(this)); }

// The target must be a descendant of the scrolled widget, since its position is mapped up to that
// widget. A null target leads to the top of the form.
void scrollToFormError(QScrollArea* scroll, QWidget* target, double alignment) {
    if (!scroll) return;
    constexpr int kScrollMs = 350;
    QScrollBar* bar = scroll->verticalScrollBar();
    int to = 0;
    if (target && scroll->widget()) {
        const int y = target->mapTo(scroll->widget(), QPoint(0, 0)).y();
        // Measured in content coordinates, so the current scroll position plays no part. A target
        // at 600 in a viewport 400 high with an alignment of 0.15 gives 600 - 60 = 540.
        to = y - int(scroll->viewport()->height() * alignment);
    }
    // A target near the top gives a negative value and one near the end may exceed the range; both
    // stop at the limit of the bar.
    to = std::clamp(to, bar->minimum(), bar->maximum());
    if (Motion::reduced()) {
        bar->setValue(to);
        return;
    }
    // No start value is set, so the animation begins at the bar's current position. It belongs to
    // the bar and deletes itself when it stops.
    auto* anim = new QPropertyAnimation(bar, "value", bar);
    anim->setDuration(kScrollMs);
    anim->setEasingCurve(Motion::easeInOut());
    anim->setEndValue(to);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace qw
