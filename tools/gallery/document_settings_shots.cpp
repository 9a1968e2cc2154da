// The document settings' logo source sheet (an image file or a web address).
#include "gallery_shots.h"

#include "core/async.h"
#include "features/invoices/settings/invoice_settings_screen.h"

namespace {

using namespace qw;

QCoro::Task<void> logoSource(QWidget* host) { co_await chooseLogoSource(host); }

gallery::GalleryShotRegistration logoSheet(QStringLiteral("document-settings-logo-source"), [](QWidget* host) {
    detach(logoSource(host), host, QStringLiteral("[Gallery]"));
    return host;
});

}  // namespace
