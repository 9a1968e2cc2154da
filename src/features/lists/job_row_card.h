#pragma once
// One job as a row of a list: the rich card of the jobs lists (JobRowCard), the slim card of
// the job histories of vehicles and properties (JobListCard), and the tile of the job step
// of the quick invoice (CompactJobTile). They hold no state: they show what they are given
// and report taps to their owner.
#include "core/job.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class MarqueeText;
class StatusPill;

// What a job's row card shows, worked out against the local day `today`.
struct JobRowCardFacts {
    bool overdue = false;
    bool scheduledToday = false;
    // "jobs.today", the short date, or "common.no_date" (translated).
    QString dateText;
    // The badge: its text, colour and icon ("" for the status badge).
    QString badgeText;
    QColor badgeColor;
    QString badgeIcon;
    QString clientText;
    // The vehicle or property of the date row, with its icon; both empty when neither counts.
    QString placeText;
    QString placeIcon;
    QColor accent;
    bool emphasis = false;
};
JobRowCardFacts jobRowCardFacts(const Job& job, const QDate& today);

class JobRowCard : public QWidget {
    Q_OBJECT
public:
    // `today` is the local date when unset (tests pass a fixed one).
    JobRowCard(Job job, std::function<void()> onTap, std::function<void()> onLongPress = {},
               std::optional<QDate> today = std::nullopt, QWidget* parent = nullptr);
    const Job& job() const { return job_; }
    const JobRowCardFacts& facts() const { return facts_; }

private:
    Job job_;
    JobRowCardFacts facts_;
};

class JobListCard : public QWidget {
    Q_OBJECT
public:
    // Without a tap callback the card ignores taps; the unit badge shows only when asked
    // for and the job has a unit.
    JobListCard(Job job, std::function<void()> onTap, bool showUnit, QWidget* parent = nullptr);
    const Job& job() const { return job_; }
    // The unit badge, or null.
    StatusPill* unitBadge() const { return unit_; }

private:
    Job job_;
    StatusPill* unit_ = nullptr;
};

// The main line and the second line (empty when there is none) of a compact tile's row map
// ("title", "client_name").
struct CompactJobLines {
    QString main;
    QString second;
};
CompactJobLines compactJobLines(const QString& title, const QString& clientName);

class CompactJobTile : public QWidget {
    Q_OBJECT
public:
    CompactJobTile(const QVariantMap& row, std::function<void()> onTap, QWidget* parent = nullptr);
    const CompactJobLines& lines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CompactJobLines lines_;
    std::function<void()> onTap_;
};

}  // namespace qw
