#pragma once
// The job model read from a local jobs row, and the display of stored job titles.
#include "core/job.h"
#include "data/tables/jobs_table.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class SettingFeed;
class SettingsService;

// A vehicle or property label that counts: not blank, and not the word "null" in any case.
bool jobPlaceLabelCounts(const QString& label);

// Never fails on column content: unreadable JSON gives empty values, an
// unreadable date none (created_at: the current time); the status is upper-cased;
// a vehicle or property label that does not count reads as none.
Job jobFromRow(const JobsTableData& row);
// jobFromRow without what is kept as JSON (used stock, deductions, photos and
// files): a list never shows those, and parsing them was most of its read.
// The whole job comes from getJob or watchJob when one is opened.
Job jobFromRowForList(const JobsTableData& row);
// The light form listed under a property: no used stock, deductions, files,
// signature or refund, and always the "exclusive" tax mode.
Job jobFromRowLight(const JobsTableData& row);

// The display text of a stored title ("custom_...", "quick_title_...",
// "jobs.<key>" or plain text); translate defaults to the current language.
QString jobTitleLabel(const QString& title, const std::function<QString(const QString&)>& translate = {});
// "common.unknown" translated for none or "", else the job title label of the value.
QString labelOrUnknown(const std::optional<QString>& value,
                       const std::function<QString(const QString&)>& translate = {});

// The display name of a job's stored files: the title's label and the short id
// suffix ("job" when both are empty).
QString jobFileLabel(const QString& title, const QString& jobId,
                     const std::function<QString(const QString&)>& translate = {});
// The job form's variant: empty when both are empty, so the slug's own
// fallback word applies.
QString jobFileDisplayName(const QString& title, const QString& jobId,
                           const std::function<QString(const QString&)>& translate = {});

// The user's quick job titles, or the built-in list when the setting is missing.
QStringList quickJobTitlesFrom(const SettingsService& settings);
// Delivers quickJobTitlesFrom at once and after every settings change, until
// the feed is destroyed or the user signs out.
std::unique_ptr<SettingFeed> watchQuickJobTitles(SettingsService& settings,
                                                 std::function<void(const QStringList&)> onTitles);
// Whether the form may offer a built-in title: the car one needs the vehicles
// module, the lock and rekeying ones the properties module. `moduleOn`
// defaults to the app's module switches.
bool quickTitleAllowed(const QString& title, const std::function<bool(const QString&)>& moduleOn = {});
// The titles the form offers, in the list's order: the chosen one always.
QStringList offeredQuickTitles(const QStringList& titles, const std::optional<QString>& chosen,
                               const std::function<bool(const QString&)>& moduleOn = {});

}  // namespace qw
