#pragma once
// The reports screen: one period's figures as cards, charts and ranked lists,
// loaded from the local database, reloaded quietly 800 ms after the last
// change of the tables behind them, and exported as a PDF or a workbook.
#include "core/json.h"
#include "data/table_watch.h"
#include "features/onboarding/tour_runner.h"
#include "features/reports/report_data.h"
#include "features/reports/report_exports.h"
#include "features/reports/report_periods.h"
#include "platform/file_export.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

#include "ui/display/app_scaffold.h"

class QScrollArea;
class QVBoxLayout;

namespace qw {

class AppDatabase;

class ReportsScreen : public AppScaffold {
    Q_OBJECT
public:
    struct Deps {
        // computeReportData over the process-wide database when unset.
        std::function<QCoro::Task<ReportData>(Instant start, Instant end)> compute;
        std::function<Instant()> now;
        // Watched for table changes; the process-wide database when unset.
        AppDatabase* database = nullptr;
        // Tests that feed no changes switch the watch off.
        bool watchDatabase = true;
        std::function<void(const QString& location)> go;
        // Opens a record above the report.
        std::function<void(const QString& location)> push;
        // The date-range sheet when unset.
        std::function<QCoro::Task<std::optional<ReportRange>>(QWidget* context, std::optional<ReportRange> initial,
                                                              Instant now)>
            pickRange;
        std::function<bool(const QString& tourId)> isTourActive;
        ListTourRunner runTour;
        // The connectivity monitor when unset.
        std::function<bool()> online;
        // Build and offer the files; saved, or cancelled when the user closed the dialog.
        std::function<QCoro::Task<FileExportResult>(ReportExportRequest)> exportPdf;
        std::function<QCoro::Task<FileExportResult>(ReportExportRequest)> exportExcel;
    };
    explicit ReportsScreen(Deps deps, QWidget* parent = nullptr);
    ~ReportsScreen() override;

    ReportRange periodRange() const;
    QString periodRangeLabel() const;
    QString periodDisplayName() const;
    QString currencySymbol() const;

    // Recomputes the figures; only the newest started load applies, and only while the
    // screen is open. A silent load never shows a placeholder or an error.
    QCoro::Task<void> load(bool silent = false);
    void reload(bool silent = false);
    void applyReport(const ReportData& report);
    void applyLoadError(const std::exception_ptr& error);
    void selectPeriod(const QString& name);
    void applyCustomRange(const ReportRange& range);
    QCoro::Task<void> pickCustomPeriod();
    // Offers the tour once per opening, after the first load ends.
    void startTourOnce();
    void runReportsTour();
    QCoro::Task<void> exportPdf();
    QCoro::Task<void> exportExcel();
    // Marks the screen closed: pending and late results are dropped.
    void closeScreen();

    const QString& selectedPeriod() const { return selected_; }
    const std::optional<ReportRange>& customRange() const { return custom_; }
    bool loading() const { return loading_; }
    const std::optional<QString>& errorText() const { return error_; }
    const Json& figures() const { return figures_; }
    bool exporting() const { return exporting_; }
    bool tourRequested() const { return tourRequested_; }
    int loadCounter() const { return counter_; }
    static QList<TourStep> tourSteps();

private:
    // The first loud load, then a silent one 800 ms after the last change of a table the report reads.
    void watchReportTables();
    void rebuild();
    QWidget* buildErrorBlock();
    QCoro::Task<void> runExport(bool pdf);
    Instant now() const;

    Deps deps_;
    QString selected_ = ReportPeriodName::thisMonth;
    std::optional<ReportRange> custom_;
    bool loading_ = true;
    std::optional<QString> error_;
    Json figures_ = Json::object();
    int counter_ = 0;
    bool exporting_ = false;
    bool tourRequested_ = false;
    bool closed_ = false;
    // Fires 800 ms after the last change of a table the report reads.
    std::unique_ptr<TableWatch> watch_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* page_ = nullptr;
    QPointer<QWidget> selector_;
    QPointer<QWidget> content_;
};

}  // namespace qw
