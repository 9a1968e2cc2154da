#pragma once
// The field correction sheet's state without its widgets: which input the
// field gets, what the box shows as the current value, the new value and
// the suggestion it sends.
#include "features/vehicle_keys/vehicle_key_record.h"
#include "features/vehicle_keys/vehicle_key_suggestion.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace qw {

class KeyCorrectionForm {
public:
    enum class Input { link, singleChoice, multiChoice, number, text };
    using Value = std::variant<QString, QStringList>;

    KeyCorrectionForm(VehicleKeyRecord record, KeyFieldSpec spec, std::optional<QString> current = std::nullopt,
                      std::optional<QString> keyId = std::nullopt);

    const KeyFieldSpec& spec() const { return spec_; }
    const VehicleKeyRecord& record() const { return record_; }
    Input input() const;
    // The chips offered ("unspecified" left out); empty for the text inputs.
    QStringList choices() const;
    // The group whose labels the chips show ("tri" for yes / no fields).
    QString choiceGroup() const;
    QString title() const;
    QString recordLine() const;
    // Whether the field is empty now (the fill case) and what the box shows otherwise.
    bool currentIsEmpty() const;
    QString currentValueText() const;

    void tapChoice(const QString& token);
    void setManualText(const QString& text);
    void setValueText(const QString& text);
    const std::optional<QString>& selectedToken() const { return selected_; }
    const QStringList& selectedTokens() const { return selectedList_; }
    const QString& manualText() const { return manual_; }
    const QString& valueText() const { return value_; }

    std::optional<Value> newValue() const;
    bool canSend() const { return newValue().has_value(); }
    VehicleKeySuggestion suggestion() const;

private:
    bool choiceKind() const;
    VehicleKeyRecord record_;
    KeyFieldSpec spec_;
    std::optional<QString> current_;
    std::optional<QString> keyId_;
    std::optional<QString> selected_;
    QStringList selectedList_;
    QString manual_;
    QString value_;
};

}  // namespace qw
