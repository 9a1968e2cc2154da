#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;
class QVariantAnimation;

namespace qw {

class FormTextField;

// The clear button at the end of a search field: nothing (no size) while the field is empty,
// a muted close icon in a 44 px tap area while it holds text. The icon grows and turns in
// with an overshoot and shrinks out quicker; reduced motion swaps it at once.
class SearchClearButton : public QWidget {
    Q_OBJECT
public:
    explicit SearchClearButton(std::function<void()> onClear, QWidget* parent = nullptr);
    // The field whose text it follows and clears.
    void bind(QLineEdit* input);

    // Whether the field holds text (the button's target state).
    bool showing() const { return showing_; }
    // The icon's animation value: 0 gone, 1 in place (above 1 while overshooting).
    double presence() const { return presence_; }
    double iconScale() const;
    double iconTurns() const;  // a quarter turn when entering, 0 in place
    void clear();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void follow(const QString& text);
    void setPresence(double v);

    QPointer<QLineEdit> input_;
    std::function<void()> onClear_;
    QVariantAnimation* anim_;
    bool showing_ = false;
    double presence_ = 0;
};

// The search field of the record lists and pickers: a one-line field with a search icon,
// a hint ("common.search" unless given) and the clear button.
class SearchInput : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString hint;  // empty: the translation of "common.search"
        std::function<void(const QString&)> onChanged;
        std::function<void()> onClear;  // after the clear button emptied the field
        std::function<void(const QString&)> onSubmitted;
        std::function<void()> onTapExtra;
        bool highlighted = false;  // the point-of-sale search: idle border in the accent
    };
    explicit SearchInput(Options options, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QString hint() const;
    FormTextField* field() const { return field_; }
    // The text input itself: the screen's controller and focus node.
    QLineEdit* input() const;
    SearchClearButton* clearButton() const { return clear_; }
    // Runs with true when the text input gains the keyboard focus and false when it loses it.
    void onFocusChange(std::function<void(bool focused)> onFocus);

private:
    FormTextField* field_;
    SearchClearButton* clear_;
};

}  // namespace qw
