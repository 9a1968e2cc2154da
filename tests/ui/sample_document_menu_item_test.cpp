/*
 * Builds four menu entries in one column and checks that a tap reports the type given to that
 * entry and that neighbouring tappable surfaces lie 8 px apart. The entries share one list, so its
 * order is the order of the taps.
 */
#include "ui/sample_document_menu_item.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui_test_support.h"

#include <QVBoxLayout>

namespace qw {
namespace {

using SampleMenuItemTest = test::UiFixture;

TEST_F(SampleMenuItemTest, TapAsksForItsSampleTypeAndEntriesStackEightApart) {
    QStringList asked;
    auto* column = new QVBoxLayout(window.get());
    // With no margins or spacing in the layout, a gap between surfaces can come only from the
    // entries themselves.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    std::vector<SampleDocumentMenuItem*> items;
    for (const char* type : {"invoice", "credit_note", "receipt", "receipt_refund"}) {
        items.push_back(sampleDocumentMenuItem(
            "receipt", QString::fromLatin1(type), type, [&](const QString& t) { asked << t; }, window.get()));
        column->addWidget(items.back());
    }
    column->addStretch();
    window->resize(400, 600);
    clock->settle();

    test::mouseClick(items[2]->surface(), items[2]->surface()->rect().center());
    test::mouseClick(items[1]->surface(), items[1]->surface()->rect().center());
    EXPECT_EQ(asked, (QStringList{"receipt", "credit_note"}));

    for (size_t i = 0; i + 1 < items.size(); ++i) {
        // A surface's geometry is relative to its entry, so adding the entry's position puts both
        // rectangles in window coordinates.
        const QRect a = items[i]->surface()->geometry().translated(items[i]->pos());
        const QRect b = items[i + 1]->surface()->geometry().translated(items[i + 1]->pos());
        // QRect::bottom() is top + height - 1, hence the extra 1: a bottom of 47 and a next top of
        // 56 give 8.
        EXPECT_EQ(b.top() - a.bottom() - 1, 8) << "gap under entry " << i;
        EXPECT_EQ(a.width(), window->width()) << "full width";
    }
}

}  // namespace
}  // namespace qw
