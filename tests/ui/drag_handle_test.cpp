/*
 * Paints the drag bar of both sheet kinds in dark and light mode, then checks its size, place and
 * colour in the resulting pixels. Each handle is moved into a holder 200 wide, so the same
 * formulas fit both kinds. The theme service is shared, so it is reset before each mode and once
 * more at the end.
 */
#include <QImage>
#include <QVBoxLayout>

#include "ui/bottom_sheet.h"
#include "ui/sheet_drag_handle.h"
#include "ui/sheets/sheet_frame.h"
#include "ui/style/palette.h"
#include "ui/style/sheet_palette.h"
#include "ui_test_support.h"

namespace qw {
namespace {

// The two handles in use: the bottom sheets' (pickers, confirmations, action lists) and the
// frosted step-by-step sheet's. Each keeps its own bar and gaps, drawn where it says.
TEST(SheetDragHandle, EachSheetKindDrawsItsOwnBar) {
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        int width, above, below;
        ColorRole color;
    };
    const std::vector<Case> cases = {
        {"bottom sheet", [] { return sheetDragHandle(); }, 40, 10, 6, Palette::border},
        {"step-by-step sheet", [] { return new QuickAddSheetFrame; }, 44, 12, 4, SheetPalette::handle},
    };
    for (const bool dark : {true, false}) {
        ThemeService::resetInstance();
        ThemeService::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (dark ? " dark" : " light"));
            std::unique_ptr<QWidget> made(c.make());
            auto* handle = qobject_cast<SheetDragHandle*>(made.get());
            if (handle)
                made.release();  // the holder below owns it
            else
                handle = made->findChild<SheetDragHandle*>();
            ASSERT_TRUE(handle);
            QWidget holder;
            auto* lay = new QVBoxLayout(&holder);
            lay->setContentsMargins(0, 0, 0, 0);
            // Moves the handle out of the sheet frame, if it came in one, so the frame and the
            // holder do not both delete it.
            handle->setParent(&holder);
            lay->addWidget(handle);
            holder.resize(200, handle->height());
            holder.ensurePolished();
            lay->activate();

            EXPECT_EQ(handle->height(), c.above + 4 + c.below);
            // The bar is centred: a width of 40 starts at 80, and a width of 44 at 78.
            EXPECT_EQ(handle->bar(), QRectF((200 - c.width) / 2.0, c.above, c.width, 4));

            QImage img(handle->size(), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            // Empty render flags leave out the window background, so the alpha values show only
            // what the handle paints.
            handle->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
            const QColor expected = c.color.forMode(dark);
            const QColor mid = img.pixelColor(100, c.above + 2);
            EXPECT_EQ(mid.rgb(), expected.rgb()) << mid.name(QColor::HexArgb).toStdString();
            EXPECT_NEAR(mid.alpha(), expected.alpha(), 1);
            // Clear above and below the bar, and beyond its ends.
            EXPECT_EQ(img.pixelColor(100, c.above - 1).alpha(), 0);
            EXPECT_EQ(img.pixelColor(100, c.above + 4).alpha(), 0);
            // One pixel beyond the end: for a width of 40 this is x = 79, with the bar starting at
            // 80.
            EXPECT_EQ(img.pixelColor(100 - c.width / 2 - 1, c.above + 2).alpha(), 0);
            EXPECT_EQ(img.pixelColor(100 + c.width / 2 + 1, c.above + 2).alpha(), 0);
            EXPECT_GT(img.pixelColor(100 - c.width / 2 + 2, c.above + 2).alpha(), 0);
        }
    }
    ThemeService::resetInstance();
}

}  // namespace
}  // namespace qw
