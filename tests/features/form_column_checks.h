#pragma once
// A form's sections as its two-column layout placed them: each given part inside its column,
// the columns side by side with the form gap between them.
#include "ui/column_layouts.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace qw::test {

// `form` is the layout itself or holds it (the first one found).
inline TwoColumnFormLayout* formColumnsOf(QWidget* form) {
    if (!form) return nullptr;
    if (auto* layout = qobject_cast<TwoColumnFormLayout*>(form)) return layout;
    return form->findChild<TwoColumnFormLayout*>();
}

inline void expectFormColumns(QWidget* form, const QList<QWidget*>& left, const QList<QWidget*>& right, int gap = 20) {
    auto* layout = formColumnsOf(form);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->columns().size(), 2);
    SectionColumn* l = layout->columns()[0];
    SectionColumn* r = layout->columns()[1];
    for (QWidget* w : left) EXPECT_TRUE(w && l->isAncestorOf(w)) << (w ? w->metaObject()->className() : "none");
    for (QWidget* w : right) EXPECT_TRUE(w && r->isAncestorOf(w)) << (w ? w->metaObject()->className() : "none");
    EXPECT_EQ(r->x() - l->geometry().right() - 1, gap) << "the gap between the columns";
}

// The parts of one column stand top to bottom in the given order.
inline void expectTopToBottom(const QList<QWidget*>& parts) {
    for (int i = 1; i < parts.size(); ++i) {
        ASSERT_TRUE(parts[i - 1] && parts[i]);
        const QWidget* top = parts[i - 1]->window();
        EXPECT_LE(parts[i - 1]->mapTo(top, QPoint(0, parts[i - 1]->height())).y(), parts[i]->mapTo(top, QPoint()).y())
            << parts[i - 1]->objectName().toStdString() << " above " << parts[i]->objectName().toStdString();
    }
}

// Tab runs through every stop of the left column, then every stop of the right one, and the
// form's other stops come before or after them, never in between.
inline void expectTabFinishesEachColumn(QWidget* form) {
    auto* layout = formColumnsOf(form);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->columns().size(), 2);
    const QWidget* l = layout->columns()[0];
    const QWidget* r = layout->columns()[1];
    const QWidget* top = layout->window();
    QString cycle;  // one letter per tab stop of the window: L, R or x
    QWidget* w = layout;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(top))
            cycle += l->isAncestorOf(w) ? QLatin1Char('L') : r->isAncestorOf(w) ? QLatin1Char('R') : QLatin1Char('x');
        w = w->nextInFocusChain();
    } while (w && w != layout);
    ASSERT_TRUE(cycle.contains(QLatin1Char('L')) && cycle.contains(QLatin1Char('R'))) << cycle.toStdString();
    // Start the cycle where the left column is entered.
    int start = 0;
    for (int i = 0; i < cycle.size(); ++i)
        if (cycle[i] == QLatin1Char('L') && cycle[(i + cycle.size() - 1) % cycle.size()] != QLatin1Char('L')) start = i;
    const QString walk = cycle.mid(start) + cycle.left(start);
    const QString columns = QString(walk).remove(QLatin1Char('x'));
    EXPECT_EQ(columns.lastIndexOf(QLatin1Char('L')) + 1, columns.indexOf(QLatin1Char('R'))) << walk.toStdString();
    EXPECT_EQ(walk.indexOf(QLatin1Char('x')) == -1 ? walk.size() : walk.indexOf(QLatin1Char('x')),
              walk.lastIndexOf(QLatin1Char('R')) + 1)
        << "nothing else between the columns: " << walk.toStdString();
}

}  // namespace qw::test
