// The settings list editor sheets, the phone-code sheet and the account deletion sheet over the built-in lists (nobody is
// signed in, so every list shows its defaults).
#include "gallery_shots.h"

#include "app/settings/account_deletion.h"
#include "app/settings/list_editors.h"
#include "core/async.h"
#include "core/translations.h"
#include "ui/app_button.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>

namespace {

using namespace qw;

// Opens the editor over the host and returns the host itself, so the picture shows the whole
// window with the sheet on top. Because that is the gallery window, main closes the sheet
// afterwards but does not delete the widget.
QWidget* openSection(QWidget* host, const char* section) {
    openListEditorForSection(host, QString::fromLatin1(section));
    return host;
}

gallery::GalleryShotRegistration makes(QStringLiteral("settings-list-vehicle-makes"),
                                       [](QWidget* host) { return openSection(host, "vehicleMakes"); });
gallery::GalleryShotRegistration categories(QStringLiteral("settings-list-categories"),
                                            [](QWidget* host) { return openSection(host, "categories"); });
gallery::GalleryShotRegistration taxRates(QStringLiteral("settings-list-tax-rates"),
                                          [](QWidget* host) { return openSection(host, "taxRates"); });
gallery::GalleryShotRegistration quickTitles(QStringLiteral("settings-list-quick-titles"),
                                             [](QWidget* host) { return openSection(host, "quickTitles"); });
// The sheet is started as a detached task, so the lambda returns while the sheet is still open and
// can be photographed. Returning the host has the same effect as in openSection().
gallery::GalleryShotRegistration phone(QStringLiteral("settings-sheet-phone-code"), [](QWidget* host) {
    detach(showPhoneCodeSheet(host), host, QStringLiteral("[Gallery]"));
    return host;
});

}  // namespace

namespace {

using namespace qw;

// The deletion sheet's first step, and its second after the danger button.
QWidget* openDeletion(QWidget* host, bool passwordStep) {
    // Opens the sheet without waiting for its result; the second step below relies on control
    // coming back here while the sheet is up.
    detach(showDeleteAccountSheet(host), host, QStringLiteral("[Gallery]"));
    // The click waits for the next pass of the event loop, after this function has returned and
    // the sheet has been started. The host is the timer's context, so the click is dropped if the
    // host is destroyed first.
    if (passwordStep)
        QTimer::singleShot(0, host, [host] {
            // The search covers the whole window, as the sheet need not be a child of the host.
            // The button is recognised by its translated label, so this works in whichever
            // language the gallery runs.
            for (AppButton* b : host->window()->findChildren<AppButton*>())
                if (b->label() == translate(QStringLiteral("settings.delete_permanently"))) {
                    // A click needs a press and a release over the same button. The point 5, 5 is
                    // given in the button's own coordinates and again as a global position, so
                    // both describe the same spot.
                    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)),
                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                    // sendEvent delivers before it returns, which is why the event may live on the
                    // stack.
                    QCoreApplication::sendEvent(b, &press);
                    // The release names the left button as the cause but reports no button as
                    // still held, as a real mouse would.
                    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)),
                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                    QCoreApplication::sendEvent(b, &release);
                }
        });
    return host;
}

gallery::GalleryShotRegistration deletionWarning(QStringLiteral("settings-delete-account-step1"),
                                                 [](QWidget* host) { return openDeletion(host, false); });
gallery::GalleryShotRegistration deletionPassword(QStringLiteral("settings-delete-account-step2"),
                                                  [](QWidget* host) { return openDeletion(host, true); });

}  // namespace
