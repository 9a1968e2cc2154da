#pragma once
// The two clients of the "vehicle-keys" function: records for a vehicle
// (VehicleKeyInfo) and the texts of the catalogue tokens inside them in the
// app language (VehicleKeyText). Neither stores anything locally.
#include "core/errors.h"
#include "core/json.h"
#include "features/vehicle_keys/vehicle_key_record.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qw {

class BackendClient;

// A reply of "vehicle-keys" that is not what the program can read.
class KeyBaseReplyError : public AppException {
public:
    explicit KeyBaseReplyError(QString text) : AppException(std::move(text)) {}
};

class VehicleKeyInfo {
public:
    static VehicleKeyInfo& instance();
    // The records of the function for the folded make and model, in reply
    // order; with a year only those whose years hold it (an open end counts
    // as 9999). An empty make or model asks nothing.
    QCoro::Task<std::vector<Json>> lookup(QString make, QString model, std::optional<int> year);

    // The backend it asks (the process-wide client when none is set).
    void setClient(BackendClient* client) { client_ = client; }

private:
    BackendClient* client() const;
    BackendClient* client_ = nullptr;
};

// Whether a record's years hold a vehicle year.
bool keyRecordMatchesYear(const Json& record, int year);

class VehicleKeyText {
public:
    static VehicleKeyText& instance();
    // Tests start from an empty cache.
    static void resetInstance();

    // The 28 text languages; any other code is "en". A change drops the
    // texts and asked tokens of the previous language (English stays).
    void setLanguage(const QString& code);
    const QString& language() const { return language_; }
    // Asks for the texts of every token in the records not asked for yet in
    // that language, 200 to a call. A failing call fails the fetch; the
    // calls before it stay cached.
    QCoro::Task<void> fetchTexts(std::vector<Json> records, QString language);
    std::optional<QString> textFor(const std::optional<QString>& token) const;
    // The texts of a token list, tokens without one dropped.
    QStringList textsFor(const QStringList& tokens) const;

    void setClient(BackendClient* client) { client_ = client; }

private:
    BackendClient* client() const;
    BackendClient* client_ = nullptr;
    QString language_ = QStringLiteral("en");
    QHash<QString, QString> texts_;
    QHash<QString, QString> english_;
    QSet<QString> requested_;
};

// Every token in the values of the records, depth first, each once, in first-seen order.
QStringList collectKeyTextTokens(const std::vector<Json>& records);
inline constexpr int kKeyTextBatch = 200;

// The key helper's load: records for the vehicle, then their texts; either failing fails it.
QCoro::Task<std::vector<VehicleKeyRecord>> loadKeyRecords(QString make, QString model, std::optional<int> year,
                                                          QString language);

}  // namespace qw
