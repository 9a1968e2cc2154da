#pragma once
#include <QString>
#include <QWidget>
#include <functional>

#include <QCoroTask>

class QGraphicsOpacityEffect;

namespace qw {

// A notice card over a list that the user acknowledges once. Until then the content is
// dimmed to 35 % under a scrim and takes no input, neither pointer nor keyboard.
class NoticeBanner : public QWidget {
    Q_OBJECT
public:
    NoticeBanner(QWidget* content, QString titleKey, QString bodyKey, QString acknowledgeKey, bool acknowledged,
                 std::function<QCoro::Task<void>()> onAcknowledge, QString icon, QWidget* parent = nullptr);

    bool acknowledged() const { return acknowledged_; }
    // Marks the notice acknowledged with a redraw, then waits for the owner's action.
    QCoro::Task<void> acknowledge();

    QWidget* content() const { return content_; }
    QWidget* card() const { return card_; }
    QWidget* acknowledgeButton() const { return button_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void apply();
    QWidget* content_;
    QWidget* overlay_;  // scrim + scrolling card
    QWidget* card_;
    QWidget* button_;
    QGraphicsOpacityEffect* dim_;
    bool acknowledged_;
    std::function<QCoro::Task<void>()> onAcknowledge_;
};

}  // namespace qw
