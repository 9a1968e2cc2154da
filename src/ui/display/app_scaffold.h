#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>

#include "ui/painted_control.h"

class QEasingCurve;

class QHBoxLayout;
class QVBoxLayout;
class QVariantAnimation;

namespace qw {

class AppRouter;
class AppText;

// Whether a screen's header shows a back button: it may (showBack) and either its navigator can
// go back from it or the screen brings its own back action. Without a navigator only the own
// action counts.
bool scaffoldShowsBack(bool showBack, std::optional<bool> navigatorCanGoBack, bool hasOnBack);

// The header's back button: a rounded square that fills and turns blue under the pointer. On a
// page shown as a full-screen dialog it is a close control (a cross) with the same action.
class ScaffoldBackButton : public PaintedControl {
    Q_OBJECT
public:
    explicit ScaffoldBackButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    double hoverValue() const { return hover_; }
    void setCloses(bool closes);
    bool closes() const { return closes_; }

protected:
    CornerRadii boxRadius() const override;
    QRectF box() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void fadeTo(double hover);
    double hover_ = 0;
    bool closes_ = false;
    QVariantAnimation* fade_;
};

// The frame of a full screen: a flat header (back button, scrolling title, actions), an optional
// fixed bar under it, the body filling the rest and an optional floating action button.
class AppScaffold : public QWidget {
    Q_OBJECT
public:
    explicit AppScaffold(const QString& title, QWidget* body, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setActions(const QList<QWidget*>& actions);
    void setFloatingAction(QWidget* button);
    void setShowBack(bool on);
    void setCompactTitle(bool on);
    // Replaces closing the current page.
    void setOnBack(std::function<void()> onBack);
    void setBottomBar(QWidget* bar);
    // Kept for the page frame; a desktop window has no on-screen keyboard inset.
    void setResizeForKeyboard(bool on) { resizeForKeyboard_ = on; }

    QWidget* header() const { return header_; }
    ScaffoldBackButton* backButton() const { return back_; }
    AppText* titleText() const { return title_; }
    QWidget* body() const { return body_; }
    // Runs the back action: onBack when given, else closes the current page.
    void goBack();

protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    // The router whose page stack holds this screen.
    AppRouter* navigator() const;
    // Whether the navigator can go back from this screen; nothing when there is none.
    std::optional<bool> canGoBack() const;
    void refresh();
    void restyle();
    void placeFloating();

    QWidget* header_;
    QHBoxLayout* headerRow_;
    ScaffoldBackButton* back_;
    QWidget* backGap_;
    AppText* title_;
    QWidget* actionsBox_;
    QHBoxLayout* actionsRow_;
    QWidget* barStrip_;
    QVBoxLayout* barLayout_;
    QWidget* body_;
    QPointer<QWidget> floating_;
    QMetaObject::Connection navigatorConnection_;
    std::function<void()> onBack_;
    bool showBack_ = true;
    bool compactTitle_ = false;
    bool resizeForKeyboard_ = true;
};

// The save button of add and edit forms' headers: a check icon, a spinner while saving.
class FormSaveAction : public PaintedControl {
    Q_OBJECT
public:
    FormSaveAction(std::function<void()> onSave, bool isSaving = false, QWidget* parent = nullptr);
    void setSaving(bool saving);
    bool isSaving() const { return saving_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    bool saving_ = false;
    QVariantAnimation* spin_;
};

// Folds its child away to no height, and back, animating from whatever height it has now.
class CollapsibleSection : public QWidget {
    Q_OBJECT
public:
    CollapsibleSection(QWidget* child, bool collapsed = false, QWidget* parent = nullptr);
    void setCollapsed(bool collapsed);
    bool collapsed() const { return collapsed_; }
    // How long a fold or a size change of the child takes; 0: at once.
    void setDuration(int ms);
    void setEasingCurve(const QEasingCurve& curve);
    // The height shown right now (animated).
    int shownHeight() const { return shown_; }
    // How far it has opened, 0 folded .. 1 open, on the same curve and clock as the height,
    // so a fold-out arrow can turn along with it.
    double opening() const { return opening_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void openingChanged(double opening);

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int targetHeight() const;
    void animateTo(int height);
    void setShown(int height);
    void setOpening(double opening);

    QWidget* child_;
    bool collapsed_;
    int shown_ = 0;
    double opening_ = 0;
    QVariantAnimation* anim_;
    QVariantAnimation* openingAnim_;
};

}  // namespace qw
