#pragma once
// A loopback stand-in for the two public vehicle registries: the NHTSA vPIC
// VIN decoder (/api/vehicles/DecodeVinValuesExtended/<VIN>?format=json) and
// the RDW open-data plate register (/resource/m9d7-ebf2.json?$where=...),
// answering in the shapes they document. It keeps every request line and can
// answer 500, no results, broken JSON, or never.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <nlohmann/json.hpp>

class QTcpSocket;

namespace qw::dev {

class RegistryStandIn : public QObject {
public:
    enum class Mode { normal, serverError, noResults, brokenJson, stall };

    struct VinAnswer {
        QString make;
        QString model;
        QString modelYear;
        QString errorCode = QStringLiteral("0");
        QString errorText = QStringLiteral("0 - VIN decoded clean. Check Digit (9th position) is correct");
    };

    explicit RegistryStandIn(QObject* parent = nullptr);
    ~RegistryStandIn() override;
    // Listens on loopback (0: any free port); false when it cannot.
    bool listen(quint16 port = 0);
    QString url() const;

    void setMode(Mode mode) { mode_ = mode; }
    void addVin(const QString& vin, VinAnswer answer) { vins_.insert(vin.toUpper(), std::move(answer)); }
    // One register row (the plate under "kenteken" is added).
    void addPlate(const QString& plate, nlohmann::ordered_json row);
    // A few vehicles for a local run.
    void addSamples();

    // Every request line received, in order ("GET /path?query HTTP/1.1").
    const QStringList& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

private:
    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& target);
    QByteArray vinBody(const QString& vin) const;
    QByteArray plateBody(const QByteArray& query) const;

    QTcpServer server_;
    Mode mode_ = Mode::normal;
    QHash<QString, VinAnswer> vins_;
    QHash<QString, nlohmann::ordered_json> plates_;
    QStringList requests_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QList<QPointer<QTcpSocket>> stalled_;
};

}  // namespace qw::dev
