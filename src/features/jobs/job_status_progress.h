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

// One step: a circle with its icon over the step's label, in the colour of the job's status.
class JobStatusOption : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString icon;
        bool reached = false;
        bool current = false;
        bool operator==(const Look&) const = default;
    };
    // `step` is "PENDING", "ACTIVE" or "DONE".
    explicit JobStatusOption(QString step, QWidget* parent = nullptr);

    // `jobStatus` gives the colour. A change of the reached flag turns the circle over 220 ms
    // when `animate` (at once with reduced motion).
    void setLook(const Look& look, const QString& jobStatus, bool animate);
    const Look& look() const { return look_; }
    const QString& stepStatus() const { return step_; }
    // 0 to 1: how far the circle has turned into the reached look.
    double reachedMix() const { return mix_; }
    // 0 to 1: how far the icon of the last change has faded in over the one before it.
    double iconFade() const { return iconFade_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString step_;
    QString jobStatus_;
    Look look_;
    double mix_ = 0;
    QVariantAnimation* circle_;
    // The look the icon fades from.
    Look before_;
    double iconFade_ = 1;
    QVariantAnimation* iconSwap_;
};

// The bar between two steps: a neutral track filled from its start in the job's status colour.
class JobStatusConnector : public QWidget {
    Q_OBJECT
public:
    explicit JobStatusConnector(QWidget* parent = nullptr);
    // `fill` is clamped to 0 … 1.
    void setFill(double fill, const QString& jobStatus);
    double fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double fill_ = 0;
    QString jobStatus_;
};

class JobStatusProgress : public QWidget {
    Q_OBJECT
public:
    explicit JobStatusProgress(const QString& status, QWidget* parent = nullptr);

    // A later status animates from the value shown to its step (at once with reduced motion).
    void setStatus(const QString& status);

    using StepLook = JobStatusOption::Look;
    StepLook stepForTest(int index) const;
    // How far connector 0 (between the first two steps) or 1 is filled, 0 to 1.
    double connectorFillForTest(int index) const;
    JobStatusOption* option(int index) const { return options_.at(index); }
    JobStatusConnector* connector(int index) const { return connectors_.at(index); }
    double value() const { return value_; }
    int position() const { return position_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    StepLook lookOf(int index) const;
    // Hands the value and the looks it gives to the steps and bars.
    void present(bool animate);

    QString status_;
    int position_ = -1;
    double value_ = 0;
    QVariantAnimation* move_ = nullptr;
    std::array<JobStatusOption*, 3> options_{};
    std::array<JobStatusConnector*, 2> connectors_{};
};

}  // namespace qw
