#pragma once
// What a test reads of the toast on screen.
#include "ui/toast.h"
#include "ui/toast_card.h"

#include <QString>
#include <optional>

namespace qw::test {

// The message of the toast on screen; none while none shows.
inline std::optional<QString> shownToast() {
    if (ToastCard* t = currentToastEntry()) return t->message();
    return std::nullopt;
}

}  // namespace qw::test
