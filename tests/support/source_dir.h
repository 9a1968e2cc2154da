#pragma once
// Files of the source tree (fixtures, assets) that tests read. The path is
// compiled into one file only, so every other test object stays the same in
// any checkout and the compiler cache can share it.
#include <QString>

namespace qw::test {

// `relative` below the source tree's root; an empty one gives the root with a trailing slash.
QString sourcePath(const QString& relative);

}  // namespace qw::test
