/*
 * Collects the row titles shown on the settings screen so that the search can index them. Labels
 * are filtered and stored with the language they were shown in, and reading returns those of the
 * current language only. Reindex requests made in one burst are folded into a single signal from
 * the event loop.
 */
#include "settings/settings_search_labels.h"

#include "core/translations.h"

#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace qw {

namespace {
std::unique_ptr<SettingsSearchLabels>& slot() {
    static std::unique_ptr<SettingsSearchLabels> holder;
    return holder;
}
}  // namespace

SettingsSearchLabels& SettingsSearchLabels::instance() {
    if (!slot()) slot().reset(new SettingsSearchLabels());
    return *slot();
}

void SettingsSearchLabels::resetInstance() { slot().reset(); }

void SettingsSearchLabels::record(const QString& place, const QString& section, const QString& label) {
    if (int(entries_.size()) >= kCapacity) entries_.clear();
    // Requires at least one dot: "settings.tax_title" counts as an untranslated key and is
    // skipped, while "tax" or "Tax rates" is kept.
    static const QRegularExpression keyShape(QStringLiteral("^[a-z][a-z0-9_]*(\\.[a-z0-9_]+)+$"));
    const QString text = label.trimmed();
    if (text.isEmpty() || text.size() > kMaxLabelLength || text.contains(QLatin1Char('\n')) ||
        keyShape.match(text).hasMatch())
        return;
    SettingsSearchLabel entry{currentLanguage(), place, section, text};
    if (std::find(entries_.begin(), entries_.end(), entry) == entries_.end()) entries_.push_back(std::move(entry));
}

void SettingsSearchLabels::scheduleReindex() {
    if (reindexScheduled_) return;
    reindexScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so a listener that records more labels can schedule another
        // round.
        reindexScheduled_ = false;
        emit reindexDue();
    });
}

std::vector<SettingsSearchLabel> SettingsSearchLabels::entries() const {
    const QString language = currentLanguage();
    std::vector<SettingsSearchLabel> out;
    for (const SettingsSearchLabel& e : entries_)
        if (e.language == language) out.push_back(e);
    return out;
}

}  // namespace qw
