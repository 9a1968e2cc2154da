/*
 * Holds one field correction from opening to sending: the field spec decides the kind of input,
 * taps and typed text are stored as they come, and a suggestion is built from them on request. The
 * input kind is worked out again on each call, so the choices, the tap handling and the new value
 * all follow the same rule. Chips and free text are kept apart, and newValue() settles which of
 * them counts. The record is only read here; a correction leaves as a VehicleKeySuggestion.
 */
#include "features/vehicle_keys/key_correction_form.h"

#include "core/translations.h"
#include "features/vehicle_keys/vehicle_key_info.h"

namespace qw {

namespace {
const QString kImages = QStringLiteral("images");
const QString kTools = QStringLiteral("programming.obd.tools");

// Blank input counts as no answer: "  " gives nullopt, while " 46 " gives "46".
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}
}  // namespace

KeyCorrectionForm::KeyCorrectionForm(VehicleKeyRecord record, KeyFieldSpec spec, std::optional<QString> current,
                                     std::optional<QString> keyId)
    : record_(std::move(record)), spec_(std::move(spec)), current_(std::move(current)), keyId_(std::move(keyId)) {}

KeyCorrectionForm::Input KeyCorrectionForm::input() const {
    // The path is tested before the kind, so the images field gets a link input whatever kind its
    // spec carries.
    if (spec_.path == kImages) return Input::link;
    switch (spec_.kind) {
    case KeyFieldKind::enumToken:
    case KeyFieldKind::tri:
    case KeyFieldKind::boolean: return Input::singleChoice;
    case KeyFieldKind::tokenList: return Input::multiChoice;
    case KeyFieldKind::intNum: return Input::number;
    // Kinds without a case of their own, such as textList or freqList, are corrected as one typed
    // string rather than item by item.
    default: return Input::text;
    }
}

bool KeyCorrectionForm::choiceKind() const { return input() == Input::singleChoice || input() == Input::multiChoice; }

QString KeyCorrectionForm::choiceGroup() const {
    // Yes / no fields ignore the spec's own group, so their labels come from "tri" even if a group
    // is set.
    if (spec_.kind == KeyFieldKind::tri || spec_.kind == KeyFieldKind::boolean) return QStringLiteral("tri");
    return spec_.group.value_or(QString());
}

QStringList KeyCorrectionForm::choices() const {
    if (!choiceKind() || spec_.path == kImages) return {};
    // A boolean field is answered with these string tokens too, so its suggestion carries "yes" or
    // "no" and not a JSON boolean.
    if (spec_.kind == KeyFieldKind::tri || spec_.kind == KeyFieldKind::boolean) return {"yes", "no"};
    QStringList tokens = KeyOptionGroups::tokensOf(choiceGroup());
    tokens.removeAll(QStringLiteral("unspecified"));
    return tokens;
}

QString KeyCorrectionForm::title() const {
    if (keyId_) return *keyId_;
    // Dots become underscores to form the translation key: "key.chip" looks up
    // "vehicle_key.field.key_chip". The path is copied first because replace() changes the string
    // in place.
    return translate(QStringLiteral("vehicle_key.field.") +
                     QString(spec_.path).replace(QLatin1Char('.'), QLatin1Char('_')));
}

QString KeyCorrectionForm::recordLine() const {
    QStringList parts;
    for (const QString& p :
         {textOfValue(memberOf(record_.json(), "make")), textOfValue(memberOf(record_.json(), "model")),
          yearRangeText(record_), trimmedTextOf(record_.json(), "key_name").value_or(QString())})
        if (!p.isEmpty()) parts.append(p);
    return parts.join(QStringLiteral(" · "));
}

bool KeyCorrectionForm::currentIsEmpty() const {
    // Reads the same value that suggestion() sends as oldValue, so the action and the old value
    // can't disagree.
    return fillOrCorrect(currentValueFor(record_, spec_.path, current_)) == QLatin1String("fill");
}

QString KeyCorrectionForm::currentValueText() const {
    // A text given at construction wins over the record, so a correction of one list entry can
    // show that entry instead of the whole field.
    if (current_) return *current_;
    const Json* raw = record_.valueAt(spec_.path);
    if (!raw) return {};
    if (spec_.path == kTools && raw->is_array()) {
        QStringList names;
        for (const Json& item : *raw)
            if (const Json* name = memberOf(item, "name")) names.append(textOfValue(name));
        return names.join(QStringLiteral(", "));
    }
    if (spec_.path == QLatin1String("key.chip")) return chipLineOf(record_);
    const QString group = spec_.group.value_or(QString());
    switch (spec_.kind) {
    case KeyFieldKind::enumToken: return keyValueLabel(group, textOfValue(raw));
    case KeyFieldKind::tri: return keyValueLabel(QStringLiteral("tri"), textOfValue(raw));
    case KeyFieldKind::boolean:
        // Anything but a JSON true reads as "no"; the type is checked before get<bool>().
        return keyValueLabel(QStringLiteral("tri"),
                             raw->is_boolean() && raw->get<bool>() ? QStringLiteral("yes") : QStringLiteral("no"));
    case KeyFieldKind::intNum:
    case KeyFieldKind::text: return textOfValue(raw);
    case KeyFieldKind::textList: return textListOf(raw).join(QStringLiteral(", "));
    case KeyFieldKind::tokenList: {
        QStringList labels;
        for (const QString& t : textListOf(raw)) labels.append(keyValueLabel(group, t));
        return labels.join(QStringLiteral(" · "));
    }
    case KeyFieldKind::freqList: {
        QStringList parts;
        if (raw->is_array())
            for (const Json& item : *raw) {
                if (!item.is_object()) continue;
                KeyFrequency f;
                // An entry without a numeric "mhz" is still listed, with whatever text its
                // remaining parts give.
                if (const Json* m = memberOf(item, "mhz"); m && m->is_number()) f.mhz = *m;
                if (const Json* mod = memberOf(item, "mod"); mod && !mod->is_null()) f.mod = textOfValue(mod);
                parts.append(f.text());
            }
        return parts.join(QStringLiteral(", "));
    }
    case KeyFieldKind::keyList: {
        QStringList names;
        if (raw->is_array())
            for (const Json& item : *raw) names.append(textOfValue(memberOf(item, "name")));
        return names.join(QLatin1Char('\n'));
    }
    case KeyFieldKind::catalogText: return VehicleKeyText::instance().textFor(textOfValue(raw)).value_or(QString());
    case KeyFieldKind::catalogTextList:
        return VehicleKeyText::instance().textsFor(textListOf(raw)).join(QLatin1Char('\n'));
    }
    return textOfValue(raw);
}

void KeyCorrectionForm::tapChoice(const QString& token) {
    if (input() == Input::multiChoice) {
        if (selectedList_.contains(token))
            selectedList_.removeAll(token);
        else
            selectedList_.append(token);
        return;
    }
    selected_ = token;
    // newValue() prefers typed text, so without this an earlier entry would override the chip just
    // tapped.
    manual_.clear();
}

void KeyCorrectionForm::setManualText(const QString& text) {
    manual_ = text;
    // Only real text drops the chip; blank text leaves the selection standing.
    if (input() == Input::singleChoice && !text.trimmed().isEmpty()) selected_.reset();
}

void KeyCorrectionForm::setValueText(const QString& text) { value_ = text; }

std::optional<KeyCorrectionForm::Value> KeyCorrectionForm::newValue() const {
    if (!choiceKind()) {
        if (auto t = trimmedOrNone(value_)) return Value(*t);
        return std::nullopt;
    }
    // Typed text beats chips. In a multiple choice both can be present, since tapChoice() leaves
    // the text alone there, and the selected list is then not sent.
    if (auto t = trimmedOrNone(manual_)) return Value(*t);
    if (input() == Input::multiChoice) {
        if (selectedList_.isEmpty()) return std::nullopt;
        // Tokens go out in the order they were tapped, not in the order of choices().
        return Value(selectedList_);
    }
    if (selected_) return Value(*selected_);
    return std::nullopt;
}

VehicleKeySuggestion KeyCorrectionForm::suggestion() const {
    VehicleKeySuggestion s;
    s.recordId = record_.id();
    s.fieldPath = spec_.path;
    s.action = currentIsEmpty() ? QStringLiteral("fill") : QStringLiteral("correct");
    s.oldValue = currentValueFor(record_, spec_.path, current_);
    // With nothing entered this is an empty string, so callers should check canSend() first.
    s.suggestedValue = newValue().value_or(Value(QString()));
    s.note = keyId_;
    return s;
}

}  // namespace qw
