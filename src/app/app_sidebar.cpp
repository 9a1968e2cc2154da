/*
 * Builds and paints the side panel: a header with the logo, a scrolling list of entries, an
 * optional status area and a footer with the user and action buttons. Taps leave through
 * callbacks, so the panel reports an index and does not navigate itself. The selected index is
 * fixed when the panel is built, while the user name and the status widget can be replaced later.
 * Entries and footer buttons share one hover scheme, in which a flag and an animation together
 * give the progress that painting reads.
 */
#include "app/app_sidebar.h"

#include "core/translations.h"
#include "features/onboarding/module_tours.h"
#include "features/quick_add/quick_add_menu.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_logo.h"
#include "ui/app_text_styles.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/marquee_text.h"
#include "ui/motion.h"
#include "ui/sheets/dock_drop_target.h"
#include "ui/style/component_styles.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/sheet_metrics.h"
#include "ui/style/shell_metrics.h"
#include "ui/theme_service.h"
#include "ui/ui_assets.h"

#include <QApplication>
#include <QDrag>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <utility>

namespace qw {

namespace SM = ShellMetrics;

namespace {
bool isDark() { return ThemeService::instance().isDark(); }
// Menu entries use the root theme's text colours.
QColor entryText() { return Palette::onSurface(); }
QColor entryTextSecondary() { return Palette::onSurfaceSecondary(); }

// 0 resting, 1 hovered, over `ms`.
QVariantAnimation* hoverFade(QObject* owner, int ms) {
    // Owned by the given widget and reused for each hover, so a handler connected once in the
    // constructor stays valid.
    auto* fade = new QVariantAnimation(owner);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(ms);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    return fade;
}
// Eases in while the pointer is over the owner; drops at once otherwise. False when the fade
// jumped to its end, so the owner repaints itself.
bool playHover(QVariantAnimation* fade, bool on) {
    // Stopping first lets a new hover restart from 0 instead of continuing a fade that is still
    // running.
    fade->stop();
    if (on && !Motion::reduced()) {
        fade->start();
        return true;
    }
    // With reduced motion, entering jumps straight to the end value. Leaving jumps to the start in
    // either case.
    fade->setCurrentTime(on ? fade->duration() : 0);
    return false;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(Layout::hairline);
    // A child widget does not fill its background by default, so without this the line's palette
    // colour would not show.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, AppColors::border());
    line->setPalette(p);
    return line;
}
}  // namespace

// The letter for the badge: surrounding spaces are ignored, so "  ada" gives "A", and an empty or
// blank name gives "U".
QString userInitial(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("U");
    // A whole character, also when it takes two UTF-16 units.
    const int len = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(len).toUpper();
}

// An empty name is shown as the translated word for a user, so the footer row is never without
// text.
QString footerUserName(const QString& displayName) {
    return displayName.isEmpty() ? translate(QStringLiteral("general.user")) : displayName;
}

UserInitialBadge::UserInitialBadge(const QString& name, QWidget* parent) : QWidget(parent) {
    setFixedSize(SM::userBadgeSide, SM::userBadgeSide);
    setName(name);
}

// Stores only the letter, so the badge has to be told again when the name changes.
void UserInitialBadge::setName(const QString& name) {
    letter_ = userInitial(name);
    update();
}

void UserInitialBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, Palette::primary());
    g.setColorAt(1, Palette::primaryLight());
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Radius::card, Radius::card);
    p.fillPath(path, g);
    p.setPen(Palette::onAccent());
    p.setFont(AppTextStyles::titleMedium().withWeight(700).font());
    p.drawText(rect(), Qt::AlignCenter, letter_);
}

QPixmap SidebarHeader::wrenchBox(int side, qreal dpr) {
    QPixmap box(QSize(side, side) * dpr);
    box.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, and the corners outside the rounded box are not painted
    // over.
    box.fill(Qt::transparent);
    QPainter p(&box);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, side, side), Radius::card, Radius::card);
    p.fillPath(path, Palette::primary());
    const double icon = side * 0.55;
    AppIcons::paint(p, QRectF((side - icon) / 2, (side - icon) / 2, icon, icon), QStringLiteral("build"),
                    Palette::onAccent());
    return box;
}

SidebarHeader::SidebarHeader(QWidget* parent) : QWidget(parent) {
    setFixedHeight(SM::headerHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(SM::headerPadH, SM::headerPadV, SM::headerPadH, SM::headerPadV);
    row->setSpacing(Spacing::md);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("sidebarLogo"));
    logo->setFixedSize(SM::logoSide, SM::logoSide);
    // The theme is read once here, so this header keeps its logo variant for as long as it lives.
    const QPixmap image(uiAssetPath(isDark() ? QStringLiteral("app_logo.png") : QStringLiteral("app_logo_2.png")));
    // An image that is absent or cannot be decoded loads as a null pixmap, which selects the drawn
    // box below.
    hasLogo_ = !image.isNull();
    if (hasLogo_) {
        logo->setPixmap(image.scaled(SM::logoSide, SM::logoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        logo->setPixmap(wrenchBox(SM::logoSide, logo->devicePixelRatioF()));
    }
    row->addWidget(logo);
    auto* name =
        new MarqueeText(translate(QStringLiteral("app_name")), AppTextStyles::titleLarge().withWeight(700), this);
    row->addWidget(name, 1);
}

SidebarMenuItem::SidebarMenuItem(const MenuItem& item, bool selected, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), item_(item), selected_(selected), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("SidebarMenuItem"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(SM::entryHeight);
    setAccessibleName(translate(item.labelKey));
    // One line that scrolls when the translation is too long for the panel.
    label_ = new MarqueeText(translate(item.labelKey), AppTextStyles::bodyMedium(), this);
    label_->setObjectName(QStringLiteral("sidebarEntryLabel"));
    // Mouse events pass through the label to the entry, which handles press, drag and release over
    // its whole area.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    // A selected entry gives up extra room at the end of its text, because paintEvent draws the
    // accent dot there and the label must not run into it.
    const int dotRoom = selected ? SM::entryDotSide + SM::entryDotGap : 0;
    row->setContentsMargins(SM::entryTextLead, 0, SM::entryTextEnd + dotRoom, 0);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    hover_ = hoverFade(this, SM::entryHoverMs);
    // The label is a separate widget with its own colour, so each animation step has to restyle it
    // as well as repaint the entry.
    connect(hover_, &QVariantAnimation::valueChanged, this, [this] {
        restyleLabel();
        update();
    });
    restyleLabel();
}

// The flag is set before the fade is touched, since the valueChanged handler reads it through
// restyleLabel. When no fade runs, the label and the entry are refreshed here.
void SidebarMenuItem::setHovered(bool on) {
    hovered_ = on;
    if (playHover(hover_, on)) return;
    restyleLabel();
    update();
}

// The resting and hovered looks, blended by the hover progress.
namespace {
// A selected entry keeps the accent colour whatever the hover. Others go from the secondary text
// colour at 0 to the full one at 1. The label and the icon both use this, so they change together.
QColor entryInk(bool selected, double hover) {
    if (selected) return Palette::primary();
    return lerpColor(entryTextSecondary(), entryText(), hover);
}
}  // namespace

void SidebarMenuItem::restyleLabel() {
    // The flag gates the animation value, so an entry that is not hovered counts as 0 wherever the
    // animation stands.
    const double t = hovered_ ? hover_->currentValue().toDouble() : 0.0;
    label_->setStyle(AppTextStyles::bodyMedium().withWeight(selected_ ? 600 : 500).withColor(entryInk(selected_, t)));
}

// Paints in layers, where order matters: the fill, then the selected border and dot, then the
// focus ring, and the icon last so that nothing covers it.
void SidebarMenuItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that a 1 px outline is centred on pixels and not cut off at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double hover = hovered_ ? hover_->currentValue().toDouble() : 0.0;
    QColor fill = transparentRole()();
    if (selected_)
        fill = withAlpha(Palette::primary(), isDark() ? 0.18 : 0.10);
    else if (hover > 0)
        fill = withAlpha(entryText(), 0.06 * hover);
    if (fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(box, Radius::control, Radius::control);
        p.fillPath(path, fill);
    }
    if (selected_) {
        // The selected entry: an accent border and a small accent dot at its end.
        p.setPen(QPen(withAlpha(Palette::primary(), 0.35), 1));
        p.drawRoundedRect(box, Radius::control, Radius::control);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::primary());
        const double d = SM::entryDotSide;
        p.drawEllipse(QRectF(width() - SM::entryTextEnd - d, (height() - d) / 2.0, d, d));
        p.setBrush(Qt::NoBrush);
    }
    if (hasFocus()) {
        p.setPen(QPen(withAlpha(Palette::primary(), 0.6), Layout::focusRingWidth));
        // One pixel further in than the selected border, so the ring stays inside the box on a
        // selected entry too.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), Radius::control, Radius::control);
    }
    AppIcons::paint(p, QRectF(SM::entryIconInset, (height() - IconSize::lg) / 2.0, IconSize::lg, IconSize::lg),
                    item_.icon, entryInk(selected_, hover));
}

void SidebarMenuItem::enterEvent(QEnterEvent*) { setHovered(true); }
void SidebarMenuItem::leaveEvent(QEvent*) { setHovered(false); }
void SidebarMenuItem::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    // The start point is kept for the drag test in mouseMoveEvent. It is empty when no left press
    // is pending.
    pressAt_ = e->position().toPoint();
    dragged_ = false;
}
void SidebarMenuItem::mouseMoveEvent(QMouseEvent* e) {
    if (!pressAt_ || !(e->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(e);
    // Small movements still count as a tap. With a drag distance of 10, moving 4 across and 3 down
    // makes 7, so no drag starts.
    if ((e->position().toPoint() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // Both fields are set before exec, which runs its own event loop: the cleared start point
    // prevents a second drag from the same press, and the flag keeps a following release from
    // counting as a tap.
    pressAt_.reset();
    dragged_ = true;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The dragged data is plain text that identifies the entry, so a drop target has to recognise
    // that key. The drag object takes ownership of the mime data.
    mime->setText(menuItemKeyTail(item_));
    drag->setMimeData(mime);
    drag->setPixmap(DockDragFeedback::pixmap(item_.icon, devicePixelRatioF()));
    drag->setHotSpot(QPoint(SheetMetrics::dockFeedbackHold, SheetMetrics::dockFeedbackHold));
    // Blocks until the drop or the cancel. No member is used afterwards, which should stay so,
    // because the nested loop can run other code meanwhile.
    drag->exec(Qt::CopyAction);
}
void SidebarMenuItem::mouseReleaseEvent(QMouseEvent* e) {
    pressAt_.reset();
    // A release that ends a drag is no tap.
    if (std::exchange(dragged_, false)) return;
    // The release has to land inside the entry, so sliding off before letting go cancels the tap.
    if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
}
void SidebarMenuItem::keyPressEvent(QKeyEvent* e) {
    // Return, the keypad's Enter and Space act like a tap. Other keys go to the base class, which
    // lets them travel on to the parent.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap_) {
        onTap_();
        return;
    }
    QWidget::keyPressEvent(e);
}
void SidebarMenuItem::focusInEvent(QFocusEvent* e) {
    // The ring depends on hasFocus() at paint time, so gaining or losing focus needs a repaint.
    update();
    QWidget::focusInEvent(e);
}
void SidebarMenuItem::focusOutEvent(QFocusEvent* e) {
    update();
    QWidget::focusOutEvent(e);
}

SidebarFooterButton::SidebarFooterButton(const QString& icon, const QString& label, std::function<void()> onTap,
                                         QWidget* parent)
    : QWidget(parent), label_(label), onTap_(std::move(onTap)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(SM::footerActionHeight);
    setAccessibleName(label);
    icon_ = new IconView(icon, IconSize::lg, Palette::onSurfaceSecondary, this);
    icon_->setObjectName(QStringLiteral("sidebarFooterIcon"));
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // One line that scrolls when the translation is too long for half the footer.
    text_ = new MarqueeText(label, AppTextStyles::caption().withColor(entryTextSecondary()), this);
    text_->setObjectName(QStringLiteral("sidebarFooterLabel"));
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(SM::footerLabelInset, 0, SM::footerLabelInset, 0);
    row->setSpacing(SM::footerIconGap);
    // Equal stretches before and after keep the icon and the text centred together as one group.
    row->addStretch(1);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    hover_ = hoverFade(this, SM::footerHoverMs);
    // The icon and label colours do not depend on hover, so a plain repaint is enough here.
    // qOverload picks the update() without arguments.
    connect(hover_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// The preferred width is the same for each button whatever its label, and the footer row adds them
// with equal stretch.
QSize SidebarFooterButton::sizeHint() const { return {100, SM::footerActionHeight}; }

double SidebarFooterButton::hoverProgress() const { return hovered_ ? hover_->currentValue().toDouble() : 0.0; }

void SidebarFooterButton::setHovered(bool on) {
    hovered_ = on;
    // A running fade repaints through valueChanged; only a jump needs the explicit update.
    if (!playHover(hover_, on)) update();
}

void SidebarFooterButton::paintEvent(QPaintEvent*) {
    // Focus gives a fixed tint that overrides hover. Otherwise the opacity follows the fade, for
    // example 0.04 at half progress, and at 0 nothing is painted.
    const double alpha = hasFocus() ? 0.16 : 0.08 * hoverProgress();
    if (alpha <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), SM::footerActionRadius, SM::footerActionRadius);
    p.fillPath(path, withAlpha(Palette::primary(), alpha));
}
void SidebarFooterButton::enterEvent(QEnterEvent*) { setHovered(true); }
void SidebarFooterButton::leaveEvent(QEvent*) { setHovered(false); }
void SidebarFooterButton::focusInEvent(QFocusEvent* e) {
    update();
    QWidget::focusInEvent(e);
}
void SidebarFooterButton::focusOutEvent(QFocusEvent* e) {
    update();
    QWidget::focusOutEvent(e);
}
void SidebarFooterButton::mouseReleaseEvent(QMouseEvent* e) {
    if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
}
void SidebarFooterButton::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap_) {
        onTap_();
        return;
    }
    QWidget::keyPressEvent(e);
}

// The quick-add tile and the search button exist only when their callbacks are set. The settings
// button is always built, and an empty callback makes its tap do nothing.
SidebarFooter::SidebarFooter(const QString& userName, std::function<void()> onSettings, std::function<void()> onSpark,
                             QWidget* parent, std::function<void(QWidget* tapped)> onQuickAdd)
    : QWidget(parent), name_(userName) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(SM::footerPadH, SM::footerPadTop, SM::footerPadH, SM::footerPadBottom);
    col->setSpacing(Spacing::sm);
    if (onQuickAdd) {
        auto* quick = quickAddMenuButton(this, std::move(onQuickAdd));
        quick->setObjectName(QStringLiteral("sidebarQuickAdd"));
        col->addWidget(quick, 0, Qt::AlignLeading);
        // Room for the tile's shadow above the name row.
        col->addSpacing(SM::quickAddShadowRoom);
    }
    auto* user = new QHBoxLayout();
    user->setSpacing(SM::userBadgeGap);
    badge_ = new UserInitialBadge(userName, this);
    user->addWidget(badge_);
    nameText_ = new MarqueeText(footerUserName(userName), AppTextStyles::bodyMediumStrong().withWeight(600), this);
    user->addWidget(nameText_, 1);
    col->addLayout(user);
    auto* actions = new QHBoxLayout();
    actions->setSpacing(SM::footerActionGap);
    auto* settings =
        new SidebarFooterButton(QStringLiteral("settings_outlined"),
                                translate(QStringLiteral("settings.section_title")), std::move(onSettings), this);
    settings->setObjectName(QStringLiteral("sidebarSettings"));
    actions->addWidget(settings, 1);
    if (onSpark) {
        auto* spark = new SidebarFooterButton(QStringLiteral("search"), translate(QStringLiteral("common.spark")),
                                              std::move(onSpark), this);
        spark->setObjectName(sparkEntryKey);
        actions->addWidget(spark, 1);
    }
    col->addLayout(actions);
}

void SidebarFooter::setUserName(const QString& name) {
    // An unchanged name returns early, which leaves the scrolling name text undisturbed.
    if (name == name_) return;
    name_ = name;
    badge_->setName(name);
    // The badge gets the raw name and the text gets the display form, because each has its own
    // fallback for an empty name.
    nameText_->setText(footerUserName(name));
}

SidebarPanel::SidebarPanel(QList<MenuItem> items, int selectedIndex, const QString& userName, Actions actions,
                           QWidget* parent)
    : QWidget(parent), items_(std::move(items)), selected_(selectedIndex) {
    setFixedWidth(Layout::sidebarWidth);
    // A soft shadow on the page beside it (towards the end edge).
    if (parent)
        castShadow_ = new CastShadow(this, [this] {
            const int towards = layoutDirection() == Qt::RightToLeft ? -1 : 1;
            QColor tint = Palette::shadow();
            tint.setAlphaF(ShellMetrics::sidebarShadowOpacity);
            return QList<BoxShadow>{{tint, QPointF(towards * ShellMetrics::sidebarShadowOffset, 0),
                                     double(ShellMetrics::sidebarShadowBlur), 0}};
        });
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, Layout::hairline, 0);  // room for the right border
    col->setSpacing(0);
    col->addWidget(new SidebarHeader(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the viewport's width, so long labels scroll within their entry instead of
    // widening the list.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll);
    // The list shows the sidebar's own surface, not the page background.
    QPalette surface = scroll->palette();
    const QColor fill = Palette::surface();
    surface.setColor(QPalette::Window, fill);
    surface.setColor(QPalette::Base, fill);
    // The palette goes to the scroll area, its viewport and the list alike, since each of them
    // fills its own background.
    for (QWidget* w : {static_cast<QWidget*>(scroll), scroll->viewport(), list}) {
        w->setPalette(surface);
        w->setAutoFillBackground(true);
    }
    auto* listCol = new QVBoxLayout(list);
    listCol->setContentsMargins(SM::listPadding, SM::listPadding, SM::listPadding, SM::listPadding);
    listCol->setSpacing(SM::entryGap);
    for (int i = 0; i < items_.size(); ++i) {
        // The callback is copied into each entry because actions ends with this constructor. The
        // index is captured by value, so each entry reports its own position.
        auto select = actions.select;
        auto* entry = new SidebarMenuItem(
            items_[i], i == selected_,
            [select, i] {
                if (select) select(i);
            },
            list);
        // Kept in the order of items_, so selected_ can index both lists; focusTarget relies on
        // this.
        entries_ << entry;
        listCol->addWidget(entry);
    }
    // Takes up the spare height, so a short list stays at the top.
    listCol->addStretch(1);
    scroll->setWidget(list);
    col->addWidget(scroll, 1);
    statusSlot_ = new QWidget(this);
    statusColumn_ = new QVBoxLayout(statusSlot_);
    statusColumn_->setContentsMargins(0, 0, 0, 0);
    statusColumn_->setSpacing(0);
    // The divider holds position 0 of the status column, and setStatusWidget inserts at 1, below
    // it. Both sit in the slot, so hiding the slot hides the line too.
    statusColumn_->addWidget(divider(statusSlot_));
    statusSlot_->hide();
    col->addWidget(statusSlot_);
    col->addWidget(divider(this));
    footer_ = new SidebarFooter(userName, actions.settings, actions.spark, this, actions.quickAdd);
    col->addWidget(footer_);
}

// Shows the given widget in the slot, or hides the slot on null. The panel takes ownership: the
// layout reparents the widget, and replacing it deletes it. Passing the current widget again
// changes nothing.
void SidebarPanel::setStatusWidget(QWidget* widget) {
    if (status_ == widget) return;
    if (status_) {
        statusColumn_->removeWidget(status_);
        // Deleted later rather than at once, so a replacement triggered from within the old
        // widget's own event handling does not destroy it midway.
        status_->deleteLater();
    }
    status_ = widget;
    if (widget) statusColumn_->insertWidget(1, widget);
    statusSlot_->setVisible(widget != nullptr);
}

// Where keyboard focus should land: the selected entry, or the first one when the index is out of
// range, such as -1 or 7 among 5 entries. An empty list gives null, so callers have to check.
QWidget* SidebarPanel::focusTarget() const {
    if (selected_ >= 0 && selected_ < entries_.size()) return entries_[selected_];
    return entries_.isEmpty() ? nullptr : entries_.first();
}

void SidebarPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The surface, then the 1 px border on the right.
    p.fillRect(rect(), Palette::surface());
    // The border takes the last pixel column, which is 239 for a width of 240. The right margin of
    // the main layout keeps the child widgets from covering it.
    p.fillRect(QRect(width() - 1, 0, 1, height()), AppColors::border());
}

}  // namespace qw
