#pragma once
// One vault entry on a page: its category, title and web address, the
// credentials masked until revealed for 20 s (each copyable), notes, photos and
// files, the open tasks linked to it and its history; favourite, edit and
// delete. It follows the entry and closes behind the deleted-elsewhere notice
// when another device deletes it.
#include "core/timer.h"
#include "features/framework/record_detail_screen.h"
#include "features/todos/todo_repo.h"
#include "features/vault/vault_repo.h"
#include "platform/desktop_opener.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppText;
class CopyableSecretField;
struct CopyableSecretFieldOptions;
class VaultFavouriteToggle;
class AttachmentSection;

// The address a stored URL opens: as stored when it starts with "http://" or
// "https://" in any case, else with "https://" in front.
QString vaultUrlToOpen(const QString& stored);

struct VaultDetailDeps {
    VaultRepo repo = VaultRepo::instance();
    TodoRepo todos = TodoRepo::instance();
    // The router the page sits in: the edit form is pushed on it and a deletion
    // elsewhere closes the page through it.
    AppRouter* router = nullptr;
    // Goes to a location of the shell (a linked task, the task list).
    std::function<void(const QString& location)> go;
    // Leaves the page when nothing lies under it to go back to (the vault list).
    std::function<void()> leave;
    // Pushes the edit form and completes when it closes; the vault form on `router` when unset.
    std::function<QCoro::Task<void>(QString entryId)> edit;
    // The delete's confirmation; the confirm sheet when unset.
    std::function<QCoro::Task<bool>(QWidget* screen, QString title)> confirmDelete;
    // The process-wide desktop opener when unset.
    DesktopOpener* opener = nullptr;
    // The reveal timers; real ones when unset.
    TimerSource* timers = nullptr;
};

class VaultEntryDetailScreen : public RecordDetailScreen<VaultEntry> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRevealTime{20000};

    VaultEntryDetailScreen(QString entryId, VaultDetailDeps deps, QWidget* parent = nullptr);
    ~VaultEntryDetailScreen() override;

    const QString& entryId() const { return recordId(); }
    const std::optional<VaultEntry>& entry() const { return record(); }
    bool passwordShown() const { return showPassword_; }
    bool pinShown() const { return showPin_; }

    void togglePasswordReveal();
    void togglePinReveal();
    void copySecret(const QString& value, const QString& label);
    QCoro::Task<void> toggleFavorite();
    void openUrl();

    // What the page shows now (null when absent).
    QWidget* headerCard() const { return headerCard_; }
    QWidget* credentialsCard() const { return credentialsCard_; }
    QWidget* notesCard() const { return notesCard_; }
    QWidget* urlRow() const { return urlRow_; }
    AppText* attachmentCount() const { return attachmentCount_; }
    AppText* categoryChip() const { return categoryChip_; }
    QList<CopyableSecretField*> secretRows() const { return secretRows_; }
    AttachmentSection* attachments() const { return attachments_; }
    VaultFavouriteToggle* favoriteButton() const { return favorite_; }

private:
    QString bannerName() const override;
    QString deleteLabel() const override;
    void buildCards(QVBoxLayout* v, QWidget* group) override;
    void buildSections(QVBoxLayout*, QWidget*) override {}
    void recordHidden() override { favorite_ = nullptr; }
    QList<QWidget*> headerActions(AppButton* edit) override;
    void recordShown() override;
    QWidget* buildHeaderCard();
    QWidget* buildCredentialsCard();
    QWidget* buildNotesCard();
    void toggleReveal(bool& shown, std::unique_ptr<Timer>& timer);
    CopyableSecretFieldOptions passwordRowOptions();
    CopyableSecretFieldOptions pinRowOptions();
    // Hands the shown or hidden secrets to their rows, which animate the change in place.
    void showSecrets();
    DesktopOpener& opener() const;

    VaultDetailDeps deps_;
    bool showPassword_ = false;
    bool showPin_ = false;
    std::unique_ptr<Timer> passwordTimer_;
    std::unique_ptr<Timer> pinTimer_;

    QWidget* headerCard_ = nullptr;
    QWidget* credentialsCard_ = nullptr;
    QWidget* notesCard_ = nullptr;
    QWidget* urlRow_ = nullptr;
    AppText* attachmentCount_ = nullptr;
    AppText* categoryChip_ = nullptr;
    QList<CopyableSecretField*> secretRows_;
    QPointer<CopyableSecretField> passwordRow_;
    QPointer<CopyableSecretField> pinRow_;
    AttachmentSection* attachments_ = nullptr;
    VaultFavouriteToggle* favorite_ = nullptr;
};

}  // namespace qw
