/*
 * Arranges ready-made section widgets into one or two columns. Plain functions on indices and
 * counts, splitColumns and pairedSectionRows, decide where things go; the constructors of
 * TwoColumnFormLayout and PairedSectionColumns map the answer back to widgets, wrap them in
 * SectionColumn and set paired columns side by side with pairRow. Placement is settled at
 * construction, so another width class needs a new widget. Tab order is chained last, once the
 * controls sit under their columns.
 */
#include "ui/column_layouts.h"

#include "ui/style/metrics.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qw {

namespace {
constexpr int sectionGap = Spacing::lg;  // between stacked sections
constexpr int pairedGap = Spacing::xl;   // between paired columns

// Widgets of a column in tab order (the column itself is not focusable).
QList<QWidget*> focusablesIn(QWidget* root) {
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->focusPolicy() & Qt::TabFocus) out << w;
    }
    return out;
}

// Chains the focusable widgets of the columns so that Tab finishes one before the next.
void chainTabOrder(const QList<QWidget*>& columns) {
    QWidget* prev = nullptr;
    for (QWidget* col : columns)
        for (QWidget* w : focusablesIn(col)) {
            // prev survives the change of column, so the last control of one links to the first of
            // the next: columns [a, b] and [c] give a to b, then b to c. A column without
            // focusable widgets is passed over.
            if (prev) QWidget::setTabOrder(prev, w);
            prev = w;
        }
}

QHBoxLayout* pairRow(QWidget* left, QWidget* right, int gap) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(gap);
    for (QWidget* w : {left, right}) {
        // Equal halves whatever the content asks for.
        QSizePolicy sp = w->sizePolicy();
        // With the size hint ignored and equal stretch, a 620 px row with a gap of 20 gives each
        // column 300 px, unless a minimum size forces more.
        sp.setHorizontalPolicy(QSizePolicy::Ignored);
        w->setSizePolicy(sp);
        row->addWidget(w, 1, Qt::AlignTop);
    }
    return row;
}
}  // namespace

FixedSpacer::FixedSpacer(int height, QWidget* parent) : QWidget(parent) {
    setFixedHeight(height);
    setFocusPolicy(Qt::NoFocus);
}

ColumnBreak::ColumnBreak(QWidget* parent) : QWidget(parent) {
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
}

ColumnChildKind columnChildKind(const QWidget* child) {
    if (qobject_cast<const ColumnBreak*>(child)) return ColumnChildKind::columnBreak;
    if (qobject_cast<const FixedSpacer*>(child)) return ColumnChildKind::spacer;
    return ColumnChildKind::content;
}

ColumnSplit splitColumns(const QList<ColumnChildKind>& kinds, bool wide, bool swapColumns) {
    ColumnSplit out;
    const int n = int(kinds.size());
    auto shown = [&](int from, int to) {
        QList<int> idx;
        for (int i = from; i < to; ++i)
            if (kinds[i] != ColumnChildKind::columnBreak) idx << i;
        return idx;
    };
    // A single column keeps the children in their given order, so swapColumns has no effect here.
    if (!wide) {
        out.left = shown(0, n);
        return out;
    }
    const int marker = int(kinds.indexOf(ColumnChildKind::columnBreak));
    // Without a marker the split falls after half of the children, spacers included.
    const int split = marker >= 0 ? marker : (n + 1) / 2;
    QList<int> first = shown(0, split);
    // With five children and no marker, split is 3, giving 0 1 2 and 3 4; with a marker at 1 the
    // halves are 0 and 2 3 4. Later markers do not split again, since shown filters them out.
    QList<int> second = shown(marker >= 0 ? split + 1 : split, n);
    if (swapColumns) std::swap(first, second);
    auto hasContent = [&](const QList<int>& g) {
        return std::any_of(g.begin(), g.end(), [&](int i) { return kinds[i] == ColumnChildKind::content; });
    };
    const bool l = hasContent(first), r = hasContent(second);
    // A half made of spacers alone does not earn a column: the half with content becomes the sole
    // one, and the other's indices appear in neither list.
    if (l && r) {
        out.twoColumns = true;
        out.left = first;
        out.right = second;
    } else {
        out.left = l ? first : second;
    }
    return out;
}

SectionColumn::SectionColumn(const QList<QWidget*>& widgets, int spacing, QWidget* parent)
    : QWidget(parent), widgets_(widgets) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    for (QWidget* w : widgets_) col->addWidget(w);
    col->addStretch(1);
}

TwoColumnFormLayout::TwoColumnFormLayout(bool wide, QList<QWidget*> children, int gap, bool swapColumns,
                                         QWidget* parent)
    : QWidget(parent) {
    QList<ColumnChildKind> kinds;
    for (QWidget* c : children) kinds << columnChildKind(c);
    const ColumnSplit split = splitColumns(kinds, wide, swapColumns);
    auto pick = [&](const QList<int>& idx) {
        QList<QWidget*> ws;
        for (int i : idx) ws << children[i];
        return ws;
    };
    // Markers show nothing; they stay owned here, hidden.
    for (int i = 0; i < children.size(); ++i)
        if (kinds[i] == ColumnChildKind::columnBreak) {
            children[i]->setParent(this);
            children[i]->hide();
        }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (split.twoColumns) {
        // Spacing 0 leaves the vertical gaps to the children themselves, such as FixedSpacer.
        columns_ << new SectionColumn(pick(split.left), 0, this) << new SectionColumn(pick(split.right), 0, this);
        outer->addLayout(pairRow(columns_[0], columns_[1], gap));
    } else {
        columns_ << new SectionColumn(pick(split.left), 0, this);
        // Without an alignment the column fills the width; leading alignment keeps it at its
        // hinted width on the leading side.
        outer->addWidget(columns_[0], 0, wide ? Qt::Alignment() : Qt::AlignLeading);
    }
    outer->addStretch(1);
    chainTabOrder({columns_.begin(), columns_.end()});
}

// QWidget passes a Tab press from the focused child up through its parents, so this override runs
// before the focus moves.
bool TwoColumnFormLayout::focusNextPrevChild(bool next) {
    // Controls drawn anew after the form was built (chips, rows, tiles) join the window's focus
    // chain at its end; put them back in column order before Tab moves on.
    chainTabOrder({columns_.begin(), columns_.end()});
    return QWidget::focusNextPrevChild(next);
}

QList<PairedRow> pairedSectionRows(bool wide, int leftCount, int rightCount) {
    auto refs = [](bool right, int from, int to) {
        QList<SectionRef> out;
        for (int i = from; i < to; ++i) out << SectionRef{right, i};
        return out;
    };
    // A narrow window or an empty side gives a single full-width row, left sections before right
    // ones; two zero counts still give one row, with empty lists.
    if (!wide || leftCount == 0 || rightCount == 0)
        return {PairedRow{false, refs(false, 0, leftCount) + refs(true, 0, rightCount), {}}};
    // The first sections get a row to themselves, so what follows starts below the taller of them.
    // Counts 3 and 2 give L0 | R0, then L1 L2 | R1; counts 1 and 3 give L0 | R0, then R1 R2 at
    // full width.
    QList<PairedRow> rows{PairedRow{true, refs(false, 0, 1), refs(true, 0, 1)}};
    const bool moreLeft = leftCount > 1, moreRight = rightCount > 1;
    if (moreLeft && moreRight)
        rows << PairedRow{true, refs(false, 1, leftCount), refs(true, 1, rightCount)};
    else if (moreLeft)
        rows << PairedRow{false, refs(false, 1, leftCount), {}};
    else if (moreRight)
        rows << PairedRow{false, refs(true, 1, rightCount), {}};
    return rows;
}

PairedSectionColumns::PairedSectionColumns(bool wide, QList<QWidget*> left, QList<QWidget*> right, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(sectionGap);
    auto pick = [&](const QList<SectionRef>& refs) {
        QList<QWidget*> ws;
        for (const SectionRef& r : refs) ws << (r.fromRight ? right : left)[r.index];
        return ws;
    };
    QList<QWidget*> columns;
    for (const PairedRow& row : pairedSectionRows(wide, int(left.size()), int(right.size()))) {
        auto* first = new SectionColumn(pick(row.first), sectionGap, this);
        columns << first;
        if (row.paired) {
            auto* second = new SectionColumn(pick(row.second), sectionGap, this);
            columns << second;
            outer->addLayout(pairRow(first, second, pairedGap));
        } else {
            outer->addWidget(first);
        }
    }
    outer->addStretch(1);
    chainTabOrder(columns);
}

// Both widgets must be non-null. They become children of the switch, so the hidden compact one is
// destroyed along with it.
ShellLayoutSwitch::ShellLayoutSwitch(QWidget* compact, QWidget* sidebar, QWidget* parent)
    : QWidget(parent), compact_(compact), sidebar_(sidebar) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // The compact layout is built but never shown.
    compact_->setParent(this);
    compact_->hide();
    lay->addWidget(sidebar_);
}

}  // namespace qw
