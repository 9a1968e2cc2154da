#pragma once
// The dates lists, chips and filters show: the user's date pattern with a
// two-digit year, the same with the time, a same-day test, and the notifier
// that tells screens to redraw when a formatting setting or the theme changes.
#include "core/timestamps.h"

#include <QObject>
#include <QString>

namespace qw {

class SettingsService;
class ThemeService;

// The user's date pattern: the setting "date_format", "dd/MM/yyyy" when unset.
QString userDateFormat();
// The user's date pattern with every "yyyy" cut to "yy".
QString shortDatePattern(const QString& datePattern);
// The date in the user's short pattern, from the value's own fields (a UTC
// instant shows its UTC day): callers pass local times where the local day is meant.
QString formatShortDate(const Instant& value);
// The short date, a space and the time in the user's time format.
QString shortDateTimeText(const Instant& value);
// Same year, month and day, each read in its own value's zone.
bool isSameDay(const Instant& a, const Instant& b);

// Tells watching screens to redraw: always when the theme changes, and when
// a settings change alters any of the twelve values that shape money, tax
// and date texts (other settings changes stay silent). One app-wide instance.
class FormatSettingsNotifier : public QObject {
    Q_OBJECT
public:
    static FormatSettingsNotifier& instance();
    // Follows the given services (the process-wide ones for instance()).
    FormatSettingsNotifier(ThemeService& theme, SettingsService& settings);
    // The twelve values joined by "|": the document settings' currency code,
    // symbol and position, decimal and thousands separators, decimal places,
    // percent position and tax label, then the date format, time format, tax
    // mode and purchase basis.
    static QString currentSignature();
    const QString& signature() const { return signature_; }

signals:
    void changed();

private:
    void settingsChanged();
    QString signature_;
};

}  // namespace qw
