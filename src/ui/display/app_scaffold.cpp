/*
 * Lays out a full screen as a column of header, optional bar and body, and paints and animates the
 * small controls that go with it. The back button's state is derived in refresh(), which finds the
 * router from the widget's place in the parent chain. It runs after a new title, back flag or back
 * handler, on show, after a change of parent and on the router's stackChanged, so it has to stay
 * repeatable. A tap goes through goBack(), where the screen's own handler wins over the router.
 * The save action and the collapsible section work apart from the frame, each keeping its own
 * state and animation.
 */
#include "ui/display/app_scaffold.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/motion.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/ui_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace qw {

namespace DM = DisplayMetrics;

namespace {

// A strip filled with the surface colour, with an optional hairline at its bottom.
class SurfaceStrip : public QWidget {
public:
    SurfaceStrip(bool bottomLine, QWidget* parent) : QWidget(parent), line_(bottomLine) { followTheme(this); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Palette::surface());
        if (line_) p.fillRect(QRect(0, height() - 1, width(), 1), Palette::border());
    }

private:
    bool line_;
};

// The page stack a widget sits in, with the widget that is the page there.
struct PagePlace {
    QStackedWidget* stack = nullptr;
    QWidget* page = nullptr;
};
// Climbs from the widget itself to the first ancestor that sits directly in a QStackedWidget, so
// with nested stacks the innermost one wins. Stack and page are either both set or both null.
PagePlace pagePlaceOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget())) return {stack, w};
    return {};
}

QAccessibleInterface* saveActionAccessible(const QString& className, QObject* object) {
    // Qt asks an installed factory about objects of any class. Null for the others lets Qt go on
    // to its remaining factories, and the widget check is what makes the static_cast valid.
    if (className == QLatin1String("qw::FormSaveAction") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Button);
    return nullptr;
}

}  // namespace

// A missing navigator counts as one that cannot go back: (true, nullopt, false) gives false,
// (true, nullopt, true) gives true, and showBack false overrules the rest.
bool scaffoldShowsBack(bool showBack, std::optional<bool> navigatorCanGoBack, bool hasOnBack) {
    return showBack && (hasOnBack || navigatorCanGoBack.value_or(false));
}

ScaffoldBackButton::ScaffoldBackButton(QWidget* parent) : PaintedControl(parent), fade_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fade_->setDuration(Durations::colorFade);
    // hover_ is both what paintBox draws and where the next fade starts, so it has to follow each
    // animation step.
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hover_ = v.toDouble();
        update();
    });
    setAccessibleName(uiText(QStringLiteral("common.back")));
    followTheme(this);
}

QSize ScaffoldBackButton::sizeHint() const {
    // The lead is part of the widget's width but not of the painted square; box() leaves it out
    // again.
    return QSize(DM::backButtonLead + DM::backButtonSide, DM::backButtonSide);
}

QRectF ScaffoldBackButton::box() const {
    // The lead lies on the side where reading starts: the square begins after it from left to
    // right, and at 0 from right to left, where the lead is left over at the right edge.
    const double x = layoutDirection() == Qt::RightToLeft ? 0 : DM::backButtonLead;
    return QRectF(x, (height() - DM::backButtonSide) / 2.0, DM::backButtonSide, DM::backButtonSide);
}

CornerRadii ScaffoldBackButton::boxRadius() const { return CornerRadii::all(Radius::control); }

void ScaffoldBackButton::paintBox(QPainter& p, const QRectF& b) {
    p.setPen(Qt::NoPen);
    // Fill and icon colour use the same hover_ value, so they change in step.
    p.setBrush(withAlpha(Palette::raised(), hover_));
    p.drawRoundedRect(b, Radius::control, Radius::control);
    const QColor icon = lerpColor(Palette::textSecondary(), Palette::primary(), hover_);
    const QRectF iconRect(b.center() - QPointF(DM::backIconSize / 2.0, DM::backIconSize / 2.0),
                          QSizeF(DM::backIconSize, DM::backIconSize));
    AppIcons::paint(p, iconRect, closes_ ? QStringLiteral("close") : QStringLiteral("arrow_back"), icon,
                    layoutDirection());
}

void ScaffoldBackButton::setCloses(bool closes) {
    // refresh() calls this each time it runs; an unchanged state must not set the name or repaint
    // again.
    if (closes_ == closes) return;
    closes_ = closes;
    setAccessibleName(uiText(closes ? QStringLiteral("common.close") : QStringLiteral("common.back")));
    update();
}

void ScaffoldBackButton::fadeTo(double hover) {
    fade_->stop();
    if (Motion::reduced()) {
        hover_ = hover;
        update();
        return;
    }
    fade_->setStartValue(hover_);
    fade_->setEndValue(hover);
    fade_->start();
}

void ScaffoldBackButton::enterEvent(QEnterEvent* e) {
    fadeTo(1.0);
    PaintedControl::enterEvent(e);
}

void ScaffoldBackButton::leaveEvent(QEvent* e) {
    fadeTo(0.0);
    PaintedControl::leaveEvent(e);
}

AppScaffold::AppScaffold(const QString& title, QWidget* body, QWidget* parent) : QWidget(parent), body_(body) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new SurfaceStrip(true, this);
    header_->setFixedHeight(DM::headerHeight);
    headerRow_ = new QHBoxLayout(header_);
    headerRow_->setContentsMargins(DM::headerPadding, 0, DM::headerPadding, 0);
    headerRow_->setSpacing(0);
    back_ = new ScaffoldBackButton(header_);
    // The handler is looked up at tap time, so one set later with setOnBack() still takes effect.
    back_->setOnTap([this] { goBack(); });
    backGap_ = new QWidget(header_);
    backGap_->setFixedWidth(DM::backButtonGap);
    title_ = new AppText(title, AppTextStyles::headlineSmall(), 1, header_);
    actionsBox_ = new QWidget(header_);
    actionsRow_ = new QHBoxLayout(actionsBox_);
    actionsRow_->setContentsMargins(0, 0, DM::actionsTrailingGap, 0);
    actionsRow_->setSpacing(0);
    headerRow_->addWidget(back_);
    headerRow_->addWidget(backGap_);
    headerRow_->addWidget(title_, 1);
    // With an empty title refresh() hides the title and its stretch goes with it; this spacer then
    // takes the free width and keeps the actions at the far end.
    headerRow_->addStretch(0);
    headerRow_->addWidget(actionsBox_);
    column->addWidget(header_);

    barStrip_ = new SurfaceStrip(false, this);
    barLayout_ = new QVBoxLayout(barStrip_);
    barLayout_->setContentsMargins(0, 0, 0, 0);
    barStrip_->hide();
    column->addWidget(barStrip_);

    // body_ is never left null here: an empty widget stands in, so the column keeps a stretching
    // item below the header.
    if (!body_) body_ = new QWidget(this);
    body_->setParent(this);
    column->addWidget(body_, 1);

    // restyle() reads the palette colour at the moment it runs and stores it in the title's style,
    // so it is handed over as a callback as well as run once here.
    followTheme(this, [this] { restyle(); });
    restyle();
    refresh();
}

void AppScaffold::setTitle(const QString& title) {
    title_->setText(title);
    refresh();
}

void AppScaffold::setActions(const QList<QWidget*>& actions) {
    // takeAt() gives up the layout item, which must be deleted here, while the widget goes by
    // deleteLater() so that an action may replace the row from its own handler. Widgets of the old
    // row are gone afterwards, so each call needs fresh ones.
    while (QLayoutItem* item = actionsRow_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (QWidget* a : actions) actionsRow_->addWidget(a);
}

void AppScaffold::setFloatingAction(QWidget* button) {
    // Passing the same button again only places it anew, and null removes the present one.
    // floating_ is a QPointer, so it turns null by itself if the button is destroyed elsewhere.
    if (floating_ && floating_ != button) floating_->deleteLater();
    floating_ = button;
    if (!button) return;
    button->setParent(this);
    button->show();
    placeFloating();
}

void AppScaffold::setShowBack(bool on) {
    showBack_ = on;
    refresh();
}

void AppScaffold::setCompactTitle(bool on) {
    // Only the text style depends on this flag, so the back button needs no refresh.
    compactTitle_ = on;
    restyle();
}

void AppScaffold::setOnBack(std::function<void()> onBack) {
    onBack_ = std::move(onBack);
    refresh();
}

void AppScaffold::setBottomBar(QWidget* bar) {
    // The previous bar is deleted, as with the actions, so the strip holds at most one bar.
    while (QLayoutItem* item = barLayout_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    if (bar) {
        barLayout_->addWidget(bar);
        // The strip is exactly as high as the bar wants, within the bar's own bounds.
        barStrip_->setFixedHeight(std::clamp(bar->sizeHint().height(), bar->minimumHeight(), bar->maximumHeight()));
    }
    // A hidden strip takes no room in the column, so its old fixed height does no harm until the
    // next bar sets a new one.
    barStrip_->setVisible(bar != nullptr);
}

AppRouter* AppScaffold::navigator() const {
    // The const_cast is only there because PagePlace holds mutable pointers; nothing is changed
    // through it.
    const PagePlace place = pagePlaceOf(const_cast<AppScaffold*>(this));
    if (!place.stack) return nullptr;
    // Only direct children count: a deeper search could find the router of a stack nested inside
    // one of the pages. Failing that, the root router is accepted only if it drives this very
    // stack.
    if (auto* router = place.stack->findChild<AppRouter*>(QString(), Qt::FindDirectChildrenOnly)) return router;
    AppRouter* root = rootNavigatorKey().router;
    return root && root->stack() == place.stack ? root : nullptr;
}

std::optional<bool> AppScaffold::canGoBack() const {
    AppRouter* router = navigator();
    if (!router) return std::nullopt;
    // From this screen's own place: a first page cannot go back even while others lie above it.
    const PagePlace place = pagePlaceOf(const_cast<AppScaffold*>(this));
    // Index 0 gives false even with two pages above it, index 2 gives true. When the router works
    // on a different stack, the index says nothing about it and canPop() decides.
    if (place.stack == router->stack() && place.page) return place.stack->indexOf(place.page) > 0;
    return router->canPop();
}

void AppScaffold::goBack() {
    // The handler replaces the pop altogether, so it has to leave the page itself if that is
    // wanted. With neither handler nor router a tap does nothing.
    if (onBack_) {
        onBack_();
        return;
    }
    if (AppRouter* router = navigator()) router->popWithoutValue();
}

void AppScaffold::refresh() {
    AppRouter* router = navigator();
    if (router != nullptr) {
        // The old connection goes first so that only one exists. Without this each refresh would
        // add another, and each stackChanged would then run refresh() several times over.
        disconnect(navigatorConnection_);
        navigatorConnection_ = connect(router, &AppRouter::stackChanged, this, [this] { refresh(); });
    }
    const std::optional<bool> canBack = canGoBack();
    const bool back = scaffoldShowsBack(showBack_, canBack, bool(onBack_));
    back_->setVisible(back);
    backGap_->setVisible(back);
    QWidget* page = pagePlaceOf(this).page;
    // The cross needs a router that knows this page as a full-screen dialog; in all other cases
    // the arrow comes back.
    back_->setCloses(router && page && router->isFullscreenDialog(page));
    title_->setVisible(!title_->text().isEmpty());
}

void AppScaffold::restyle() {
    const TextStyle base = compactTitle_ ? AppTextStyles::titleMedium() : AppTextStyles::headlineSmall();
    title_->setStyle(base.withWeight(700).withColor(Palette::textPrimary()));
}

void AppScaffold::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Pages may have been added or removed while this one was hidden, so its place is looked up
    // again.
    refresh();
}

bool AppScaffold::event(QEvent* e) {
    // Put into a page stack: the stack finishes adding it first, then its place is known.
    if (e->type() == QEvent::ParentChange) QTimer::singleShot(0, this, [this] { refresh(); });
    return QWidget::event(e);
}

void AppScaffold::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The floating button is in no layout, so it has to be moved by hand whenever the frame
    // changes size.
    placeFloating();
}

void AppScaffold::placeFloating() {
    if (!floating_) return;
    const QSize s = floating_->sizeHint();
    const int m = DM::floatingActionMargin;
    // With a width of 400, a margin of 16 and a button 56 wide, x is 400 - 16 - 56 = 328; from
    // right to left it is simply 16. The raise() below keeps the button above the body.
    const int x = layoutDirection() == Qt::RightToLeft ? m : width() - m - s.width();
    floating_->setGeometry(x, height() - m - s.height(), s.width(), s.height());
    floating_->raise();
}

void AppScaffold::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Palette::background());
}

FormSaveAction::FormSaveAction(std::function<void()> onSave, bool isSaving, QWidget* parent)
    : PaintedControl(parent), spin_(Motion::spinnerTurn(this)) {
    // A function-local static runs its initializer once, so the factory is installed with the
    // first save button and not again for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(saveActionAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(uiText(QStringLiteral("common.save")));
    setOnTap(std::move(onSave));
    followTheme(this);
    // Called for false too, so that the enabled state, the inactive state and the spinner agree
    // from the start.
    setSaving(isSaving);
}

void FormSaveAction::setSaving(bool saving) {
    saving_ = saving;
    setInactive(saving);
    // A disabled widget receives no mouse or key input, so the user cannot start a second save
    // while one is running.
    setEnabled(!saving);
    if (saving)
        spin_->start();
    else
        spin_->stop();
    update();
}

QSize FormSaveAction::sizeHint() const { return QSize(DM::iconButtonSide, DM::iconButtonSide); }

CornerRadii FormSaveAction::boxRadius() const { return CornerRadii::all(DM::iconButtonSide / 2.0); }

void FormSaveAction::paintBox(QPainter& p, const QRectF& b) {
    if (saving_) {
        const QRectF square(b.center() - QPointF(DM::saveSpinnerSide / 2.0, DM::saveSpinnerSide / 2.0),
                            QSizeF(DM::saveSpinnerSide, DM::saveSpinnerSide));
        paintSpinner(p, square, spin_->currentValue().toDouble(), Palette::primary(), DM::spinnerStroke);
        return;
    }
    const QRectF icon(b.center() - QPointF(IconSize::xl / 2.0, IconSize::xl / 2.0), QSizeF(IconSize::xl, IconSize::xl));
    AppIcons::paint(p, icon, QStringLiteral("check_circle"), Palette::primary());
}

// The child must not be null: it is used at once and becomes a child of this section. The starting
// state is set directly, with no animation and no openingChanged.
CollapsibleSection::CollapsibleSection(QWidget* child, bool collapsed, QWidget* parent)
    : QWidget(parent),
      child_(child),
      collapsed_(collapsed),
      opening_(collapsed ? 0.0 : 1.0),
      anim_(new QVariantAnimation(this)),
      openingAnim_(new QVariantAnimation(this)) {
    child_->setParent(this);
    child_->installEventFilter(this);
    // Height and opening share duration and curve, which keeps an arrow driven by opening() in
    // step with the fold. Change both or neither.
    for (QVariantAnimation* a : {anim_, openingAnim_}) {
        a->setDuration(DM::collapseMs);
        a->setEasingCurve(Motion::easeOutCubic());
    }
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setShown(v.toInt()); });
    connect(openingAnim_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setOpening(v.toDouble()); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setShown(collapsed_ ? 0 : targetHeight());
}

// The height to aim for, not the one shown. A child whose height depends on its width is asked for
// the current width, so the result can change with a resize.
int CollapsibleSection::targetHeight() const {
    if (collapsed_) return 0;
    if (child_->hasHeightForWidth() && width() > 0) return child_->heightForWidth(width());
    return child_->sizeHint().height();
}

void CollapsibleSection::setCollapsed(bool collapsed) {
    if (collapsed == collapsed_) return;
    // Must be set before targetHeight() is asked, since that reads the flag and returns 0 when
    // folded.
    collapsed_ = collapsed;
    animateTo(targetHeight());
    const double to = collapsed ? 0.0 : 1.0;
    openingAnim_->stop();
    if (Motion::reduced() || openingAnim_->duration() == 0) {
        setOpening(to);
        return;
    }
    // Turning back at an opening of 0.3 runs from 0.3, just as the height does in animateTo(). The
    // two are started separately because animateTo() returns early when the height already fits,
    // as with a child of no height.
    openingAnim_->setStartValue(opening_);
    openingAnim_->setEndValue(to);
    openingAnim_->start();
}

void CollapsibleSection::setDuration(int ms) {
    for (QVariantAnimation* a : {anim_, openingAnim_}) a->setDuration(ms);
}

void CollapsibleSection::setEasingCurve(const QEasingCurve& curve) {
    for (QVariantAnimation* a : {anim_, openingAnim_}) a->setEasingCurve(curve);
}

void CollapsibleSection::setOpening(double opening) {
    if (opening == opening_) return;
    opening_ = opening;
    emit openingChanged(opening);
}

void CollapsibleSection::animateTo(int height) {
    // Stopped before the comparison, so that an animation still heading elsewhere cannot move a
    // height that is already right.
    anim_->stop();
    if (height == shown_) return;
    if (Motion::reduced() || anim_->duration() == 0) {
        setShown(height);
        return;
    }
    // From wherever it stands now: a second toggle mid-way turns back without a jump.
    anim_->setStartValue(shown_);
    anim_->setEndValue(height);
    anim_->start();
}

void CollapsibleSection::setShown(int height) {
    shown_ = height;
    setFixedHeight(height);
    // The child keeps its full height and is cut off by the section instead of being squeezed:
    // with a hint of 120 and 50 shown, it is laid out 120 high and its top 50 are visible. When
    // folded, targetHeight() is 0 and the hint alone counts.
    child_->setGeometry(0, 0, width(), std::max(child_->sizeHint().height(), targetHeight()));
}

QSize CollapsibleSection::sizeHint() const { return QSize(child_->sizeHint().width(), shown_); }

QSize CollapsibleSection::minimumSizeHint() const { return QSize(0, shown_); }

void CollapsibleSection::resizeEvent(QResizeEvent*) {
    const int full = collapsed_ ? child_->sizeHint().height() : targetHeight();
    child_->setGeometry(0, 0, width(), std::max(full, child_->sizeHint().height()));
    // A new width can rewrap an open child; its height is then taken over at once, without
    // animation. The nested resize this causes ends here, because shown_ then equals the target.
    if (anim_->state() != QAbstractAnimation::Running && !collapsed_ && shown_ != targetHeight())
        setShown(targetHeight());
}

bool CollapsibleSection::eventFilter(QObject* watched, QEvent* event) {
    // The child's content changed its size: follow with the same animation.
    if (watched == child_ && event->type() == QEvent::LayoutRequest && !collapsed_) {
        const int target = targetHeight();
        // A child can send several layout requests during one change. An animation already heading
        // for the same height is left running, since restarting it would begin its duration anew
        // each time. While folded nothing happens; the new size is read on opening.
        if (target != shown_ && (anim_->state() != QAbstractAnimation::Running || anim_->endValue().toInt() != target))
            animateTo(target);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qw
