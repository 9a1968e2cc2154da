#pragma once
// Pull to refresh for any scroll area: dragging the content down from its very top by the
// refresh distance and letting go runs the refresh, with a turning arc at the top while it runs.
// A pull while a refresh runs does nothing.
#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

class QAbstractScrollArea;

namespace qw {

class SpinnerView;

class PullToRefresh : public QObject {
    Q_OBJECT
public:
    // Owned by the area; the refresh is started with the area alive.
    PullToRefresh(QAbstractScrollArea* area, std::function<QCoro::Task<void>()> refresh);

    bool refreshing() const { return refreshing_; }
    // How far the content is pulled down past the top now.
    double pull() const { return pull_; }
    QWidget* indicator() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void showIndicator(bool shown);

    QAbstractScrollArea* area_;
    QObject* viewport_;
    std::function<QCoro::Task<void>()> refresh_;
    SpinnerView* indicator_ = nullptr;
    double pull_ = 0;
    std::optional<double> pressY_;
    bool refreshing_ = false;
};

}  // namespace qw
