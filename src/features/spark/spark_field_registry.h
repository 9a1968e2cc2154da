#pragma once
// The field labels the settings screens showed, kept so that the search overlay finds one
// setting by the text the user saw. Entries belong to one language; they are saved two
// seconds after a change and loaded again at the next start.
#include "features/records/spark_target.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSettings;

namespace qw {

class Timer;
class TimerSource;

struct SparkFieldRegistryDeps {
    // The device preferences; the settings service's when unset.
    std::function<QSettings*()> preferences;
    // The current language code; the settings service's when unset.
    std::function<QString()> language;
    // Whether a place's module is on (SparkCommands::isRouteEnabled when unset).
    std::function<bool(const QString& place)> placeEnabled;
    TimerSource* timers = nullptr;
};

class SparkFieldRegistry {
public:
    static constexpr int kMaxEntries = 800;
    static constexpr int kMaxLabel = 80;
    static constexpr int kSaveDelayMs = 2000;
    static inline const QString kIndexKey = QStringLiteral("spark_field_index_v3");
    static inline const QString kLocaleKey = QStringLiteral("spark_field_index_locale");

    using Deps = SparkFieldRegistryDeps;

    static SparkFieldRegistry& instance();
    // Tests: a fresh registry with these dependencies (the default ones when empty).
    static void resetInstance(Deps deps = {});

    explicit SparkFieldRegistry(Deps deps = {});
    ~SparkFieldRegistry();

    void recordLabel(const QString& place, const QString& sectionTitle, const QString& label);
    void scheduleSave();
    void addPendingLabel(const QString& label);
    void flushSection(const QString& sectionTitle, const QString& place);
    QCoro::Task<void> load();
    QCoro::Task<void> save();
    void checkLanguage();
    std::vector<SparkTarget> search(const QString& query);

    const QStringList& entries() const { return entries_; }
    bool saveScheduled() const { return saveScheduled_; }

private:
    QString language() const;
    QSettings* preferences() const;

    Deps deps_;
    QStringList entries_;
    QStringList pending_;
    bool dirty_ = false;
    bool saveScheduled_ = false;
    bool loaded_ = false;
    std::optional<QString> lastLanguage_;
    std::unique_ptr<Timer> timer_;
};

}  // namespace qw
