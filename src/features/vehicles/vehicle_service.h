#pragma once
// The make and model catalogue installed with the program (suggestions while
// typing, the catalogue's spelling of a make) and the two public registries
// that complete a vehicle: the NHTSA vPIC VIN decoder and the RDW open-data
// register of Dutch plates. Their hosts are program settings.
#include "core/json_fwd.h"
#include "platform/http_get.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace qw {

// Where the registries are; the public services unless the program settings
// (VPIC_BASE_URL, RDW_BASE_URL in the .env file) point elsewhere.
struct VehicleRegistryHosts {
    QString vpic = QStringLiteral("https://vpic.nhtsa.dot.gov");
    QString rdw = QStringLiteral("https://opendata.rdw.nl");
    // The defaults with what the .env values give.
    static VehicleRegistryHosts fromEnv(const QMap<QString, QString>& env);
};

inline constexpr std::chrono::milliseconds kRegistryTimeout{10000};

class VehicleService {
public:
    static VehicleService& instance();
    static void resetInstance();

    // Reads assets/makes.json and assets/models.json once. A failure is
    // logged and leaves the catalogue empty and not loaded.
    void loadLocalData();
    // The catalogue from the two files' texts; false (and empty) when either
    // is no JSON list.
    bool loadFrom(const QByteArray& makes, const QByteArray& models);
    bool loaded() const { return loaded_; }
    int makeCount() const { return int(makes_.size()); }

    // Up to 50 catalogue makes whose folded name holds the folded text, in
    // catalogue order; none while not loaded or for an empty text.
    QStringList suggestMakes(const QString& typed) const;
    // Up to 50 models of the catalogue make whose folded name equals the
    // folded make text, filtered like the makes (an empty typed text keeps
    // them all); none for an unknown make.
    QStringList suggestModels(const QString& make, const QString& typed) const;
    // The catalogue's spelling of the make, else the trimmed input.
    QString canonicalMake(const QString& make) const;
    // (canonical make, model without a leading make): BMW with BMW 3 Series
    // gives (BMW, 3 Series); a model that is only the make stays as it is.
    std::pair<QString, QString> canonicalMakeModel(const QString& make, const QString& model) const;

    // ---- registries ----
    void setRegistryHosts(VehicleRegistryHosts hosts) { hosts_ = std::move(hosts); }
    const VehicleRegistryHosts& registryHosts() const { return hosts_; }
    // The GET the clients send; the platform's plain GET unless replaced.
    void setHttpGetter(HttpGetter getter) { get_ = std::move(getter); }

    // The vPIC request of a VIN: the VIN is one percent-encoded path segment,
    // so no character of it can change the path or start a query.
    static QString vpicUrl(const QString& base, const QString& vin);
    // The RDW request of a plate: only its letters and digits, upper-cased.
    static QString rdwUrl(const QString& base, const QString& plate);
    // The plate as the register knows it: letters and digits, upper-cased.
    static QString rdwPlate(const QString& plate);

    // {"Make", "Model", "ModelYear"} of the first result (each text or null);
    // none for a status other than 200 or no results. A result's error code
    // other than "0" is only logged. Time-outs and network failures throw.
    QCoro::Task<std::optional<Json>> decodeVinOnline(QString vin,
                                                     std::chrono::milliseconds timeout = kRegistryTimeout) const;
    // {"datum_eerste_toelating", "merk", "handelsbenaming", "eerste_kleur"}
    // of the first row; none for an empty plate, no row or any failure
    // (logged). Never throws.
    QCoro::Task<std::optional<Json>> lookupDutchPlate(QString plate,
                                                      std::chrono::milliseconds timeout = kRegistryTimeout) const;

private:
    struct MakeRow {
        QString id;
        QString name;
        QString folded;
    };
    struct ModelRow {
        QString name;
        QString folded;
    };
    const MakeRow* findMake(const QString& folded) const;
    void clear();

    std::vector<MakeRow> makes_;
    QHash<QString, std::vector<ModelRow>> modelsByMake_;
    bool loaded_ = false;
    VehicleRegistryHosts hosts_;
    HttpGetter get_;
};

}  // namespace qw
