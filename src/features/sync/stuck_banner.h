#pragma once
// Stuck records on screen: the observable list of the signed-in user's stuck
// records (and of invoices that share a job), the red banner above every page
// while any exist, the marker that dims a stuck record's list tile, and the
// details sheet with the retry and the record's repair.
#include "core/errors.h"
#include "ui/style/bottom_sheet_metrics.h"
#include "ui/style/shell_metrics.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace qw {

class AppDatabase;

// The signed-in user's stuck records and duplicate-invoice ids, read again
// whenever the queues, the invoices or the engine change. Loading and failed
// reads count as empty; so does having nobody signed in.
class StuckRecordsProvider : public QObject {
    Q_OBJECT
public:
    static StuckRecordsProvider& instance();

    explicit StuckRecordsProvider(QObject* parent = nullptr);

    // Where to read (default: the engine's database and signed-in user).
    void setDatabaseForTest(AppDatabase* db);
    void setUserSourceForTest(std::function<std::optional<QString>()> user);
    // Listens to the database and the engine; reads now.
    void start();
    // Fixed values instead of reads (the tests and the gallery's shots).
    void setSnapshotForTest(std::vector<TakiliKayit> records, QSet<QString> duplicateInvoiceIds = {});

    QCoro::Task<void> refresh();

    // In listing order, one entry per record.
    const std::vector<TakiliKayit>& records() const { return records_; }
    std::optional<TakiliKayit> find(const QString& table, const QString& recordId) const;
    const QSet<QString>& duplicateInvoiceIds() const { return duplicateIds_; }

signals:
    void changed();
    // A read pass ended (whether or not anything changed).
    void settled();

private:
    void scheduleRefresh();
    AppDatabase& database() const;

    AppDatabase* db_ = nullptr;
    std::function<std::optional<QString>()> user_;
    std::vector<TakiliKayit> records_;
    QSet<QString> duplicateIds_;
    bool started_ = false;
    bool fixed_ = false;
    bool running_ = false;
    bool again_ = false;
    bool scheduled_ = false;
    QMetaObject::Connection dbConnection_;
};

// The red banner of the shell: the number of stuck records and, when the
// oldest one has a list, a button that goes there.
class StuckRecordBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = ShellMetrics::bannerIcon;

    explicit StuckRecordBanner(QWidget* parent = nullptr, StuckRecordsProvider* provider = nullptr);

    // The router's go (the shell passes it).
    void setNavigate(std::function<void(QString)> go) { go_ = std::move(go); }

    bool shown() const { return shown_; }
    std::optional<QString> route() const { return route_; }
    QLabel* label() const { return label_; }
    QPushButton* actionButton() const { return button_; }
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QPointer<StuckRecordsProvider> provider_;
    std::function<void(QString)> go_;
    QLabel* icon_;
    QLabel* label_;
    QPushButton* button_;
    bool shown_ = false;
    std::optional<QString> route_;
};

// What a tap on a marked tile opens.
enum class StuckMarkerTap { none, duplicateChooser, renumber, stuckSheet };
StuckMarkerTap stuckMarkerTapFor(const std::optional<TakiliKayit>& stuck, bool duplicate);

// Where the marker's taps go; each one left empty opens its default.
struct StuckRecordTapHandlers {
    // Default: showDuplicatesForStuckInvoice.
    std::function<void(QWidget* context, QString invoiceId)> openDuplicateChooser;
    // Default: askRenumberDetached.
    std::function<void(QWidget* context, TakiliKayit stuck)> startRenumber;
    // Default: showStuckRecordSheet.
    std::function<void(QWidget* context, TakiliKayit stuck)> openStuckSheet;
};
void setStuckRecordTapHandlersForTest(StuckRecordTapHandlers handlers);
const StuckRecordTapHandlers& stuckRecordTapHandlers();

// Wraps a record's list tile: a stuck record (or an invoice sharing its job
// with another) shows at 45 % with its own controls off, and a tap opens what
// stuckMarkerTapFor decides.
class StuckRecordMarker : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDimmedOpacity = 0.45;

    StuckRecordMarker(QString table, QString recordId, QWidget* child, QWidget* parent = nullptr,
                      StuckRecordsProvider* provider = nullptr);

    bool marked() const { return marked_; }
    QWidget* child() const { return child_; }
    StuckMarkerTap tapAction() const;
    void refresh();

protected:
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void tap();

    QString table_;
    QString recordId_;
    QWidget* child_;
    QPointer<StuckRecordsProvider> provider_;
    bool marked_ = false;
};

// The details sheet of a stuck record: reason, retry, copy of the technical
// details (unknown reasons only) and the record's repair.
QCoro::Task<void> showStuckRecordSheet(QWidget* context, TakiliKayit stuck);
// Retries the record and shows how it went.
QCoro::Task<void> retryStuckRecord(QWidget* context, TakiliKayit stuck);
// Runs the record's repair (asking first where it must).
QCoro::Task<void> runStuckRepair(QWidget* context, TakiliKayit stuck);
// The invoices of the job a stuck or duplicate invoice belongs to, when it has several.
QCoro::Task<void> showDuplicatesForStuckInvoice(QWidget* context, QString invoiceId);
// Starts the renumbering question for an invoice whose number was taken.
QCoro::Task<void> askRenumberDetached(QWidget* context, QString invoiceId);

// Which of two documents keeps a number both carry is asked by the invoices module, above this
// one; the wiring sets it. The answer true means: ask again later.
using RenumberQuestion = std::function<QCoro::Task<bool>(QWidget* screen, QString invoiceId)>;
void setRenumberQuestion(RenumberQuestion ask);
// Asks it; with none set nothing is asked and the answer is false.
QCoro::Task<bool> askRenumberQuestion(QWidget* screen, QString invoiceId);
// Puts the text on the clipboard and confirms it.
void copyTechnicalDetails(QWidget* context, const QString& text);

}  // namespace qw
