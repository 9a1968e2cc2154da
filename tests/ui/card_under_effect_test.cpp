// A surface card drawn through an effect of an enclosing widget (a dimmed row, a
// row sliding in or out) lands where the same card lands without one.
#include <QGraphicsEffect>
#include <QImage>
#include <QPalette>
#include <functional>

#include "ui/display/surface_card.h"
#include "ui/lists/animated_row_reveal.h"
#include "ui_test_support.h"

namespace qw {
namespace {

class CardUnderEffectTest : public test::UiFixture {};

// A solid block as the card's content, easy to find in a grab.
QWidget* block() {
    auto* w = new QWidget;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::red);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    w->setFixedSize(120, 40);
    return w;
}

// The first column of the row `y` where the content shows (faded or not).
int firstContentColumn(const QImage& shot, int y) {
    for (int x = 0; x < shot.width(); ++x) {
        const QRgb p = shot.pixel(x, y);
        if (qRed(p) - qGreen(p) > 60 && qRed(p) - qBlue(p) > 60) return x;
    }
    return -1;
}

TEST_F(CardUnderEffectTest, TheCardKeepsItsPlaceInsideAnEnclosingEffect) {
    struct Case {
        const char* name;
        // Wraps the card in a widget with an effect; returns that widget.
        std::function<QWidget*(QWidget* card)> wrap;
    };
    const Case cases[] = {
        {"dimmed",
         [](QWidget* card) {
             auto* host = new QWidget;
             auto* dim = new QGraphicsOpacityEffect(host);
             dim->setOpacity(0.5);
             host->setGraphicsEffect(dim);
             card->setParent(host);
             card->move(0, 0);
             host->resize(card->sizeHint());
             card->resize(card->sizeHint());
             return host;
         }},
        {"sliding row",
         [](QWidget* card) {
             auto* row = new AnimatedRowReveal(card, {});
             row->holdAt(0.85);
             row->resize(card->sizeHint().width(), row->sizeHint().height());
             return row;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* plain = new SurfaceCard(block(), {}, window.get());
        plain->resize(plain->sizeHint());
        plain->move(20, 20);
        QWidget* wrapped = c.wrap(new SurfaceCard(block(), {}));
        wrapped->setParent(window.get());
        wrapped->move(20, 200);
        plain->show();
        wrapped->show();
        clock->settle();

        const QImage shot = window->grab().toImage();
        const int plainX = firstContentColumn(shot, 20 + plain->height() / 2);
        ASSERT_GT(plainX, 20);
        EXPECT_EQ(firstContentColumn(shot, 200 + wrapped->height() / 2), plainX);
        delete plain;
        delete wrapped;
    }
}

}  // namespace
}  // namespace qw
