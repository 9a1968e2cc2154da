/*
 * Prefixes a relative path with the QW_SOURCE_DIR string literal and a slash.
 */
#include "support/source_dir.h"

namespace qw::test {

QString sourcePath(const QString& relative) { return QStringLiteral(QW_SOURCE_DIR "/") + relative; }

}  // namespace qw::test
