/*
 * Backs the quick new-property sheet with a state object that holds the typed draft and a form
 * whose fields write every change straight into it. The state checks the draft, turns it into
 * columns and supplies the repository calls; the shared quick-record base drives these steps
 * through its virtual methods. Capturing and restoring move the draft into and out of the form
 * memory that the full form is also given, so both directions must cover the same keys. The flow
 * page and the stand-alone sheet differ only in who runs them: both build the same form with the
 * same look.
 */
#include "features/properties/quick_property_form.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/stored_file_name.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/forms/quick_add_sheet_controller.h"
#include "features/forms/quick_record_sheet.h"
#include "features/lists/record_pickers.h"
#include "features/properties/property_save.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/painted_control.h"
#include "ui/sheets/quick_add_flow.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/property_style.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Gives JSON null for text that is blank after trimming, so "  " becomes null while " Bonn "
// becomes "Bonn".
Json textOrNull(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return Json();
    return t.toStdString();
}

}  // namespace

QuickPropertyFormState::QuickPropertyFormState(std::optional<ClientRef> owner, PropertyRepo repo, QObject* parent)
    : QuickRecordFormStateOf(std::move(owner), parent), repo_(std::move(repo)) {}

// Recomputes the address error from scratch on each call, so an error from an earlier check
// disappears once the street is filled. Spaces alone do not count as an address.
bool QuickPropertyFormState::validate() {
    addressError_ =
        draft_.address.trimmed().isEmpty() ? std::optional<QString>(tx("properties.address_required")) : std::nullopt;
    // Run on its own line rather than inside the return expression: there a missing address would
    // short-circuit it, and the owner check would not happen until the address was corrected.
    const bool hasOwner = checkOwner();
    // Sent on success as well as on failure, so that listeners also learn when an old error has
    // gone.
    emit changed();
    return !addressError_ && hasOwner;
}

Json QuickPropertyFormState::values() const {
    Json m = Json::object();
    // Name and address are stored as strings even when blank, unlike the three nullable columns
    // below. saveOf() reads "name" back from these values.
    m["name"] = draft_.name.trimmed().toStdString();
    m["address"] = draft_.address.trimmed().toStdString();
    m["city"] = textOrNull(draft_.city);
    m["zip_code"] = textOrNull(draft_.zipCode);
    m["notes"] = textOrNull(draft_.notes);
    putOwner(m);
    // Wider than the sheet's own inputs: state, property_type, unit_count and units have no field
    // here, so their values can only come from the memory.
    static const QSet<QString> carried = {"name",       "address", "city",  "state",     "zip_code",   "property_type",
                                          "unit_count", "units",   "notes", "client_id", "client_name"};
    return QuickFormMemory::fillBlanks(m, memory(), carried);
}

// Keeps the text exactly as typed, without the trimming and nulls of values(), so a field comes
// back after a round trip with the same spaces it had.
void QuickPropertyFormState::captureMemory() {
    Json m = Json::object();
    m["name"] = draft_.name.toStdString();
    m["address"] = draft_.address.toStdString();
    m["city"] = draft_.city.toStdString();
    m["zip_code"] = draft_.zipCode.toStdString();
    m["notes"] = draft_.notes.toStdString();
    putOwner(m);
    memory().absorb(m);
}

void QuickPropertyFormState::restoreFromMemory() {
    const QuickFormMemory& kept = memory();
    // An empty memory leaves the draft alone; without this return, a draft filled before anything
    // was captured would be wiped by empty strings.
    if (kept.isEmpty()) return;
    draft_.name = kept.textOf(QStringLiteral("name"));
    draft_.address = kept.textOf(QStringLiteral("address"));
    draft_.city = kept.textOf(QStringLiteral("city"));
    draft_.zipCode = kept.textOf(QStringLiteral("zip_code"));
    draft_.notes = kept.textOf(QStringLiteral("notes"));
    // Name and notes sit in the folding part, so it is opened when either holds text; kept notes
    // with no name are enough. The flag is only ever switched on here, so a part that is already
    // open stays open.
    if (!draft_.name.isEmpty() || !draft_.notes.isEmpty()) draft_.moreFields = true;
    restoreOwner();
    // One signal after the whole draft and the owner are in place, so listeners do not see a
    // half-restored state.
    emit changed();
}

// Packs the property's name, the attachment kind and the three repository calls for the shared
// save code.
QuickRecordSave QuickPropertyFormState::saveOf(const Json& values) const {
    // The callbacks capture this copy instead of the state object, so they hold no pointer back to
    // it.
    const PropertyRepo repo = repo_;
    QuickRecordWrites writes;
    writes.insert = [repo](Json map) -> QCoro::Task<QString> {
        QCoro::Task<QString> insert = repo.insertProperty(map);
        co_return co_await std::move(insert);
    };
    writes.update = [repo](QString id, Json changes) -> QCoro::Task<void> {
        QCoro::Task<bool> update = repo.updateProperty(id, changes);
        co_await std::move(update);
    };
    // The argument order changes on the way through: the callback receives column before parent,
    // while uploadFile() takes parent before column. All of these are QStrings, so the compiler
    // would not notice a swap.
    writes.upload = [repo](QString name, QByteArray bytes, QString type, QString column, QString parent) {
        return repo.uploadFile(std::move(name), std::move(bytes), std::move(type), std::move(parent),
                               std::move(column));
    };
    // The const lookup needs the key to exist, which values() provides by writing "name" each
    // time. A value that is not a string gives an empty name instead of throwing.
    const QString name =
        values["name"].is_string() ? QString::fromStdString(values["name"].get<std::string>()) : QString();
    return {name.trimmed(), propertyAttachmentKind(), std::move(writes)};
}

// ---------------------------------------------------------------------------

QuickPropertyForm::QuickPropertyForm(QuickPropertyFormState* state, std::function<void()> pickOwner, QWidget* parent)
    : QuickRecordForm(state, QStringLiteral("quickPropertyForm"), PropertyMetrics::fieldGap, parent), state_(state) {
    QVBoxLayout* v = column();
    addOwner(QStringLiteral("quickPropertyOwner"), tx("common.required"), std::move(pickOwner));

    // Builds one input bound to one member of the draft. The pointer to member lets the same
    // lambda serve all five fields: it picks both where typing is stored and where the starting
    // text is read.
    const auto field = [this](const QString& label, const QString& icon, int lines, FieldCapitalisation caps,
                              QString QuickPropertyDraft::*slot, QWidget* parentWidget) {
        FormTextFieldOptions o;
        // A label, not a hint: the field keeps its name once something is typed.
        o.label = label;
        o.prefixIcon = icon;
        o.maxLines = lines;
        o.capitalisation = caps;
        o.onChanged = [this, slot](const QString& t) {
            // The state is held through a QPointer, so typing after the state has been destroyed
            // is ignored.
            if (state_) state_->draft().*slot = t;
        };
        auto* f = new FormTextField(o, parentWidget);
        // Refills the field from the draft; the form is rebuilt when the page is shown again, and
        // this is how earlier typing reappears.
        f->setText(state_->draft().*slot);
        return f;
    };
    address_ = field(tx("common.address"), QStringLiteral("location_on"), 2, FieldCapitalisation::sentences,
                     &QuickPropertyDraft::address, this);
    v->addWidget(address_);
    city_ = field(tx("properties.city"), QStringLiteral("location_city"), 1, FieldCapitalisation::words,
                  &QuickPropertyDraft::city, this);
    v->addWidget(city_);
    zip_ = field(tx("properties.zip_code"), QStringLiteral("markunread_mailbox"), 1, FieldCapitalisation::none,
                 &QuickPropertyDraft::zipCode, this);
    v->addWidget(zip_);
    v->addWidget(makeMoreToggle(QStringLiteral("quickPropertyMore")), 0, Qt::AlignLeft);
    // The fields created from here on take foldingFields() as parent and go into this column, so
    // the call must come before them and addFoldingFields() after them.
    QVBoxLayout* mv = startFoldingFields();
    name_ = field(labelWithOptional(tx("properties.name")), QStringLiteral("business"), 1, FieldCapitalisation::words,
                  &QuickPropertyDraft::name, foldingFields());
    mv->addWidget(name_);
    notes_ = field(tx("common.notes"), QStringLiteral("note"), 3, FieldCapitalisation::sentences,
                   &QuickPropertyDraft::notes, foldingFields());
    mv->addWidget(notes_);
    addFoldingFields();
}

// No error is passed on as an empty string, which replaces any text left from an earlier check.
void QuickPropertyForm::showFieldErrors() { address_->setErrorText(state_->addressError().value_or(QString())); }

namespace {
QuickSheetLook propertySheetLook() {
    return {QStringLiteral("business"),
            tx("properties.new_property"),
            QStringLiteral("quickProperty"),
            QStringLiteral("Quick property create error: "),
            QStringLiteral("QuickProperty"),
            [](QuickAddFlow* flow, std::function<void(const ClientRef&)> onPick) {
                // The picker hands over a plain map; it is converted to a ClientRef here because
                // that is the owner type the form works with.
                return recordPickBody(RecordPickKind::client, flow, [onPick](const QVariantMap& c) {
                    if (onPick) onPick(clientRefOf(c));
                });
            }};
}
}  // namespace

QuickAddPage quickPropertySheetPage(QuickAddFlow* flow, QWidget* context, QuickPropertyFormState* state,
                                    std::function<void(QVariantMap)> onSaved,
                                    std::function<void(QuickPropertyFormState*)> onAllFields) {
    return quickRecordFormPage<QuickPropertyForm>(flow, context, state, propertySheetLook(), std::move(onSaved),
                                                  std::move(onAllFields));
}

QCoro::Task<std::optional<QVariantMap>> showQuickAddPropertySheet(QWidget* context, std::optional<ClientRef> owner,
                                                                  AppRouter* router, PropertyRepo repo) {
    auto* state = new QuickPropertyFormState(std::move(owner), repo);
    return runQuickRecordSheet<QuickPropertyForm, ClientRef>(
        context, state, router, propertySheetLook(), [repo](AppRouter& nav, QuickPropertyFormState& s) {
            // Passes the owner as chosen in the draft at that moment, not the one the sheet was
            // opened with, and the address of the state's own memory, so the full form works on
            // the same memory and not on a copy.
            return AddPropertyScreen::open(nav, std::nullopt, s.draft().owner, &s.memory(), repo);
        });
}

}  // namespace qw
