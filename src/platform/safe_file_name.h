#pragma once
#include <QString>

namespace qw {

// Reduces a name taken from a URL or a record to one path component that is
// safe to create inside a folder of ours: everything up to the last "/" or
// "\" goes, control characters go, and "", "." and ".." give an empty text
// (the caller then uses a name of its own).
QString safeFileName(const QString& name);

}  // namespace qw
