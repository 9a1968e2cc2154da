// The job form's dividers, drawn in both themes.
#include "job_form_fixture.h"
#include "ui/display/display_kit.h"

#include <QImage>

namespace qw::jobtest {
namespace {

// What a widget paints by itself over a clear ground, at its middle.
QColor paintedColour(QWidget* w) {
    QImage img(w->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

QWidget* dividerIn(QWidget* row) {
    return row ? row->findChild<QWidget*>(QStringLiteral("cardDivider"), Qt::FindDirectChildrenOnly) : nullptr;
}

// The summary has a divider before the tax row and the price row only, the tax one hiding
// with its row; an edited job's pricing sits below one more; all are white at 10 % over dark
// and black at 8 % over light.
TEST_F(JobFormTest, TheFormsDividersStandBeforeTaxPriceAndAnEditsPricing) {
    job("jd", Json{{"client_id", "c1"}, {"client_name", "Ann"}, {"price", 50.0}, {"manual_cost", 50.0}});
    AddJobScreenState* form = open(QStringLiteral("jd"));
    ASSERT_TRUE(form->priceText());
    QWidget* priceRow = form->priceText()->parentWidget();
    QWidget* taxRow = form->taxAmountText()->parentWidget();
    ASSERT_TRUE(dividerIn(priceRow));
    ASSERT_TRUE(dividerIn(taxRow));
    // The rows above them (stock cost, markup) have none.
    int undivided = 0;
    for (QWidget* row : priceRow->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (row->findChild<AppText*>() && !dividerIn(row)) ++undivided;
    EXPECT_EQ(undivided, 2);

    const bool taxOn = form->pricing().applyTax;
    form->applyTaxSwitch()->toggle();
    settle();
    ASSERT_NE(form->pricing().applyTax, taxOn);
    EXPECT_EQ(taxRow->isVisibleTo(form), !taxOn);
    form->applyTaxSwitch()->toggle();
    settle();

    const QList<QWidget*> all = form->findChildren<QWidget*>(QStringLiteral("cardDivider"));
    QList<QWidget*> outside;
    for (QWidget* d : all)
        if (d->parentWidget() != priceRow && d->parentWidget() != taxRow) outside << d;
    ASSERT_EQ(outside.size(), 1);
    QWidget* pricing = form->findChild<QWidget*>(QStringLiteral("jobPricingSection"));
    if (pricing) {
        const int dividerY = outside.first()->mapTo(form, QPoint(0, 0)).y();
        EXPECT_LT(dividerY, pricing->mapTo(form, QPoint(0, 0)).y());
    }

    const struct {
        ThemeMode mode;
        QColor colour;
    } themes[] = {{ThemeMode::dark, QColor(255, 255, 255, 26)}, {ThemeMode::light, QColor(0, 0, 0, 20)}};
    for (const auto& t : themes) {
        ThemeService::instance().setMode(t.mode);
        settle();
        for (QWidget* d : {outside.first(), dividerIn(priceRow)}) EXPECT_EQ(paintedColour(d), t.colour);
    }
}

}  // namespace
}  // namespace qw::jobtest
