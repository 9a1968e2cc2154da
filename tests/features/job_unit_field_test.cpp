#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "features/jobs/job_unit_field.h"
#include "job_form_fixture.h"
#include "ui/form_text_field.h"
#include "ui/ui_test_support.h"

using namespace qw;

namespace {

// The names the open unit list shows; none while it is closed.
QStringList unitRowNames(JobUnitField* f) {
    QStringList out;
    if (f->list())
        for (JobUnitRow* row : f->list()->rows()) out << row->name();
    return out;
}

class JobUnitFieldTest : public test::UiFixture {
public:
    JobUnitField* make(QStringList names, int width = 360) {
        units = std::move(names);
        JobUnitFieldOptions o;
        o.label = QStringLiteral("Unit");
        o.units = [this] { return units; };
        o.onChanged = [this](const QString& t) { reported << t; };
        auto* f = new JobUnitField(o, window.get());
        f->setGeometry(20, 40, width, 120);
        f->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        clock->settle();
        return f;
    }
    static void focus(JobUnitField* f) {
        f->field()->input()->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
    static QStringList rowNames(JobUnitField* f) { return unitRowNames(f); }
    QStringList units;
    QStringList reported;
};

}  // namespace

// The list follows what is typed, in the names' order, and holds every name while nothing is.
TEST_F(JobUnitFieldTest, TheListHoldsTheMatchingNames) {
    JobUnitField* f = make({"Flat 1", "Flat 2", "Shop", "Upper flat", "Cellar", "Garage", "Loft", "Annex"});
    focus(f);
    ASSERT_TRUE(f->field()->input()->hasFocus());
    EXPECT_EQ(rowNames(f), units);  // open on the focus, nothing typed yet
    const struct {
        const char* name;
        const char* typed;
        QStringList shown;
    } cases[] = {
        {"blanks around, any case", "  fl ", {"Flat 1", "Flat 2", "Upper flat"}},
        {"nothing typed: every name, more than five", "", units},
        {"blanks only", "   ", units},
        {"the whole of one name", "SHOP", {"Shop"}},
        {"no match", "attic", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f->field()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(reported.last(), QString::fromUtf8(c.typed));  // as typed
        EXPECT_EQ(rowNames(f), c.shown);
        EXPECT_EQ(f->list() != nullptr, !c.shown.isEmpty());
    }
}

// The list hangs under the input's box, at most 400 wide and 200 high; more rows scroll.
TEST_F(JobUnitFieldTest, TheListIsBoundedUnderTheInput) {
    const struct {
        const char* name;
        int fieldWidth;
        QStringList names;
        int width;
        bool scrolls;
    } cases[] = {
        {"a narrow field, two names", 300, {"A1", "A2"}, 300, false},
        {"a wide field, eight names", 700, {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"}, 400, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobUnitField* f = make(c.names, c.fieldWidth);
        focus(f);
        clock->settle();
        ASSERT_TRUE(f->list());
        QScrollArea* area = f->list()->scroller();
        const QRect shown(area->mapTo(window.get(), QPoint(0, 0)), area->size());
        QWidget* box = f->field()->input()->parentWidget();
        const QRect boxRect(box->mapTo(window.get(), QPoint(0, 0)), box->size());
        EXPECT_EQ(shown.width(), c.width);
        EXPECT_LE(shown.height(), 200);
        EXPECT_EQ(shown.left(), boxRect.left());
        EXPECT_GT(shown.top(), boxRect.bottom());
        EXPECT_EQ(area->verticalScrollBar()->maximum() > 0, c.scrolls);
        delete f;
        clock->settle();
    }
}

// The list is there only while the input has the focus and can be used.
TEST_F(JobUnitFieldTest, TheListOpensOnlyWithTheFocus) {
    JobUnitField* f = make({"Flat 1", "Shop"});
    f->field()->setText(QStringLiteral("fl"));  // filled without the focus
    EXPECT_FALSE(f->list());
    focus(f);
    EXPECT_EQ(rowNames(f), QStringList{"Flat 1"});
    f->field()->input()->clearFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f->list());
    focus(f);
    ASSERT_TRUE(f->list());
    f->field()->setFieldEnabled(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f->list());
    f->field()->setFieldEnabled(true);
    focus(f);
    ASSERT_TRUE(f->list());
    f->hide();
    EXPECT_FALSE(f->list());
}

// A clicked row puts its name in, reports it once and closes the list; the input keeps the
// focus and the list comes back with the next change.
TEST_F(JobUnitFieldTest, AClickedRowFillsTheInput) {
    JobUnitField* f = make({"Flat 1", "Flat 2", "Shop"});
    focus(f);
    ASSERT_EQ(rowNames(f).size(), 3);
    reported.clear();
    test::mouseClick(f->list()->rows().at(1));
    EXPECT_EQ(f->field()->text(), QStringLiteral("Flat 2"));
    EXPECT_EQ(reported, QStringList{"Flat 2"});
    EXPECT_FALSE(f->list());
    EXPECT_TRUE(f->field()->input()->hasFocus());
    QTest::keyClick(f->field()->input(), Qt::Key_Backspace);
    EXPECT_EQ(reported.last(), QStringLiteral("Flat "));
    EXPECT_EQ(rowNames(f), (QStringList{"Flat 1", "Flat 2"}));
}

// Arrows move through the rows, Enter takes the marked one, Escape closes until Down.
TEST_F(JobUnitFieldTest, TheKeyboardWorksTheList) {
    JobUnitField* f = make({"Flat 1", "Flat 2", "Shop"});
    focus(f);
    QLineEdit* input = f->field()->input();
    QTest::keyClick(input, Qt::Key_Return);  // nothing marked: nothing taken
    EXPECT_EQ(f->field()->text(), QString());
    QTest::keyClick(input, Qt::Key_Down);
    QTest::keyClick(input, Qt::Key_Down);
    ASSERT_TRUE(f->list());
    EXPECT_TRUE(f->list()->rows().at(1)->highlighted());
    EXPECT_FALSE(f->list()->rows().at(0)->highlighted());
    QTest::keyClick(input, Qt::Key_Up);
    QTest::keyClick(input, Qt::Key_Up);  // from the first round to the last
    EXPECT_TRUE(f->list()->rows().at(2)->highlighted());
    QTest::keyClick(input, Qt::Key_Enter);
    EXPECT_EQ(f->field()->text(), QStringLiteral("Shop"));
    EXPECT_FALSE(f->list());

    f->field()->setText(QString());
    ASSERT_TRUE(f->list());
    QTest::keyClick(input, Qt::Key_Escape);
    EXPECT_FALSE(f->list());
    QTest::keyClick(input, Qt::Key_Down);
    EXPECT_EQ(rowNames(f), units);
}

namespace qw::jobtest {
namespace {

// In the job form the list reads the linked property's names as they stand when it opens,
// and a clicked name is the unit the form keeps.
TEST_F(JobFormTest, TheUnitListFollowsTheLinkedProperty) {
    AddJobScreenState* form = open();
    QApplication::setActiveWindow(window.get());
    answers[JobPick::client] = mapOf({{"id", "c1"}, {"name", "Ann"}});
    answers[JobPick::property] = mapOf({{"id", "p1"}, {"info", "Main St 1"}, {"units", QStringList{"A1", "A2", "B1"}}});
    run(form->selectClient());
    run(form->selectProperty());
    JobUnitField* unit = form->unitField();
    ASSERT_TRUE(unit->isVisibleTo(form));
    unit->field()->input()->setFocus(Qt::MouseFocusReason);
    settle();
    ASSERT_EQ(unitRowNames(unit), (QStringList{"A1", "A2", "B1"}));
    test::mouseClick(unit->list()->rows().at(2));
    EXPECT_EQ(form->links().unitText, QStringLiteral("B1"));

    unit->field()->input()->clearFocus();
    answers[JobPick::property] = mapOf({{"id", "p2"}, {"info", "Depot"}, {"units", QStringList{"Shop", "Yard"}}});
    run(form->selectProperty());
    EXPECT_EQ(form->links().unitText, QString());
    unit->field()->input()->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_EQ(unitRowNames(unit), (QStringList{"Shop", "Yard"}));
}

}  // namespace
}  // namespace qw::jobtest
