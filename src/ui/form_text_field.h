#pragma once
#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QValidator;

namespace qw {

enum class FieldKeyboard { text, number, signedNumber, decimal, signedDecimal, phone, email, url, multiline };
enum class FieldCapitalisation { none, words, sentences, characters };

using FieldValidator = std::function<std::optional<QString>(const QString& text)>;

struct FormTextFieldOptions {
    QString label;
    QString placeholder;
    QString hint;  // wins over placeholder
    QString prefixIcon;
    QString prefixText;
    bool prefixOnlyWhenFocused = false;
    QWidget* suffix = nullptr;
    bool obscure = false;
    FieldKeyboard keyboard = FieldKeyboard::text;
    std::function<void(const QString&)> onSubmitted;
    std::function<void(const QString&)> onChanged;
    std::function<void()> onTap;
    bool highlighted = false;
    FieldValidator validator;
    // Once the user has changed the text, the validator runs again on every change: an error
    // shows while typing and goes as soon as the text is corrected. Text set by the program
    // (filling a form) does not count as the user's change.
    bool validateOnEdit = false;
    bool readOnly = false;
    // Above 1 (or with the multiline keyboard) the box is that many lines tall, wraps and
    // scrolls; Enter starts a new line and Ctrl+Enter submits. Hidden text stays one line.
    int maxLines = 1;
    // Below maxLines: the multi-line box starts this many lines tall and grows with its
    // text up to maxLines before it scrolls.
    std::optional<int> minLines;
    std::optional<int> maxLength;
    bool autofocus = false;
    bool enabled = true;
    QString helperText;
    QString errorText;  // forced by the caller
    QValidator* inputFilter = nullptr;
    FieldCapitalisation capitalisation = FieldCapitalisation::none;
    std::optional<QMargins> contentPadding;
    // Dense: the prefix icon takes only its own size, so the content padding alone sets the height.
    bool dense = false;
    std::optional<double> outlineRadius;  // the style's control radius when unset
    bool showErrorLine = true;
};

struct FieldBorder {
    double width;
    QColor color;
};
// Border of the box for a state (colours for dark or light mode).
FieldBorder formFieldBorder(bool enabled, bool focused, bool highlighted, bool error, bool dark);
// Colour of the label above the box.
QColor formFieldLabelColor(bool error, bool focusedOrHighlighted, bool dark);
// Inner padding of the box when the caller gives none.
QMargins formFieldContentPadding(bool hasPrefix, int maxLines);
// Whether the options ask for the multi-line box.
bool formFieldIsMultiLine(const FormTextFieldOptions& options);
// Text typed under a capitalisation rule.
QString applyCapitalisation(const QString& text, FieldCapitalisation mode);

// The text input of forms: label, filled rounded box with optional prefix and suffix, and a
// helper line that cross-fades into its own error line.
class FormTextField : public QWidget {
    Q_OBJECT
public:
    explicit FormTextField(FormTextFieldOptions options, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // The one-line input; null for a multi-line field (see multiLineInput()).
    QLineEdit* input() const { return edit_; }
    QPlainTextEdit* multiLineInput() const { return multi_; }
    // Whichever of the two the field uses.
    QWidget* editor() const;
    bool multiLine() const { return multi_ != nullptr; }
    const FormTextFieldOptions& options() const { return options_; }

    // The wrapped validator the form calls: the caller's answer at once; the field's red look
    // follows after the current frame.
    std::optional<QString> validate();
    void setErrorText(const QString& text);
    void setFieldEnabled(bool on);

    bool focused() const { return focused_; }
    bool validationFailed() const { return failed_; }
    std::optional<QString> errorMessage() const;
    bool hasError() const { return errorMessage().has_value(); }
    // What is shown now (for checks): label colour, border, whether the bottom line and the
    // prefix text are visible, and the error line's share of the cross-fade (0..1).
    QColor labelColor() const;
    FieldBorder border() const;
    bool glowing() const;
    bool bottomLineShown() const;
    bool prefixTextShownForTest() const;
    double errorFade() const { return fade_->currentValue().toDouble(); }
    // The focus emphasis the border is drawn with: 1 at rest, 2 when focus has fully arrived.
    double focusEmphasis() const { return focusEmphasis_->currentValue().toDouble(); }
    QLabel* labelWidget() const { return label_; }
    // The label's look at this moment of its 200 ms change.
    QColor labelShownColor() const;
    int labelShownWeight() const;

signals:
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void afterTextChange(const QString& text);
    void buildMultiLine();
    void multiLineEdited();
    void fitMultiLineHeight();
    FormTextFieldOptions options_;
    QLabel* label_ = nullptr;
    QVariantAnimation* labelAnim_ = nullptr;
    QColor labelFromColor_, labelToColor_;
    int labelFromWeight_ = 500, labelToWeight_ = 500;
    void applyLabelStyle();
    QWidget* box_ = nullptr;
    QWidget* prefixIcon_ = nullptr;
    QLabel* prefixText_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPlainTextEdit* multi_ = nullptr;
    QValidator* multiFilter_ = nullptr;
    QString multiAccepted_;  // last text the filters let through
    bool multiFixing_ = false;
    QWidget* bottom_ = nullptr;
    QVariantAnimation* fade_;
    QVariantAnimation* focusEmphasis_;
    bool focused_ = false;
    bool failed_ = false;
    bool settingText_ = false;
    bool edited_ = false;  // by the user
    std::optional<QString> lastMessage_;
    friend class FieldBoxPainter;
};

// A group of fields validated together.
class AppForm : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void add(FormTextField* field) { fields_ << field; }
    // Runs every field's validator; true when none reported a message.
    bool validate();

private:
    QList<QPointer<FormTextField>> fields_;
};

}  // namespace qw
