#pragma once
// The vehicle add and edit form: main photo, plate and VIN with their registry searches, make
// and model with suggestions, year, key and PIN codes, colour, owner, notes, further photos and
// files. It checks the fields, stores new files, saves through the vehicle repository with its
// history and closes with the new vehicle's map (none after an edit or without saving).
#include "core/quick_form_memory.h"
#include "features/forms/quick_record_refs.h"
#include "features/framework/record_form_screen.h"
#include "features/framework/screen_tour.h"
#include "features/onboarding/tour_runner.h"
#include "features/vehicles/photo_side_tween.h"
#include "features/vehicles/vehicle_form_actions.h"
#include "features/vehicles/vehicle_repo.h"
#include "features/vehicles/vehicle_save.h"
#include "ui/display/app_scaffold.h"
#include "ui/motion.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppText;
class FormTextField;
class SettingFeed;
class SuggestionTextField;
class TimerSource;

struct VehicleFormDeps {
    VehicleRepo repo = VehicleRepo::instance();
    // The owner chosen on the client selection page: {"id", "name"}, or none when left.
    std::function<QCoro::Task<std::optional<QVariantMap>>(QWidget* form)> pickOwner;
    // The remembered input of the quick form that opened a new-vehicle form, or none.
    QuickFormMemory* memory = nullptr;
    // Closes the form's page with its result: the new vehicle's map, or none.
    std::function<void(std::optional<QVariantMap>)> close;
    // Opens a file that is not stored yet (written to a private folder first); the desktop's
    // opener when unset.
    std::function<QCoro::Task<bool>(QString path, QString displayName)> openFile;
    ScreenTourDeps tour;
    // The timers of the deleted-record guard (its retry and its notices' self-close); real ones when unset.
    TimerSource* timers = nullptr;
};

// Layout keys of the add tour's targets, set as the object names of the form's parts.
namespace VehicleFormTourKeys {
inline const QString photo = QStringLiteral("vehicleFormPhoto");
inline const QString plate = QStringLiteral("vehiclePlateField");
inline const QString vin = QStringLiteral("vehicleVinField");
inline const QString info = QStringLiteral("vehicleFormInfo");
inline const QString keyImmo = QStringLiteral("vehicleFormKeys");
inline const QString owner = QStringLiteral("vehicleFormOwner");
inline const QString notes = QStringLiteral("vehicleFormNotes");
inline const QString attachments = QStringLiteral("vehicleFormAttachments");
inline const QString save = QStringLiteral("vehicleFormSave");
}  // namespace VehicleFormTourKeys

inline const QString kVehicleAddTour = QStringLiteral("vehicles_add");
// The add tour's steps after its intro, in order.
QList<TourStepRow> vehicleAddTourRows();

class VehicleFormState : public RecordFormState {
    Q_OBJECT
public:
    VehicleFormState(std::optional<QString> vehicleId, std::optional<ClientRef> owner, VehicleFormDeps deps,
                     AppRouter* router = nullptr, QWidget* parent = nullptr);
    ~VehicleFormState() override;

    const std::shared_ptr<VehicleFormFields>& lookups() const { return lookups_; }
    std::optional<QString> clientId() const { return clientId_; }
    std::optional<QString> clientName() const { return clientName_; }

    QCoro::Task<void> loadVehicle();
    QCoro::Task<void> save();
    QCoro::Task<void> pickOwner();
    QCoro::Task<void> pickImages();
    QCoro::Task<void> pickFiles();
    QCoro::Task<void> decodeVin();
    QCoro::Task<void> lookupPlate();
    QCoro::Task<void> pickMainPhoto();
    // A file added in this form: a PDF in the preview, else through a private copy.
    QCoro::Task<void> openNewFile(NamedFile file);
    QCoro::Task<void> openStoredFile(QString url);

    void setOwner(std::optional<QString> id, std::optional<QString> name);
    void removeStoredPhoto(int index);
    void removeNewPhoto(int index);
    void removeStoredFile(int index);
    void removeNewFile(int index);
    void clearMainPhoto();
    void addFiles(QList<NamedFile> files);
    void addPhotos(QList<QByteArray> photos);
    void chooseMake(const QString& make);
    void chooseColour(const QString& name);

    // The form's texts and owner.
    VehicleFormInput input() const;
    // What the quick form gets back when this form closes (keys in the form memory's order).
    Json memorySnapshot() const;

    // The form's parts (null while an edit's vehicle loads).
    FormTextField* plateField() const { return plate_; }
    FormTextField* vinField() const { return vin_; }
    SuggestionTextField* makeField() const { return make_; }
    SuggestionTextField* modelField() const { return model_; }
    FormTextField* yearField() const { return year_; }
    FormTextField* colourField() const { return colour_; }
    FormTextField* notesField() const { return notes_; }
    FormTextField* keyField() const { return key_; }
    FormTextField* pinField() const { return pin_; }
    AppText* ownerText() const { return ownerText_; }
    AppButton* suggestButton() const { return suggestButton_; }
    QList<QWidget*> colourCircles() const { return circles_; }
    QList<QWidget*> makeChips() const { return makeChips_; }
    QList<QWidget*> attachmentTiles() const { return tiles_; }
    // The main photo's rounded square.
    QWidget* photoBox() const { return photoFrame_; }
    QScrollArea* scroll() const { return scroll_; }

private:
    void buildForm();
    void armGuard(QWidget* page) override;
    void followBusy() override;
    void fillFrom(const Vehicle& v);
    bool validate();
    void scrollTo(QWidget* target);
    void toLookups();
    void fromLookups();
    void rebuildOwner();
    void rebuildColours();
    void rebuildMakeChips();
    void rebuildAttachments();
    void rebuildMainPhoto();
    void prefill();
    MemoryTexts memoryTexts() const;
    // Returns how many stored files had no local copy.
    QCoro::Task<int> recreate();

    VehicleFormDeps deps_;
    bool vinInvalid_ = false;
    std::optional<QString> clientId_;
    std::optional<QString> clientName_;
    QStringList popularMakes_;
    std::unique_ptr<SettingFeed> makesFeed_;
    std::shared_ptr<VehicleFormFields> lookups_;

    ScreenTour tour_;
    FormTextField* plate_ = nullptr;
    FormTextField* vin_ = nullptr;
    SuggestionTextField* make_ = nullptr;
    SuggestionTextField* model_ = nullptr;
    FormTextField* year_ = nullptr;
    FormTextField* key_ = nullptr;
    FormTextField* pin_ = nullptr;
    FormTextField* colour_ = nullptr;
    FormTextField* notes_ = nullptr;
    AppButton* suggestButton_ = nullptr;
    QVBoxLayout* ownerBox_ = nullptr;
    AppText* ownerText_ = nullptr;
    QWidget* coloursHost_ = nullptr;
    QList<QWidget*> circles_;
    QWidget* chipsHost_ = nullptr;
    QList<QWidget*> makeChips_;
    QWidget* stripHost_ = nullptr;
    QList<QWidget*> tiles_;
    QWidget* photoHost_ = nullptr;
    QWidget* photoFrame_ = nullptr;
    PhotoSideTween photoSide_{Motion::easeInOut()};
};

// The form's page: the title, the photo and save actions in the header and the form.
class AddVehicleScreen : public RecordFormScreen<VehicleFormState> {
    Q_OBJECT
public:
    AddVehicleScreen(std::optional<QString> vehicleId, std::optional<ClientRef> owner, VehicleFormDeps deps,
                     AppRouter* router = nullptr, QWidget* parent = nullptr);
    ~AddVehicleScreen() override;
    void captureFormMemory() { form()->captureFormMemory(); }

    // Pushes the form on the router; completes with the new vehicle's map, or none.
    static QCoro::Task<std::optional<QVariantMap>> open(AppRouter& router, std::optional<QString> vehicleId,
                                                        std::optional<ClientRef> owner = std::nullopt,
                                                        QuickFormMemory* memory = nullptr,
                                                        VehicleRepo repo = VehicleRepo::instance());
};

}  // namespace qw
