#pragma once
// The application's layout direction follows the current language: Arabic
// mirrors every screen, every other language reads left to right.
#include <QtGlobal>

namespace qw {

// Sets the direction for the current language now and after every change of
// language (the follower is connected once, however often this is called).
void followLanguageDirection();

}  // namespace qw
