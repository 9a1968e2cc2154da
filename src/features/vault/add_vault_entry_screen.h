#pragma once
// The vault entry form for a new entry or an edit: category, title and web
// address, the credentials (collapsed at first), notes, photos and files. It
// checks the title, uploads new attachments, saves through the vault
// repository, writes the history of an edit, and closes after a save or a
// delete. Favourite and delete of an edited entry act at once.
#include "core/quick_form_memory.h"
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
class VaultAttachmentStrip;
class VaultCategoryGrid;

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

// How a category tile shows its key: label, icon and colour.
struct CategoryTileLook {
    std::function<QString(const QString&)> label;
    std::function<QString(const QString&)> icon;
    // A category's colour, looked up in the style layer's roles by the caller; no colour is set here.
    std::function<QColor(const QString&)> color;
    static CategoryTileLook vault();
};

// The categories of a form: a grid of tiles, three to a row, each 2.4 times as
// wide as high, the chosen one in its category's colour (the vault's and the
// expense form's).
class VaultCategoryGrid : public QWidget {
    Q_OBJECT
public:
    explicit VaultCategoryGrid(std::function<void(const QString&)> onSelect, QWidget* parent = nullptr,
                               CategoryTileLook look = CategoryTileLook::vault());
    void setCategories(const QStringList& categories, const QString& selected);
    QStringList categories() const { return categories_; }
    QString selected() const { return selected_; }
    QList<QWidget*> tiles() const { return tiles_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void place();
    std::function<void(const QString&)> onSelect_;
    CategoryTileLook look_;
    QStringList categories_;
    QString selected_;
    QList<QWidget*> tiles_;
};

// A form's photos and files in one sideways strip: existing photos, new photos,
// existing files, new files, each with its remove button; a hint box (its text
// the given key) while there is none.
class VaultAttachmentStrip : public QWidget {
    Q_OBJECT
public:
    struct Item {
        enum class Kind { storedPhoto, newPhoto, storedFile, newFile } kind;
        int index = 0;  // in its own list
    };
    VaultAttachmentStrip(std::function<void(Item)> onOpen, std::function<void(Item)> onRemove,
                         QWidget* parent = nullptr, QString emptyKey = QStringLiteral("vault.no_attachments"));
    void show(const FormAttachments& attachments);
    QList<QWidget*> tiles() const { return tiles_; }
    QWidget* emptyBox() const { return empty_; }

private:
    std::function<void(Item)> onOpen_;
    std::function<void(Item)> onRemove_;
    QString emptyKey_;
    QWidget* content_ = nullptr;
    QWidget* empty_ = nullptr;
    QList<QWidget*> tiles_;
};

// What the forms with a strip share: dropping one of its items from the lists, showing one
// of its photos, and the add-image action (the gallery pick, or `picker`, pictures of more
// than `maxBytes` left out, the rest through the compressor and handed to `add`; then
// "vault.image_too_large" for what was left out and "vault.images_added" while the form
// holds new photos; a failure is logged and shown by showPickError).
void removeStripItem(FormAttachments& attachments, VaultAttachmentStrip::Item item);
// False for a file: the form opens those itself.
bool openStripPhoto(QWidget* form, const FormAttachments& attachments, VaultAttachmentStrip::Item item,
                    const QString& downloadName);
QCoro::Task<void> pickStripPhotos(QWidget* form, FilePicker* picker, int maxWidth, qint64 maxBytes,
                                  std::function<void(const QList<QByteArray>&)> add,
                                  std::function<bool()> holdsNewPhotos);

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
