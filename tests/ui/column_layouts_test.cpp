#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "ui/column_layouts.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

// "c" content, "s" spacer, "|" marker.
QList<ColumnChildKind> kindsOf(const char* spec) {
    QList<ColumnChildKind> out;
    for (const char* p = spec; *p; ++p)
        out << (*p == '|'   ? ColumnChildKind::columnBreak
                : *p == 's' ? ColumnChildKind::spacer
                            : ColumnChildKind::content);
    return out;
}

TEST(SplitColumns, Table) {
    struct Case {
        const char* children;
        bool wide, swap;
        bool two;
        QList<int> left, right;
    };
    const std::vector<Case> cases = {
        {"ccc|c", true, false, true, {0, 1, 2}, {4}},
        {"cc|cc", true, true, true, {3, 4}, {0, 1}},    // swapped: after the marker on the left, in order
        {"ccc", true, false, true, {0, 1}, {2}},        // no marker: half rounded up
        {"ccss", true, false, false, {0, 1}, {}},       // second half only spacers: one column
        {"sscc", true, false, false, {2, 3}, {}},       // first half only spacers: the second alone
        {"ccss", true, true, false, {0, 1}, {}},        // swapped, the content half still shows alone
        {"c|cs|c", true, false, true, {0}, {2, 3, 5}},  // only the first marker splits
        {"c|c", false, false, false, {0, 2}, {}},       // narrow: one column, markers dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.children << (c.wide ? " wide" : "") << (c.swap ? " swap" : ""));
        const ColumnSplit s = splitColumns(kindsOf(c.children), c.wide, c.swap);
        EXPECT_EQ(s.twoColumns, c.two);
        EXPECT_EQ(s.left, c.left);
        EXPECT_EQ(s.right, c.right);
    }
}

// "L0 L1 | R0" style: a row is "a,b|c" when paired, "a,b" when full width.
QString describe(const QList<PairedRow>& rows) {
    QStringList out;
    auto names = [](const QList<SectionRef>& refs) {
        QStringList n;
        for (const SectionRef& r : refs) n << QStringLiteral("%1%2").arg(r.fromRight ? 'R' : 'L').arg(r.index);
        return n.join(',');
    };
    for (const PairedRow& r : rows) out << (r.paired ? names(r.first) + '|' + names(r.second) : names(r.first));
    return out.join(QStringLiteral(" / "));
}

TEST(PairedSectionRows, Table) {
    struct Case {
        bool wide;
        int left, right;
        const char* rows;
    };
    const std::vector<Case> cases = {
        {true, 3, 1, "L0|R0 / L1,L2"},    {true, 3, 0, "L0,L1,L2"},   {true, 0, 2, "R0,R1"},
        {true, 2, 3, "L0|R0 / L1|R1,R2"}, {true, 1, 2, "L0|R0 / R1"}, {true, 1, 1, "L0|R0"},
        {false, 2, 1, "L0,L1,R0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "+" << c.right << (c.wide ? " wide" : ""));
        EXPECT_EQ(describe(pairedSectionRows(c.wide, c.left, c.right)), QString::fromLatin1(c.rows));
    }
}

// The next widget Tab would reach from w.
QWidget* nextTabStop(QWidget* w) {
    for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
        if ((n->focusPolicy() & Qt::TabFocus) && n->isVisible()) return n;
    return nullptr;
}

class ColumnLayoutsTest : public UiFixture {
public:
    QWidget* block(const QString& name, int h = 40) {
        auto* w = new QLineEdit();
        w->setObjectName(name);
        w->setFixedHeight(h);
        return w;
    }
};

TEST_F(ColumnLayoutsTest, SwappedFormPutsTheSecondGroupLeftAndTabsColumnByColumn) {
    QWidget* a = block("a");
    QWidget* b = block("b");
    QWidget* c = block("c");
    QWidget* d = block("d");
    auto* form =
        new TwoColumnFormLayout(true, {a, b, new ColumnBreak(), c, new FixedSpacer(), d}, 20, true, window.get());
    form->setGeometry(0, 0, 620, 400);
    form->show();
    clock->settle();
    ASSERT_EQ(form->columns().size(), 2);
    // Equal halves with the gap between.
    EXPECT_EQ(form->columns()[0]->width(), 300);
    EXPECT_EQ(form->columns()[1]->geometry().left(), 320);
    EXPECT_EQ(c->mapTo(form, QPoint()).x(), 0);
    EXPECT_LT(c->mapTo(form, QPoint()).y(), d->mapTo(form, QPoint()).y());
    EXPECT_EQ(a->mapTo(form, QPoint()).x(), 320);
    EXPECT_EQ(c->width(), 300);
    // Tab finishes the left column before the right one.
    EXPECT_EQ(nextTabStop(c), d);
    EXPECT_EQ(nextTabStop(d), a);
    EXPECT_EQ(nextTabStop(a), b);
}

// A control drawn into the left column after the form was built is reached by Tab in its place,
// before the right column, not after everything else.
TEST_F(ColumnLayoutsTest, TabReachesControlsAddedLaterInTheirColumn) {
    QWidget* a = block("a");
    auto* rows = new QWidget();
    auto* rowsLayout = new QVBoxLayout(rows);
    QWidget* c = block("c");
    auto* form = new TwoColumnFormLayout(true, {a, rows, new ColumnBreak(), c}, 20, false, window.get());
    form->setGeometry(0, 0, 620, 400);
    form->show();
    QWidget* late = block("late");
    rowsLayout->addWidget(late);
    clock->settle();
    ASSERT_TRUE(late->isVisible());
    ASSERT_EQ(nextTabStop(a), c) << "the new control starts at the end of the window's focus chain";

    a->setFocus(Qt::TabFocusReason);
    QTest::keyClick(a, Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), late);
    QTest::keyClick(late, Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), c);
    QTest::keyClick(c, Qt::Key_Backtab);
    EXPECT_EQ(window->focusWidget(), late);
}

TEST_F(ColumnLayoutsTest, ThreeLeftOneRightPairsTheFirstsThenRunsFullWidth) {
    QWidget* l0 = block("l0");
    QWidget* l1 = block("l1");
    QWidget* l2 = block("l2");
    QWidget* r0 = block("r0", 80);
    auto* paired = new PairedSectionColumns(true, {l0, l1, l2}, {r0}, window.get());
    paired->setGeometry(0, 0, 620, 600);
    paired->show();
    clock->settle();
    EXPECT_EQ(l0->width(), 300);
    EXPECT_EQ(r0->mapTo(paired, QPoint()), QPoint(320, 0));
    // The row is as tall as its taller half, then 16 px, then the full-width rest.
    EXPECT_EQ(l1->mapTo(paired, QPoint()), QPoint(0, 96));
    EXPECT_EQ(l1->width(), 620);
    EXPECT_EQ(l2->mapTo(paired, QPoint()).y(), 96 + 40 + 16);
}

TEST_F(ColumnLayoutsTest, ShellAlwaysShowsTheSidebarLayout) {
    auto* compact = new QWidget();
    auto* sidebar = new QWidget();
    ShellLayoutSwitch shell(compact, sidebar, window.get());
    for (int width : {360, 1600}) {
        shell.resize(width, 700);
        shell.show();
        clock->settle();
        EXPECT_TRUE(sidebar->isVisible());
        EXPECT_FALSE(compact->isVisible());
        EXPECT_EQ(shell.shown(), sidebar);
    }
}

}  // namespace
}  // namespace qw
