#pragma once
// The property add and edit form: the type grid from the user's property types, name, unit
// count with one name field per unit, address, owner, notes, photos and PDFs. It checks the
// fields, stores new files, saves through the property repository with its history and closes
// with the new property's map (none after an edit or without saving).
#include "core/quick_form_memory.h"
#include "features/attachments/form_attachment_strip.h"
#include "features/forms/quick_record_refs.h"
#include "features/framework/record_form_screen.h"
#include "features/framework/screen_tour.h"
#include "features/onboarding/tour_runner.h"
#include "features/properties/property_save.h"
#include "ui/display/app_scaffold.h"
#include "ui/painted_control.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QVariantAnimation;
class QVBoxLayout;

namespace qw {

class AppRouter;
class AppText;
class FormTextField;
class SettingFeed;
class TimerSource;

using PropertyOwnerPicker = RecordOwnerPicker;

struct PropertyFormDeps {
    PropertyRepo repo = PropertyRepo::instance();
    // The owner chosen on the client selection page: {"id", "name"}, or none; the record
    // forms' client pick when unset.
    PropertyOwnerPicker pickOwner;
    // The remembered input of the quick form that opened a new-property form, or none.
    QuickFormMemory* memory = nullptr;
    // Closes the form's page with its result.
    std::function<void(std::optional<QVariantMap>)> close;
    // The user's property types, now and after every change; the settings' when unset.
    std::function<std::unique_ptr<SettingFeed>(std::function<void(const QStringList&)>)> watchTypes;
    ScreenTourDeps tour;
    // The timers of the deleted-record guard (its retry and its notices' self-close); real ones when unset.
    TimerSource* timers = nullptr;
};

namespace PropertyFormTourKeys {
inline const QString type = QStringLiteral("propertyFormType");
inline const QString name = QStringLiteral("propertyFormName");
inline const QString units = QStringLiteral("propertyFormUnits");
inline const QString address = QStringLiteral("propertyFormAddress");
inline const QString owner = QStringLiteral("propertyFormOwner");
inline const QString notes = QStringLiteral("propertyFormNotes");
inline const QString attachments = QStringLiteral("propertyFormAttachments");
inline const QString save = QStringLiteral("propertyFormSave");
}  // namespace PropertyFormTourKeys

QList<TourStepRow> propertyAddTourRows();

// One type of the form's grid: its icon above its label. The chosen one is tinted in the type's
// colour (fill, 2 px border, icon, bolder label); a change of choice moves between the looks.
class PropertyTypeTile : public PaintedControl {
    Q_OBJECT
public:
    PropertyTypeTile(QString type, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    const QString& type() const { return type_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    // How far the chosen look is drawn: 0 at rest, 1 chosen, between while it changes.
    double selection() const { return amount_; }
    // The look as drawn now.
    QColor fillColor() const;
    QColor borderColor() const;
    double borderWidth() const;
    QColor iconColor() const;
    int labelWeight() const;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString type_;
    bool selected_;
    double amount_;
    QVariantAnimation* change_;
};

class PropertyFormState : public RecordFormState {
    Q_OBJECT
public:
    PropertyFormState(std::optional<QString> propertyId, std::optional<ClientRef> owner, PropertyFormDeps deps,
                      AppRouter* router = nullptr, QWidget* parent = nullptr);
    ~PropertyFormState() override;

    const QString& chosenType() const { return type_; }
    std::optional<QString> clientId() const { return clientId_; }
    std::optional<QString> clientName() const { return clientName_; }

    QCoro::Task<void> loadProperty();
    QCoro::Task<void> save();
    QCoro::Task<void> pickOwner();
    QCoro::Task<void> pickImages();
    QCoro::Task<void> pickPdfs();

    void chooseType(const QString& type);
    void setOwner(std::optional<QString> id, std::optional<QString> name);
    void setTypes(const QStringList& types);
    void addPhotos(QList<QByteArray> photos);
    void addPdfs(QList<QByteArray> pdfs);

    // The form's texts, type and owner; every unit field, hidden ones included.
    PropertyFormInput input() const;
    Json memorySnapshot() const;

    FormTextField* nameField() const { return name_; }
    FormTextField* unitCountField() const { return unitCount_; }
    FormTextField* addressField() const { return address_; }
    FormTextField* cityField() const { return city_; }
    FormTextField* notesField() const { return notes_; }
    const QList<FormTextField*>& unitFields() const { return unitFields_; }
    // How many unit fields show now.
    int visibleUnitCount() const;
    const QList<PropertyTypeTile*>& typeTiles() const { return typeTiles_; }
    FormAttachmentStrip* attachmentStrip() const { return strip_; }
    // Drops a photo or PDF from the form (a stored one leaves the record when it is saved).
    void removeAttachment(FormAttachmentStrip::Kind kind, int index);
    AppText* ownerText() const { return ownerText_; }
    // New PDFs not stored yet (bytes only).
    const QList<QByteArray>& newPdfs() const { return newPdfs_; }

private:
    void buildForm();
    void armGuard(QWidget* page) override;
    void fillFrom(const Property& p);
    void followUnitCount();
    void setUnitTexts(const QStringList& texts, int count);
    void refreshUnitFields();
    void rebuildTypes();
    void rebuildOwner();
    void rebuildAttachments();
    void prefill();
    MemoryTexts memoryTexts() const;
    // The edited property was deleted elsewhere and the input is kept: the form now adds a new
    // property, its stored photos and PDFs taken back from their local copies. Gives how many
    // files could not be.
    int switchToNewProperty();

    PropertyFormDeps deps_;
    QString type_;
    QStringList types_;
    QString lastUnitCountText_;
    // Set while the form itself writes the count, so the fields it just made stay.
    bool writingUnitCount_ = false;
    std::optional<QString> clientId_;
    std::optional<QString> clientName_;
    QList<QByteArray> newPdfs_;
    std::unique_ptr<SettingFeed> typesFeed_;

    ScreenTour tour_;
    FormTextField* name_ = nullptr;
    FormTextField* unitCount_ = nullptr;
    FormTextField* address_ = nullptr;
    FormTextField* city_ = nullptr;
    FormTextField* state_ = nullptr;
    FormTextField* zip_ = nullptr;
    FormTextField* notes_ = nullptr;
    QList<FormTextField*> unitFields_;
    QVBoxLayout* unitBox_ = nullptr;
    QGridLayout* typeGrid_ = nullptr;
    QList<PropertyTypeTile*> typeTiles_;
    QVBoxLayout* ownerBox_ = nullptr;
    AppText* ownerText_ = nullptr;
    FormAttachmentStrip* strip_ = nullptr;
};

class AddPropertyScreen : public RecordFormScreen<PropertyFormState> {
    Q_OBJECT
public:
    AddPropertyScreen(std::optional<QString> propertyId, std::optional<ClientRef> owner, PropertyFormDeps deps,
                      AppRouter* router = nullptr, QWidget* parent = nullptr);
    ~AddPropertyScreen() override;

    // Pushes the form on the router; completes with the new property's map, or none.
    static QCoro::Task<std::optional<QVariantMap>> open(AppRouter& router, std::optional<QString> propertyId,
                                                        std::optional<ClientRef> owner = std::nullopt,
                                                        QuickFormMemory* memory = nullptr,
                                                        PropertyRepo repo = PropertyRepo::instance());
};

}  // namespace qw
