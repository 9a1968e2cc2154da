/*
 * The mark is kept as a dynamic property on the widget, so an unmarked region reads false.
 */
#include "ui/keyboard_marks.h"

#include <QVariant>
#include <QWidget>

namespace qw {

namespace {
constexpr char kGridArea[] = "qwGridArea";
}

void markGridArea(QWidget* region) { region->setProperty(kGridArea, true); }

bool isGridArea(const QWidget* region) { return region->property(kGridArea).toBool(); }

}  // namespace qw
