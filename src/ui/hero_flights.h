#pragma once
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include "ui/painters.h"

namespace qw {

class AppRouter;
class HeroThumbnail;

// One tagged photo flying between its places on two pages: the list side below, the
// details side fading in on top, the corners turning from one side's radii to the other's.
class HeroFlight : public QWidget {
    Q_OBJECT
public:
    struct End {
        QPointer<HeroThumbnail> hero;
        QRectF rect;  // in the flight's (the window's) coordinates
        QPixmap image;
        CornerRadii radius;
    };
    // back: the details side leaves (the transition value runs from 1 to 0).
    HeroFlight(QString tag, End from, End to, bool back, QWidget* window, int durationMs = defaultDurationMs);
    QString tag() const { return tag_; }
    bool back() const { return back_; }
    // The transition value: 0 at the list side, 1 at the details side.
    double value() const;
    QRectF currentRect() const;
    CornerRadii currentRadius() const;

    bool finished() const { return finished_; }

    static constexpr int defaultDurationMs = 300;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString tag_;
    End from_, to_;
    bool back_;
    bool finished_ = false;
    QVariantAnimation* anim_;
};

// Watches a router and flies the photos whose tags both the leaving and the arriving page
// show; nothing flies while the desktop asks for reduced motion.
class HeroFlights : public QObject {
    Q_OBJECT
public:
    explicit HeroFlights(AppRouter* router);
    // A page that comes in with a transition of its own names its length (ms) in this
    // property; the flights into it take as long, so they land as the page has come in.
    static constexpr const char* transitionMsProperty = "qwTransitionMs";
    QList<HeroFlight*> running() const;

private:
    void capture(QWidget* from, bool back);
    void launch();
    AppRouter* router_;
    QList<HeroFlight::End> leaving_;
    QList<QString> leavingTags_;
    bool back_ = false;
    bool switching_ = false;  // a switch has begun and the stack has not changed yet
    QList<QPointer<HeroFlight>> flights_;
};

}  // namespace qw
