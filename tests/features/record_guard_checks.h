#pragma once
// A form whose record was deleted elsewhere, as the user goes through it: the question whether
// to keep the input, and what the sheet after it says.
#include "core/translations.h"
#include "support/wait_until.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/ui_test_support.h"

#include <QStringList>
#include <functional>

namespace qw::test {

// Waits for the window's top sheet, lets it open (`settle`), presses its button labelled with
// the translation of `labelKey` and lets the sheet go; false when there is no such button.
inline bool answerTopSheet(QWidget* window, const QString& labelKey, const std::function<void()>& settle) {
    if (!waitUntil([&] {
            BottomSheet* s = topSheet(window);
            return s && !s->isClosing();
        }))
        return false;
    settle();
    BottomSheet* sheet = topSheet(window);
    if (!sheet) return false;
    for (AppButton* b : sheet->findChildren<AppButton*>())
        if (b->label() == translate(labelKey)) {
            mouseClick(b);
            settle();
            return true;
        }
    return false;
}

// The texts of the window's top sheet; none without a sheet.
inline QStringList topSheetTexts(QWidget* window) {
    QStringList texts;
    if (BottomSheet* sheet = topSheet(window))
        for (AppText* t : sheet->findChildren<AppText*>()) texts << t->text();
    return texts;
}

// Waits until an open top sheet shows `text`; the sheet after an answer comes once the work
// behind the answer is done, which a loaded machine can take a while over. Returns the texts
// of the last top sheet seen, so a failure shows what was there instead.
inline bool waitForSheetText(QWidget* window, const QString& text, QStringList* seen = nullptr) {
    QStringList last;
    const bool found = waitUntil([&] {
        BottomSheet* s = topSheet(window);
        last = (s && !s->isClosing()) ? topSheetTexts(window) : QStringList{};
        return last.contains(text);
    });
    if (seen) *seen = last;
    return found;
}

}  // namespace qw::test
