/*
 * Checks that debug lines reach both a bounded ring of recent lines and an optional sink.
 */
#include "core/log.h"

#include <gtest/gtest.h>

using namespace qw;

TEST(DebugLog, RingKeepsNewestLinesInOrderAndIsBounded) {
    log::clearRing();
    const int cap = log::ringCapacity();
    const bool wasPrinting = log::printing();
    log::setPrinting(false);
    for (int i = 0; i < cap + 25; ++i) debugLog(QString("[Test] line %1").arg(i));
    log::setPrinting(wasPrinting);
    const auto lines = log::recentLines();
    ASSERT_EQ(lines.size(), cap);
    EXPECT_EQ(lines.front(), "[Test] line 25");
    EXPECT_EQ(lines.back(), QString("[Test] line %1").arg(cap + 24));
}

TEST(DebugLog, SinkSeesEveryLine) {
    QStringList seen;
    log::setSink([&](const QString& l) { seen << l; });
    debugLog("[A] one");
    debugLog("[B] two");
    // The sink refers to the local list, so it must be removed before the test returns.
    log::setSink({});
    debugLog("[C] three");
    EXPECT_EQ(seen, (QStringList{"[A] one", "[B] two"}));
}
