#pragma once
// The records a quick-add page hands to the next one: a chosen client, a vehicle or property a
// job is made for, and a client's asset as a picker offers it.
#include <QString>
#include <QVariantMap>

namespace qw {

// A chosen client: id and display name.
struct ClientRef {
    QString id;
    QString name;
};

// The client of a picked or saved client's map.
inline ClientRef clientRefOf(const QVariantMap& client) {
    const QVariant name = client.value(QStringLiteral("name"));
    return ClientRef{client.value(QStringLiteral("id")).toString(), name.isNull() ? QString() : name.toString()};
}

// The vehicle or property a job is made for.
struct AssetPreset {
    QString id;
    QString label;
    bool vehicle = true;
};

// A vehicle or property as a picker offers it: its label and the client it belongs to.
struct RecordRef {
    QString id;
    QString label;
    QString clientId;
    QString clientName;
};

}  // namespace qw
