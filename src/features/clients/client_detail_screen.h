#pragma once
// One client on a page: the avatar with the record number, name and company, the quick contact
// actions, the contact and notes cards, the totals, the open tasks linked to the client, its
// vehicles and properties, its history, and the entries to edit and delete it.
#include "core/invoice_settings.h"
#include "data/queries/list_stream.h"
#include "features/clients/client_document_email.h"
#include "features/clients/client_repo.h"
#include "features/framework/record_detail_screen.h"
#include "features/records/client.h"
#include "features/todos/linked_tasks_banner.h"
#include "features/todos/todo_repo.h"
#include "platform/desktop_opener.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppText;

// The vehicles or properties of one client in a card: the first five rows and a button for
// five more; no space at all once loaded empty.
class RelatedRecordsSection : public QWidget {
    Q_OBJECT
public:
    using RowBuilder = std::function<QWidget*(const Json& row, const QString& id)>;
    static constexpr int kStep = 5;

    RelatedRecordsSection(const QString& title, const QString& icon, QString kind, QString clientId,
                          RowBuilder rowBuilder, ClientRepo repo, QWidget* parent = nullptr);
    ~RelatedRecordsSection() override;

    const QString& kind() const { return kind_; }
    const std::vector<Json>& items() const { return items_; }
    int shown() const { return shown_; }
    bool loading() const { return loading_; }
    // Five more rows (nothing once all show).
    void showMore();
    // The parts shown now (null when absent).
    AppText* countText() const { return count_; }
    AppButton* loadMoreButton() const { return more_; }
    QList<QWidget*> rows() const { return rows_; }

private:
    void rebuild();

    QString title_;
    QString icon_;
    QString kind_;
    RowBuilder rowBuilder_;
    ListStream<Json> stream_;
    std::vector<Json> items_;
    int shown_ = kStep;
    bool loading_ = true;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    AppText* count_ = nullptr;
    AppButton* more_ = nullptr;
    QList<QWidget*> rows_;
};

// A vehicle of the client: make / model / year, the plate in a chip.
QWidget* makeClientVehicleRow(const Json& row, std::function<void()> onTap, QWidget* parent = nullptr);
// A property of the client: the name, the address and the type in chips.
QWidget* makeClientPropertyRow(const Json& row, std::function<void()> onTap, QWidget* parent = nullptr);

struct ClientDetailDeps {
    ClientRepo repo = ClientRepo::instance();
    TodoRepo todos = TodoRepo::instance();
    // The router the page sits in: the edit form is pushed on it and a deletion elsewhere closes
    // the page through it. None in tests that do not need either.
    AppRouter* router = nullptr;
    // Goes to a location of the shell (a task, the task list, a vehicle, a property).
    std::function<void(const QString& location)> go;
    // Leaves the page when nothing lies under it to go back to (the clients list).
    std::function<void()> leave;
    // Pushes the edit form and completes when it closes; the client form on `router` when unset.
    std::function<QCoro::Task<void>(QString clientId)> edit;
    // AppModules when unset.
    std::function<bool(const QString& module)> moduleEnabled;
    // The business settings of the settings service when unset.
    std::function<InvoiceSettings()> settings;
    // The process-wide desktop opener when unset.
    DesktopOpener* opener = nullptr;
    // The delete's confirmation; the shared client delete question when unset.
    std::function<QCoro::Task<bool>(QWidget* screen, QString name)> confirmDelete;
    // E-mailing a document; ClientDocumentEmail::shared() when its chooser is unset (with no
    // chooser anywhere the e-mail program opens addressed to the client).
    ClientDocumentEmail documentEmail;
    // Opens the chooser and completes with its result; documentEmail's on `router` when unset.
    std::function<QCoro::Task<std::optional<EmailedDocument>>(Client client, bool isQuote)> chooseDocument;
    // Marks the e-mailed draft as sent; documentEmail's when unset.
    std::function<QCoro::Task<bool>(QString invoiceId)> markSent;
};

class ClientDetailScreen : public RecordDetailScreen<Client> {
    Q_OBJECT
public:
    ClientDetailScreen(QString clientId, ClientDetailDeps deps, QWidget* parent = nullptr);
    ~ClientDetailScreen() override;

    const QString& clientId() const { return recordId(); }
    const std::optional<Client>& client() const { return record(); }

    QCoro::Task<void> loadClient();
    // After the confirmation: the delete with its messages, then the page closes.
    QCoro::Task<void> deleteConfirmed();
    // The header's quick actions.
    QCoro::Task<void> callClient();
    QCoro::Task<void> shareBusinessAddress();
    void openClientInMaps();
    void showEmailOptions();
    // The chooser for the client's invoices or quotes, then the mark-as-sent question after a draft.
    QCoro::Task<void> emailDocument(bool isQuote);

    // What the page shows now (null when absent).
    AppText* avatarText() const { return avatarText_; }
    QWidget* avatarHint() const { return avatarHint_; }
    QList<QWidget*> actionChips() const { return chips_; }
    QWidget* headerCard() const { return headerCard_; }
    QWidget* contactCard() const { return contactCard_; }
    QWidget* notesCard() const { return notesCard_; }
    QList<QWidget*> contactRows() const { return contactRows_; }
    QList<AppText*> totals() const { return totals_; }
    RelatedRecordsSection* vehicles() const { return vehicles_; }
    RelatedRecordsSection* properties() const { return properties_; }
    QWidget* relatedGap() const { return relatedGap_; }
    LinkedTasksBanner* tasksBanner() const { return qobject_cast<LinkedTasksBanner*>(banner()); }

private:
    QString bannerName() const override;
    QString deleteLabel() const override;
    void buildCards(QVBoxLayout* v, QWidget* group) override;
    void buildSections(QVBoxLayout* v, QWidget* column) override;
    void restyle() override { rebuildRelated(); }
    QCoro::Task<void> deleteRecord() override { return deleteConfirmed(); }
    // The shown client stays while it reloads.
    QCoro::Task<void> editClosed() override { return loadClient(); }
    void rebuildRelated();
    QWidget* buildHeaderCard();
    QWidget* buildContactCard();
    QWidget* buildTotals();
    void refreshTotals();
    bool moduleEnabled(const QString& module) const;
    InvoiceSettings settings() const;
    DesktopOpener& opener() const;
    const ClientDocumentEmail& documentEmail() const;
    void go(const QString& location) const;

    ClientDetailDeps deps_;
    ChangeStream jobsChanged_;
    ChangeStream moneyChanged_;

    QVBoxLayout* relatedLayout_ = nullptr;
    AppText* avatarText_ = nullptr;
    QWidget* avatarHint_ = nullptr;
    QList<QWidget*> chips_;
    QWidget* headerCard_ = nullptr;
    QWidget* contactCard_ = nullptr;
    QWidget* notesCard_ = nullptr;
    QList<QWidget*> contactRows_;
    QList<AppText*> totals_;
    RelatedRecordsSection* vehicles_ = nullptr;
    RelatedRecordsSection* properties_ = nullptr;
    QWidget* relatedGap_ = nullptr;
};

}  // namespace qw
