#pragma once
#include <QPointer>
#include <QWidget>

#include "ui/style/component_styles.h"

class QPauseAnimation;

namespace qw {

// A short hint laid over the anchor's window, placed like a tooltip: centred under the anchor
// (above it when there is no room below), kept inside the window. It lets every input through
// and hides itself after a time, counted on the animation clock.
class HintBubble : public QWidget {
    Q_OBJECT
public:
    explicit HintBubble(const HintBubbleStyle& style = defaultHintBubbleStyle());
    ~HintBubble() override;

    // Shows `text` beside `anchor` for `ms`; showing again restarts the time.
    void showFor(QWidget* anchor, const QString& text, int ms);
    void dismiss();
    QString text() const { return text_; }
    QWidget* anchor() const { return anchor_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void place();
    HintBubbleStyle style_;
    QString text_;
    QPointer<QWidget> anchor_;
    QPauseAnimation* hold_;
};

}  // namespace qw
