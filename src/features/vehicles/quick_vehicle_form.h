#pragma once
// The quick new-vehicle sheet: only the owner, make, model and year (and, behind "more
// fields", the plate and notes), with the way to the full vehicle form and back. Both forms
// share one form memory, so nothing typed on either side is lost.
#include "core/json_fwd.h"
#include "core/quick_form_memory.h"
#include "features/clients/client_repo.h"
#include "features/forms/quick_add_sheet_controller.h"
#include "features/forms/quick_record_form.h"
#include "features/vehicle_keys/key_helper_rules.h"
#include "features/vehicles/add_vehicle_screen.h"
#include "features/vehicles/vehicle_repo.h"

#include "ui/sheets/quick_add_flow.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>

namespace qw {

class AppButton;
class AppRouter;
class FormTextField;
class QuickAddFlow;
class SuggestionTextField;

// What the quick sheet keeps while it is open.
struct QuickVehicleDraft : QuickRecordDraft {
    QString plate;
    QString make;
    QString model;
    QString year;
    QString color;  // only ever filled from the memory
    QString notes;
};

class QuickVehicleFormState : public QuickRecordFormStateOf<QuickVehicleDraft> {
    Q_OBJECT
public:
    QuickVehicleFormState(std::optional<ClientRef> owner, VehicleRepo repo = VehicleRepo::instance(),
                          QObject* parent = nullptr);

    // The fields' errors of the last check (none: valid).
    std::optional<QString> makeError() const { return makeError_; }
    std::optional<QString> modelError() const { return modelError_; }
    std::optional<QString> yearError() const { return yearError_; }

    // Make, model and year must be filled and an owner chosen.
    bool validate() override;
    // The form's own fields only: make, model and year filled.
    bool validateFields();
    // The typed make, model and year as the key helper looks them up.
    KeyHelperVehicle keyHelperVehicle() const;
    // The new vehicle's columns; blanks take what the memory holds (the full form's VIN, key
    // data, owner...).
    Json values() const override;
    void captureMemory();
    void restoreFromMemory();
    // The full vehicle form on `nav` over the form memory, for the chosen owner; completes
    // with the vehicle added there, or none.
    QCoro::Task<std::optional<QVariantMap>> fullFormRoute(AppRouter& nav);

private:
    QuickRecordSave saveOf(const Json& values) const override;

    VehicleRepo repo_;
    std::optional<QString> makeError_;
    std::optional<QString> modelError_;
    std::optional<QString> yearError_;
};

// The sheet's form over a state; rebuilt whenever the sheet shows its page again.
// It installs the key-information action on the state's controller: once make, model and year
// are filled, the key helper opens for them on the root navigator.
class QuickVehicleForm : public QuickRecordForm {
    Q_OBJECT
public:
    QuickVehicleForm(QuickVehicleFormState* state, std::function<void()> pickOwner, QWidget* parent = nullptr);
    SuggestionTextField* makeField() const { return make_; }
    SuggestionTextField* modelField() const { return model_; }
    FormTextField* yearField() const { return year_; }
    FormTextField* plateField() const { return plate_; }
    AppButton* keyInfoButton() const { return keyInfo_; }

private:
    void showFieldErrors() override;
    QPointer<QuickVehicleFormState> state_;
    SuggestionTextField* make_;
    SuggestionTextField* model_;
    FormTextField* year_;
    FormTextField* plate_ = nullptr;
    FormTextField* notes_ = nullptr;
    AppButton* keyInfo_;
};

// The quick form as a page of a flow (the quick-add chain) over a state that lives with the flow
// (kept while the full form is open, then shown again). `onSaved` receives the created vehicle's
// map; `onAllFields` the form's state when the full form is asked for.
QuickAddPage quickVehicleSheetPage(QuickAddFlow* flow, QWidget* context, QuickVehicleFormState* state,
                                   std::function<void(QVariantMap)> onSaved,
                                   std::function<void(QuickVehicleFormState*)> onAllFields);

// Shows the quick sheet (and, when asked from it, the full form in between) and gives the
// created vehicle's map with "id", or none when it is dismissed.
QCoro::Task<std::optional<QVariantMap>> openQuickVehicleSheet(QWidget* context, std::optional<ClientRef> owner,
                                                              AppRouter* router,
                                                              VehicleRepo repo = VehicleRepo::instance());

}  // namespace qw
