#pragma once
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace qw {

// A widget that lives in a window's overlay layer and places itself when the window changes.
class OverlayEntry : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Called with the window's rectangle whenever it or the insets change.
    virtual void placeInOverlay(const QRect& windowRect) = 0;
    // Popups (sheets, dialogs, menus) close without an answer and say true when the screen
    // under them goes; toasts, tours and progress dialogs are no popups and stay.
    virtual bool closeAsPopup() { return false; }
};

// The overlay layer of a window: toasts, sheets and dialogs sit above its page content.
// It keeps its entries on top, places them on resize and knows the window's insets
// (safe areas and an on-screen keyboard; zero on a desktop unless set).
class OverlayHost : public QObject {
    Q_OBJECT
public:
    // Installs the layer on a top-level widget (once; returns the existing one after that).
    static OverlayHost* install(QWidget* window);
    // The layer of the context's window, else the root layer, else none.
    static OverlayHost* of(QWidget* context);
    // The layer of the main window (the root navigator's window).
    static OverlayHost* root();
    static void setRoot(OverlayHost* host);

    QWidget* window() const { return window_; }
    void insert(OverlayEntry* entry);
    // Takes the entry out at once and deletes it.
    void remove(OverlayEntry* entry);
    QList<OverlayEntry*> entries() const;
    template <typename T> QList<T*> entriesOf() const {
        QList<T*> out;
        for (OverlayEntry* e : entries())
            if (auto* t = qobject_cast<T*>(e)) out << t;
        return out;
    }

    QMargins safeInsets() const { return safeInsets_; }
    void setSafeInsets(const QMargins& insets);
    int keyboardInset() const { return keyboardInset_; }
    void setKeyboardInset(int inset);

    void relayout();

signals:
    void metricsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayHost(QWidget* window);
    QWidget* window_;
    QList<QPointer<OverlayEntry>> entries_;
    QMargins safeInsets_;
    int keyboardInset_ = 0;
};

}  // namespace qw
