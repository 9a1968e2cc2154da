#pragma once
// A form's sections as its two-column layout placed them: each given part inside its column,
// the columns side by side with the form gap between them.
#include "ui/column_layouts.h"

#include <QList>
#include <QWidget>
#include <gtest/gtest.h>

namespace qw::test {

inline void expectFormColumns(QWidget* form, const QList<QWidget*>& left, const QList<QWidget*>& right, int gap = 20) {
    auto* layout = form->findChild<TwoColumnFormLayout*>();
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->columns().size(), 2);
    SectionColumn* l = layout->columns()[0];
    SectionColumn* r = layout->columns()[1];
    for (QWidget* w : left) EXPECT_TRUE(w && l->isAncestorOf(w)) << (w ? w->metaObject()->className() : "none");
    for (QWidget* w : right) EXPECT_TRUE(w && r->isAncestorOf(w)) << (w ? w->metaObject()->className() : "none");
    EXPECT_EQ(r->x() - l->geometry().right() - 1, gap) << "the gap between the columns";
}

}  // namespace qw::test
