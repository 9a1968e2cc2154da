#pragma once
// One stored document on a page: its status, total and payment state, dates, links to the
// job, the counter sale and the credit note, the client, vehicle and property, its lines,
// terms, notes and history, with the action menu and the mark-paid area. It follows the
// document, its payments and its client and closes when the document is deleted elsewhere.
#include "features/invoices/invoice_detail_state.h"
#include "features/todos/todo_repo.h"
#include "ui/display/app_scaffold.h"

#include <QPointer>
#include <memory>

class QStackedLayout;
class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppText;
class DetailRecordGuard;
class LinkedTasksBanner;
class RecentHistorySection;
class TableWatch;
template <class T> class DetailRecordWatch;

struct InvoiceDetailArgs {
    QString id;
    std::optional<QString> number;  // the title until the document is loaded
    bool markPaid = false;          // start marking paid once it is loaded
};

struct InvoiceDetailScreenDeps {
    InvoiceDetailDeps state;
    TodoRepo todos = TodoRepo::instance();
    AppRouter* router = nullptr;
    // Leaves the page when nothing lies under it (the documents list).
    std::function<void()> leave;
};

class InvoiceDetailScreen : public AppScaffold {
    Q_OBJECT
public:
    InvoiceDetailScreen(InvoiceDetailArgs args, InvoiceDetailScreenDeps deps, QWidget* parent = nullptr);
    ~InvoiceDetailScreen() override;

    InvoiceDetailState& state() { return state_; }
    const InvoiceDetailState& state() const { return state_; }
    // The menu's keys as the page offers them now.
    QStringList menuKeys() const;
    // Opens the action menu.
    void openMenu();
    AppText* notFoundText() const { return notFound_; }
    RecentHistorySection* history() const { return history_; }
    DetailRecordGuard* recordGuard() const { return guard_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPage();
    void buildContent();
    void rebuildCards();
    QWidget* buildInfoCard();
    QWidget* buildSummary();
    QWidget* buildActionArea();
    // The buttons' area reaches down to the information card's bottom when there is room.
    void queueActionMeasure();
    void measureActionArea();
    void applyActionStretch();
    QWidget* buildJobLink();
    QWidget* buildPosLink();
    QWidget* buildCreditNoteLink();
    QWidget* buildParties();
    QWidget* buildLines();
    QWidget* buildTextCard(const QString& titleKey, const QString& icon, const QString& text, const char* name);
    void go(const QString& location) const;
    void closePage();
    void run(QCoro::Task<void> task);

    InvoiceDetailArgs args_;
    InvoiceDetailScreenDeps deps_;
    InvoiceDetailState state_;
    bool closed_ = false;

    DetailRecordGuard* guard_;
    // The record's watches and first reads, run once when the screen opens.
    void startWatchers();
    std::unique_ptr<DetailRecordWatch<Invoice>> watch_;
    std::unique_ptr<TableWatch> tablesWatch_;
    std::unique_ptr<TableWatch> clientsWatch_;
    ListStream<HistoryEntry> historyStream_;

    QStackedLayout* stack_;
    QWidget* spinnerPage_;
    QWidget* notFoundPage_;
    AppText* notFound_ = nullptr;
    QWidget* contentPage_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    QPointer<QWidget> cards_;
    AppButton* menuButton_ = nullptr;
    RecentHistorySection* history_ = nullptr;
    LinkedTasksBanner* banner_ = nullptr;
    QPointer<QWidget> infoCard_;
    QPointer<QWidget> actionButtons_;  // the buttons' area, the part of the action area that stretches
    std::optional<double> actionAreaHeight_;
    bool actionMeasureQueued_ = false;
};

// The entry kinds of a document's history.
const HistoryEntryStyles& invoiceHistoryStyles();

}  // namespace qw
