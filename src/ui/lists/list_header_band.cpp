/*
 * Paints the band and nests the chips row from the inside out: the chips' line, a sideways scroll
 * area, the named row, a plain box and the collapsible section.
 */
#include "ui/lists/list_header_band.h"

#include "ui/display/app_scaffold.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/style/palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

void ListHeaderBand::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Palette::surface());
    p.fillRect(QRect(0, height() - 1, width(), 1), Palette::border());
}

ListChipsRow::ListChipsRow(const QString& objectName, int height, int topMargin, int chipGap, QWidget* header) {
    host = new QWidget;
    line = new QHBoxLayout(host);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(chipGap);
    // The stretch packs the chips at the start of the line and must stay its last item, as add()
    // counts on it.
    line->addStretch(1);
    auto* scroll = new AppScrollArea(host, Qt::Horizontal);
    scroll->setFixedHeight(height);
    row = new QWidget;
    row->setObjectName(objectName);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, topMargin, 0, 0);
    column->setSpacing(0);
    column->addWidget(scroll);
    // The row can hide inside the section without the section losing its content.
    auto* box = new QWidget;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(row);
    section = new CollapsibleSection(box, false, header);
}

// With two chips and the stretch the count is 3, so the new chip goes in at index 2.
void ListChipsRow::add(QWidget* chip) const { line->insertWidget(line->count() - 1, chip); }

}  // namespace qw
