#pragma once
// The orange strip above every page while the backend cannot be reached
// (offline or limited); it takes no space at all while online.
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
    void refresh();

    bool shown() const { return shown_; }
    QLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QLabel* icon_;
    std::function<ConnectivityState()> state_;
    QLabel* label_;
    bool shown_ = false;
};

}  // namespace qw
