/*
 * Builds, fills and saves the form for adding or editing a client. The constructor hands its hooks
 * to start(): prefill builds the form from the quick form memory, while loadClient reads an
 * existing record first and then builds it. Text fields keep their own values, but the phone
 * numbers and the country are mirrored in members through callbacks, and input() gathers both
 * sorts. save() validates, writes the client and its history through the repository, and closes
 * with a result map after an insert. AddClientScreen wraps the form in a page and supplies the way
 * to close it.
 */
#include "features/clients/add_client_screen.h"

#include "core/json.h"

#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/forms/record_form_fields.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/record_form.h"
#include "features/framework/record_form_loading.h"
#include "features/records/record_titles.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/inputs/phone_number_field.h"
#include "ui/inputs/phone_text.h"
#include "ui/motion.h"
#include "ui/screen_lifecycle.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace qw {

namespace {

constexpr int kFormMaxWidth = 1100;
constexpr int kMaxPhones = 3;

FormTextField* textField(const QString& label, const QString& hint, const QString& icon, const QString& value,
                         int maxLines = 1) {
    FormTextField* f = recordTextField(label, hint, icon, maxLines);
    f->setText(value);
    return f;
}

QWidget* column(const QList<QWidget*>& children, int spacing) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    for (QWidget* c : children) v->addWidget(c);
    // The stretch takes up spare height, so the cards stay at the top when the other column is
    // taller.
    v->addStretch(1);
    return w;
}

// A missing key and a value that is not a string both give an empty text, so callers need no check
// of their own.
QString textOf(const Json& map, const char* key) {
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

}  // namespace

// Each key is an object name that buildForm sets on a widget, so a field taken out of the form
// needs its row taken out too. The address row points at the whole section, not at one field.
QList<TourStepRow> clientAddTourRows() {
    namespace K = ClientFormTourKeys;
    using S = TourShape;
    using D = TourSide;
    return {
        {QStringLiteral("name"), K::name, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("company"), K::company, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("tax_number"), K::taxNumber, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("phone"), K::phone, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("email"), K::email, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("address"), K::address, S::RoundedRect, D::Bottom, true},
        {QStringLiteral("notes"), K::notes, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("save"), K::save, S::RoundedRect, D::Top, false},
    };
}

// The base is initialised before the members, so deps.close is still intact when it is read, ahead
// of the move into deps_. tour_ reads deps_.tour, so deps_ must stay declared before tour_ in the
// class.
ClientFormState::ClientFormState(std::optional<QString> clientId, ClientFormDeps deps, AppRouter* router,
                                 QWidget* parent)
    : RecordFormState(QString(), std::move(clientId), router, deps.close, parent),
      deps_(std::move(deps)),
      tour_(kClientAddTour, clientAddTourRows(), deps_.tour) {
    // The setting is read at each call and not stored, so a later change of the default country is
    // picked up.
    if (!deps_.defaultCountryCode)
        deps_.defaultCountryCode = [] { return SettingsService::instance().defaultPhoneCountryCode(); };
    Opening o;
    o.load = [this] { return loadClient(); };
    o.loadTag = QStringLiteral("ClientFormState");
    // A new client opened from the quick add starts with what was typed there.
    o.prefill = [this] { buildForm(std::nullopt); };
    o.startTour = [this] { tour_.maybeStartTour(this, isEdit(), leaveOnTourEnd()); };
    // memorySnapshot holds the single-value fields, so the extra phones are added here, under the
    // key that prefill reads back.
    o.capture = [this](QuickFormMemory& memory) {
        memory.absorb(memorySnapshot());
        memory.setOrRemoveList(QStringLiteral("extra_phones"), extraPhonesToJson(extraPhones_));
    };
    o.captureFailureLog = QStringLiteral("Client form memory capture failed: ");
    // The hooks use deps_ and tour_ and the build needs the default country, so this call comes
    // after all of them are in place.
    start(std::move(o), deps_.memory);
}

ClientFormState::~ClientFormState() { lifecycle_->release(); }

// Needs a record id whenever there is a router, because *recordId_ is read without a test.
// Recreating a deleted client writes nothing here: the hook switches the form to a new record, and
// writing is left to save(), which inserts once isEdit() is false.
void ClientFormState::armGuard(QWidget* page) {
    if (!router_) return;
    EditFormHooks hooks = guardHooks();
    hooks.canRecreateDeletedRecord = []() -> QCoro::Task<bool> { co_return true; };
    hooks.recreateFromDeleted = [this]() -> QCoro::Task<int> {
        recordForm_->switchToNewRecord();
        co_return 0;
    };
    watchEditedRecord<Client>(page, std::move(hooks), nullptr, recordKey(QStringLiteral("clients"), *recordId_),
                              deps_.repo.watchClient(*recordId_), [](const Client& c) { return recordTitle(c); });
}

// The keys must match the ones prefill reads, or a value typed here is lost on the way back. A
// field that is not built yet gives an empty string, so a snapshot can be taken before buildForm
// has run.
Json ClientFormState::memorySnapshot() const {
    Json m = Json::object();
    auto put = [&m](const char* key, const FormTextField* field) {
        m[key] = field ? field->text().toStdString() : std::string();
    };
    put("name", name_);
    put("email", email_);
    m["phone"] = currentPhone_.toStdString();
    m["country_code"] = currentCountry_.toStdString();
    put("company", company_);
    put("address", address_);
    put("city", city_);
    put("state", state_);
    put("zip_code", zip_);
    put("tax_number", taxNumber_);
    put("notes", notes_);
    return m;
}

QCoro::Task<void> ClientFormState::loadClient() {
    if (!recordId_) co_return;
    const LifeGuard alive(this);
    // The repository and the id are copied so that the reader below holds no pointer to the form
    // while it is suspended.
    ClientRepo repo = deps_.repo;
    const QString id = *recordId_;
    std::optional<Client> loaded;
    QCoro::Task<void> load = loader_->load<Client>(
        [repo, id]() -> QCoro::Task<std::optional<Client>> {
            QCoro::Task<std::optional<Client>> read = repo.getClient(id);
            std::optional<Client> c = co_await std::move(read);
            co_return c;
        },
        [](const Client& c) { return c.toMap(); }, [&loaded](const Client& c) { loaded = c; },
        QStringLiteral("Load client error: "), QStringLiteral("ClientFormState::loadClient"));
    co_await std::move(load);
    // The form may have been destroyed during the wait, so alive is tested first; reading
    // lifecycle_ already needs a living form.
    if (!alive || !lifecycle_->isOpen()) co_return;
    // A form that is already built is kept, so a repeated load does not replace the widgets and
    // what was typed into them.
    if (!built_) buildForm(loaded);
    showBody();
}

// Leaves the client blank when there is no memory or it is empty. Otherwise it also sets the phone
// members, since input() and memorySnapshot() read those and not the phone widget.
void ClientFormState::prefill(Client& c) {
    if (!deps_.memory || deps_.memory->isEmpty()) return;
    const QuickFormMemory& m = *deps_.memory;
    auto text = [&m](const char* key) { return m.textOf(QString::fromLatin1(key)).trimmed(); };
    c.name = text("name");
    c.email = text("email");
    c.company = text("company");
    c.notes = text("notes");
    c.address = text("address");
    c.city = text("city");
    c.state = text("state");
    c.zipCode = text("zip_code");
    c.taxNumber = text("tax_number");
    c.phone = text("phone");
    c.countryCode = text("country_code");
    currentPhone_ = c.phone;
    currentCountry_ = c.countryCode;
    // Read like a stored client's: a JSON text or a list of maps.
    if (const auto extra = m.values().find("extra_phones"); extra != m.values().end()) {
        extraPhones_ = parseExtraPhones(*extra);
        // This copy gives the phone editor its starting rows and is not touched by later edits,
        // unlike extraPhones_.
        loadedExtraPhones_ = extraPhones_;
    }
}

void ClientFormState::buildForm(const std::optional<Client>& client) {
    // input() and save() do nothing useful until this is set, because the field pointers are null
    // before the build.
    built_ = true;
    Client c = client.value_or(Client{});
    if (client) {
        currentPhone_ = c.phone;
        currentCountry_ = c.countryCode;
        extraPhones_ = c.extraPhones;
        loadedExtraPhones_ = c.extraPhones;
    } else {
        prefill(c);
    }

    company_ = textField(labelWithOptional(translate("common.company")), translate("clients.company_hint"),
                         QStringLiteral("business"), c.company);
    taxNumber_ = textField(labelWithOptional(translate("clients.tax_number")), translate("clients.tax_number_hint"),
                           QString(), c.taxNumber);
    {
        FormTextFieldOptions o;
        o.label = labelWithOptional(translate("common.email"));
        o.hint = translate("clients.email_hint");
        o.prefixIcon = QStringLiteral("email");
        o.keyboard = FieldKeyboard::email;
        // Besides returning the message, the validator records the failure in emailError_, which
        // scrollToFirstError reads. It never clears the flag; save() does that before each
        // validation.
        o.validator = [this](const QString& text) -> std::optional<QString> {
            const std::optional<QString> key = clientEmailError(text);
            if (!key) return std::nullopt;
            emailError_ = true;
            return translate(*key);
        };
        email_ = new FormTextField(o);
        email_->setText(c.email);
    }
    {
        FormTextFieldOptions o;
        o.label = translate("clients.full_name");
        o.hint = translate("clients.name_hint");
        o.prefixIcon = QStringLiteral("person");
        o.validator = [this](const QString& text) -> std::optional<QString> {
            const std::optional<QString> key = clientNameError(text);
            if (!key) return std::nullopt;
            nameError_ = true;
            return translate(*key);
        };
        name_ = new FormTextField(o);
        name_->setText(c.name);
    }
    address_ = textField(labelWithOptional(translate("common.street_address")), translate("properties.street_hint"),
                         QString(), c.address, 2);
    city_ = textField(labelWithOptional(translate("properties.city")), translate("properties.city_hint"), QString(),
                      c.city);
    {
        FormTextFieldOptions o;
        o.label = labelWithOptional(translate("properties.state"));
        o.hint = translate("properties.state_hint");
        o.capitalisation = FieldCapitalisation::characters;
        state_ = new FormTextField(o);
        state_->setText(c.state);
    }
    zip_ = textField(labelWithOptional(translate("properties.zip_code")), translate("properties.zip_hint"), QString(),
                     c.zipCode);
    notes_ = textField(optionalMark(), translate("clients.notes_hint"), QString(), c.notes, 4);

    PhoneListEditorOptions po;
    // The client is captured by copy because the editor keeps this builder, and the local and the
    // parameter are gone once buildForm returns.
    po.mainFieldBuilder = [this, c, client](QWidget* addButton) -> QWidget* {
        PhoneNumberFieldOptions mo;
        mo.label = translate("common.phone");
        mo.isRequired = true;
        mo.leading = addButton;
        mo.initialCountryCode = c.countryCode.isEmpty() ? deps_.defaultCountryCode() : c.countryCode;
        if (!c.phone.isEmpty()) mo.initialPhone = c.phone;
        mo.onChanged = [this](const QString& number) { currentPhone_ = number; };
        mo.onCountryChanged = [this](const QString& iso) { currentCountry_ = iso; };
        mainPhone_ = new PhoneNumberField(mo);
        return mainPhone_;
    };
    po.mainPhoneInput = [this] { return mainPhone_ ? mainPhone_->input() : nullptr; };
    po.mainPhone = [this] { return currentPhone_; };
    // currentCountry_ may still be empty for a new client, so this falls back to the same default
    // that the main field starts with.
    po.mainCountryCode = [this] { return currentCountry_.isEmpty() ? deps_.defaultCountryCode() : currentCountry_; };
    // Edits go to extraPhones_ alone. If a client came with two extra phones and the user removes
    // both, extraPhones_ is empty while loadedExtraPhones_ still holds two, and save() passes that
    // difference on to buildClientChangeMap.
    po.onChanged = [this](const QList<ExtraPhone>& phones) { extraPhones_ = phones; };
    po.initialPhones = loadedExtraPhones_;
    po.maxPhones = kMaxPhones;
    phones_ = new PhoneListEditor(po);

    auto* basic = new DetailSection(translate("clients.basic_info"), QStringLiteral("person_outline"),
                                    {name_, company_, taxNumber_});
    auto* contact =
        new DetailSection(translate("clients.contact_info"), QStringLiteral("contact_phone"), {phones_, email_});
    auto* address =
        new DetailSection(translate("common.address"), QStringLiteral("location_on"), {address_, city_, state_, zip_});
    auto* notes = new DetailSection(translate("common.notes"), QStringLiteral("note"), {notes_});
    {
        namespace K = ClientFormTourKeys;
        name_->setObjectName(K::name);
        company_->setObjectName(K::company);
        taxNumber_->setObjectName(K::taxNumber);
        if (mainPhone_) mainPhone_->setObjectName(K::phone);
        email_->setObjectName(K::email);
        address->setObjectName(K::address);
        notes_->setObjectName(K::notes);
    }

    auto* columns = new QWidget;
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::xl);
    row->addWidget(column({basic, contact}, Spacing::lg), 1);
    row->addWidget(column({address, notes}, Spacing::lg), 1);

    saveButton_ = new AppButton(
        isEdit() ? translate("common.save") : translate("clients.add_client"),
        [this] { detach(save(), this, QStringLiteral("ClientFormState")); }, ButtonVariant::primary, ButtonSize::large);
    saveButton_->setIcon(isEdit() ? QStringLiteral("check") : QStringLiteral("person_add"));
    saveButton_->setObjectName(ClientFormTourKeys::save);

    auto* gap = new QWidget;
    gap->setFixedHeight(Spacing::xxxl);
    CenteredScrollBodyOptions so;
    so.padding = QMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    so.maxWidth = kFormMaxWidth;
    auto* body = new CenteredScrollBody({columns, gap, saveButton_}, so);
    scroll_ = body;
    stack_->addWidget(body);
    // The prefill hook does nothing after buildForm, so the body has to be shown here. loadClient
    // calls showBody again, which covers a form that was built earlier.
    showBody();
}

// Gives an empty input before the form is built. The texts are passed on as typed, without
// trimming.
ClientFormInput ClientFormState::input() const {
    ClientFormInput in;
    if (!built_) return in;
    in.name = name_->text();
    in.email = email_->text();
    in.phone = currentPhone_;
    in.countryCode = currentCountry_;
    in.company = company_->text();
    in.address = address_->text();
    in.city = city_->text();
    in.state = state_->text();
    in.zipCode = zip_->text();
    in.taxNumber = taxNumber_->text();
    in.notes = notes_->text();
    in.extraPhones = extraPhones_;
    return in;
}

// Does not stop at the first failure, so every field gets checked and both error flags are up to
// date. The two calls answer in opposite senses: validate() yields something when the text is bad,
// validateField() yields true when the number is good. Needs a built form, as mainPhone_ and
// phones_ are used without a test.
bool ClientFormState::validate() {
    bool ok = true;
    for (FormTextField* f : {name_, email_})
        if (f->validate()) ok = false;
    if (!mainPhone_->validateField()) ok = false;
    // Removed rows are still in the entries, and a bad number in one must not block saving.
    for (const auto& e : phones_->entries())
        if (!e->removed && !e->field->validateField()) ok = false;
    return ok;
}

// Runs two passes, so a number that is too short wins over a duplicate higher up: with a duplicate
// in the first row and six digits in the second, the second is returned. The entry still belongs
// to phones_.
const PhoneListEditor::PhoneEntry* ClientFormState::firstBadPhoneRow() const {
    if (!phones_) return nullptr;
    for (const auto& e : phones_->entries()) {
        if (e->removed) continue;
        const int digits = digitCount(e->phone);
        // An empty row passes with 0 digits and a number of 10 or more passes too; 1 to 9 digits
        // count as incomplete.
        if (digits >= 1 && digits <= 9) return e.get();
    }
    // Rows without digits are skipped, so two blank rows are not taken for duplicates of each
    // other.
    for (const auto& e : phones_->entries())
        if (!e->removed && !hasNoDigits(e->phone) && phones_->isDuplicatePhone(*e)) return e.get();
    return nullptr;
}

// The tests follow the order on screen, name, then extra phones, then email, so the uppermost of
// these errors is brought into view.
QWidget* ClientFormState::scrollToFirstError() {
    QWidget* target = nullptr;
    if (nameError_) {
        target = name_;
    } else if (const PhoneListEditor::PhoneEntry* row = firstBadPhoneRow()) {
        target = row->row;
    } else if (emailError_) {
        target = email_;
    }
    scrollTo(target);
    return target;
}

void ClientFormState::scrollTo(QWidget* target) { scrollToFormError(scroll_, target); }

QCoro::Task<void> ClientFormState::save() {
    // A second click during a save ends here, and so does a call before the fields exist.
    if (busy() || !built_) co_return;
    // The writes below can outlast the form. This pointer turns null when the form is destroyed,
    // so it is tested before members are used after a wait.
    QPointer<ClientFormState> self(this);
    // The validators can only raise these flags, so one left from an earlier attempt would send
    // the scroll to a field that is now correct.
    nameError_ = false;
    emailError_ = false;
    if (!validate()) {
        // Waits for the next turn of the event loop, so the scroll runs after validation has
        // finished and not in the middle of it.
        QTimer::singleShot(0, this, [self] {
            if (self) self->scrollToFirstError();
        });
        co_return;
    }
    saving_ = true;
    setBusy(true);
    // Everything the writes need is copied out of the form before the first wait. They can then
    // finish even if the page is closed, and typing meanwhile does not change what is saved.
    const ClientFormInput in = input();
    const QString defaultCountry = deps_.defaultCountryCode();
    ClientRepo repo = deps_.repo;
    const bool isEdit = this->isEdit() && recordId_.has_value();
    const std::optional<QString> id = recordId_;
    const std::optional<Json> baseline = loader_->baseline();
    std::optional<QVariantMap> result;
    bool close = false;
    try {
        Json changes = buildClientChangeMap(in, defaultCountry, isEdit, !loadedExtraPhones_.isEmpty());
        const Json details = Json{{"name", textOf(changes, "name").toStdString()}};
        if (isEdit) {
            // Read before the update, because the history note compares the old values with the
            // changes; afterwards the record would already hold the new ones.
            QCoro::Task<std::optional<Client>> readBefore = repo.getClient(*id);
            const std::optional<Client> before = co_await std::move(readBefore);
            QCoro::Task<bool> update = repo.updateClient(*id, changes, baseline);
            const bool written = co_await std::move(update);
            // History is written only for an update that took effect, with a known earlier state
            // and a note to record. It does not depend on the form being alive, unlike the toasts.
            if (written && before) {
                if (const std::optional<QString> note = clientUpdateNote(before->toMap(), changes)) {
                    QCoro::Task<void> history = repo.addHistory(*id, QStringLiteral("updated"), note, details);
                    co_await std::move(history);
                }
            }
            if (self) {
                if (written) {
                    showSuccessToast(this, translate("clients.update_success"));
                    close = true;
                } else {
                    // The client is gone here: nothing was saved, the input stays.
                    showErrorToast(this, translate("common.not_found"));
                }
            }
        } else {
            // Set on insert alone, so an edit does not reset the totals of an existing client.
            changes["total_jobs"] = 0;
            changes["total_revenue"] = 0.0;
            QCoro::Task<QString> insert = repo.insertClient(changes);
            const QString newId = co_await std::move(insert);
            QCoro::Task<void> history = repo.addHistory(newId, QStringLiteral("created"), std::nullopt, details);
            co_await std::move(history);
            QVariantMap map;
            map[QStringLiteral("id")] = newId;
            // All four keys are put in the map. One that is missing from the changes or is not a
            // string becomes an invalid QVariant, so the receiver can tell it from an empty text.
            for (const char* key : {"name", "phone", "email", "company"}) {
                const auto it = changes.find(key);
                map[QString::fromLatin1(key)] = it != changes.end() && it->is_string()
                                                    ? QVariant(QString::fromStdString(it->get<std::string>()))
                                                    : QVariant();
            }
            result = map;
            if (self) {
                showSuccessToast(this, translate("clients.add_success"));
                close = true;
            }
        }
    } catch (...) {
        // close is still false here, so the form stays open with its input after an error.
        debugLog(QStringLiteral("Save client error: ") + errorText(std::current_exception()));
        debugLog(QStringLiteral("Stack trace: ClientFormState::save"));
        if (self) showErrorToast(this, translate("common.error"));
    }
    if (!self) co_return;
    saving_ = false;
    // Not simply false: a load that is still running keeps the form busy after the save is done.
    setBusy(loader_->isLoading());
    // After an edit the result is empty; only an insert fills it. Closing comes last, so nothing
    // uses the form afterwards.
    if (close) closeWith(result);
}

// ---------------------------------------------------------------------------

AddClientScreen::AddClientScreen(std::optional<QString> clientId, ClientFormDeps deps, AppRouter* router,
                                 QWidget* parent)
    : RecordFormScreen(
          translate(clientId ? QStringLiteral("clients.edit_client") : QStringLiteral("clients.add_client")), QString(),
          parent) {
    // A close function given by the caller is kept. This has to happen before deps is moved into
    // the form below.
    if (!deps.close && router) deps.close = popWhileShown<QVariantMap>(router, this);
    showForm(new ClientFormState(std::move(clientId), std::move(deps), router, this),
             QStringLiteral("AddClientScreen"));
}

// The memory stays the caller's and is held as a plain pointer, so it must outlive the page; null
// opens the form without prefilled values. deps.close is left unset, so the constructor installs
// the pop on the router that the builder receives.
QCoro::Task<std::optional<QVariantMap>> AddClientScreen::open(AppRouter& router, std::optional<QString> clientId,
                                                              QuickFormMemory* memory) {
    ClientFormDeps deps;
    deps.memory = memory;
    return pushRecordFormPage(
        router, [clientId, deps](AppRouter& r) -> QWidget* { return new AddClientScreen(clientId, deps, &r); });
}

}  // namespace qw
