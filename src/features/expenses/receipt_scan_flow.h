#pragma once
// From the expenses list's scan button to a filled-in expense form: the
// connection check, the one-time notice, the health probe, the sheet with its
// two sources (a photo or a PDF), the photos made upright, smaller and a little
// crisper in a background worker, the first PDF pages as pictures, the place in
// the waiting line while the scan runs, and the error each failure shows.
#include "features/expenses/expense_form.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace qw {

class AppText;
class FilePicker;
class ReceiptScanFlow;
class ReceiptScanService;
class Timer;
class TimerSource;

// A photo for the model: upright per its EXIF orientation, at most 2048 px on the longer
// side, saturation 0.9 and contrast 1.15, as JPEG quality 85. Bytes that do not decode (or any
// failure) come back as they were given.
QByteArray normalizeScanImage(const QByteArray& bytes);
// The first three pages of a PDF at 300 dpi as PNG, in page order; fewer when the file has
// fewer or a page fails, none when it cannot be read.
QList<QByteArray> renderPdfPages(const QByteArray& pdf);

// What a finished scan hands over: the result with exactly one of the photo sent or the PDF.
struct ReceiptScanHandOver {
    ReceiptScanResult result;
    std::optional<QByteArray> image;
    std::optional<QByteArray> pdf;
};
using ReceiptScanCallback = std::function<void(ReceiptScanHandOver)>;

// The status line of a place in the line: analysing below 1, else queued at that place.
QString receiptScanStatusText(int position);
// The error toast's key for a scan failure's text.
QString receiptScanErrorKey(const QString& error);

// Sets the notice flag in memory and in the stored preferences.
void markScanDisclaimerShown();
// The notice before the first scan, with the points of what is read: true when accepted.
QCoro::Task<bool> confirmScanDisclaimer(QWidget* context);

struct ReceiptScanFlowDeps {
    ReceiptScanService* service = nullptr;  // the process-wide one when unset
    FilePicker* picker = nullptr;           // the desktop's dialogs when unset
    TimerSource* timers = nullptr;
    // The connection; the monitor's (limited counts as offline) when unset.
    std::function<bool()> online;
    // The notice: true only when accepted; the confirm sheet when unset.
    std::function<QCoro::Task<bool>(QWidget* context)> confirmDisclaimer;
    // Puts the sheet up; the bottom sheet when unset. Tests show it in their own window.
    std::function<void(QWidget* context, std::function<ReceiptScanFlow*(std::function<void()> close)> make)> showSheet;
};

// The scan sheet: the two sources while choosing, the preview, a spinner, the status and a
// cancel button while busy. Everything that finishes after it closed changes nothing.
class ReceiptScanFlow : public QWidget {
    Q_OBJECT
public:
    ReceiptScanFlow(ReceiptScanFlowDeps deps, ReceiptScanCallback onResult, std::function<void()> closeSheet,
                    QWidget* parent = nullptr);
    ~ReceiptScanFlow() override;

    QCoro::Task<void> pickImage();
    QCoro::Task<void> pickPdf();
    // The first three photos normalised one after another, then scanned.
    QCoro::Task<void> prepareImages(QList<QByteArray> images);
    // The scan with the place in the line every second; the hand-over or the error toast.
    QCoro::Task<void> runScan(QList<QByteArray> images, std::optional<QByteArray> pdf);
    // The cancel button: the sheet closes, a running scan's result is dropped.
    void cancel();

    bool busy() const { return busy_; }
    QString status() const { return status_; }
    bool hasPreview() const { return !preview_.isEmpty(); }
    bool isOpen() const { return open_; }
    // Places before this sheet's scan: the local line and other devices, never this one.
    int queuePosition() const;
    QWidget* imageSource() const { return imageTile_; }
    QWidget* pdfSource() const { return pdfTile_; }

private:
    void setBusy(bool busy, const QString& status);
    void refreshStatus();
    void rebuild();
    ReceiptScanService& service() const;
    FilePicker& picker() const;

    ReceiptScanFlowDeps deps_;
    ReceiptScanCallback onResult_;
    std::function<void()> closeSheet_;
    bool open_ = true;
    bool busy_ = false;
    bool ownQueued_ = false;
    QString status_;
    QByteArray preview_;
    std::unique_ptr<Timer> positionTimer_;
    QWidget* choosing_ = nullptr;
    QWidget* working_ = nullptr;
    QWidget* imageTile_ = nullptr;
    QWidget* pdfTile_ = nullptr;
    QWidget* previewBox_ = nullptr;
    AppText* statusText_ = nullptr;
};

// The scan button's road: offline → "expenses.ai_scan_offline"; the notice once; the health
// probe (false → "expenses.ai_scan_server_unavailable"); then the sheet. Stops whenever the
// context has gone.
QCoro::Task<void> startReceiptScan(QWidget* context, ReceiptScanCallback onResult, ReceiptScanFlowDeps deps = {});

}  // namespace qw
