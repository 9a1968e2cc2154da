#pragma once
// The client form's rules that need no screen: the checks of its fields, the change map a
// save sends, and the history note an edit leaves.
#include "core/json_fwd.h"
#include "data/extra_phones.h"

#include <QList>
#include <QString>
#include <optional>

namespace qw {

// What the form holds when it saves (texts as typed).
struct ClientFormInput {
    QString name;
    QString email;
    QString phone;        // the main number as its field reports it
    QString countryCode;  // empty when the form has none
    QString company;
    QString address;
    QString city;
    QString state;
    QString zipCode;
    QString taxNumber;
    QString notes;
    QList<ExtraPhone> extraPhones;
};

// "clients.name_required" for a name that is blank after trimming.
std::optional<QString> clientNameError(const QString& name);
// "clients.invalid_email" for a non-empty e-mail that does not match the pattern as typed
// (a trailing blank fails).
std::optional<QString> clientEmailError(const QString& email);

// The change map of a save, in the order name, email, phone, country_code, company, address,
// city, state, zip_code, tax_number, notes: trimmed texts, null when empty; no country without a
// phone (the default country when the form has none). "extra_phones" is added when the list is
// not empty, or when an edited client had extra numbers (null then clears them); a missing main
// phone counts the list as empty.
Json buildClientChangeMap(const ClientFormInput& input, const QString& defaultCountryCode, bool isEdit,
                          bool hadExtraPhones);

// A value as the edit history writes it: the numbers of "extra_phones" joined by ", ", else the
// value as text ("" for null).
QString historyValueText(const QString& key, const Json& value);
// The history label key of a client field ("city" -> "clients.field_city"); unknown keys name
// themselves.
QString clientHistoryLabelKey(const QString& key);

// The note of an "updated" history entry: the fields of the change map whose value differs from
// the client as it was before the save; none when nothing changed.
std::optional<QString> clientUpdateNote(const Json& before, const Json& changes);

}  // namespace qw
