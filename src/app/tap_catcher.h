#pragma once
// A press anywhere in the window outside the focused text field takes the focus
// away from that field (so its editing ends), and the press still reaches the
// control under it.
#include <QObject>
#include <QPointer>

class QWidget;

namespace qw {

class TapCatcher : public QObject {
    Q_OBJECT
public:
    // Watches presses inside window's widgets; the catcher belongs to window.
    explicit TapCatcher(QWidget* window);

    // Whether a widget is a text field whose focus a press elsewhere ends.
    static bool isTextField(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
};

}  // namespace qw
