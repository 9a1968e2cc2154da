#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "ui/zoomable_viewer.h"
#include "ui_test_support.h"

namespace qw {
namespace {

constexpr double a4Ratio = 595.275590551181 / 841.8897637795275;

TEST(PageAspectRatio, PagesWithoutAPositiveSizeAreA4) {
    struct Case {
        QSizeF size;
        double ratio;
    };
    const std::vector<Case> cases = {
        {{612, 792}, 612.0 / 792}, {{842, 595}, 842.0 / 595}, {{600, 0}, a4Ratio},
        {{0, 0}, a4Ratio},         {{-10, 20}, a4Ratio},      {{20, -10}, a4Ratio},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        EXPECT_DOUBLE_EQ(pageAspectRatio(c.size), c.ratio);
        ZoomableViewer viewer(c.size);
        // Margins 8 + 12 around a sheet 32 px narrower than the viewer.
        EXPECT_EQ(viewer.heightForWidth(432), int(std::ceil(400 / c.ratio)) + 20);
    }
}

class ZoomableViewerTest : public test::UiFixture {
public:
    void SetUp() override {
        UiFixture::SetUp();
        viewer = new ZoomableViewer(QSizeF(595, 842), window.get());
        viewer->setGeometry(0, 0, 400, 560);
        viewer->show();
    }
    // A wheel turn from the window system: offered to the widget under the pointer, then to its
    // parents while ignored (Qt does this only for real input, not for sent events).
    bool wheel(QWidget* target, double dy, Qt::KeyboardModifiers mods, QPointF at = {200, 150}) {
        const QPointF global = target->mapToGlobal(at);
        for (QWidget* w = target; w; w = w->parentWidget()) {
            QWheelEvent e(w->mapFromGlobal(global), global, QPoint(0, int(-dy)), QPoint(0, int(-dy * 2)), Qt::NoButton,
                          mods, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(w, &e);
            if (e.isAccepted()) return w == target;
        }
        return false;
    }
    void drag(QPointF from, QPointF to) {
        test::mousePress(viewer, from);
        QMouseEvent move(QEvent::MouseMove, to, viewer->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewer, &move);
        test::mouseRelease(viewer, to);
    }
    void doubleClick(QPointF at) {
        QMouseEvent e(QEvent::MouseButtonDblClick, at, viewer->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(viewer, &e);
    }
    ZoomableViewer* viewer = nullptr;
};

TEST_F(ZoomableViewerTest, WheelStepsWithAModifierZoomAroundThePointer) {
    struct Step {
        double dy;
        Qt::KeyboardModifiers mods;
        double scale;
        bool zoomed;
    };
    const double e05 = std::exp(0.5);
    const std::vector<Step> steps = {
        {-100, Qt::NoModifier, 1, false},        // no modifier: not the viewer's
        {-100, Qt::ControlModifier, e05, true},  // e^0.5, about 1.65
        {100, Qt::MetaModifier, 1, false},       // back to the whole page
        {-200, Qt::ControlModifier, std::exp(1.0), true},
        {-400, Qt::ControlModifier, 5, true},  // e^3 stops at 5
        {-100, Qt::ControlModifier, 5, true},
        {2000, Qt::ControlModifier, 1, false},             // never below the whole page
        {-2, Qt::ControlModifier, std::exp(0.01), false},  // a hair above 1 is not zoomed
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.dy << " mods " << int(s.mods));
        const QPointF at(200, 150);
        const QPointF pageUnderPointer = viewer->transform().inverted().map(at);
        wheel(viewer, s.dy, s.mods, at);
        EXPECT_NEAR(viewer->scale(), s.scale, 1e-9);
        EXPECT_EQ(viewer->zoomed(), s.zoomed);
        if (s.scale == 1) {
            EXPECT_TRUE(viewer->transform().isIdentity());
        }
        // The point of the page under the pointer stays under it.
        const QPointF after = viewer->transform().map(pageUnderPointer);
        EXPECT_NEAR(after.x(), at.x(), 1e-9);
        EXPECT_NEAR(after.y(), at.y(), 1e-9);
    }
}

TEST_F(ZoomableViewerTest, OnlyAZoomedPagePansAndResetsOnDoubleClick) {
    // A view left at 1.01: no panning, a double click changes nothing.
    viewer->zoomStep(-2, {100, 100});
    const QTransform nearlyWhole = viewer->transform();
    drag({100, 100}, {50, 40});
    doubleClick({100, 100});
    EXPECT_EQ(viewer->transform(), nearlyWhole);

    viewer->reset();
    viewer->zoomStep(-200 * std::log(3.0), {200, 280});  // scale 3 around the centre
    ASSERT_NEAR(viewer->scale(), 3, 1e-9);
    const QPointF before(viewer->transform().dx(), viewer->transform().dy());
    drag({200, 200}, {170, 190});
    EXPECT_NEAR(viewer->transform().dx(), before.x() - 30, 1e-9);
    EXPECT_NEAR(viewer->transform().dy(), before.y() - 10, 1e-9);
    // A pan stops where the page's edge meets the view's.
    drag({100, 100}, {2000, 2000});
    EXPECT_DOUBLE_EQ(viewer->transform().dx(), 0);
    EXPECT_DOUBLE_EQ(viewer->transform().dy(), 0);
    drag({300, 300}, {-3000, -3000});
    EXPECT_NEAR(viewer->transform().dx(), 400 - 3 * 400, 1e-9);
    EXPECT_NEAR(viewer->transform().dy(), 560 - 3 * 560, 1e-9);

    doubleClick({100, 100});
    EXPECT_TRUE(viewer->transform().isIdentity());
    EXPECT_FALSE(viewer->zoomed());
}

// In a list of pages the plain wheel scrolls the list; with Control it zooms and the list
// stays where it is.
TEST_F(ZoomableViewerTest, PlainWheelScrollsTheListOfPages) {
    QScrollArea area(window.get());
    area.resize(400, 500);
    auto* pages = new QWidget;
    auto* col = new QVBoxLayout(pages);
    QList<ZoomableViewer*> viewers;
    for (int i = 0; i < 3; ++i) col->addWidget(viewers.emplace_back(new ZoomableViewer(QSizeF(595, 842))));
    area.setWidget(pages);
    area.setWidgetResizable(true);
    area.show();
    clock->settle();
    QScrollBar* bar = area.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ZoomableViewer* first = viewers.first();

    wheel(first, 120, Qt::NoModifier, {100, 100});
    const int scrolled = bar->value();
    EXPECT_GT(scrolled, 0);
    EXPECT_FALSE(first->zoomed());

    EXPECT_TRUE(wheel(first, -120, Qt::ControlModifier, {100, 100}));
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_TRUE(first->zoomed());
}

}  // namespace
}  // namespace qw
