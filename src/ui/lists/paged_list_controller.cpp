#include "ui/lists/paged_list_controller.h"

namespace qw {

void PagedListControllerBase::markDisposed() {
    disposed_ = true;
    // Listeners are released: a view that still holds the controller hears nothing more.
    disconnect(this, &PagedListControllerBase::stateChanged, nullptr, nullptr);
}

}  // namespace qw
