/*
 * Shows the page on which a vehicle is added or edited and saves what was entered. The constructor
 * hands the base class a set of opening steps: build the widgets, then load the stored vehicle or
 * take over remembered input. Texts live in the fields themselves, while the owner and files_ hold
 * the rest, and the rebuild methods redraw after those change. VIN, plate and main photo lookups
 * work on a shared block that toLookups() fills beforehand and fromLookups() reads back. save()
 * validates, copies everything into one request and passes it to saveVehicle(); AddVehicleScreen
 * wraps the form in a page with a photo button.
 */
#include "features/vehicles/add_vehicle_screen.h"

#include "core/stored_file_name.h"
#include "features/attachments/attachment_section.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "features/clients/client_repo.h"
#include "features/forms/record_form_fields.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/record_form.h"
#include "features/lists/vehicle_key_sheets.h"
#include "features/records/record_titles.h"
#include "features/records/vin_rules.h"
#include "features/vehicles/vehicle_suggestions.h"
#include "platform/safe_file_name.h"
#include "settings/settings_service.h"
#include "sync/conflicts/conflict_baseline.h"
#include "ui/app_router.h"
#include "ui/attachment_picking.h"
#include "ui/column_layouts.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/inputs/suggestion_text_field.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/pdf_preview_screen.h"
#include "ui/photos/photo_compressor.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/display_metrics.h"
#include "ui/style/vehicle_style.h"

#include <QLineEdit>
#include <QStackedLayout>
#include <QTemporaryDir>

namespace qw {

namespace VM = VehicleMetrics;
namespace VP = VehiclePalette;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Extensions "vehicles.add_file" refuses: photos come in through "vehicles.add_image".
bool isPhotoExtension(const QString& ext) {
    static const QStringList photos = {"jpg", "jpeg", "png", "heic", "heif", "webp",
                                       "gif", "bmp",  "tif", "tiff", "avif"};
    // The comparison is exact, so the extension has to come in lower case and without its dot:
    // "jpg" is found, "JPG" and ".jpg" are not.
    return photos.contains(ext);
}

}  // namespace

// ---------------------------------------------------------------------------

VehicleFormState::VehicleFormState(std::optional<QString> vehicleId, std::optional<ClientRef> owner,
                                   VehicleFormDeps deps, AppRouter* router, QWidget* parent)
    : RecordFormState(QStringLiteral("vehicleForm"), std::move(vehicleId), router, deps.close, parent),
      deps_(std::move(deps)),
      lookups_(std::make_shared<VehicleFormFields>()),
      tour_(kVehicleAddTour, vehicleAddTourRows(), deps_.tour) {
    if (owner) {
        clientId_ = owner->id;
        clientName_ = owner->name;
    }
    // The block is shared rather than owned, because a lookup waits for answers and may still hold
    // it when the form is gone. Its callbacks are bound to this form, so they must not be called
    // after the release step below has set closed.
    lookups_->screen = this;
    lookups_->toast = [this](ToastType kind, const QString& text) { showToast(this, text, kind); };
    lookups_->changed = [this] { fromLookups(); };
    lookups_->clearFocus = [this] {
        // focusWidget() is null when no child has had the focus, hence the test.
        if (QWidget* f = focusWidget()) f->clearFocus();
    };
    lookups_->isOnline = [] { return qw::isOnline(); };

    Opening o;
    o.build = [this] {
        // The lambda keeps its own pointer to the block, so setting the flag needs none of the
        // form's members.
        lifecycle_->onRelease([lookups = lookups_] { lookups->closed = true; });
        // Makes and models for the suggestions, in both modes.
        lifecycle_->afterFirstFrame([] { VehicleService::instance().loadLocalData(); });
        buildForm();
    };
    o.load = [this] { return loadVehicle(); };
    o.loadTag = QStringLiteral("VehicleFormState");
    // A remembered client replaces the one the form was opened with.
    o.prefill = [this] { prefill(); };
    o.subscribe = [this] {
        // The callback uses this form, so the subscription is given up at release instead of
        // lasting until the members are destroyed.
        makesFeed_ = SettingsService::instance().watchListSetting(QStringLiteral("vehicle_makes"),
                                                                  [this](const QStringList& makes) {
                                                                      popularMakes_ = makes;
                                                                      rebuildMakeChips();
                                                                  });
        lifecycle_->onRelease([this] { makesFeed_.reset(); });
    };
    o.startTour = [this] { tour_.maybeStartTour(this, isEdit(), leaveOnTourEnd()); };
    // The snapshot and prefill() have to agree on their keys, since what is captured here is what
    // a later form reads back.
    o.capture = [this](QuickFormMemory& memory) { memory.absorb(memorySnapshot()); };
    o.captureFailureLog = QStringLiteral("Vehicle form memory capture failed: ");
    // Last, because the steps are moved out of o here; a step set afterwards would not reach the
    // base class.
    start(std::move(o), deps_.memory);
}

// Releasing here runs the release callbacks while makesFeed_ and lookups_ still exist. In the base
// destructor it would be too late, as this class's members are destroyed before that one runs.
VehicleFormState::~VehicleFormState() { lifecycle_->release(); }

// Watches the edited vehicle for as long as the page is open and offers to keep the input as a new
// vehicle when the record is deleted. It reads *recordId_ directly, so it may only be called for a
// form that edits an existing vehicle. Without a router nothing is watched.
void VehicleFormState::armGuard(QWidget* page) {
    if (!router_) return;
    EditFormHooks hooks = guardHooks();
    // Input of a vehicle whose owner went too has nobody to belong to: asked before the
    // question and again after the answer, as the owner may go meanwhile.
    hooks.canRecreateDeletedRecord = [this]() -> QCoro::Task<bool> {
        const ClientRepo clients(deps_.repo.deps());
        // clientId_ is read when the hook runs, not when it is set up, so an owner picked in the
        // meantime is the one that gets checked. The answer is yes when the client can still be
        // read.
        QCoro::Task<bool> may = canRecreateForLinkedClient(clientId_, [clients](QString id) -> QCoro::Task<bool> {
            QCoro::Task<std::optional<Client>> found = clients.getClient(std::move(id));
            co_return (co_await std::move(found)).has_value();
        });
        co_return co_await std::move(may);
    };
    // The number handed back is the count of attachments that recreate() could not bring along.
    hooks.recreateFromDeleted = [this]() -> QCoro::Task<int> { return recreate(); };
    watchEditedRecord<Vehicle>(page, std::move(hooks), deps_.timers, recordKey(QStringLiteral("vehicles"), *recordId_),
                               deps_.repo.watchVehicle(*recordId_), [](const Vehicle& v) { return recordTitle(v); });
}

// The second value of a row is the object name that buildForm() gives the matching widget. Both
// sides have to change together, or the step loses its target. Save is the one step with side Top;
// its button is the last item of the page.
QList<TourStepRow> vehicleAddTourRows() {
    namespace K = VehicleFormTourKeys;
    using S = TourShape;
    using D = TourSide;
    return {
        {QStringLiteral("photo"), K::photo, S::RoundedRect, D::Bottom, true},
        {QStringLiteral("plate"), K::plate, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("vin"), K::vin, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("info"), K::info, S::RoundedRect, D::Bottom, true},
        {QStringLiteral("keyImmo"), K::keyImmo, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("owner"), K::owner, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("notes"), K::notes, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("attachments"), K::attachments, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("save"), K::save, S::RoundedRect, D::Top, false},
    };
}

QCoro::Task<void> VehicleFormState::loadVehicle() {
    // The reading lambda works on copies of the repository and the id, so it does not touch the
    // form while it waits. Only fillFrom() writes to the form, once a vehicle has been read.
    VehicleRepo repo = deps_.repo;
    const QString id = recordId_.value_or(QString());
    QCoro::Task<void> load = loadRecord<Vehicle>(
        [repo, id]() -> QCoro::Task<std::optional<Vehicle>> {
            QCoro::Task<std::optional<Vehicle>> read = repo.getVehicle(id);
            std::optional<Vehicle> v = co_await std::move(read);
            co_return v;
        },
        [](const Vehicle& v) { return v.toJson(); }, [this](const Vehicle& v) { fillFrom(v); },
        QStringLiteral("Load vehicle error: "), QStringLiteral("VehicleFormState::loadVehicle"));
    co_await std::move(load);
}

QCoro::Task<int> VehicleFormState::recreate() {
    // Kept as a new vehicle: the files come back from their local copies.
    recordForm_->switchToNewRecord();
    const int lost = recreateAttachments(files_, RecreateRule::vehicle());
    rebuildAttachments();
    rebuildMainPhoto();
    showBody();
    co_return lost;
}

// Replaces the texts, the owner and the stored addresses with those of the record. Photos and
// files picked but not yet saved are left alone. All values are set before the rebuilds, which
// would otherwise draw a mix of old and new.
void VehicleFormState::fillFrom(const Vehicle& v) {
    make_->field()->setText(v.make);
    model_->field()->setText(v.model);
    // A vehicle without a year shows an empty field, not 0.
    year_->setText(v.year ? QString::number(*v.year) : QString());
    plate_->setText(v.licensePlate);
    vin_->setText(v.vin);
    colour_->setText(v.color);
    notes_->setText(v.notes);
    // The key code field holds keyType and the PIN code field holds immobilizerType. input() and
    // memoryTexts() use the same pairing, so swapping it in one place would mix up the two values.
    key_->setText(v.keyType);
    pin_->setText(v.immobilizerType);
    clientId_ = v.clientId;
    clientName_ = v.clientName;
    files_.photoUrls = v.images;
    files_.fileUrls = v.pdfs;
    // An empty text stands for "no stored main photo"; save() and memorySnapshot() test for it.
    files_.mainImageUrl = v.imageUrl.value_or(QString());
    rebuildOwner();
    rebuildColours();
    rebuildMakeChips();
    rebuildAttachments();
    rebuildMainPhoto();
}

// Takes over input remembered from an earlier form and does nothing without a memory or with an
// empty one. The keys are those memorySnapshot() writes.
void VehicleFormState::prefill() {
    QuickFormMemory* m = deps_.memory;
    if (!m || m->isEmpty()) return;
    takeTexts(*m, memoryTexts());
    takeOwnerAndFiles(*m, clientId_, clientName_);
    // Each of these three replaces the form's value only when the memory has a readable entry
    // under the key; otherwise what the form was opened with stays.
    if (auto l = m->readNamedFiles(QStringLiteral("new_pdf_bytes"))) files_.newFiles = *l;
    if (auto b = m->readBytes(QStringLiteral("primary_image_bytes"))) files_.pickedMainImage = *b;
    if (auto u = m->readText(QStringLiteral("existing_primary_image_url"))) files_.mainImageUrl = *u;
    rebuildOwner();
    rebuildColours();
    rebuildMakeChips();
    rebuildAttachments();
    rebuildMainPhoto();
}

void VehicleFormState::buildForm() {
    // save() returns at once while this is false, because it would otherwise use field pointers
    // that are not set yet.
    built_ = true;
    // Makes the same transparent search button for the plate and the VIN field; only the action
    // differs.
    auto searchButton = [this](std::function<void()> run) {
        auto* b = new IconButtonBox(QStringLiteral("search"), IconSize::lg, Palette::primary,
                                    ColorRole{"vehicleSearchFill", Qt::transparent, Qt::transparent}, Radius::sm,
                                    Spacing::xs, std::move(run), nullptr);
        return b;
    };
    plate_ = recordTextField(labelWithOptional(tx("vehicles.license_plate")), QString(), QStringLiteral("pin"), 1,
                             FieldCapitalisation::characters,
                             searchButton([this] { detach(lookupPlate(), this, QStringLiteral("VehicleForm")); }));
    plate_->setObjectName(VehicleFormTourKeys::plate);
    {
        FormTextFieldOptions o;
        o.label = labelWithOptional(tx("common.vin"));
        o.prefixIcon = QStringLiteral("qr_code");
        o.capitalisation = FieldCapitalisation::characters;
        o.suffix = searchButton([this] { detach(decodeVin(), this, QStringLiteral("VehicleForm")); });
        o.validator = [this](const QString& text) -> std::optional<QString> {
            const std::optional<QString> error = vinValidationError(text);
            // The validator also leaves a note for save(), which clears the flag before validating
            // and afterwards uses it to decide whether to scroll to this field.
            if (error) vinInvalid_ = true;
            return error;
        };
        vin_ = new FormTextField(o);
        vin_->setObjectName(VehicleFormTourKeys::vin);
    }
    {
        SuggestionTextFieldOptions o;
        o.label = tx("vehicles.make");
        o.icon = QStringLiteral("branding_watermark");
        o.capitalisation = FieldCapitalisation::words;
        o.validator = [](const QString& t) { return vehicleMakeValidator(t); };
        o.suggest = [](const QString& typed) { return rankedMakeSuggestions(typed); };
        // Typing only refreshes the chips. Picking a suggestion goes through chooseMake() instead,
        // which also empties the model.
        o.onChanged = [this](const QString&) { rebuildMakeChips(); };
        o.onPicked = [this](const QString& make) { chooseMake(make); };
        o.clearOnOutsidePress = true;
        make_ = new SuggestionTextField(o);
    }
    {
        SuggestionTextFieldOptions o;
        o.label = tx("vehicles.model");
        o.icon = QStringLiteral("directions_car");
        o.capitalisation = FieldCapitalisation::words;
        o.validator = [](const QString& t) { return vehicleModelValidator(t); };
        // The make is read at each call, so the model suggestions follow whatever the make field
        // holds at that moment.
        o.suggest = [this](const QString& typed) { return rankedModelSuggestions(make_->text(), typed); };
        o.clearOnOutsidePress = true;
        model_ = new SuggestionTextField(o);
    }
    {
        FormTextFieldOptions o;
        o.label = tx("vehicles.year");
        o.prefixIcon = QStringLiteral("calendar_today");
        o.keyboard = FieldKeyboard::number;
        o.maxLength = 4;
        o.validator = [](const QString& t) { return vehicleYearValidator(t); };
        year_ = new FormTextField(o);
    }
    key_ = recordTextField(labelWithOptional(tx("vehicles.key_code")), QString(), QStringLiteral("vpn_key"));
    pin_ = recordTextField(labelWithOptional(tx("vehicles.pin_code")), QString(), QStringLiteral("shield"));
    colour_ = recordTextField(labelWithOptional(tx("common.color")), QString(), QStringLiteral("format_paint"));
    // Typing a colour by hand refreshes the swatches, just as chooseColour() does after a tap.
    connect(colour_, &FormTextField::textChanged, this, [this] { rebuildColours(); });
    notes_ = recordTextField(optionalMark(), QString(), QStringLiteral("note"), 4);
    notes_->setObjectName(VehicleFormTourKeys::notes);

    // These hosts start empty and are filled by the rebuild calls at the end. They stay in place
    // while their content is replaced, so the surrounding sections need not be built again.
    chipsHost_ = new QWidget;
    new WrapLayout(VM::chipGap, chipsHost_);
    coloursHost_ = new QWidget;
    new WrapLayout(VM::colourGap, coloursHost_);
    auto* ownerHost = new QWidget;
    ownerHost->setObjectName(VehicleFormTourKeys::owner);
    ownerBox_ = new QVBoxLayout(ownerHost);
    ownerBox_->setContentsMargins(0, 0, 0, 0);
    stripHost_ = new QWidget;
    auto* stripBox = new QVBoxLayout(stripHost_);
    stripBox->setContentsMargins(0, 0, 0, 0);
    photoHost_ = new QWidget;
    photoHost_->setObjectName(VehicleFormTourKeys::photo);
    auto* photoBox = new QVBoxLayout(photoHost_);
    photoBox->setContentsMargins(0, 0, 0, 0);

    auto* popularCaption = new AppText(tx("vehicles.popular_makes"), AppTextStyles::labelMedium(), 1);
    auto* identification = new DetailSection(tx("vehicles.identification"), QStringLiteral("badge"),
                                             {fieldColumn({plate_, vin_}, VM::fieldGap)});
    // A vehicle the key base lacks is reported from here, with what is typed so far.
    suggestButton_ = new AppButton(
        tx("vehicles.suggest"),
        [this] {
            // The fields are read when the button is pressed, so the sheet gets the current texts
            // and not those from the time of building.
            detach(showMissingVehicleSheet(this, make_->text().trimmed(), model_->text().trimmed(),
                                           year_->text().trimmed()),
                   this, QStringLiteral("VehicleForm"));
        },
        ButtonVariant::ghost, ButtonSize::small);
    suggestButton_->setIcon(QStringLiteral("lightbulb_outline"));
    auto* info = new DetailSection(
        tx("vehicles.vehicle_info"), QStringLiteral("directions_car"),
        {fieldColumn({fieldColumn({popularCaption, chipsHost_}, VM::captionGap), make_, model_, year_}, VM::fieldGap)},
        suggestButton_);
    info->setObjectName(VehicleFormTourKeys::info);
    auto* keys = new DetailSection(tx("vehicles.key_immo"), QStringLiteral("vpn_key"),
                                   {fieldColumn({key_, pin_}, VM::fieldGap)});
    keys->setObjectName(VehicleFormTourKeys::keyImmo);
    auto* appearance = new DetailSection(tx("common.appearance"), QStringLiteral("palette"),
                                         {fieldColumn({coloursHost_, colour_}, VM::fieldGap)});
    auto* ownerSection = new DetailSection(tx("common.owner"), QStringLiteral("person_outline"), {ownerHost});
    auto* notesSection = new DetailSection(tx("common.notes"), QStringLiteral("note"), {notes_});
    AttachmentPickerBar::Options bar;
    bar.onAddImage = [this] { detach(pickImages(), this, QStringLiteral("VehicleForm")); };
    bar.onAddFile = [this] { detach(pickFiles(), this, QStringLiteral("VehicleForm")); };
    bar.imageLabel = tx("vehicles.add_image");
    bar.fileLabel = tx("vehicles.add_file");
    auto* pickerBar = new AttachmentPickerBar(bar);
    pickerBar->setObjectName(VehicleFormTourKeys::attachments);
    auto* attachmentsSection =
        new DetailSection(tx("vehicles.attachments"), QStringLiteral("attach_file"),
                          {new OptionalLabel, fieldColumn({pickerBar, stripHost_}, VM::fieldGap)});

    // The ColumnBreak divides the list: identification, vehicle information and keys stand before
    // it, appearance, owner, notes and attachments after it. A new section belongs on the side
    // where it is to appear, with its own spacer.
    auto* columns = new TwoColumnFormLayout(true,
                                            {identification, new FixedSpacer(Spacing::lg), info,
                                             new FixedSpacer(Spacing::lg), keys, new ColumnBreak, appearance,
                                             new FixedSpacer(Spacing::lg), ownerSection, new FixedSpacer(Spacing::lg),
                                             notesSection, new FixedSpacer(Spacing::lg), attachmentsSection},
                                            Spacing::xl);

    saveButton_ = new AppButton(
        isEdit() ? tx("common.save") : tx("vehicles.add_vehicle"),
        [this] { detach(save(), this, QStringLiteral("VehicleFormState")); }, ButtonVariant::primary,
        ButtonSize::large);
    saveButton_->setIcon(isEdit() ? QStringLiteral("check") : QStringLiteral("directions_car"));
    saveButton_->setFullWidth(true);
    saveButton_->setObjectName(VehicleFormTourKeys::save);

    auto* gapTop = new QWidget;
    gapTop->setFixedHeight(Spacing::xxl);
    auto* gapBottom = new QWidget;
    gapBottom->setFixedHeight(Spacing::xxxl);
    CenteredScrollBodyOptions so;
    so.padding = QMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xxxl);
    so.maxWidth = VM::maxWidth;
    auto* body = new CenteredScrollBody({photoHost_, gapTop, columns, gapBottom, saveButton_}, so);
    // Kept so that scrollTo() can move this body to a field with an error.
    scroll_ = body;
    stack_->addWidget(body);
    // The first fill of the hosts. It has to come after all fields and hosts exist, and before
    // showBody() so that the form appears complete.
    rebuildOwner();
    rebuildColours();
    rebuildMakeChips();
    rebuildAttachments();
    rebuildMainPhoto();
    showBody();
}

// toLookups() copies the flag only when a lookup starts; this keeps it current for one that is
// already running when a save begins or ends.
void VehicleFormState::followBusy() { lookups_->saving = saving_; }

void VehicleFormState::chooseMake(const QString& make) {
    // The make has to be set before suggestFor() below, because the model's suggestions are ranked
    // for the text in the make field.
    make_->field()->setText(make);
    // A model belongs to its make, so it is emptied on every pick, even when the same make is
    // chosen again.
    model_->field()->setText(QString());
    rebuildMakeChips();
    // The make's models show at once.
    if (QLineEdit* edit = model_->field()->input()) edit->setFocus();
    model_->suggestFor(QString());
}

void VehicleFormState::chooseColour(const QString& name) {
    colour_->setText(name);
    rebuildColours();
}

// An empty id means the vehicle has no owner, and save() then refuses it whatever the name says.
void VehicleFormState::setOwner(std::optional<QString> id, std::optional<QString> name) {
    clientId_ = std::move(id);
    clientName_ = std::move(name);
    rebuildOwner();
}

// Takes the address out of the list only; the stored photo itself is not touched here. The change
// takes effect when save() sends the remaining addresses. As in the three methods below, an index
// outside the list is ignored, so a late press on an item already removed does nothing.
void VehicleFormState::removeStoredPhoto(int index) {
    if (index < 0 || index >= files_.photoUrls.size()) return;
    files_.photoUrls.removeAt(index);
    rebuildAttachments();
}
void VehicleFormState::removeNewPhoto(int index) {
    if (index < 0 || index >= files_.newPhotos.size()) return;
    files_.newPhotos.removeAt(index);
    rebuildAttachments();
}
void VehicleFormState::removeStoredFile(int index) {
    if (index < 0 || index >= files_.fileUrls.size()) return;
    files_.fileUrls.removeAt(index);
    rebuildAttachments();
}
void VehicleFormState::removeNewFile(int index) {
    if (index < 0 || index >= files_.newFiles.size()) return;
    files_.newFiles.removeAt(index);
    rebuildAttachments();
}
void VehicleFormState::clearMainPhoto() {
    files_.pickedMainImage.reset();
    files_.mainImageUrl.clear();
    // The lookups' copy has to go as well. Otherwise the next fromLookups() would find it
    // different from the now empty picked image and put the removed photo back.
    lookups_->newMainPhoto.reset();
    rebuildMainPhoto();
}
// New photos are appended to those already picked, and the same photo picked twice is kept twice.
void VehicleFormState::addPhotos(QList<QByteArray> photos) {
    files_.newPhotos += photos;
    rebuildAttachments();
}
void VehicleFormState::addFiles(QList<NamedFile> files) {
    files_.newFiles += files;
    rebuildAttachments();
}

// Has to run before every lookup, as lookups see only this block and not the fields. It is a
// one-time copy: what the user types afterwards is not in it.
void VehicleFormState::toLookups() {
    VehicleFormFields& f = *lookups_;
    f.vin = vin_->text();
    f.plate = plate_->text();
    f.make = make_->text();
    f.model = model_->text();
    f.year = year_->text();
    f.color = colour_->text();
    f.saving = saving_;
}

// Writes a lookup's results into the fields. Only fields marked in the filled bits are touched, so
// a result that gives make and year leaves the model as typed. VIN and plate go into the block but
// are not read back.
void VehicleFormState::fromLookups() {
    VehicleFormFields& f = *lookups_;
    using F = VehicleFormFields;
    // Equal text is not set again, which spares the field a needless change.
    if ((f.filled & F::makeFilled) && make_->text() != f.make) make_->field()->setText(f.make);
    if ((f.filled & F::modelFilled) && model_->text() != f.model) model_->field()->setText(f.model);
    if ((f.filled & F::yearFilled) && year_->text() != f.year) year_->setText(f.year);
    if ((f.filled & F::colorFilled) && colour_->text() != f.color) colour_->setText(f.color);
    // Cleared once the results are used; a later call would otherwise write the old results over
    // what the user has typed since.
    f.filled = 0;
    // Unlike the bits, the photo stays in the block, so the comparison is what keeps later calls
    // from setting it and redrawing again.
    if (f.newMainPhoto && files_.pickedMainImage != f.newMainPhoto) {
        files_.pickedMainImage = f.newMainPhoto;
        rebuildMainPhoto();
    }
    rebuildMakeChips();
    rebuildColours();
}

QCoro::Task<void> VehicleFormState::decodeVin() {
    toLookups();
    // The qualifier is needed: inside the class the bare name finds this member, which takes no
    // argument, and not the free function that does the work. The same holds for the next two
    // methods.
    QCoro::Task<void> run = qw::decodeVin(lookups_);
    co_await std::move(run);
}

QCoro::Task<void> VehicleFormState::lookupPlate() {
    toLookups();
    QCoro::Task<void> run = qw::lookupPlate(lookups_);
    co_await std::move(run);
}

QCoro::Task<void> VehicleFormState::pickMainPhoto() {
    toLookups();
    QCoro::Task<void> run = qw::pickMainPhoto(lookups_);
    co_await std::move(run);
}

QCoro::Task<void> VehicleFormState::pickOwner() {
    if (QWidget* f = focusWidget()) f->clearFocus();
    // The form may be destroyed while the picker is open. The guarded pointer turns null then, and
    // it is tested after the wait before any member is used.
    QPointer<VehicleFormState> self(this);
    // A picker passed in with the dependencies goes before the general one; with neither, the
    // method ends without a message.
    const RecordOwnerPicker picker = deps_.pickOwner ? deps_.pickOwner : recordOwnerPicker();
    if (!picker) co_return;
    QCoro::Task<std::optional<QVariantMap>> pick = picker(this);
    const std::optional<QVariantMap> chosen = co_await std::move(pick);
    // Leaving the picker without a choice keeps the present owner.
    if (!self || self->closed() || !chosen) co_return;
    const QVariant id = chosen->value(QStringLiteral("id"));
    // A missing or null id becomes "no owner" and not an empty id, which would pass the owner
    // check in save().
    self->setOwner(id.isNull() ? std::nullopt : std::optional<QString>(id.toString()),
                   chosen->value(QStringLiteral("name")).toString());
}

QCoro::Task<void> VehicleFormState::pickImages() {
    QPointer<VehicleFormState> self(this);
    QCoro::Task<std::optional<PickedPhotos>> pick = pickPhotos(kMaxPickedPhotoBytes);
    const std::optional<PickedPhotos> done = co_await std::move(pick);
    if (!done || !self) co_return;
    // Both messages can appear for one pick: with three photos of which one is too large, two are
    // added and reported, then the refusal is shown.
    if (!done->images.isEmpty()) {
        addPhotos(done->images);
        showSuccessToast(this, tx("vehicles.images_added"));
    }
    if (done->refused > 0) showErrorToast(this, tx("vehicles.image_too_large"));
}

QCoro::Task<void> VehicleFormState::pickFiles() {
    QPointer<VehicleFormState> self(this);
    int refused = 0;
    try {
        QCoro::Task<QList<PickedFile>> pick = FilePicker::instance().pickFiles(true);
        const QList<PickedFile> picked = co_await std::move(pick);
        // An empty result means nothing was picked, so no message is shown.
        if (picked.isEmpty() || !self || self->closed()) co_return;
        QList<NamedFile> added;
        for (const PickedFile& f : picked) {
            // Photos are counted and left out without stopping the rest. Picking a.pdf, b.jpg and
            // c.txt adds two files and then shows the notice that only documents are taken.
            if (isPhotoExtension(fileExtensionOf(f.name)))
                ++refused;
            else
                added << NamedFile{f.bytes, f.name};
        }
        self->addFiles(added);
        if (!added.isEmpty()) showSuccessToast(self, tx("vehicles.files_added"));
        if (refused > 0) showErrorToast(self, tx("common.documents_only"));
    } catch (...) {
        // A refusal that has its own message shows that one, and any other failure the general
        // error.
        if (self && !self->closed())
            showErrorToast(self, refusedFileMessage(std::current_exception()).value_or(tx("common.error")));
    }
}

// The address is taken by value so that it lives as long as the coroutine, even if the list it
// came from changes. A failure can arrive as false or as an exception, and both end in a message
// as long as the form still exists.
QCoro::Task<void> VehicleFormState::openStoredFile(QString url) {
    QPointer<VehicleFormState> self(this);
    try {
        QCoro::Task<bool> open = openAttachmentFile(url, QPointer<QWidget>(this), fileNameFromStorageUrl(url));
        const bool opened = co_await std::move(open);
        if (!opened && self) showErrorToast(self, tx("common.error"));
    } catch (...) {
        debugLog(QStringLiteral("[add_vehicle] open existing file error: ") + errorText(std::current_exception()));
        if (self) showErrorToast(self, fileOpenFailureText(std::current_exception()));
    }
}

// Opens a file that is picked but not saved yet and so exists only in memory. A PDF is previewed
// straight from its bytes; any other kind is first written to a temporary copy, which is then
// passed to an opener.
QCoro::Task<void> VehicleFormState::openNewFile(NamedFile file) {
    QPointer<VehicleFormState> self(this);
    try {
        if (isPdfName(file.name)) {
            QCoro::Task<void> preview = openPdfPreview(file.bytes, file.name);
            co_await std::move(preview);
            co_return;
        }
        // A folder only this user can read, and one name component that cannot leave it: a
        // picked name such as "../x" or one another program pre-created cannot be followed.
        auto folder = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillworth-open-XXXXXX"));
        if (!folder->isValid()) throw std::runtime_error("no private temporary folder");
        // The copy has to remain after this coroutine ends, since the program that opens it may
        // read it later. With automatic removal it would vanish together with the folder object.
        folder->setAutoRemove(false);
        QString name = safeFileName(file.name);
        // When nothing usable is left of the name, the extension is still kept, as in "file.docx",
        // so the system can choose a program for it.
        if (name.isEmpty()) name = QStringLiteral("file.") + fileExtensionOf(file.name);
        const QString path = folder->filePath(name);
        QFile out(path);
        // NewOnly makes opening fail if something already exists at the path, instead of writing
        // into it.
        if (!out.open(QIODevice::NewOnly | QIODevice::WriteOnly)) throw std::runtime_error("cannot write the copy");
        // The permissions are narrowed before the first byte is written, so the content is at no
        // moment readable under wider ones.
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        out.write(file.bytes);
        // Closing writes out what is still buffered; the opener could otherwise find an incomplete
        // file.
        out.close();
        bool opened = false;
        if (deps_.openFile) {
            QCoro::Task<bool> open = deps_.openFile(path, file.name);
            opened = co_await std::move(open);
        } else {
            QCoro::Task<bool> open = openAttachmentFile(path, QPointer<QWidget>(this), file.name);
            opened = co_await std::move(open);
        }
        if (!opened && self) showErrorToast(self, tx("common.error"));
    } catch (...) {
        debugLog(QStringLiteral("[add_vehicle] open new file error: ") + errorText(std::current_exception()));
        if (self) showErrorToast(self, tx("common.error"));
    }
}

// The one table of text keys for both directions: prefill() reads with it and memorySnapshot()
// writes with it. A field added here is therefore remembered and restored without further code.
RecordFormState::MemoryTexts VehicleFormState::memoryTexts() const {
    return {
        {"make", make_->field()},
        {"model", model_->field()},
        {"year", year_},
        {"license_plate", plate_},
        {"vin", vin_},
        {"color", colour_},
        {"notes", notes_},
        {"key_type", key_},
        {"immobilizer_type", pin_},
    };
}

// The texts are passed on exactly as typed, with the year still a text; nothing is trimmed or
// converted here.
VehicleFormInput VehicleFormState::input() const {
    VehicleFormInput in;
    in.make = make_->text();
    in.model = model_->text();
    in.year = year_->text();
    in.plate = plate_->text();
    in.vin = vin_->text();
    in.color = colour_->text();
    in.notes = notes_->text();
    in.keyType = key_->text();
    in.immobilizerType = pin_->text();
    in.clientId = clientId_;
    in.clientName = clientName_;
    return in;
}

Json VehicleFormState::memorySnapshot() const {
    Json m = Json::object();
    putTexts(m, memoryTexts());
    putOwnerAndFiles(m, clientId_, clientName_);
    m["new_pdf_bytes"] = QuickFormMemory::namedFilesValue(files_.newFiles);
    // A missing main photo is written as null and not left out, so the snapshot states that there
    // is none. The stored address on the next line is treated the same way.
    m["primary_image_bytes"] = files_.pickedMainImage ? QuickFormMemory::bytesValue(*files_.pickedMainImage) : Json();
    m["existing_primary_image_url"] = files_.mainImageUrl.isEmpty() ? Json() : Json(files_.mainImageUrl.toStdString());
    return m;
}

// Every field is validated even after one has failed, so an empty make and a wrong year are both
// marked in one go. A field's validate() yields its error, so a result that is set means failure.
bool VehicleFormState::validate() {
    bool ok = true;
    for (FormTextField* f : {vin_, make_->field(), model_->field(), year_})
        if (f->validate()) ok = false;
    return ok;
}

void VehicleFormState::scrollTo(QWidget* target) { scrollToFormError(scroll_, target); }

QCoro::Task<void> VehicleFormState::save() {
    // A second press while a save or other work is running is dropped here, which keeps one
    // vehicle from being saved twice.
    if (busy() || !built_) co_return;
    QPointer<VehicleFormState> self(this);
    // Reset before each attempt; a flag left from an earlier one would scroll to a VIN that has
    // since been corrected.
    vinInvalid_ = false;
    if (!validate()) {
        // The scroll waits for the next turn of the event loop, so the error texts just shown can
        // take their place in the layout first. Only a wrong VIN is named as target; for other
        // fields none is given.
        QTimer::singleShot(0, this, [self] {
            if (self) self->scrollTo(self->vinInvalid_ ? self->vin_ : nullptr);
        });
        co_return;
    }
    // An owner is required for new and edited vehicles alike. The check comes after the field
    // checks, so its message appears only when those have passed.
    if (!clientId_) {
        showErrorToast(this, tx("vehicles.error_select_client"));
        co_return;
    }
    // The request is a complete copy of the form, so later changes to the fields or lists do not
    // reach a save that is under way.
    VehicleSaveRequest request;
    request.input = input();
    // An empty id asks for a new vehicle, and isEdit() decides this, not the mere presence of
    // recordId_. The same value tells recordSave() below which of the two cases it has.
    request.vehicleId = isEdit() ? recordId_ : std::nullopt;
    request.storedPhotos = files_.photoUrls;
    request.newPhotos = files_.newPhotos;
    request.storedFiles = files_.fileUrls;
    request.newFiles = files_.newFiles;
    // Left unset for an empty address, so that "no photo" does not go out as an empty text. A
    // newly picked image is passed separately, and both may be present.
    if (!files_.mainImageUrl.isEmpty()) request.storedMainPhoto = files_.mainImageUrl;
    request.newMainPhoto = files_.pickedMainImage;
    request.baseline = loader_->baseline();
    // Taken once and kept in the request, so the save works with a single time however long it
    // takes.
    request.stampMs = Clock::nowUtc().millisSinceEpoch();
    QCoro::Task<void> saving = runSave(
        recordSave([repo = deps_.repo, request] { return saveVehicle(repo, request); }, request.vehicleId.has_value(),
                   QStringLiteral("vehicles"), QStringLiteral("[AddVehicle] Save vehicle error: "),
                   QStringLiteral("VehicleFormState::save"), QStringLiteral("[AddVehicle] ")));
    co_await std::move(saving);
}

// ---------------------------------------------------------------------------

AddVehicleScreen::AddVehicleScreen(std::optional<QString> vehicleId, std::optional<ClientRef> owner,
                                   VehicleFormDeps deps, AppRouter* router, QWidget* parent)
    : RecordFormScreen(tx(vehicleId ? "vehicles.edit_vehicle" : "vehicles.add_vehicle"),
                       QStringLiteral("addVehicleScreen"), parent) {
    // Has to be filled in before the dependencies are moved into the form, whose constructor
    // passes close on to its base class. A close function given by the caller is kept.
    if (!deps.close && router) deps.close = popWhileShown<QVariantMap>(router, this);
    auto* form = new VehicleFormState(std::move(vehicleId), std::move(owner), std::move(deps), router, this);
    // The button stands outside the form but works on it; the task is tied to the form, not to the
    // button.
    auto* photo =
        new IconButtonBox(QStringLiteral("add_photo_alternate"), IconSize::lg, Palette::primary,
                          ColorRole{"vehiclePhotoAction", Qt::transparent, Qt::transparent}, Radius::sm, Spacing::sm,
                          [form] { detach(form->pickMainPhoto(), form, QStringLiteral("AddVehicleScreen")); });
    photo->setAccessibleName(tx("vehicles.primary_image"));
    showForm(form, QStringLiteral("AddVehicleScreen"), {photo});
}

AddVehicleScreen::~AddVehicleScreen() = default;

// Opens the page and yields the form's result once it is closed. Only repository and memory are
// set here, so the constructor supplies the close function from the router. The builder copies all
// it needs, because this function's own variables are gone if the router calls it later.
QCoro::Task<std::optional<QVariantMap>> AddVehicleScreen::open(AppRouter& router, std::optional<QString> vehicleId,
                                                               std::optional<ClientRef> owner, QuickFormMemory* memory,
                                                               VehicleRepo repo) {
    VehicleFormDeps deps;
    deps.repo = repo;
    deps.memory = memory;
    // The form gave its input back into the memory when it was popped.
    return pushRecordFormPage(router, [vehicleId, owner, deps](AppRouter& r) -> QWidget* {
        return new AddVehicleScreen(vehicleId, owner, deps, &r);
    });
}

}  // namespace qw
