/*
 * Builds date and time texts from an Instant and the user's settings, and relays theme and
 * settings changes to whoever shows such texts. The value's own fields go unchanged into a
 * QDateTime, which QLocale formats with the user's pattern. The notifier keeps the last joined
 * settings string and compares it with a fresh one to decide whether a settings change is passed
 * on.
 */
#include "ui/date_helpers.h"

#include "settings/settings_service.h"
#include "ui/date_picker.h"
#include "ui/theme_service.h"

#include <QLocale>

namespace qw {

namespace {

// The value's own wall clock, with no zone conversion on formatting.
QDateTime wallClockOf(const Instant& value) {
    // QTime holds milliseconds, so the microseconds are cut down: 123456 becomes 123.
    const Instant::Fields f = value.fields();
    return QDateTime(QDate(int(f.year), f.month, f.day), QTime(f.hour, f.minute, f.second, f.microsecond / 1000));
}

}  // namespace

QString userDateFormat() {
    const QString f = SettingsService::instance().dateFormat();
    return f.isEmpty() ? QStringLiteral("dd/MM/yyyy") : f;
}

QString shortDatePattern(const QString& datePattern) {
    // QString::replace works in place, hence the copy: "dd/MM/yyyy" gives "dd/MM/yy".
    QString p = datePattern;
    return p.replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
}

QString formatShortDate(const Instant& value) {
    return QLocale().toString(wallClockOf(value), shortDatePattern(userDateFormat()));
}

QString shortDateTimeText(const Instant& value) {
    const QDateTime wall = wallClockOf(value);
    return QLocale().toString(wall, shortDatePattern(userDateFormat())) + QLatin1Char(' ') +
           QLocale().toString(wall.time(), toQtTimePattern(userTimeFormat()));
}

bool isSameDay(const Instant& a, const Instant& b) {
    const Instant::Fields x = a.fields();
    const Instant::Fields y = b.fields();
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

FormatSettingsNotifier& FormatSettingsNotifier::instance() {
    // Built at the first call and never deleted, so it is not torn down among the other statics at
    // exit.
    static FormatSettingsNotifier* notifier =
        new FormatSettingsNotifier(ThemeService::instance(), SettingsService::instance());
    return *notifier;
}

FormatSettingsNotifier::FormatSettingsNotifier(ThemeService& theme, SettingsService& settings)
    : signature_(currentSignature()) {
    connect(&theme, &ThemeService::changed, this, &FormatSettingsNotifier::changed);
    connect(&settings, &SettingsService::changed, this, &FormatSettingsNotifier::settingsChanged);
}

void FormatSettingsNotifier::settingsChanged() {
    const QString next = currentSignature();
    if (next == signature_) return;
    // Stored before the signal, so a slot that reads signature() already gets the new value.
    signature_ = next;
    emit changed();
}

QString FormatSettingsNotifier::currentSignature() {
    const SettingsService& s = SettingsService::instance();
    const InvoiceSettings d = s.invoiceSettings();
    return QStringList{d.currencyCode,     d.currencySymbol,     d.currencyPosition,
                       d.decimalSeparator, d.thousandsSeparator, QString::number(d.decimalPlaces),
                       d.percentPosition,  d.taxLabel,           s.dateFormat(),
                       s.timeFormat(),     s.taxMode(),          s.purchaseBasis()}
        .join(QLatin1Char('|'));
}

}  // namespace qw
