#pragma once
// The orange strip above every page while the backend cannot be reached
// (offline or limited); it takes no space at all while online.
#include "backend/backend_fault.h"
#include "backend/connectivity_state.h"
#include "ui/style/shell_metrics.h"

#include <QWidget>
#include <functional>

class QLabel;

namespace qw {

class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = ShellMetrics::bannerIcon;

    // Watches the process-wide connectivity monitor.
    explicit OfflineBanner(QWidget* parent = nullptr);
    // Reads the state from `state` instead; call refresh() after it changes.
    void setStateSource(std::function<ConnectivityState()> state);
    // Why the backend cannot be reached, shown under the banner's text (default: the monitor's).
    void setProblemSource(std::function<std::optional<BackendFault>()> problem);
    void refresh();

    bool shown() const { return shown_; }
    QLabel* label() const { return label_; }
    // The cause line; hidden when no cause is known.
    QLabel* detail() const { return detail_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QLabel* icon_;
    std::function<ConnectivityState()> state_;
    std::function<std::optional<BackendFault>()> problem_;
    QLabel* label_;
    QLabel* detail_;
    bool shown_ = false;
};

}  // namespace qw
