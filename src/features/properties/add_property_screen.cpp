/*
 * Drives the screen that adds a property or edits a stored one, from opening through picking and
 * typing to the save. The form state hands its steps to the shared record form as callbacks, which
 * build the widgets, feed the type list, and fill the fields from a stored record or from
 * remembered input. Type, owner and attachments live as plain members beside the widgets, and a
 * rebuild method redraws each of them after a change, so code that sets such a member also has to
 * call its rebuild. Unit name fields follow the unit count field, guarded by a flag while code
 * writes that field itself. Saving checks the input, copies it into a request and passes that to
 * the shared save runner.
 */
#include "features/properties/add_property_screen.h"

#include "features/forms/record_form_fields.h"
#include "features/properties/properties_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/stored_file_name.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/attachments/attachment_section.h"
#include "features/attachments/form_attachment_strip.h"
#include "features/clients/client_repo.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/record_form.h"
#include "features/records/record_titles.h"
#include "platform/file_export.h"
#include "platform/file_picker.h"
#include "platform/picked_file_check.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/attachment_picking.h"
#include "ui/column_layouts.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/motion.h"
#include "ui/painted_control.h"
#include "ui/photos/photo_compressor.h"
#include "ui/screen_lifecycle.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/property_style.h"
#include "ui/toast.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

namespace PM = PropertyMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

}  // namespace

// The second value in each row is the same constant that buildForm sets as an object name on the
// matching widget, so a row and its widget are tied by that constant. A widget that moves to
// another section has to keep its name.
QList<TourStepRow> propertyAddTourRows() {
    namespace K = PropertyFormTourKeys;
    using S = TourShape;
    using D = TourSide;
    return {
        {QStringLiteral("type"), K::type, S::RoundedRect, D::Bottom, true},
        {QStringLiteral("name"), K::name, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("units"), K::units, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("address"), K::address, S::RoundedRect, D::Bottom, true},
        {QStringLiteral("owner"), K::owner, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("notes"), K::notes, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("attachments"), K::attachments, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("save"), K::save, S::RoundedRect, D::Top, false},
    };
}

// ---------------------------------------------------------------------------

PropertyFormState::PropertyFormState(std::optional<QString> propertyId, std::optional<ClientRef> owner,
                                     PropertyFormDeps deps, AppRouter* router, QWidget* parent)
    : RecordFormState(QStringLiteral("propertyForm"), std::move(propertyId), router, deps.close, parent),
      deps_(std::move(deps)),
      tour_(kPropertyAddTour, propertyAddTourRows(), deps_.tour) {
    // The base is initialised first, so deps.close is read before deps is moved into deps_. The
    // tour reads deps_.tour, not the emptied parameter, which relies on deps_ being declared
    // before tour_.
    Opening o;
    o.build = [this] { buildForm(); };
    o.load = [this] { return loadProperty(); };
    o.loadTag = QStringLiteral("PropertyFormState");
    o.prefill = [this] { prefill(); };
    // owner is captured by value because the callback can run after the constructor's parameters
    // are gone.
    o.subscribe = [this, owner] {
        // The opener's client, none when it gave none: a remembered client does not carry over.
        // An edit's load sets the stored one after this.
        setOwner(owner ? std::optional(owner->id) : std::nullopt, owner ? std::optional(owner->name) : std::nullopt);
        auto onTypes = [this](const QStringList& types) { setTypes(types); };
        // A watcher given in deps_ replaces the settings feed. With the settings feed, the list
        // passed to the callback is ignored and the types are read again through
        // propertyTypesFrom.
        typesFeed_ = deps_.watchTypes ? deps_.watchTypes(onTypes)
                                      : SettingsService::instance().watchListSetting(
                                            QStringLiteral("property_types"), [onTypes](const QStringList&) {
                                                onTypes(propertyTypesFrom(SettingsService::instance()));
                                            });
        // The feed's callback holds a bare this, so the feed has to end with the form's lifecycle.
        lifecycle_->onRelease([this] { typesFeed_.reset(); });
    };
    o.startTour = [this] { tour_.maybeStartTour(this, isEdit(), leaveOnTourEnd()); };
    o.capture = [this](QuickFormMemory& memory) { memory.absorb(memorySnapshot()); };
    o.captureFailureLog = QStringLiteral("Property form memory capture failed: ");
    start(std::move(o), deps_.memory);
}

// Releasing in the destructor body runs while the members still exist. The hook registered in the
// constructor resets typesFeed_, which would be too late once member destruction had begun.
PropertyFormState::~PropertyFormState() { lifecycle_->release(); }

// Sets up the watch on the record being edited. recordId_ must hold a value here, since it is
// dereferenced below; without a router nothing is watched.
void PropertyFormState::armGuard(QWidget* page) {
    if (!router_) return;
    EditFormHooks hooks = guardHooks();
    // A property whose owner went too has nobody to belong to; the owner is looked up before
    // the question and again after the answer.
    QPointer<PropertyFormState> self(this);
    // The hooks hold a QPointer instead of this because they may be called after the form is gone:
    // this one then answers false, and the recreate hook reports 0. The owner id is read at the
    // time of the question, so an owner picked since the form opened is the one looked up.
    hooks.canRecreateDeletedRecord = [self]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        const ClientRepo owners(self->deps_.repo.deps());
        QCoro::Task<bool> may = canRecreateForLinkedClient(self->clientId_, [owners](QString id) -> QCoro::Task<bool> {
            QCoro::Task<std::optional<Client>> owner = owners.getClient(std::move(id));
            co_return (co_await std::move(owner)).has_value();
        });
        co_return co_await std::move(may);
    };
    hooks.recreateFromDeleted = [self]() -> QCoro::Task<int> { co_return self ? self->switchToNewProperty() : 0; };
    watchEditedRecord<Property>(page, std::move(hooks), deps_.timers,
                                recordKey(QStringLiteral("properties"), *recordId_),
                                deps_.repo.watchProperty(*recordId_), [](const Property& p) { return recordTitle(p); });
}

// Turns an edit of a deleted record into a new property that keeps the typed values, and returns
// how many attachments could not be carried over, as counted by recreateAttachments.
int PropertyFormState::switchToNewProperty() {
    const int lost = recreateAttachments(files_, RecreateRule::propertyOrExpense());
    // This form keeps its new PDFs as bytes beside the shared lists.
    QList<QByteArray> restoredPdfs;
    for (const RestoredFile& f : files_.newFiles) restoredPdfs << f.bytes;
    files_.newFiles.clear();
    // Restored PDFs go ahead of the ones added in this session, which keeps the order the strip
    // showed, with stored files first. With two restored files r1 and r2 and one added file n1,
    // the list becomes r1, r2, n1.
    newPdfs_ = restoredPdfs + newPdfs_;
    recordForm_->switchToNewRecord();
    // The button got its label and icon for an edit when the form was built, so both are changed
    // here by hand to what buildForm gives a new property.
    if (saveButton_) {
        saveButton_->setLabel(tx("properties.add_property"));
        saveButton_->setIcon(QStringLiteral("home"));
    }
    rebuildAttachments();
    showBody();
    return lost;
}

// The repo and the id are copied into the read, so the read itself does not reach through the form
// while it is suspended. The loaded record ends up in fillFrom.
QCoro::Task<void> PropertyFormState::loadProperty() {
    PropertyRepo repo = deps_.repo;
    const QString id = recordId_.value_or(QString());
    QCoro::Task<void> load = loadRecord<Property>(
        [repo, id]() -> QCoro::Task<std::optional<Property>> {
            QCoro::Task<std::optional<Property>> read = repo.getProperty(id);
            std::optional<Property> p = co_await std::move(read);
            co_return p;
        },
        [](const Property& p) { return p.toJson(); }, [this](const Property& p) { fillFrom(p); },
        QStringLiteral("Load property error: "), QStringLiteral("PropertyFormState::loadProperty"));
    co_await std::move(load);
}

void PropertyFormState::fillFrom(const Property& p) {
    name_->setText(p.name);
    address_->setText(p.address);
    city_->setText(p.city);
    state_->setText(p.state);
    zip_->setText(p.zipCode);
    notes_->setText(p.notes);
    // A record without a type leaves type_ as it is, which may be the first type that setTypes
    // chose.
    if (!p.propertyType.isEmpty()) type_ = p.propertyType;
    clientId_ = p.clientId;
    clientName_ = p.clientName;
    files_.photoUrls = p.images;
    files_.fileUrls = p.pdfs;
    // A stored count below 1 is shown as an empty field, not as 0.
    const QString count = p.unitCount >= 1 ? QString::number(p.unitCount) : QString();
    // Stored names are kept even if the count disagrees with them. A count of 3 with two names
    // gives three fields, the last without a name; a count of 0 with two names gives two fields.
    // The cap at 999 is applied before the cast, so a huge 64-bit count cannot wrap when narrowed
    // to int.
    if (!p.units.isEmpty())
        setUnitTexts(p.units, p.unitCount >= 1 ? int(std::min<qint64>(p.unitCount, 999)) : int(p.units.size()));
    lastUnitCountText_ = count.trimmed();
    // The flag makes followUnitCount return at once if writing the text reports a change. Without
    // it the fields just set from the stored names could be resized from the count text alone.
    writingUnitCount_ = true;
    unitCount_->setText(count);
    writingUnitCount_ = false;
    // With no stored names, the fields are made from the count here. lastUnitCountText_ already
    // equals the text, so it is the mismatch in the number of fields that lets followUnitCount go
    // on.
    if (p.units.isEmpty()) followUnitCount();
    rebuildTypes();
    rebuildOwner();
    rebuildAttachments();
}

// Restores remembered input, the counterpart of memorySnapshot; the keys in the two must match. No
// memory, or an empty one, leaves the form as it is.
void PropertyFormState::prefill() {
    QuickFormMemory* m = deps_.memory;
    if (!m || m->isEmpty()) return;
    takeTexts(*m, memoryTexts());
    const QString countText = m->textOf(QStringLiteral("unit_count"));
    const QStringList units = m->readTextList(QStringLiteral("units")).value_or(QStringList());
    const int count = prefillUnitCount(countText, units);
    // The unit fields are set up before the count text is written, and the text is written under
    // the flag, so the remembered names are not resized away by followUnitCount.
    if (count > 0) setUnitTexts(units, count);
    lastUnitCountText_ = countText.trimmed();
    writingUnitCount_ = true;
    unitCount_->setText(countText);
    writingUnitCount_ = false;
    // A remembered empty type does not overwrite the current choice.
    if (!m->textOf(QStringLiteral("property_type")).isEmpty()) type_ = m->textOf(QStringLiteral("property_type"));
    takeOwnerAndFiles(*m, clientId_, clientName_);
    // If the memory has no readable PDF list, newPdfs_ keeps what it holds.
    if (auto l = m->readBytesList(QStringLiteral("new_pdf_bytes"))) newPdfs_ = *l;
    rebuildTypes();
    rebuildOwner();
    rebuildAttachments();
}

// Creates the widgets once and then fills the variable parts through the rebuild methods. Those
// return early while their host is missing, so types or an owner that arrive before this point are
// stored and drawn by the calls at the end.
void PropertyFormState::buildForm() {
    built_ = true;
    name_ =
        recordTextField(labelWithOptional(tx("properties.name")), tx("properties.name_hint"), QStringLiteral("home"));
    name_->setObjectName(PropertyFormTourKeys::name);
    {
        FormTextFieldOptions o;
        o.label = labelWithOptional(tx("properties.unit_count"));
        o.hint = tx("properties.unit_count_hint");
        o.prefixIcon = QStringLiteral("meeting_room");
        o.keyboard = FieldKeyboard::number;
        // Allows digits or nothing at all, so an emptied field is still valid input and a minus
        // sign or decimal point cannot be typed.
        o.inputFilter = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
        o.onChanged = [this](const QString&) { followUnitCount(); };
        unitCount_ = new FormTextField(o);
        unitCount_->setObjectName(PropertyFormTourKeys::units);
    }
    {
        FormTextFieldOptions o;
        o.label = tx("common.street_address");
        o.hint = tx("properties.street_hint");
        o.prefixIcon = QStringLiteral("location_on");
        // The address is the one text field here with a validator, and save runs it through
        // validate(). Text made of spaces alone counts as missing.
        o.validator = [](const QString& t) -> std::optional<QString> {
            if (t.trimmed().isEmpty()) return tx("properties.address_required");
            return std::nullopt;
        };
        address_ = new FormTextField(o);
    }
    city_ = recordTextField(labelWithOptional(tx("properties.city")), tx("properties.city_hint"),
                            QStringLiteral("business"));
    state_ = recordTextField(labelWithOptional(tx("properties.state")), tx("properties.state_hint"),
                             QStringLiteral("map"), 1, FieldCapitalisation::characters);
    zip_ =
        recordTextField(labelWithOptional(tx("properties.zip_code")), tx("properties.zip_hint"), QStringLiteral("pin"));
    notes_ = recordTextField(optionalMark(), tx("properties.notes_hint"), QStringLiteral("note"), 4);
    notes_->setObjectName(PropertyFormTourKeys::notes);

    // The type, unit and owner hosts start empty, and their layouts are kept as members. Later
    // changes replace the children of these layouts while the sections around them stay in place.
    auto* typeHost = new QWidget;
    typeGrid_ = new QGridLayout(typeHost);
    typeGrid_->setContentsMargins(0, 0, 0, 0);
    typeGrid_->setSpacing(PM::typeGridGap);
    auto* unitHost = new QWidget;
    unitBox_ = new QVBoxLayout(unitHost);
    unitBox_->setContentsMargins(0, 0, 0, 0);
    unitBox_->setSpacing(PM::fieldGap);
    auto* ownerHost = new QWidget;
    ownerBox_ = new QVBoxLayout(ownerHost);
    ownerBox_->setContentsMargins(0, 0, 0, 0);

    auto* typeSection = new DetailSection(tx("properties.property_type"), QStringLiteral("home_work"), {typeHost});
    typeSection->setObjectName(PropertyFormTourKeys::type);
    auto* basic = new DetailSection(tx("properties.basic_info"), QStringLiteral("info"),
                                    {fieldColumn({name_, unitCount_, unitHost}, PM::fieldGap)});
    auto* addressSection = new DetailSection(tx("common.address"), QStringLiteral("location_on"),
                                             {fieldColumn({address_, city_, state_, zip_}, PM::fieldGap)});
    addressSection->setObjectName(PropertyFormTourKeys::address);
    auto* ownerSection = new DetailSection(tx("common.owner"), QStringLiteral("person_outline"), {ownerHost});
    ownerSection->setObjectName(PropertyFormTourKeys::owner);
    auto* notesSection = new DetailSection(tx("common.notes"), QStringLiteral("note"), {notes_});
    // Photos and PDFs: new ones stay bytes until the save uploads them.
    FormAttachmentStrip::Options ao =
        FormAttachmentStrip::Options::forRecord(QStringLiteral("property"), QStringLiteral("properties"));
    ao.onAddImage = [this] { detach(pickImages(), this, QStringLiteral("PropertyForm")); };
    ao.onAddFile = [this] { detach(pickPdfs(), this, QStringLiteral("PropertyForm")); };
    // Numbers run on from the stored PDFs to the new ones. With two stored files, the first new
    // one has index 0 and is named property_pdf_3.pdf, while the first stored one is
    // property_pdf_1.pdf.
    ao.fileName = [this](FormAttachmentStrip::Kind kind, int index, const QString&) {
        const int before = kind == FormAttachmentStrip::Kind::newFile ? int(files_.fileUrls.size()) : 0;
        return QStringLiteral("property_pdf_%1.pdf").arg(before + index + 1);
    };
    // The tile names a new PDF after the stored ones; its preview counts the new ones alone.
    ao.previewName = [](int index) { return QStringLiteral("property_pdf_%1.pdf").arg(index + 1); };
    ao.onOpenStoredFile = [this](int index, const QString& url) {
        // The coroutine lambda has no captures and takes its values as parameters. Parameters are
        // copied into the coroutine frame, whereas captures would live in the temporary lambda
        // object, which is gone once this statement ends, while the opening may still be
        // suspended.
        detach(
            [](QPointer<PropertyFormState> form, QString u, QString n) -> QCoro::Task<void> {
                try {
                    QCoro::Task<bool> open = openAttachmentFile(u, QPointer<QWidget>(form.data()), n);
                    const bool opened = co_await std::move(open);
                    // A false result and a thrown error are both reported, with a more specific
                    // text for the error. The form is checked again in each case because it can be
                    // destroyed during the wait.
                    if (!opened && form) showErrorToast(form, tx("common.error"));
                } catch (...) {
                    debugLog(QStringLiteral("[add_property] open existing pdf error: ") +
                             errorText(std::current_exception()));
                    if (form) showErrorToast(form, fileOpenFailureText(std::current_exception()));
                }
            }(this, url, QStringLiteral("property_pdf_%1.pdf").arg(index + 1)),
            this, QStringLiteral("PropertyForm"));
    };
    ao.onRemove = [this](FormAttachmentStrip::Kind kind, int index) { removeAttachment(kind, index); };
    strip_ = new FormAttachmentStrip(ao);
    auto* attachmentsSection =
        new DetailSection(tx("properties.attachments"), QStringLiteral("attach_file"), {new OptionalLabel, strip_});
    attachmentsSection->setObjectName(PropertyFormTourKeys::attachments);

    const int sectionGap = PM::columnGap + Spacing::xs;
    auto* columns = new TwoColumnFormLayout(
        true,
        {typeSection, new FixedSpacer(sectionGap), basic, new FixedSpacer(sectionGap), addressSection, new ColumnBreak,
         ownerSection, new FixedSpacer(sectionGap), notesSection, new FixedSpacer(sectionGap), attachmentsSection},
        sectionGap);

    saveButton_ = new AppButton(
        isEdit() ? tx("common.save") : tx("properties.add_property"),
        [this] { detach(save(), this, QStringLiteral("PropertyFormState")); }, ButtonVariant::primary,
        ButtonSize::large);
    saveButton_->setIcon(isEdit() ? QStringLiteral("check") : QStringLiteral("home"));
    saveButton_->setFullWidth(true);
    saveButton_->setObjectName(PropertyFormTourKeys::save);

    auto* gap = new QWidget;
    gap->setFixedHeight(Spacing::xxxl);
    CenteredScrollBodyOptions so;
    so.padding = QMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xxxl);
    so.maxWidth = PM::maxWidth;
    auto* body = new CenteredScrollBody({columns, gap, saveButton_}, so);
    // Kept so that save can scroll back to the address field when it is refused.
    scroll_ = body;
    stack_->addWidget(body);
    rebuildTypes();
    rebuildOwner();
    rebuildAttachments();
    showBody();
}

// ---- units ----

void PropertyFormState::followUnitCount() {
    // Two cases end here: code is writing the count field itself, or both the trimmed text and the
    // number of fields already match. Comparing the text alone would miss the case in fillFrom,
    // where the text is recorded before the fields exist.
    if (!unitCount_ || writingUnitCount_) return;
    const QString text = unitCount_->text().trimmed();
    if (text == lastUnitCountText_ && unitFields_.size() == unitFieldCount(text)) return;
    lastUnitCountText_ = text;
    // The current names are collected first and handed back, so raising the count keeps them.
    // Lowering it from 3 to 2 removes the third field together with its name.
    QStringList texts;
    for (FormTextField* f : unitFields_) texts << f->text();
    setUnitTexts(texts, unitFieldCount(text));
}

// Brings the number of fields to count, held within 0 to 999, and then writes the texts by
// position. Fields are added and removed at the end, so the earlier ones keep their widgets and
// their numbering.
void PropertyFormState::setUnitTexts(const QStringList& texts, int count) {
    count = std::clamp(count, 0, 999);
    while (unitFields_.size() > count) {
        FormTextField* f = unitFields_.takeLast();
        unitBox_->removeWidget(f);
        // The field leaves the list and the layout at once, but the widget itself is destroyed
        // only when control is back in the event loop.
        f->deleteLater();
    }
    while (unitFields_.size() < count) {
        const int position = int(unitFields_.size()) + 1;
        FormTextFieldOptions o;
        o.label = translateArgs(QStringLiteral("properties.unit_field_label"), {QString::number(position)});
        o.hint = translateArgs(QStringLiteral("properties.unit_field_hint"), {QString::number(position)});
        o.prefixIcon = QStringLiteral("meeting_room");
        o.onChanged = [this](const QString&) { refreshUnitFields(); };
        auto* f = new FormTextField(o);
        f->setObjectName(QStringLiteral("propertyUnitField"));
        unitFields_ << f;
        unitBox_->addWidget(f);
    }
    // Fields past the end of texts keep what they hold, and a field that already has the right
    // text is not written again.
    for (int i = 0; i < int(unitFields_.size()); ++i)
        if (i < texts.size() && unitFields_[i]->text() != texts[i]) unitFields_[i]->setText(texts[i]);
    // Needed even when no text was written, because new or removed fields can change how many
    // should show.
    refreshUnitFields();
}

// Derived from the current texts on each call, not stored, so it cannot go stale when a name is
// typed or removed.
int PropertyFormState::visibleUnitCount() const {
    QStringList texts;
    for (FormTextField* f : unitFields_) texts << f->text();
    return visibleUnitFields(texts);
}

// The visible fields are the leading ones: if 4 of 10 are to show, indexes 0 to 3 are visible.
// Hidden fields stay in unitFields_, and input() still reads them.
void PropertyFormState::refreshUnitFields() {
    const int shown = visibleUnitCount();
    for (int i = 0; i < int(unitFields_.size()); ++i) unitFields_[i]->setVisible(i < shown);
}

// ---- type, owner, attachments ----

PropertyTypeTile::PropertyTypeTile(QString type, bool selected, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), type_(std::move(type)), selected_(selected), amount_(selected ? 1 : 0) {
    // amount_ is the blend between the plain look at 0 and the selected look at 1, and the
    // colours, border and label weight are derived from it. It starts at its end value, so a newly
    // built tile appears without an animation.
    setObjectName(QStringLiteral("propertyTypeTile"));
    // Makes Qt repaint the tile when the pointer enters or leaves; fillColor reads underMouse()
    // and would otherwise show an outdated fill.
    setAttribute(Qt::WA_Hover);
    setFixedHeight(PM::typeGridTileHeight);
    setMinimumWidth(int(PM::typeGridTileHeight * PM::typeGridAspect));
    setOnTap(std::move(onTap));
    setProperty("selected", selected_);
    // The type string doubles as the translation key, here and for the painted label.
    setAccessibleName(translate(type_));
    change_ = new QVariantAnimation(this);
    change_->setDuration(PM::typeGridChangeMs);
    connect(change_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        amount_ = v.toDouble();
        update();
    });
}

// Moves the tile to the other look, animated unless reduced motion is on. Calling it with the
// current state does nothing, so chooseType can call it on every tile and just the ones that
// change will move.
void PropertyTypeTile::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setProperty("selected", selected_);
    change_->stop();
    // With reduced motion the blend jumps to its end value. The running animation was stopped
    // above, so it cannot overwrite that value.
    if (Motion::reduced()) {
        amount_ = selected ? 1 : 0;
        update();
        return;
    }
    // Starts from the current blend, not from 0 or 1. A tile deselected while at 0.4 fades from
    // 0.4 to 0 without a jump.
    change_->setStartValue(amount_);
    change_->setEndValue(selected ? 1.0 : 0.0);
    change_->start();
}

// The hover shade belongs to the resting colour, so it fades out as the tile becomes selected and
// has no effect at a blend of 1.
QColor PropertyTypeTile::fillColor() const {
    const QColor rest = underMouse() ? Palette::raised() : Palette::surface();
    return lerpColor(rest, withAlpha(propertyTypeColor(type_), 0.15), amount_);
}

QColor PropertyTypeTile::borderColor() const { return lerpColor(Palette::border(), propertyTypeColor(type_), amount_); }

// Grows in a straight line from the hairline to the selected width, so at a blend of 0.5 it is
// midway between the two.
double PropertyTypeTile::borderWidth() const {
    return Layout::hairline + (PM::typeGridSelectedBorder - Layout::hairline) * amount_;
}

QColor PropertyTypeTile::iconColor() const {
    return lerpColor(Palette::textSecondary(), propertyTypeColor(type_), amount_);
}

int PropertyTypeTile::labelWeight() const {
    // Weights step by hundreds, so the label turns bold halfway.
    return amount_ < 0.5 ? 500 : 600;
}

CornerRadii PropertyTypeTile::boxRadius() const { return CornerRadii::all(Radius::card); }

void PropertyTypeTile::paintBox(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    const double border = borderWidth();
    // Qt centres a stroke on its path, so the rectangle is drawn in by half the border to keep the
    // outer edge inside the box. A border of 2 moves each side in by 1.
    const QRectF r = box.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(borderColor(), border));
    p.setBrush(fillColor());
    p.drawRoundedRect(r, Radius::card, Radius::card);
    const int icon = IconSize::xl;
    const TextStyle style = AppTextStyles::labelMedium().withWeight(labelWeight());
    const QFontMetricsF fm(style.font());
    // Icon, gap and label are centred as one block. If they were 32, 4 and 20 high, the block
    // would be 56 high and start 28 above the centre of the box.
    const double total = icon + Spacing::xs + fm.height();
    const double top = box.center().y() - total / 2;
    p.drawPixmap(QPointF(box.center().x() - icon / 2.0, top),
                 AppIcons::pixmap(propertyTypeIcon(type_), icon, iconColor(), devicePixelRatioF()));
    p.setFont(style.font());
    p.setPen(lerpColor(Palette::textPrimary(), propertyTypeColor(type_), amount_));
    // The label keeps a small margin on both sides, and a translation too long for that width is
    // shortened with an ellipsis.
    const QRectF text(box.left() + Spacing::xs, top + icon + Spacing::xs, box.width() - 2 * Spacing::xs, fm.height());
    p.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter,
               fm.elidedText(translate(type_), Qt::ElideRight, text.width()));
}

// Receives the type list at the start and again when the setting changes. The first type is chosen
// only while none is set, so a stored type that is not in the list stays in type_ and is saved as
// it is, with no tile shown as selected.
void PropertyFormState::setTypes(const QStringList& types) {
    if (closed()) return;
    types_ = types;
    if (type_.isEmpty() && !types_.isEmpty()) type_ = types_.first();
    rebuildTypes();
}

void PropertyFormState::chooseType(const QString& type) {
    type_ = type;
    // The tiles stay, so that the old and the new choice can move between their looks.
    for (PropertyTypeTile* t : typeTiles_) t->setSelected(t->type() == type_);
}

// Discards the tiles and makes new ones from types_, marking the one equal to type_. chooseType
// avoids this path, as new tiles would have no old look to animate from.
void PropertyFormState::rebuildTypes() {
    if (!typeGrid_) return;
    for (QWidget* t : typeTiles_) {
        typeGrid_->removeWidget(t);
        t->deleteLater();
    }
    typeTiles_.clear();
    for (int i = 0; i < int(types_.size()); ++i) {
        // A copy for the tap callback, which runs long after this loop has ended.
        const QString type = types_[i];
        auto* tile = new PropertyTypeTile(
            type, type == type_, [this, type] { chooseType(type); }, nullptr);
        // Fills row by row. With 3 columns, index 4 lands in row 1, column 1, both counted from
        // zero.
        typeGrid_->addWidget(tile, i / PM::typeGridColumns, i % PM::typeGridColumns);
        typeTiles_ << tile;
    }
}

// Changes id and name together so that the row does not pair one client's name with another's id.
// It may be called before the form is built, when the redraw does nothing.
void PropertyFormState::setOwner(std::optional<QString> id, std::optional<QString> name) {
    clientId_ = std::move(id);
    clientName_ = std::move(name);
    rebuildOwner();
}

void PropertyFormState::rebuildOwner() {
    if (!ownerBox_) return;
    // takeAt hands over the layout item, which must be deleted here, but it does not delete the
    // widget in it. The widget goes through deleteLater, so a row whose own tap is still being
    // handled is not destroyed under it.
    while (QLayoutItem* item = ownerBox_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // Whether an owner is chosen depends on the id alone, the same test that save makes. An id
    // without a name gives an empty label, not the prompt to select an owner.
    const bool has = clientId_.has_value();
    auto* row = new TapCard([this] { detach(pickOwner(), this, QStringLiteral("PropertyForm")); }, true, nullptr);
    row->setObjectName(QStringLiteral("propertyOwnerPicker"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    h->setSpacing(Spacing::md);
    h->addWidget(new IconView(has ? QStringLiteral("person") : QStringLiteral("person_add"), IconSize::lg,
                              has ? Palette::primary : Palette::textSecondary, row));
    auto* texts = new QWidget(row);
    auto* tv = new QVBoxLayout(texts);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(Spacing::xxs);
    ownerText_ = new AppText(has ? clientName_.value_or(QString()) : tx("properties.select_owner"),
                             has ? AppTextStyles::bodyMediumStrong() : AppTextStyles::bodyMediumSecondary(), 1, texts);
    tv->addWidget(ownerText_);
    if (!has)
        tv->addWidget(
            new AppText(tx("common.required"), AppTextStyles::caption().withColor(Palette::danger()), 1, texts));
    h->addWidget(texts, 1);
    h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textMuted, row));
    ownerBox_->addWidget(row);
}

void PropertyFormState::addPhotos(QList<QByteArray> photos) {
    files_.newPhotos += photos;
    rebuildAttachments();
}

void PropertyFormState::addPdfs(QList<QByteArray> pdfs) {
    newPdfs_ += pdfs;
    rebuildAttachments();
}

// The strip is given the contents of the lists and does not follow later changes, so each change
// to one of them has to end with this call. New PDFs come from newPdfs_, not from files_.newFiles.
void PropertyFormState::rebuildAttachments() {
    if (!strip_) return;
    FormAttachmentStrip::Contents c;
    c.photoUrls = files_.photoUrls;
    c.newPhotos = files_.newPhotos;
    c.fileUrls = files_.fileUrls;
    c.newFiles = newPdfs_;
    strip_->setContents(std::move(c));
}

void PropertyFormState::removeAttachment(FormAttachmentStrip::Kind kind, int index) {
    // newPdfs_ stands in the place of the new file list, since this form keeps its new PDFs there.
    dropFormAttachment(kind, index, files_.photoUrls, files_.newPhotos, files_.fileUrls, newPdfs_);
    rebuildAttachments();
}

// ---- picking ----

QCoro::Task<void> PropertyFormState::pickOwner() {
    if (QWidget* f = focusWidget()) f->clearFocus();
    QPointer<PropertyFormState> self(this);
    const PropertyOwnerPicker picker = deps_.pickOwner ? deps_.pickOwner : recordOwnerPicker();
    // With neither a picker in deps_ nor a shared one registered, the tap has no effect.
    if (!picker) co_return;
    try {
        QCoro::Task<std::optional<QVariantMap>> pick = picker(this);
        const std::optional<QVariantMap> chosen = co_await std::move(pick);
        // The form may have been destroyed or closed during the wait, and an empty result means
        // that no client was chosen. In each case the current owner stays.
        if (!self || self->closed() || !chosen) co_return;
        const QString name = chosen->value(QStringLiteral("name")).toString();
        // A client with an empty name is stored under the translated placeholder, so the row still
        // shows text and the placeholder travels on as clientName_.
        self->setOwner(chosen->value(QStringLiteral("id")).toString(), name.isEmpty() ? tx("common.unknown") : name);
    } catch (...) {
        debugLog(QStringLiteral("Select client error: ") + errorText(std::current_exception()));
        debugLog(QStringLiteral("Stack trace: PropertyFormState::pickOwner"));
        if (self && !self->closed()) showErrorToast(self, tx("common.error"));
    }
}

QCoro::Task<void> PropertyFormState::pickImages() {
    QPointer<PropertyFormState> self(this);
    QCoro::Task<std::optional<PickedPhotos>> pick = pickPhotos(kMaxPickedImageBytes);
    const std::optional<PickedPhotos> done = co_await std::move(pick);
    // Checked before members are touched, as the form can be destroyed while the picker is open.
    if (!done || !self) co_return;
    addPhotos(done->images);
    if (done->refused > 0) showErrorToast(this, tx("properties.image_too_large"));
    if (!files_.newPhotos.isEmpty()) showSuccessToast(this, tx("properties.images_added"));
}

QCoro::Task<void> PropertyFormState::pickPdfs() {
    QPointer<PropertyFormState> self(this);
    try {
        QCoro::Task<QList<PickedFile>> pick = FilePicker::instance().pickPdfs(true);
        const QList<PickedFile> picked = co_await std::move(pick);
        if (picked.isEmpty() || !self || self->closed()) co_return;
        QList<QByteArray> pdfs;
        // Files are filtered by name, and the rest are dropped without a message as long as one
        // PDF remains. Picking a.pdf and b.txt adds a.pdf; picking b.txt alone shows the error.
        for (const PickedFile& f : picked)
            if (isPdfName(f.name)) pdfs << f.bytes;
        if (pdfs.isEmpty()) {
            showErrorToast(self, tx("common.error"));
            co_return;
        }
        self->addPdfs(pdfs);
        showSuccessToast(self, tx("properties.pdfs_added"));
    } catch (...) {
        // A file refused with a known reason shows that reason, and other errors show the general
        // text.
        if (self && !self->closed())
            showErrorToast(self, refusedFileMessage(std::current_exception()).value_or(tx("common.error")));
    }
}

// ---- input, memory, save ----

RecordFormState::MemoryTexts PropertyFormState::memoryTexts() const {
    // One table of keys and fields serves both memorySnapshot and prefill, so a field listed here
    // is written and read under the same key. The unit count is handled apart because writing it
    // needs the guard flag.
    return {{"name", name_},   {"address", address_}, {"city", city_},
            {"state", state_}, {"zip_code", zip_},    {"notes", notes_}};
}

// Reads the widgets without null checks, so buildForm must have run. Unit names come from the
// hidden fields too, blank ones included.
PropertyFormInput PropertyFormState::input() const {
    PropertyFormInput in;
    in.name = name_->text();
    in.unitCount = unitCount_->text();
    for (FormTextField* f : unitFields_) in.units << f->text();
    in.address = address_->text();
    in.city = city_->text();
    in.state = state_->text();
    in.zipCode = zip_->text();
    in.notes = notes_->text();
    in.propertyType = type_;
    in.clientId = clientId_;
    in.clientName = clientName_;
    return in;
}

// Collects what prefill reads back, including the bytes of PDFs that have not been uploaded yet.
Json PropertyFormState::memorySnapshot() const {
    const PropertyFormInput in = input();
    Json m = Json::object();
    putTexts(m, memoryTexts());
    m["property_type"] = in.propertyType.toStdString();
    m["unit_count"] = in.unitCount.toStdString();
    m["units"] = textListValue(in.units);
    putOwnerAndFiles(m, in.clientId, in.clientName);
    m["new_pdf_bytes"] = QuickFormMemory::bytesListValue(newPdfs_);
    return m;
}

// Checks run in order and stop at the first failure: the address, then the owner, then repeated
// unit names. Nothing is sent until they have passed, and a call while the form is busy or not yet
// built does nothing.
QCoro::Task<void> PropertyFormState::save() {
    if (busy() || !built_) co_return;
    QPointer<PropertyFormState> self(this);
    if (address_->validate()) {
        // The scroll waits for the next turn of the event loop, so that the error text that
        // validate() brings up can be laid out before the position is worked out.
        QTimer::singleShot(0, this, [self] {
            if (self) scrollToFormError(self->scroll_, self->address_);
        });
        co_return;
    }
    if (!clientId_) {
        showErrorToast(this, tx("properties.error_select_client"));
        co_return;
    }
    const PropertyFormInput in = input();
    if (const std::optional<QString> duplicate = duplicateUnitName(in.units)) {
        showErrorToast(this, translateArgs(QStringLiteral("properties.error_duplicate_unit"), {*duplicate}));
        co_return;
    }
    // The request is a copy of the form at this moment and is captured by value below, so edits
    // made while the save runs do not alter what is stored.
    PropertySaveRequest request;
    request.input = in;
    // Left empty for a new property; the same value later tells recordSave whether this is an
    // edit.
    request.propertyId = isEdit() ? recordId_ : std::nullopt;
    request.storedPhotos = files_.photoUrls;
    request.newPhotos = files_.newPhotos;
    request.storedPdfs = files_.fileUrls;
    request.newPdfs = newPdfs_;
    // The record as the loader holds it from the load, passed along so that saveProperty has it
    // beside the edited input.
    request.baseline = loader_->baseline();
    request.stampMs = Clock::nowUtc().millisSinceEpoch();
    QCoro::Task<void> saving =
        runSave(recordSave([repo = deps_.repo, request] { return saveProperty(repo, request); },
                           request.propertyId.has_value(), QStringLiteral("properties"),
                           QStringLiteral("Save property error: "), QStringLiteral("PropertyFormState::save")));
    co_await std::move(saving);
}

// ---------------------------------------------------------------------------

AddPropertyScreen::AddPropertyScreen(std::optional<QString> propertyId, std::optional<ClientRef> owner,
                                     PropertyFormDeps deps, AppRouter* router, QWidget* parent)
    : RecordFormScreen(tx(propertyId ? "properties.edit_property" : "properties.add_property"),
                       QStringLiteral("addPropertyScreen"), parent) {
    // Must come before deps is moved into the form below. A close action given by the caller is
    // kept; otherwise, with a router, closing pops this page.
    if (!deps.close && router) deps.close = popWhileShown<QVariantMap>(router, this);
    showForm(new PropertyFormState(std::move(propertyId), std::move(owner), std::move(deps), router, this),
             QStringLiteral("AddPropertyScreen"));
}

AddPropertyScreen::~AddPropertyScreen() = default;

QCoro::Task<std::optional<QVariantMap>> AddPropertyScreen::open(AppRouter& router, std::optional<QString> propertyId,
                                                                std::optional<ClientRef> owner, QuickFormMemory* memory,
                                                                PropertyRepo repo) {
    // close is left unset, so the constructor supplies one from the router. The page is built
    // inside the callback, which therefore holds its own copies of the id, owner and deps. memory
    // is passed on as a bare pointer and has to outlive the form's use of it.
    PropertyFormDeps deps;
    deps.repo = repo;
    deps.memory = memory;
    return pushRecordFormPage(router, [propertyId, owner, deps](AppRouter& r) -> QWidget* {
        return new AddPropertyScreen(propertyId, owner, deps, &r);
    });
}

}  // namespace qw
