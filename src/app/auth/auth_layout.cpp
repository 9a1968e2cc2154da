/*
 * Draws the common frame of the auth screens: a logo above a card that holds the screen's own
 * widget, with corner buttons on top, plus the small labels, badges and buttons used inside the
 * card. AuthLayout builds the widget tree once, and resizeEvent then passes the logo side and
 * button sizes down. A theme change reaches AuthLayout::applyTheme, which restyles labels and
 * links by their authRole property, and AuthLogo::loadReveal, which loads the matching animation.
 * The logo's height follows the reveal animation, so the card moves up as the window around the
 * picture closes. Navigation goes through the replaceable functions of AuthNav.
 */
#include "app/auth/auth_layout.h"

#include "app/vector_animation.h"

#include "backend/backend_client.h"
#include "core/async.h"
#include "core/log.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/display/display_kit.h"
#include "ui/display/tile_pieces.h"
#include "ui/motion.h"
#include "ui/paint_util.h"
#include "ui/style/auth_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/style_sheets.h"
#include "ui/theme_service.h"
#include "ui/ui_assets.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace qw {

namespace AM = AuthMetrics;

// ---- navigation ----

AuthNav AuthNav::fromRoot() {
    // The functions look the router up when they are called and not now, so a nav made before the
    // router exists still works later. Without a router, go and push do nothing and pop reports
    // false.
    AuthNav nav;
    nav.go = [](const QString& l) {
        if (AppRouter* r = rootNavigatorKey().router) r->go(l);
    };
    nav.push = [](const QString& l) {
        if (AppRouter* r = rootNavigatorKey().router) r->push(l);
    };
    nav.pop = [] {
        AppRouter* r = rootNavigatorKey().router;
        return r && r->canPop() && r->popWithoutValue();
    };
    return nav;
}

void AuthNav::goTo(const QString& location) const {
    if (go) go(location);
}
void AuthNav::pushTo(const QString& location) const {
    if (push) push(location);
}
// False covers both a missing pop function and a pop that did not happen, which lets
// authHeaderBack fall back to a route.
bool AuthNav::popOrFalse() const { return pop && pop(); }
bool AuthNav::sessionPresent() const {
    // A supplied function decides alone. Otherwise the process-wide client is asked, and having no
    // client counts as having no session.
    if (hasSession) return hasSession();
    BackendClient* c = BackendClient::instance();
    return c && c->currentSession().has_value();
}

// ---- sizes ----

int authLogoBoxSide(int screenWidth) { return int(std::clamp(screenWidth * 0.8, 180.0, 320.0)); }

int authRevealWindowHeight(double value, int side) {
    // The height holds still at first, shrinks between 10/180 and 172/180 of the animation, and
    // then rests. Clamping keeps the curve's input within 0 to 1 during both pauses.
    const double t = std::clamp((value * 180.0 - 10.0) / 162.0, 0.0, 1.0);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    const double e = curve.valueForProgress(t);
    // For a side of 320 the window shrinks from 283 to 118 pixels, passing 200 half-way through
    // the easing. The end factor, 0.884 - 0.515 = 0.369, is the one visibleHeight uses for the
    // still logo, so both kinds come to rest at the same height.
    return int(std::lround((0.884 - 0.515 * e) * side));
}

AuthCornerButtonSpec authCornerButtonSpec(int screenWidth) {
    if (screenWidth >= 600) return {12, 48, 20, 22};
    return {6, 32, 16, 18};
}

// ---- logo ----

QString emblemHeroTag() { return QStringLiteral("qw-emblem"); }

QImage authStillLogo(bool dark) {
    // The plain file name belongs to the dark theme and the _2 name to the light one.
    return uiAssetImage(dark ? QStringLiteral("auth_logo.png") : QStringLiteral("auth_logo_2.png"));
}

QImage appLogoImage(bool dark) {
    return uiAssetImage(dark ? QStringLiteral("app_logo.png") : QStringLiteral("app_logo_2.png"));
}

QString authRevealAsset(bool dark) {
    return dark ? QStringLiteral("auth_logo_reveal_dark.json") : QStringLiteral("auth_logo_reveal.json");
}

// The theme's reveal animation.
struct AuthLogo::Player {
    std::unique_ptr<VectorAnimation> animation;
    // The theme the file was loaded for; loadReveal compares it to decide whether to load again.
    bool dark = false;

    // Null when the file is missing or holds no playable animation.
    static std::unique_ptr<Player> load(bool dark) {
        std::unique_ptr<VectorAnimation> animation = VectorAnimation::fromAsset(authRevealAsset(dark));
        if (!animation) return nullptr;
        auto player = std::make_unique<Player>();
        player->animation = std::move(animation);
        player->dark = dark;
        return player;
    }
};

AuthLogo::AuthLogo(bool animated, QWidget* parent) : QWidget(parent), animated_(animated) {
    // Created for a still logo as well, though only an animated one listens to its values.
    reveal_ = new QVariantAnimation(this);
    reveal_->setStartValue(0.0);
    reveal_->setEndValue(1.0);
    reveal_->setDuration(AM::revealMs);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    if (animated_) {
        connect(reveal_, &QVariantAnimation::valueChanged, this, &AuthLogo::onRevealValue);
        connect(&ThemeService::instance(), &ThemeService::changed, this, &AuthLogo::loadReveal);
        loadReveal();
    }
}

// Player is defined in this file, and destroying it needs the complete type, so the destructor is
// defined here too.
AuthLogo::~AuthLogo() = default;

bool AuthLogo::playsReveal() const { return player_ != nullptr; }

void AuthLogo::loadReveal() {
    const bool dark = ThemeService::instance().isDark();
    // Nothing is reloaded while the theme stays the same. If no player could be loaded, each theme
    // change tries again.
    if (player_ && player_->dark == dark) return;
    player_ = Player::load(dark);
    // No frame of the new file has been painted yet, and -1 matches none of them.
    shownFrame_ = -1;
    if (player_) {
        // The controller sets the pace, a little quicker than the file's own.
        const int ms = int(std::lround(player_->animation->durationMs() * revealPace));
        // A file that reports no length keeps the duration set in the constructor.
        if (ms > 0 && ms != reveal_->duration()) reveal_->setDuration(ms);
        // A finished reveal is not replayed on a theme change; the new file simply shows its last
        // frame.
        if (revealValue() < 1.0) reveal_->start();
    }
    updateGeometry();
    update();
}

void AuthLogo::onRevealValue() {
    if (!player_) return;
    // The height is tracked even while the logo is hidden, so the layout stays right; only the
    // repaint is saved.
    const int h = visibleHeight();
    const bool resized = h != shownHeight_;
    if (resized) {
        shownHeight_ = h;
        updateGeometry();
    }
    // Frames are drawn only for a logo on screen, and only when the picture changes.
    if (!isVisible()) return;
    if (resized || player_->animation->frameAt(revealValue()) != shownFrame_) update();
}

void AuthLogo::setBoxSide(int side) {
    if (side == side_) return;
    side_ = side;
    updateGeometry();
    update();
}

int AuthLogo::visibleHeight() const {
    // Three cases: a loaded animation follows the reveal, an animated logo without a file gets a
    // fixed height, and a still logo gets 0.369 of its side, which is 118 for 320.
    if (player_) return authRevealWindowHeight(revealValue(), side_);
    if (animated_) return fallbackHeight;
    return int(std::lround(side_ * 0.369));
}

QSize AuthLogo::sizeHint() const { return {side_, visibleHeight()}; }

QRectF AuthLogo::imageRect() const {
    if (player_) {
        const int h = visibleHeight();
        // Centred in the widget. If the widget is narrower than the side, the left edge turns
        // negative and both sides are cut equally.
        return {QPointF((width() - side_) / 2.0, (height() - h) / 2.0), QSizeF(side_, h)};
    }
    const QImage img = authStillLogo(ThemeService::instance().isDark());
    if (img.isNull()) return {};
    // The layout may not have caught up with a new box side yet.
    const QSizeF box(std::min(side_, width()), std::min(visibleHeight(), height()));
    // Fits the whole picture without distorting it: a 600 by 300 picture in a 320 by 118 box
    // becomes 236 by 118.
    const QSizeF s = QSizeF(img.size()).scaled(box, Qt::KeepAspectRatio);
    return {QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s};
}

void AuthLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (player_) {
        // The S-high frame, shifted up so that the window shows its middle.
        const QRectF window = imageRect();
        const int h = int(window.height());
        const int index = player_->animation->frameAt(revealValue());
        const QImage frame = player_->animation->frame(index, side_, devicePixelRatioF());
        // Remembered so that onRevealValue can skip repaints that would show the same frame.
        shownFrame_ = index;
        p.setClipRect(window);
        // With a side of 320 and a window of 118 the frame starts 101 pixels above the window, and
        // the clip hides what sticks out above and below.
        p.drawImage(QPointF(window.left(), window.top() - std::lround((side_ - h) / 2.0)), frame);
        return;
    }
    const QImage img = authStillLogo(ThemeService::instance().isDark());
    if (img.isNull()) return;
    p.drawImage(imageRect(), img);
}

// ---- corner buttons and card ----

namespace {

class CornerButton : public QWidget {
public:
    enum class Kind { back, themeSwitch };
    // One widget serves both corner buttons; the kind selects the icon, its size, the object name
    // and whether hovering fades.
    CornerButton(Kind kind, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), kind_(kind), onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setObjectName(kind == Kind::back ? QStringLiteral("authBack") : QStringLiteral("authThemeSwitch"));
        hoverAnim_->setDuration(AM::cornerButtonSurfaceMs);
        connect(hoverAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            hover_ = v.toDouble();
            update();
        });
    }
    void setSpec(const AuthCornerButtonSpec& spec) {
        spec_ = spec;
        const int icon = kind_ == Kind::back ? spec.backIcon : spec.switchIcon;
        // The padding applies on both sides, but the button never drops below the minimum: an icon
        // of 20 with padding 12 needs 44, so a minimum of 48 wins.
        const int side = std::max(spec.minSize, icon + 2 * spec.padding);
        setFixedSize(side, side);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts the one-pixel border on whole pixels and keeps it inside the
        // widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(AppColors::border(), 1));
        // hover_ runs from 0 to 1, so the primary tint reaches at most 8 percent over the surface
        // colour.
        p.setBrush(blendOver(withAlpha(AppColors::primary(), 0.08 * hover_), AppColors::surface()));
        p.drawRoundedRect(r, AM::cornerButtonRadius, AM::cornerButtonRadius);
        const int icon = kind_ == Kind::back ? spec_.backIcon : spec_.switchIcon;
        const QRectF ir(QPointF(r.center().x() - icon / 2.0, r.center().y() - icon / 2.0), QSizeF(icon, icon));
        const QColor col = AppColors::textPrimary();
        if (kind_ == Kind::back) {
            AppIcons::paint(p, ir, QStringLiteral("arrow_back"), col);
            return;
        }
        // The mode a press switches to: light while dark, dark while light.
        const bool dark = ThemeService::instance().isDark();
        AppIcons::paint(p, ir, dark ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"), col);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Acts on release and only inside the button, so dragging off before letting go cancels
        // the click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Keys that are not handled go to the base class, so that parents still receive them.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Space) && onClick_)
            onClick_();
        else
            QWidget::keyPressEvent(e);
    }
    void enterEvent(QEnterEvent*) override { tintTowards(1); }
    void leaveEvent(QEvent*) override { tintTowards(0); }

private:
    // The back button's surface eases between its rest and hover fill; the switch's changes at once.
    void tintTowards(double target) {
        hoverAnim_->stop();
        if (kind_ != Kind::back || Motion::reduced()) {
            hover_ = target;
            update();
            return;
        }
        // Starts from the present value, so leaving at 0.4 fades from 0.4 to 0 without a jump.
        hoverAnim_->setStartValue(hover_);
        hoverAnim_->setEndValue(target);
        hoverAnim_->start();
    }

    Kind kind_;
    std::function<void()> onClick_;
    QVariantAnimation* hoverAnim_ = new QVariantAnimation(this);
    double hover_ = 0;
    AuthCornerButtonSpec spec_{12, 48, 20, 22};
};

constexpr int kShadowRoom = AM::shadowRoom;

class AuthCard : public QWidget {
public:
    explicit AuthCard(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("authCard")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The widget is larger than the visible panel, because a widget cannot paint its shadow
        // outside itself. The shadows fall downwards, so the room is half above and one and a half
        // below. The layout margins in AuthLayout's constructor repeat these insets and must
        // change together with them.
        const QRectF panel = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom / 2.0, -kShadowRoom, -kShadowRoom * 1.5);
        const bool dark = ThemeService::instance().isDark();
        paintBoxShadow(p, panel, Radius::panel, BoxShadow{Palette::authShadowFar.forMode(dark), QPointF(0, 4), 12, 0});
        paintBoxShadow(p, panel, Radius::panel, BoxShadow{Palette::authShadowNear.forMode(dark), QPointF(0, 1), 3, 0});
        p.setPen(QPen(AppColors::border(), 1));
        p.setBrush(AppColors::surface());
        p.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), Radius::panel, Radius::panel);
    }
};

}  // namespace

AuthLayout::AuthLayout(QWidget* child, AuthLayoutOptions options, AuthNav nav, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), nav_(std::move(nav)) {
    setObjectName(QStringLiteral("authLayout"));
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleSheets::applyTransparentScrollArea(scroll_);
    scroll_->viewport()->setAutoFillBackground(false);

    auto* page = new QWidget(scroll_);
    page->setAutoFillBackground(false);
    auto* pageRow = new QHBoxLayout(page);
    // The card's invisible shadow room is taken off the margin, so the visible panel, and not the
    // widget, stands pageSidePadding from the edge.
    pageRow->setContentsMargins(AM::pageSidePadding - kShadowRoom, AM::pageTop, AM::pageSidePadding - kShadowRoom,
                                AM::pageBottom);
    column_ = new QWidget(page);
    // The same room is added here, which leaves the panel itself at most authCardWidth wide.
    column_->setMaximumWidth(Layout::authCardWidth + 2 * kShadowRoom);
    pageRow->addStretch(1);
    // The large stretch factor gives the column nearly all the width until it reaches its maximum;
    // beyond that the two side stretches share the rest and keep it centred.
    pageRow->addWidget(column_, 100);
    pageRow->addStretch(1);

    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setSpacing(0);
    logo_ = new AuthLogo(options_.animatedLogo, column_);
    card_ = new AuthCard(column_);
    auto* cardLayout = new QVBoxLayout(card_);
    // Padding counted from the visible panel: the shadow insets of AuthCard's painting plus
    // cardPadding on each side.
    cardLayout->setContentsMargins(AM::cardPadding + kShadowRoom, AM::cardPadding + kShadowRoom / 2,
                                   AM::cardPadding + kShadowRoom, AM::cardPadding + kShadowRoom * 3 / 2);
    // The card becomes the child's parent and so its owner. The child is used unchecked and must
    // not be null.
    child->setParent(card_);
    cardLayout->addWidget(child);

    // The card keeps its content's height. Filling, the room left under the logo goes
    // below the card (animated logo) or around it (still logo); stacked, around both.
    if (!options_.fillHeight) columnLayout_->addStretch(1);
    QWidget* logoBlock = logo_;
    if (options_.animatedLogo) {
        // The login screen's logo is where the last welcome page's logo flies to.
        emblem_ = new HeroThumbnail(emblemHeroTag(), CornerRadii{}, logo_, column_);
        logoBlock = emblem_;
    }
    columnLayout_->addWidget(logoBlock, 0, Qt::AlignHCenter);
    // The top half of the shadow room already separates the logo from the visible panel, so it is
    // subtracted from the gap.
    columnLayout_->addSpacing(AM::logoToCard - kShadowRoom / 2);
    if (options_.fillHeight && !options_.animatedLogo) columnLayout_->addStretch(1);
    columnLayout_->addWidget(card_);
    columnLayout_->addStretch(1);
    scroll_->setWidget(page);
    // The scroll area paints its page with the window colour; the layout paints its own.
    page->setAutoFillBackground(false);

    if (options_.showBackButton) {
        // The click handler drops the returned task; a QCoro task starts at once and runs on
        // without its handle.
        auto* back = new CornerButton(
            CornerButton::Kind::back, [this] { authHeaderBack(); }, this);
        back_ = back;
        back->setToolTip(QString());
    }
    switch_ = new CornerButton(
        CornerButton::Kind::themeSwitch, [] { ThemeService::instance().toggle(); }, this);
    connect(&ThemeService::instance(), &ThemeService::changed, this, &AuthLayout::applyTheme);
    if (options_.animatedLogo) {
        QPointer<AuthLayout> self(this);
        QTimer::singleShot(AM::revealDelayMs, this, [self] {
            // Starting a running animation has no effect, so a reveal begun by loadReveal is not
            // restarted. The test on the value keeps a finished one from playing again from the
            // beginning.
            if (self && self->logo_->revealValue() < 1.0) self->logo_->reveal()->start();
        });
    }
    // After the first frame, so both themes' still logos are at hand when the theme switches.
    QTimer::singleShot(0, this, [] {
        authStillLogo(true);
        authStillLogo(false);
    });
    // Called once by hand, since no theme change has been signalled yet and the child's labels and
    // the emblem's flight image need their first styling.
    applyTheme();
}

AuthLayout::~AuthLayout() = default;

QCoro::Task<void> AuthLayout::authHeaderBack() {
    // A successful pop may take this screen away, so the coroutine ends without touching a member
    // again.
    if (nav_.popOrFalse()) co_return;
    // Taken before the await, because the layout can be destroyed while onBack runs; nav_ and
    // options_ would then be gone.
    const LifeGuard alive(this);
    if (options_.onBack) {
        auto task_ = options_.onBack();
        co_await std::move(task_);
    }
    if (!alive) co_return;
    nav_.goTo(options_.backRoute.value_or(QStringLiteral("/login")));
}

void AuthLayout::applyTheme() {
    // Texts made by the helpers below carry their role; restyle them for the new mode.
    for (QLabel* label : findChildren<QLabel*>()) {
        // The search covers the whole tree, including the screen's own widget. A label without a
        // role matches no branch and keeps its style, and a new role needs a branch here or its
        // colours stay those of the old theme.
        const QString role = label->property("authRole").toString();
        if (role == QLatin1String("title"))
            applyTextStyle(label, AppTextStyles::headlineMedium().withColor(AppColors::textPrimary()));
        else if (role == QLatin1String("subtitle"))
            applyTextStyle(label, AppTextStyles::bodyMedium().withColor(AppColors::textSecondary()));
        else if (role == QLatin1String("small"))
            applyTextStyle(label, AppTextStyles::bodySmall().withColor(AppColors::textSecondary()));
        else if (role == QLatin1String("framed"))
            applyTextStyle(label, AppTextStyles::bodyMediumStrong().withColor(AppColors::textPrimary()));
        else if (role == QLatin1String("body"))
            applyTextStyle(label, AppTextStyles::bodyMedium().withColor(AppColors::textPrimary()));
    }
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->property("authRole").toString() != QLatin1String("link")) continue;
        StyleSheets::applyAuthLink(b);
    }
    // The emblem exists only with the animated logo, and its flight picture depends on the theme.
    if (emblem_) emblem_->setFlightImage(QPixmap::fromImage(appLogoImage(ThemeService::instance().isDark())));
    update();
}

void AuthLayout::resizeEvent(QResizeEvent*) {
    scroll_->setGeometry(rect());
    // The side is 80 percent of the width, held between 180 and 320: a width of 360 gives 288, 200
    // gives 180 and 1000 gives 320.
    const int side = authLogoBoxSide(width());
    logo_->setBoxSide(side);
    logo_->setFixedWidth(std::min(side, std::max(0, Layout::authCardWidth)));
    // The fill variant needs the page at least as tall as the view.
    if (QWidget* page = scroll_->widget()) page->setMinimumHeight(options_.fillHeight ? height() : 0);
    placeCornerButtons();
}

void AuthLayout::placeCornerButtons() {
    const AuthCornerButtonSpec spec = authCornerButtonSpec(width());
    // back_ is null when the screen has no back button, and the cast keeps it null.
    if (auto* b = static_cast<CornerButton*>(back_)) {
        b->setSpec(spec);
        b->move(AM::cornerButtonInsetX, AM::cornerButtonInsetY);
        b->raise();
    }
    auto* s = static_cast<CornerButton*>(switch_);
    s->setSpec(spec);
    // The right-hand position uses the button's width, so setSpec has to set the size first.
    s->move(width() - AM::cornerButtonInsetX - s->width(), AM::cornerButtonInsetY);
    // Raised so that the scroll area, which covers the whole layout, does not lie over the button.
    s->raise();
}

void AuthLayout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The scroll area and its page are transparent, so this fill is the background seen behind the
    // logo and the card.
    p.fillRect(rect(), AppColors::background());
}

// ---- building blocks ----

static QLabel* roleLabel(const QString& text, const QString& role, Qt::Alignment align, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // This property is how applyTheme finds the label again after a theme change.
    l->setProperty("authRole", role);
    l->setWordWrap(true);
    l->setAlignment(align);
    // Plain text keeps Qt from reading markup in the string, so characters such as "<" appear as
    // typed.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* authTitle(const QString& text, QWidget* parent) {
    QLabel* l = roleLabel(text, QStringLiteral("title"), Qt::AlignHCenter, parent);
    // Must match the "title" branch of applyTheme, or the label changes its look at the first
    // theme change. The same holds for the other roles.
    applyTextStyle(l, AppTextStyles::headlineMedium().withColor(AppColors::textPrimary()));
    return l;
}

QLabel* authSubtitle(const QString& text, QWidget* parent) {
    QLabel* l = roleLabel(text, QStringLiteral("subtitle"), Qt::AlignHCenter, parent);
    applyTextStyle(l, AppTextStyles::bodyMedium().withColor(AppColors::textSecondary()));
    return l;
}

namespace {
class FramedBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::border(), 1));
        p.setBrush(blendOver(withAlpha(AppColors::primary(), 0.06), AppColors::surface()));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AM::framedRadius, AM::framedRadius);
    }
};

class Badge : public QWidget {
public:
    Badge(QString icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
        setFixedSize(AM::badgeSide, AM::badgeSide);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(AppColors::primary(), 0.12));
        p.drawEllipse(QRectF(rect()));
        AppIcons::paint(p,
                        QRectF((AM::badgeSide - AM::badgeIcon) / 2, (AM::badgeSide - AM::badgeIcon) / 2, AM::badgeIcon,
                               AM::badgeIcon),
                        icon_, AppColors::primary());
    }

private:
    QString icon_;
};
}  // namespace

QWidget* authFramedText(const QString& text, QWidget* parent, const QString& icon) {
    auto* box = new FramedBox(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(AM::framedPadH, AM::framedPadV, AM::framedPadH, AM::framedPadV);
    row->setSpacing(AM::framedIconGap);
    // Without an icon name no icon widget is added, and the text takes the full width of the row.
    if (!icon.isEmpty()) row->addWidget(new IconView(icon, IconSize::md, Palette::primary, box));
    QLabel* l = roleLabel(text, QStringLiteral("framed"), Qt::AlignCenter, box);
    l->setObjectName(QStringLiteral("framedText"));
    applyTextStyle(l, AppTextStyles::bodyMediumStrong().withColor(AppColors::textPrimary()));
    row->addWidget(l, 1);
    return box;
}

QWidget* authBadge(const QString& icon, QWidget* parent) { return new Badge(icon, parent); }

AuthPages::AuthPages(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void AuthPages::addPage(QWidget* page) {
    layout_->addWidget(page);
    pages_.append(page);
    // The first page added becomes the current one; later pages start hidden until setCurrentIndex
    // shows them.
    if (current_ < 0)
        current_ = 0;
    else
        page->hide();
}

void AuthPages::setCurrentIndex(int index) {
    // An index outside the list is ignored and the current page stays: with three pages, both -1
    // and 3 change nothing.
    if (index < 0 || index >= pages_.size()) return;
    current_ = index;
    // A hidden page takes no room in the layout.
    for (int i = 0; i < pages_.size(); ++i) pages_[i]->setVisible(i == index);
}

void addFormButton(QBoxLayout* column, QWidget* button) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(Layout::fieldSideInset, 0, Layout::fieldSideInset, 0);
    row->addWidget(button);
    // The column takes over the row, and the button gets the parent widget of that column.
    column->addLayout(row);
}

QPushButton* authTextButton(const QString& text, std::function<void()> onClick, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // The role lets applyTheme restyle the button as a link when the theme changes.
    b->setProperty("authRole", QStringLiteral("link"));
    b->setFont(AppTextStyles::bodyMedium().withWeight(600).font());
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    StyleSheets::applyAuthLink(b);
    // The button is also the connection's context, so the stored callback goes away together with
    // it.
    QObject::connect(b, &QPushButton::clicked, b, [onClick = std::move(onClick)] {
        if (onClick) onClick();
    });
    return b;
}

}  // namespace qw
