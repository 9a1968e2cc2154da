#pragma once
// The frame of the signed-out screens: background, logo above a card holding
// the screen's content, a back button on the left and a light/dark switch on
// the right.
#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QLabel;
class QPushButton;

namespace qw {

class HeroThumbnail;

// How the signed-out screens move between pages (filled from the app's navigator).
struct AuthNav {
    std::function<void(const QString& location)> go;
    std::function<void(const QString& location)> push;
    std::function<bool()> pop;  // false when nothing could be popped
    std::function<bool()> hasSession;
    // The root navigator when nothing else is given.
    static AuthNav fromRoot();
    void goTo(const QString& location) const;
    void pushTo(const QString& location) const;
    bool popOrFalse() const;
    bool sessionPresent() const;
};

// The logo box side S for a screen width: 0.8 W kept in 180..320 (the still logo is
// 0.369 S high, rounded).
int authLogoBoxSide(int screenWidth);
// The visible height of the reveal for an animation value 0..1 and box side S.
int authRevealWindowHeight(double value, int side);
// The back button and theme switch: padding, minimum size, icon size.
struct AuthCornerButtonSpec {
    int padding;
    int minSize;
    int backIcon;
    int switchIcon;
};
AuthCornerButtonSpec authCornerButtonSpec(int screenWidth);

struct AuthLayoutOptions {
    bool showBackButton = false;
    std::optional<QString> backRoute;  // none: "/login"
    std::function<QCoro::Task<void>()> onBack;
    bool fillHeight = false;
    bool animatedLogo = false;
};

// The tag under which the login screen's logo and the last welcome page's logo fly
// between the two.
QString emblemHeroTag();
// The still logo image of a theme ("auth_logo.png" dark, "auth_logo_2.png" light) and the app
// logo shown while the emblem flies ("app_logo.png", "app_logo_2.png"); null when missing.
QImage authStillLogo(bool dark);
QImage appLogoImage(bool dark);

// The product logo above the card. Still: the theme's still image at 0.369 of the box side,
// fitted inside. Animated (the login screen): the theme's reveal animation plays on the reveal
// controller in an S by S frame, of which a window narrowing from 0.884 S to 0.369 S shows;
// without a playable animation the still image stands 80 high. When the image is missing an
// empty box of the same height keeps its place.
class AuthLogo : public QWidget {
    Q_OBJECT
public:
    static constexpr int fallbackHeight = 80;
    // The reveal runs at this share of the animation's own duration.
    static constexpr double revealPace = 0.58;
    AuthLogo(bool animated, QWidget* parent = nullptr);
    ~AuthLogo() override;
    void setBoxSide(int side);
    double revealValue() const { return reveal_->currentValue().toDouble(); }
    int visibleHeight() const;
    QVariantAnimation* reveal() const { return reveal_; }
    // Whether the theme's reveal animation loaded and plays (else the still image stands in).
    bool playsReveal() const;
    QSize sizeHint() const override;
    // Where the image is drawn (empty without an image), in the logo's coordinates; for the
    // reveal, the window through which its frame shows.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Player;
    void loadReveal();
    void onRevealValue();
    bool animated_;
    int side_ = 320;
    QVariantAnimation* reveal_;
    std::unique_ptr<Player> player_;
    int shownFrame_ = -1;
    int shownHeight_ = -1;
};

class AuthLayout : public QWidget {
    Q_OBJECT
public:
    AuthLayout(QWidget* child, AuthLayoutOptions options, AuthNav nav, QWidget* parent = nullptr);
    ~AuthLayout() override;
    QWidget* card() const { return card_; }
    AuthLogo* logo() const { return logo_; }
    // What carries the animated logo between the welcome and login pages; none for a still logo.
    HeroThumbnail* emblem() const { return emblem_; }
    QWidget* backButton() const { return back_; }
    QWidget* themeSwitch() const { return switch_; }
    const AuthLayoutOptions& options() const { return options_; }
    // The back button's action.
    QCoro::Task<void> authHeaderBack();

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void applyTheme();
    void placeCornerButtons();
    AuthLayoutOptions options_;
    AuthNav nav_;
    QScrollArea* scroll_;
    QWidget* column_;
    QVBoxLayout* columnLayout_;
    AuthLogo* logo_;
    HeroThumbnail* emblem_ = nullptr;
    QWidget* card_;
    QWidget* back_ = nullptr;
    QWidget* switch_;
};

// Shared building blocks of the auth screens.
QLabel* authTitle(const QString& text, QWidget* parent);
QLabel* authSubtitle(const QString& text, QWidget* parent);
// A framed box with bold text (the e-mail address of the sent views).
QWidget* authFramedText(const QString& text, QWidget* parent, const QString& icon = {});
// A round badge with an icon in the brand colour.
QWidget* authBadge(const QString& icon, QWidget* parent);
// Pages of which one shows at a time, sized to that page alone (a QStackedWidget takes
// the height of its tallest page once a page wraps text, leaving bands around a short one).
class AuthPages : public QWidget {
    Q_OBJECT
public:
    explicit AuthPages(QWidget* parent = nullptr);
    void addPage(QWidget* page);
    void setCurrentIndex(int index);
    int currentIndex() const { return current_; }

private:
    QVBoxLayout* layout_;
    QList<QWidget*> pages_;
    int current_ = -1;
};
// Adds a form's main button at the side inset of the field boxes, so their edges line up.
void addFormButton(QBoxLayout* column, QWidget* button);
// A flat button in the primary colour.
QPushButton* authTextButton(const QString& text, std::function<void()> onClick, QWidget* parent);

}  // namespace qw
