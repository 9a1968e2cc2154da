#pragma once
// The client add and edit form: name, company, tax number, the main phone with up to two
// further numbers, e-mail, postal address and notes; it checks them, saves through the client
// repository, notes what an edit changed in the client's history and closes with the new
// client's map (none after an edit or without saving). A new client's form starts from the
// quick-add flow's form memory, gives its input back into it when it is left and runs the add
// tour once.
#include "core/errors.h"
#include "core/json_fwd.h"
#include "core/quick_form_memory.h"
#include "features/clients/client_form_logic.h"
#include "features/clients/client_repo.h"
#include "features/framework/record_form_screen.h"
#include "features/onboarding/tour_runner.h"
#include "ui/display/app_scaffold.h"
#include "ui/inputs/phone_list_editor.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace qw {

class AppRouter;
class FormTextField;
class PhoneNumberField;

struct ClientFormDeps {
    ClientRepo repo = ClientRepo::instance();
    // The country new numbers start with ("US" when the settings name none).
    std::function<QString()> defaultCountryCode;
    // The remembered input of the quick-add flow that opened a new-client form, or none.
    QuickFormMemory* memory = nullptr;
    // Closes the form's page with its result: the new client's map, or none.
    std::function<void(std::optional<QVariantMap>)> close;
    ScreenTourDeps tour;
};

// Layout keys of the add tour's targets, set as the object names of the form's parts.
namespace ClientFormTourKeys {
inline const QString name = QStringLiteral("clientNameField");
inline const QString company = QStringLiteral("clientCompanyField");
inline const QString taxNumber = QStringLiteral("clientTaxNumberField");
inline const QString phone = QStringLiteral("clientPhoneField");
inline const QString email = QStringLiteral("clientEmailField");
inline const QString address = QStringLiteral("clientAddressBlock");
inline const QString notes = QStringLiteral("clientNotesField");
inline const QString save = QStringLiteral("clientFormSave");
}  // namespace ClientFormTourKeys

inline const QString kClientAddTour = QStringLiteral("clients_add");
// The add tour's steps after its intro, in order.
QList<TourStepRow> clientAddTourRows();

class ClientFormState : public RecordFormState {
    Q_OBJECT
public:
    // Without a client id the form adds a client; with one it edits (and loads) it. A router
    // lets the form follow its client's deletion elsewhere.
    ClientFormState(std::optional<QString> clientId, ClientFormDeps deps, AppRouter* router = nullptr,
                    QWidget* parent = nullptr);
    ~ClientFormState() override;

    QCoro::Task<void> loadClient();
    QCoro::Task<void> save();
    // The field or phone row the form scrolled to after a failed check (none: the top).
    QWidget* scrollToFirstError();
    const PhoneListEditor::PhoneEntry* firstBadPhoneRow() const;

    // The save's input as the form holds it now.
    ClientFormInput input() const;
    // The form's values for the quick-add memory: name, email, phone, country_code, company,
    // address, city, state, zip_code, tax_number and notes as typed.
    Json memorySnapshot() const;

    // The form's parts (null while an edit's client loads).
    FormTextField* nameField() const { return name_; }
    FormTextField* companyField() const { return company_; }
    FormTextField* taxNumberField() const { return taxNumber_; }
    FormTextField* emailField() const { return email_; }
    FormTextField* addressField() const { return address_; }
    FormTextField* cityField() const { return city_; }
    FormTextField* stateField() const { return state_; }
    FormTextField* zipField() const { return zip_; }
    FormTextField* notesField() const { return notes_; }
    PhoneNumberField* mainPhoneField() const { return mainPhone_; }
    PhoneListEditor* phoneEditor() const { return phones_; }
    QScrollArea* scroll() const { return scroll_; }

private:
    void buildForm(const std::optional<Client>& client);
    // The form memory of a new client, into its starting values.
    void prefill(Client& client);
    bool validate();
    void scrollTo(QWidget* target);
    void armGuard(QWidget* page) override;

    ClientFormDeps deps_;
    bool nameError_ = false;
    bool emailError_ = false;
    QString currentPhone_;
    QString currentCountry_;
    QList<ExtraPhone> extraPhones_;
    QList<ExtraPhone> loadedExtraPhones_;

    ScreenTour tour_;
    FormTextField* name_ = nullptr;
    FormTextField* company_ = nullptr;
    FormTextField* taxNumber_ = nullptr;
    FormTextField* email_ = nullptr;
    FormTextField* address_ = nullptr;
    FormTextField* city_ = nullptr;
    FormTextField* state_ = nullptr;
    FormTextField* zip_ = nullptr;
    FormTextField* notes_ = nullptr;
    PhoneNumberField* mainPhone_ = nullptr;
    PhoneListEditor* phones_ = nullptr;
};

// The form's page: the title, the save action in the header and the form.
class AddClientScreen : public RecordFormScreen<ClientFormState> {
    Q_OBJECT
public:
    AddClientScreen(std::optional<QString> clientId, ClientFormDeps deps, AppRouter* router = nullptr,
                    QWidget* parent = nullptr);

    // Pushes the form on the router; completes with the new client's map, or none.
    static QCoro::Task<std::optional<QVariantMap>> open(AppRouter& router, std::optional<QString> clientId,
                                                        QuickFormMemory* memory = nullptr);
};

}  // namespace qw
