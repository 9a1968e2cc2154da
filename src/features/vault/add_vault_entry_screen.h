#pragma once
// The vault entry form for a new entry or an edit: category, title and web
// address, the credentials (collapsed at first), notes, photos and files. It
// checks the title, uploads new attachments, saves through the vault
// repository, writes the history of an edit, and closes after a save or a
// delete. Favourite and delete of an edited entry act at once.
#include "core/quick_form_memory.h"
#include "features/forms/category_tile_grid.h"
#include "features/framework/form_file_strip.h"
#include "features/framework/record_form_screen.h"
#include "features/onboarding/tour_runner.h"
#include "features/vault/vault_repo.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QStackedLayout;

namespace qw {

class AppButton;
class AppRouter;
class AttachmentPickerBar;
class CollapsibleSection;
class EditFormRecordGuard;
class FilePicker;
class FormSaveAction;
class FormTextField;
class IconButtonBox;
class RecordForm;
class RotatingChevron;
class RecordFormLoader;
class ScreenLifecycle;
class SettingFeed;

struct VaultFormDeps {
    VaultRepo repo = VaultRepo::instance();
    // Closes the form's page.
    std::function<void()> close;
    // The desktop's file dialogs when unset.
    FilePicker* picker = nullptr;
    // The milliseconds of upload names; the clock when unset.
    std::function<qint64()> nowMs;
    // The delete's confirmation (the title shown); the confirm sheet when unset.
    std::function<QCoro::Task<bool>(QWidget* form, QString title)> confirmDelete;
    ScreenTourDeps tour;
};

// The vault's category labels, icons and colours on the form's tiles.
CategoryTileLook vaultTileLook();

// The add tour's steps after its intro, in order.
QList<TourStepRow> vaultAddTourRows();

class VaultFormState : public RecordFormState {
    Q_OBJECT
public:
    // Without an entry id the form adds an entry; with one it loads and edits it.
    // A router lets the form follow its entry's deletion elsewhere.
    VaultFormState(std::optional<QString> entryId, VaultFormDeps deps, AppRouter* router = nullptr,
                   QWidget* parent = nullptr);
    ~VaultFormState() override;

    const std::optional<QString>& entryId() const { return recordId_; }
    QString recordKey() const;

    QCoro::Task<void> loadEntry();
    QCoro::Task<void> save();
    QCoro::Task<void> pickImages();
    QCoro::Task<void> pickFiles();
    QCoro::Task<void> confirmDelete();
    QCoro::Task<void> toggleFavorite();
    void selectCategory(const QString& category);
    void setCredentialsExpanded(bool expanded);
    void removeAttachment(VaultAttachmentStrip::Item item);
    // New photos and files taken into the form (the picks, the gallery).
    void addAttachments(const QList<QByteArray>& photos, const QList<NamedFile>& files);
    // The deleted-elsewhere guard kept the input: the form now adds a new entry.
    int switchToAddMode();

    // What the form holds now.
    QString category() const { return category_; }
    bool favorite() const { return favorite_; }
    bool credentialsExpanded() const { return credentialsExpanded_; }
    bool titleError() const { return titleError_; }

    // The form's parts (null while an edit's entry loads).
    FormTextField* titleField() const { return title_; }
    FormTextField* urlField() const { return url_; }
    FormTextField* usernameField() const { return username_; }
    FormTextField* passwordField() const { return password_; }
    FormTextField* pinField() const { return pin_; }
    FormTextField* notesField() const { return notes_; }
    VaultCategoryGrid* categoryGrid() const { return grid_; }
    CollapsibleSection* credentialsBody() const { return credentialsBody_; }
    QWidget* credentialsHeader() const { return credentialsHeader_; }
    RotatingChevron* credentialsArrow() const { return credentialsArrow_; }
    AttachmentPickerBar* pickerBar() const { return pickerBar_; }
    VaultAttachmentStrip* attachmentStrip() const { return strip_; }
    QScrollArea* scroll() const { return scroll_; }

    // Tests and the gallery: opens an attachment as a tap would.
    void openAttachment(VaultAttachmentStrip::Item item);

signals:
    void favoriteChanged(bool favorite);
    // Edit mode ended (the entry was kept as a new one).
    void modeChanged(bool edit);

private:
    void buildForm();
    void fill(const VaultEntry& entry);
    void refreshStrip();
    void scrollToTitle();
    void applyCategories(const QStringList& categories);
    void closeForm();
    void markOwnChange();
    void maybeStartTour();
    void armGuard(QWidget* page) override;
    QCoro::Task<void> openFile(VaultAttachmentStrip::Item item);
    FilePicker& picker() const;
    qint64 nowMs() const;

    VaultFormDeps deps_;
    bool titleError_ = false;
    bool favorite_ = false;
    bool credentialsExpanded_ = false;
    bool passwordShown_ = false;
    bool pinShown_ = false;
    QString category_;
    QStringList categories_;
    std::optional<VaultEntry> loaded_;

    ScreenTour tour_;
    std::unique_ptr<SettingFeed> categoriesFeed_;
    VaultCategoryGrid* grid_ = nullptr;
    FormTextField* title_ = nullptr;
    FormTextField* url_ = nullptr;
    FormTextField* username_ = nullptr;
    FormTextField* password_ = nullptr;
    FormTextField* pin_ = nullptr;
    FormTextField* notes_ = nullptr;
    IconButtonBox* passwordEye_ = nullptr;
    IconButtonBox* pinEye_ = nullptr;
    QWidget* credentialsHeader_ = nullptr;
    RotatingChevron* credentialsArrow_ = nullptr;
    CollapsibleSection* credentialsBody_ = nullptr;
    AttachmentPickerBar* pickerBar_ = nullptr;
    VaultAttachmentStrip* strip_ = nullptr;
};

// The form's page: the title, favourite and delete of an edit, the save action, the form.
class AddVaultEntryScreen : public AppScaffold {
    Q_OBJECT
public:
    AddVaultEntryScreen(std::optional<QString> entryId, VaultFormDeps deps, AppRouter* router = nullptr,
                        QWidget* parent = nullptr);
    VaultFormState* form() const { return form_; }
    FormSaveAction* saveAction() const { return saveAction_; }
    IconButtonBox* favoriteAction() const { return favoriteAction_; }
    IconButtonBox* deleteAction() const { return deleteAction_; }

    // Pushes the form on the router and completes when it closes.
    static QCoro::Task<void> open(AppRouter& router, std::optional<QString> entryId);
    // The page of a new entry (the tour flow opens it by itself).
    static QWidget* build(AppRouter& router, std::optional<QString> entryId);

private:
    void refreshActions();

    VaultFormState* form_;
    FormSaveAction* saveAction_;
    IconButtonBox* favoriteAction_ = nullptr;
    IconButtonBox* deleteAction_ = nullptr;
};

}  // namespace qw
