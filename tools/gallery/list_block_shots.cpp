// Shots of the list building blocks: the search field, swipe tiles (open and armed), the
// speed-dial unfolded, the tile grid, and the attachments strip with its picker bar.
#include "gallery_shots.h"

#include "features/attachments/attachment_section.h"
#include "ui/display/app_text.h"
#include "ui/display/surface_card.h"
#include "ui/lists/row_list_view.h"
#include "ui/lists/search_input.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/lists/swipe_reveal_tile.h"
#include "ui/style/palette.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using namespace qw;
using gallery::caption;
using gallery::page;

// Handler for swipe actions that finishes at once. The co_return is what makes the function a
// coroutine; without it the body would have to create and return a Task itself.
QCoro::Task<void> nothing() { co_return; }

// Wraps one line of text in a card and hands the card to the tile through its options, so the card
// is created without a parent. The fixed height keeps the tiles alike whatever their text or
// actions.
SwipeRevealTile* swipeTile(const QString& text, QList<SwipeAction> actions, bool fullSwipe, QWidget* parent) {
    auto* card = new SurfaceCard(new AppText(text, AppTextStyles::bodyMedium(), 1), SurfaceCard::Options{});
    SwipeRevealTile::Options o;
    o.child = card;
    o.actions = std::move(actions);
    o.fullSwipe = fullSwipe;
    auto* tile = new SwipeRevealTile(o, parent);
    tile->setFixedHeight(72);
    return tile;
}

// Makes a picture on disk, because the attachment strip is given paths and not images. The file
// name is fixed, so a later run or the second theme overwrites the same file instead of leaving
// new ones behind.
QString samplePhoto(QColor a, QColor b, const QString& name) {
    const QString path = QDir::temp().filePath(name);
    // A QImage made from a size starts with undefined pixels; the gradient fill below covers the
    // whole rectangle, so none of them reach the file.
    QImage img(200, 200, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 200, 200);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(img.rect(), g);
    // Ends painting before the image is saved, so no painter is still active on it.
    p.end();
    img.save(path);
    return path;
}

static gallery::GalleryShotRegistration listBlocks(QStringLiteral("list-blocks"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(900, 980));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);

    auto* search = new SearchInput({}, w);
    search->setText(QStringLiteral("brake"));
    col->addWidget(search);
    col->addWidget(caption(QStringLiteral("search field with text: the clear button shows"), w));

    // Both actions share the same empty handler; icon, label and colour are what set them apart.
    const QList<SwipeAction> two{{"edit", "Edit", Palette::primary(), nothing},
                                 {"delete", "Delete", Palette::danger(), nothing}};
    auto* open = swipeTile(QStringLiteral("Invoice 2024-0042 · Müller GmbH"), two, false, w);
    col->addWidget(open);
    col->addWidget(caption(QStringLiteral("swipe tile open: two actions"), w));
    auto* armed = swipeTile(QStringLiteral("Task: cut two transponder keys"),
                            {{"check", "Done", Palette::success(), nothing}}, true, w);
    col->addWidget(armed);
    col->addWidget(caption(QStringLiteral("full swipe armed"), w));
    // Both tiles are brought into their state through the drag handler, as a finger would do it,
    // and without a release. The first gets a single update of 152; the second gets 120 updates of
    // 2, which add up to 240, and so passes through the positions in between.
    open->onDragUpdate(152);
    for (int i = 0; i < 120; ++i) armed->onDragUpdate(2);

    const QString red = samplePhoto(QColor(0xEF4444), QColor(0xF59E0B), QStringLiteral("qw-gallery-photo-1.png"));
    const QString blue = samplePhoto(QColor(0x2563EB), QColor(0x8B5CF6), QStringLiteral("qw-gallery-photo-2.png"));
    // The three addresses cover different endings: an upper-case PDF extension followed by a
    // query, a name with .pdf in the middle but .zip at the end, and a plain .txt. The two images
    // are local paths from samplePhoto().
    auto* strip = new AttachmentSection(
        {red, blue},
        {QStringLiteral("https://files.example.test/storage/v1/object/public/a/f_1__Invoice-2024-0042.PDF?x=1"),
         QStringLiteral("https://files.example.test/storage/v1/object/public/a/f_2__key-codes.pdf.zip"),
         QStringLiteral("https://files.example.test/storage/v1/object/public/a/f_3__notes.txt")},
        QStringLiteral("Ford Transit"), w);
    col->addWidget(strip);

    // One set of options builds both bars, so width is the sole difference between them. The file
    // callback stays unset, although its label is given.
    AttachmentPickerBar::Options picker;
    picker.onAddImage = [] {};
    picker.imageLabel = QStringLiteral("Add image");
    picker.fileLabel = QStringLiteral("Add PDF");
    auto* wide = new AttachmentPickerBar(picker, w);
    col->addWidget(wide);
    auto* narrow = new AttachmentPickerBar(picker, w);
    // 230 lies 10 px under the 240 px limit named in the caption, which is enough to get the
    // narrow form.
    narrow->setFixedWidth(230);
    col->addWidget(narrow);
    col->addWidget(
        caption(QStringLiteral("picker bar: wide, and icon-only below 240 px (no file action: disabled)"), w));
    col->addStretch(1);

    SpeedDialFab::Options dial;
    dial.actions = {{"upload", [] {}, "Import"}, {"download", [] {}, "Export"}};
    dial.tagPrefix = QStringLiteral("fab_inventory");
    // The dial is a child of the page but not part of the column, because it has to float over the
    // other blocks.
    auto* fab = new SpeedDialFab(dial, w);
    const QSize s = fab->sizeHint();
    // Puts the dial's bottom right corner on that of the page. A size hint of 200 by 300 on a page
    // of 900 by 980 would give the position 700, 680.
    fab->setGeometry(w->width() - s.width(), w->height() - s.height(), s.width(), s.height());
    fab->toggle();
    // Keeps the unfolded dial above the column's widgets where they overlap.
    fab->raise();
    return w;
});

// With 16 px of padding on both sides, 1068 of the 1100 px are left for tiles. That holds two
// tiles of at least 440 px but not three, so the limit of six columns does not come into play.
// Forty items are far more than the page height can show, so the picture holds the top of the
// list.
static gallery::GalleryShotRegistration tileGrid(QStringLiteral("row-list-grid"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(1100, 560));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    RowListView::Options o;
    o.itemCount = 40;
    o.tileHeight = 168;
    o.minTileWidth = 440;
    o.maxColumns = 6;
    o.padding = QMargins(16, 16, 16, 80);
    // Indexes start at 0 and the texts at 1, so index 0 reads "Vault entry 1". The card is
    // returned without a parent and is left to the list view.
    o.itemBuilder = [](int i) {
        return new SurfaceCard(new AppText(QStringLiteral("Vault entry %1").arg(i + 1)), SurfaceCard::Options{});
    };
    col->addWidget(new RowListView(o, w));
    return w;
});

}  // namespace
