#pragma once
// Where the program keeps its files: one folder per kind, named after the
// program once (the XDG base folders already say whose data it is).
//   data:   $XDG_DATA_HOME/Quillworth  - database, attachments, downloads,
//           the kept session, the local stand-in's data
//   config: $XDG_CONFIG_HOME/Quillworth - preferences (QSettings' own file)
#include <QString>

namespace qw {

// The data folder (created when missing).
QString appDataDir();
// A path inside the data folder.
QString appDataPath(const QString& relative);
// The program's own temporary folder inside the data folder, readable by the user only
// (created when missing, its permissions reset on every call).
QString appTempDir();

// Earlier builds nested the data folder as Quillworth/Quillworth/Quillworth.
// Moves what is found there into the data folder, once: a database moves with
// its -wal/-shm files, never onto an existing one, and nothing already at the
// new place is overwritten (what cannot move stays where it was). Call it only
// while no other instance of the program runs. Returns the entries moved.
int moveLegacyData();

}  // namespace qw
