/*
 * Turns a local jobs row into a Job at three depths, and stored job titles into display text.
 * jobFromRow builds on jobFromRowForList and then parses the JSON columns, while jobFromRowLight
 * copies its own smaller set of fields. The title functions stack the same way: jobFileLabel calls
 * jobFileDisplayName, which calls jobTitleLabel. They take an optional translator, and an empty
 * one falls back to the app's own translate. The quick title functions read or watch one list
 * setting and filter a given list by the modules that are on.
 */
#include "features/records/job_row.h"

#include "core/stored_file_name.h"
#include "core/translations.h"
#include "features/records/feature_repo.h"
#include "settings/app_modules.h"
#include "settings/settings_service.h"

namespace qw {

namespace {

// The words are lower case and contains() is case-sensitive, so callers lower-case a title before
// looking it up here.
const QStringList& plainTypeWords() {
    static const QStringList words = {QStringLiteral("quick"), QStringLiteral("scheduled"), QStringLiteral("recurring"),
                                      QStringLiteral("project")};
    return words;
}

// Older rows kept a missing vehicle or property as the text "null".
QString placeLabel(const std::optional<QString>& stored) {
    // Trimming serves only the test: a label that counts is returned with its outer spaces, and a
    // missing one takes the same path as "".
    const QString text = stored.value_or(QString());
    return jobPlaceLabelCounts(text) ? text : QString();
}

}  // namespace

// The whole trimmed text must be the word: " NULL " does not count, while "Nullarbor Rd" does.
bool jobPlaceLabelCounts(const QString& label) {
    const QString t = label.trimmed();
    return !t.isEmpty() && t.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0;
}

Job jobFromRowForList(const JobsTableData& r) {
    Job j;
    j.id = r.id;
    j.recordNo = r.recordNo;
    j.userId = r.userId;
    j.title = r.title;
    j.description = r.description.value_or(QString());
    // The job status table is keyed by upper-case words and looked up exactly, so a row stored as
    // "done" has to become "DONE" here.
    j.status = r.status.toUpper();
    j.unit = r.unit;
    j.clientId = r.clientId;
    j.clientName = r.clientName.value_or(QString());
    j.vehicleId = r.vehicleId;
    j.vehicleInfo = placeLabel(r.vehicleInfo);
    j.propertyId = r.propertyId;
    j.propertyInfo = placeLabel(r.propertyInfo);
    j.price = r.price.value_or(0);
    j.cost = r.cost.value_or(0);
    j.manualCost = r.manualCost;
    j.manualCostTaxRate = r.manualCostTaxRate;
    j.taxDeductible = r.taxDeductible;
    j.taxRate = r.taxRate.value_or(0);
    j.taxAmount = r.taxAmount.value_or(0);
    j.taxMode = r.taxMode;
    j.paymentMethod = r.paymentMethod.value_or(QString());
    j.scheduledDate = storedTime(r.scheduledDate);
    j.completedDate = storedTime(r.completedDate);
    j.notes = r.notes.value_or(QString());
    j.signatureUrl = r.signatureUrl.value_or(QString());
    j.signedAt = storedTime(r.signedAt);
    j.refundedAt = storedTime(r.refundedAt);
    j.refundedAmount = r.refundedAmount;
    j.refundedTax = r.refundedTax;
    // An unreadable creation date becomes the time of this read, so it can differ from one read to
    // the next; the other dates have no such fallback.
    j.createdAt = storedTimeOrNow(r.createdAt);
    j.updatedAt = storedTime(r.updatedAt);
    return j;
}

// A plain column belongs in jobFromRowForList, from which it also arrives here; only columns that
// need parsing are added below.
Job jobFromRow(const JobsTableData& r) {
    Job j = jobFromRowForList(r);
    j.usedItems = usedItemsFromText(r.usedItems);
    j.deductedAmounts = deductedAmountsFromText(r.deductedAmounts);
    j.images = textListFromJson(r.images);
    j.pdfs = textListFromJson(r.pdfs);
    return j;
}

// This copy does not go through jobFromRowForList: a new column must be added here too, or the
// field keeps the default of Job. Status and place labels are taken as stored, without
// upper-casing or the "null" filter.
Job jobFromRowLight(const JobsTableData& r) {
    Job j;
    j.id = r.id;
    j.userId = r.userId;
    j.title = r.title;
    j.description = r.description.value_or(QString());
    j.status = r.status;
    j.unit = r.unit;
    j.clientId = r.clientId;
    j.clientName = r.clientName.value_or(QString());
    j.vehicleId = r.vehicleId;
    j.vehicleInfo = r.vehicleInfo.value_or(QString());
    j.propertyId = r.propertyId;
    j.propertyInfo = r.propertyInfo.value_or(QString());
    j.price = r.price.value_or(0);
    j.cost = r.cost.value_or(0);
    j.manualCost = r.manualCost;
    j.taxDeductible = r.taxDeductible;
    j.taxRate = r.taxRate.value_or(0);
    j.taxAmount = r.taxAmount.value_or(0);
    j.paymentMethod = r.paymentMethod.value_or(QString());
    j.scheduledDate = storedTime(r.scheduledDate);
    j.completedDate = storedTime(r.completedDate);
    j.notes = r.notes.value_or(QString());
    j.createdAt = storedTimeOrNow(r.createdAt);
    j.updatedAt = storedTime(r.updatedAt);
    return j;
}

// Only a missing or zero-length value is unknown; a value of spaces goes on to jobTitleLabel and
// comes back as it is.
QString labelOrUnknown(const std::optional<QString>& value, const std::function<QString(const QString&)>& translate) {
    if (!value || value->isEmpty())
        return translate ? translate(QStringLiteral("common.unknown"))
                         : qw::translate(QStringLiteral("common.unknown"));
    return jobTitleLabel(*value, translate);
}

QString jobTitleLabel(const QString& title, const std::function<QString(const QString&)>& translate) {
    // The parameter hides the function of the same name, hence the qualified call. An empty
    // std::function throws when called, so it is tested first. The code below takes a result equal
    // to the key as "no translation".
    auto t = [&translate](const QString& key) { return translate ? translate(key) : qw::translate(key); };
    if (title.isEmpty()) return title;
    // Tested first, so text the user typed is never translated: "custom_jobs.x" shows "jobs.x".
    // The 7 is the length of the prefix, as are 12 and 5 further down.
    if (title.startsWith(QLatin1String("custom_"))) return title.mid(7);
    if (title.startsWith(QLatin1String("quick_title_"))) {
        const QString key = QStringLiteral("jobs.") + title;
        const QString text = t(key);
        // "quick_title_rekeying" is looked up as "jobs.quick_title_rekeying"; without a
        // translation it shows "rekeying".
        return text != key ? text : title.mid(12);
    }
    if (title.startsWith(QLatin1String("jobs."))) {
        const QString text = t(title);
        if (text != title) return text;
        const QString rest = title.mid(5);
        // Second try for a type word: if "jobs.Quick" has no text, "jobs.type_quick" is looked up,
        // and if that fails too, "Quick" is shown in its stored case.
        if (plainTypeWords().contains(rest.toLower())) {
            const QString key = QStringLiteral("jobs.type_") + rest.toLower();
            const QString typed = t(key);
            return typed != key ? typed : rest;
        }
        return rest;
    }
    // A bare word such as "Project" is translated through "jobs.type_project"; other plain text is
    // shown unchanged.
    if (plainTypeWords().contains(title.toLower())) {
        const QString key = QStringLiteral("jobs.type_") + title.toLower();
        const QString typed = t(key);
        if (typed != key) return typed;
    }
    return title;
}

QString jobFileDisplayName(const QString& title, const QString& jobId,
                           const std::function<QString(const QString&)>& translate) {
    // The label can be empty even for a title that is set, such as "custom_" alone, and the name
    // is then just the suffix. The joining space is added only when both halves exist.
    const QString label = jobTitleLabel(title, translate).trimmed();
    const QString suffix = shortIdSuffix(jobId);
    if (label.isEmpty()) return suffix;
    return suffix.isEmpty() ? label : label + QLatin1Char(' ') + suffix;
}

QString jobFileLabel(const QString& title, const QString& jobId,
                     const std::function<QString(const QString&)>& translate) {
    const QString label = jobFileDisplayName(title, jobId, translate);
    return label.isEmpty() ? QStringLiteral("job") : label;
}

// Uses the same setting key as watchQuickJobTitles; the two must change together, or a screen
// would watch another list than it reads.
QStringList quickJobTitlesFrom(const SettingsService& settings) {
    return settings.listSetting(QStringLiteral("quick_job_titles"));
}

std::unique_ptr<SettingFeed> watchQuickJobTitles(SettingsService& settings,
                                                 std::function<void(const QStringList&)> onTitles) {
    return settings.watchListSetting(QStringLiteral("quick_job_titles"), std::move(onTitles));
}

bool quickTitleAllowed(const QString& title, const std::function<bool(const QString&)>& moduleOn) {
    // A given moduleOn replaces the app's switches entirely; AppModules is asked only when none is
    // passed.
    const auto on = [&](const char* module) {
        const QString id = QString::fromLatin1(module);
        return moduleOn ? moduleOn(id) : AppModules::instance().isEnabled(id);
    };
    if (title == QLatin1String("quick_title_car_programming")) return on("vehicles");
    if (title == QLatin1String("quick_title_lock_installation") || title == QLatin1String("quick_title_lock_repair") ||
        title == QLatin1String("quick_title_rekeying"))
        return on("properties");
    // Titles are compared in their exact stored form, so custom titles and other built-in ones
    // depend on no module.
    return true;
}

// The chosen title skips the module check, so a job keeps its title after the module is switched
// off. It is matched within the list and not added to it; order and duplicates stay as given.
QStringList offeredQuickTitles(const QStringList& titles, const std::optional<QString>& chosen,
                               const std::function<bool(const QString&)>& moduleOn) {
    QStringList out;
    for (const QString& title : titles)
        if ((chosen && title == *chosen) || quickTitleAllowed(title, moduleOn)) out << title;
    return out;
}

}  // namespace qw
