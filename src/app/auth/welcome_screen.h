#pragma once
// "/welcome": the first-run introduction, three pages of lines that type
// themselves out, advanced by a tap once a page is ready.
#include "app/auth/auth_screen_deps.h"

#include <QPixmap>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

class QSettings;
class QVariantAnimation;

namespace qw {

// Remembers on this device that the intro was seen.
class WelcomeIntroStore {
public:
    static WelcomeIntroStore& instance();
    static QString key() { return QStringLiteral("has_seen_welcome_intro_v1"); }
    // Tests point it at their own store (nullptr: the app's preferences).
    void setStore(QSettings* store) { store_ = store; }
    QCoro::Task<void> markSeen();
    bool hasSeen() const;

private:
    QSettings* store_ = nullptr;
};

struct WelcomeLine {
    const char* key;
    bool emphasised;
};
struct WelcomePage {
    QList<WelcomeLine> lines;
    bool showsLogo;
};
const QList<WelcomePage>& welcomePages();
// The logo's opacity for a typing progress 0..1.
double welcomeLogoOpacity(double progress);

class HeroThumbnail;
class KeyClickPlayer;
class TypewriterText;
class TypingText;
class PageDots;
class TappableSurface;

class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSlideMs = 320;
    explicit WelcomeScreen(AuthScreenDeps deps = {}, QWidget* parent = nullptr);
    ~WelcomeScreen() override;

    int currentPage() const { return page_; }
    bool pageReady() const { return ready_; }
    double progress() const { return progress_; }
    // The page's lines are typed; the tap hint follows.
    bool linesDone() const { return linesDone_; }
    // What the current page shows now: the lines with a character typed, and the typed hint.
    QStringList typedLinesForTest() const;
    QString typedHintForTest() const;
    TypingText* linesView() const { return linesView_; }
    TypingText* hintView() const { return hintView_; }
    // The last page's logo, which flies on into the login screen.
    HeroThumbnail* emblem() const { return emblem_; }

    // A tap anywhere on the screen.
    QCoro::Task<void> tap();
    // The end of the intro: stores that it was seen, then opens the next screen.
    QCoro::Task<void> finish();
    // Swipe to a neighbouring page (only while the page is ready).
    bool swipeTo(int page);
    // Shows everything of the current page at once (the screenshot tool).
    void finishTypingForTest();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    static QStringList shownLinesForTest(const TypewriterText* loop);
    // One typing loop with the key clicks it plays.
    struct Typing {
        std::unique_ptr<KeyClickPlayer> clicks;
        TypewriterText* loop = nullptr;
        ~Typing();
    };
    std::unique_ptr<Typing> startTyping(TypingText* view, std::vector<std::pair<QString, bool>> lines);
    void showPage(int page);
    // Moves to a neighbouring page, sliding it in over 320 ms (at once with reduced motion).
    void slideTo(int page);
    double slideOffset() const;
    void typeHint();
    void placeViews();
    void applyTheme();
    AuthScreenDeps deps_;
    int page_ = 0;
    bool ready_ = false;
    bool linesDone_ = false;
    double progress_ = 0;
    TypingText* linesView_;
    TypingText* hintView_;
    PageDots* dots_;
    HeroThumbnail* emblem_;
    QWidget* logo_;  // inside the emblem: the logo fading in with the typing
    TappableSurface* surface_;
    QVariantAnimation* slide_;  // 1 to 0: the share of the width the new page has still to come
    QPixmap leaving_;
    int slideDirection_ = 1;
    std::unique_ptr<Typing> lines_;
    std::unique_ptr<Typing> hint_;
    bool shownWhole_ = false;  // finishTypingForTest: everything at once, no loops
    bool finishing_ = false;
};

}  // namespace qw
