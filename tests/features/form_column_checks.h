#pragma once
// A form's sections as its two-column layout placed them: each given part inside its column,
// the columns side by side with the form gap between them.
#include "ui/column_layouts.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace qw::test {

// The form's two-column layout on show: `form` itself, or the one it holds that is visible (one
// drawn anew leaves the old one hidden until it goes).
inline TwoColumnFormLayout* formColumnsOf(QWidget* form) {
    if (!form) return nullptr;
    if (auto* layout = qobject_cast<TwoColumnFormLayout*>(form)) return layout;
    for (auto* layout : form->findChildren<TwoColumnFormLayout*>())
        if (layout->isVisibleTo(form)) return layout;
    return nullptr;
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

// The parts of one column stand top to bottom in the order given, each below the one before.
inline void expectTopToBottom(const QList<QWidget*>& parts) {
    for (int i = 1; i < parts.size(); ++i) {
        ASSERT_TRUE(parts[i - 1] && parts[i]);
        QWidget* top = parts[i - 1]->window();
        EXPECT_GE(parts[i]->mapTo(top, QPoint()).y(), parts[i - 1]->mapTo(top, QPoint(0, parts[i - 1]->height())).y())
            << "part " << i << " (" << parts[i]->metaObject()->className() << ") stands below part " << i - 1;
    }
}

// Presses Tab from the first control of the left column on and notes, for each control reached
// inside the form's two columns, the column it lies in: "L" for the left one, "R" for the right.
// Stops when focus leaves the columns or comes back round; a control of the columns that Tab
// never reached adds a "?".
inline QString tabColumns(QWidget* form) {
    auto* layout = formColumnsOf(form);
    if (!layout || layout->columns().size() != 2) return QStringLiteral("no two columns");
    QWidget* top = form->window();
    const auto isStop = [top](QWidget* w) {
        return (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(top) && w->isEnabled() && !w->focusProxy();
    };
    QWidget* first = nullptr;
    for (QWidget* w : layout->columns()[0]->findChildren<QWidget*>())
        if (isStop(w)) {
            first = w;
            break;
        }
    if (!first) return QStringLiteral("no control on the left");
    first->setFocus(Qt::TabFocusReason);
    QString out;
    QList<QWidget*> reached;
    for (QWidget* w = top->focusWidget(); w && !reached.contains(w); w = top->focusWidget()) {
        if (layout->columns()[0]->isAncestorOf(w))
            out += QLatin1Char('L');
        else if (layout->columns()[1]->isAncestorOf(w))
            out += QLatin1Char('R');
        else
            break;
        reached << w;
        QTest::keyClick(w, Qt::Key_Tab);
    }
    for (SectionColumn* column : layout->columns())
        for (QWidget* w : column->findChildren<QWidget*>())
            if (isStop(w) && !reached.contains(w)) out += QLatin1Char('?');
    return out;
}

// Tab runs through the whole left column before it enters the right one, reaches every control
// of both and does not come back.
inline void expectTabStaysInColumns(QWidget* form) {
    const QString order = tabColumns(form);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^L+R+$")).match(order).hasMatch()) << order.toStdString();
}

}  // namespace qw::test
