#pragma once
// The page for a location that matches no route, with a way back to the dashboard.
#include <QWidget>
#include <functional>

namespace qw {

class AppButton;

class PageNotFoundScreen : public QWidget {
    Q_OBJECT
public:
    explicit PageNotFoundScreen(std::function<void()> goHome, QWidget* parent = nullptr);
    AppButton* homeButton() const { return button_; }
    bool showsLogoImage() const { return hasLogo_; }

private:
    AppButton* button_;
    bool hasLogo_ = false;
};

// A page of the sign-in and first-run flow that is not part of this build yet:
// it says which route was asked for and that it is a placeholder.
class PendingScreenPage : public QWidget {
    Q_OBJECT
public:
    explicit PendingScreenPage(const QString& route, QWidget* parent = nullptr);
    QString route() const { return route_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString route_;
};

}  // namespace qw
