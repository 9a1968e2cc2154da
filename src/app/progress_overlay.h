#pragma once
// The veil with a progress card laid over the whole app during a first sync or a forced resync.
#include <QString>
#include <QWidget>

namespace qw {

// done / total, 0 when the total is below 1.
double overlayProgress(int done, int total);
// The whole-number percentage, limited to 0..100.
int overlayPercent(int done, int total);

class ProgressOverlay : public QWidget {
    Q_OBJECT
public:
    explicit ProgressOverlay(QWidget* parent);

    // Keys: none means the defaults; an empty description key leaves the line out.
    void setTexts(const std::optional<QString>& titleKey, const std::optional<QString>& descriptionKey);
    void setProgress(int done, int total);

    QString titleText() const;
    QString descriptionText() const;  // empty when left out
    QString percentText() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<QString> titleKey_;
    std::optional<QString> descriptionKey_;
    int done_ = 0;
    int total_ = 1;
};

}  // namespace qw
