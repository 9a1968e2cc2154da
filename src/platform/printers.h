#pragma once
// Receipt, document and label printers: what each one is for, how it is
// reached, and how a print ended.
#include "core/enum_names.h"

namespace qw {

QW_ENUM(PrinterRole, etiket, fis, belge, cekmece)
QW_ENUM(PrinterTransport, ag, ble, usb, sistem)
QW_ENUM(PrinterCutter, yok, yarim, tam)
QW_ENUM(PrinterKind, dymo, niimbot)
QW_ENUM(PrintOutcome, basildi, kagitAzaldi, gonderildi, kagitYok, ulasilamadi, desteklenmiyor)

}  // namespace qw
