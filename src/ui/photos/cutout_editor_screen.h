#pragma once
// The full-screen editor in which the user removes the background of one product photo:
// it runs the automatic cut-out, shows the result over a chosen backdrop and lets the
// user correct the mask with brushes and smart (point-prompt) tools, then closes with a
// transparent PNG, with the unchanged photo when the cut-out failed, or with nothing.
#include "core/enums.h"
#include "platform/cutout/subject_cutout.h"
#include "ui/paint_util.h"
#include "ui/photos/cutout_mask_canvas.h"
#include "ui/photos/cutout_mask_painter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QVariantAnimation;

namespace qw {

class AppButton;
class AppScaffold;
class ThemeRebuilder;
class CutoutCanvasArea;
class CutoutStatusChip;

// The point-segmentation operations the editor uses; tests replace them.
struct SegmentationServices {
    std::function<QCoro::Task<bool>()> available;
    std::function<QCoro::Task<bool>()> prepare;
    std::function<QCoro::Task<std::optional<QByteArray>>(QList<QPointF> points, QList<int> labels, int width,
                                                         int height)>
        segment;
    std::function<QCoro::Task<void>()> release;

    static SegmentationServices of(SubjectCutout& cutout);
};

struct CutoutEditorDeps {
    std::function<QCoro::Task<std::optional<CutoutResult>>(QByteArray photo)> cut;
    // Called once, on first use.
    std::function<SegmentationServices()> segmentation;
    // What Done runs; CutoutMaskCanvas::exportPng when unset.
    std::function<QCoro::Task<CutoutMaskCanvas::Export>(CutoutMaskCanvas& canvas)> exportPng;

    static CutoutEditorDeps of(SubjectCutout& cutout);
};

// A tap gives its first point; any other stroke five points spread along it.
bool isSmartTap(const QList<QPointF>& points);
QList<QPointF> smartPromptPoints(const QList<QPointF>& points);

// A tool segment's label at a segment width, in at most two lines (the second elided), and
// the height the segment takes for it: never under the minimum, more when two lines need it.
WrappedText toolSegmentLabel(const QString& label, double segmentWidth, bool spinner);
int toolSegmentHeight(const QString& label, double segmentWidth, bool spinner);

class CutoutEditorScreen : public QWidget {
    Q_OBJECT
public:
    // How a pointer arrives: the mouse (with or without its primary button) or a finger / pen.
    enum class PointerKind { mouse, touch };

    CutoutEditorScreen(QByteArray photo, CutoutEditorDeps deps, QWidget* parent = nullptr);
    ~CutoutEditorScreen() override;

    // State, for the painter, the layout and tests.
    CutoutMaskCanvas* canvas() const { return canvas_.get(); }
    bool busy() const { return busy_; }
    bool closed() const { return closed_; }
    Arac tool() const { return tool_; }
    SamDurum samState() const { return sam_; }
    bool smartAvailable() const { return smartAvailable_; }
    bool smartWorking() const { return smartWorking_; }
    bool startedSmartOnly() const { return startedSmartOnly_; }
    std::optional<QString> hint() const { return hint_; }
    double brushSize() const { return brushSize_; }
    Zemin backdrop() const { return backdrop_; }
    bool showOriginal() const { return showOriginal_; }
    bool adjustingSize() const { return adjustingSize_; }
    double fitScale() const { return fit_; }
    double scale() const { return scale_; }
    QPointF offset() const { return offset_; }
    bool isWide() const;
    // The status chip's text (a translated key), empty when it has none.
    QString statusText() const;
    int exportsStarted() const { return exportsStarted_; }
    QWidget* canvasAreaForTest() const;
    AppScaffold* scaffold() const { return scaffold_; }

    // Actions of the buttons and keys.
    void chooseTool(Arac tool);
    void done();
    void undo();
    void redo();
    void reset();
    void setBrushSize(double size);
    void setBackdrop(Zemin backdrop);
    void cycleBackdrop();
    void setShowOriginal(bool on);
    void setAdjustingSize(bool on);
    void fitToCanvas();  // forgets the last size and fits again
    void leave();        // closes with nothing

    // Canvas input (positions in the canvas area's logical pixels).
    void pointerDown(int id, QPointF pos, PointerKind kind, bool primaryButton);
    void pointerMove(int id, QPointF pos);
    void pointerUp(int id, bool cancelled = false);
    void pointerHover(QPointF pos);
    void pointerExit();
    void wheelZoom(QPointF pos, double dy);
    void trackpadStart(QPointF focal);
    void trackpadUpdate(double scale, QPointF pan);
    void layoutCanvas(QSizeF size);

    // The painter with the current values.
    CutoutPainterInputs painterInputs() const;
    double revealValue() const;

signals:
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QCoro::Task<void> open();
    QCoro::Task<void> prepareSegmentation();
    QCoro::Task<void> runSmartStroke(QList<QPointF> points);
    QCoro::Task<void> exportAndClose();
    void finish(std::optional<QByteArray> result);
    void releaseAll();
    SegmentationServices& segmentation();
    void setHint(std::optional<QString> hint);
    void armTimer(int ms, std::function<void()> fire);
    void clampView();
    QPointF toImage(QPointF pos) const;
    double clampScale(double s) const;
    QWidget* buildBody();
    void refresh();
    void repaintCanvas();
    bool isSmart(Arac tool) const { return tool == Arac::akilliSil || tool == Arac::akilliGetir; }

    QByteArray photo_;
    CutoutEditorDeps deps_;
    std::optional<SegmentationServices> segmentation_;
    std::unique_ptr<CutoutMaskCanvas> canvas_;
    std::optional<CutoutResult> cutResult_;
    bool busy_ = false;
    bool closed_ = false;
    Arac tool_ = Arac::sil;
    SamDurum sam_ = SamDurum::yok;
    bool smartAvailable_ = false;
    bool smartWorking_ = false;
    bool startedSmartOnly_ = false;
    std::optional<QString> hint_;
    bool mouseHint_ = true;
    double brushSize_;
    Zemin backdrop_ = Zemin::dama;
    bool showOriginal_ = false;
    bool adjustingSize_ = false;
    int exportsStarted_ = 0;

    // View.
    std::optional<QSizeF> lastSize_;
    QSizeF areaSize_;
    double fit_ = 1;
    double scale_ = 1;
    QPointF offset_;
    // Pointers.
    QList<QPair<int, QPointF>> active_;
    std::optional<int> drawingPointer_;
    PointerKind drawingKind_ = PointerKind::mouse;
    bool pinching_ = false;
    double pinchStartDistance_ = 1;
    double pinchStartScale_ = 1;
    QPointF pinchStartFocal_;
    QPointF pinchStartOffset_;
    std::optional<int> panPointer_;
    QPointF panLast_;
    double trackpadStartScale_ = 1;
    QPointF trackpadStartOffset_;
    QPointF trackpadStartFocal_;
    QList<QPointF> smartPoints_;
    double smartWidth_ = 0;
    QList<QPointF> smartPath_;
    std::optional<QPointF> cursor_;
    std::optional<QPointF> touch_;

    QVariantAnimation* reveal_;
    QTimer* timer_;
    mutable QImage checkerTile_;
    mutable std::optional<bool> checkerDark_;
    QString lastStatusText_;

    AppScaffold* scaffold_ = nullptr;
    ThemeRebuilder* rebuilder_ = nullptr;
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::optional<bool> builtWide_;
    bool drawingSmart_ = false;
};

}  // namespace qw
