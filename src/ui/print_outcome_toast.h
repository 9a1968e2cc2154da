#pragma once
// Tells the user what came of a print job.
#include "platform/printing/printer_config.h"

class QWidget;

namespace qw {

// Success for printed and sent, a warning for the paper, an error when the printer was not
// reached or cannot take the job.
void showPrintOutcome(QWidget* context, PrintOutcome outcome);

}  // namespace qw
