#include "features/form_links/form_links_screen.h"
#include "features/properties/properties_screen.h"
#include "features/wiring/module_hooks.h"

namespace qw::wiring {

void wireClientsHooks() {
    // The properties list's long press makes a customer form link for a client picked first.
    setPropertyFormLinkCreator(createFormLinkFor);
}

}  // namespace qw::wiring
