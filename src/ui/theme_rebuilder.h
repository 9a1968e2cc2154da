#pragma once
// Builds its one child again whenever the theme mode or the language changes, so colours and
// texts picked while building follow; the state the build function reads stays where it lives.
#include <QWidget>
#include <functional>

namespace qw {

// Runs `rebuild` whenever the theme mode or the language changes, while `context` lives: both
// change what a build picks (colours, texts).
void followThemeAndLanguage(QObject* context, std::function<void()> rebuild);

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
