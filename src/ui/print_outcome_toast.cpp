/*
 * Turns a print outcome into a toast kind and a translation key and shows the toast over the given
 * widget.
 */
#include "ui/print_outcome_toast.h"

#include "core/translations.h"
#include "ui/toast.h"

namespace qw {

void showPrintOutcome(QWidget* context, PrintOutcome outcome) {
    struct Shown {
        ToastType kind;
        const char* key;
    };
    const Shown shown = [outcome]() -> Shown {
        switch (outcome) {
        case PrintOutcome::basildi: return {ToastType::success, "printing.printed"};
        case PrintOutcome::kagitAzaldi: return {ToastType::warning, "printing.paper_low"};
        case PrintOutcome::gonderildi: return {ToastType::success, "printing.sent"};
        case PrintOutcome::kagitYok: return {ToastType::warning, "printing.no_paper"};
        case PrintOutcome::ulasilamadi: return {ToastType::error, "printing.unreachable"};
        case PrintOutcome::desteklenmiyor: return {ToastType::error, "printing.not_supported_here"};
        }
        // Reached by a value outside the listed cases. The switch has no default, so compilers can
        // warn when a new outcome is not handled.
        return {ToastType::error, "printing.unreachable"};
    }();
    showToast(context, translate(QString::fromLatin1(shown.key)), shown.kind);
}

}  // namespace qw
