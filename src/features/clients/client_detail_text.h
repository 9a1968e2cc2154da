#pragma once
// The texts of the client detail screen that do not depend on a widget: the record number
// label, the history notes the client form writes, the contact rows and the related rows.
#include "core/json_fwd.h"
#include "features/records/client.h"

#include <QString>
#include <optional>
#include <vector>

namespace qw {

// "#" and the number with at least two digits: #07, #42, #123.
QString recordNoLabel(qint64 number);

// A text that starts with "clients.field_" translated, anything else as it stands.
QString clientHistoryFieldLabel(const QString& text);
// A client history note as shown: the form's JSON notes (a key with named arguments; the
// changed fields and the change lines of an edit), a bare translation key, or the text.
QString formatClientHistoryNote(const std::optional<QString>& note);

// One row of the contact card.
struct ClientContactLine {
    QString icon;
    QString label;   // translated
    QString value;   // as shown (the address may have two lines)
    QString copied;  // what the copy button copies
    bool operator==(const ClientContactLine&) const = default;
};
// The main phone, each extra phone numbered from 2, the e-mail, the address and the tax number,
// each only when it has a value.
std::vector<ClientContactLine> clientContactLines(const Client& client);

// A related vehicle's title: make, model and year that are not blank, joined with " / ".
QString clientVehicleTitle(const Json& row);
// A related property's type chip: translated when it is a key, none when blank.
std::optional<QString> clientPropertyTypeText(const Json& row);
// A text member of a row map; "" when missing or null, numbers written out.
QString rowText(const Json& row, const char* key);

}  // namespace qw
