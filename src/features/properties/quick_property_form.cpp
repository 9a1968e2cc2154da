#include "features/properties/quick_property_form.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/stored_file_name.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/clients/client_pick_page.h"
#include "features/forms/quick_add_sheet_controller.h"
#include "features/forms/quick_record_sheet.h"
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

Json textOrNull(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return Json();
    return t.toStdString();
}

}  // namespace

QuickPropertyFormState::QuickPropertyFormState(std::optional<ClientRef> owner, PropertyRepo repo, QObject* parent)
    : QObject(parent), repo_(std::move(repo)) {
    draft_.owner = std::move(owner);
    connect(&controller_, &QuickAddSheetController::changed, this, &QuickPropertyFormState::changed);
}

bool QuickPropertyFormState::validate() {
    addressError_ =
        draft_.address.trimmed().isEmpty() ? std::optional<QString>(tx("properties.address_required")) : std::nullopt;
    const bool hasOwner = draft_.owner.has_value();
    clientError_ = !hasOwner;
    emit changed();
    return !addressError_ && hasOwner;
}

Json QuickPropertyFormState::values() const {
    Json m = Json::object();
    m["name"] = draft_.name.trimmed().toStdString();
    m["address"] = draft_.address.trimmed().toStdString();
    m["city"] = textOrNull(draft_.city);
    m["zip_code"] = textOrNull(draft_.zipCode);
    m["notes"] = textOrNull(draft_.notes);
    m["client_id"] = draft_.owner ? Json(draft_.owner->id.toStdString()) : Json();
    m["client_name"] = draft_.owner ? Json(draft_.owner->name.toStdString()) : Json();
    static const QSet<QString> carried = {"name",       "address", "city",  "state",     "zip_code",   "property_type",
                                          "unit_count", "units",   "notes", "client_id", "client_name"};
    return QuickFormMemory::fillBlanks(m, memory_, carried);
}

void QuickPropertyFormState::captureMemory() {
    Json m = Json::object();
    m["name"] = draft_.name.toStdString();
    m["address"] = draft_.address.toStdString();
    m["city"] = draft_.city.toStdString();
    m["zip_code"] = draft_.zipCode.toStdString();
    m["notes"] = draft_.notes.toStdString();
    m["client_id"] = draft_.owner ? Json(draft_.owner->id.toStdString()) : Json();
    m["client_name"] = draft_.owner ? Json(draft_.owner->name.toStdString()) : Json();
    memory_.absorb(m);
}

void QuickPropertyFormState::restoreFromMemory() {
    if (memory_.isEmpty()) return;
    draft_.name = memory_.textOf(QStringLiteral("name"));
    draft_.address = memory_.textOf(QStringLiteral("address"));
    draft_.city = memory_.textOf(QStringLiteral("city"));
    draft_.zipCode = memory_.textOf(QStringLiteral("zip_code"));
    draft_.notes = memory_.textOf(QStringLiteral("notes"));
    if (!draft_.name.isEmpty() || !draft_.notes.isEmpty()) draft_.moreFields = true;
    const QString clientId = memory_.textOf(QStringLiteral("client_id"));
    if (!clientId.isEmpty()) draft_.owner = ClientRef{clientId, memory_.textOf(QStringLiteral("client_name"))};
    emit changed();
}

void QuickPropertyFormState::toggleMoreFields() {
    draft_.moreFields = !draft_.moreFields;
    emit changed();
}

void QuickPropertyFormState::setOwner(std::optional<ClientRef> owner) {
    draft_.owner = std::move(owner);
    if (draft_.owner) clientError_ = false;
    emit changed();
}

QCoro::Task<std::optional<QVariantMap>> QuickPropertyFormState::create() {
    if (controller_.saving()) co_return std::nullopt;
    if (!controller_.savedRecord() && !validate()) co_return std::nullopt;
    const Json values = this->values();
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
    writes.upload = [repo](QString name, QByteArray bytes, QString type, QString column, QString parent) {
        return repo.uploadFile(std::move(name), std::move(bytes), std::move(type), std::move(parent),
                               std::move(column));
    };
    const QString name =
        values["name"].is_string() ? QString::fromStdString(values["name"].get<std::string>()) : QString();
    QCoro::Task<std::optional<Json>> saved =
        controller_.save(values, name.trimmed(), propertyAttachmentKind(), memory_, std::move(writes));
    const std::optional<Json> record = co_await std::move(saved);
    if (!record) co_return std::nullopt;
    co_return quickRecordMap(*record);
}

// ---------------------------------------------------------------------------

QuickPropertyForm::QuickPropertyForm(QuickPropertyFormState* state, std::function<void()> pickOwner, QWidget* parent)
    : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("quickPropertyForm"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(PropertyMetrics::fieldGap);
    QuickPropertyDraft& d = state->draft();

    owner_ =
        new ClientPickerField(QStringLiteral("quickPropertyOwner"), tx("common.required"), std::move(pickOwner), this);
    v->addWidget(owner_);

    const auto field = [this](const QString& label, const QString& icon, int lines, FieldCapitalisation caps,
                              QString QuickPropertyDraft::*slot, QWidget* parentWidget) {
        FormTextFieldOptions o;
        // A label, not a hint: the field keeps its name once something is typed.
        o.label = label;
        o.prefixIcon = icon;
        o.maxLines = lines;
        o.capitalisation = caps;
        o.onChanged = [this, slot](const QString& t) {
            if (state_) state_->draft().*slot = t;
        };
        auto* f = new FormTextField(o, parentWidget);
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
    extra_ = new QuickFormExtra(
        d.moreFields,
        [this] {
            if (state_) state_->toggleMoreFields();
        },
        this);
    extra_->setObjectName(QStringLiteral("quickPropertyMore"));
    v->addWidget(extra_, 0, Qt::AlignLeft);
    auto* extraFields = new QWidget;
    auto* mv = new QVBoxLayout(extraFields);
    mv->setContentsMargins(0, Spacing::xs, 0, 0);
    mv->setSpacing(PropertyMetrics::fieldGap);
    name_ = field(labelWithOptional(tx("properties.name")), QStringLiteral("business"), 1, FieldCapitalisation::words,
                  &QuickPropertyDraft::name, extraFields);
    mv->addWidget(name_);
    notes_ = field(tx("common.notes"), QStringLiteral("note"), 3, FieldCapitalisation::sentences,
                   &QuickPropertyDraft::notes, extraFields);
    mv->addWidget(notes_);
    more_ = new CollapsibleSection(extraFields, !d.moreFields, this);
    v->addWidget(more_);
    connect(state, &QuickPropertyFormState::changed, this, [this] { refresh(); });
    refresh();
}

void QuickPropertyForm::refresh() {
    if (!state_) return;
    const QuickPropertyDraft& d = state_->draft();
    owner_->display(d.owner ? d.owner->name : tx("selection.select_client"), state_->clientError());
    address_->setErrorText(state_->addressError().value_or(QString()));
    extra_->setOpen(d.moreFields);
    more_->setCollapsed(!d.moreFields);
}

namespace {
QuickSheetLook propertySheetLook() {
    QuickSheetLook look;
    look.icon = QStringLiteral("business");
    look.title = tx("properties.new_property");
    look.objectPrefix = QStringLiteral("quickProperty");
    look.createErrorLog = QStringLiteral("Quick property create error: ");
    look.tag = QStringLiteral("QuickProperty");
    look.ownerPicker = [](QuickAddFlow* flow, std::function<void(const ClientRef&)> onPick) {
        return clientPickerBody(flow, std::move(onPick));
    };
    return look;
}
}  // namespace

QuickAddPage quickPropertySheetPage(QuickAddFlow* flow, QWidget* context, QuickPropertyFormState* state,
                                    std::function<void(QVariantMap)> onSaved,
                                    std::function<void(QuickPropertyFormState*)> onAllFields) {
    QPointer<QuickPropertyFormState> s(state);
    return detail::quickRecordPage<QuickPropertyFormState, QuickPropertyForm, ClientRef>(
        flow, state, context, propertySheetLook(), std::move(onSaved), [s, onAllFields] {
            if (s && onAllFields) onAllFields(s);
        });
}

QuickAddPage quickAddPropertySheet(QuickAddFlow* flow, QWidget* context, std::optional<ClientRef> owner,
                                   std::function<void(QVariantMap)> onSaved,
                                   std::function<void(QuickPropertyFormState*)> onAllFields, PropertyRepo repo) {
    auto* state = new QuickPropertyFormState(std::move(owner), std::move(repo), flow);
    return quickPropertySheetPage(flow, context, state, std::move(onSaved), std::move(onAllFields));
}

QCoro::Task<std::optional<QVariantMap>> showQuickAddPropertySheet(QWidget* context, std::optional<ClientRef> owner,
                                                                  AppRouter* router, PropertyRepo repo) {
    auto* state = new QuickPropertyFormState(std::move(owner), repo);
    return runQuickRecordSheet<QuickPropertyForm, ClientRef>(
        context, state, router, propertySheetLook(), [repo](AppRouter& nav, QuickPropertyFormState& s) {
            return AddPropertyScreen::open(nav, std::nullopt, s.draft().owner, &s.memory(), repo);
        });
}

}  // namespace qw
