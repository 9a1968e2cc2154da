// Shots of the shared display pieces: date choices, tile pieces, record cards with the
// typewriter view, brand gradient pieces, column layouts and the focus ring. Arabic and
// Japanese samples sit beside the English ones in the pill and card shots.
#include "gallery_shots.h"

#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/column_layouts.h"
#include "ui/date_choices.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/focus_ring.h"
#include "ui/inputs/painted_box.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using namespace qw;

using gallery::caption;
using gallery::page;

// Builds one page for each group of shared display pieces. The builders follow one pattern: make a
// page, install a column with pieceColumn, add captions and pieces, close with a stretch, then
// show and return the page. row, pieceText, recordCard and section make parts ready to be placed.
// States that a user or an animation would normally bring about, such as a half-open swipe, a
// turned chevron, half-typed text or an active focus ring, are set directly on the widgets, so no
// events or timers are involved.
QWidget* row(QWidget* parent, const QList<QWidget*>& items, int spacing = 12) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    // Stretch 0 with centre alignment leaves pieces of different heights at their own size on one
    // middle line; the stretch after the loop takes the spare width.
    for (QWidget* i : items) h->addWidget(i, 0, Qt::AlignVCenter);
    h->addStretch(1);
    return w;
}

// Returned without a parent, so the caller has to place it in a layout or container that adopts
// it.
QLabel* pieceText(const QString& s, const TextStyle& style = AppTextStyles::bodyMedium()) {
    auto* l = new QLabel(s);
    applyTextStyle(l, style);
    // Without wrapping, a long text would set the label's minimum width and push its column wider.
    l->setWordWrap(true);
    return l;
}

// Installs the layout on w, and a widget holds just one, so call it once for each widget and only
// where no layout is set yet.
QVBoxLayout* pieceColumn(QWidget* w, int margin = 24, int spacing = 12) {
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(margin, margin, margin, margin);
    v->setSpacing(spacing);
    return v;
}

// A made-up photo for the thumbnail: its colours are the picture's own, not the look's.
QPixmap samplePhotoPixmap() {
    // A new pixmap has undefined contents. No clearing is needed because the gradient below fills
    // the whole rectangle.
    QPixmap pm(160, 120);
    QPainter p(&pm);
    // Runs straight down from 0 to 120, the pixmap's height, so the two colours land exactly on
    // the top and bottom edges. Change it along with the size.
    QLinearGradient sky(0, 0, 0, 120);
    sky.setColorAt(0, QColor(0x7D, 0xB9, 0xE8));
    sky.setColorAt(1, QColor(0xF6, 0xD3, 0x65));
    p.fillRect(pm.rect(), sky);
    p.setBrush(QColor(0x8B, 0x5A, 0x2B));
    p.setPen(Qt::NoPen);
    // Centred across the picture: 60 on the left, 40 wide, 60 on the right make 160. It ends at
    // 110, ten above the bottom edge.
    p.drawRoundedRect(QRectF(60, 40, 40, 70), 4, 4);
    return pm;
}

static gallery::GalleryShotRegistration dateChoices(QStringLiteral("date-choices"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(560, 420));
    auto* v = pieceColumn(w);
    const QDate today = QDate::currentDate();
    // The time is 15:30 local. addDays moves the date and keeps the time of day, so the limits and
    // selections below lie whole days apart.
    const QDateTime noon(today, QTime(15, 30), Qt::LocalTime);
    v->addWidget(caption(QStringLiteral("Quick picks: today selected"), w));
    v->addWidget(new QuickDatePicks(
        noon.addDays(-30), noon.addDays(30), noon, [](QDateTime) {}, w));
    v->addWidget(caption(QStringLiteral("Range ending tomorrow: next week left out"), w));
    // The latest allowed moment is today + 1, and it is also the selection. A pick a week ahead,
    // at today + 7, falls past that limit.
    v->addWidget(new QuickDatePicks(
        noon.addDays(-30), noon.addDays(1), noon.addDays(1), [](QDateTime) {}, w));
    v->addWidget(caption(QStringLiteral("Time of day"), w));
    v->addWidget(new TimeOfDayOption(
        QTime(9, 5), [] {}, w));
    v->addWidget(caption(QStringLiteral("Range ends: the end is being set"), w));
    v->addWidget(new DateRangeEnds(
        noon.addDays(-7), noon, true, [](bool) {}, w));
    v->addWidget(row(w,
                     {new OptionChip(QStringLiteral("Last 30 days"), false, [] {}),
                      new OptionChip(QStringLiteral("آخر ٣٠ يومًا"), true, [] {}),
                      new OptionChip(QStringLiteral("過去30日間"), false, [] {})},
                     8));
    v->addStretch(1);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration tilePieces(QStringLiteral("tile-pieces"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(620, 560));
    auto* v = pieceColumn(w);
    v->addWidget(caption(QStringLiteral("Gradient icon tiles: 40, 36 and 32"), w));
    // The first tile leaves out the size and gets the default, the 40 of the caption; compact and
    // small are the 36 and 32.
    v->addWidget(
        row(w, {new GradientIconTile(QStringLiteral("directions_car"), Palette::primary()),
                new GradientIconTile(QStringLiteral("build"), Palette::success(), GradientIconTile::compact),
                new GradientIconTile(QStringLiteral("receipt"), Palette::warning(), GradientIconTile::small)}));
    v->addWidget(caption(QStringLiteral("Status pills (English, Arabic, Japanese)"), w));
    v->addWidget(row(w,
                     {new StatusPill(QStringLiteral("PAID"), Palette::success(), QStringLiteral("check")),
                      new StatusPill(QStringLiteral("OVERDUE"), Palette::danger()),
                      new StatusPill(QStringLiteral("مدفوعة"), Palette::success(), QStringLiteral("check")),
                      new StatusPill(QStringLiteral("支払い済み"), Palette::primary())},
                     8));
    v->addWidget(caption(QStringLiteral("Icon and text lines; the long one scrolls"), w));
    auto* lines = new QWidget(w);
    // The fixed width is what makes the second line too long for its space; in the full width of
    // the page it might fit and stay still.
    lines->setFixedWidth(300);
    auto* lv = new QVBoxLayout(lines);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(new IconTextLine(QStringLiteral("phone"), QStringLiteral("+49 30 1234567")));
    lv->addWidget(new IconTextLine(QStringLiteral("business"),
                                   QStringLiteral("Schlüsseldienst Müller · Hauptstraße 12, 10115 Berlin, Germany")));
    v->addWidget(lines);
    v->addWidget(caption(QStringLiteral("Info panel"), w));
    v->addWidget(new InfoPanel(
        {pieceText(QStringLiteral("Customer lost both keys; spare blank in stock."), AppTextStyles::bodySmall())}));
    v->addWidget(caption(QStringLiteral("Sort chips; chevrons at 0, 0.5 and 1 turn; photo thumbnail"), w));
    auto* half = new RotatingChevron(QStringLiteral("expand_more"), 20);
    // Turns count whole rotations: 0.5 is 180 degrees and points the chevron the other way, while
    // 1 is 360 degrees and should look the same as the untouched one at 0.
    half->setTurns(0.5);
    auto* full = new RotatingChevron(QStringLiteral("expand_more"), 20);
    full->setTurns(1);
    // The pixmap is made once and moved into the lambda's own capture, so it lives as long as the
    // box's paint function and is not drawn anew on each repaint.
    auto* photo = new PaintedBox([picture = samplePhotoPixmap()](QPainter& p, const QRectF& r) {
        HeroThumbnail::paintClipped(p, r, picture, CornerRadii::all(12));
    });
    // The radius of 12 matches the one used in the paint function above; keep the two equal, or
    // the picture's corners and the thumbnail's will differ.
    auto* thumb = new HeroThumbnail(QStringLiteral("stok-foto-7"), CornerRadii::all(12), photo);
    // 80 by 60 is half of the 160 by 120 photo in both directions, so its proportions are kept.
    thumb->setFixedSize(80, 60);
    // The two flags of the sort chips appear in three of their four combinations; both false is
    // left out.
    v->addWidget(row(w,
                     {new SortHeaderColumn(QStringLiteral("Date"), true, false, [] {}),
                      new SortHeaderColumn(QStringLiteral("Status"), false, true, [] {}),
                      new SortHeaderColumn(QStringLiteral("Unit"), true, true, [] {}),
                      new RotatingChevron(QStringLiteral("expand_more"), 20), half, full, thumb},
                     8));
    v->addStretch(1);
    w->show();
    return w;
});

// Builds the content from the inside out, a head line and a time line, and then wraps it in the
// card. One accent colours the icon, the pill and the card, so a record reads as one status.
SurfaceCard* recordCard(const QString& title, const QString& sub, QColor accent, bool selected, QWidget* parent) {
    auto* content = new QWidget();
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* head = new QWidget(content);
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new GradientIconTile(QStringLiteral("directions_car"), accent));
    // The stretch gives the title the free width, which pushes the pill to the far end and lets a
    // long title wrap.
    h->addWidget(pieceText(title, AppTextStyles::titleMedium()), 1);
    h->addWidget(new StatusPill(sub, accent));
    v->addWidget(head);
    v->addWidget(new IconTextLine(QStringLiteral("schedule"), QStringLiteral("12.03.2026 · 14:30")));
    SurfaceCard::Options o;
    o.accentColor = accent;
    // An empty lambda still counts as a set callback, so the card has a tap action that does
    // nothing.
    o.onTap = [] {};
    o.selected = selected;
    // The content's own margins are 0, so the space around it comes from this value alone.
    o.padding = 14;
    return new SurfaceCard(content, o, parent);
}

static gallery::GalleryShotRegistration surfaceCards(QStringLiteral("surface-cards"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(560, 720));
    auto* v = pieceColumn(w, 24, 14);
    v->addWidget(caption(QStringLiteral("At rest; selected (Arabic); swiped half open (Japanese)"), w));
    v->addWidget(
        recordCard(QStringLiteral("VW Golf VII — spare key"), QStringLiteral("ACTIVE"), Palette::primary(), false, w));
    auto* ar = recordCard(QStringLiteral("مفتاح احتياطي — تويوتا كورولا"), QStringLiteral("مكتمل"), Palette::success(),
                          true, w);
    // Set on the card itself, it passes to the widgets inside and mirrors this card while its
    // neighbours stay left to right.
    ar->setLayoutDirection(Qt::RightToLeft);
    v->addWidget(ar);
    auto* ja = recordCard(QStringLiteral("スペアキー — ホンダ フィット"), QStringLiteral("保留中"), Palette::warning(),
                          false, w);
    // Holds the card at the halfway point without a drag, so the shot does not depend on timing.
    ja->setSwipeProgress(0.5);
    v->addWidget(ja);
    v->addWidget(caption(QStringLiteral("Typewriter view: second line being typed"), w));
    auto* tw = new TypingText(w);
    tw->setLines({{QStringLiteral("Welcome to Quillworth"), true},
                  {QStringLiteral("Keys, jobs and invoices in one place"), false}});
    // Reserves the height up front, so the view's place in the column does not hang on how much
    // text is showing.
    tw->setMinimumHeight(150);
    // Puts the view at a fixed point instead of letting it run. The first 14 characters of the
    // second line are "Keys, jobs and".
    tw->setProgress(2, 14);
    v->addWidget(tw);
    v->addStretch(1);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration brand(QStringLiteral("brand-gradient"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(560, 520));
    auto* v = pieceColumn(w);
    v->addWidget(caption(QStringLiteral("Gradient icons; pill buttons: active, busy, without action"), w));
    v->addWidget(
        row(w, {new GradientIcon(QStringLiteral("receipt_long"), 28), new GradientIcon(QStringLiteral("send"), 28),
                new GradientIcon(QStringLiteral("security"), 28)}));
    // The third button gets {}, an empty function, which is the state without action. The [] {} of
    // the others is a set callback that does nothing, so the two are not interchangeable here. The
    // extra true makes the second one busy.
    v->addWidget(row(w, {new GradientPillButton(QStringLiteral("Create link"), QStringLiteral("send"), [] {}),
                         new GradientPillButton(
                             QStringLiteral("Create link"), QStringLiteral("send"), [] {}, true),
                         new GradientPillButton(QStringLiteral("Create link"), QStringLiteral("send"), {})}));
    v->addWidget(caption(QStringLiteral("Floating action"), w));
    v->addWidget(row(w, {new GradientActionButton(QStringLiteral("add"), [] {})}));
    v->addWidget(caption(QStringLiteral("Feature list card"), w));
    v->addWidget(new FeatureListCard(
        {{QStringLiteral("receipt_long"), QStringLiteral("Reads the total, date and supplier from a photo.")},
         {QStringLiteral("security"), QStringLiteral("The photo stays on your device until you save the expense.")},
         {QStringLiteral("edit"), QStringLiteral("Check every field before saving; you can change anything.")}},
        w));
    v->addStretch(1);
    w->show();
    return w;
});

// A labelled box of fixed height in place of a real form section, so the shots show where a layout
// puts its parts and not how their content sizes them.
QWidget* section(const QString& title, int height) {
    auto* box = new QLabel(title);
    applyTextStyle(box, AppTextStyles::bodyMediumStrong());
    box->setAlignment(Qt::AlignCenter);
    box->setFixedHeight(height);
    // name() gives the colour as #rrggbb, so any transparency is lost. The colours are written
    // into the style text when the box is made and do not follow a later change of palette.
    box->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 12px;")
                           .arg(Palette::surface().name(), Palette::border().name()));
    return box;
}

static gallery::GalleryShotRegistration columns(QStringLiteral("column-layouts"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(640, 640));
    auto* v = pieceColumn(w);
    v->addWidget(caption(QStringLiteral("Form split at the marker"), w));
    // The order of the list decides the split: Vehicle, the spacer and Keys come before
    // ColumnBreak and form one column, and Owner after it forms the other. That sets 80 + 60 plus
    // the gap against 120.
    v->addWidget(new TwoColumnFormLayout(true,
                                         {section(QStringLiteral("Vehicle"), 80), new FixedSpacer(),
                                          section(QStringLiteral("Keys"), 60), new ColumnBreak(),
                                          section(QStringLiteral("Owner"), 120)},
                                         20, false, w));
    v->addWidget(caption(QStringLiteral("Paired sections: three left, one right"), w));
    // The sides come as two separate lists, so no marker is needed. The uneven heights, 70 + 60 +
    // 50 = 180 plus gaps against 90, show how the shorter side is placed.
    v->addWidget(
        new PairedSectionColumns(true,
                                 {section(QStringLiteral("Amount"), 70), section(QStringLiteral("Receipt"), 60),
                                  section(QStringLiteral("Notes"), 50)},
                                 {section(QStringLiteral("Supplier"), 90)}, w));
    v->addStretch(1);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration focus(QStringLiteral("focus-ring"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(520, 200));
    auto* v = pieceColumn(w);
    v->addWidget(caption(QStringLiteral("Focus ring shown: the control shrinks inside it"), w));
    auto* button = new AppButton(
        QStringLiteral("Save"), [] {}, ButtonVariant::outline, ButtonSize::medium);
    button->setFixedSize(200, 42);
    auto* ring = new FocusRing(button, CornerRadii::all(Radius::control), w);
    // The ring has the button's own size, so turning it on or off cannot move anything around it.
    ring->setFixedSize(200, 42);
    // Switched on directly instead of by giving the button focus. A window has one focus widget at
    // a time, yet this page shows two active rings side by side.
    ring->setActive(true);
    auto* chip = new OptionChip(QStringLiteral("Tomorrow"), true, [] {});
    auto* chipRing = new FocusRing(chip, CornerRadii::all(Radius::control), w);
    chipRing->setActive(true);
    v->addWidget(row(w, {static_cast<QWidget*>(ring), chipRing}, 24));
    v->addStretch(1);
    w->show();
    return w;
});

}  // namespace
