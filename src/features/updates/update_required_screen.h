#pragma once
// The screen of "/update-required": this build is older than the backend's
// floor. Shows both versions and a button that opens the update address
// outside the program; the back action does not leave it.
#include "core/errors.h"

#include <QCoroTask>
#include <QLabel>
#include <QWidget>
#include <functional>

namespace qw {

class AppButton;

// Label at the start, value at the end; the value in the brand colour when highlighted.
class VersionInfoRow : public QWidget {
    Q_OBJECT
public:
    VersionInfoRow(QString label, QString value, bool highlighted, QWidget* parent = nullptr);
    void applyTheme();
    QLabel* labelWidget() const { return label_; }
    QLabel* valueWidget() const { return value_; }
    bool highlighted() const { return highlighted_; }

private:
    QLabel* label_;
    QLabel* value_;
    bool highlighted_;
};

class UpdateRequiredScreen : public QWidget {
    Q_OBJECT
public:
    using Launcher = std::function<QCoro::Task<bool>(UpdateInfo)>;

    explicit UpdateRequiredScreen(UpdateInfo info, QWidget* parent = nullptr);

    // Default: UpdateService::launchUpdateUrl.
    void setLauncher(Launcher launcher) { launcher_ = std::move(launcher); }

    // Opens the update address; a press while one is being opened does nothing.
    QCoro::Task<void> launchUpdate();
    bool launching() const { return launching_; }

    const UpdateInfo& info() const { return info_; }
    AppButton* updateButton() const { return button_; }
    VersionInfoRow* currentRow() const { return current_; }
    VersionInfoRow* latestRow() const { return latest_; }
    static QColor pageBackground(bool dark);

signals:
    void launchingChanged(bool launching);

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

private:
    void applyTheme();
    void setLaunching(bool on);

    UpdateInfo info_;
    Launcher launcher_;
    bool launching_ = false;
    QWidget* icon_;
    QLabel* title_;
    QLabel* body_;
    QLabel* hint_;
    VersionInfoRow* current_;
    VersionInfoRow* latest_;
    AppButton* button_;
};

}  // namespace qw
