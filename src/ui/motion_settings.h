#pragma once
#include <QObject>

namespace qw {

// Tells that the reduced-motion answer may have changed (a new source, or the desktop's
// setting switched), so screens that chose their animations by it choose again.
class MotionSettings : public QObject {
    Q_OBJECT
public:
    static MotionSettings& instance();

signals:
    void reducedChanged();
};

}  // namespace qw
