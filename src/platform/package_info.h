#pragma once
#include <QString>

namespace qw {

// The running program's version name and build number ("1.4.2" and 57).
struct PackageInfo {
    QString version;
    int build = 0;

    // From the application version "1.4.2+57" (build 0 when absent or not a number).
    static PackageInfo current();
    static PackageInfo parse(const QString& versionText);
    // Build number text as a whole number; 0 when it is not one.
    static int parseBuild(const QString& text);
};

}  // namespace qw
