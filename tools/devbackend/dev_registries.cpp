/*
 * Runs a small HTTP server on loopback that answers VIN and number plate lookups from two
 * in-memory tables. accept wires up each socket, read gathers bytes until the header is complete
 * and records the request line, and answer picks the reply from the path and the current mode,
 * with vinBody and plateBody building the JSON. Each connection serves one request and is then
 * closed, except in stall mode, where it stays open unanswered.
 */
#include "dev_registries.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace qw::dev {

namespace {

using OJson = nlohmann::ordered_json;

// Content-Length counts bytes of the encoded body, and "Connection: close" matches answer(), which
// hangs up after each reply.
QByteArray reply(int status, const QByteArray& reason, const QByteArray& body) {
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

RegistryStandIn::RegistryStandIn(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

RegistryStandIn::~RegistryStandIn() {
    // The server deletes its open connections after this object's members are gone: they must
    // not report back to it any more.
    for (QTcpSocket* s : server_.findChildren<QTcpSocket*>()) {
        s->disconnect(this);
        s->abort();
    }
}

bool RegistryStandIn::listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }

// Meaningful after a successful listen(); with port 0 this is how a caller learns which port was
// picked.
QString RegistryStandIn::url() const {
    return QStringLiteral("http://127.0.0.1:") + QString::number(server_.serverPort());
}

// The key is stored in upper case, while plateBody looks up the plate as sent: a row added as
// "12ab34" is found by a request for "12AB34".
void RegistryStandIn::addPlate(const QString& plate, OJson row) {
    // Replaces any "kenteken" the given row already had.
    row["kenteken"] = plate.toUpper().toStdString();
    plates_.insert(plate.toUpper(), std::move(row));
}

void RegistryStandIn::addSamples() {
    // The error fields are left at their defaults, so these VINs come back with code "0".
    addVin(QStringLiteral("WBAFR7C57CC811956"),
           {QStringLiteral("BMW"), QStringLiteral("BMW 535i"), QStringLiteral("2012")});
    addVin(QStringLiteral("1HGCM82633A004352"),
           {QStringLiteral("HONDA"), QStringLiteral("Accord"), QStringLiteral("2003")});
    addVin(QStringLiteral("WVWZZZ1KZ6W123456"),
           {QStringLiteral("VOLKSWAGEN"), QStringLiteral("Golf"), QStringLiteral("2006")});
    addPlate(QStringLiteral("12AB34"), OJson{{"merk", "VOLKSWAGEN"},
                                             {"handelsbenaming", "GOLF"},
                                             {"datum_eerste_toelating", "20150312"},
                                             {"eerste_kleur", "GRIJS"}});
    addPlate(QStringLiteral("XX999X"), OJson{{"merk", "TOYOTA"},
                                             {"handelsbenaming", "TOYOTA YARIS"},
                                             {"datum_eerste_toelating", "20190601"},
                                             {"eerste_kleur", "WIT"}});
}

void RegistryStandIn::accept() {
    // One newConnection signal may stand for several waiting sockets, so the queue is drained.
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // A client that hangs up halfway through its header would otherwise leave its buffer
            // behind.
            buffers_.remove(s);
            s->deleteLater();
        });
    }
}

void RegistryStandIn::read(QTcpSocket* socket) {
    // A request can arrive in pieces, so bytes gather per socket until the blank line that ends
    // the header.
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    if (!buffer.contains("\r\n\r\n")) return;
    const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
    // Ends the life of the `buffer` reference, so the request line is copied out before this.
    buffers_.remove(socket);
    requests_ << QString::fromLatin1(line);
    const QList<QByteArray> parts = line.split(' ');
    // The target is the second word of "GET /path HTTP/1.1". A line without one gives an empty
    // target, which ends as 404.
    answer(socket, parts.size() >= 2 ? parts[1] : QByteArray());
}

void RegistryStandIn::answer(QTcpSocket* socket, const QByteArray& target) {
    // Comes before the path is looked at, so a stalled server answers unknown paths no more than
    // known ones. QPointer turns null by itself once the client's socket is deleted.
    if (mode_ == Mode::stall) {
        stalled_ << QPointer<QTcpSocket>(socket);
        return;
    }
    QByteArray out;
    const qsizetype q = target.indexOf('?');
    const QByteArray path = q < 0 ? target : target.left(q);
    const QByteArray query = q < 0 ? QByteArray() : target.mid(q + 1);
    static const QByteArray vinPath = "/api/vehicles/DecodeVinValuesExtended/";
    static const QByteArray platePath = "/resource/m9d7-ebf2.json";
    // The VIN must be present: the bare prefix counts as an unknown path.
    const bool vin = path.startsWith(vinPath) && path.size() > vinPath.size();
    const bool plate = path == platePath;
    // Unknown paths give 404 in the failure modes too, so a client with a wrong address is not
    // mistaken for one meeting a broken registry.
    if (!vin && !plate) {
        out = reply(404, "Not Found", R"({"message":"no such resource"})");
    } else if (mode_ == Mode::serverError) {
        out = reply(500, "Internal Server Error", R"({"message":"registry unavailable"})");
    } else if (mode_ == Mode::brokenJson) {
        // The status is 200 and the text stops inside a string, so the client gets past its status
        // check and fails in its JSON parser.
        out = reply(200, "OK", vin ? R"({"Count": 1, "Results": [{"Make": "BM)" : R"([{"merk": "VOLKS)");
    } else if (vin) {
        // One path segment: a "/" inside the VIN arrives encoded and is decoded here only.
        const QString segment = QUrl::fromPercentEncoding(path.mid(vinPath.size()));
        out = reply(200, "OK", vinBody(segment));
    } else {
        out = reply(200, "OK", plateBody(query));
    }
    socket->write(out);
    // Closes after the written bytes have gone out, so the reply is not cut short.
    socket->disconnectFromHost();
}

QByteArray RegistryStandIn::vinBody(const QString& vin) const {
    OJson body{
        {"Count", 1}, {"Message", "Results returned successfully"}, {"SearchCriteria", "VIN:" + vin.toStdString()}};
    // This shape has no row at all, unlike an unknown VIN, which still gets one row with empty
    // fields and an error code.
    if (mode_ == Mode::noResults) {
        body["Count"] = 0;
        body["Results"] = OJson::array();
        return QByteArray::fromStdString(body.dump());
    }
    // The lookup ignores case, while the "VIN" field and the search criteria return the text as it
    // was sent.
    const auto it = vins_.constFind(vin.toUpper());
    OJson r = OJson::object();
    if (it == vins_.cend()) {
        r["Make"] = "";
        r["Model"] = "";
        r["ModelYear"] = "";
        r["ErrorCode"] = "1";
        r["ErrorText"] = "1 - Check Digit (9th position) does not calculate properly";
    } else {
        r["Make"] = it->make.toStdString();
        r["Model"] = it->model.toStdString();
        r["ModelYear"] = it->modelYear.toStdString();
        r["ErrorCode"] = it->errorCode.toStdString();
        r["ErrorText"] = it->errorText.toStdString();
    }
    r["VIN"] = vin.toStdString();
    body["Results"] = OJson::array({r});
    return QByteArray::fromStdString(body.dump());
}

// Each way to miss (unknown plate, another form of query, noResults mode) gives an empty array
// with status 200.
QByteArray RegistryStandIn::plateBody(const QByteArray& query) const {
    OJson rows = OJson::array();
    if (mode_ != Mode::noResults) {
        // $where=kenteken='PLATE'
        const QString where =
            QUrlQuery(QString::fromLatin1(query)).queryItemValue(QStringLiteral("$where"), QUrl::FullyDecoded);
        const QString prefix = QStringLiteral("kenteken='");
        if (where.startsWith(prefix) && where.endsWith(QLatin1Char('\''))) {
            // For kenteken='12AB34' the prefix has 10 characters and the whole 17, so 17 - 10 - 1
            // = 6 characters remain: 12AB34.
            const QString plate = where.mid(prefix.size(), where.size() - prefix.size() - 1);
            if (const auto it = plates_.constFind(plate); it != plates_.cend()) rows.push_back(*it);
        }
    }
    return QByteArray::fromStdString(rows.dump());
}

}  // namespace qw::dev
