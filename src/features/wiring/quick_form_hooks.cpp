// The openers of the record kinds with a quick form and a full form (a vehicle, a property):
// the full form over the quick form's memory, and the quick form as a page of a flow.
#include "features/forms/quick_record_refs.h"
#include "features/lists/record_openers.h"
#include "features/properties/add_property_screen.h"
#include "features/properties/quick_property_form.h"
#include "features/vehicles/add_vehicle_screen.h"
#include "features/vehicles/quick_vehicle_form.h"
#include "features/wiring/module_hooks.h"

#include <any>
#include <optional>

namespace qw::wiring {

namespace {

std::optional<ClientRef> ownerOf(const RecordOpenArgs& args) {
    if (!args.clientId) return std::nullopt;
    return ClientRef{*args.clientId, args.clientName.value_or(QString())};
}

template <class Repo> Repo repoOf(const RecordOpenArgs& args) {
    return args.repo.has_value() ? std::any_cast<Repo>(args.repo) : Repo::instance();
}

// `openFull` is the full form's open(router, id, owner, memory, repo); `page` the quick form's
// page over a state of type State.
template <class State, class Repo, class OpenFull, class Page>
void setQuickAndFullForms(RecordOpenKind kind, OpenFull openFull, Page page) {
    setRecordFormOpener(kind, [openFull](AppRouter& router, RecordOpenArgs args) {
        return openFull(router, std::nullopt, ownerOf(args), args.memory, repoOf<Repo>(args));
    });
    QuickRecordSheet sheet;
    sheet.newState = [](RecordOpenArgs args, QObject* parent) -> QObject* {
        return new State(ownerOf(args), repoOf<Repo>(args), parent);
    };
    sheet.page = [page](QuickAddFlow* flow, QWidget* context, QObject* state, std::function<void(QVariantMap)> onSaved,
                        std::function<void(QObject*)> onAllFields) {
        std::function<void(State*)> allFields;
        if (onAllFields) allFields = [onAllFields](State* s) { onAllFields(s); };
        return page(flow, context, qobject_cast<State*>(state), std::move(onSaved), std::move(allFields));
    };
    sheet.keepInMemory = [](QObject* state) {
        if (auto* form = qobject_cast<State*>(state)) form->captureMemory();
    };
    sheet.takeFromMemory = [](QObject* state) {
        if (auto* form = qobject_cast<State*>(state)) form->restoreFromMemory();
    };
    setQuickRecordSheet(kind, std::move(sheet));
}

}  // namespace

void wireQuickFormHooks() {
    // The quick-add chain and the job sheet's asset picker make a vehicle or a property in its
    // quick form and, from there, in its full form.
    setQuickAndFullForms<QuickVehicleFormState, VehicleRepo>(RecordOpenKind::vehicle, &AddVehicleScreen::open,
                                                             &quickVehicleSheetPage);
    setQuickAndFullForms<QuickPropertyFormState, PropertyRepo>(RecordOpenKind::property, &AddPropertyScreen::open,
                                                               &quickPropertySheetPage);
}

}  // namespace qw::wiring
