#pragma once
// The quick-add client sheet: a client from a name and a phone (an e-mail address, a company
// and notes when asked for), one client per sheet however often it is saved, and the way to
// the full client form and back with what was typed there.
#include "core/json_fwd.h"
#include "core/quick_form_memory.h"
#include "features/clients/client_repo.h"
#include "features/forms/quick_add_sheet_controller.h"
#include "ui/sheets/quick_add_flow.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class AppButton;
class AppRouter;
class CollapsibleSection;
class FormTextField;
class PhoneNumberField;
class QuickFormExtra;

// The keys the sheet's memory may fill into a new client.
const QSet<QString>& clientMemoryKeys();

struct ClientQuickAddDeps {
    ClientRepo repo = ClientRepo::instance();
    // The country of a number typed without one (the settings' default when unset).
    std::function<QString()> defaultCountryCode;
    // The full client form with the sheet's memory: the new client's map, or none (the
    // router of the main window when unset).
    std::function<QCoro::Task<std::optional<QVariantMap>>(QuickFormMemory* memory)> openFullForm;
};

// What lives as long as one sheet: its memory, controller and the client it created.
struct ClientQuickAddState {
    QuickFormMemory memory;
    // The saving flag and the save and all-fields actions the form registers when it starts.
    std::unique_ptr<QuickAddSheetController> controller = std::make_unique<QuickAddSheetController>();
    std::optional<QVariantMap> created;
    ClientQuickAddDeps deps;
    std::function<void(QVariantMap)> onSaved;
    QPointer<QuickAddFlow> flow;
    bool closed = false;
};

class ClientQuickForm : public QWidget {
    Q_OBJECT
public:
    ClientQuickForm(std::shared_ptr<ClientQuickAddState> state, QWidget* parent = nullptr);

    // The client column map of the form, blanks filled from the sheet's memory.
    Json collectValues() const;
    void fillFromMemory();
    void rememberValues();
    // The checks of name and phone; true when both pass (their errors shown otherwise).
    bool validate();
    // Creates the client (once per sheet) and hands its map over.
    QCoro::Task<void> save();
    // The full client form with what was typed; its values come back into the sheet.
    QCoro::Task<void> openAllFields();

    void setMoreFields(bool open);
    bool moreFields() const { return moreFields_; }
    FormTextField* nameField() const { return name_; }
    PhoneNumberField* phoneField() const { return phone_; }
    FormTextField* emailField() const { return email_; }
    FormTextField* companyField() const { return company_; }
    FormTextField* notesField() const { return notes_; }
    QString storedPhone() const { return phoneText_; }
    QString storedCountryCode() const { return countryCode_; }

private:
    std::shared_ptr<ClientQuickAddState> state_;
    FormTextField* name_;
    PhoneNumberField* phone_;
    FormTextField* email_;
    FormTextField* company_;
    FormTextField* notes_;
    QuickFormExtra* moreToggle_;
    CollapsibleSection* more_;
    QString phoneText_;
    QString countryCode_;
    bool moreFields_ = false;
};

// The page of the sheet: title, subtitle, icon, the form and its two footer actions.
QuickAddPage quickAddClientSheet(std::shared_ptr<ClientQuickAddState> state);
// Shows the sheet; completes with the new client's map ("id", "name", "phone", "email",
// "company"; the last three null when not given) or nothing.
QCoro::Task<std::optional<QVariantMap>> showQuickAddClientSheet(QWidget* context, ClientQuickAddDeps deps = {});

}  // namespace qw
