/*
 * Both builders share one template that installs a new box layout on the owner and sets margins
 * and spacing explicitly, so the style's own defaults do not apply.
 */
#include "ui/box_layouts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qw {

namespace {

template <class Layout> Layout* bare(QWidget* owner, int spacing, QMargins margins) {
    auto* layout = new Layout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

QVBoxLayout* bareColumn(QWidget* owner, int spacing, QMargins margins) {
    return bare<QVBoxLayout>(owner, spacing, margins);
}

QHBoxLayout* bareRow(QWidget* owner, int spacing, QMargins margins) {
    return bare<QHBoxLayout>(owner, spacing, margins);
}

}  // namespace qw
