/*
 * Keeps the owner, the folding flag and the save of a quick record form, and shows them in a
 * widget that redraws from the state on its changed() signal. The state reads the draft through
 * shared_, which the derived template points at its own draft, so these methods must not run
 * before that. A form calls addOwner(), makeMoreToggle() and startFoldingFields() before
 * addFoldingFields(), whose first refresh uses what they made.
 */
#include "features/forms/quick_record_form.h"

#include "core/translations.h"
#include "ui/display/app_scaffold.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/metrics.h"

#include <QVBoxLayout>

namespace qw {

// The controller's signal is passed on, so a form that follows the state also hears when a save
// starts or ends.
QuickRecordFormState::QuickRecordFormState(QObject* parent) : QObject(parent) {
    connect(&controller_, &QuickAddSheetController::changed, this, &QuickRecordFormState::changed);
}

void QuickRecordFormState::toggleMoreFields() {
    shared_->moreFields = !shared_->moreFields;
    emit changed();
}

void QuickRecordFormState::setOwner(std::optional<ClientRef> owner) {
    shared_->owner = std::move(owner);
    // Choosing an owner removes the error at once; clearing the owner does not raise it, which is
    // left to checkOwner().
    if (shared_->owner) clientError_ = false;
    emit changed();
}

bool QuickRecordFormState::checkOwner() {
    const bool hasOwner = shared_->owner.has_value();
    clientError_ = !hasOwner;
    return hasOwner;
}

// Both keys are written even without an owner, as nulls.
void QuickRecordFormState::putOwner(Json& columns) const {
    const std::optional<ClientRef>& owner = shared_->owner;
    columns["client_id"] = owner ? Json(owner->id.toStdString()) : Json();
    columns["client_name"] = owner ? Json(owner->name.toStdString()) : Json();
}

// Without a stored id the present owner is kept, so one passed in at construction survives.
void QuickRecordFormState::restoreOwner() {
    const QString clientId = memory_.textOf(QStringLiteral("client_id"));
    if (!clientId.isEmpty()) shared_->owner = ClientRef{clientId, memory_.textOf(QStringLiteral("client_name"))};
}

// Validation is skipped once a record is saved, since save() then only returns that record. After
// the await only locals are used, so the state may be gone by then.
QCoro::Task<std::optional<QVariantMap>> QuickRecordFormState::create() {
    if (controller_.saving()) co_return std::nullopt;
    if (!controller_.savedRecord() && !validate()) co_return std::nullopt;
    const Json values = this->values();
    QuickRecordSave save = saveOf(values);
    QCoro::Task<std::optional<Json>> saved =
        controller_.save(values, std::move(save.name), std::move(save.kind), memory_, std::move(save.writes));
    const std::optional<Json> record = co_await std::move(saved);
    if (!record) co_return std::nullopt;
    co_return quickRecordMap(*record);
}

// ---------------------------------------------------------------------------

QuickRecordForm::QuickRecordForm(QuickRecordFormState* state, const QString& objectName, int fieldGap, QWidget* parent)
    : QWidget(parent), base_(state), fieldGap_(fieldGap) {
    setObjectName(objectName);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(fieldGap);
}

void QuickRecordForm::addOwner(const QString& objectName, const QString& errorText, std::function<void()> pickOwner) {
    owner_ = new ClientPickerField(objectName, errorText, std::move(pickOwner), this);
    column_->addWidget(owner_);
}

QuickFormExtra* QuickRecordForm::makeMoreToggle(const QString& objectName) {
    extra_ = new QuickFormExtra(
        base_->recordDraft().moreFields,
        [this] {
            // The pointer is guarded because the state is not owned by the form and may be
            // destroyed first.
            if (base_) base_->toggleMoreFields();
        },
        this);
    extra_->setObjectName(objectName);
    return extra_;
}

QVBoxLayout* QuickRecordForm::startFoldingFields() {
    // Created without a parent; addFoldingFields() passes it to the collapsible section.
    foldingFields_ = new QWidget;
    auto* mv = new QVBoxLayout(foldingFields_);
    mv->setContentsMargins(0, Spacing::xs, 0, 0);
    mv->setSpacing(fieldGap_);
    return mv;
}

void QuickRecordForm::addFoldingFields() {
    // The folded fields come in and out from the top.
    more_ = new CollapsibleSection(foldingFields_, !base_->recordDraft().moreFields, this);
    column_->addWidget(more_);
    connect(base_.data(), &QuickRecordFormState::changed, this, [this] { refresh(); });
    refresh();
}

// Everything shown is set again from the draft, so it can run any number of times. Without an
// owner the field shows the prompt to select one.
void QuickRecordForm::refresh() {
    if (!base_) return;
    const QuickRecordDraft& d = base_->recordDraft();
    owner_->display(d.owner ? d.owner->name : translate(QStringLiteral("selection.select_client")),
                    base_->clientError());
    showFieldErrors();
    extra_->setOpen(d.moreFields);
    more_->setCollapsed(!d.moreFields);
}

}  // namespace qw
