#pragma once
// What a test reads of the texts on screen.
#include "ui/display/app_text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

namespace qw::test {

// The texts of the AppTexts on screen under `root`, in the order they were made; none while
// `root` is hidden. Pieces a rebuild let go of are gone first.
inline QStringList shownTexts(const QWidget* root) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList out;
    for (const AppText* t : root->findChildren<AppText*>())
        if (t->isVisible()) out << t->text();
    return out;
}

}  // namespace qw::test
