/*
 * Both functions share one function-local sink, created empty on first use; play tests it before
 * calling.
 */
#include "ui/haptics.h"

namespace qw::Haptics {

namespace {
std::function<void(Kind)>& sink() {
    static std::function<void(Kind)> s;
    return s;
}
}  // namespace

void play(Kind kind) {
    if (sink()) sink()(kind);
}

void setSink(std::function<void(Kind)> s) { sink() = std::move(s); }

}  // namespace qw::Haptics
