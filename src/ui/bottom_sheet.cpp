/*
 * Slides a panel up from the bottom edge over a barrier, hands its answer to the caller and
 * removes itself after sliding down again. The slide value, the drag offset, the keyboard inset
 * and the content's height meet in placePanel(), which sets the panel's geometry whenever one of
 * the first two changes or the layout asks for it. The ways to close run into finish(), which
 * answers first and animates afterwards. showAppBottomSheet() wraps this in a coroutine that waits
 * on a SheetResultNotifier. The picture blur at the end serves the sheet's backdrop and the
 * dialogs' glass.
 */
#include "ui/bottom_sheet.h"

#include "ui/app_colors.h"
#include "ui/motion.h"
#include "ui/sheet_drag_handle.h"
#include "ui/style/bottom_sheet_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QCoroSignal>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace qw {

// With H = 800, K = 300, T = 24 and factor 0.9 the free space is 468, below the cap of 720, so 468
// is returned; without the keyboard 768 is cut to 720. The inner max keeps the upper bound from
// falling below 0, which std::clamp requires.
double sheetHeightLimit(double H, double K, double T, double factor) {
    return std::clamp(H - K - T - 8, 0.0, std::max(0.0, H * factor));
}

namespace {
// Paints the sheet's body: its colour in its shape.
class SheetPanel : public QWidget {
public:
    SheetPanel(BottomSheet* sheet, QWidget* parent) : QWidget(parent), sheet_(sheet) {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    // Presses on the sheet itself never reach the barrier behind it.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double r = sheet_->options().topRadius;
        QPainterPath path;
        const QRectF b = rect();
        path.moveTo(b.left(), b.bottom());
        path.lineTo(b.left(), b.top() + r);
        // Angles count counterclockwise from three o'clock: the arc starts at the left edge (180)
        // and turns 90 degrees clockwise to the top.
        path.arcTo(QRectF(b.left(), b.top(), 2 * r, 2 * r), 180, -90);
        path.lineTo(b.right() - r, b.top());
        path.arcTo(QRectF(b.right() - 2 * r, b.top(), 2 * r, 2 * r), 90, -90);
        path.lineTo(b.right(), b.bottom());
        path.closeSubpath();
        if (!sheet_->backdrop().isNull()) {
            // The window behind, blurred, seen through the sheet's colour.
            p.save();
            p.setClipPath(path);
            // The backdrop covers the whole sheet widget, so it is shifted back by the panel's
            // position to line up with the window. For a panel at (100, 400) it is drawn from
            // (-100, -400).
            const QPoint at = mapTo(sheet_, QPoint(0, 0));
            p.drawImage(QRectF(-at.x(), -at.y(), sheet_->width(), sheet_->height()), sheet_->backdrop());
            p.restore();
        }
        // Painted over the backdrop, which therefore shows through just as far as this colour is
        // translucent.
        p.fillPath(path, sheet_->sheetColor());
    }

private:
    BottomSheet* sheet_;
};
}  // namespace

BottomSheet::BottomSheet(SheetBuilder builder, const SheetOptions& options, QWidget* parent)
    : OverlayEntry(parent), options_(options) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    // The theme's colours at opening time are kept so that sheetColor() can tell a chosen default
    // colour from a custom one after the theme has changed.
    rememberedSurface_ = AppColors::surface();
    rememberedBackground_ = AppColors::background();
    chosen_ = options_.backgroundColor.value_or(rememberedSurface_);

    panel_ = new SheetPanel(this, this);
    // The filter sees the panel's layout requests and the presses its content leaves unhandled,
    // which is how a drag starts.
    panel_->installEventFilter(this);
    auto* lay = new QVBoxLayout(panel_);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // The builder runs before slide_ exists. It may keep the sheet for later, but must not close
    // it here, because finish() uses slide_.
    if (builder) content_ = builder(*this);
    if (content_) lay->addWidget(content_);

    slide_ = new QVariantAnimation(this);
    slide_->setStartValue(0.0);
    slide_->setEndValue(1.0);
    // Reduced motion: the sheet is in place (and later gone) at once.
    slide_->setDuration(Motion::reduced() ? 0 : options_.slideInMs);
    slide_->setEasingCurve(options_.slideInCurve.value_or(Motion::easeOutCubic()));
    connect(slide_, &QVariantAnimation::valueChanged, this, [this] {
        placePanel();
        update();
    });
    // The end of the rise needs no action; the end of the fall takes the sheet out of its host, or
    // deletes it when there is none.
    connect(slide_, &QVariantAnimation::finished, this, [this] {
        if (closing_) {
            if (auto* host = OverlayHost::of(parentWidget()))
                host->remove(this);
            else
                deleteLater();
        }
    });
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] {
        update();
        panel_->update();
    });
    // The slide starts before the sheet has a place. placePanel() returns early until
    // placeInOverlay() has set a window rectangle, then uses the value reached by that time.
    slide_->start();
}

BottomSheet::~BottomSheet() {
    // A sheet torn down with its window still answers its caller.
    if (!emitted_) {
        emitted_ = true;
        emit closed(QVariant(), false);
    }
    // If finish() already fired the notifier, this second call is ignored there. The guarded
    // pointer is null once the waiting coroutine has gone.
    if (notifier_) notifier_->fire(QVariant(), false);
}

QColor BottomSheet::sheetColor() const {
    if (options_.backgroundRole) return options_.backgroundRole->current();
    // A sheet opened with the light theme's surface colour gets the dark surface after a switch.
    // Another colour stays as it was given, unless a role is set.
    if (chosen_ == rememberedSurface_) return AppColors::surface();
    if (chosen_ == rememberedBackground_) return AppColors::background();
    return chosen_;
}

double BottomSheet::heightLimit() const {
    const OverlayHost* host = OverlayHost::of(parentWidget());
    const double K = host && options_.avoidKeyboard ? host->keyboardInset() : 0;
    const double T = host ? host->safeInsets().top() : 0;
    return sheetHeightLimit(windowRect_.height(), K, T, options_.maxHeightFactor);
}

void BottomSheet::placeInOverlay(const QRect& windowRect) {
    windowRect_ = windowRect;
    // Taken once, before the sheet shows; a later resize stretches the same picture.
    if (options_.backdropBlur > 0 && backdrop_.isNull() && parentWidget() && !windowRect.isEmpty())
        backdrop_ = blurredImage(parentWidget()->grab(windowRect).toImage(), options_.backdropBlur);
    setGeometry(windowRect);
    placePanel();
}

// The panel keeps its full height while it slides and is pushed partly below the bottom line. With
// a height of 800, no keyboard, h = 400 and a slide value of 0.5, y is 600; a drag of 50 px makes
// it 650.
void BottomSheet::placePanel() {
    if (windowRect_.isEmpty()) return;
    const OverlayHost* host = OverlayHost::of(parentWidget());
    const int K = host && options_.avoidKeyboard ? host->keyboardInset() : 0;
    const int w = std::min(width(), kSheetMaxWidth);
    const int limit = int(std::floor(heightLimit()));
    int h = 0;
    if (content_) {
        // A body narrower than the sheet sits in its middle and is measured at its own width.
        const int body = std::min(w, content_->maximumWidth());
        // An odd remainder goes to the right: 601 px with a body of 500 leaves 50 on the left and
        // 51 on the right.
        const int side = (w - body) / 2;
        panel_->layout()->setContentsMargins(side, 0, w - body - side, 0);
        h = content_->hasHeightForWidth() ? content_->heightForWidth(body) : content_->sizeHint().height();
        h = std::max(h, content_->minimumHeight());
    }
    // The limit is applied after the content's minimum height and wins over it, so tall content
    // gets a panel lower than it asks for.
    h = std::clamp(h, 0, limit);
    const double shown = slide_->currentValue().toDouble();
    const int bottom = height() - K;
    const int y = int(std::lround(bottom - h * shown + std::max(0.0, dragOffset_)));
    panel_->setGeometry((width() - w) / 2, y, w, h);
}

void BottomSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The modal barrier, fading with the sheet.
    const QColor barrier = options_.barrier ? options_.barrier->current() : Palette::sheetBarrier();
    // The fade follows the slide value alone; dragging the sheet down leaves the barrier as it is.
    p.fillRect(rect(), withAlpha(barrier, slide_->currentValue().toDouble()));
}

void BottomSheet::mousePressEvent(QMouseEvent* e) {
    if (!panel_->geometry().contains(e->position().toPoint())) dismissByUser();
}

void BottomSheet::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        // closeOnEscape passes over isDismissible; without it Escape obeys the same rule as a tap
        // outside. Neither path asks the close guard.
        if (options_.closeOnEscape && !closing_)
            closeWithoutValue();
        else
            dismissByUser();
        return;
    }
    OverlayEntry::keyPressEvent(e);
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
    // Content that asks for another height (a page switch, wrapped text) re-places the panel.
    if (watched == panel_ && event->type() == QEvent::LayoutRequest) placePanel();
    if (watched == panel_ && options_.enableDrag && !closing_) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            // Global coordinates are needed because the panel moves with the pointer; local ones
            // would shift along with it.
            dragStart_ = me->globalPosition();
            dragStartTime_ = me->timestamp();
            dragging_ = true;
        } else if (event->type() == QEvent::MouseMove && dragging_) {
            auto* me = static_cast<QMouseEvent*>(event);
            dragOffset_ = std::max(0.0, me->globalPosition().y() - dragStart_.y());
            placePanel();
        } else if (event->type() == QEvent::MouseButtonRelease && dragging_) {
            auto* me = static_cast<QMouseEvent*>(event);
            dragging_ = false;
            const double dy = me->globalPosition().y() - dragStart_.y();
            // Timestamps are in milliseconds. The minimum of 1 avoids a division by zero when
            // press and release carry the same time.
            const double dt = std::max<ulong>(1, me->timestamp() - dragStartTime_) / 1000.0;
            const bool far = dy > panel_->height() / 2.0;
            // 60 px in 80 ms is 750 px/s and closes the sheet. 15 px in 10 ms is faster but under
            // the 20 px minimum, so a twitch does not close it.
            const bool fast = dy > 20 && dy / dt > 700;
            if (far || fast) {
                // dragOffset_ is kept when the sheet closes, so the fall goes on from the dragged
                // position.
                dismissByUser();
            } else {
                dragOffset_ = 0;
                placePanel();
            }
        }
    }
    return OverlayEntry::eventFilter(watched, event);
}

void BottomSheet::dismissByUser() {
    if (!options_.isDismissible) {
        // A sheet that may not be dismissed goes back to its resting place if it was dragged.
        dragOffset_ = 0;
        placePanel();
        return;
    }
    closeWithoutValue();
}

// The guard is asked here and not in close(), closeWithoutValue() or dismissByUser(), so content
// that must protect its input has to close through this method.
void BottomSheet::requestClose() {
    if (closeGuard_ && !closeGuard_()) return;
    closeWithoutValue();
}

// The flag keeps a null value apart from a dismissal: close(QVariant()) still gives the caller a
// result, while closeWithoutValue() gives none.
void BottomSheet::close(const QVariant& value) { finish(value, true); }
void BottomSheet::closeWithoutValue() { finish(QVariant(), false); }

bool BottomSheet::closeAsPopup() {
    closeWithoutValue();
    return true;
}

void BottomSheet::finish(const QVariant& value, bool hasValue) {
    if (closing_) return;
    // Both flags are set before the signal, so a handler that closes the sheet again is ignored
    // and the destructor does not answer a second time.
    closing_ = true;
    emitted_ = true;
    emit closed(value, hasValue);
    if (notifier_) notifier_->fire(value, hasValue);
    // Read before the curve is replaced, since a new easing curve changes the current value.
    const double at = slide_->currentValue().toDouble();
    slide_->stop();
    slide_->setDirection(QAbstractAnimation::Backward);
    slide_->setEasingCurve(options_.slideOutCurve.value_or(QEasingCurve(QEasingCurve::InCubic)));
    slide_->setDuration(Motion::reduced() ? 0 : options_.slideOutMs);
    slide_->start();
    // start() puts a backward run at its full duration, so the time is set after it. A sheet at
    // slide value 0.5 with a 200 ms fall has 100 ms left.
    slide_->setCurrentTime(int(std::lround(at * slide_->duration())));
}

QCoro::Task<std::optional<QVariant>> showAppBottomSheet(SheetBuilder builder, QWidget* context, SheetOptions options) {
    OverlayHost* host = OverlayHost::of(context);
    if (!host) co_return std::nullopt;
    auto* sheet = new BottomSheet(std::move(builder), options);
    // The coroutine owns the notifier; the sheet only fires it.
    auto notifier = std::make_unique<SheetResultNotifier>();
    // The sheet holds the notifier through a guarded pointer, so either of the two may go first.
    sheet->setResultNotifier(notifier.get());
    host->insert(sheet);
    // Gives the sheet the keyboard, so that Escape reaches its keyPressEvent().
    sheet->setFocus(Qt::OtherFocusReason);
    const auto [value, hasValue] = co_await qCoro(notifier.get(), &SheetResultNotifier::answered);
    if (!hasValue) co_return std::nullopt;
    co_return value;
}

BottomSheet* enclosingSheet(QWidget* inside) {
    // The search begins with the widget itself, so a sheet passed in is returned, and the
    // innermost of nested sheets wins.
    for (QWidget* w = inside; w; w = w->parentWidget())
        if (auto* sheet = qobject_cast<BottomSheet*>(w)) return sheet;
    return nullptr;
}

namespace {
// One box-blur pass along rows (horizontal) or columns, radius r, edges clamped.
void boxPass(QImage& img, int r, bool horizontal) {
    const int w = img.width(), h = img.height();
    const int lines = horizontal ? h : w, len = horizontal ? w : h;
    // The line is copied first because the pass writes in place and still needs the unblurred
    // values behind it.
    std::vector<QRgb> src(len);
    for (int l = 0; l < lines; ++l) {
        // Reaches pixel i of the current row or column. The cast needs a 32-bit image, which
        // blurredImage() ensures by converting first.
        auto px = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(img.scanLine(l))[i]
                              : reinterpret_cast<QRgb*>(img.scanLine(i))[l];
        };
        for (int i = 0; i < len; ++i) src[i] = px(i);
        int sum[4] = {0, 0, 0, 0};
        auto at = [&](int i) { return src[std::clamp(i, 0, len - 1)]; };
        // Fills the window for pixel 0; positions outside the line repeat the edge pixel. With r =
        // 1 the first sum is the edge twice plus its neighbour.
        for (int i = -r; i <= r; ++i) {
            const QRgb c = at(i);
            sum[0] += qRed(c), sum[1] += qGreen(c), sum[2] += qBlue(c), sum[3] += qAlpha(c);
        }
        const int n = 2 * r + 1;
        for (int i = 0; i < len; ++i) {
            px(i) = qRgba(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n);
            // Moves the window one pixel on by adding the value that enters and taking off the one
            // that leaves, so the cost per pixel does not grow with the radius.
            const QRgb in = at(i + r + 1), out = at(i - r);
            sum[0] += qRed(in) - qRed(out), sum[1] += qGreen(in) - qGreen(out);
            sum[2] += qBlue(in) - qBlue(out), sum[3] += qAlpha(in) - qAlpha(out);
        }
    }
}
}  // namespace

QImage blurredImage(const QImage& source, double sigma) {
    if (source.isNull() || sigma <= 0) return source;
    // Work at a scale where the blur is a few pixels wide; the result is smooth enough to
    // stretch back.
    const double scale = std::min(1.0, 4.0 / sigma);
    // A sigma of 20 gives a scale of 0.2, so 1000 x 600 is worked on as 200 x 120. Very small
    // pictures keep at least one pixel a side.
    QImage img = source
                     .scaled(std::max(1, int(source.width() * scale)), std::max(1, int(source.height() * scale)),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of this radius approximate the Gaussian.
    const double s = sigma * scale;
    // For sigma 20 the reduced s is 4: the root of 65 is about 8.06, half of it less 0.5 is 3.53,
    // and r becomes 4, a window of 9 pixels. The minimum of 1 keeps a tiny sigma from blurring
    // nothing.
    const int r = std::max(1, int(std::lround(std::sqrt(12.0 * s * s / 3 + 1) / 2 - 0.5)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(img, r, true);
        boxPass(img, r, false);
    }
    return img.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

BottomSheet* topSheet(QWidget* context) {
    OverlayHost* host = OverlayHost::of(context);
    if (!host) return nullptr;
    const auto sheets = host->entriesOf<BottomSheet>();
    // Walks from the last entry back and passes over sheets that are already sliding out, which
    // can still be in the host after they have answered.
    for (auto it = sheets.rbegin(); it != sheets.rend(); ++it)
        if (!(*it)->isClosing()) return *it;
    return nullptr;
}

namespace {
class Divider : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return QSize(Layout::hairline, Layout::hairline); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The colour is looked up at each paint, so a repaint after a theme change picks up the
        // new one.
        p.fillRect(rect(), AppColors::border());
    }
};
}  // namespace

QWidget* sheetDragHandle(QWidget* parent) { return new SheetDragHandle(DragHandleStyles::sheet(), parent); }

QWidget* makeSheetDivider(QWidget* parent) {
    auto* w = new Divider(parent);
    // The fixed height keeps a layout from stretching the line, while its width takes what is
    // there.
    w->setFixedHeight(Layout::hairline);
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return w;
}

}  // namespace qw
