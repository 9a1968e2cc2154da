#pragma once
// A one-line form field that offers up to five completions as chips under it while typing.
#include <QStringList>
#include <QWidget>
#include <functional>

#include "ui/form_text_field.h"

namespace qw {

class OptionChip;
class WrapLayout;

struct SuggestionTextFieldOptions {
    QString label;
    QString hint;
    QString icon;
    std::function<QStringList(const QString&)> suggest;  // best first
    FieldValidator validator;
    std::function<void(const QString&)> onChanged;  // every change, typed or picked
    std::function<void(const QString&)> onPicked;   // after a suggestion was picked
    FieldCapitalisation capitalisation = FieldCapitalisation::none;
    // A press anywhere outside the field and its chips empties the chips.
    bool clearOnOutsidePress = false;
};

class SuggestionTextField : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxSuggestions = 5;
    explicit SuggestionTextField(SuggestionTextFieldOptions options, QWidget* parent = nullptr);

    FormTextField* field() const { return field_; }
    QString text() const;
    const QStringList& suggestions() const { return suggestions_; }
    const QList<OptionChip*>& chips() const { return chips_; }
    // Fills the field with a suggestion, reports it, hides the chips and drops the focus.
    void pick(const QString& suggestion);
    // Shows the suggestions for a text, an empty one included (every entry the list gives).
    void suggestFor(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTextChanged(const QString& text);
    void showSuggestions(QStringList list);

    SuggestionTextFieldOptions options_;
    FormTextField* field_;
    QWidget* chipBox_;
    WrapLayout* chipLayout_;
    QStringList suggestions_;
    QList<OptionChip*> chips_;
    bool picking_ = false;
};

}  // namespace qw
