// Amount fields let only digits and decimal marks in, typed or pasted, and
// keep the cursor where the user was typing.
#include "ui/amount_input_filter.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(AmountInputFilterTest, OnlyDigitsAndDecimalMarksGetIn) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {{"12.50", "12.50"}, {"1,234", "1,234"}, {"$ 12a5", "125"}, {"-3", "3"}, {"abc", ""}};
    for (const Case& c : cases) {
        QLineEdit edit;
        edit.setValidator(amountInputFilter(&edit));
        QTest::keyClicks(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.kept)) << c.typed;
    }

    // Pasted text is cleaned the same way; the cursor stays after what was pasted.
    QLineEdit edit;
    edit.setValidator(amountInputFilter(&edit));
    QTest::keyClicks(&edit, "19");
    edit.setCursorPosition(1);
    edit.insert(QStringLiteral(" €5 "));
    EXPECT_EQ(edit.text(), QStringLiteral("159"));
    EXPECT_EQ(edit.cursorPosition(), 2);
}

}  // namespace
}  // namespace qw
