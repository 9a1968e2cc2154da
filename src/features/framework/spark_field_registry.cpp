/*
 * Collects the labels of screen sections as text entries of the form language|place|section|label,
 * keeps them in the preferences and hands them out as fields. Labels wait in pending_ until
 * flushSection files them under their section and arms a delayed save. Entries belong to one
 * language: load, save and currentFields each compare with the current code, and a change of
 * language drops what was collected.
 */
#include "features/framework/spark_field_registry.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timer.h"
#include "search/relevance.h"
#include "settings/settings_service.h"

#include <QSettings>
#include <exception>

namespace qw {

namespace {

std::unique_ptr<SparkFieldRegistry>& slot() {
    static std::unique_ptr<SparkFieldRegistry> registry;
    return registry;
}

}  // namespace

SparkFieldRegistry& SparkFieldRegistry::instance() {
    if (!slot()) slot() = std::make_unique<SparkFieldRegistry>();
    return *slot();
}

// References from an earlier instance() call dangle after this, since the old registry is
// destroyed.
void SparkFieldRegistry::resetInstance(Deps deps) { slot() = std::make_unique<SparkFieldRegistry>(std::move(deps)); }

// The timer is made from deps_, as deps has been moved from by then, so deps_ must be declared
// before timer_.
SparkFieldRegistry::SparkFieldRegistry(Deps deps)
    : deps_(std::move(deps)), timer_((deps_.timers ? *deps_.timers : TimerSource::real()).create()) {}

SparkFieldRegistry::~SparkFieldRegistry() = default;

QString SparkFieldRegistry::language() const { return deps_.language ? deps_.language() : currentLanguageCode(); }

QSettings* SparkFieldRegistry::preferences() const {
    return deps_.preferences ? deps_.preferences() : SettingsService::instance().preferencesStore();
}

void SparkFieldRegistry::recordLabel(const QString& place, const QString& sectionTitle, const QString& label) {
    // At the limit the whole list is dropped, not just the oldest entry, and collecting starts
    // again.
    if (entries_.size() >= kMaxEntries) entries_.clear();
    const QString l = label.trimmed();
    if (l.isEmpty() || l.size() > kMaxLabel || isTranslationKeyShaped(l) || l.contains(u'\n') || l.contains(u'\r'))
        return;
    const QString entry =
        language() + QLatin1Char('|') + place + QLatin1Char('|') + sectionTitle + QLatin1Char('|') + l;
    if (!entries_.contains(entry)) entries_ << entry;
}

void SparkFieldRegistry::scheduleSave() {
    dirty_ = true;
    // A waiting timer is not restarted, so many flushes share one write and a steady stream of
    // them cannot put it off.
    if (saveScheduled_) return;
    saveScheduled_ = true;
    timer_->start(std::chrono::milliseconds(kSaveDelayMs),
                  [this] { detach(save(), nullptr, QStringLiteral("[SparkFieldRegistry] save")); });
}

void SparkFieldRegistry::addPendingLabel(const QString& label) {
    const QString l = label.trimmed();
    if (l.isEmpty() || isTranslationKeyShaped(l)) return;
    pending_ << l;
}

void SparkFieldRegistry::flushSection(const QString& sectionTitle, const QString& place) {
    const QStringList labels = std::exchange(pending_, {});
    // The title is a label too: with code en, place p, title Tax and a pending Rate, this files
    // en|p|Tax|Tax and then en|p|Tax|Rate.
    recordLabel(place, sectionTitle, sectionTitle);
    for (const QString& l : labels) recordLabel(place, sectionTitle, l);
    scheduleSave();
}

QCoro::Task<void> SparkFieldRegistry::load() {
    if (loaded_) co_return;
    loaded_ = true;
    try {
        QSettings* prefs = preferences();
        if (!prefs) throw std::runtime_error("no preference store");
        const QString code = language();
        lastLanguage_ = code;
        // An index stored under another language is discarded instead of being merged.
        if (prefs->value(kLocaleKey).toString() != code) {
            prefs->remove(kIndexKey);
            prefs->setValue(kLocaleKey, code);
            co_return;
        }
        for (const QString& e : prefs->value(kIndexKey).toStringList())
            if (!entries_.contains(e)) entries_ << e;
    } catch (...) {
        debugLog(QStringLiteral("[SparkFieldRegistry] yüklenemedi: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<void> SparkFieldRegistry::save() {
    // Cleared even when there is nothing to write; otherwise scheduleSave would not start the
    // timer again.
    saveScheduled_ = false;
    if (!dirty_) co_return;
    dirty_ = false;
    try {
        QSettings* prefs = preferences();
        if (!prefs) throw std::runtime_error("no preference store");
        const QString code = language();
        const QString head = code + QLatin1Char('|');
        entries_.removeIf([&head](const QString& e) { return !e.startsWith(head); });
        prefs->setValue(kIndexKey, entries_);
        prefs->setValue(kLocaleKey, code);
    } catch (...) {
        debugLog(QStringLiteral("[SparkFieldRegistry] kaydedilemedi: ") + errorText(std::current_exception()));
    }
}

void SparkFieldRegistry::checkLanguage() {
    const QString code = language();
    if (!lastLanguage_) {
        lastLanguage_ = code;
        return;
    }
    if (*lastLanguage_ == code) return;
    lastLanguage_ = code;
    entries_.clear();
    pending_.clear();
    // Saves the emptied list, so that the old language's entries leave the store too.
    scheduleSave();
}

std::vector<SparkFieldRegistry::Field> SparkFieldRegistry::currentFields() {
    // Must come first, so that a switch of language empties the list before it is read.
    checkLanguage();
    const QString code = language();
    std::vector<Field> out;
    for (const QString& entry : entries_) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        if (parts.size() != 4 || parts[0] != code) continue;
        out.push_back({parts[1], parts[2], parts[3]});
    }
    return out;
}

}  // namespace qw
