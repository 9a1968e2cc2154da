#include "app/auth/welcome_screen.h"

#include "core/async.h"
#include "core/translations.h"
#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/paint_util.h"
#include "ui/theme_service.h"
#include "ui/ui_assets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <cmath>

namespace qw {

WelcomeIntroStore& WelcomeIntroStore::instance() {
    static WelcomeIntroStore store;
    return store;
}

static QSettings* welcomePrefs(QSettings* own) {
    if (own) return own;
    SettingsService& s = SettingsService::instance();
    if (s.deps().preferences) return s.deps().preferences();
    return nullptr;
}

QCoro::Task<void> WelcomeIntroStore::markSeen() {
    if (QSettings* s = welcomePrefs(store_)) {
        s->setValue(key(), true);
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
    const double p = std::clamp(progress, 0.0, 1.0);
    return 0.01 + 0.99 * std::pow(p, 1.45);
}

WelcomeScreen::WelcomeScreen(AuthScreenDeps deps, QWidget* parent) : QWidget(parent), deps_(deps.resolved()) {
    setObjectName(QStringLiteral("welcomeScreen"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    timer_ = deps_.timers->create();
    connect(&ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
    showPage(0);
}

WelcomeScreen::~WelcomeScreen() { timer_->stop(); }

void WelcomeScreen::showPage(int page) {
    timer_->stop();
    page_ = page;
    ready_ = false;
    progress_ = 0;
    lineIndex_ = 0;
    charIndex_ = 0;
    typingHint_ = false;
    typed_.clear();
    hint_.clear();
    update();
    timer_->start(std::chrono::milliseconds(kLinePauseMs), [this] { typeNext(); });
}

void WelcomeScreen::typeNext() {
    const WelcomePage& page = welcomePages()[page_];
    if (typingHint_) {
        const QString full = translate(QStringLiteral("welcome.tap"));
        if (hint_.size() < full.size()) {
            hint_ = full.left(hint_.size() + 1);
            update();
            timer_->start(std::chrono::milliseconds(kCharMs), [this] { typeNext(); });
            return;
        }
        ready_ = true;
        update();
        return;
    }
    int total = 0, done = 0;
    for (int i = 0; i < page.lines.size(); ++i) {
        const int n = translate(QString::fromLatin1(page.lines[i].key)).size();
        total += n;
        if (i < lineIndex_) done += n;
    }
    if (lineIndex_ >= page.lines.size()) {
        progress_ = 1;
        typingHint_ = true;
        update();
        timer_->start(std::chrono::milliseconds(kLinePauseMs), [this] { typeNext(); });
        return;
    }
    const QString line = translate(QString::fromLatin1(page.lines[lineIndex_].key));
    if (typed_.size() <= lineIndex_) typed_.append(QString());
    if (charIndex_ < line.size()) {
        ++charIndex_;
        typed_[lineIndex_] = line.left(charIndex_);
        progress_ = total > 0 ? double(done + charIndex_) / total : 1.0;
        update();
        timer_->start(std::chrono::milliseconds(kCharMs), [this] { typeNext(); });
        return;
    }
    ++lineIndex_;
    charIndex_ = 0;
    timer_->start(std::chrono::milliseconds(kLinePauseMs), [this] { typeNext(); });
}

void WelcomeScreen::finishTyping() {
    timer_->stop();
    typed_.clear();
    for (const WelcomeLine& l : welcomePages()[page_].lines) typed_ << translate(QString::fromLatin1(l.key));
    hint_ = translate(QStringLiteral("welcome.tap"));
    progress_ = 1;
    ready_ = true;
    update();
}

QCoro::Task<void> WelcomeScreen::tap() {
    if (!ready_ || finishing_) co_return;
    if (page_ + 1 < welcomePages().size()) {
        showPage(page_ + 1);
        co_return;
    }
    finishing_ = true;
    const LifeGuard alive(this);
    {
        auto task_ = WelcomeIntroStore::instance().markSeen();
        co_await std::move(task_);
    }
    if (!alive) co_return;
    deps_.nav.goTo(deps_.nav.sessionPresent() ? QStringLiteral("/dashboard") : QStringLiteral("/login"));
}

bool WelcomeScreen::swipeTo(int page) {
    if (!ready_ || page < 0 || page >= welcomePages().size() || std::abs(page - page_) != 1) return false;
    showPage(page);
    return true;
}

void WelcomeScreen::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) tap();
}

void WelcomeScreen::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: tap(); break;
    case Qt::Key_Right: swipeTo(page_ + 1); break;
    case Qt::Key_Left: swipeTo(page_ - 1); break;
    default: QWidget::keyPressEvent(e);
    }
}

void WelcomeScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), AppColors::background());
    const WelcomePage& page = welcomePages()[page_];
    const double side = 32;
    const double maxW = std::min(width() - 2 * side, 720.0);
    const double left = (width() - maxW) / 2;
    const double usable = height() - 24 - 40;
    // Six shares of the height for the lines, four for the logo.
    const QRectF textArea(left, 0, maxW, usable * 0.6);
    const QRectF logoArea(left, usable * 0.6, maxW, usable * 0.4 - 66);

    QList<WrappedText> blocks;
    QList<TextStyle> styles;
    double totalH = 0;
    for (int i = 0; i < page.lines.size(); ++i) {
        const TextStyle st = page.lines[i].emphasised
                                 ? AppTextStyles::headlineMedium().withColor(AppColors::textPrimary())
                                 : AppTextStyles::bodyLarge().withColor(AppColors::textSecondary());
        const QString full = translate(QString::fromLatin1(page.lines[i].key));
        // Lay out with the whole line so typed text does not jump between rows.
        blocks << wrapText(full, st.font(), maxW, 4, st.lineHeightPx());
        styles << st;
        totalH += blocks.last().height() + 14;
    }
    double y = textArea.bottom() - totalH;
    for (int i = 0; i < blocks.size(); ++i) {
        const QString shown = i < typed_.size() ? typed_[i] : QString();
        p.setFont(styles[i].font());
        p.setPen(styles[i].colorOr(AppColors::textPrimary()));
        int consumed = 0;
        // Where the typed text ends: the caret stands there.
        QPointF caret(left, y);
        for (const QString& row : blocks[i].lines) {
            const int take = std::clamp<int>(int(shown.size()) - consumed, 0, int(row.size()));
            p.drawText(QRectF(left, y, maxW, blocks[i].lineHeight), Qt::AlignLeft | Qt::AlignVCenter, row.left(take));
            if (take > 0 || consumed == 0) caret = QPointF(left + p.fontMetrics().horizontalAdvance(row.left(take)), y);
            consumed += int(row.size());
            // Skip the space the wrap swallowed.
            if (consumed < shown.size() && shown.at(consumed).isSpace()) ++consumed;
            y += blocks[i].lineHeight;
        }
        const bool typingThis = !typingHint_ && i == typed_.size() - 1 && !ready_;
        if (typingThis) {
            const double h = blocks[i].lineHeight;
            p.fillRect(QRectF(caret.x() + 2, caret.y() + h * 0.2, 2, h * 0.6), AppColors::primary());
        }
        y += 14;
    }

    if (page.showsLogo) {
        static QImage darkLogo(uiAssetPath(QStringLiteral("app_logo.png")));
        static QImage lightLogo(uiAssetPath(QStringLiteral("app_logo_2.png")));
        const QImage& img = ThemeService::instance().isDark() ? darkLogo : lightLogo;
        p.save();
        p.setOpacity(welcomeLogoOpacity(progress_));
        const double w = maxW * 0.78;
        const QRectF box(left + (maxW - w) / 2, logoArea.top(), w, std::max(0.0, logoArea.height()));
        if (!img.isNull()) {
            const QSizeF s = QSizeF(img.size()).scaled(box.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(box.center() - QPointF(s.width() / 2, s.height() / 2), s), img);
        } else {
            // The same lockup the login screen shows, so the intro hands over to it.
            const double h = std::min(box.height(), w * 0.369);
            paintAuthLockup(p, QRectF(box.left(), box.center().y() - h / 2, box.width(), h),
                            ThemeService::instance().isDark());
        }
        p.restore();
    }

    // The tap hint, 44 high, 22 above the dots.
    const TextStyle hs = AppTextStyles::bodySmall().withColor(AppColors::textSecondary());
    p.setFont(hs.font());
    p.setPen(*hs.color);
    p.drawText(QRectF(left, height() - 24 - 8 - 22 - 44, maxW, 44), Qt::AlignCenter, hint_);

    // Page dots.
    const int n = welcomePages().size();
    const double dotW = 8, activeW = 22, gap = 8;
    double total = (n - 1) * (dotW + gap) + activeW;
    double x = (width() - total) / 2;
    const double dy = height() - 24 - 8;
    for (int i = 0; i < n; ++i) {
        const double w = i == page_ ? activeW : dotW;
        p.setPen(Qt::NoPen);
        p.setBrush(i == page_ ? AppColors::primary() : AppColors::border());
        p.drawRoundedRect(QRectF(x, dy, w, dotW), dotW / 2, dotW / 2);
        x += w + gap;
    }
}

}  // namespace qw
