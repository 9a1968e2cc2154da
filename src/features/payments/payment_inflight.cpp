#include "features/payments/payment_inflight.h"

#include "settings/settings_service.h"

#include <QSettings>

namespace qw {

void clearPaymentInflight(QSettings* preferences) {
    QSettings* store = preferences ? preferences : SettingsService::instance().preferencesStore();
    if (!store) return;
    store->remove(QString::fromLatin1(kPaymentInflightKey));
    store->sync();
}

}  // namespace qw
