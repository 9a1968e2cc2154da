#pragma once
// The quick new-property sheet: only the owner, address, city and zip code (and, behind "more
// fields", the name and notes), with the way to the full property form and back. Both forms
// share one form memory, so nothing typed on either side is lost.
#include "core/json.h"
#include "core/quick_form_memory.h"
#include "features/clients/client_repo.h"
#include "features/forms/quick_add_sheet_controller.h"
#include "features/forms/quick_record_form.h"
#include "features/properties/add_property_screen.h"
#include "features/properties/property_repo.h"

#include "ui/sheets/quick_add_flow.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>

namespace qw {

class AppRouter;
class FormTextField;
class QuickAddFlow;

// What the quick sheet keeps while it is open.
struct QuickPropertyDraft : QuickRecordDraft {
    QString name;
    QString address;
    QString city;
    QString zipCode;
    QString notes;
};

class QuickPropertyFormState : public QuickRecordFormStateOf<QuickPropertyDraft> {
    Q_OBJECT
public:
    QuickPropertyFormState(std::optional<ClientRef> owner, PropertyRepo repo = PropertyRepo::instance(),
                           QObject* parent = nullptr);

    // The address's error of the last check (none: valid).
    std::optional<QString> addressError() const { return addressError_; }

    // The street must be filled and an owner chosen.
    bool validate() override;
    // The new property's columns; blanks take what the memory holds (the full form's type,
    // units, state...).
    Json values() const override;
    void captureMemory();
    void restoreFromMemory();

private:
    QuickRecordSave saveOf(const Json& values) const override;

    PropertyRepo repo_;
    std::optional<QString> addressError_;
};

// The sheet's form over a state; rebuilt whenever the sheet shows its page again.
class QuickPropertyForm : public QuickRecordForm {
    Q_OBJECT
public:
    QuickPropertyForm(QuickPropertyFormState* state, std::function<void()> pickOwner, QWidget* parent = nullptr);
    FormTextField* addressField() const { return address_; }
    FormTextField* cityField() const { return city_; }
    FormTextField* zipField() const { return zip_; }
    FormTextField* nameField() const { return name_; }

private:
    void showFieldErrors() override;
    QPointer<QuickPropertyFormState> state_;
    FormTextField* address_;
    FormTextField* city_;
    FormTextField* zip_;
    FormTextField* name_ = nullptr;
    FormTextField* notes_ = nullptr;
};

// The quick form as a page of a flow (the quick-add chain) over a state that lives with the flow
// (kept while the full form is open, then shown again). `onSaved` receives the created property's
// map; `onAllFields` the form's state when the full form is asked for.
QuickAddPage quickPropertySheetPage(QuickAddFlow* flow, QWidget* context, QuickPropertyFormState* state,
                                    std::function<void(QVariantMap)> onSaved,
                                    std::function<void(QuickPropertyFormState*)> onAllFields);

// Shows the quick sheet (and, when asked from it, the full form in between) and gives the
// created property's map with "id", or none when it is dismissed.
QCoro::Task<std::optional<QVariantMap>> showQuickAddPropertySheet(QWidget* context, std::optional<ClientRef> owner,
                                                                  AppRouter* router,
                                                                  PropertyRepo repo = PropertyRepo::instance());

}  // namespace qw
