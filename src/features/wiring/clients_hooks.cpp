#include "features/clients/client_cross_search.h"
#include "features/clients/client_document_email.h"
#include "features/clients/client_pick_page.h"
#include "features/clients/client_selection_screen.h"
#include "features/clients/quick_add_client_sheet.h"
#include "features/form_links/form_links_screen.h"
#include "features/invoices/client_email_doc_selection.h"
#include "features/lists/record_openers.h"
#include "features/lists/record_pickers.h"
#include "features/properties/properties_screen.h"
#include "features/properties/property_repo.h"
#include "features/vehicles/vehicle_repo.h"
#include "features/wiring/module_hooks.h"

namespace qw::wiring {

void wireClientsHooks() {
    // The client pickers also find a client through its vehicles' and properties' texts, in
    // that order.
    setAssetOwnerSearches({
        {QStringLiteral("vehicles"),
         [](QString query) { return vehicleOwnerIds(VehicleRepo::instance(), std::move(query)); }},
        {QStringLiteral("properties"),
         [](QString query) { return propertyOwnerIds(PropertyRepo::instance(), std::move(query)); }},
    });
    // The client detail e-mails a client its invoices and quotes.
    ClientDocumentEmail::shared() = clientDocumentEmail();
    // The properties list's long press makes a customer form link for a client picked first.
    setPropertyFormLinkCreator(createFormLinkFor);
    // The job form and the client-bound form links pick a client.
    setRecordPicker(RecordPickKind::client,
                    [](AppRouter& router, RecordPickArgs) { return ClientSelectionScreen::open(router); });
    // The quick-add sheets pick a client on a page of their flow.
    setRecordPickBody(
        RecordPickKind::client,
        [](QuickAddFlow* flow, std::function<void(const QVariantMap&)> onPick, RecordPickArgs args) -> QWidget* {
            const ClientRepo repo =
                args.repo.has_value() ? std::any_cast<ClientRepo>(args.repo) : ClientRepo::instance();
            return clientPickerBody(
                flow,
                [onPick](const ClientRef& c) {
                    if (onPick) onPick({{QStringLiteral("id"), c.id}, {QStringLiteral("name"), c.name}});
                },
                repo);
        });
    // The counter's checkout picks its customer in a sheet of its own.
    setRecordPickPane(RecordPickKind::client,
                      [](std::function<void(std::optional<QVariantMap>)> close, RecordPickArgs args) -> QWidget* {
                          ClientSelectionScreen::Deps d;
                          if (ClientRepo* const* repo = std::any_cast<ClientRepo*>(&args.repo); repo && *repo) {
                              d.repo = **repo;
                              PickerSearchScope scope;
                              scope.clients = *repo;
                              d.scope = scope;
                          }
                          d.close = close;
                          auto* picker = new ClientSelectionScreen(d);
                          picker->setOnBack([close] { close(std::nullopt); });
                          return picker;
                      });
    // The quick-add chain starts with a new client in the quick sheet.
    setQuickSheetOpener(
        RecordOpenKind::client, [](QuickAddFlow* flow, RecordOpenArgs args, std::function<void(QVariantMap)> onSaved) {
            auto state = std::make_shared<ClientQuickAddState>();
            state->deps.repo = args.repo.has_value() ? std::any_cast<ClientRepo>(args.repo) : ClientRepo::instance();
            state->flow = flow;
            state->onSaved = std::move(onSaved);
            return quickAddClientSheet(state);
        });
}

}  // namespace qw::wiring
