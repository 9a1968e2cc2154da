// The view that builds its child again on a theme change: the first child comes from its owner's
// rebuild, a change of mode builds a new one that sees the new mode and the old one goes; a mode
// set again without a change builds nothing.
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(ThemeRebuilderTest, EachThemeChangeBuildsTheChildAgainInTheNewMode) {
    ThemeService::resetInstance();
    ThemeService::instance().setMode(ThemeMode::light);
    QStringList seen;
    ThemeRebuilder view([&seen]() -> QWidget* {
        seen << (ThemeService::instance().isDark() ? QStringLiteral("dark") : QStringLiteral("light"));
        return new QLabel(seen.last());
    });
    EXPECT_EQ(view.child(), nullptr);
    view.rebuild();
    QPointer<QWidget> first = view.child();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentWidget(), &view);

    ThemeService::instance().setMode(ThemeMode::dark);
    ThemeService::instance().setMode(ThemeMode::dark);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(seen, (QStringList{"light", "dark"}));
    EXPECT_EQ(view.builds(), 2);
    EXPECT_TRUE(first.isNull()) << "the child of the old mode is gone";
    auto* label = qobject_cast<QLabel*>(view.child());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "dark");
    ThemeService::resetInstance();
}

}  // namespace
}  // namespace qw
