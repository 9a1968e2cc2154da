#pragma once
// The folded copy of a record's name that clients, vehicles, properties and stock
// items store for look-ups by name.
#include <QString>

namespace qw {

// Every run of white space one "_", then lower case; nothing trimmed, so a name
// that begins with a blank gives a key that begins with "_" ("Ann  Lee" -> "ann_lee").
QString searchNameOf(const QString& name);

}  // namespace qw
