#pragma once
class QWidget;

namespace qw {

// Marks a region whose arrow keys move spatially (the keyboard layer reads the mark).
void markGridArea(QWidget* region);
bool isGridArea(const QWidget* region);

}  // namespace qw
