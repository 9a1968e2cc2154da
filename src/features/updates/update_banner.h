#pragma once
// The self-update's banner above the page content: "ready" offers the staged
// version with an action that swaps it in; while applying the action shows a
// spinner and does nothing. When a published file could not be verified the
// banner offers only the manual download address.
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class QLabel;

namespace qw {

class AutoUpdateService;

enum class UpdateBannerState { hidden, ready, applying, manualDownload };

// The compact white text action of the banner.
class BannerTextAction : public QWidget {
    Q_OBJECT
public:
    explicit BannerTextAction(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    void setOnPressed(std::function<void()> f) { onPressed_ = std::move(f); }
    void trigger();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    QString text_;
    bool busy_ = false;
    std::function<void()> onPressed_;
    QVariantAnimation* spin_;
};

class UpdateReadyBanner : public QWidget {
    Q_OBJECT
public:
    // nullptr: AutoUpdateService::instance().
    explicit UpdateReadyBanner(AutoUpdateService* service = nullptr, QWidget* parent = nullptr);

    UpdateBannerState state() const { return state_; }
    QString message() const;
    BannerTextAction* action() const { return action_; }
    // Which state the service's fields call for.
    static UpdateBannerState stateFor(const AutoUpdateService& service);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void runAction();

    QPointer<AutoUpdateService> service_;
    UpdateBannerState state_ = UpdateBannerState::hidden;
    QWidget* icon_;
    QLabel* message_;
    BannerTextAction* action_;
};

}  // namespace qw
