#pragma once
#include "ui/style/palette.h"

// The status colours of a job's payment panel and of the card-reader account tile; the same in
// both themes, since they carry the meaning of the state.
namespace qw::PaymentPalette {
extern const ColorRole overcollected;  // amber
extern const ColorRole verifying;      // cyan: pending or partly collected
extern const ColorRole paid;           // green: nothing remains, an account connected
extern const ColorRole infoFrom;       // the account section's information box: gold ...
extern const ColorRole infoTo;         // ... to orange
}  // namespace qw::PaymentPalette
