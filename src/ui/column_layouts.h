#pragma once
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace qw {

// A fixed-size empty box between sections (16 px by default).
class FixedSpacer : public QWidget {
    Q_OBJECT
public:
    explicit FixedSpacer(int height = 16, QWidget* parent = nullptr);
};

// Marks where a two-column form splits; it shows nothing.
class ColumnBreak : public QWidget {
    Q_OBJECT
public:
    explicit ColumnBreak(QWidget* parent = nullptr);
};

// What a child of a two-column form is, for the split.
enum class ColumnChildKind { content, spacer, columnBreak };
ColumnChildKind columnChildKind(const QWidget* child);

// Where the children of a two-column form go, by index (markers are in neither list).
struct ColumnSplit {
    bool twoColumns = false;
    QList<int> left;  // the only column when not twoColumns
    QList<int> right;
};
ColumnSplit splitColumns(const QList<ColumnChildKind>& kinds, bool wide, bool swapColumns);

// A column of widgets stretched to its width, top-aligned, with a fixed gap between them;
// Tab runs through all of it before leaving it.
class SectionColumn : public QWidget {
    Q_OBJECT
public:
    SectionColumn(const QList<QWidget*>& widgets, int spacing, QWidget* parent = nullptr);
    const QList<QWidget*>& widgets() const { return widgets_; }

private:
    QList<QWidget*> widgets_;
};

// One list of form sections laid out in two columns on a wide window, split at the first
// ColumnBreak (else after half of the children, rounded up).
class TwoColumnFormLayout : public QWidget {
    Q_OBJECT
public:
    TwoColumnFormLayout(bool wide, QList<QWidget*> children, int gap = 20, bool swapColumns = false,
                        QWidget* parent = nullptr);
    // The columns as laid out: two when both halves have content, else one.
    const QList<SectionColumn*>& columns() const { return columns_; }

protected:
    bool focusNextPrevChild(bool next) override;

private:
    QList<SectionColumn*> columns_;
};

// Where the sections of two lists go: rows from top to bottom, each either one full-width
// column or a pair of columns side by side.
struct SectionRef {
    bool fromRight = false;
    int index = 0;
    bool operator==(const SectionRef&) const = default;
};
struct PairedRow {
    bool paired = false;
    QList<SectionRef> first;   // the full-width column, or the left one of the pair
    QList<SectionRef> second;  // the right one of the pair
};
QList<PairedRow> pairedSectionRows(bool wide, int leftCount, int rightCount);

// Two lists of sections side by side with their first sections paired in one row.
class PairedSectionColumns : public QWidget {
    Q_OBJECT
public:
    PairedSectionColumns(bool wide, QList<QWidget*> left, QList<QWidget*> right, QWidget* parent = nullptr);
};

// Chooses between the shell's compact and sidebar layouts: this program always shows the
// sidebar one, whatever the width.
class ShellLayoutSwitch : public QWidget {
    Q_OBJECT
public:
    ShellLayoutSwitch(QWidget* compact, QWidget* sidebar, QWidget* parent = nullptr);
    QWidget* shown() const { return sidebar_; }

private:
    QWidget* compact_;
    QWidget* sidebar_;
};

}  // namespace qw
