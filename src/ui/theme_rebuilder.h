#pragma once
// Builds its one child again whenever the theme mode changes, so colours picked while
// building follow the new mode; the state the build function reads stays where it lives.
#include <QWidget>
#include <functional>

namespace qw {

class ThemeRebuilder : public QWidget {
    Q_OBJECT
public:
    explicit ThemeRebuilder(std::function<QWidget*()> build, QWidget* parent = nullptr);
    // Builds the child again now (a state change of the owner).
    void rebuild();
    QWidget* child() const { return child_; }
    int builds() const { return builds_; }

private:
    std::function<QWidget*()> build_;
    QWidget* child_ = nullptr;
    int builds_ = 0;
};

}  // namespace qw
