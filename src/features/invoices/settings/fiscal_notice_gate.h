#pragma once
// The fiscal notice over the document settings: until the user acknowledges it once, the
// child is dimmed under the notice card and takes no input. Whether it is shown at all is the
// owner's decision (not during the guided tour).
#include <QCoroTask>
#include <QWidget>
#include <functional>

namespace qw {

class NoticeBanner;

class FiscalNoticeGate : public QWidget {
    Q_OBJECT
public:
    // `onAcknowledged` runs after the acknowledgement was stored.
    FiscalNoticeGate(QWidget* child, std::function<void()> onAcknowledged, bool shown, QWidget* parent = nullptr);
    // The notice card around the child; null when not shown.
    NoticeBanner* banner() const { return banner_; }
    QWidget* child() const { return child_; }
    // The notice's button: stores the acknowledgement, then tells the owner to refresh.
    QCoro::Task<void> acknowledgeFiscalNotice();

private:
    QWidget* child_;
    std::function<void()> onAcknowledged_;
    NoticeBanner* banner_ = nullptr;
};

}  // namespace qw
