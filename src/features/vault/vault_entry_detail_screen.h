#pragma once
// One vault entry on a page: its category, title and web address, the
// credentials masked until revealed for 20 s (each copyable), notes, photos and
// files, the open tasks linked to it and its history; favourite, edit and
// delete. It follows the entry and closes behind the deleted-elsewhere notice
// when another device deletes it.
#include "core/timer.h"
#include "features/todos/todo_repo.h"
#include "features/vault/vault_repo.h"
#include "platform/desktop_opener.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppText;
class CopyableSecretField;
struct CopyableSecretFieldOptions;
class DetailRecordGuard;
class VaultFavouriteToggle;
class LinkedTasksBanner;
class AttachmentSection;
class RecentHistorySection;
template <class T> class DetailRecordWatch;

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

class VaultEntryDetailScreen : public AppScaffold {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRevealTime{20000};

    VaultEntryDetailScreen(QString entryId, VaultDetailDeps deps, QWidget* parent = nullptr);
    ~VaultEntryDetailScreen() override;

    const QString& entryId() const { return entryId_; }
    const std::optional<VaultEntry>& entry() const { return entry_; }
    bool loading() const { return loading_; }
    bool passwordShown() const { return showPassword_; }
    bool pinShown() const { return showPin_; }

    void togglePasswordReveal();
    void togglePinReveal();
    void copySecret(const QString& value, const QString& label);
    QCoro::Task<void> toggleFavorite();
    QCoro::Task<void> openEditor();
    QCoro::Task<void> confirmDelete();
    void openUrl();

    // What the page shows now (null when absent).
    AppText* notFoundText() const { return notFound_; }
    QWidget* headerCard() const { return headerCard_; }
    QWidget* credentialsCard() const { return credentialsCard_; }
    QWidget* notesCard() const { return notesCard_; }
    QWidget* urlRow() const { return urlRow_; }
    AppText* attachmentCount() const { return attachmentCount_; }
    AppText* categoryChip() const { return categoryChip_; }
    QList<CopyableSecretField*> secretRows() const { return secretRows_; }
    AttachmentSection* attachments() const { return attachments_; }
    RecentHistorySection* history() const { return history_; }
    LinkedTasksBanner* tasksBanner() const { return banner_; }
    VaultFavouriteToggle* favoriteButton() const { return favorite_; }
    AppButton* editButton() const { return edit_; }
    AppButton* deleteButton() const { return delete_; }
    DetailRecordGuard* recordGuard() const { return guard_; }

private:
    void showPage();
    void buildContent();
    void rebuildCards();
    QWidget* buildHeaderCard();
    QWidget* buildCredentialsCard();
    QWidget* buildNotesCard();
    void onEntry(const std::optional<VaultEntry>& shown);
    void setEntry(const std::optional<VaultEntry>& entry);
    void toggleReveal(bool& shown, std::unique_ptr<Timer>& timer);
    CopyableSecretFieldOptions passwordRowOptions();
    CopyableSecretFieldOptions pinRowOptions();
    // Hands the shown or hidden secrets to their rows, which animate the change in place.
    void showSecrets();
    DesktopOpener& opener() const;
    void closePage();

    QString entryId_;
    VaultDetailDeps deps_;
    std::optional<VaultEntry> entry_;
    bool loading_ = true;
    bool closed_ = false;
    bool showPassword_ = false;
    bool showPin_ = false;
    std::unique_ptr<Timer> passwordTimer_;
    std::unique_ptr<Timer> pinTimer_;

    DetailRecordGuard* guard_;
    // The record's watches and first reads, run once when the screen opens.
    void startWatchers();
    std::unique_ptr<DetailRecordWatch<VaultEntry>> watch_;

    QStackedLayout* stack_;
    QWidget* spinnerPage_;
    QWidget* notFoundPage_;
    AppText* notFound_ = nullptr;
    QWidget* contentPage_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    QPointer<QWidget> cards_;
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
    RecentHistorySection* history_ = nullptr;
    ListStream<HistoryEntry> historyStream_;
    LinkedTasksBanner* banner_ = nullptr;
    VaultFavouriteToggle* favorite_ = nullptr;
    AppButton* edit_ = nullptr;
    AppButton* delete_ = nullptr;
};

}  // namespace qw
