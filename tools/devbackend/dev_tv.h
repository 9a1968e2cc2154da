#pragma once
// The TV side of the stand-in: the displays, slides, slide templates and shop status tables,
// the slide reorder procedure, and pairing: a TV registers the code it shows with an expiry
// (what a TV does through its own channel), and a signed-in user claims it once.
#include "dev_rest.h"

#include <QString>

namespace qw::dev {

class DevBackend;

// Registers tv_displays, tv_slides, tv_slide_templates, shop_status (one row per user),
// tv_pairing_codes (service only) and the procedures reorder_tv_slides(p_slide_ids) and
// tv_claim_pairing_code(p_code, p_display_name).
void registerTvTables(DevBackend& backend);

// What a TV does when it shows a code: the code (upper case, letters and digits) may be claimed
// until `expiresAtMicros`. A code that is already waiting is replaced.
void registerTvPairingCode(DevBackend& backend, const QString& code, qint64 expiresAtMicros);

}  // namespace qw::dev
