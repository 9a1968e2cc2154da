/*
 * Keeps a current index within a count of at least one, so the clamp range in setIndex is never
 * empty.
 */
#include "ui/tab_controller.h"

#include <algorithm>

namespace qw {

TabController::TabController(int count, QObject* parent) : QObject(parent), count_(std::max(1, count)) {}

void TabController::setIndex(int index) {
    index = std::clamp(index, 0, count_ - 1);
    if (index == index_) return;
    index_ = index;
    emit indexChanged(index_);
}

}  // namespace qw
