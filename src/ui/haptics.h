#pragma once
#include <functional>

namespace qw {

// Tactile and click feedback. A desktop has none, so by default nothing happens; a sink
// can be installed where a device (or a test) wants to know.
namespace Haptics {
enum class Kind { click, light, medium, heavy };
void play(Kind kind);
void setSink(std::function<void(Kind)> sink);
}  // namespace Haptics

}  // namespace qw
