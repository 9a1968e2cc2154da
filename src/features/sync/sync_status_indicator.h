#pragma once
// The sync state at a glance: an icon chosen from the engine's status and its
// pending and failed counts, with a count badge; a tap retries the queue or
// offers a full resync.
#include "sync/sync_status.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;
class QVariantAnimation;

namespace qw {

class SyncEngine;

// What the indicator shows.
struct SyncStatusVisual {
    bool spinner = false;  // a small circular progress in place of the icon
    QString icon;          // icon name (empty with the spinner)
    QColor color;
    std::optional<int> badge;  // count shown on the badge
    bool failedBadge = false;  // the badge is the red failed-count badge
    bool operator==(const SyncStatusVisual&) const = default;
};

// pending = queued operations + queued uploads; failed = stuck operations.
SyncStatusVisual syncStatusVisual(SyncStatus status, int pending, int failed);

// The indicator's tap: the sync section's action with the current status and
// pending count, installed by the application's wiring (none: a tap does nothing).
using SyncStatusTapAction = std::function<void(QWidget* context, SyncStatus status, int pending)>;
void setSyncStatusTapAction(SyncStatusTapAction action);
SyncStatusTapAction syncStatusTapAction();

class SyncStatusButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 24;
    static constexpr int kSide = 40;

    // Watches the given engine (the process-wide one when null).
    explicit SyncStatusButton(QWidget* parent = nullptr, SyncEngine* engine = nullptr);

    const SyncStatusVisual& visual() const { return visual_; }
    // What failed, as the tooltip says it; empty while nothing did.
    QString detail() const { return toolTip(); }
    // Reads the engine's current values again.
    void refresh();
    // Fixed values instead of an engine (previews).
    void showValuesForTest(SyncStatus status, int pending, int failed);
    // Spinner angle in degrees (the running animation moves it).
    double spinnerAngle() const { return angle_; }
    QVariantAnimation* spinnerAnimation() const { return spin_; }

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void apply(SyncStatus status, int pending, int failed);
    void tap();

    QPointer<SyncEngine> engine_;
    bool fixed_ = false;
    SyncStatus status_ = SyncStatus::idle;
    int pending_ = 0;
    SyncStatusVisual visual_;
    QVariantAnimation* spin_;
    double angle_ = 0;
    bool keyboardFocus_ = false;
};

}  // namespace qw
