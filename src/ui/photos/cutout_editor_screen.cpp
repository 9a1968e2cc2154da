/*
 * Runs the cutout editor from the first automatic cut to the PNG it closes with. open() awaits the
 * cut, builds the mask canvas and then prepares the smart tools, while pointer events become
 * strokes, pans or pinches on that canvas. Pointer positions are in widget pixels and pass through
 * scale_ and offset_ to reach image pixels. The coroutines can resume after the screen has closed
 * or gone, so after an await they check the life guard and closed_ before touching members.
 * Closing goes through finish(), which sets closed_, releases everything and pops the page.
 */
#include "ui/photos/cutout_editor_screen.h"
#include "ui/photos/cutout_editor_parts.h"
#include "ui/photos/photo_compressor.h"

#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/haptics.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/painted_control.h"
#include "ui/painters.h"
#include "ui/style/cutout_style.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QEasingCurve>
#include <QImageReader>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QTouchEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qw {

namespace M = CutoutMetrics;

namespace {

const QString kTag = QStringLiteral("[CutoutEditor]");

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

bool isDark() { return ThemeService::instance().isDark(); }

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// The operation's answer; false when it is missing or fails.
QCoro::Task<bool> answerOrFalse(const std::function<QCoro::Task<bool>()>& operation) {
    // The operation is called before the first suspension, so the reference is not read after it.
    // An empty function counts as a plain no.
    if (!operation) co_return false;
    try {
        auto asking = operation();
        const bool answer = co_await std::move(asking);
        co_return answer;
    } catch (...) {
        co_return false;
    }
}

// A looping turn of a busy spinner that repaints its widget.
}  // namespace

SegmentationServices SegmentationServices::of(SubjectCutout& cutout) {
    SegmentationServices s;
    // The lambdas keep a bare pointer, so the SubjectCutout must outlive these services and each
    // task they start.
    SubjectCutout* c = &cutout;
    s.available = [c] { return c->samAvailable(); };
    s.prepare = [c] { return c->samEncode(); };
    s.segment = [c](QList<QPointF> points, QList<int> labels, int width, int height) {
        return c->samSegment(std::move(points), std::move(labels), width, height);
    };
    s.release = [c] { return c->samRelease(); };
    return s;
}

CutoutEditorDeps CutoutEditorDeps::of(SubjectCutout& cutout) {
    CutoutEditorDeps d;
    SubjectCutout* c = &cutout;
    d.cut = [c](QByteArray photo) { return c->cut(std::move(photo)); };
    // Passed as a factory, so the services are made when segmentation() first asks for them. No
    // exportPng is set here, which makes exportAndClose() use the canvas's own export.
    d.segmentation = [c] { return SegmentationServices::of(*c); };
    return d;
}

// The travelled length is summed, not the distance from start to end, so a loop that returns to
// its start still counts as a stroke. Points are in widget pixels, which makes the limit
// independent of zoom.
bool isSmartTap(const QList<QPointF>& points) {
    if (points.size() <= 1) return true;
    double length = 0;
    for (qsizetype i = 1; i < points.size(); ++i) length += distance(points[i - 1], points[i]);
    return length < M::tapLength;
}

WrappedText toolSegmentLabel(const QString& label, double segmentWidth, bool spinner) {
    // What the hairline, the icon, its gap, a running spinner and the side padding leave.
    const double spin = spinner ? M::segmentSpinner + Spacing::xs : 0;
    const double room = segmentWidth - 1 - IconSize::md - Spacing::xs - spin - 2 * Spacing::sm;
    return wrapText(label, AppTextStyles::labelMedium().font(), room, M::segmentLabelLines, 0,
                    LineBreaks::betweenWords);
}

int toolSegmentHeight(const QString& label, double segmentWidth, bool spinner) {
    // Wraps with the same width and spinner flag as the label itself, so the height fits the lines
    // that will be drawn. Rounding up keeps a fractional text height from being cut.
    const WrappedText text = toolSegmentLabel(label, segmentWidth, spinner);
    return std::max(M::segmentMinHeight, int(std::ceil(text.height())) + 2 * Spacing::sm);
}

// A tap gives its first point, a stroke gives points spread evenly by index with both ends
// included. If the count were 5, a path of 11 points would give indexes 0, 3, 5, 8 and 10, as
// halves round up. A path shorter than the count repeats some points.
QList<QPointF> smartPromptPoints(const QList<QPointF>& points) {
    if (points.isEmpty()) return {};
    if (isSmartTap(points)) return {points.first()};
    QList<QPointF> out;
    const double last = double(points.size() - 1);
    for (int j = 0; j < M::smartPromptPoints; ++j) out << points[std::lround(j * last / (M::smartPromptPoints - 1))];
    return out;
}

CutoutEditorScreen::CutoutEditorScreen(QByteArray photo, CutoutEditorDeps deps, QWidget* parent)
    : QWidget(parent),
      photo_(std::move(photo)),
      deps_(std::move(deps)),
      brushSize_(M::brushStart),
      parts_(std::make_unique<Parts>()) {
    reveal_ = new QVariantAnimation(this);
    reveal_->setObjectName(QStringLiteral("cutoutReveal"));
    reveal_->setStartValue(0.0);
    reveal_->setEndValue(1.0);
    reveal_->setDuration(M::revealMs);
    QEasingCurve ease(QEasingCurve::BezierSpline);
    ease.addCubicBezierSegment(QPointF(0.645, 0.045), QPointF(0.355, 1.0), QPointF(1, 1));
    reveal_->setEasingCurve(ease);
    connect(reveal_, &QVariantAnimation::valueChanged, this, [this] { repaintCanvas(); });
    // By the time this fires the animation is stopped and revealValue() gives 1, so this paints
    // the finished state.
    connect(reveal_, &QVariantAnimation::finished, this, [this] { repaintCanvas(); });
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);

    // The rebuilder must exist before the scaffold that receives it, and parts_ before the first
    // rebuild() runs buildBody().
    rebuilder_ = new ThemeRebuilder([this] { return buildBody(); });
    scaffold_ = new AppScaffold(tx("bg_cutout.title"), rebuilder_, this);
    scaffold_->setOnBack([this] { leave(); });
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(scaffold_);
    rebuilder_->rebuild();

    // Each shortcut belongs to the screen and works only while the screen or a child has the
    // focus. Auto repeat lets a held key keep undoing or resizing.
    const auto key = [this](const QKeySequence& seq, std::function<void()> act) {
        auto* s = new QShortcut(seq, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        s->setAutoRepeat(true);
        connect(s, &QShortcut::activated, this, std::move(act));
    };
    for (const char* seq : {"Ctrl+Z", "Meta+Z"}) key(QKeySequence(QString::fromLatin1(seq)), [this] { undo(); });
    for (const char* seq : {"Ctrl+Shift+Z", "Meta+Shift+Z"})
        key(QKeySequence(QString::fromLatin1(seq)), [this] { redo(); });
    key(QKeySequence(Qt::Key_BracketLeft), [this] { setBrushSize(brushSize_ - M::brushKeyStep); });
    key(QKeySequence(Qt::Key_BracketRight), [this] { setBrushSize(brushSize_ + M::brushKeyStep); });
    setFocusPolicy(Qt::StrongFocus);
    // The keys act while focus is inside the editor, so it takes the focus when it opens.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });

    // Started from the event loop, so that whoever made the screen can hear how it closes.
    QTimer::singleShot(0, this, [this] { detach(open(), this, kTag); });
}

// Covers a screen destroyed without finish(): resources are still released, but no page is popped.
// After finish() there is nothing left to do.
CutoutEditorScreen::~CutoutEditorScreen() {
    if (!closed_) {
        closed_ = true;
        releaseAll();
    }
}

bool CutoutEditorScreen::isWide() const { return width() >= M::wideFrom; }

QWidget* CutoutEditorScreen::canvasAreaForTest() const { return parts_->area; }

SegmentationServices& CutoutEditorScreen::segmentation() {
    // Made once and kept. Without a factory the services hold empty functions, so availability
    // reads as false and the smart tools stay off.
    if (!segmentation_) segmentation_ = deps_.segmentation ? deps_.segmentation() : SegmentationServices{};
    return *segmentation_;
}

// ---- opening ----

QCoro::Task<void> CutoutEditorScreen::open() {
    // Needed because the widget may be deleted during an await; testing closed_ alone would then
    // read a dead object.
    const LifeGuard alive(this);
    std::optional<CutoutResult> result;
    try {
        auto cutting = deps_.cut(photo_);
        result = co_await std::move(cutting);
    } catch (...) {
        debugLog(kTag + QStringLiteral(" cut: ") + errorText(std::current_exception()));
    }
    if (!alive || closed_) co_return;
    // A failed cut gives the input photo back unchanged, so the caller still has a picture to use.
    if (!result) {
        showErrorToast(this, tx("bg_cutout.failed"));
        finish(photo_);
        co_return;
    }
    auto checking = answerOrFalse(segmentation().available);
    const bool smart = co_await std::move(checking);
    if (!alive || closed_) co_return;
    // Three starts follow from here. With a mask the reveal plays; without one but with smart
    // tools the editor opens on akilliGetir with a tap hint; with neither, a toast says that
    // nothing was found.
    const bool smartOnly = !result->mask && smart;
    auto creating = CutoutMaskCanvas::create(*result, smartOnly);
    std::unique_ptr<CutoutMaskCanvas> made = co_await std::move(creating);
    if (!alive || closed_) co_return;  // the new canvas goes with this frame
    if (!made) {
        showErrorToast(this, tx("bg_cutout.failed"));
        finish(photo_);
        co_return;
    }
    canvas_ = std::move(made);
    connect(canvas_.get(), &CutoutMaskCanvas::changed, this, [this] { refresh(); });
    smartAvailable_ = smart;
    // Read before the move below. The result is kept because prepareSegmentation() may need it to
    // build another canvas.
    const bool hadMask = result->mask.has_value();
    cutResult_ = std::move(result);
    startedSmartOnly_ = smartOnly;
    if (smart) sam_ = SamDurum::bekliyor;
    if (smartOnly) {
        tool_ = Arac::akilliGetir;
        hint_ = QStringLiteral("bg_cutout.tap_product");
    }
    // Forgetting the fitted size makes layoutCanvas() fit the new canvas even if the area has not
    // changed. If the area is still empty, the fit waits for the next call with a real size.
    lastSize_.reset();
    layoutCanvas(areaSize_);
    if (hadMask) {
        reveal_->stop();
        reveal_->start();
    } else if (!smartOnly) {
        showInfoToast(this, tx("bg_cutout.not_found"));
    }
    armTimer(M::mouseHintMs, [this] {
        mouseHint_ = false;
        refresh();
    });
    refresh();
    // Comes last, so the canvas is already shown and the ordinary brushes work while this runs.
    if (smart) {
        auto preparing = prepareSegmentation();
        co_await std::move(preparing);
    }
}

QCoro::Task<void> CutoutEditorScreen::prepareSegmentation() {
    // sam_ goes from bekliyor to hazirlaniyor and then to hazir or yok. open(), chooseTool() and
    // runSmartStroke() can all call this, and leaving bekliyor before the await makes later calls
    // return at once.
    if (sam_ != SamDurum::bekliyor) co_return;
    sam_ = SamDurum::hazirlaniyor;
    refresh();
    const LifeGuard alive(this);
    auto preparing = answerOrFalse(segmentation().prepare);
    const bool ready = co_await std::move(preparing);
    if (!alive || closed_) co_return;
    if (ready) {
        sam_ = SamDurum::hazir;
        refresh();
        co_return;
    }
    std::unique_ptr<CutoutMaskCanvas> replacement;
    // A canvas made for smart use only has no use once smart tools fail, so another is built from
    // the stored cut. sam_ stays hazirlaniyor meanwhile, so a smart stroke only gets the preparing
    // toast.
    if (startedSmartOnly_ && cutResult_) {
        auto creating = CutoutMaskCanvas::create(*cutResult_, false);
        replacement = co_await std::move(creating);
        if (!alive || closed_) co_return;
    }
    sam_ = SamDurum::yok;
    smartAvailable_ = false;
    // A selected smart tool falls back to its ordinary counterpart, since its strokes could no
    // longer run. With a replacement canvas the choice is then overridden with sil.
    if (tool_ == Arac::akilliSil) tool_ = Arac::sil;
    if (tool_ == Arac::akilliGetir) tool_ = Arac::getir;
    if (replacement) {
        if (canvas_) canvas_->dispose();
        canvas_ = std::move(replacement);
        // The earlier connection belonged to the old canvas; without this one, edits on the
        // replacement would not refresh the controls.
        connect(canvas_.get(), &CutoutMaskCanvas::changed, this, [this] { refresh(); });
        hint_.reset();
        tool_ = Arac::sil;
        startedSmartOnly_ = false;
        showInfoToast(this, tx("bg_cutout.not_found"));
    }
    refresh();
}

// ---- closing ----

void CutoutEditorScreen::leave() { finish(std::nullopt); }

void CutoutEditorScreen::finish(std::optional<QByteArray> result) {
    if (closed_) return;
    // Set before anything else, so a second call returns early and coroutines that resume later
    // stop at their closed_ check.
    closed_ = true;
    releaseAll();
    // Its page pops with what it closes with: PNG bytes, the input photo, or nothing (left).
    AppRouter* router = routerOfWidget(this);
    if (!router) return;
    if (result)
        router->pop(QVariant(*result));
    else
        router->popWithoutValue();
}

void CutoutEditorScreen::releaseAll() {
    timer_->stop();
    reveal_->stop();
    // smartAvailable_ is true only after open() has found smart tools and while preparing them has
    // not failed, so otherwise the worker is not asked to release.
    if (smartAvailable_ && segmentation().release) {
        // The function is taken by value and so lives in the coroutine's own frame. The lambda
        // captures nothing and the task has no owner, so the release can finish after the screen
        // is gone.
        auto releasing = [](std::function<QCoro::Task<void>()> release) -> QCoro::Task<void> {
            try {
                auto task = release();
                co_await std::move(task);
            } catch (...) {
                // Releasing is a courtesy to the worker; its failure changes nothing here.
            }
        };
        detach(releasing(segmentation().release), nullptr, kTag);
    }
    if (canvas_) {
        canvas_->dispose();
        canvas_.reset();
    }
    checkerTile_ = QImage();
    cursor_.reset();
    touch_.reset();
    smartPath_.clear();
}

// ---- Done ----

void CutoutEditorScreen::done() {
    // busy_ stops a second press from starting another export, and pointerDown() refuses new
    // strokes while it is set.
    if (!canvas_ || busy_ || closed_) return;
    busy_ = true;
    ++exportsStarted_;
    refresh();
    detach(exportAndClose(), this, kTag);
}

QCoro::Task<void> CutoutEditorScreen::exportAndClose() {
    const LifeGuard alive(this);
    std::optional<CutoutMaskCanvas::Export> out;
    try {
        auto exporting = deps_.exportPng ? deps_.exportPng(*canvas_) : canvas_->exportPng();
        out = co_await std::move(exporting);
    } catch (...) {
        debugLog(kTag + QStringLiteral(" export: ") + errorText(std::current_exception()));
    }
    if (!alive || closed_) co_return;
    // An empty cutout is tested first, because it deserves its own warning rather than the general
    // save error. Both failures clear busy_ so that editing can go on; success leaves it set, as
    // the screen closes.
    if (out && out->isEmpty) {
        busy_ = false;
        showWarningToast(this, tx("bg_cutout.nothing_left"));
    } else if (!out || !out->png) {
        busy_ = false;
        showErrorToast(this, tx("common.save_failed"));
    } else {
        finish(*out->png);
        co_return;
    }
    refresh();
}

// ---- tools and controls ----

void CutoutEditorScreen::armTimer(int ms, std::function<void()> fire) {
    timer_->stop();
    // Drops the callback of the previous arming. Without it every earlier callback would run again
    // on the next timeout. There is one timer, so a new arming also cancels a hint that was still
    // waiting.
    timer_->disconnect();
    connect(timer_, &QTimer::timeout, this, [this, fire = std::move(fire)] {
        if (!closed_) fire();
    });
    timer_->start(ms);
}

void CutoutEditorScreen::setHint(std::optional<QString> hint) {
    hint_ = std::move(hint);
    refresh();
}

void CutoutEditorScreen::chooseTool(Arac tool) {
    if (tool == tool_) return;
    Haptics::play(Haptics::Kind::click);
    tool_ = tool;
    if (isSmart(tool) && sam_ == SamDurum::bekliyor) detach(prepareSegmentation(), this, kTag);
    // A hint already showing, such as the one to tap the product, is not replaced.
    if (isSmart(tool) && !hint_) {
        hint_ = QStringLiteral("bg_cutout.smart_hint");
        armTimer(M::smartHintMs, [this] {
            // The hint may have changed since the timer was armed, so only this one is cleared.
            if (hint_ == QStringLiteral("bg_cutout.smart_hint")) setHint(std::nullopt);
        });
    }
    refresh();
}

void CutoutEditorScreen::undo() {
    if (canvas_) canvas_->undo();
}

void CutoutEditorScreen::redo() {
    if (canvas_) canvas_->redo();
}

void CutoutEditorScreen::reset() {
    if (canvas_) canvas_->reset();
}

void CutoutEditorScreen::setBrushSize(double size) {
    // The size is in widget pixels and strokes divide it by scale_, so a 30 pixel brush at scale
    // 0.5 covers 60 image pixels. Clamping here bounds the bracket keys as well.
    brushSize_ = std::clamp(size, M::brushMin, M::brushMax);
    refresh();
}

void CutoutEditorScreen::setBackdrop(Zemin backdrop) {
    backdrop_ = backdrop;
    refresh();
}

void CutoutEditorScreen::cycleBackdrop() {
    setBackdrop(backdrop_ == Zemin::dama ? Zemin::beyaz : backdrop_ == Zemin::beyaz ? Zemin::siyah : Zemin::dama);
}

void CutoutEditorScreen::setShowOriginal(bool on) {
    if (on == showOriginal_) return;
    showOriginal_ = on;
    refresh();
}

void CutoutEditorScreen::setAdjustingSize(bool on) {
    adjustingSize_ = on;
    refresh();
}

QString CutoutEditorScreen::statusText() const {
    // The order is the priority: the original view hides the working text, which hides a set hint,
    // and the mouse hint comes last. An empty string means there is nothing to say.
    if (showOriginal_) return tx("bg_cutout.original");
    if (smartWorking_) return tx("bg_cutout.smart_working");
    if (hint_) return translate(*hint_);
    if (mouseHint_) return tx("bg_cutout.hint_mouse");
    return {};
}

// ---- view ----

double CutoutEditorScreen::clampScale(double s) const { return std::clamp(s, fit_, M::maxZoom * fit_); }

// Inverse of widget = image * scale_ + offset_. With offset 20 and scale 0.5, widget x 120 is
// image x 200.
QPointF CutoutEditorScreen::toImage(QPointF pos) const { return (pos - offset_) / scale_; }

void CutoutEditorScreen::layoutCanvas(QSizeF size) {
    areaSize_ = size;
    // An unchanged area keeps the user's zoom and pan; only a new size fits the image again.
    if (!canvas_ || size.isEmpty() || (lastSize_ && *lastSize_ == size)) {
        refresh();  // the overlays follow the area
        return;
    }
    lastSize_ = size;
    const QRect image = canvas_->imageBounds();
    // The tighter side decides. With a margin of 10, an 800 by 600 image in a 420 by 320 area gets
    // min(400/800, 300/600) = 0.5 and an offset of 10 on both axes.
    fit_ = std::min((size.width() - 2 * M::fitMargin) / image.width(),
                    (size.height() - 2 * M::fitMargin) / image.height());
    // An area smaller than its margins gives zero or less. The scale must stay positive because
    // toImage() divides by it and clampScale() needs ordered bounds.
    if (fit_ <= 0) fit_ = 0.01;
    scale_ = fit_;
    offset_ = QPointF((size.width() - image.width() * scale_) / 2, (size.height() - image.height() * scale_) / 2);
    refresh();
}

void CutoutEditorScreen::fitToCanvas() {
    lastSize_.reset();
    layoutCanvas(areaSize_);
}

void CutoutEditorScreen::clampView() {
    if (!canvas_) return;
    // The scale is settled first, since the content size used for the offsets depends on it.
    scale_ = clampScale(scale_);
    const QRect image = canvas_->imageBounds();
    const auto axis = [](double offset, double content, double view) {
        // Content too large for the view may move until its edge reaches the margin; smaller
        // content is centred. With a margin of 10, content of 600 in a view of 400 may have
        // offsets from -210 to 10.
        if (content > view - 2 * M::fitMargin) return std::clamp(offset, view - M::fitMargin - content, M::fitMargin);
        return (view - content) / 2;
    };
    offset_ = QPointF(axis(offset_.x(), image.width() * scale_, areaSize_.width()),
                      axis(offset_.y(), image.height() * scale_, areaSize_.height()));
}

void CutoutEditorScreen::wheelZoom(QPointF pos, double dy) {
    if (!canvas_) return;
    const double next = clampScale(scale_ * std::exp(-dy / M::wheelDivisor));
    // Keeps the image point under the pointer in place. With pos 100, offset 20 and scale going
    // from 1 to 2, the offset becomes -60 and image point 80 still lands on 100. clampView() may
    // then shift it to respect the margins.
    offset_ = pos - (pos - offset_) / scale_ * next;
    scale_ = next;
    clampView();
    refresh();
}

void CutoutEditorScreen::trackpadStart(QPointF focal) {
    trackpadStartScale_ = scale_;
    trackpadStartOffset_ = offset_;
    trackpadStartFocal_ = focal;
}

void CutoutEditorScreen::trackpadUpdate(double scale, QPointF pan) {
    if (!canvas_) return;
    // Scale and pan count from the start of the gesture, so each update works from the stored
    // start values and rounding does not build up. Scale 1 with no pan gives the starting view
    // back.
    scale_ = clampScale(trackpadStartScale_ * scale);
    offset_ = trackpadStartFocal_ + pan - (trackpadStartFocal_ - trackpadStartOffset_) / trackpadStartScale_ * scale_;
    clampView();
    refresh();
}

// ---- pointers ----

void CutoutEditorScreen::pointerDown(int id, QPointF pos, PointerKind kind, bool primaryButton) {
    if (!canvas_ || busy_) return;
    // Stopping makes revealValue() return 1, so the user draws on the fully revealed picture.
    if (reveal_->state() != QAbstractAnimation::Stopped) reveal_->stop();
    // Other mouse buttons pan. Their pointer stays out of active_, so it cannot count towards a
    // pinch.
    if (kind == PointerKind::mouse && !primaryButton) {
        panPointer_ = id;
        panLast_ = pos;
        return;
    }
    // A repeated press of the same id replaces its entry; a duplicate would look like a second
    // finger and start a pinch.
    active_.removeIf([id](const QPair<int, QPointF>& a) { return a.first == id; });
    active_.append({id, pos});
    const qsizetype count = active_.size();
    if (count == 1 && !pinching_) {
        drawingPointer_ = id;
        drawingKind_ = kind;
        drawingSmart_ = isSmart(tool_);
        cursor_ = pos;
        touch_ = kind == PointerKind::touch ? std::optional<QPointF>(pos) : std::nullopt;
        if (drawingSmart_) {
            // One smart request runs at a time. The pointer stays in active_, so a second finger
            // can still begin a pinch.
            if (smartWorking_) {
                drawingPointer_.reset();
                touch_.reset();
                repaintCanvas();
                return;
            }
            // Fixed in image pixels at the press, so zooming before the mask arrives does not
            // change the stroke's width.
            smartWidth_ = brushSize_ / scale_;
            smartPoints_ = {pos};
            smartPath_ = smartPoints_;
        } else {
            canvas_->beginStroke(tool_ == Arac::sil ? EraserBrush::erase : EraserBrush::restore, toImage(pos),
                                 brushSize_ / scale_);
        }
        if (mouseHint_) mouseHint_ = false;
    } else if (count == 2) {
        // The first finger had already begun a stroke, which is dropped so that a pinch leaves no
        // mark. A third pointer is tracked but takes neither branch.
        canvas_->cancelStroke();
        smartPoints_.clear();
        smartPath_.clear();
        drawingPointer_.reset();
        touch_.reset();
        cursor_.reset();
        pinching_ = true;
        const QPointF a = active_[0].second;
        const QPointF b = active_[1].second;
        // Two fingers reported at the same spot would give a zero distance, and pointerMove()
        // divides by it.
        pinchStartDistance_ = std::max(distance(a, b), 1.0);
        pinchStartFocal_ = (a + b) / 2;
        pinchStartScale_ = scale_;
        pinchStartOffset_ = offset_;
    }
    refresh();
}

void CutoutEditorScreen::pointerMove(int id, QPointF pos) {
    if (panPointer_ && *panPointer_ == id) {
        offset_ += pos - panLast_;
        panLast_ = pos;
        clampView();
        refresh();
        return;
    }
    auto it =
        std::find_if(active_.begin(), active_.end(), [id](const QPair<int, QPointF>& a) { return a.first == id; });
    if (it == active_.end()) return;
    it->second = pos;
    if (!pinching_ && drawingPointer_ == id) {
        cursor_ = pos;
        if (drawingSmart_) {
            // Measured from the last kept point, so slow movement still adds points once it has
            // gone far enough.
            if (!smartPoints_.isEmpty() && distance(pos, smartPoints_.last()) > M::smartMinStep) {
                smartPoints_ << pos;
                smartPath_ = smartPoints_;
            }
        } else if (canvas_) {
            // Half a widget pixel in image units: at scale 0.25 this is 2 image pixels.
            canvas_->addPoint(toImage(pos), 0.5 / scale_);
        }
        if (touch_) touch_ = pos;
    } else if (pinching_ && active_.size() >= 2) {
        const QPointF a = active_[0].second;
        const QPointF b = active_[1].second;
        // Fingers that were 100 apart and are now 150 turn a starting scale of 0.4 into 0.6. The
        // offset then puts the image point first held between them under their current midpoint.
        scale_ = clampScale(pinchStartScale_ * distance(a, b) / pinchStartDistance_);
        offset_ = (a + b) / 2 - (pinchStartFocal_ - pinchStartOffset_) / pinchStartScale_ * scale_;
        clampView();
        refresh();
    }
    repaintCanvas();
}

void CutoutEditorScreen::pointerUp(int id, bool cancelled) {
    if (panPointer_ && *panPointer_ == id) {
        panPointer_.reset();
        return;
    }
    active_.removeIf([id](const QPair<int, QPointF>& a) { return a.first == id; });
    if (drawingPointer_ == id) {
        if (drawingSmart_) {
            // The coroutine gets its own copy of the points, so clearing the list below does not
            // affect it. smartPath_ stays to keep the stroke visible until the work ends.
            if (!cancelled && !smartPoints_.isEmpty())
                detach(runSmartStroke(smartPoints_), this, kTag);
            else
                smartPath_.clear();
            smartPoints_.clear();
        } else if (canvas_) {
            if (cancelled)
                canvas_->cancelStroke();
            else
                canvas_->commitStroke();
        }
        drawingPointer_.reset();
        touch_.reset();
        // A released mouse is still over the canvas, so its cursor stays; other pointers have
        // left.
        if (drawingKind_ != PointerKind::mouse) cursor_.reset();
    }
    // Pinching lasts until the last pointer is up, so the finger that remains after a pinch does
    // not draw.
    if (active_.isEmpty()) pinching_ = false;
    refresh();
}

void CutoutEditorScreen::pointerHover(QPointF pos) {
    cursor_ = pos;
    repaintCanvas();
}

void CutoutEditorScreen::pointerExit() {
    cursor_.reset();
    repaintCanvas();
}

QCoro::Task<void> CutoutEditorScreen::runSmartStroke(QList<QPointF> points) {
    if (!canvas_ || points.isEmpty()) co_return;
    // The stroke is dropped rather than queued, and the user has to draw it again once preparation
    // is done.
    if (sam_ != SamDurum::hazir) {
        if (sam_ == SamDurum::bekliyor) detach(prepareSegmentation(), this, kTag);
        showInfoToast(this, tx("bg_cutout.smart_preparing"));
        smartPath_.clear();
        repaintCanvas();
        co_return;
    }
    if (smartWorking_) co_return;
    const QRect image = canvas_->imageBounds();
    QList<QPointF> kept;
    for (const QPointF& p : smartPromptPoints(points)) {
        const QPointF at = toImage(p);
        // Prompts outside the picture are left out; if none remain, the stroke ends quietly
        // without a request.
        if (at.x() >= 0 && at.x() < image.width() && at.y() >= 0 && at.y() < image.height()) kept << at;
    }
    if (kept.isEmpty()) {
        smartPath_.clear();
        repaintCanvas();
        co_return;
    }
    std::optional<QList<QPointF>> clip;
    // A tap sends no path. A longer stroke passes all its points in image pixels, not just the few
    // used as prompts.
    if (!isSmartTap(points)) {
        QList<QPointF> path;
        for (const QPointF& p : points) path << toImage(p);
        clip = path;
    }
    // Width and brush are copied before the await, because the user can pick another tool or press
    // again meanwhile.
    const double width = smartWidth_;
    const EraserBrush brush = tool_ == Arac::akilliSil ? EraserBrush::erase : EraserBrush::restore;
    smartWorking_ = true;
    mouseHint_ = false;
    hint_.reset();
    refresh();
    const LifeGuard alive(this);
    std::optional<QByteArray> mask;
    try {
        auto segmenting = segmentation().segment(kept, QList<int>(kept.size(), 1), image.width(), image.height());
        mask = co_await std::move(segmenting);
    } catch (...) {
        mask.reset();
    }
    if (!alive || closed_) co_return;
    const QPointer<CutoutMaskCanvas> target = canvas_.get();
    // The mask must have one byte per pixel and at least one byte of 255: a 200 by 100 image needs
    // exactly 20000 bytes. Widening before the multiplication avoids int overflow. A failed
    // request leaves no mask and ends in the same toast.
    const bool usable = target && mask && mask->size() == qsizetype(image.width()) * image.height() &&
                        mask->contains(static_cast<char>(255));
    if (usable) {
        auto applying = target->applySmartMask(brush, *mask, clip, width);
        co_await std::move(applying);
        if (!alive || closed_) co_return;
        Haptics::play(Haptics::Kind::light);
    } else {
        showInfoToast(this, tx("bg_cutout.smart_none"));
    }
    smartPath_.clear();
    smartWorking_ = false;
    refresh();
}

// ---- painting ----

double CutoutEditorScreen::revealValue() const {
    // Stopped means fully shown, which also covers a canvas whose reveal never ran.
    if (reveal_->state() == QAbstractAnimation::Stopped) return 1;
    return reveal_->currentValue().toDouble();
}

CutoutPainterInputs CutoutEditorScreen::painterInputs() const {
    const bool dark = isDark();
    // The tile is cached across paints and made again when the theme changes or releaseAll() has
    // emptied it.
    if (checkerTile_.isNull() || checkerDark_ != dark) {
        checkerTile_ = CutoutMaskPainter::checkerTile(dark);
        checkerDark_ = dark;
    }
    CutoutPainterInputs in;
    // Borrowed, and null until open() has made a canvas; use the inputs at once and do not store
    // them.
    in.canvas = canvas_.get();
    in.scale = scale_;
    in.offset = offset_;
    in.backdrop = backdrop_;
    in.checkerTile = checkerTile_;
    in.showOriginal = showOriginal_;
    in.brushIsRestore = tool_ == Arac::getir || tool_ == Arac::akilliGetir;
    in.brushSize = brushSize_;
    in.cursor = cursor_;
    in.touch = touch_;
    in.adjustingSize = adjustingSize_;
    in.lensBackground = CutoutPalette::lens.forMode(dark);
    in.reveal = revealValue();
    in.accent = CutoutPalette::accent.forMode(dark);
    in.smartPath = smartPath_;
    in.strokeColour = tool_ == Arac::sil || tool_ == Arac::akilliSil ? CutoutPalette::erase.forMode(dark)
                                                                     : CutoutPalette::accent.forMode(dark);
    return in;
}

void CutoutEditorScreen::repaintCanvas() {
    // The area can be null before the body is built or after its widget is deleted.
    if (parts_->area) parts_->area->update();
}

}  // namespace qw
