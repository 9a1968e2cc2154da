#pragma once
// The labels of the settings screen's rows, for the global search: one entry per row with the
// place a hit opens ("settings:" and the row's section id), the card's title and the row's
// title, as shown. Recording the same entry again keeps one; the list is emptied when it
// would pass its capacity, and the entries of another language are dropped.
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace qw {

struct SettingsSearchLabel {
    QString language;
    QString place;
    QString section;
    QString label;
    bool operator==(const SettingsSearchLabel&) const = default;
};

class SettingsSearchLabels : public QObject {
    Q_OBJECT
public:
    static constexpr int kCapacity = 800;
    static constexpr int kMaxLabelLength = 80;

    static SettingsSearchLabels& instance();
    static void resetInstance();

    // Ignores a label that is blank after trimming, longer than 80, holds a line break or
    // looks like an untranslated key.
    void record(const QString& place, const QString& section, const QString& label);
    // Says once, after a burst of records, that the entries changed.
    void scheduleReindex();
    // The entries of the current language, in the order first recorded.
    std::vector<SettingsSearchLabel> entries() const;

signals:
    void reindexDue();

private:
    SettingsSearchLabels() = default;
    std::vector<SettingsSearchLabel> entries_;
    bool reindexScheduled_ = false;
};

}  // namespace qw
