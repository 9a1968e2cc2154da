#pragma once
// The choice sheets of the settings screen (formats, tax mode, purchase basis, currency,
// language) with their shared building blocks, and the profile name sheet. A choice is
// stored through the settings service; the sheet closes once it is stored and stays open
// with an error toast when it could not be.
#include "settings/currencies.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class BottomSheet;
struct BoxShadow;

// The primary-blue glow under avatars and editor headers, at the given opacity.
QList<BoxShadow> primaryGlowShadow(double opacity);

// The sheet's head: the icon in a primary-tinted box, the title, the subtitle under it.
QWidget* settingsSheetHeader(const QString& icon, const QString& title, const QString& subtitle = {});
// The leading tile of a choice row: an icon, or a short text (symbol, badge, flag).
QWidget* settingsOptionIcon(const QString& icon, bool selected);
QWidget* settingsOptionText(const QString& text, bool selected);
// One choice row; a chosen one is tinted, its title in the primary colour, with a check mark.
QWidget* settingsOptionTile(QWidget* leading, std::function<void()> onTap, bool selected, const QString& title,
                            const QString& subtitle = {}, int subtitleLines = 1);
// The share of the window a long sheet may take.
double settingsSheetMaxHeight(double share);

struct DateTimeFormatChoice {
    QString datePattern;
    QString timePattern;
    QString nameKey;
    QString example;
};
const QList<DateTimeFormatChoice>& dateTimeFormatChoices();

// The language list of the sheet: code, native name, badge.
struct LanguageChoice {
    QString code;
    QString nativeName;
    QString badge;
};
const QList<LanguageChoice>& languageChoices();

// Each completes when its sheet has closed.
QCoro::Task<void> showDateTimeSheet(QWidget* screen);
QCoro::Task<void> showTaxModeSheet(QWidget* screen);
QCoro::Task<void> showPurchaseBasisSheet(QWidget* screen);
// With a locked currency only a notice is shown. The list comes from the settings service
// unless `loadList` is given.
QCoro::Task<void> showCurrencySheet(QWidget* screen, std::optional<QString> lockedCurrency,
                                    std::function<QCoro::Task<std::vector<CurrencyEntry>>()> loadList = {});
QCoro::Task<void> showLanguageSheet(QWidget* screen);
// Logs a failed settings action as its error line and its trace line.
void logSettingsFailure(const QString& prefix, const QString& error);
// The name sheet: completes with the stored (trimmed) name, or none when it was dismissed.
QCoro::Task<std::optional<QString>> showEditProfileSheet(QWidget* screen, QString currentName);

}  // namespace qw
