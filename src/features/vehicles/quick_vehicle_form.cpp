/*
 * Collects a new vehicle's owner, make, model, year, plate and notes in a sheet, and turns them
 * into the columns and repo calls that a save needs. The state object holds the draft and the
 * errors; the form widget writes each edit into that draft and reads the errors back. Text moves
 * between the draft and the form memory through a capture and restore pair, and the full form
 * works on the same memory. The two functions at the end put the form into an existing flow or
 * into a sheet of its own.
 */
#include "features/vehicles/quick_vehicle_form.h"

#include "core/json.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/stored_file_name.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/forms/quick_add_sheet_controller.h"
#include "features/forms/quick_record_sheet.h"
#include "features/lists/record_pickers.h"
#include "features/lists/vehicle_key_sheets.h"
#include "features/records/vin_rules.h"
#include "features/vehicles/vehicle_save.h"
#include "features/vehicles/vehicle_service.h"
#include "features/vehicles/vehicle_suggestions.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/inputs/suggestion_text_field.h"
#include "ui/overlay_host.h"
#include "ui/painted_control.h"
#include "ui/sheets/quick_add_flow.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/vehicle_style.h"
#include "ui/toast.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Blank text becomes JSON null, not an empty string, so the column counts as unfilled. With
// `upper`, " ab 12 " gives "AB 12"; three spaces give null.
Json textOrNull(const QString& text, bool upper = false) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return Json();
    return (upper ? t.toUpper() : t).toStdString();
}

// Spaces alone count as missing. The error text is the translation of `key`, the same key that
// labels the field.
std::optional<QString> requiredError(const QString& text, const char* key) {
    if (text.trimmed().isEmpty()) return tx(key);
    return std::nullopt;
}

// Pages lie under the overlay layer: the sheet holding `form` hides while `page` is open and
// comes back when it is left.
void stepAsideWhileShown(QWidget* form, QWidget* page) {
    OverlayEntry* sheet = nullptr;
    // The search starts at `form` itself and climbs to the nearest OverlayEntry. With a null form,
    // or one outside an overlay, nothing is hidden.
    for (QWidget* w = form; w && !sheet; w = w->parentWidget()) sheet = qobject_cast<OverlayEntry*>(w);
    if (!sheet || !page) return;
    sheet->hide();
    // The sheet is also the connection's context, so if it is destroyed before the page, the
    // connection goes with it and the captured pointer is never used.
    QObject::connect(page, &QObject::destroyed, sheet, [sheet] { sheet->show(); });
}

}  // namespace

QuickVehicleFormState::QuickVehicleFormState(std::optional<ClientRef> owner, VehicleRepo repo, QObject* parent)
    : QuickRecordFormStateOf(std::move(owner), parent), repo_(std::move(repo)) {
    VehicleService::instance().loadLocalData();
}

bool QuickVehicleFormState::validate() {
    // The owner check runs first, into a variable. Written as one `&&` expression, a missing owner
    // would skip the field checks, and the user would see the errors one part at a time.
    const bool hasOwner = checkOwner();
    return validateFields() && hasOwner;
}

bool QuickVehicleFormState::validateFields() {
    makeError_ = requiredError(draft_.make, QW_TR_KEY("vehicles.make"));
    modelError_ = requiredError(draft_.model, QW_TR_KEY("vehicles.model"));
    yearError_ = requiredError(draft_.year, QW_TR_KEY("vehicles.year"));
    // Sent after a passing check too, because errors of an earlier check may just have been
    // cleared.
    emit changed();
    return !makeError_ && !modelError_ && !yearError_;
}

// The year is passed on only if the whole text is a number: "2015" gives 2015, while "20a5" leaves
// it unset and the lookup goes by make and model.
KeyHelperVehicle QuickVehicleFormState::keyHelperVehicle() const {
    KeyHelperVehicle v{draft_.make.trimmed(), draft_.model.trimmed(), std::nullopt};
    bool whole = false;
    const int year = draft_.year.trimmed().toInt(&whole);
    if (whole) v.year = year;
    return v;
}

Json QuickVehicleFormState::values() const {
    Json m = Json::object();
    m["make"] = draft_.make.trimmed().toStdString();
    m["model"] = draft_.model.trimmed().toStdString();
    bool whole = false;
    const qint64 year = draft_.year.trimmed().toLongLong(&whole);
    // A year that doesn't parse is stored as null. validateFields() only asks for non-blank text,
    // so "abcd" passes there and ends up here.
    m["year"] = whole ? Json(year) : Json();
    m["license_plate"] = textOrNull(draft_.plate, true);
    m["color"] = textOrNull(draft_.color);
    m["notes"] = textOrNull(draft_.notes);
    putOwner(m);
    // The draft has no vin, key_type or immobilizer_type, so their values can only come from the
    // memory. The merge runs last, after the typed values and the owner are in the map, so that it
    // can see which columns are still blank.
    static const QSet<QString> carried = {
        "make",      "model",       "year",     "license_plate",   "vin", "color", "notes",
        "client_id", "client_name", "key_type", "immobilizer_type"};
    return QuickFormMemory::fillBlanks(m, memory(), carried);
}

// Stores the text as typed, without the trimming, upper case and number parsing of values(), so an
// unfinished entry comes back unchanged. The keys must stay the same as those read in
// restoreFromMemory().
void QuickVehicleFormState::captureMemory() {
    Json m = Json::object();
    m["license_plate"] = draft_.plate.toStdString();
    m["make"] = draft_.make.toStdString();
    m["model"] = draft_.model.toStdString();
    m["year"] = draft_.year.toStdString();
    m["color"] = draft_.color.toStdString();
    m["notes"] = draft_.notes.toStdString();
    putOwner(m);
    memory().absorb(m);
}

void QuickVehicleFormState::restoreFromMemory() {
    const QuickFormMemory& kept = memory();
    // An empty memory leaves the draft alone. Without this return, the assignments below would
    // replace its texts with what an empty memory gives.
    if (kept.isEmpty()) return;
    draft_.plate = kept.textOf(QStringLiteral("license_plate"));
    draft_.make = kept.textOf(QStringLiteral("make"));
    draft_.model = kept.textOf(QStringLiteral("model"));
    draft_.year = kept.textOf(QStringLiteral("year"));
    draft_.color = kept.textOf(QStringLiteral("color"));
    draft_.notes = kept.textOf(QStringLiteral("notes"));
    restoreOwner();
    emit changed();
}

// The full form gets a pointer to this state's own memory, not a copy, so the state has to outlive
// the task.
QCoro::Task<std::optional<QVariantMap>> QuickVehicleFormState::fullFormRoute(AppRouter& nav) {
    return AddVehicleScreen::open(nav, std::nullopt, draft_.owner, &memory(), repo_);
}

QuickRecordSave QuickVehicleFormState::saveOf(const Json& values) const {
    // Null columns read as an empty text; a blank plate, for instance, arrives here as null. The
    // lookup relies on the three keys below being present, and values() sets them.
    const auto text = [&values](const char* key) {
        return values[key].is_string() ? QString::fromStdString(values[key].get<std::string>()) : QString();
    };
    // The callbacks capture their own copy of the repo and not `this`, so a write still under way
    // doesn't depend on the state being alive.
    const VehicleRepo repo = repo_;
    QuickRecordWrites writes;
    writes.insert = [repo](Json map) { return repo.insertVehicle(std::move(map)); };
    writes.update = [repo](QString id, Json changes) { return repo.updateVehicle(std::move(id), std::move(changes)); };
    writes.upload = [repo](QString name, QByteArray bytes, QString type, QString column, QString parent) {
        return repo.uploadFile(std::move(name), std::move(bytes), std::move(type), std::move(column),
                               std::move(parent));
    };
    return {vehicleFileLabel(text("license_plate"), text("make"), text("model")), vehicleAttachmentKind(),
            std::move(writes)};
}

// ---------------------------------------------------------------------------

QuickVehicleForm::QuickVehicleForm(QuickVehicleFormState* state, std::function<void()> pickOwner, QWidget* parent)
    : QuickRecordForm(state, QStringLiteral("quickVehicleForm"), VehicleMetrics::fieldGap, parent), state_(state) {
    // The controller belongs to the state and can outlive this form, which is rebuilt while the
    // state stays. Hence the guarded pointers: a call after either is gone finds null.
    state->controller().registerKeyInfo(
        [s = QPointer<QuickVehicleFormState>(state), form = QPointer<QuickVehicleForm>(this)] {
            // Checks the fields only, without the owner: key information depends on make, model
            // and year, so it can be opened before an owner is chosen.
            if (!s || !s->validateFields()) return;
            // No field of the sheet keeps taking keys while the helper page is on top.
            if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
            AppRouter* root = rootNavigatorKey().router;
            if (!root) return;
            KeyHelperVehicle vehicle = s->keyHelperVehicle();
            openKeyHelperPage(*root, std::move(vehicle.make), std::move(vehicle.model), vehicle.year);
            // Must follow the opening, since currentPage() is expected to be the helper page by
            // now. Taken earlier, it would tie the sheet's return to the page underneath.
            stepAsideWhileShown(form, root->currentPage());
        });
    QVBoxLayout* v = column();
    QuickVehicleDraft& d = state->draft();
    addOwner(QStringLiteral("quickVehicleOwner"), tx("vehicles.owner_required"), std::move(pickOwner));

    {
        SuggestionTextFieldOptions o;
        o.label = tx("vehicles.make");
        o.icon = QStringLiteral("directions_car");
        o.capitalisation = FieldCapitalisation::words;
        o.suggest = [](const QString& typed) { return rankedMakeSuggestions(typed); };
        o.onChanged = [this](const QString& t) {
            if (state_) state_->draft().make = t;
        };
        make_ = new SuggestionTextField(o, this);
        make_->field()->setText(d.make);
        v->addWidget(make_);
    }
    {
        SuggestionTextFieldOptions o;
        o.label = tx("vehicles.model");
        o.capitalisation = FieldCapitalisation::words;
        // The make is read from the draft at each request, so after a change of make the next
        // model suggestions follow the new one without rewiring.
        o.suggest = [this](const QString& typed) {
            return state_ ? rankedModelSuggestions(state_->draft().make, typed) : QStringList();
        };
        o.onChanged = [this](const QString& t) {
            if (state_) state_->draft().model = t;
        };
        model_ = new SuggestionTextField(o, this);
        model_->field()->setText(d.model);
        v->addWidget(model_);
    }
    {
        FormTextFieldOptions o;
        o.hint = tx("vehicles.year");
        o.keyboard = FieldKeyboard::number;
        o.maxLength = 4;
        o.onChanged = [this](const QString& t) {
            if (state_) state_->draft().year = t;
        };
        year_ = new FormTextField(o, this);
        year_->setText(d.year);
        v->addWidget(year_);
    }
    QuickFormExtra* extra = makeMoreToggle(QStringLiteral("quickVehicleMore"));
    // The press goes through the controller, which runs the action registered at the top of this
    // constructor, so the button needs no lookup code of its own.
    keyInfo_ = new AppButton(
        tx("vehicles.helper_button"),
        [this] {
            if (state_) state_->controller().keyInfo();
        },
        ButtonVariant::ghost, ButtonSize::medium, this);
    keyInfo_->setIcon(QStringLiteral("vpn_key"));
    keyInfo_->setObjectName(QStringLiteral("quickVehicleKeyInfo"));
    auto* extraRow = new QHBoxLayout;
    extraRow->setContentsMargins(0, 0, 0, 0);
    extraRow->addWidget(extra, 0, Qt::AlignLeft);
    // The stretch takes the spare width, keeping the toggle at one edge and the key button at the
    // other.
    extraRow->addStretch(1);
    extraRow->addWidget(keyInfo_);
    v->addLayout(extraRow);
    // From here to addFoldingFields(), fields take foldingFields() as parent and go into `mv`, not
    // the main column, so that they fold together. A new optional field belongs between the two
    // calls.
    QVBoxLayout* mv = startFoldingFields();
    {
        FormTextFieldOptions o;
        o.hint = tx("vehicles.license_plate");
        o.prefixIcon = QStringLiteral("pin");
        o.capitalisation = FieldCapitalisation::characters;
        o.onChanged = [this](const QString& t) {
            if (state_) state_->draft().plate = t;
        };
        plate_ = new FormTextField(o, foldingFields());
        plate_->setText(d.plate);
        mv->addWidget(plate_);
    }
    {
        FormTextFieldOptions o;
        o.hint = tx("common.notes");
        o.prefixIcon = QStringLiteral("note");
        o.maxLines = 3;
        o.capitalisation = FieldCapitalisation::sentences;
        o.onChanged = [this](const QString& t) {
            if (state_) state_->draft().notes = t;
        };
        notes_ = new FormTextField(o, foldingFields());
        notes_->setText(d.notes);
        mv->addWidget(notes_);
    }
    addFoldingFields();
}

// A field that passed gets an empty text, which replaces the message of an earlier check.
void QuickVehicleForm::showFieldErrors() {
    make_->field()->setErrorText(state_->makeError().value_or(QString()));
    model_->field()->setErrorText(state_->modelError().value_or(QString()));
    year_->setErrorText(state_->yearError().value_or(QString()));
}

namespace {
// Both entry points below use this one description, so the sheet looks the same alone and within a
// flow.
QuickSheetLook vehicleSheetLook() {
    return {QStringLiteral("directions_car"),
            tx("vehicles.new_vehicle"),
            QStringLiteral("quickVehicle"),
            QStringLiteral("Quick vehicle create error: "),
            QStringLiteral("QuickVehicle"),
            [](QuickAddFlow* flow, std::function<void(const ClientRef&)> onPick) {
                // The client picker hands over a plain map; it is turned into a ClientRef here,
                // and an unset `onPick` is tolerated.
                return recordPickBody(RecordPickKind::client, flow, [onPick](const QVariantMap& c) {
                    if (onPick) onPick(clientRefOf(c));
                });
            }};
}
}  // namespace

QuickAddPage quickVehicleSheetPage(QuickAddFlow* flow, QWidget* context, QuickVehicleFormState* state,
                                   std::function<void(QVariantMap)> onSaved,
                                   std::function<void(QuickVehicleFormState*)> onAllFields) {
    return quickRecordFormPage<QuickVehicleForm>(flow, context, state, vehicleSheetLook(), std::move(onSaved),
                                                 std::move(onAllFields));
}

// Each call starts with a new state and so a new draft. Showing the sheet and saving are left to
// runQuickRecordSheet; the last argument tells it how to reach the full form from that state.
QCoro::Task<std::optional<QVariantMap>> openQuickVehicleSheet(QWidget* context, std::optional<ClientRef> owner,
                                                              AppRouter* router, VehicleRepo repo) {
    auto* state = new QuickVehicleFormState(std::move(owner), repo);
    return runQuickRecordSheet<QuickVehicleForm, ClientRef>(
        context, state, router, vehicleSheetLook(),
        [](AppRouter& nav, QuickVehicleFormState& s) { return s.fullFormRoute(nav); });
}

}  // namespace qw
