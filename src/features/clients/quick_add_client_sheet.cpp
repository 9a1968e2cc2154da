/*
 * Builds the quick client form and runs it inside a bottom sheet, with one shared
 * ClientQuickAddState behind the form, the footer buttons and the coroutines. A button press goes
 * through the state's controller to the actions the form registered, so a form has to exist before
 * the buttons do anything. Saving validates, collects the fields over the memory, inserts the
 * client, writes a history entry, then hands a small map to onSaved or closes the flow with it.
 * Going to the full form first stores what was typed in the memory, which both forms share. Once
 * the sheet has ended, the closed flag stops coroutines still running from touching it.
 */
#include "features/clients/quick_add_client_sheet.h"

#include "core/json.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/job.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/clients/add_client_screen.h"
#include "features/clients/client_form_logic.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/inputs/phone_number_field.h"
#include "ui/inputs/phone_text.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/display_metrics.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// A trimmed text of the form, or null when it is empty.
Json textOrNull(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? Json() : Json(t.toStdString());
}

// Null becomes an invalid QVariant instead of an empty string, so whoever receives the result map
// can tell a value not given from a text.
QVariant variantOf(const Json& value) {
    if (value.is_null()) return QVariant();
    return textFormOf(value);
}

// No validator is set here, so the fields made this way never hold up a save.
FormTextField* quickField(const char* label, const char* icon, FieldCapitalisation caps, QWidget* parent, int lines = 1,
                          FieldKeyboard keyboard = FieldKeyboard::text) {
    FormTextFieldOptions o;
    o.label = tx(label);
    o.prefixIcon = QString::fromLatin1(icon);
    o.capitalisation = caps;
    o.maxLines = lines;
    o.keyboard = keyboard;
    return new FormTextField(o, parent);
}

// A footer button: without an action while the sheet saves; the primary one shows the save.
QWidget* footerButton(std::shared_ptr<ClientQuickAddState> state, const char* label, const QString& objectName,
                      const QString& icon, bool primary) {
    auto* button =
        new AppButton(tx(label), {}, primary ? ButtonVariant::primary : ButtonVariant::ghost, ButtonSize::medium);
    button->setObjectName(objectName);
    button->setIcon(icon);
    QPointer<AppButton> guard(button);
    // Runs again on each change of the controller. An empty function takes the action away while a
    // save runs, so a second press cannot start another one. The QPointer covers a call after the
    // button is gone.
    auto refresh = [guard, state, primary] {
        if (!guard) return;
        const bool saving = state->controller->saving();
        if (primary) guard->setLoading(saving);
        guard->setOnPressed(saving ? std::function<void()>() : [state, primary] {
            if (primary)
                state->controller->submit();
            else
                state->controller->allFields();
        });
    };
    // The button is the context object: when it is destroyed Qt drops the connection, and with it
    // the reference to the state that the lambda holds. Without that the controller would keep its
    // own owner alive.
    QObject::connect(state->controller.get(), &QuickAddSheetController::changed, button, refresh);
    // The signal reports changes only, so the first action and loading state have to be set by
    // hand.
    refresh();
    return button;
}

}  // namespace

// Wider than the sheet's own fields: address, city, tax number and others can only come from the
// full form, and are listed so that they still reach the insert when the client is saved from the
// sheet.
const QSet<QString>& clientMemoryKeys() {
    static const QSet<QString> keys = {"name",    "email", "phone", "country_code", "extra_phones", "company",
                                       "address", "city",  "state", "zip_code",     "tax_number",   "notes"};
    return keys;
}

ClientQuickForm::ClientQuickForm(std::shared_ptr<ClientQuickAddState> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setObjectName(QStringLiteral("clientQuickForm"));
    // The default is written into the shared state before the phone field is set up, as both the
    // field's initial country and collectValues() call it without checking that it is set.
    if (!state_->deps.defaultCountryCode)
        state_->deps.defaultCountryCode = [] { return SettingsService::instance().defaultPhoneCountryCode(); };
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Spacing::md);

    {
        FormTextFieldOptions o;
        o.label = tx("clients.full_name");
        o.prefixIcon = QStringLiteral("person");
        o.capitalisation = FieldCapitalisation::words;
        // clientNameError() gives a translation key, not a text, so it is translated before it is
        // shown.
        o.validator = [](const QString& text) -> std::optional<QString> {
            const std::optional<QString> key = clientNameError(text);
            return key ? std::optional<QString>(translate(*key)) : std::nullopt;
        };
        name_ = new FormTextField(o, this);
        v->addWidget(name_);
    }
    {
        PhoneNumberFieldOptions o;
        o.label = tx("common.phone");
        o.isRequired = true;
        o.initialCountryCode = state_->deps.defaultCountryCode();
        // Keeps the full number beside the visible input, which holds only what was typed. With
        // dial code 44, typing 2079 stores +442079; typing "+1 555 0100" stores +15550100 whatever
        // country is chosen.
        o.onChanged = [this](const QString&) {
            const QString typed = phone_->input()->text();
            // A number typed with its own "+" stands as it is; else the chosen country's code leads.
            if (typed.trimmed().isEmpty())
                phoneText_.clear();
            else if (typed.trimmed().startsWith(QLatin1Char('+')))
                phoneText_ = QString(typed).remove(QLatin1Char(' '));
            else
                phoneText_ = QLatin1Char('+') + phone_->selectedCountry().dialCode + typed;
        };
        o.onCountryChanged = [this](const QString& iso) { countryCode_ = iso; };
        // Checks the composed number instead of the text passed in, because the input alone may
        // lack the country's code.
        o.validator = [this](const QString&) -> std::optional<QString> {
            if (isValidPhoneNumber(phoneText_)) return std::nullopt;
            return tx("quick_add.phone_required");
        };
        phone_ = new PhoneNumberField(o, this);
        v->addWidget(phone_);
    }
    moreToggle_ = new QuickFormExtra(
        false, [this] { setMoreFields(!moreFields_); }, this);
    moreToggle_->setObjectName(QStringLiteral("quickAddMoreFields"));
    v->addWidget(moreToggle_);
    auto* optional = new QWidget;
    auto* ov = new QVBoxLayout(optional);
    ov->setContentsMargins(0, 0, 0, 0);
    ov->setSpacing(Spacing::md);
    email_ = quickField("common.email", "email", FieldCapitalisation::none, optional, 1, FieldKeyboard::email);
    company_ = quickField("common.company", "business", FieldCapitalisation::words, optional);
    notes_ = quickField("common.notes", "notes", FieldCapitalisation::sentences, optional, 3);
    ov->addWidget(email_);
    ov->addWidget(company_);
    ov->addWidget(notes_);
    more_ = new CollapsibleSection(optional, true, this);
    v->addWidget(more_);

    QPointer<ClientQuickForm> self(this);
    // The controller belongs to the state, which can outlive this form, so the actions hold a
    // QPointer and do nothing once the form is gone.
    state_->controller->registerActions(
        [self] {
            if (self) detach(self->save(), self, QStringLiteral("ClientQuickForm"));
        },
        [self] {
            if (self) detach(self->openAllFields(), self, QStringLiteral("ClientQuickForm"));
        });
    fillFromMemory();
}

// Changes what is shown, not what is saved: collectValues() reads e-mail, company and notes
// whether the section is open or not.
void ClientQuickForm::setMoreFields(bool open) {
    moreFields_ = open;
    moreToggle_->setOpen(open);
    more_->setCollapsed(!open);
}

Json ClientQuickForm::collectValues() const {
    Json m = Json::object();
    m["name"] = name_->text().trimmed().toStdString();
    m["email"] = textOrNull(email_->text());
    m["company"] = textOrNull(company_->text());
    m["notes"] = textOrNull(notes_->text());
    const Json phone = textOrNull(phoneText_);
    m["phone"] = phone;
    // The country is stored only together with a number. With a number and no country picked, the
    // default country is used, so the column is not left blank.
    if (phone.is_null())
        m["country_code"] = nullptr;
    else
        m["country_code"] = (countryCode_.isEmpty() ? state_->deps.defaultCountryCode() : countryCode_).toStdString();
    return QuickFormMemory::fillBlanks(m, state_->memory, clientMemoryKeys());
}

// An empty memory leaves the form alone; otherwise all the fields below are overwritten, so typed
// values must be put into the memory before this is called.
void ClientQuickForm::fillFromMemory() {
    const QuickFormMemory& m = state_->memory;
    if (m.isEmpty()) return;
    name_->setText(m.textOf(QStringLiteral("name")));
    email_->setText(m.textOf(QStringLiteral("email")));
    company_->setText(m.textOf(QStringLiteral("company")));
    notes_->setText(m.textOf(QStringLiteral("notes")));
    // Only what the checks and the save read: the phone input itself starts empty in each sheet.
    phoneText_ = m.textOf(QStringLiteral("phone"));
    countryCode_ = m.textOf(QStringLiteral("country_code"));
}

void ClientQuickForm::rememberValues() { state_->memory.absorb(collectValues()); }

bool ClientQuickForm::validate() {
    // Both checks run before the results are combined, so a bad name does not keep the phone's
    // error from showing.
    const bool nameOk = !name_->validate().has_value();
    // The field's own checks first (required, at least 10 digits), then the full number.
    const bool phoneOk = phone_->validateField();
    return nameOk && phoneOk;
}

QCoro::Task<void> ClientQuickForm::save() {
    QuickAddSheetController& controller = *state_->controller;
    if (controller.saving() || !validate()) co_return;
    // Own reference to the state: it keeps the controller used below alive if the form is
    // destroyed during an await. After the first await only this, the guarded pointer and locals
    // are used, not the form's members.
    std::shared_ptr<ClientQuickAddState> state = state_;
    // One client per sheet: a second save hands the same one over again (and leaves the
    // buttons usable for a third).
    if (state->created) {
        if (state->onSaved)
            state->onSaved(*state->created);
        else if (state->flow)
            state->flow->close(*state->created);
        co_return;
    }
    controller.setSaving(true);
    QPointer<ClientQuickForm> self(this);
    try {
        Json values = collectValues();
        values["total_jobs"] = 0;
        values["total_revenue"] = 0.0;
        const Json collected = values;
        QCoro::Task<QString> insert = state->deps.repo.insertClient(values);
        const QString id = co_await std::move(insert);
        Json details = Json::object();
        // The default of value() covers a missing key, not one that holds null, hence the separate
        // null check.
        details["name"] = collected.value("name", Json("")).is_null() ? Json("") : collected["name"];
        QCoro::Task<void> history = state->deps.repo.addHistory(id, QStringLiteral("created"), std::nullopt, details);
        co_await std::move(history);
        // The sheet ended while the client was being stored: the row stays, but nobody is waiting
        // for the result.
        if (state->closed) co_return;
        QVariantMap result;
        result.insert(QStringLiteral("id"), id);
        for (const char* key : {"name", "phone", "email", "company"})
            result.insert(QString::fromLatin1(key), variantOf(collected.value(key, Json())));
        state->created = result;
        // onSaved takes precedence over closing. The buttons are released first because the sheet
        // can stay open after the callback; when the flow closes instead, they stay without an
        // action.
        if (state->onSaved) {
            controller.setSaving(false);
            state->onSaved(result);
        } else if (state->flow) {
            state->flow->close(result);
        }
    } catch (...) {
        debugLog(QStringLiteral("[QuickAddClient] Quick client create error: ") + errorText(std::current_exception()));
        // After the sheet has ended a failure is only logged.
        if (!state->closed) {
            controller.setSaving(false);
            if (self) showErrorToast(self, tx("common.error"));
        }
    }
}

QCoro::Task<void> ClientQuickForm::openAllFields() {
    // Has to come before the full form opens, which starts from this memory. The local reference
    // to the state then keeps the memory, passed on by pointer, valid while that form is open.
    rememberValues();
    std::shared_ptr<ClientQuickAddState> state = state_;
    const LifeGuard alive(this);
    std::optional<QVariantMap> saved;
    if (state->deps.openFullForm) {
        QCoro::Task<std::optional<QVariantMap>> open = state->deps.openFullForm(&state->memory);
        saved = co_await std::move(open);
    } else if (AppRouter* router = rootNavigatorKey().router) {
        QCoro::Task<std::optional<QVariantMap>> open = AddClientScreen::open(*router, std::nullopt, &state->memory);
        saved = co_await std::move(open);
    }
    if (!alive || state->closed) co_return;
    // What was typed in the full form comes back here.
    fillFromMemory();
    // A client saved in the full form ends the sheet with that client's map; coming back without
    // one leaves the sheet open with the refilled fields.
    if (saved && state->flow) state->flow->close(*saved);
}

QuickAddPage quickAddClientSheet(std::shared_ptr<ClientQuickAddState> state) {
    QuickAddPage page;
    page.icon = QStringLiteral("person_add");
    page.title = tx("clients.new_client");
    page.subtitle = tx("quick_add.required_only");
    // The builders share the state, so a form built again starts from the same memory, and
    // registers its own actions in place.
    page.body = [state]() -> QWidget* { return new ClientQuickForm(state); };
    page.primary = [state]() -> QWidget* {
        return footerButton(state, "quick_add.create", QStringLiteral("quickAddCreate"), QStringLiteral("check"), true);
    };
    page.secondary = [state]() -> QWidget* {
        return footerButton(state, "quick_add.all_fields", QStringLiteral("quickAddAllFields"),
                            QStringLiteral("open_in_new"), false);
    };
    return page;
}

QCoro::Task<std::optional<QVariantMap>> showQuickAddClientSheet(QWidget* context, ClientQuickAddDeps deps) {
    auto state = std::make_shared<ClientQuickAddState>();
    state->deps = std::move(deps);
    const QuickAddPage page = quickAddClientSheet(state);
    auto* flow = new QuickAddFlow(page, context);
    // Set before the sheet is shown, since saving and the full form close the sheet through it.
    state->flow = flow;
    QCoro::Task<std::optional<QVariant>> shown = showAnimatedBottomSheet(context, page, true, flow);
    const std::optional<QVariant> value = co_await std::move(shown);
    // Set as soon as the sheet has ended, before the clean-up, so coroutines resumed later see it.
    // The flow is a QPointer and is deleted here only if it still exists.
    state->closed = true;
    if (state->flow) state->flow->deleteLater();
    // A sheet dismissed without a client gives no value, or one that is not a map; both count as
    // nothing created.
    if (!value || !value->canConvert<QVariantMap>()) co_return std::nullopt;
    co_return value->toMap();
}

}  // namespace qw
