/*
 * Builds the panel shown for one page of a flow: drag handle, header, hairline, scrolling body,
 * hairline, action footer, and a running border on top. setPage stores the page, builds new
 * header, body and footer widgets from it and hands each to its own StepSwitcher under the same
 * step number, so the three fade together. The switchers animate their height, and every tick
 * sends a layout request upwards; FitScrollArea and the frame's event filter carry it past the
 * scroll view so that the sheet can grow or shrink. A theme change rebuilds only the header, from
 * the stored page, while body and footer keep their widgets.
 */
#include "ui/sheets/sheet_frame.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/motion.h"
#include "ui/overlay_host.h"
#include "ui/running_border.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/sheet_metrics.h"
#include "ui/style/sheet_palette.h"
#include "ui/style/style_sheets.h"
#include "ui/theme_service.h"
#include "ui/ui_text.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace qw {

using namespace SheetMetrics;

// False here makes buildHeader pass an empty function, and the header then falls back to the
// page's icon tile. So a page with hideBack can still show its icon while the flow has earlier
// pages.
bool headerOffersBack(const QuickAddPage& page, bool frameHasBack) { return frameHasBack && !page.hideBack; }

// hideClose is tested first and wins over both other reasons. Otherwise a plain page in a
// dismissible sheet gives false, the same page in a sheet that is not dismissible gives true, and
// a page with hideBack gives true in either.
bool headerShowsClose(const QuickAddPage& page, bool dismissible) {
    if (page.hideClose) return false;
    // A sheet that can be swiped away needs no close button; an outcome page always has one.
    return page.hideBack || !dismissible;
}

// --- HairlineDivider ---

HairlineDivider::HairlineDivider(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(Layout::hairline);
}

QColor HairlineDivider::colorAt(double f) const {
    const QColor full = SheetPalette::hairline();
    double a = 1;
    if (f < hairlineFadeEnd)
        a = std::max(0.0, f / hairlineFadeEnd);
    else if (f > 1 - hairlineFadeEnd)
        a = std::max(0.0, (1 - f) / hairlineFadeEnd);
    return withAlpha(full, a);
}

void HairlineDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Four stops are enough because colorAt is linear between them: the gradient's own
    // interpolation fills in the fades and the even middle. A curved fade in colorAt would need
    // more stops here.
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, colorAt(0));
    g.setColorAt(hairlineFadeEnd, colorAt(hairlineFadeEnd));
    g.setColorAt(1 - hairlineFadeEnd, colorAt(1 - hairlineFadeEnd));
    g.setColorAt(1, colorAt(1));
    p.fillRect(rect(), g);
}

// --- Back and close buttons ---

namespace {
// A pen is centred on its path, so the path moves in by half the pen's width and the whole stroke
// stays inside the box. The radius shrinks by the same half, which leaves the stroke's outer edge
// with the requested radius.
void paintFrostedSquare(QPainter& p, const QRectF& box, double radius) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::frostBorder(), Layout::hairline));
    p.setBrush(Palette::frostFill());
    // The border lies inside the edge.
    const double half = Layout::hairline / 2.0;
    p.drawRoundedRect(box.adjusted(half, half, -half, -half), radius - half, radius - half);
}

// A square of the given side around the box's centre: side 20 in a 40 by 40 box leaves 10 on each
// edge.
QRectF centred(const QRectF& box, double side) {
    return QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
}
}  // namespace

SheetBackButton::SheetBackButton(std::function<void()> onTap, QWidget* parent) : PaintedControl(parent) {
    setOnTap(std::move(onTap));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(uiText(QStringLiteral("common.back")));
}

QSize SheetBackButton::sizeHint() const { return QSize(leadingSide, leadingSide); }
CornerRadii SheetBackButton::boxRadius() const { return CornerRadii::all(leadingRadius); }

// The radius painted here and the one from boxRadius are the same constant; change them together,
// or the painted square and the control's box no longer match.
void SheetBackButton::paintBox(QPainter& p, const QRectF& box) {
    paintFrostedSquare(p, box, leadingRadius);
    paintGradientIcon(p, centred(box, backIcon), QStringLiteral("arrow_back_rounded"));
}

SheetCloseButton::SheetCloseButton(QWidget* parent) : PaintedControl(parent) {
    // The sheet is looked up at each tap, not once here: buildHeader creates the header without a
    // parent, so at this point the button is in no sheet. A tap outside a sheet does nothing.
    setOnTap([this] {
        if (BottomSheet* sheet = enclosingSheet(this)) sheet->requestClose();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(uiText(QStringLiteral("common.close")));
}

QSize SheetCloseButton::sizeHint() const { return QSize(closeSide, closeSide); }
CornerRadii SheetCloseButton::boxRadius() const { return CornerRadii::all(closeRadius); }

void SheetCloseButton::paintBox(QPainter& p, const QRectF& box) {
    paintFrostedSquare(p, box, closeRadius);
    AppIcons::paint(p, centred(box, closeIcon), QStringLiteral("close_rounded"), Palette::textSecondary());
}

// --- StepSwitcher ---

StepSwitcher::StepSwitcher(QWidget* parent) : QWidget(parent), anim_(new QVariantAnimation(this)) {
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(stepSwitchMs);
    // One 0 to 1 run drives both fades and the height, each through its own easing curve, which is
    // why the animation itself stays linear.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { onTick(v.toDouble()); });
    connect(anim_, &QVariantAnimation::finished, this, [this] { finishSwitch(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The QSizePolicy constructor takes no height-for-width flag, so it is set on a copy that is
    // then put back. Without the flag a parent layout would use the plain size hint and not ask
    // heightForWidth.
    QSizePolicy sp = sizePolicy();
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

bool StepSwitcher::switching() const { return anim_->state() == QAbstractAnimation::Running; }

// The child's wish for this width, held between its own minimum and maximum height. The empty box
// that stands in for a missing child has a size hint of -1 and a minimum of 0, so it comes out as
// 0.
int StepSwitcher::childHeight(QWidget* w, int width) const {
    if (!w) return 0;
    int h = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    h = std::min(std::max(h, w->minimumHeight()), w->maximumHeight());
    return std::max(0, h);
}

// Three cases: the first child ever and a child for the same step are swapped in without starting
// a fade; a new step makes the current child the outgoing one and starts the cross-fade. A switch
// that interrupts another drops the older outgoing child at once, so there are at most two
// children in view.
void StepSwitcher::setChild(int step, QWidget* child) {
    if (!child) child = new QWidget;  // an empty box of no height
    child->setParent(this);
    const int w = width();
    if (!step_ || *step_ == step) {
        // The same page rebuilt: swap at once, keeping a running fade.
        const double opacity = inFade_ ? inFade_->opacity() : 1.0;
        if (current_) {
            current_->hide();
            current_->deleteLater();
        }
        // The old effect belongs to the child just given up and goes with it, so the pointer must
        // not outlive this swap. The new child gets an effect of its own at the saved opacity,
        // which the running animation then carries on to 1.
        inFade_ = nullptr;
        current_ = child;
        if (switching()) {
            inFade_ = new QGraphicsOpacityEffect(child);
            inFade_->setOpacity(opacity);
            child->setGraphicsEffect(inFade_);
        }
        step_ = step;
        child->show();
        placeChildren();
        updateGeometry();
        return;
    }
    // Taken before the animation stops: during a switch heightForWidth gives the height now on
    // screen, but once stopped it gives the full height of the current child, and the panel would
    // jump when one switch interrupts another.
    fromHeight_ = heightForWidth(w);
    // Stopping by hand does not emit finished, so finishSwitch does not run in the middle of this
    // change.
    anim_->stop();
    if (outgoing_) {
        outgoing_->hide();
        outgoing_->deleteLater();
    }
    outgoing_ = current_;
    outFade_ = nullptr;
    if (outgoing_) {
        // Pinned to the top, fading, out of reach of the pointer.
        outgoing_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Read before the new effect is set, because setGraphicsEffect deletes the one the widget
        // had, and inFade_ points to it.
        const double opacity = inFade_ ? inFade_->opacity() : 1.0;
        outFade_ = new QGraphicsOpacityEffect(outgoing_);
        outFade_->setOpacity(opacity);
        outgoing_->setGraphicsEffect(outFade_);
    }
    current_ = child;
    step_ = step;
    inFade_ = new QGraphicsOpacityEffect(child);
    inFade_->setOpacity(0);
    child->setGraphicsEffect(inFade_);
    child->show();
    // The new child lies above the outgoing one, so it is the one that takes pointer input during
    // the fade.
    child->raise();
    // With reduced motion the switch ends in the same call: the outgoing child goes, the fade
    // effect is taken off and the height is final.
    if (Motion::reduced()) {
        finishSwitch();
        return;
    }
    anim_->start();
    onTick(0);
}

// Besides the opacities each tick asks for a new layout, since heightForWidth depends on the
// animation's current value. Without updateGeometry the contents would fade but the panel would
// keep its old height until something else caused a layout.
void StepSwitcher::onTick(double t) {
    if (inFade_) inFade_->setOpacity(Motion::cubic(0, 0, 0.58, 1).valueForProgress(t));
    if (outFade_) outFade_->setOpacity(1 - Motion::easeIn().valueForProgress(t));
    placeChildren();
    updateGeometry();
}

// Reached from the animation's end and, under reduced motion, straight from setChild. It leaves
// one child without an effect and the animation stopped, so heightForWidth returns that child's
// own height from here on.
void StepSwitcher::finishSwitch() {
    anim_->stop();
    if (outgoing_) {
        outgoing_->hide();
        outgoing_->deleteLater();
    }
    outgoing_ = nullptr;
    outFade_ = nullptr;
    // Setting no effect deletes the old one, which is why inFade_ is cleared right after.
    if (current_) current_->setGraphicsEffect(nullptr);
    inFade_ = nullptr;
    placeChildren();
    updateGeometry();
}

// At rest this is the current child's height. During a switch it moves from fromHeight_ to that
// height: from 200 to 300 with an eased progress of 0.5 gives 250. The target is measured anew on
// each call, so a child that changes its height during the switch is still met exactly at the end.
int StepSwitcher::heightForWidth(int width) const {
    const int target = childHeight(current_, width);
    if (!switching()) return target;
    const double t = Motion::easeOutCubic().valueForProgress(anim_->currentValue().toDouble());
    return int(std::lround(fromHeight_ + (target - fromHeight_) * t));
}

QSize StepSwitcher::sizeHint() const {
    int w = 0;
    if (current_) w = std::max(w, current_->sizeHint().width());
    if (outgoing_) w = std::max(w, outgoing_->sizeHint().width());
    return QSize(w, heightForWidth(width() > 0 ? width() : w));
}

// A minimum height of 0 lets a parent squeeze the switcher below its child's height; the child
// keeps its full height and is clipped.
QSize StepSwitcher::minimumSizeHint() const {
    return QSize(current_ ? std::max(0, current_->minimumSizeHint().width()) : 0, 0);
}

void StepSwitcher::placeChildren() {
    // Anchored at the top; what does not fit yet is clipped.
    if (current_) current_->setGeometry(0, 0, width(), childHeight(current_, width()));
    if (outgoing_) outgoing_->setGeometry(0, 0, width(), childHeight(outgoing_, width()));
}

void StepSwitcher::resizeEvent(QResizeEvent*) { placeChildren(); }

bool StepSwitcher::event(QEvent* e) {
    // There is no layout in this widget, so a child that changes its size hint is reported here as
    // a layout request. The children are placed anew and the change is passed on to the parent.
    if (e->type() == QEvent::LayoutRequest) {
        placeChildren();
        updateGeometry();
    }
    return QWidget::event(e);
}

// --- Header ---

namespace {
// Takes the same square as the back button, so either can stand at the start of the header.
class IconTile : public QWidget {
public:
    IconTile(QString icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
        setFixedSize(leadingSide, leadingSide);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF box(rect());
        paintGlowTile(p, box, leadingRadius);
        paintGradientIcon(p, centred(box, leadingIcon), icon_);
    }

private:
    QString icon_;
};
}  // namespace

// A back action takes precedence over the icon; with neither, leading_ stays none and the texts
// begin at the left margin. The header takes ownership of trailing. Text colours are read once
// here, so a theme change needs a new header, which the frame builds.
QuickAddSheetHeader::QuickAddSheetHeader(const QString& icon, const QString& title,
                                         const std::optional<QString>& subtitle, QWidget* trailing,
                                         std::function<void()> onBack, bool showClose, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(headerLeft, headerTop, showClose ? headerRightWithClose : headerRight, headerBottom);
    row->setSpacing(0);
    if (onBack) {
        leading_ = HeaderLeading::backButton;
        back_ = new SheetBackButton(std::move(onBack), this);
        row->addWidget(back_, 0, Qt::AlignVCenter);
        row->addSpacing(backGap);
    } else if (!icon.isEmpty()) {
        leading_ = HeaderLeading::iconTile;
        row->addWidget(new IconTile(icon, this), 0, Qt::AlignVCenter);
        row->addSpacing(iconTileGap);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addStretch(1);  // centred beside the leading square
    title_ = new AppText(title, AppTextStyles::titleMedium().withColor(Palette::textPrimary()), 2, this);
    texts->addWidget(title_);
    if (subtitle) {
        texts->addSpacing(subtitleGap);
        subtitle_ = new AppText(*subtitle, AppTextStyles::caption().withColor(Palette::textSecondary()), 4, this);
        texts->addWidget(subtitle_);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
    if (trailing) {
        row->addSpacing(trailingGap);
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    if (showClose) {
        row->addSpacing(closeGap);
        close_ = new SheetCloseButton(this);
        row->addWidget(close_, 0, Qt::AlignVCenter);
    }
}

// --- Footer ---

QuickAddSheetFooter::QuickAddSheetFooter(QWidget* primary, QWidget* secondary, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new HairlineDivider(this));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(footerSide, footerVertical, footerSide, footerVertical);
    row->setSpacing(0);
    if (primary && secondary) {
        row->addWidget(secondary, 0, Qt::AlignLeading | Qt::AlignVCenter);
        row->addStretch(1);
        row->addSpacing(footerGap);
        row->addWidget(primary, 0, Qt::AlignVCenter);
    } else if (QWidget* only = primary ? primary : secondary) {
        // A single action, whichever of the two it is, fills the row's width; its vertical policy
        // is kept so that it does not grow in height.
        only->setSizePolicy(QSizePolicy::Expanding, only->sizePolicy().verticalPolicy());
        row->addWidget(only);
    }
    // The row had no parent widget until now; joining the column is what makes the actions
    // children of the footer.
    col->addLayout(row);
}

// --- Frame ---

FitScrollArea::FitScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The content's size is set by fitWidget alone; with resizing by the scroll view both would
    // set it.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleSheets::applySheetScrollList(this);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

// The content has to answer heightForWidth, as the frame's inner widget does through its layout; a
// plain widget without such a layout would give -1. No content gives 0.
int FitScrollArea::heightForWidth(int w) const { return widget() ? widget()->heightForWidth(w) : 0; }

void FitScrollArea::fitWidget() {
    QWidget* content = widget();
    if (!content) return;
    // Leaves a single filter however often this runs.
    content->removeEventFilter(this);
    content->installEventFilter(this);
    const int w = viewport()->width();
    // Content shorter than the viewport is stretched to fill it, taller content keeps its height
    // and scrolls: in a viewport of 400, content that needs 250 becomes 400, and content that
    // needs 900 stays 900.
    const int h = std::max(viewport()->height(), content->heightForWidth(w));
    if (content->size() != QSize(w, h)) content->resize(w, h);
}

bool FitScrollArea::viewportEvent(QEvent* event) {
    // Fitted before the base class handles the resize, so the scroll range it works out there is
    // based on the new content size.
    if (event->type() == QEvent::Resize) fitWidget();
    return QScrollArea::viewportEvent(event);
}

// Content that changes by itself, such as the body switcher during a fade, is refitted here
// although the viewport has not changed.
bool FitScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) fitWidget();
    return QScrollArea::eventFilter(watched, event);
}

QSize FitScrollArea::sizeHint() const {
    const int w = width() > 0 ? width() : (widget() ? widget()->sizeHint().width() : 0);
    return QSize(w, heightForWidth(w));
}

QuickAddSheetFrame::QuickAddSheetFrame(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new SheetDragHandle(this));
    headerSwitch_ = new StepSwitcher(this);
    col->addWidget(headerSwitch_);
    col->addWidget(new HairlineDivider(this));

    auto* scroll = new FitScrollArea(this);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("sheetBodyInner"));
    auto* il = new QVBoxLayout(inner);
    il->setContentsMargins(bodySide, bodyTop, bodySide, bodyBottom);
    il->setSpacing(0);
    bodySwitch_ = new StepSwitcher(inner);
    // Laid out by its height for the width it gets: a fixed height would be its size hint, taken
    // at whatever width it had before, and a body of wrapped text would be cut short.
    QSizePolicy bodyPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    bodyPolicy.setHeightForWidth(true);
    bodySwitch_->setSizePolicy(bodyPolicy);
    il->addWidget(bodySwitch_);
    // The scroll view keeps its content's size to itself; the sheet must hear of it.
    inner->installEventFilter(this);
    // The layout is already on the inner widget, as QScrollArea expects before setWidget. The
    // scroll view owns the widget from here on.
    scroll->setWidget(inner);
    bodyScroll_ = scroll;
    col->addWidget(scroll);

    footerSwitch_ = new StepSwitcher(this);
    col->addWidget(footerSwitch_);

    // The light runs over the top edge and both sides, not the bottom.
    const CornerRadii top{{topRadius, topRadius}, {topRadius, topRadius}, {0, 0}, {0, 0}};
    // The border is not in the layout: resizeEvent stretches it over the whole frame and keeps it
    // on top.
    border_ = new RunningBorder(accentGradientColors(), top, false, this);
    border_->raise();

    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] {
        applyTheme();
        // The header follows the theme; body and footer keep their state and repaint.
        if (headerSwitch_->step()) headerSwitch_->setChild(step_, buildHeader());
    });
    applyTheme();
}

QScrollArea* QuickAddSheetFrame::bodyScroll() const { return static_cast<QScrollArea*>(bodyScroll_); }

// None before the first setPage, since the switcher has no child until then.
QuickAddSheetHeader* QuickAddSheetFrame::headerForTest() const {
    return qobject_cast<QuickAddSheetHeader*>(headerSwitch_->child());
}

// Adding colours makes the border glow on a dark panel, but on a light one the sums would saturate
// towards white, so the light theme paints it normally.
void QuickAddSheetFrame::applyTheme() {
    border_->setColors(accentGradientColors());
    border_->setBlendMode(ThemeService::instance().isDark() ? QPainter::CompositionMode_Plus
                                                            : QPainter::CompositionMode_SourceOver);
}

// Works only from the stored page and back action, so the theme handler can call it without a new
// setPage. The trailing builder runs on each call and has to return a new widget each time,
// because the previous one is deleted with its header.
QuickAddSheetHeader* QuickAddSheetFrame::buildHeader() {
    std::function<void()> back = headerOffersBack(page_, bool(onBack_)) ? onBack_ : std::function<void()>();
    QWidget* trailing = page_.trailing ? page_.trailing() : nullptr;
    return new QuickAddSheetHeader(page_.icon, page_.title, page_.subtitle, trailing, std::move(back),
                                   headerShowsClose(page_, dismissible_));
}

// The fields are stored first because buildHeader reads them. A missing body or footer is passed
// as none, which the switcher turns into an empty box, so a page without actions shows no footer
// hairline either.
void QuickAddSheetFrame::setPage(const QuickAddPage& page, int step, bool dismissible, std::function<void()> onBack) {
    page_ = page;
    step_ = step;
    dismissible_ = dismissible;
    onBack_ = std::move(onBack);
    headerSwitch_->setChild(step, buildHeader());
    bodySwitch_->setChild(step, page.body ? page.body() : nullptr);
    QWidget* footer = nullptr;
    if (page.hasActions())
        footer = new QuickAddSheetFooter(page.primary ? page.primary() : nullptr,
                                         page.secondary ? page.secondary() : nullptr);
    footerSwitch_->setChild(step, footer);
    updateGeometry();
}

// The layout's total includes its margins, so the safe-area insets from applyInsets count towards
// the height the sheet is asked for.
int QuickAddSheetFrame::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

QSize QuickAddSheetFrame::sizeHint() const {
    const int w = width() > 0 ? width() : layout()->sizeHint().width();
    return QSize(w, heightForWidth(w));
}

// The top stays at 0; without a host the other margins are 0 too.
void QuickAddSheetFrame::applyInsets() {
    // Clear of the left, right and bottom safe areas.
    const OverlayHost* host = OverlayHost::of(this);
    const QMargins in = host ? host->safeInsets() : QMargins();
    layout()->setContentsMargins(in.left(), 0, in.right(), in.bottom());
}

void QuickAddSheetFrame::showEvent(QShowEvent*) {
    applyInsets();
    // A frame can be shown more than once; the unique connection keeps one link to the host. It
    // works for member functions but not for lambdas, so keep applyInsets as a method.
    if (OverlayHost* host = OverlayHost::of(this))
        connect(host, &OverlayHost::metricsChanged, this, &QuickAddSheetFrame::applyInsets, Qt::UniqueConnection);
}

bool QuickAddSheetFrame::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested first for a reason: the filter is installed before bodyScroll_ is set,
    // and events of other kinds can arrive in between. The event is only observed and still
    // reaches the inner widget.
    if (event->type() == QEvent::LayoutRequest && watched == bodyScroll()->widget()) {
        bodyScroll_->updateGeometry();
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void QuickAddSheetFrame::resizeEvent(QResizeEvent*) {
    border_->setGeometry(rect());
    border_->raise();
}

}  // namespace qw
