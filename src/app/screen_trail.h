#pragma once
// The last screens visited, kept for error reports without record ids.
#include <QString>
#include <QStringList>

namespace qw {

// Query and fragment dropped; UUIDs, numbers of two or more digits and very long
// segments become ":id".
QString normaliseScreenLocation(const QString& location);

class ScreenTrail {
public:
    static constexpr int kMaxEntries = 10;
    static ScreenTrail& instance();
    void recordScreen(const QString& location);
    QStringList entries() const { return entries_; }
    void clear() { entries_.clear(); }

private:
    QStringList entries_;
};

}  // namespace qw
