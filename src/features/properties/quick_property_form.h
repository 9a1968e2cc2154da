#pragma once
// The quick new-property sheet: only the owner, address, city and zip code (and, behind "more
// fields", the name and notes), with the way to the full property form and back. Both forms
// share one form memory, so nothing typed on either side is lost.
#include "core/json.h"
#include "core/quick_form_memory.h"
#include "features/clients/client_repo.h"
#include "features/forms/quick_add_sheet_controller.h"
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

class ClientPickerField;

class AppRouter;
class CollapsibleSection;
class FormTextField;
class QuickAddFlow;
class QuickFormExtra;

// What the quick sheet keeps while it is open.
struct QuickPropertyDraft {
    std::optional<ClientRef> owner;
    QString name;
    QString address;
    QString city;
    QString zipCode;
    QString notes;
    bool moreFields = false;
};

class QuickPropertyFormState : public QObject {
    Q_OBJECT
public:
    QuickPropertyFormState(std::optional<ClientRef> owner, PropertyRepo repo = PropertyRepo::instance(),
                           QObject* parent = nullptr);

    QuickPropertyDraft& draft() { return draft_; }
    QuickFormMemory& memory() { return memory_; }
    bool clientError() const { return clientError_; }
    bool saving() const { return controller_.saving(); }
    QuickAddSheetController& controller() { return controller_; }
    // The address's error of the last check (none: valid).
    std::optional<QString> addressError() const { return addressError_; }

    // The street must be filled and an owner chosen.
    bool validate();
    // The new property's columns; blanks take what the memory holds (the full form's type,
    // units, state...).
    Json values() const;
    void captureMemory();
    void restoreFromMemory();
    void toggleMoreFields();
    void setOwner(std::optional<ClientRef> owner);
    // Creates the property once (a second call gives the same map): its values with "id";
    // photos and files the full form left in the memory are stored with it. None when the
    // form is not valid; failures reach the caller, and a property stored before the failure
    // is updated by the next call instead of stored again.
    QCoro::Task<std::optional<QVariantMap>> create();

signals:
    void changed();

private:
    PropertyRepo repo_;
    QuickPropertyDraft draft_;
    QuickFormMemory memory_;
    QuickAddSheetController controller_;
    bool clientError_ = false;
    std::optional<QString> addressError_;
};

// The sheet's form over a state; rebuilt whenever the sheet shows its page again.
class QuickPropertyForm : public QWidget {
    Q_OBJECT
public:
    QuickPropertyForm(QuickPropertyFormState* state, std::function<void()> pickOwner, QWidget* parent = nullptr);
    FormTextField* addressField() const { return address_; }
    FormTextField* cityField() const { return city_; }
    FormTextField* zipField() const { return zip_; }
    FormTextField* nameField() const { return name_; }
    QuickFormExtra* moreToggle() const { return extra_; }
    CollapsibleSection* moreFields() const { return more_; }

private:
    void refresh();
    QPointer<QuickPropertyFormState> state_;
    FormTextField* address_;
    FormTextField* city_;
    FormTextField* zip_;
    FormTextField* name_ = nullptr;
    FormTextField* notes_ = nullptr;
    QuickFormExtra* extra_;
    CollapsibleSection* more_;
    ClientPickerField* owner_;
};

// The quick form as a page of a flow (the quick-add chain); its state lives with the flow.
// `onSaved` receives the created property's map; `onAllFields` the form's state when the full
// form is asked for.
// The page of an existing state (the sheet shown again after the full form was left).
QuickAddPage quickPropertySheetPage(QuickAddFlow* flow, QWidget* context, QuickPropertyFormState* state,
                                    std::function<void(QVariantMap)> onSaved,
                                    std::function<void(QuickPropertyFormState*)> onAllFields);
QuickAddPage quickAddPropertySheet(QuickAddFlow* flow, QWidget* context, std::optional<ClientRef> owner,
                                   std::function<void(QVariantMap)> onSaved,
                                   std::function<void(QuickPropertyFormState*)> onAllFields,
                                   PropertyRepo repo = PropertyRepo::instance());

// Shows the quick sheet (and, when asked from it, the full form in between) and gives the
// created property's map with "id", or none when it is dismissed.
QCoro::Task<std::optional<QVariantMap>> showQuickAddPropertySheet(QWidget* context, std::optional<ClientRef> owner,
                                                                  AppRouter* router,
                                                                  PropertyRepo repo = PropertyRepo::instance());

}  // namespace qw
