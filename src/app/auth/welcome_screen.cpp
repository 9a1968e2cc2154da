/*
 * Shows the welcome pages, whose lines type themselves out, and leaves for the login page or the
 * dashboard after the last one. Each page goes through the same cycle: the lines are typed, then
 * the tap hint, and only then do taps and arrow keys work. A page change destroys the running
 * typing loops before new ones start, while a picture of the old page slides out beside the new
 * one. Typing progress also drives the logo's opacity, and the offset of the slide animation feeds
 * both the layout and the painting. Leaving stores a seen flag first.
 */
#include "app/auth/welcome_screen.h"

#include "app/auth/auth_layout.h"
#include "backend/with_timeout.h"
#include "core/async.h"
#include "core/translations.h"
#include "features/onboarding/setup_widgets.h"
#include "platform/sound_effects.h"
#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/motion.h"
#include "ui/paint_util.h"
#include "ui/style/setup_style.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/ui_assets.h"

#include <QKeyEvent>
#include <QPainter>
#include <QSettings>
#include <QVariantAnimation>
#include <cmath>

namespace qw {

WelcomeIntroStore& WelcomeIntroStore::instance() {
    static WelcomeIntroStore store;
    return store;
}

// Picks the store in order: the one given, then the settings service's, else null. On null both
// callers use a default QSettings, so reading and writing end up in the same place.
static QSettings* welcomePrefs(QSettings* own) {
    if (own) return own;
    SettingsService& s = SettingsService::instance();
    if (s.deps().preferences) return s.deps().preferences();
    return nullptr;
}

QCoro::Task<void> WelcomeIntroStore::markSeen() {
    if (QSettings* s = welcomePrefs(store_)) {
        s->setValue(key(), true);
        // Writes the value out now, not at some later turn of the event loop. There is no wait in
        // this coroutine, so the flag is stored by the time the call returns.
        s->sync();
    } else {
        QSettings fallback;
        fallback.setValue(key(), true);
        fallback.sync();
    }
    co_return;
}

bool WelcomeIntroStore::hasSeen() const {
    if (QSettings* s = welcomePrefs(store_)) return s->value(key(), false).toBool();
    return QSettings().value(key(), false).toBool();
}

const QList<WelcomePage>& welcomePages() {
    // The flag beside each key marks an emphasised line; the one that closes a page tells whether
    // the logo shows, which is true for the last page only. The list holds keys, not texts, so it
    // can be static and still follow the language.
    static const QList<WelcomePage> pages{
        {{{QW_TR_KEY("welcome.p1.l1"), true}, {QW_TR_KEY("welcome.p1.l2"), false}, {QW_TR_KEY("welcome.p1.l3"), false}},
         false},
        {{{QW_TR_KEY("welcome.p2.l1"), false},
          {QW_TR_KEY("welcome.p2.l2"), false},
          {QW_TR_KEY("welcome.p2.l3"), false}},
         false},
        {{{QW_TR_KEY("welcome.p3.l1"), false},
          {QW_TR_KEY("welcome.p3.l2"), false},
          {QW_TR_KEY("welcome.p3.l3"), false},
          {QW_TR_KEY("welcome.p3.l4"), true}},
         true},
    };
    return pages;
}

double welcomeLogoOpacity(double progress) {
    // Keeps the power below defined: a negative base with a fractional exponent would give NaN.
    const double p = std::clamp(progress, 0.0, 1.0);
    // Runs from 0.01 to 1 and starts slowly: half the progress gives about 0.37.
    return 0.01 + 0.99 * std::pow(p, 1.45);
}

namespace {

// Where the parts of a page sit: the lines over six shares of the height, the
// logo over four, then the hint's slot above the page dots.
struct WelcomeFrame {
    double left, width;
    QRectF lines, logo, hint;
};

WelcomeFrame welcomeFrame(QSize size) {
    // The room for the dots has to match placeViews, which puts them 24 above the bottom edge.
    const double side = 32, slot = 44, slotGap = 22, dotsRoom = 24 + SetupMetrics::dotSize;
    WelcomeFrame f;
    f.width = std::max(0.0, size.width() - 2 * side);
    f.left = side;
    const double hintTop = size.height() - dotsRoom - slotGap - slot;
    // Never negative, so a very low window gives the lines and the logo empty boxes. With 600 left
    // above the hint, the lines get 360 and the logo 240.
    const double shares = std::max(0.0, hintTop);
    f.lines = QRectF(f.left, 0, f.width, shares * 0.6);
    f.logo = QRectF(f.left, shares * 0.6, f.width, shares * 0.4);
    f.hint = QRectF(f.left, hintTop, f.width, slot);
    return f;
}

// The theme's app logo fitted inside the box, as opaque as the typing has got.
class WelcomeLogo : public QWidget {
public:
    WelcomeLogo(std::function<double()> opacity, QWidget* parent) : QWidget(parent), opacity_(std::move(opacity)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QImage img = appLogoImage(ThemeService::instance().isDark());
        // Without an image nothing is drawn and the box stays empty.
        if (img.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Asked for on each paint, so a call to update() is enough to show new progress.
        p.setOpacity(opacity_());
        const QSizeF s = QSizeF(img.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s), img);
    }

private:
    std::function<double()> opacity_;
};

// A typing pause on the screen's clock that also ends when its loop goes away: a closed
// page's loop then ends at once instead of sleeping on a clock that may not move again.
QCoro::Task<void> typingPause(TimerSource* timers, QPointer<TypewriterText> loop, std::chrono::microseconds d) {
    // The loop may already be gone before the pause begins; there would be no destroyed signal
    // left to wake it.
    if (!loop) co_return;
    CallGate gate;
    const auto open = [&gate] { emit gate.opened(); };
    std::unique_ptr<Timer> timer = timers->create();
    // Rounded to whole milliseconds, so 400 microseconds become 0 and 1600 become 2.
    timer->start(std::chrono::round<std::chrono::milliseconds>(d), open);
    // The gate is the context object, so this connection ends with the pause and a later
    // destruction of the loop calls nothing.
    QObject::connect(loop.data(), &QObject::destroyed, &gate, open);
    // Goes on from the event loop, after the timer's callback or the loop's destruction.
    auto opened = signalEmitted(&gate, &CallGate::opened);
    co_await std::move(opened);
}

}  // namespace

WelcomeScreen::Typing::~Typing() {
    // The loop goes first: a sleeping loop wakes to find itself gone and never clicks again.
    if (loop) {
        // The loop holds a bare pointer to the click player, so it must be gone before the player
        // is closed and freed.
        loop->close();
        delete loop;
    }
    if (clicks) clicks->close();
}

WelcomeScreen::WelcomeScreen(AuthScreenDeps deps, QWidget* parent) : QWidget(parent), deps_(deps.resolved()) {
    setObjectName(QStringLiteral("welcomeScreen"));
    setCursor(Qt::PointingHandCursor);
    // The whole screen is one surface; it takes taps only once the page is ready.
    surface_ = new TappableSurface(nullptr, {}, {}, 12, this);
    surface_->setObjectName(QStringLiteral("welcomeSurface"));
    // Focus given to the screen lands on the surface; keys the surface does not accept then come
    // up to keyPressEvent here.
    setFocusProxy(surface_);
    linesView_ = new TypingText(this);
    linesView_->setObjectName(QStringLiteral("welcomeLines"));
    hintView_ = new TypingText(this);
    hintView_->setObjectName(QStringLiteral("welcomeTapHint"));
    // A tap anywhere belongs to the screen.
    for (QWidget* v : {static_cast<QWidget*>(linesView_), static_cast<QWidget*>(hintView_)})
        v->setAttribute(Qt::WA_TransparentForMouseEvents);
    dots_ = new PageDots(int(welcomePages().size()), 0, this);
    dots_->setAttribute(Qt::WA_TransparentForMouseEvents);
    logo_ = new WelcomeLogo([this] { return welcomeLogoOpacity(progress_); }, nullptr);
    emblem_ = new HeroThumbnail(emblemHeroTag(), CornerRadii{}, logo_, this);
    emblem_->setObjectName(QStringLiteral("welcomeEmblem"));
    emblem_->setAttribute(Qt::WA_TransparentForMouseEvents);
    slide_ = new QVariantAnimation(this);
    slide_->setDuration(kPageSlideMs);
    slide_->setEasingCurve(Motion::cubic(0, 0, 0.58, 1));
    // The value is the share of the width the new page still has to travel, so it falls from 1 to
    // 0.
    slide_->setStartValue(1.0);
    slide_->setEndValue(0.0);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this] {
        // The child views move by their geometry, while the outgoing picture is painted by the
        // screen itself, so each step needs both calls.
        placeViews();
        update();
    });
    connect(slide_, &QVariantAnimation::finished, this, [this] {
        // Frees the picture of the old page once it has slid out of view.
        leaving_ = QPixmap();
        placeViews();
        update();
    });
    // Needs the hint view, the emblem and the logo, so it comes after all three are made.
    applyTheme();
    connect(&ThemeService::instance(), &ThemeService::changed, this, &WelcomeScreen::applyTheme);
    placeViews();
    showPage(0);
}

WelcomeScreen::~WelcomeScreen() {
    // Done in the body while the views and the logo still exist, because the loops' callbacks
    // reach into them.
    hint_.reset();
    lines_.reset();
}

void WelcomeScreen::applyTheme() {
    hintView_->setStyle(AppTextStyles::bodySmall().withColor(AppColors::textSecondary()));
    emblem_->setFlightImage(QPixmap::fromImage(appLogoImage(ThemeService::instance().isDark())));
    logo_->update();
    update();
}

// Makes the click player and the loop for one view but does not start it: the caller sets the
// callbacks first and then runs the loop.
std::unique_ptr<WelcomeScreen::Typing> WelcomeScreen::startTyping(TypingText* view,
                                                                  std::vector<std::pair<QString, bool>> lines) {
    auto typing = std::make_unique<Typing>();
    typing->clicks = std::make_unique<KeyClickPlayer>(deps_.keyClicks);
    typing->clicks->warmUp();  // a failure only leaves the typing silent
    std::vector<TypewriterText::Line> loopLines;
    for (auto& [key, emphasis] : lines) loopLines.push_back({std::move(key), emphasis});
    // The pauses wait on the loop they belong to, which exists only once it is made.
    auto self = std::make_shared<QPointer<TypewriterText>>();
    // Each pause reads the shared pointer when it begins, so the loop must not run before the
    // assignment below; a null pointer would end every pause at once.
    typing->loop = new TypewriterText(
        std::move(loopLines), typing->clicks.get(),
        [timers = deps_.timers, self](std::chrono::microseconds d) { return typingPause(timers, *self, d); },
        std::nullopt, this);
    *self = typing->loop;
    view->bind(typing->loop);
    return typing;
}

// Resets everything to the start of a page, then types it. The index must be valid, since it is
// used unchecked; the constructor passes 0, and tap and swipeTo test the range.
void WelcomeScreen::showPage(int page) {
    hint_.reset();
    lines_.reset();
    page_ = page;
    dots_->setCurrent(page);
    ready_ = false;
    // An empty handler switches taps off until the hint has been typed.
    surface_->setOnTap({});
    linesDone_ = false;
    shownWhole_ = false;
    progress_ = 0;
    hintView_->bind(nullptr);
    hintView_->setLines({});
    hintView_->setProgress(0, std::nullopt);
    // Also shows or hides the emblem, which depends on page_.
    placeViews();
    std::vector<std::pair<QString, bool>> lines;
    for (const WelcomeLine& l : welcomePages()[page].lines)
        lines.emplace_back(QString::fromLatin1(l.key), l.emphasised);
    lines_ = startTyping(linesView_, std::move(lines));
    // The callbacks are set before run() so that no early report is missed.
    lines_->loop->onProgress = [this](double p) {
        progress_ = p;
        logo_->update();  // the logo fades in with it
    };
    lines_->loop->onComplete = [this] {
        linesDone_ = true;
        update();
        typeHint();
    };
    update();
    detach(lines_->loop->run(), lines_->loop, QStringLiteral("WelcomeScreen"));
}

void WelcomeScreen::typeHint() {
    // lines_ is left alone, so the finished text stays bound to its view while the hint is typed.
    hint_ = startTyping(hintView_, {{QStringLiteral("welcome.tap"), false}});
    hint_->loop->onComplete = [this, page = page_] {
        // A completion that belongs to a page already left must not open the current one for taps.
        if (page != page_) return;
        ready_ = true;
        surface_->setOnTap([this] { tap(); });
        update();
    };
    detach(hint_->loop->run(), hint_->loop, QStringLiteral("WelcomeScreen"));
}

// The shown part of each line of a running loop that shows a character yet.
QStringList WelcomeScreen::shownLinesForTest(const TypewriterText* loop) {
    QStringList out;
    if (!loop) return out;
    const QStringList& texts = loop->texts();
    const int visible = std::min(loop->visibleLines(), int(texts.size()));
    for (int i = 0; i + 1 < visible; ++i) out << texts[i];
    // Lines before the last visible one are complete and the last is cut: with 2 visible lines and
    // 3 typed characters, "Hello" and "World" give "Hello" and "Wor".
    if (visible > 0 && loop->typedChars() > 0) out << texts[visible - 1].left(loop->typedChars());
    return out;
}

QStringList WelcomeScreen::typedLinesForTest() const {
    // After finishTypingForTest there is no loop to ask, so the texts come from the translations.
    if (!shownWhole_) return shownLinesForTest(lines_ ? lines_->loop : nullptr);
    QStringList all;
    for (const WelcomeLine& l : welcomePages()[page_].lines) all << translate(QString::fromLatin1(l.key));
    return all;
}

QString WelcomeScreen::typedHintForTest() const {
    if (shownWhole_) return translate(QStringLiteral("welcome.tap"));
    const QStringList shown = shownLinesForTest(hint_ ? hint_->loop : nullptr);
    return shown.isEmpty() ? QString() : shown.first();
}

// Jumps to the state that normal typing reaches when the hint completes, without any clock. A flag
// or handler added to that path has to be set here too.
void WelcomeScreen::finishTypingForTest() {
    hint_.reset();
    lines_.reset();
    QList<TypingText::Line> lines;
    for (const WelcomeLine& l : welcomePages()[page_].lines)
        lines << TypingText::Line{translate(QString::fromLatin1(l.key)), l.emphasised};
    linesView_->bind(nullptr);
    linesView_->setLines(lines);
    linesView_->setProgress(int(lines.size()), std::nullopt);
    hintView_->bind(nullptr);
    hintView_->setLines({{translate(QStringLiteral("welcome.tap")), false}});
    hintView_->setProgress(1, std::nullopt);
    shownWhole_ = true;
    linesDone_ = true;
    progress_ = 1;
    ready_ = true;
    surface_->setOnTap([this] { tap(); });
    logo_->update();
    update();
}

void WelcomeScreen::slideTo(int page) {
    // Without motion, or with nothing on screen to take a picture of, the page simply changes.
    const bool animate = !Motion::reduced() && isVisible() && width() > 0;
    slide_->stop();
    if (animate) {
        // The page going out is a picture of it; the new page types while it comes in.
        dots_->hide();
        // Taken before showPage replaces the content. The dots are hidden for it because they stay
        // in place during a slide and would otherwise travel along in the picture.
        leaving_ = grab();
        dots_->show();
        // Left to right, going forward gives 1 and the new page enters from the right; going back,
        // or going forward in a right-to-left layout, gives -1. It needs the old page_, so it
        // comes before showPage.
        slideDirection_ = (page > page_) == (layoutDirection() == Qt::LeftToRight) ? 1 : -1;
    }
    showPage(page);
    if (animate) slide_->start();
}

double WelcomeScreen::slideOffset() const {
    if (slide_->state() != QAbstractAnimation::Running) return 0;
    // With a width of 400, a value of 0.25 and direction 1, the new page stands 100 to the right
    // of its place.
    return slide_->currentValue().toDouble() * width() * slideDirection_;
}

void WelcomeScreen::placeViews() {
    const WelcomeFrame f = welcomeFrame(size());
    // Rounded once and shared, so the lines, the hint and the logo move by the same whole number
    // of pixels.
    const int dx = int(std::lround(slideOffset()));
    linesView_->setGeometry(f.lines.toAlignedRect().translated(dx, 0));
    hintView_->setGeometry(f.hint.toAlignedRect().translated(dx, 0));
    // The logo stands in 0.78 of the column's width, centred in its four shares.
    const double logoW = f.width * 0.78;
    const QRectF logoBox(f.left + (f.width - logoW) / 2, f.logo.top(), logoW, f.logo.height());
    emblem_->setGeometry(QRect(int(std::lround(logoBox.x())) + dx, int(std::lround(logoBox.y())),
                               int(std::lround(logoBox.width())), int(std::lround(logoBox.height()))));
    emblem_->setVisible(welcomePages()[page_].showsLogo);
    const int dot = SetupMetrics::dotSize;
    // Placed without the offset: the dots stand still while the pages slide.
    dots_->setGeometry(24, height() - 24 - dot, std::max(0, width() - 48), dot);
    surface_->setGeometry(rect());
    // Kept at the bottom of the stack so it does not cover the text; the views above let the mouse
    // through to it.
    surface_->lower();
}

void WelcomeScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeViews();
}

QCoro::Task<void> WelcomeScreen::tap() {
    // The second flag stops another tap from leaving twice while finish is still waiting.
    if (!ready_ || finishing_) co_return;
    if (page_ + 1 < welcomePages().size()) {
        slideTo(page_ + 1);
        co_return;
    }
    co_await finish();
}

QCoro::Task<void> WelcomeScreen::finish() {
    finishing_ = true;
    const LifeGuard alive(this);
    {
        auto task_ = WelcomeIntroStore::instance().markSeen();
        co_await std::move(task_);
    }
    // The screen may have been closed during the wait, and then neither its deps nor the navigator
    // may be touched.
    if (!alive) co_return;
    deps_.nav.goTo(deps_.nav.sessionPresent() ? QStringLiteral("/dashboard") : QStringLiteral("/login"));
}

bool WelcomeScreen::swipeTo(int page) {
    // Only a direct neighbour is accepted, and nothing while the page is still typing. Going
    // forward from the last page is refused as well, so swiping never finishes the welcome; that
    // takes a tap.
    if (!ready_ || page < 0 || page >= welcomePages().size() || std::abs(page - page_) != 1) return false;
    slideTo(page);
    return true;
}

void WelcomeScreen::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    // The result is ignored: an arrow key counts as handled even when the move is refused.
    case Qt::Key_Right: swipeTo(page_ + 1); break;
    case Qt::Key_Left: swipeTo(page_ - 1); break;
    default: QWidget::keyPressEvent(e);
    }
}

void WelcomeScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), AppColors::background());
    const double dx = slideOffset();
    // Drawn exactly one width from the new page so the two edges meet: at an offset of 100 with a
    // width of 400, the old page starts at -300.
    if (!leaving_.isNull() && dx != 0) p.drawPixmap(QPointF(dx - width() * slideDirection_, 0), leaving_);
}

}  // namespace qw
