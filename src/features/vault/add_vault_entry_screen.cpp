/*
 * Builds the form that adds or edits a vault entry, and the page with title and actions around it.
 * Opening an entry runs loadEntry(), which fills the state, then the fields; a new one needs only
 * buildForm(). Chosen attachments collect in files_ and are uploaded only by save(), which then
 * updates or inserts the row and writes its history. The page follows the form through its busy,
 * favourite and mode signals. Since the long steps are coroutines, they hold a guarded pointer to
 * the form and test it after each wait before touching it.
 */
#include "features/vault/add_vault_entry_screen.h"

#include "backend/backend_errors.h"
#include "core/app_paths.h"
#include "core/stored_file_name.h"
#include "features/attachments/attachment_section.h"
#include "features/attachments/dropped_files.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/record_form.h"
#include "features/vault/vault_form_logic.h"
#include "features/vault/vault_pieces.h"
#include "platform/safe_file_name.h"
#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/app_router.h"
#include "ui/attachment_picking.h"
#include "ui/column_layouts.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/tile_pieces.h"
#include "ui/form_text_field.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/vault_style.h"
#include "ui/tappable_surface.h"

#include <QFile>
#include <QLineEdit>
#include <QStackedLayout>

namespace qw {

namespace VM = VaultMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Transparent in both themes, for icon buttons that show no box of their own.
const ColorRole kNoFill{"vaultNoFill", Qt::transparent, Qt::transparent};

// A null field reads as empty text, so the helper also works before buildForm() has made the
// fields.
QString trimmedText(const FormTextField* f) { return f ? f->text().trimmed() : QString(); }

}  // namespace

// ---- VaultFormState ----

VaultFormState::VaultFormState(std::optional<QString> entryId, VaultFormDeps deps, AppRouter* router, QWidget* parent)
    : RecordFormState(QStringLiteral("vaultForm"), std::move(entryId), router, {}, parent),
      deps_(std::move(deps)),
      tour_(QStringLiteral("vault_add"), vaultAddTourRows(), deps_.tour) {
    // The hooks are only collected here; start() receives them last, when the other members are
    // set up.
    Opening o;
    o.load = [this] { return loadEntry(); };
    o.loadTag = QStringLiteral("[add_vault]");
    o.prefill = [this] { buildForm(); };
    // The user's categories, followed while the form is open.
    o.subscribe = [this] {
        categoriesFeed_ = SettingsService::instance().watchListSetting(
            QStringLiteral("vault_categories"),
            lifecycle_->whileOpen([this](const QStringList& list) { applyCategories(list); }));
        // Dropping the feed object at release ties its life to that of the open form.
        lifecycle_->onRelease([this] { categoriesFeed_.reset(); });
    };
    o.startTour = [this] { maybeStartTour(); };
    start(std::move(o), nullptr);
}

// Releasing in the destructor's body comes before the members are destroyed, so the callback that
// resets categoriesFeed_ still finds it.
VaultFormState::~VaultFormState() { lifecycle_->release(); }

// Watches the edited row for deletion elsewhere. Needs recordId_ to be set, as it is dereferenced
// below, and does nothing without a router.
void VaultFormState::armGuard(QWidget* page) {
    if (!router_) return;
    EditFormHooks hooks = guardHooks();
    hooks.canRecreateDeletedRecord = []() -> QCoro::Task<bool> { co_return true; };
    QPointer<VaultFormState> self(this);
    // Hands back the number of attachments that could not be carried over, as counted by
    // switchToAddMode(); a form that is already gone reports 0.
    hooks.recreateFromDeleted = [self]() -> QCoro::Task<int> { co_return self ? self->switchToAddMode() : 0; };
    watchEditedRecord<VaultEntry>(page, std::move(hooks), nullptr, recordKey(), deps_.repo.watchEntry(*recordId_),
                                  [](const VaultEntry& e) { return recordTitle(e); });
}

// In add mode there is no id, and the key is made from an empty one.
QString VaultFormState::recordKey() const { return vaultRecordKey(recordId_.value_or(QString())); }

FilePicker& VaultFormState::picker() const { return deps_.picker ? *deps_.picker : FilePicker::instance(); }

// A clock passed in through deps_ takes precedence over the system's, which makes the times used
// in upload names controllable.
qint64 VaultFormState::nowMs() const { return deps_.nowMs ? deps_.nowMs() : QDateTime::currentMSecsSinceEpoch(); }

// Called by the settings feed, by buildForm() and by fill(). With the settings list Bank, Mail and
// an entry in Old, the grid shows Old, Bank, Mail with Old selected, while categories_ keeps just
// the settings list.
void VaultFormState::applyCategories(const QStringList& categories) {
    categories_ = categories;
    // A form without a category takes the first one; a choice already made is not replaced when
    // the list changes.
    if (category_.isEmpty() && !categories_.isEmpty()) category_ = categories_.first();
    // The feed can deliver before the form is built. The list is kept above, and buildForm()
    // applies it once the grid exists.
    if (!grid_) return;
    QStringList shown = categories_;
    // An entry's own category stays choosable after it left the settings list.
    if (!category_.isEmpty() && !shown.contains(category_)) shown.prepend(category_);
    grid_->setCategories(shown, category_);
}

void VaultFormState::selectCategory(const QString& category) {
    category_ = category;
    // Passes the grid's present list back rather than categories_, so a category that was added in
    // front stays in place.
    if (grid_) grid_->setCategories(grid_->categories(), category_);
}

// Works in two stages: the load callback copies the entry into the state, and only after the wait
// are the widgets built and filled from loaded_.
QCoro::Task<void> VaultFormState::loadEntry() {
    if (!recordId_) co_return;
    const LifeGuard alive(this);
    // The read works on its own copies of repository and id and does not reach into the form.
    VaultRepo repo = deps_.repo;
    const QString id = *recordId_;
    QCoro::Task<void> load = loader_->load<VaultEntry>(
        [repo, id]() -> QCoro::Task<std::optional<VaultEntry>> {
            QCoro::Task<std::optional<VaultEntry>> read = repo.getEntry(id);
            std::optional<VaultEntry> e = co_await std::move(read);
            co_return e;
        },
        [](const VaultEntry& e) { return e.toJson(); },
        [this](const VaultEntry& e) {
            loaded_ = e;
            category_ = e.category;
            favorite_ = e.isFavorite;
            files_.photoUrls = e.imageUrls;
            files_.fileUrls = e.pdfUrls;
            // Lets the page draw the right star as soon as the entry is known, before the fields
            // are filled.
            emit favoriteChanged(favorite_);
        },
        QStringLiteral("[add_vault] load error: "), QStringLiteral("VaultFormState::loadEntry"));
    co_await std::move(load);
    if (!alive) co_return;
    // The prefill hook may have built the form already; a second build would replace every field
    // pointer.
    if (!built_) buildForm();
    if (loaded_) fill(*loaded_);
    showBody();
}

// Needs buildForm() to have run, as the fields are used without a null test. Values the entry
// lacks become empty text.
void VaultFormState::fill(const VaultEntry& e) {
    title_->setText(e.title);
    username_->setText(e.username.value_or(QString()));
    password_->setText(e.password.value_or(QString()));
    pin_->setText(e.pin.value_or(QString()));
    url_->setText(e.url.value_or(QString()));
    notes_->setText(e.notes);
    // category_ was changed by the load, so the grid must be given its list and selection again.
    applyCategories(categories_);
    refreshStrip();
}

// Creates the cards from top to bottom, then joins them into the scroll body. save() and
// loadEntry() read built_ to know whether the fields exist. The state is applied at the very end,
// because applyCategories() and refreshStrip() need the grid and the strip.
void VaultFormState::buildForm() {
    built_ = true;
    grid_ = new VaultCategoryGrid([this](const QString& c) { selectCategory(c); }, nullptr, vaultTileLook());
    auto* categoryCard = new DetailSection(tx("common.category"), QStringLiteral("sell"), {grid_});
    categoryCard->setObjectName(QStringLiteral("vaultCategoryCard"));

    {
        FormTextFieldOptions o;
        o.label = tx("common.title");
        o.hint = tx("vault.title_hint");
        // A title of spaces alone counts as missing. Besides returning the message, the validator
        // notes the failure in titleError_, which scrollToTitle() reads later.
        o.validator = [this](const QString& text) -> std::optional<QString> {
            if (!text.trimmed().isEmpty()) return std::nullopt;
            titleError_ = true;
            return tx("vault.title_required");
        };
        title_ = new FormTextField(o);
        title_->setObjectName(QStringLiteral("vaultTitleField"));
    }
    {
        FormTextFieldOptions o;
        o.label = labelWithOptional(tx("vault.url"));
        o.hint = tx("vault.url_hint");
        o.keyboard = FieldKeyboard::url;
        o.prefixIcon = QStringLiteral("link");
        url_ = new FormTextField(o);
        url_->setObjectName(QStringLiteral("vaultUrlField"));
    }
    auto* basicCard = new DetailSection(tx("vault.basic_info"), QStringLiteral("info"), {title_, url_});

    // Credentials: a card of its own, folded away at first.
    {
        FormTextFieldOptions o;
        o.label = labelWithOptional(tx("vault.username"));
        o.hint = tx("vault.username_hint");
        o.prefixIcon = QStringLiteral("person_outline");
        username_ = new FormTextField(o);
    }
    // Makes a masked field with an eye button. The tap handler keeps the pointer shown, so it must
    // point to something that outlives the field; the callers pass members, not locals.
    auto secretField = [this](const QString& label, const QString& hint, FieldKeyboard keyboard, bool* shown,
                              IconButtonBox** eye) {
        auto* button = new IconButtonBox(QStringLiteral("visibility"), IconSize::lg, Palette::textSecondary, kNoFill,
                                         Radius::control, Spacing::xs, {});
        button->setAccessibleName(tx("vault.reveal"));
        FormTextFieldOptions o;
        o.label = label;
        o.hint = hint;
        o.keyboard = keyboard;
        o.obscure = true;
        o.suffix = button;
        auto* field = new FormTextField(o);
        // Set only now because the handler needs the field, while the field itself needed the
        // button as its suffix.
        button->setOnTap([field, button, shown] {
            *shown = !*shown;
            // When the tap turns *shown to true, the text becomes readable, the icon changes to
            // the crossed eye and the accessible name to the hide text; the next tap reverses all
            // three.
            if (QLineEdit* input = field->input()) input->setEchoMode(*shown ? QLineEdit::Normal : QLineEdit::Password);
            button->setIcon(*shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                            Palette::textSecondary);
            button->setAccessibleName(tx(*shown ? "vault.hide" : "vault.reveal"));
        });
        *eye = button;
        return field;
    };
    password_ = secretField(labelWithOptional(tx("common.password")), tx("vault.password_hint"), FieldKeyboard::text,
                            &passwordShown_, &passwordEye_);
    password_->setObjectName(QStringLiteral("vaultPasswordField"));
    pin_ = secretField(labelWithOptional(tx("vault.pin")), tx("vault.pin_hint"), FieldKeyboard::number, &pinShown_,
                       &pinEye_);
    pin_->setObjectName(QStringLiteral("vaultPinField"));

    auto* credentials = new CardFrame(Palette::surface, Palette::border, VM::cardRadius);
    credentials->setObjectName(QStringLiteral("vaultCredentialsCard"));
    credentials->setShadow(true);
    auto* cv = new QVBoxLayout(credentials);
    // The frame draws its shadow inside its own bounds, so the content has to stay clear of that
    // margin.
    cv->setContentsMargins(credentials->shadowRoom());
    cv->setSpacing(0);
    auto* headerRow = new QWidget;
    auto* hr = new QHBoxLayout(headerRow);
    hr->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::lg);
    hr->setSpacing(Spacing::md);
    auto* key = new IconView(QStringLiteral("key"), IconSize::lg, Palette::primary, headerRow);
    key->setBox(
        VM::credentialsIconBox,
        ColorRole{"vaultKeyTint", withAlpha(Palette::primary.dark, 0.10), withAlpha(Palette::primary.light, 0.10)},
        VM::credentialsIconRadius);
    hr->addWidget(key);
    hr->addWidget(new AppText(tx("vault.credentials"), AppTextStyles::titleMedium(), 1, headerRow), 1);
    auto* arrow = new RotatingChevron(QStringLiteral("expand_more"), IconSize::xl, Palette::textSecondary(), headerRow);
    // A click on the arrow must count as a click on the header, which does the toggling.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    credentialsArrow_ = arrow;
    hr->addWidget(arrow);
    auto* header = new TappableSurface(
        headerRow, [this] { setCredentialsExpanded(!credentialsExpanded_); }, {}, VM::cardRadius);
    header->setObjectName(QStringLiteral("vaultCredentialsHeader"));
    credentialsHeader_ = header;
    cv->addWidget(header);
    auto* inner = new QWidget;
    auto* iv = new QVBoxLayout(inner);
    iv->setContentsMargins(0, 0, 0, 0);
    iv->setSpacing(0);
    auto* divider = new CardFrame(VaultPalette::divider, VaultPalette::divider, 0);
    divider->setFixedHeight(Layout::hairline);
    iv->addWidget(divider);
    auto* fields = new QWidget;
    auto* fv = new QVBoxLayout(fields);
    fv->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::xl);
    fv->setSpacing(Spacing::md);
    fv->addWidget(username_);
    fv->addWidget(password_);
    fv->addWidget(pin_);
    iv->addWidget(fields);
    credentialsBody_ = new CollapsibleSection(inner, true);
    // The arrow follows the section's own opening progress, so setCredentialsExpanded() has to
    // drive only the section.
    connect(credentialsBody_, &CollapsibleSection::openingChanged, arrow, &RotatingChevron::setTurns);
    cv->addWidget(credentialsBody_);

    {
        FormTextFieldOptions o;
        o.label = optionalMark();
        o.hint = tx("vault.notes_hint");
        o.maxLines = VM::notesLines;
        notes_ = new FormTextField(o);
        notes_->setObjectName(QStringLiteral("vaultNotesField"));
    }
    auto* notesCard = new DetailSection(tx("common.notes"), QStringLiteral("note"), {notes_});

    AttachmentPickerBar::Options po;
    po.imageLabel = tx("vault.add_image");
    po.fileLabel = tx("vault.add_file");
    // The picking runs as a detached coroutine, so the button's handler returns at once.
    po.onAddImage = [this] { detach(pickImages(), this, QStringLiteral("[add_vault]")); };
    po.onAddFile = [this] { detach(pickFiles(), this, QStringLiteral("[add_vault]")); };
    const StripCard files = buildStripCard(
        tx("vault.attachments"), po, QStringLiteral("vaultAttachmentBar"),
        [this](VaultAttachmentStrip::Item i) { openAttachment(i); },
        [this](VaultAttachmentStrip::Item i) { removeAttachment(i); });
    pickerBar_ = files.bar;
    strip_ = files.strip;
    QWidget* attachmentsCard = files.card;

    // The break puts category, basic data and credentials in the first column, notes and
    // attachments in the second.
    auto* columns = new TwoColumnFormLayout(true,
                                            {categoryCard, new FixedSpacer(VM::cardGap), basicCard,
                                             new FixedSpacer(VM::cardGap), credentials, new ColumnBreak, notesCard,
                                             new FixedSpacer(VM::cardGap), attachmentsCard},
                                            VM::columnGap);

    // Label and icon follow the mode at build time; switchToAddMode() changes them if the record
    // is deleted meanwhile.
    saveButton_ = new AppButton(
        isEdit() ? tx("common.save") : tx("vault.add_entry"),
        [this] { detach(save(), this, QStringLiteral("[add_vault]")); }, ButtonVariant::primary, ButtonSize::large);
    saveButton_->setIcon(isEdit() ? QStringLiteral("check") : QStringLiteral("add"));
    saveButton_->setFullWidth(true);
    saveButton_->setObjectName(QStringLiteral("vaultSaveButton"));

    auto* gap = new QWidget;
    gap->setFixedHeight(VM::sectionGap);
    auto* tail = new QWidget;
    tail->setFixedHeight(VM::sectionGap);
    CenteredScrollBodyOptions so;
    so.padding = QMargins(VM::pagePadding, VM::pagePadding, VM::pagePadding, VM::pagePadding);
    so.maxWidth = VM::maxWidth;
    auto* body = new CenteredScrollBody({columns, gap, saveButton_, tail}, so);
    scroll_ = body;
    stack_->addWidget(body);
    // Catches up with a category list that came before the grid existed.
    applyCategories(categories_);
    refreshStrip();
    showBody();
}

// Keeps the flag even when the section does not exist yet; the header's tap handler negates this
// flag to get the next state.
void VaultFormState::setCredentialsExpanded(bool expanded) {
    credentialsExpanded_ = expanded;
    // The arrow turns with the opening.
    if (credentialsBody_) credentialsBody_->setCollapsed(!expanded);
}

// The strip is drawn from files_ alone, so each change to files_ must be followed by this call.
void VaultFormState::refreshStrip() {
    if (strip_) strip_->show(files_);
}

// Changes only the form's lists. A stored file stays in the backend until save() finds its address
// missing from the new lists.
void VaultFormState::removeAttachment(VaultAttachmentStrip::Item item) {
    removeStripItem(files_, item);
    refreshStrip();
}

// Appends, so several picks add up; a caller passes an empty list for the kind it does not have.
void VaultFormState::addAttachments(const QList<QByteArray>& photos, const QList<NamedFile>& files) {
    files_.newPhotos << photos;
    files_.newFiles << files;
    refreshStrip();
}

void VaultFormState::openAttachment(VaultAttachmentStrip::Item item) {
    // A true result means the photo viewer took the item; the rest is opened as a file.
    if (openStripPhoto(this, files_, item, QStringLiteral("vault_photo"))) return;
    detach(openFile(item), this, QStringLiteral("[add_vault]"));
}

// A stored file is opened by its address. A new one exists only in memory, so it is first written
// to the temporary folder and opened from there.
QCoro::Task<void> VaultFormState::openFile(VaultAttachmentStrip::Item item) {
    using K = VaultAttachmentStrip::Item::Kind;
    QPointer<VaultFormState> self(this);
    const bool stored = item.kind == K::storedFile;
    const QString logText = stored ? QStringLiteral("[add_vault] open existing file error: ")
                                   : QStringLiteral("[add_vault] open new file error: ");
    try {
        bool opened = false;
        if (stored) {
            // The index comes from the strip and is checked against the current list, so an
            // outdated item ends quietly.
            if (item.index >= files_.fileUrls.size()) co_return;
            const QString url = files_.fileUrls[item.index];
            QCoro::Task<bool> open = openAttachmentFile(url, QPointer<QWidget>(this), displayFileName(url));
            opened = co_await std::move(open);
        } else {
            if (item.index >= files_.newFiles.size()) co_return;
            const NamedFile file = files_.newFiles[item.index];
            // Written where only this user can read it, under one safe name component.
            QString name = safeFileName(file.name);
            // When nothing usable is left of the name, a fixed one is used with the original
            // extension, which decides the program that opens it.
            if (name.isEmpty()) name = QStringLiteral("vault_file.") + fileExtensionOf(file.name);
            const QString path = appTempDir() + QLatin1Char('/') + name;
            QFile out(path);
            // A partial write counts as a failure too: 300 of 500 bytes written throws instead of
            // opening a cut-off file. Truncate removes the rest of an older, longer file of the
            // same name.
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file.bytes) != file.bytes.size())
                throw std::runtime_error("the file could not be written for opening");
            // Closing flushes buffered data, so the program that opens the file sees all of it.
            out.close();
            QCoro::Task<bool> open = openAttachmentFile(path, QPointer<QWidget>(this), name);
            opened = co_await std::move(open);
        }
        // Covers an opening that reports failure without throwing; thrown errors get a more
        // specific text below.
        if (!opened && self) showErrorToast(self, tx("common.error"));
    } catch (...) {
        debugLog(logText + errorText(std::current_exception()));
        if (self) showErrorToast(self, fileOpenFailureText(std::current_exception()));
    }
}

QCoro::Task<void> VaultFormState::pickImages() {
    QPointer<VaultFormState> self(this);
    QCoro::Task<void> pick = pickStripPhotos(
        this, deps_.picker, VM::pickedImageWidth, VaultLimits::maxImageBytes,
        [self](const QList<QByteArray>& photos) {
            // The photos may arrive after the form was closed, and are then dropped.
            if (self) self->addAttachments(photos, {});
        },
        [self] { return self && !self->files_.newPhotos.isEmpty(); });
    co_await std::move(pick);
}

// Sorts the picks one by one, so a refused file does not stop the others. Of an image, an empty
// file and a small PDF, only the PDF is added: the image is counted for the message at the end,
// the empty file is passed over silently.
QCoro::Task<void> VaultFormState::pickFiles() {
    QPointer<VaultFormState> self(this);
    try {
        QCoro::Task<QList<PickedFile>> picking = picker().pickFiles(true);
        const QList<PickedFile> picked = co_await std::move(picking);
        if (!self || picked.isEmpty()) co_return;
        int skipped = 0;
        for (const PickedFile& f : picked) {
            // Tested before the size, so an image without content still counts as a skipped image.
            if (isVaultImageFileName(f.name)) {
                ++skipped;
                continue;
            }
            if (f.bytes.isEmpty()) continue;
            // Both the reported size and the bytes really read must keep to the limit, as the two
            // can differ.
            if (f.size > VaultLimits::maxFileBytes || f.bytes.size() > VaultLimits::maxFileBytes) {
                ToastOptions longer;
                longer.durationMs = Durations::toastError;
                showToast(this, tx("vault.file_too_large"), ToastType::error, longer);
                continue;
            }
            addAttachments({}, {NamedFile{f.bytes, f.name}});
        }
        // There is no wait inside the loop, so the test of self made after the picking still holds
        // here.
        if (!files_.newFiles.isEmpty()) showSuccessToast(this, tx("vault.files_added"));
        if (skipped > 0) showErrorToast(this, tx("common.documents_only"));
    } catch (...) {
        debugLog(QStringLiteral("PDF pick error: ") + errorText(std::current_exception()));
        if (self) showErrorToast(self, refusedFileMessage(std::current_exception()).value_or(tx("common.error")));
    }
}

// Passes null when the title is not at fault, which leaves the target open to scrollToFormError().
void VaultFormState::scrollToTitle() { scrollToFormError(scroll_, titleError_ ? title_ : nullptr); }

// Runs in this order: validate, copy the input, upload photos and files, write the row, write the
// history, close. The success flag is set last, so a failure at any step leaves the form open with
// its input.
QCoro::Task<void> VaultFormState::save() {
    // The page's save action and the button in the form both lead here; a press during a running
    // save or load is ignored.
    if (busy() || !built_) co_return;
    QPointer<VaultFormState> self(this);
    // The validator only ever sets this flag, so it must be cleared before each check.
    titleError_ = false;
    if (title_->validate()) {
        // Waits for the next turn of the event loop, so the scrolling happens after validation has
        // finished and its message can be laid out.
        QTimer::singleShot(0, this, [self] {
            if (self) self->scrollToTitle();
        });
        co_return;
    }
    // Both are set before the first wait, so no second save can slip in between.
    saving_ = true;
    setBusy(true);
    const VaultRepo repo = deps_.repo;
    const QString userId = repo.currentUserId().value_or(QString());
    // Read once, so all uploads of one save share the same time and are told apart by their index
    // and prefix.
    const qint64 ms = nowMs();
    const QString title = trimmedText(title_);
    const bool edit = isEdit() && recordId_.has_value();
    // Stays empty for a new entry: its uploads start without a parent id, which is supplied after
    // the insert.
    const std::optional<QString> id = edit ? recordId_ : std::nullopt;
    // A copy, so that attachments added or removed during the uploads do not change what this save
    // writes.
    const FormAttachments picked = files_;
    const std::optional<Json> baseline = loader_->baseline();
    // Read before the uploads: a save left behind with the back button runs to its end
    // with what was typed, after the form and its fields are gone.
    Json fields = Json::object();
    fields["title"] = title.toStdString();
    // A lower-case copy of the title for searching: "My Bank" is stored as "my bank".
    fields["search_title"] = title.toLower().toStdString();
    fields["category"] = category_.toStdString();
    fields["username"] = trimmedText(username_).toStdString();
    fields["password"] = trimmedText(password_).toStdString();
    fields["pin"] = trimmedText(pin_).toStdString();
    fields["url"] = trimmedText(url_).toStdString();
    fields["notes"] = trimmedText(notes_).toStdString();
    bool close = false;
    try {
        // Photos, then files; an attachment whose upload gave nothing is left out.
        QStringList photos = picked.photoUrls;
        for (int i = 0; i < picked.newPhotos.size(); ++i) {
            // The position continues after the photos that are already stored: with two of them,
            // the first new photo gets 2 and the next 3.
            const QString path = vaultUploadPath(userId, QStringLiteral("vault_img"), ms, i, title,
                                                 i + int(picked.photoUrls.size()), QStringLiteral("jpg"));
            QCoro::Task<std::optional<QString>> upload = repo.uploadFile(
                path, picked.newPhotos[i], QStringLiteral("image_urls"), id, QStringLiteral("image/jpeg"));
            const std::optional<QString> url = co_await std::move(upload);
            if (!url) continue;
            // An empty address, unlike none at all, ends the whole save. The row has not been
            // written at this point, and the handler below reports the file.
            if (url->isEmpty()) throw DosyaYuklenemediException();
            photos << *url;
        }
        QStringList files = picked.fileUrls;
        for (int i = 0; i < picked.newFiles.size(); ++i) {
            const NamedFile& f = picked.newFiles[i];
            const QString path = vaultUploadPath(userId, QStringLiteral("vault_file"), ms, i, title,
                                                 i + int(picked.fileUrls.size()), fileExtensionOf(f.name));
            QCoro::Task<std::optional<QString>> upload =
                repo.uploadFile(path, f.bytes, QStringLiteral("pdf_urls"), id, vaultAttachmentContentType(f.name));
            const std::optional<QString> url = co_await std::move(upload);
            if (!url) continue;
            if (url->isEmpty()) throw DosyaYuklenemediException();
            // Stored addresses come first and new ones follow in the order they were picked.
            files << *url;
        }
        // The complete lists are written, not just the additions, so an address removed in the
        // form disappears from the row.
        Json photoList = Json::array(), fileList = Json::array();
        for (const QString& u : photos) photoList.push_back(u.toStdString());
        for (const QString& u : files) fileList.push_back(u.toStdString());
        fields["image_urls"] = photoList;
        fields["pdf_urls"] = fileList;

        if (edit) {
            // Read again just before the update, since both the dropped files and the history are
            // worked out against the row as it was.
            QCoro::Task<std::optional<VaultEntry>> readBefore = repo.getEntry(*id);
            const std::optional<VaultEntry> before = co_await std::move(readBefore);
            // The repository removes the dropped files once the backend holds the edit (a queued
            // update carries them), so a refused edit keeps the files its row names.
            QStringList dropped;
            // If the row named a and b and the form now holds a and c, then b is dropped. Photos
            // and files are compared together.
            if (before) dropped = droppedUrls(photos + files, before->imageUrls + before->pdfUrls);
            QCoro::Task<void> update = repo.updateEntry(*id, fields, baseline, dropped);
            co_await std::move(update);
            // Comes after the update, so an edit that throws leaves no history. Without the
            // earlier row there is nothing to compare, and no steps are written.
            if (before) {
                const QList<VaultHistoryStep> steps =
                    vaultEditHistory(before->toJson(), fields, before->imageUrls, before->pdfUrls, photos, files);
                for (const VaultHistoryStep& step : steps) {
                    QCoro::Task<void> history = repo.addHistory(*id, step.type, step.note, step.details);
                    co_await std::move(history);
                }
            }
            if (self) showSuccessToast(self, tx("vault.update_success"));
        } else {
            // Set only on insert; for an existing entry toggleFavorite() writes this field, and an
            // edit leaves it alone.
            fields["is_favorite"] = false;
            QCoro::Task<QString> insert = repo.insertEntry(fields);
            const QString newId = co_await std::move(insert);
            for (const QStringList* list : {&photos, &files})
                for (const QString& u : *list) {
                    // A web address means the upload is done. Any other value is treated as an
                    // upload still in the queue, which is now given the id of the new row.
                    if (u.startsWith(QLatin1String("http"))) continue;
                    QCoro::Task<void> fix = repo.fixUploadQueueParentId(u, newId);
                    co_await std::move(fix);
                }
            Json details = Json::object();
            details["title"] = title.toStdString();
            details["category"] = fields["category"];
            // The history needs the new id too, so it can be written only after the insert.
            QCoro::Task<void> history = repo.addHistory(newId, QStringLiteral("created"), std::nullopt, details);
            co_await std::move(history);
            if (self) showSuccessToast(self, tx("vault.add_success"));
        }
        close = true;
    } catch (const DosyaYuklenemediException&) {
        if (self) showErrorToast(self, tx("sync.stuck_file_title"));
    } catch (...) {
        // Logs the error without its details.
        debugLog(QStringLiteral("[add_vault] save error: ") + errorTextWithoutDetails(std::current_exception()));
        if (self) showErrorToast(self, tx("common.error"));
    }
    // If the form was closed meanwhile, the work above is still complete; only the steps that
    // touch the form are left out.
    if (!self) co_return;
    saving_ = false;
    // Not simply false: if the loader is still at work, the form stays busy.
    setBusy(loader_->isLoading());
    // Comes last because closing can take the form away.
    if (close) closeForm();
}

// This form's own delete: the guards of this and every other open screen close quietly.
void VaultFormState::markOwnChange() {
    // There is no guard when none was armed, but the shared one below is told in either case.
    if (guard_) guard_->markOwnDelete();
    DeletedRecordGuard::instance().markOwnDeletion(recordKey());
}

QCoro::Task<void> VaultFormState::confirmDelete() {
    if (!isEdit() || !recordId_) co_return;
    QPointer<VaultFormState> self(this);
    QCoro::Task<bool> ask = askVaultDelete(this, trimmedText(title_), deps_.confirmDelete);
    const bool confirmed = co_await std::move(ask);
    if (!self || !confirmed) co_return;
    const QString id = *recordId_;
    // Marked before the request is sent, because the watch can report the deletion while the
    // request is still being awaited.
    markOwnChange();
    try {
        QCoro::Task<void> remove = deps_.repo.deleteEntry(id);
        co_await std::move(remove);
        if (!self) co_return;
        closeForm();
        showSuccessToast(self, tx("vault.delete_success"));
    } catch (...) {
        debugLog(QStringLiteral("[add_vault] delete error: ") + errorTextWithoutDetails(std::current_exception()));
        if (self) showErrorToast(self, tx("common.error"));
    }
}

// Writes at once, independent of save().
QCoro::Task<void> VaultFormState::toggleFavorite() {
    if (!isEdit() || !recordId_) co_return;
    QPointer<VaultFormState> self(this);
    try {
        // Passes the present value, and the local flag flips only after the wait succeeded. From
        // false, a success gives true and the message for an added favourite; an error leaves flag
        // and star as they were.
        QCoro::Task<void> toggle = deps_.repo.toggleFavorite(*recordId_, favorite_);
        co_await std::move(toggle);
        if (!self) co_return;
        favorite_ = !favorite_;
        emit favoriteChanged(favorite_);
        showSuccessToast(this, tx(favorite_ ? "vault.added_to_favorites" : "vault.removed_from_favorites"));
    } catch (...) {
        debugLog(QStringLiteral("[add_vault] favourite error: ") + errorTextWithoutDetails(std::current_exception()));
        if (self) showErrorToast(self, tx("common.error"));
    }
}

// Turns the edit form into a new entry after its record was deleted elsewhere, keeping the typed
// text. With recordId_ cleared, the next save() inserts. Returns how many attachments could not be
// kept.
int VaultFormState::switchToAddMode() {
    const int lost = recreateAttachments(files_, RecreateRule::vaultEntry());
    recordForm_->switchToNewRecord();
    recordId_.reset();
    favorite_ = false;
    if (saveButton_) {
        saveButton_->setLabel(tx("vault.add_entry"));
        saveButton_->setIcon(QStringLiteral("add"));
    }
    refreshStrip();
    showBody();
    // Tells the page to change its title and remove the actions that need an existing record.
    emit modeChanged(false);
    return lost;
}

// The form does not know how it is shown; without a close function it simply stays open.
void VaultFormState::closeForm() {
    if (deps_.close) deps_.close();
}

void VaultFormState::maybeStartTour() {
    // The tour's end, skip or exit-all is recorded, then the form closes.
    QPointer<VaultFormState> self(this);
    tour_.maybeStartTour(this, isEdit(), [self] {
        if (self) self->closeForm();
    });
}

// ---- AddVaultEntryScreen ----

AddVaultEntryScreen::AddVaultEntryScreen(std::optional<QString> entryId, VaultFormDeps deps, AppRouter* router,
                                         QWidget* parent)
    : AppScaffold(tx(entryId ? "vault.edit_entry" : "vault.add_entry"), nullptr, parent) {
    setObjectName(QStringLiteral("addVaultEntryScreen"));
    // A close function given by the caller wins; otherwise one is made from the router.
    if (!deps.close && router) {
        QPointer<AppRouter> r(router);
        QPointer<AddVaultEntryScreen> self(this);
        deps.close = [r, self] {
            // Pops only while this page is on top. A save that ends after another page was opened
            // above, or after this one was left, must not close the wrong page.
            if (r && self && r->currentPage() == self) r->popWithoutValue();
        };
    }
    // Read before the next line moves entryId away.
    const bool edit = entryId.has_value();
    form_ = new VaultFormState(std::move(entryId), std::move(deps), router, this);
    saveAction_ = new FormSaveAction([this] { detach(form_->save(), form_, QStringLiteral("[add_vault]")); });
    saveAction_->setToolTip(tx("common.save"));
    // The star and the delete action exist only for a stored entry, so both pointers can be null
    // from here on.
    if (edit) {
        favoriteAction_ = new IconButtonBox(
            QStringLiteral("star_border"), VM::favouriteBoxIcon, Palette::textSecondary, kNoFill, Radius::control,
            Spacing::smPlus, [this] { detach(form_->toggleFavorite(), form_, QStringLiteral("[add_vault]")); });
        favoriteAction_->setObjectName(QStringLiteral("vaultFavoriteAction"));
        favoriteAction_->setAccessibleName(tx("vault.favorite"));
        deleteAction_ = new IconButtonBox(
            QStringLiteral("delete"), VM::favouriteBoxIcon, Palette::danger, kNoFill, Radius::control, Spacing::smPlus,
            [this] { detach(form_->confirmDelete(), form_, QStringLiteral("[add_vault]")); });
        deleteAction_->setObjectName(QStringLiteral("vaultDeleteAction"));
        deleteAction_->setAccessibleName(tx("common.delete"));
    }
    // Needs form_ and saveAction_, and so comes after both are made.
    refreshActions();
    connect(form_, &VaultFormState::busyChanged, saveAction_, &FormSaveAction::setSaving);
    connect(form_, &VaultFormState::favoriteChanged, this, [this] { refreshActions(); });
    connect(form_, &VaultFormState::modeChanged, this, [this](bool editing) {
        if (editing) return;
        setTitle(tx("vault.add_entry"));
        if (favoriteAction_) favoriteAction_->hide();
        if (deleteAction_) deleteAction_->hide();
        // Cleared after hiding, so refreshActions() leaves them out of the new list.
        favoriteAction_ = nullptr;
        deleteAction_ = nullptr;
        refreshActions();
    });
    auto* box = new QVBoxLayout(body());
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(form_);
}

// Rebuilds the whole row in the fixed order star, delete, save; actions that do not exist are
// skipped.
void AddVaultEntryScreen::refreshActions() {
    QList<QWidget*> actions;
    if (favoriteAction_) {
        const bool on = form_->favorite();
        favoriteAction_->setIcon(on ? QStringLiteral("star") : QStringLiteral("star_border"),
                                 on ? VaultPalette::favourite : Palette::textSecondary);
        actions << favoriteAction_;
    }
    if (deleteAction_) actions << deleteAction_;
    actions << saveAction_;
    setActions(actions);
}

// With empty dependencies the form uses its defaults, such as the shared file picker and the
// system clock.
QWidget* AddVaultEntryScreen::build(AppRouter& router, std::optional<QString> entryId) {
    return new AddVaultEntryScreen(std::move(entryId), VaultFormDeps{}, &router);
}

// Finishes when the pushed route does, and ignores its result. The route's builder holds its own
// copy of the id, so it does not depend on this call's argument.
QCoro::Task<void> AddVaultEntryScreen::open(AppRouter& router, std::optional<QString> entryId) {
    QCoro::Task<std::optional<QVariant>> pushed = router.pushRoute(
        appPageRoute([entryId](AppRouter& r) -> QWidget* { return AddVaultEntryScreen::build(r, entryId); }));
    co_await std::move(pushed);
}

}  // namespace qw
