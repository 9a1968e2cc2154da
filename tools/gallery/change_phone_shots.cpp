// The change-phone dialog of the phone verification screen, with a new number typed in.
#include "gallery_shots.h"

#include "app/auth/phone_verification_screen.h"
#include "core/async.h"
#include "ui/inputs/phone_number_field.h"

#include <QLineEdit>

namespace {

using namespace qw;

gallery::GalleryShotRegistration changePhone(QStringLiteral("change-phone-dialog"), [](QWidget* host) -> QWidget* {
    detach(ChangePhoneDialog::open(host, QStringLiteral("+447700900123"), QStringLiteral("help@quillworth.example")),
           host, QStringLiteral("Gallery"));
    if (auto* dialog = host->findChild<ChangePhoneDialog*>())
        dialog->phoneField()->input()->setText(QStringLiteral("7700 900456"));
    return host;
});

}  // namespace
