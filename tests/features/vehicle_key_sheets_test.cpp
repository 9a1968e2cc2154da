// The key base's sheets a vehicle screen opens: with none registered nothing opens, and a part
// left out opens nothing while the other part still works.
#include "features_fixture.h"

#include "features/lists/vehicle_key_sheets.h"
#include "features/wiring/feature_hooks.h"
#include "ui/app_router.h"

#include <QApplication>
#include <QScopeGuard>
#include <QStackedWidget>

namespace qw::test {
namespace {

// Swaps the process-wide set of sheet callbacks, first for an empty set and then for one holding
// only openHelper, and calls both opening functions after each swap. The router depth and the
// count of top-level windows, taken beforehand, show that the empty set opens nothing.
TEST(VehicleKeySheets, NothingOpensWithoutTheRegisteredPart) {
    // The callbacks outlive the test, so the guard puts the full registration back however the
    // test ends.
    const auto restore = qScopeGuard([] { registerFeatureHooks(); });
    QStackedWidget stack;
    AppRouter router(&stack);
    const int depth = router.depth();
    const auto windows = QApplication::topLevelWidgets().size();

    setVehicleKeySheets({});
    QCoro::Task<void> none = showMissingVehicleSheet(&stack, QStringLiteral("Toyota"), {}, {});
    EXPECT_TRUE(none.isReady()) << "no sheet to wait for";
    openKeyHelperPage(router, QStringLiteral("Toyota"), QStringLiteral("Corolla"), 2016);
    EXPECT_EQ(router.depth(), depth);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);

    QString helperFor;
    VehicleKeySheets onlyHelper;
    onlyHelper.openHelper = [&helperFor, &router](AppRouter& on, QString make, QString model, std::optional<int> year) {
        EXPECT_EQ(&on, &router);
        // A year lost on the way would read as 0 here, giving "Toyota Corolla 0" instead of 2016.
        helperFor = make + QLatin1Char(' ') + model + QLatin1Char(' ') + QString::number(year.value_or(0));
    };
    setVehicleKeySheets(std::move(onlyHelper));
    EXPECT_TRUE(showMissingVehicleSheet(&stack, QStringLiteral("Toyota"), {}, {}).isReady());
    openKeyHelperPage(router, QStringLiteral("Toyota"), QStringLiteral("Corolla"), 2016);
    EXPECT_EQ(helperFor, QStringLiteral("Toyota Corolla 2016"));
}

}  // namespace
}  // namespace qw::test
