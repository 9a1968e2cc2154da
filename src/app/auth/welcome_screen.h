#pragma once
// "/welcome": the first-run introduction, three pages of lines that type
// themselves out, advanced by a tap once a page is ready.
#include "app/auth/auth_screen_deps.h"

#include <QWidget>
#include <memory>

class QSettings;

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

class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCharMs = 28;
    static constexpr int kLinePauseMs = 260;
    explicit WelcomeScreen(AuthScreenDeps deps = {}, QWidget* parent = nullptr);
    ~WelcomeScreen() override;

    int currentPage() const { return page_; }
    bool pageReady() const { return ready_; }
    double progress() const { return progress_; }
    // What the current page shows now: typed lines and the typed hint.
    QStringList typedLines() const { return typed_; }
    QString typedHint() const { return hint_; }

    // A tap anywhere on the screen.
    QCoro::Task<void> tap();
    // Swipe to a neighbouring page (only while the page is ready).
    bool swipeTo(int page);
    // Shows everything of the current page at once (the screenshot tool).
    void finishTyping();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void showPage(int page);
    void typeNext();
    AuthScreenDeps deps_;
    int page_ = 0;
    bool ready_ = false;
    double progress_ = 0;
    int lineIndex_ = 0;
    int charIndex_ = 0;
    bool typingHint_ = false;
    QStringList typed_;
    QString hint_;
    std::unique_ptr<Timer> timer_;
    bool finishing_ = false;
};

}  // namespace qw
