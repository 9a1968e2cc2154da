/*
 * Leads a new photo through a chain of awaited steps: service available, photo not yet
 * transparent, question, editor. Each step is fetched from a replaceable process-wide holder,
 * whose standard entries lead back to the functions here and to the current cut-out service. The
 * screen may be closed during a wait, so the chain holds it weakly and looks again before using
 * it. The question sheet and the editor page can also be opened on their own.
 */
#include "ui/photos/cutout_offer.h"

#include "core/translations.h"
#include "ui/app_router.h"
#include "ui/confirm_sheet.h"
#include "ui/photos/cutout_editor_screen.h"
#include "ui/photos/photo_compressor.h"
#include "ui/style/cutout_style.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace qw {

namespace M = CutoutMetrics;

namespace {

// Borrowed, not owned: whoever sets it keeps the object alive until it is reset. Access is not
// synchronised.
SubjectCutout* g_facade = nullptr;

// The preview box: the decoded photo in rounded corners over a theme-coloured field.
class PreviewBox : public QWidget {
public:
    PreviewBox(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
        // The fit works in both directions. With a 240 x 160 limit, 600 x 300 shrinks to 240 x 120
        // and 60 x 40 grows to 240 x 160.
        const QSize fitted = image_.isNull()
                                 ? QSize()
                                 : image_.size().scaled(M::previewMaxWidth, M::previewMaxHeight, Qt::KeepAspectRatio);
        setFixedSize(fitted.isValid() ? fitted : QSize(0, 0));
    }
    bool hasImage() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Half a pixel in on each side, so a one-pixel border centred on this outline stays within
        // the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(box, M::previewRadius, M::previewRadius);
        p.save();
        p.setClipPath(clip);
        // Shows through where the photo is transparent.
        p.fillRect(box, Palette::raised());
        p.drawImage(QRectF(rect()), image_);
        p.restore();
        // Drawn after the clip is gone, which would otherwise cut away the outer half of the line.
        p.setPen(QPen(CutoutPalette::previewBorder(), Layout::hairline));
        p.setBrush(Qt::NoBrush);
        p.drawPath(clip);
    }

private:
    QImage image_;
};

}  // namespace

SubjectCutout& cutoutFacade() { return g_facade ? *g_facade : SubjectCutout::instance(); }

void setCutoutFacade(SubjectCutout* cutout) { g_facade = cutout; }

CutoutOfferSteps CutoutOfferSteps::standard() {
    CutoutOfferSteps s;
    // The service is looked up when the step runs, not when the steps are built, so a later
    // setCutoutFacade() still takes effect.
    s.isAvailable = [] { return cutoutFacade().isAvailable(); };
    s.hasTransparency = [](QByteArray photo) { return PhotoCompressor::hasTransparency(std::move(photo)); };
    s.ask = [](QWidget* context, QByteArray photo) { return askBackgroundCutout(context, std::move(photo)); };
    s.openEditor = [](QWidget* context, QByteArray photo) { return openCutoutEditor(context, std::move(photo)); };
    s.warmUp = [] { cutoutFacade().warmUp(); };
    return s;
}

CutoutOfferSteps& CutoutOfferSteps::current() {
    // Built on first use. A replaced step stays replaced for the rest of the process unless
    // standard() is assigned again.
    static CutoutOfferSteps steps = standard();
    return steps;
}

// The photo is taken by value, so it lives in the coroutine across all waits; the raw context
// pointer is not used again once the QPointer has it.
QCoro::Task<std::optional<QByteArray>> offerBackgroundCutout(QWidget* context, QByteArray photo) {
    const QPointer<QWidget> screen(context);
    std::optional<QByteArray> unchanged = photo;
    auto checking = CutoutOfferSteps::current().isAvailable();
    const bool available = co_await std::move(checking);
    if (!available) co_return unchanged;
    auto testing = CutoutOfferSteps::current().hasTransparency(photo);
    const bool transparent = co_await std::move(testing);
    if (transparent || !screen) co_return unchanged;
    // Started before the question so that loading overlaps with the time the user takes to answer.
    // This is the one step that may be left empty; the others are called without a test.
    if (CutoutOfferSteps::current().warmUp) CutoutOfferSteps::current().warmUp();
    auto asking = CutoutOfferSteps::current().ask(screen, photo);
    const std::optional<bool> answer = co_await std::move(asking);
    // Both a no and a dismissed sheet differ from true and end here.
    if (answer != std::optional<bool>(true)) co_return unchanged;
    // Tested after the answer, so a no on a closed screen still gives the photo back, while a yes
    // without a screen gives nothing.
    if (!screen) {
        std::optional<QByteArray> none;
        co_return none;
    }
    auto editing = CutoutOfferSteps::current().openEditor(screen, photo);
    std::optional<QByteArray> edited = co_await std::move(editing);
    co_return edited;
}

QWidget* cutoutPreview(const QByteArray& photo, QWidget* parent) {
    auto* box = new PreviewBox(decodePhotoAtMost(photo, M::previewDecodeWidth), parent);
    box->setObjectName(QStringLiteral("cutoutPreview"));
    return box;
}

QCoro::Task<std::optional<bool>> askBackgroundCutout(QWidget* context, QByteArray photo) {
    ConfirmOptions options;
    options.content = cutoutPreview(photo);
    options.confirmLabel = translate(QStringLiteral("bg_cutout.ask_yes"));
    options.cancelLabel = translate(QStringLiteral("common.no"));
    options.showCancel = true;
    auto showing = showConfirmSheet(context, QString(), translate(QStringLiteral("bg_cutout.ask_title")), options);
    const std::optional<bool> answer = co_await std::move(showing);
    co_return answer;
}

QCoro::Task<std::optional<QByteArray>> openCutoutEditor(QWidget* context, QByteArray photo) {
    // The root router comes first and the one around the context is the fallback; with neither, no
    // page can open and the result is nothing.
    AppRouter* router = rootNavigatorKey().router;
    if (!router) router = routerOfWidget(context);
    if (!router) {
        std::optional<QByteArray> none;
        co_return none;
    }
    // The photo is captured by value, so the page builder does not depend on this coroutine's
    // variables.
    PageRoute route = appPageRoute(
        [photo](AppRouter&) -> QWidget* { return new CutoutEditorScreen(photo, CutoutEditorDeps::of(cutoutFacade())); },
        true);
    auto pushing = router->pushRoute(std::move(route));
    const std::optional<QVariant> value = co_await std::move(pushing);
    std::optional<QByteArray> result;
    // A page can close with no value or one of another type; both give nothing. An empty byte
    // array still counts as a result.
    if (value && value->typeId() == QMetaType::QByteArray) result = value->toByteArray();
    co_return result;
}

}  // namespace qw
