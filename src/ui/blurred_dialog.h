#pragma once
// A modal dialog over the whole window: a tinted barrier that closes it on a tap, and a page
// that comes in with a transition. The command overlay and record pickers open in it.
#include "ui/overlay_host.h"

#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace qw {

// Ends the dialog; none when nothing was picked.
using DialogClose = std::function<void(std::optional<QVariant> result)>;
using DialogPageBuilder = std::function<QWidget*(DialogClose close)>;
// Paints the page's picture into its place at the route's value t (0 gone .. 1 shown).
using DialogTransition = std::function<void(QPainter& p, const QPixmap& page, const QRectF& place, double t)>;

// Eased with ease-out cubic: fades in while growing from 98 % to full size about its centre.
void sparkDialogTransition(QPainter& p, const QPixmap& page, const QRectF& place, double t);
// Black at 62 % in dark mode, 38 % in light mode.
QColor sparkBarrierColor(bool dark);

// What a dialog's card sees through its glass: the window as it stands (grabbed before the
// dialog covers it) under the dialog's barrier, blurred by `sigma`. Null without a window.
QImage dialogBackdrop(QWidget* context, QColor barrier, double sigma);

class BlurredDialogRoute : public OverlayEntry {
    Q_OBJECT
public:
    BlurredDialogRoute(DialogTransition transition, QColor barrier, const QString& barrierLabel,
                       QWidget* parent = nullptr);
    ~BlurredDialogRoute() override;
    void setPage(QWidget* page);
    QWidget* page() const { return page_; }
    // Runs the way in.
    void open();
    // The way out, then done(); a second call does nothing.
    void finish(std::optional<QVariant> result);
    std::optional<QVariant> result() const { return result_; }
    // done() has been emitted (the dialog is on its way to deletion).
    bool isDone() const { return done_; }
    double value() const;
    QColor barrier() const { return barrier_; }
    void placeInOverlay(const QRect& windowRect) override;
    bool closeAsPopup() override;

signals:
    void done();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void step();
    QRect pageRect() const;

    DialogTransition transition_;
    QColor barrier_;
    QPointer<QWidget> page_;
    QMetaObject::Connection pageGone_;
    QPixmap picture_;
    QVariantAnimation* anim_;
    bool finishing_ = false;
    bool done_ = false;
    std::optional<QVariant> result_;
};

// Opens the dialog over the main window (the context's window without one) and returns it at
// once (none without a window); it deletes itself, and the page with it, once it has gone out.
BlurredDialogRoute* showBlurredDialog(QWidget* context, DialogPageBuilder page, DialogTransition transition,
                                      const QString& barrierLabel, QColor barrier);

}  // namespace qw
