// Shots of the record number hint after a tap, and of detail cards whose rows fill to the
// card's edge (cut to the rounded corners).
#include "gallery_shots.h"

#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/record_number.h"
#include "ui/style/palette.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace qw;
using gallery::caption;
using gallery::page;

// Builds two pages under names held by static registrations, and shows each before returning it.
// The hint page needs real mouse events, so tap() sends a press and a release straight to a
// widget. A timer does that after show(), when the layout has placed the number widgets. The card
// page gets its coloured rows from fillStrip(), once left to right and once mirrored.
void tap(QWidget* w) {
    // The centre is worked out in floating point, so a widget 31 pixels wide is hit at 15.5.
    const QPointF at = QRectF(w->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

static gallery::GalleryShotRegistration hints(QStringLiteral("record-number-hint"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(720, 240));
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(24, 24, 24, 16);
    grid->setHorizontalSpacing(24);
    auto* job = new JobNumberPill(1234);
    auto* property = new PropertyNumberBadge(12, Palette::primary);
    auto* plate = new VehicleNumberPlate(48213);
    grid->addWidget(job, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(caption(QStringLiteral("tapped: hint below"), w), 0, 1, Qt::AlignTop);
    grid->addWidget(property, 0, 2, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(caption(QStringLiteral("not tapped"), w), 1, 2, Qt::AlignTop);
    grid->addWidget(caption(QStringLiteral("tapped at the bottom edge: hint above"), w), 2, 0, Qt::AlignBottom);
    grid->addWidget(plate, 2, 2, Qt::AlignRight | Qt::AlignBottom);
    // Row 1 takes the spare height and pushes the plate down to the bottom edge, where a hint has
    // no room below it.
    grid->setRowStretch(1, 1);
    w->show();
    // With w as its context the timer ends with the page, and both captured widgets belong to that
    // page through the grid.
    QTimer::singleShot(150, w, [job, plate] {
        // An unnamed findChild() returns the first widget found inside, so both number widgets
        // must contain one to take the tap.
        tap(job->findChild<QWidget*>());
        tap(plate->findChild<QWidget*>());
    });
    return w;
});

// A strip that fills its row to the card's edges, as a photo or a pressed row does.
QWidget* fillStrip(const QString& text) {
    auto* strip = new QWidget;
    // A plain widget does not paint its background without this, and the palette colour set below
    // would not show.
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, Palette::primary());
    strip->setPalette(pal);
    auto* v = new QVBoxLayout(strip);
    v->setContentsMargins(16, 20, 16, 20);
    v->addWidget(new AppText(text, AppTextStyles::bodyMedium().withColor(Palette::onAccent()), 0, strip));
    return strip;
}

static gallery::GalleryShotRegistration clipped(QStringLiteral("detail-card-clipped"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(760, 300));
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(20);
    auto* card = new DetailSectionCard(
        QStringLiteral("Photos"), QStringLiteral("add_photo_alternate"),
        {new DetailInfoRow(QStringLiteral("lock"), QStringLiteral("Key code"), QStringLiteral("X-2041-B")),
         fillStrip(QStringLiteral("A row filling to the edge"))});
    grid->addWidget(card, 0, 0, Qt::AlignTop);
    auto* arabic = new DetailSectionCard(QString::fromUtf8("الصور"), QStringLiteral("add_photo_alternate"),
                                         {fillStrip(QString::fromUtf8("صف يملأ البطاقة"))});
    // Set on the card alone: its rows inherit right to left while the page keeps its own
    // direction.
    arabic->setLayoutDirection(Qt::RightToLeft);
    grid->addWidget(arabic, 0, 1, Qt::AlignTop);
    grid->addWidget(caption(QStringLiteral("filling rows are cut to the corners, border kept"), w), 1, 0, 1, 2);
    grid->setRowStretch(2, 1);
    w->show();
    return w;
});

}  // namespace
