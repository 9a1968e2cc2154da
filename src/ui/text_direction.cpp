/*
 * Sets the application's layout direction from the current language code, once at the call and
 * again on each language change.
 */
#include "ui/text_direction.h"

#include <QGuiApplication>

#include "core/languages.h"
#include "core/translations.h"

namespace qw {
namespace {

void applyDirection(const QString& code) {
    const Qt::LayoutDirection direction = isRightToLeftLanguage(code) ? Qt::RightToLeft : Qt::LeftToRight;
    // Sets the direction only when it differs, so switching between two left-to-right languages
    // leaves the application's layout alone.
    if (QGuiApplication::layoutDirection() != direction) QGuiApplication::setLayoutDirection(direction);
}

}  // namespace

void followLanguageDirection() {
    static bool following = false;
    if (!following) {
        following = true;
        QObject::connect(&Translations::instance(), &Translations::languageChanged, qApp,
                         [](const QString& code) { applyDirection(code); });
    }
    applyDirection(Translations::instance().currentLanguage());
}

}  // namespace qw
