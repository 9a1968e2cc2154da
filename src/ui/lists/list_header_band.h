#pragma once
// The band across the top of a module list's header, and the row of filter chips in it.
#include <QString>
#include <QWidget>

class QHBoxLayout;

namespace qw {

class CollapsibleSection;

// The band across the top of a list: the surface with a hairline under it.
class ListHeaderBand : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The filter chips of a list header: one line that scrolls sideways, `topMargin` under the row
// above, in a section the screen folds away while its search has focus. Chips go into `line`
// before its closing stretch.
struct ListChipsRow {
    QWidget* host = nullptr;  // the chips' parent
    QHBoxLayout* line = nullptr;
    QWidget* row = nullptr;  // named for the tour; hidden when there are no chips
    CollapsibleSection* section = nullptr;

    ListChipsRow(const QString& objectName, int height, int topMargin, int chipGap, QWidget* header);
    // Adds a chip after the ones already there.
    void add(QWidget* chip) const;
};

}  // namespace qw
