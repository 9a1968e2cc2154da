/*
 * Carries a receipt from a button press to a callback with the scan result. startReceiptScan lets
 * the sheet open only after its checks pass; ReceiptScanFlow then picks a photo or PDF, prepares
 * pictures on a worker thread and gives them to runScan. busy_, status_ and preview_ hold what the
 * sheet shows, and rebuild() copies them to the widgets. open_ starts true and goes false for good
 * on cancel, hand-over or destruction. The widget can die while a coroutine is suspended, so after
 * an await the code tests its LifeGuard before it touches a member.
 */
#include "features/expenses/receipt_scan_flow.h"

#include "backend/connectivity_monitor.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/expenses/receipt_scan_service.h"
#include "platform/cutout/masaustu_kesim.h"
#include "platform/file_picker.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_text_styles.h"
#include "ui/attachment_picking.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/printing/printing_pieces.h"
#include "ui/style/expense_palette.h"
#include "ui/style/metrics.h"
#include "ui/toast.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPdfDocument>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {

constexpr int kMaxScanSide = 2048;
constexpr int kScanJpegQuality = 85;
// Caps both roads: photos in prepareImages and PDF pages in renderPdfPages.
constexpr int kMaxScanImages = 3;
constexpr int kPdfDpi = 300;
constexpr double kSaturation = 0.9;
constexpr double kContrast = 1.15;

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// A negative quality leaves the writer at its own default, as the PNG pages do. A failed write
// throws, and the callers' catch blocks turn that into their fallback.
QByteArray encoded(const QImage& image, const char* format, int quality) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(image)) throw std::runtime_error(writer.errorString().toStdString());
    return buffer.data();
}

// Towards the luminance by the saturation, then away from mid-grey by the contrast.
void adjustColours(QImage& image) {
    // Rows are read as QRgb, so the image must have 32-bit pixels; normalizeScanImage passes
    // Format_RGB32. Another depth would make this cast run over the row's end.
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double r = qRed(row[x]) / 255.0, g = qGreen(row[x]) / 255.0, b = qBlue(row[x]) / 255.0;
            // The three weights add up to 1, so a grey pixel has its own value as luminance and
            // the saturation step leaves it unchanged.
            const double lum = 0.2125 * r + 0.7154 * g + 0.0721 * b;
            const auto channel = [lum](double c) {
                const double saturated = kSaturation * c + (1 - kSaturation) * lum;
                // The offset of 0.075 keeps 0.5 in place: 1.15 * 0.5 - 0.075 = 0.5. Pure red has a
                // luminance of 0.2125, so its red channel goes 1 → 0.92125 → 0.984 → 251, while
                // green goes 0 → 0.02125 → below zero → 0.
                const double contrasted = kContrast * saturated - (kContrast - 1) / 2;
                // The contrast pushes values outside 0 to 1 (white gives 1.075). Without the clamp
                // they would leave the byte range, and qRgb keeps just the low eight bits, turning
                // a bright channel dark.
                return int(std::lround(std::clamp(contrasted, 0.0, 1.0) * 255));
            };
            row[x] = qRgb(channel(r), channel(g), channel(b));
        }
    }
}

}  // namespace

QByteArray normalizeScanImage(const QByteArray& bytes) {
    try {
        // Runs on a worker thread when called from prepareImages, so it works on its argument
        // alone and touches no widget.
        const QImage upright = decodeUprightPhoto(bytes);
        if (upright.isNull()) return bytes;
        const QImage fitted = fitPhoto(upright, kMaxScanSide);
        // A transparent part reads as paper, not as black.
        QImage image(fitted.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner scope ends the painter before adjustColours writes to the same image's
            // pixels directly.
            QPainter p(&image);
            p.drawImage(0, 0, fitted);
        }
        adjustColours(image);
        return encoded(image, "jpeg", kScanJpegQuality);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Image normalize fallback: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        debugLog(QStringLiteral("Image normalize fallback: ") + errorText(std::current_exception()));
    }
    return bytes;
}

QList<QByteArray> renderPdfPages(const QByteArray& pdf) {
    QList<QByteArray> pages;
    try {
        // Declared before the document, so it is destroyed after it: QPdfDocument reads from this
        // device for as long as it is loaded.
        QBuffer buffer;
        // The data has to go in before open(), because QBuffer ignores setData() on an open
        // buffer.
        buffer.setData(pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument doc;
        doc.load(&buffer);
        // load() from a device returns nothing, so the outcome is taken from the status.
        if (doc.status() != QPdfDocument::Status::Ready)
            throw std::runtime_error("the PDF cannot be read (" + std::to_string(int(doc.error())) + ")");
        // A page that fails throws out of the loop: the pages before it are kept and the later
        // ones are not tried. If page 2 of 3 fails, the list holds page 1 alone.
        for (int i = 0; i < std::min(doc.pageCount(), kMaxScanImages); ++i) {
            const QSizeF points = doc.pagePointSize(i);
            // PDF sizes are in points, 72 to the inch. An A4 page of 595 x 842 points becomes 2479
            // x 3508 pixels at 300 dpi.
            const QSize pixels(int(std::round(points.width() * kPdfDpi / 72.0)),
                               int(std::round(points.height() * kPdfDpi / 72.0)));
            QImage page = doc.render(i, pixels);
            if (page.isNull()) throw std::runtime_error("page " + std::to_string(i + 1) + " did not render");
            // Pages render transparent where nothing is drawn: the model reads them on white.
            QImage paper(page.size(), QImage::Format_RGB32);
            paper.fill(Qt::white);
            {
                QPainter p(&paper);
                p.drawImage(0, 0, page);
            }
            pages << encoded(paper, "png", -1);
        }
    } catch (...) {
        debugLog(QStringLiteral("PDF render error: ") + errorText(std::current_exception()));
    }
    return pages;
}

QString receiptScanStatusText(int position) {
    // The position is the number of scans ahead, so 1 already means waiting and 0 means this
    // scan's turn has come.
    if (position < 1) return tx("expenses.ai_scan_analyzing");
    return translate(QStringLiteral("expenses.ai_scan_queued"), {{"position", QString::number(position)}});
}

QString receiptScanErrorKey(const QString& error) {
    // Tested before the timeout because the rate-limit text also carries the server's reply body,
    // which could hold either word. The match is case-sensitive and relies on the texts thrown in
    // ReceiptScanService.
    if (error.contains(QLatin1String("rate_limited"))) return QStringLiteral("expenses.ai_scan_rate_limited");
    if (error.contains(QLatin1String("timeout"))) return QStringLiteral("expenses.ai_scan_timeout");
    return QStringLiteral("expenses.ai_scan_error");
}

void markScanDisclaimerShown() {
    // startReceiptScan reads the flag under this same key; if the two strings differed, the notice
    // would come back before every scan.
    SettingsService::instance().setNoticeFlag(QStringLiteral("ai_scan_disclaimer_shown"), true);
}

// ---------------------------------------------------------------- the sheet

namespace {

// The picked photo at full width, 200 high, cropped to fill, rounded 12.
class ScanPreview : public QWidget {
public:
    explicit ScanPreview(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedHeight(200);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setBytes(const QByteArray& bytes) {
        // Empty or undecodable bytes give a null image, which hides the widget. rebuild() relies
        // on this to remove the preview once preview_ is cleared.
        image_ = QImage::fromData(bytes);
        setVisible(!image_.isNull());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), Radius::card, Radius::card);
        p.setClipPath(clip);
        // Scales until both sides are covered, then centres the overflow. A 1000 x 2000 photo in a
        // 400 x 200 box becomes 400 x 800 and is drawn from y = -300; the clip path cuts the rest.
        const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        p.drawImage(target, image_);
    }

private:
    QImage image_;
};

}  // namespace

ReceiptScanFlow::ReceiptScanFlow(ReceiptScanFlowDeps deps, ReceiptScanCallback onResult,
                                 std::function<void()> closeSheet, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), onResult_(std::move(onResult)), closeSheet_(std::move(closeSheet)) {
    setObjectName(QStringLiteral("receiptScanSheet"));
    // Reads deps_ and not deps, which the initialiser list has moved from. cancel() and runScan
    // use the timer without a null test, so it has to be created here.
    positionTimer_ = (deps_.timers ? *deps_.timers : TimerSource::real()).create();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::xl, Spacing::sm, Spacing::xl, Spacing::xl);
    column->setSpacing(Spacing::lg);
    column->addWidget(sheetDragHandle(this), 0, Qt::AlignHCenter);

    // Two panels share the column, and rebuild() shows one of them by busy_: this one offers the
    // sources, working_ shows the progress.
    choosing_ = new QWidget(this);
    auto* choose = new QVBoxLayout(choosing_);
    choose->setContentsMargins(0, 0, 0, 0);
    choose->setSpacing(Spacing::md);
    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::md);
    header->addWidget(new IconButtonBox(QStringLiteral("document_scanner"), IconSize::lg, Palette::primary,
                                        ExpensePalette::scanIconFill, Radius::control, Spacing::sm, {}, choosing_));
    header->addWidget(
        new AppText(tx("expenses.ai_scan_title"), AppTextStyles::titleMedium().withWeight(700), 1, choosing_), 1);
    choose->addLayout(header);
    auto* description = new AppText(tx("expenses.ai_scan_description"),
                                    AppTextStyles::bodyMedium().withColor(Palette::textSecondary()), 0, choosing_);
    choose->addWidget(description);
    imageTile_ = new PrintingOptionTile(
        QStringLiteral("image"), tx("common_ui.select_image"), tx("invoices.from_gallery_desc"),
        [this] { detach(pickImage(), this, QStringLiteral("ReceiptScan")); }, true, true, choosing_);
    imageTile_->setObjectName(QStringLiteral("scanSourceImage"));
    choose->addWidget(imageTile_);
    pdfTile_ = new PrintingOptionTile(
        QStringLiteral("picture_as_pdf"), tx("expenses.ai_scan_pdf"), tx("expenses.ai_scan_pdf_desc"),
        [this] { detach(pickPdf(), this, QStringLiteral("ReceiptScan")); }, true, true, choosing_);
    pdfTile_->setObjectName(QStringLiteral("scanSourcePdf"));
    choose->addWidget(pdfTile_);
    column->addWidget(choosing_);

    working_ = new QWidget(this);
    auto* work = new QVBoxLayout(working_);
    work->setContentsMargins(0, 0, 0, 0);
    work->setSpacing(Spacing::lg);
    previewBox_ = new ScanPreview(working_);
    previewBox_->hide();
    work->addWidget(previewBox_);
    work->addWidget(new SpinnerView(ControlHeight::medium, 3, working_), 0, Qt::AlignHCenter);
    statusText_ = new AppText(QString(), AppTextStyles::bodyMediumStrong().withColor(Palette::primary()), 0, working_);
    statusText_->setAlignment(Qt::AlignHCenter);
    statusText_->setObjectName(QStringLiteral("scanStatus"));
    work->addWidget(statusText_);
    auto* cancelButton = new AppButton(
        tx("common.cancel"), [this] { cancel(); }, ButtonVariant::ghost, ButtonSize::medium, working_);
    cancelButton->setObjectName(QStringLiteral("scanCancel"));
    work->addWidget(cancelButton, 0, Qt::AlignHCenter);
    column->addWidget(working_);
    // The label's colour was taken from the palette when the label was built, so the style is
    // built again for a new theme.
    followTheme(this,
                [this] { statusText_->setStyle(AppTextStyles::bodyMediumStrong().withColor(Palette::primary())); });
    // Comes last because it uses both panels, the status text and the preview, which must exist by
    // now.
    rebuild();
}

ReceiptScanFlow::~ReceiptScanFlow() {
    open_ = false;
    // The timer's callback holds a bare this pointer, so it must not fire once destruction has
    // begun.
    if (positionTimer_) positionTimer_->stop();
}

// The pointers in deps_ are not owned: an object passed there has to outlive this widget.
ReceiptScanService& ReceiptScanFlow::service() const {
    return deps_.service ? *deps_.service : ReceiptScanService::instance();
}

FilePicker& ReceiptScanFlow::picker() const { return deps_.picker ? *deps_.picker : FilePicker::instance(); }

void ReceiptScanFlow::rebuild() {
    choosing_->setVisible(!busy_);
    working_->setVisible(busy_);
    statusText_->setText(status_);
    // The member is a plain QWidget pointer because ScanPreview is known in this source file
    // alone. The constructor is the one place that sets it, so the cast holds.
    static_cast<ScanPreview*>(previewBox_)->setBytes(preview_);
}

void ReceiptScanFlow::setBusy(bool busy, const QString& status) {
    if (!open_) return;
    busy_ = busy;
    status_ = status;
    // Going back to the source choice drops the picture, so the next pick does not start under the
    // previous one.
    if (!busy) preview_.clear();
    rebuild();
}

void ReceiptScanFlow::cancel() {
    if (!open_) return;
    // Set before closeSheet_, which may destroy this widget, so no member is touched after that
    // call. It also makes a second cancel do nothing. The scan itself is not stopped: it keeps its
    // turn in the service, and runScan drops the result when it arrives.
    open_ = false;
    positionTimer_->stop();
    if (closeSheet_) closeSheet_();
}

int ReceiptScanFlow::queuePosition() const {
    const ReceiptScanService& s = service();
    // This sheet's own scan is either waiting or running: it is not ahead of itself.
    return s.pendingCount() + (s.isBusy() ? 1 : 0) + s.otherActiveScans() - (ownQueued_ ? 1 : 0);
}

void ReceiptScanFlow::refreshStatus() {
    if (!open_) return;
    status_ = receiptScanStatusText(queuePosition());
    rebuild();
}

QCoro::Task<void> ReceiptScanFlow::pickImage() {
    const LifeGuard alive(this);
    QList<QByteArray> images;
    try {
        QCoro::Task<QList<PickedFile>> picking = picker().pickImages(false, std::nullopt);
        const QList<PickedFile> files = co_await std::move(picking);
        if (!alive) co_return;
        for (const PickedFile& f : files) images << f.bytes;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        debugLog(QStringLiteral("Gallery pick error: ") + errorText(error));
        // alive is tested first because open_ is a member and can't be read once the widget has
        // gone.
        if (alive && open_) showPickError(this, error, tx("expenses.ai_scan_error"));
        co_return;
    }
    // A dialog closed without a choice ends here: no toast, and the sheet still shows its sources.
    if (images.isEmpty()) co_return;
    // Passes on a single photo even if the picker returned more; prepareImages itself accepts up
    // to three.
    QCoro::Task<void> preparing = prepareImages(images.mid(0, 1));
    co_await std::move(preparing);
}

QCoro::Task<void> ReceiptScanFlow::prepareImages(QList<QByteArray> images) {
    if (images.isEmpty() || !open_) co_return;
    const LifeGuard alive(this);
    setBusy(true, tx("expenses.ai_scan_analyzing"));
    QList<QByteArray> prepared;
    const QList<QByteArray> firstImages = images.mid(0, kMaxScanImages);
    for (const QByteArray& image : firstImages) {
        try {
            // The lambda holds its own copy of the bytes, so the worker does not depend on this
            // coroutine's list. Awaiting inside the loop keeps the pictures in order and runs one
            // worker at a time.
            QFuture<QByteArray> working = QtConcurrent::run([image] { return normalizeScanImage(image); });
            const QByteArray out = co_await std::move(working);
            prepared << out;
        } catch (...) {
            debugLog(QStringLiteral("Image normalize worker failed: ") + errorText(std::current_exception()));
            // The untouched bytes take the failed picture's place, so prepared ends up as long as
            // firstImages and first() below has an element.
            prepared << image;
        }
        // Placed after the catch so that it covers both outcomes of the await.
        if (!alive) co_return;
    }
    if (!open_) co_return;
    // The preview shows the prepared picture, the same bytes that are sent.
    preview_ = prepared.first();
    rebuild();
    QCoro::Task<void> scanning = runScan(prepared, std::nullopt);
    co_await std::move(scanning);
}

QCoro::Task<void> ReceiptScanFlow::pickPdf() {
    const LifeGuard alive(this);
    try {
        QCoro::Task<std::optional<PickedFile>> picking = picker().pickFileOfTypes({QStringLiteral("pdf")});
        const std::optional<PickedFile> file = co_await std::move(picking);
        // No file means the dialog was dismissed, which is not treated as an error.
        if (!alive || !file) co_return;
        const QByteArray bytes = file->bytes;
        // Checked before setBusy, so there is no busy state to undo.
        if (bytes.isEmpty()) {
            if (open_) showErrorToast(this, tx("expenses.ai_scan_pdf_error"));
            co_return;
        }
        if (!open_) co_return;
        setBusy(true, tx("expenses.ai_scan_reading_pdf"));
        QFuture<QList<QByteArray>> rendering = QtConcurrent::run([bytes] { return renderPdfPages(bytes); });
        const QList<QByteArray> pages = co_await std::move(rendering);
        if (!alive || !open_) co_return;
        // No pages means that the document could not be read or that its first page failed.
        // setBusy(false) brings the two sources back for another try.
        if (pages.isEmpty()) {
            setBusy(false, QString());
            showErrorToast(this, tx("expenses.ai_scan_pdf_error"));
            co_return;
        }
        preview_ = pages.first();
        rebuild();
        // The scan gets the rendered pages, while the original bytes travel along for the
        // hand-over.
        QCoro::Task<void> scanning = runScan(pages, bytes);
        co_await std::move(scanning);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        debugLog(QStringLiteral("PDF pick error: ") + errorText(error));
        if (alive && open_) {
            setBusy(false, QString());
            showErrorToast(this, refusedFileMessage(error).value_or(tx("expenses.ai_scan_pdf_error")));
        }
    }
}

QCoro::Task<void> ReceiptScanFlow::runScan(QList<QByteArray> images, std::optional<QByteArray> pdf) {
    if (!open_) co_return;
    const LifeGuard alive(this);
    busy_ = true;
    // Shows the place at once, since the timer's first tick comes a second later. ownQueued_ is
    // still false here, which is right: the service does not count this scan yet.
    refreshStatus();
    positionTimer_->startRepeating(std::chrono::seconds(1), [this] { refreshStatus(); });
    const QByteArray first = images.isEmpty() ? QByteArray() : images.first();
    std::optional<ReceiptScanResult> result;
    QString failure;
    // Set just before enqueueScan, which counts the scan from the call on; queuePosition() then
    // takes it off again.
    ownQueued_ = true;
    try {
        QCoro::Task<ReceiptScanResult> scanning = service().enqueueScan(images);
        result = co_await std::move(scanning);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!alive) co_return;
    ownQueued_ = false;
    positionTimer_->stop();
    // The failure is logged even after the sheet was closed, but the toast and the return to the
    // sources need an open sheet.
    if (!result) {
        debugLog(QStringLiteral("AI scan error: ") + failure);
        if (!open_) co_return;
        setBusy(false, QString());
        showErrorToast(this, translate(receiptScanErrorKey(failure)));
        co_return;
    }
    if (!open_) co_return;
    // Marks the sheet as finished before it closes, so a cancel arriving during the closing
    // returns early.
    open_ = false;
    ReceiptScanHandOver handOver{*result, std::nullopt, std::nullopt};
    if (pdf)
        handOver.pdf = *pdf;
    else
        handOver.image = first;
    // Closing may destroy this widget and onResult_ with it, so the callback is copied into the
    // coroutine's frame first. From closeSheet_ on, only locals are used, and the receiver runs
    // with the sheet already told to close.
    ReceiptScanCallback callback = onResult_;
    if (closeSheet_) closeSheet_();
    if (callback) callback(std::move(handOver));
}

// ---------------------------------------------------------------- the road to the sheet

QCoro::Task<bool> confirmScanDisclaimer(QWidget* context) {
    ConfirmOptions o;
    o.confirmLabel = tx("expenses.ai_scan_disclaimer_accept");
    o.showCancel = true;
    // What the scan reads, as points under the warning.
    o.content = new FeatureListCard({{QStringLiteral("document_scanner"), tx("expenses.ai_scan_description")},
                                     {QStringLiteral("picture_as_pdf"), tx("expenses.ai_scan_pdf_desc")}});
    QCoro::Task<std::optional<bool>> asking = showConfirmSheet(context, tx("expenses.ai_scan_disclaimer_message"),
                                                               tx("expenses.ai_scan_disclaimer_title"), o);
    const std::optional<bool> answer = co_await std::move(asking);
    // A sheet dismissed without an answer gives an empty optional, which compares unequal to true
    // and so counts as a refusal.
    co_return answer == true;
}

QCoro::Task<void> startReceiptScan(QWidget* context, ReceiptScanCallback onResult, ReceiptScanFlowDeps deps) {
    // The caller's widget can be destroyed during the awaits below; this pointer then turns null,
    // which is tested before the widget is used again.
    QPointer<QWidget> screen(context);
    const bool online = deps.online ? deps.online() : ConnectivityMonitor::instance().isOnline();
    if (!online) {
        showErrorToast(context, tx("expenses.ai_scan_offline"));
        co_return;
    }
    if (!SettingsService::instance().noticeFlag(QStringLiteral("ai_scan_disclaimer_shown"))) {
        bool accepted = false;
        if (deps.confirmDisclaimer) {
            QCoro::Task<bool> asking = deps.confirmDisclaimer(context);
            accepted = co_await std::move(asking);
        } else {
            QCoro::Task<bool> asking = confirmScanDisclaimer(context);
            accepted = co_await std::move(asking);
        }
        // A refusal stores nothing, so the next attempt asks again. An acceptance is stored even
        // if the screen has gone in the meantime.
        if (!accepted) co_return;
        markScanDisclaimerShown();
    }
    if (!screen) co_return;
    ReceiptScanService& service = deps.service ? *deps.service : ReceiptScanService::instance();
    // A good probe also joins the scan-queue channel, from which queuePosition() learns of other
    // devices.
    QCoro::Task<bool> probing = service.checkHealth();
    const bool healthy = co_await std::move(probing);
    if (!screen) co_return;
    if (!healthy) {
        showErrorToast(screen, tx("expenses.ai_scan_server_unavailable"));
        co_return;
    }
    if (deps.showSheet) {
        auto show = deps.showSheet;
        // The factory holds copies of deps and the callback, so it still works after this
        // coroutine has returned.
        show(screen, [deps, onResult](std::function<void()> close) {
            return new ReceiptScanFlow(deps, onResult, std::move(close));
        });
        co_return;
    }
    SheetOptions options;
    options.topRadius = 20;
    options.backgroundRole = Palette::surface;
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(
        [deps, onResult](BottomSheet& sheet) -> QWidget* {
            // The close callback lives in the flow and could be called when the frame is already
            // gone, hence the guarded pointer.
            QPointer<BottomSheet> frame(&sheet);
            return new ReceiptScanFlow(deps, onResult, [frame] {
                if (frame) frame->closeWithoutValue();
            });
        },
        screen, options);
    co_await std::move(showing);
}

}  // namespace qw
