#pragma once
// The job page's three steps, pending, in progress and done, in the colour of the job's status:
// the steps reached show a check, the current one its status icon, and the bars between them
// fill as the job moves on. A cancelled job (or any other status) shows nothing.
#include <QString>
#include <QWidget>
#include <array>

class QVariantAnimation;

namespace qw {

// The step of a status: 0, 1 or 2 for PENDING, ACTIVE and DONE in any case; -1 for any other.
int jobStatusStepIndex(const QString& status);

class JobStatusProgress : public QWidget {
    Q_OBJECT
public:
    explicit JobStatusProgress(const QString& status, QWidget* parent = nullptr);

    // A later status animates from the value shown to its step (at once with reduced motion).
    void setStatus(const QString& status);

    struct StepLook {
        QString icon;
        bool reached = false;
        bool current = false;
        bool operator==(const StepLook&) const = default;
    };
    StepLook step(int index) const;
    // How far connector 0 (between the first two steps) or 1 is filled, 0 to 1.
    double connectorFill(int index) const;
    double value() const { return value_; }
    int position() const { return position_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void followReached();

    QString status_;
    int position_ = -1;
    double value_ = 0;
    QVariantAnimation* move_ = nullptr;
    // 0 to 1 per step: how far its circle has turned into the reached look.
    std::array<double, 3> reachedMix_{};
    std::array<QVariantAnimation*, 3> circle_{};
};

}  // namespace qw
