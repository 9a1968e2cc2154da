#pragma once
// Small layout pieces the inbound order screens share.
#include <QString>

class QVBoxLayout;
class QWidget;

namespace qw {

class FormTextField;

namespace inbound {

// A column layout without margins.
QVBoxLayout* column(QWidget* w, int spacing = 0);
// The child inside a section card's padding.
QWidget* sectionPadded(QWidget* child);
// Empties a box's layout; its widgets go with it.
void clearBox(QWidget* box);
// The quantity input of the line sheets (digits only, starting at "1") and the unit cost input
// (the currency symbol in front, digits with one separator).
FormTextField* quantityField(QWidget* parent);
FormTextField* unitCostField(const QString& text, QWidget* parent);

}  // namespace inbound
}  // namespace qw
