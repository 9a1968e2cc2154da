/*
 * Builds and refreshes the body of the cutout editor: the canvas card with its floating overlays,
 * the tool selector, the brush-size row and the history and finish buttons. The widgets own only
 * presentation state; tool, brush size, backdrop, zoom and canvas live in CutoutEditorScreen. User
 * input goes from a widget's callback or event handler into a screen method, and refresh() carries
 * the resulting values back into the widgets. buildBody() must run first, because it fills the
 * shared Parts record that refresh() reads, and it queues the first refresh itself. The layout has
 * a wide and a narrow form, and crossing between them rebuilds the whole body.
 */
#include "ui/photos/cutout_editor_parts.h"
#include "ui/photos/cutout_editor_screen.h"
#include "ui/photos/photo_compressor.h"

#include "core/translations.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/motion.h"
#include "ui/style/cutout_style.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"

#include <QApplication>
#include <QBoxLayout>
#include <QMouseEvent>

namespace qw {

namespace M = CutoutMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Both colours of the role are transparent, so the icon buttons built with it have no fill of
// their own in either theme.
ColorRole clearRole() { return ColorRole{"cutoutClear", Qt::transparent, Qt::transparent}; }

}  // namespace

namespace cutout_parts {

bool isDark() { return ThemeService::instance().isDark(); }

// A small rounded chip with an optional turning spinner before its text.
class StatusChip : public QWidget {
public:
    // The chip lies over the drawing surface, so it lets mouse events through; otherwise a stroke
    // could not start or pass beneath it. It starts at opacity 0 and stays unpainted until
    // display() gets a text.
    explicit StatusChip(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        fade_ = new QVariantAnimation(this);
        fade_->setDuration(M::fadeMs);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            opacity_ = v.toDouble();
            update();
        });
        // The turn animation only supplies the angle that paintEvent() reads; display() starts and
        // stops it, so it does not run while no spinner is shown.
        turn_ = Motion::spinnerTurn(this);
    }
    // An empty text fades the chip out, still showing the last one.
    void display(const QString& text, bool spinner) {
        const bool visible = !text.isEmpty();
        // The old text is kept when the new one is empty, so the chip has something to paint and a
        // stable text width while it fades out.
        if (visible) text_ = text;
        // The spinner needs a text beside it: display("", true) counts as no spinner and also
        // stops the turning.
        spinner_ = visible && spinner;
        if (spinner_ && turn_->state() != QAbstractAnimation::Running) turn_->start();
        if (!spinner_) turn_->stop();
        const double target = visible ? 1 : 0;
        // refresh() calls this on every state change, so the fade restarts only when the goal
        // flips between shown and hidden. A new text during a fade-in just replaces the old one.
        if (target != target_) {
            target_ = target;
            fade_->stop();
            // Starting from the present opacity avoids a jump when the direction changes midway: a
            // chip hidden at 0.4 fades from 0.4 to 0, not from 1.
            fade_->setStartValue(opacity_);
            fade_->setEndValue(target);
            fade_->start();
        }
        // The size hint depends on the text and the spinner, both of which may just have changed.
        updateGeometry();
        update();
    }
    QString text() const { return text_; }
    double opacity() const { return opacity_; }
    // Measures the last text shown, plus room for the spinner and its gap while it turns.
    // refresh() sizes the chip from this by hand, since the chip is in no layout.
    QSize sizeHint() const override {
        const QFontMetrics fm(AppTextStyles::bodySmall().font());
        const int spin = spinner_ ? M::chipSpinner + Spacing::sm : 0;
        return QSize(fm.horizontalAdvance(text_) + spin + 2 * Spacing::md, fm.height() + 2 * Spacing::sm);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (opacity_ <= 0 || text_.isEmpty()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity_);
        // The half pixel inset centres the outline's pen on pixel centres and keeps the whole line
        // inside the widget; at the bare edge half of it would be cut off.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Palette::border(), Layout::hairline));
        p.setBrush(CutoutPalette::chipFill());
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        double x = Spacing::md;
        if (spinner_) {
            const QRectF square(x, (height() - M::chipSpinner) / 2.0, M::chipSpinner, M::chipSpinner);
            paintSpinner(p, square, turn_->currentValue().toDouble(), CutoutPalette::accent(), 2);
            x += M::chipSpinner + Spacing::sm;
        }
        p.setFont(AppTextStyles::bodySmall().font());
        p.setPen(Palette::textPrimary());
        // The text starts after the spinner, if there is one, and gets the width left up to the
        // right padding. When refresh() has capped the chip's width, the end of a long text falls
        // outside this rectangle.
        p.drawText(QRectF(x, 0, width() - x - Spacing::md, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    // The last text that was not empty, which may already be fading out.
    QString text_;
    bool spinner_ = false;
    double opacity_ = 0;
    // The opacity the fade is heading for, while opacity_ is the one painted now. Keeping them
    // apart lets display() tell a repeated request from a change of direction.
    double target_ = 0;
    QVariantAnimation* fade_;
    QVariantAnimation* turn_;
};

// A round button on the photo: the backdrop's swatch, or an icon.
class RoundButton : public PaintedControl {
public:
    // The face is called on every paint with the full button box, after the round plate is drawn.
    // It should read the state it shows at that moment, so that a plain update() is enough to
    // bring the button up to date.
    RoundButton(std::function<void(QPainter&, const QRectF&)> face, QWidget* parent)
        : PaintedControl(parent), face_(std::move(face)) {
        setFixedSize(M::roundButton, M::roundButton);
    }
    // Gives the button a press-and-hold action: the callback gets true on a left press and false
    // on release. Without one the button only has the tap of its base class.
    void setHeld(std::function<void(bool)> held) { held_ = std::move(held); }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(M::roundButton / 2.0); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::border(), Layout::hairline));
        p.setBrush(CutoutPalette::chipFill());
        p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        face_(p, box);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (held_ && e->button() == Qt::LeftButton) held_(true);
        PaintedControl::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (held_ && e->button() == Qt::LeftButton) held_(false);
        PaintedControl::mouseReleaseEvent(e);
    }
    // Ends the hold if the pointer leaves with no button down, which covers a release that never
    // reached this button. While a button is still pressed the hold goes on, as the release is
    // still to come. The callback can therefore get false without a true before it and must bear
    // that.
    void leaveEvent(QEvent* e) override {
        if (held_ && QApplication::mouseButtons() == Qt::NoButton) held_(false);
        PaintedControl::leaveEvent(e);
    }

private:
    std::function<void(QPainter&, const QRectF&)> face_;
    std::function<void(bool)> held_;
};

// Fills the rounded rectangle with the given backdrop. The clip and the shift of origin are undone
// by the restore, so the caller can go on to draw its ring in its own coordinates.
void paintBackdropSwatch(QPainter& p, const QRectF& r, Zemin backdrop, double radius) {
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(r, radius, radius);
    p.setClipPath(clip);
    switch (backdrop) {
    case Zemin::dama:
        // The checkerboard painter takes only a size and draws from the origin, so the origin is
        // moved to the swatch's corner first.
        p.translate(r.topLeft());
        CheckerboardPainter{}.paint(p, r.size());
        break;
    case Zemin::beyaz: p.fillRect(r, Qt::white); break;
    case Zemin::siyah: p.fillRect(r, Qt::black); break;
    }
    p.restore();
}

// A backdrop as a round swatch filling the circle; a hairline ring keeps the white and black
// swatches visible on either theme.
struct BackdropSwatch {
    Zemin backdrop;
    void paint(QPainter& p, const QRectF& circle) const {
        paintBackdropSwatch(p, circle, backdrop, circle.width() / 2);
        p.setPen(QPen(Palette::swatchRing.forMode(isDark()), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// The zoom badge: a fit icon and the zoom in percent; a click fits the photo again.
class ZoomBadge : public PaintedControl {
public:
    explicit ZoomBadge(QWidget* parent) : PaintedControl(parent) {}
    // Resizes the badge to its text, so its width changes with the number of digits. refresh()
    // sets the text before placing the badge, because the position is worked out from the right
    // edge and the new width.
    void setText(const QString& text) {
        text_ = text;
        const QFontMetrics fm(AppTextStyles::labelMedium().font());
        setFixedSize(fm.horizontalAdvance(text_) + IconSize::sm + Spacing::xs + 2 * Spacing::md,
                     IconSize::sm + 2 * Spacing::sm);
        update();
    }
    QString text() const { return text_; }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(height() / 2.0); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::border(), Layout::hairline));
        p.setBrush(CutoutPalette::chipFill());
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), box.height() / 2, box.height() / 2);
        const QRectF icon(box.left() + Spacing::md, box.center().y() - IconSize::sm / 2.0, IconSize::sm, IconSize::sm);
        AppIcons::paint(p, icon, QStringLiteral("fit_screen"), Palette::textPrimary());
        p.setFont(AppTextStyles::labelMedium().font());
        p.setPen(Palette::textPrimary());
        p.drawText(box.adjusted(Spacing::md + IconSize::sm + Spacing::xs, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   text_);
    }

private:
    QString text_;
};

// One segment of the tool selector.
class ToolSegment : public PaintedControl {
public:
    // The segment keeps no choice of its own: a tap goes to the callback, and the look changes
    // only when setState() is called with the result.
    ToolSegment(QString label, QString icon, std::function<void()> onTap, QWidget* parent)
        : PaintedControl(parent), label_(std::move(label)), icon_(std::move(icon)) {
        setOnTap(std::move(onTap));
        // This is only the starting height; fitHeight() replaces it once the segment has a width
        // and the label's line count is known.
        setMinimumHeight(M::segmentMinHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        turn_ = Motion::spinnerTurn(this);
        choose_ = new QVariantAnimation(this);
        choose_->setDuration(M::segmentMs);
        connect(choose_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            chosenness_ = v.toDouble();
            update();
        });
    }
    // Safe to repeat with the same values: the colour fade and the spinner react only to a change,
    // so frequent refreshes do not restart them.
    void setState(bool chosen, bool spinner) {
        if (chosen != chosen_) {
            chosen_ = chosen;
            choose_->stop();
            // The fade starts from the blend on screen, so quick switching between tools reverses
            // smoothly instead of flashing.
            choose_->setStartValue(chosenness_);
            choose_->setEndValue(chosen ? 1.0 : 0.0);
            if (isVisible()) {
                choose_->start();
            } else {
                // A segment that is not visible takes its final look at once, so it does not play
                // a late fade when its row or the rebuilt body appears.
                chosenness_ = chosen ? 1 : 0;
            }
        }
        if (spinner != spinner_) {
            spinner_ = spinner;
            if (spinner)
                turn_->start();
            else
                turn_->stop();
            // The spinner takes width from the label, which may then need another line, so the
            // height is worked out again.
            fitHeight();
        }
        update();
    }
    bool chosen() const { return chosen_; }
    bool spinning() const { return spinner_; }
    // The width is only a starting point, as the row stretches its segments equally. The height
    // repeats the minimum set by fitHeight(), so the layout follows the wrapped label.
    QSize sizeHint() const override { return QSize(120, minimumHeight()); }

protected:
    // The width comes from the row; the height follows the lines the label needs there.
    void resizeEvent(QResizeEvent* e) override {
        PaintedControl::resizeEvent(e);
        fitHeight();
    }
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::control); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
        // The accent gradient fades in over the plain segment as it is chosen.
        p.setPen(QPen(Palette::border(), Layout::hairline));
        p.setBrush(Palette::raised());
        p.drawRoundedRect(r, Radius::control, Radius::control);
        // The gradient is painted over the plain segment at the strength of the blend: at 0.25 it
        // shows at a quarter opacity, and at 0 it is skipped.
        if (chosenness_ > 0) {
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, Palette::primary());
            g.setColorAt(1, Palette::primaryLight());
            p.save();
            p.setOpacity(chosenness_);
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(r, Radius::control, Radius::control);
            p.restore();
        }
        // Icon, text and spinner share one colour, blended in step with the gradient, so the
        // content stays matched to the fill during the fade.
        const QColor content = lerpColor(Palette::textPrimary(), Palette::onAccent(), chosenness_);
        const QFont font = AppTextStyles::labelMedium().font();
        const QFontMetricsF fm(font);
        const double spin = spinner_ ? M::segmentSpinner + Spacing::xs : 0;
        // Wraps the label with the same spinner flag that fitHeight() uses. The two must agree, or
        // the lines drawn here would not fit the height reserved for them.
        const WrappedText text = toolSegmentLabel(label_, box.width(), spinner_);
        double textWidth = 0;
        for (const QString& line : text.lines) textWidth = std::max(textWidth, fm.horizontalAdvance(line));
        // Icon, text and spinner are centred as one group, using the widest line as the text's
        // width. A spinner that appears therefore shifts the icon and label to the left by half of
        // its own room.
        const double total = IconSize::md + Spacing::xs + textWidth + spin;
        double x = r.center().x() - total / 2;
        AppIcons::paint(p, QRectF(x, r.center().y() - IconSize::md / 2.0, IconSize::md, IconSize::md), icon_, content);
        x += IconSize::md + Spacing::xs;
        p.setFont(font);
        p.setPen(content);
        double y = r.center().y() - text.height() / 2;
        for (const QString& line : text.lines) {
            // The extra pixel of width is slack for rounding in the measured line width, so the
            // last letter is not clipped.
            p.drawText(QRectF(x, y, textWidth + 1, text.lineHeight), Qt::AlignVCenter | Qt::AlignLeft, line);
            y += text.lineHeight;
        }
        if (spinner_) {
            paintSpinner(p,
                         QRectF(x + textWidth + Spacing::xs, r.center().y() - M::segmentSpinner / 2.0,
                                M::segmentSpinner, M::segmentSpinner),
                         turn_->currentValue().toDouble(), content, 1.5);
        }
    }

private:
    // Sets the minimum height only when it really differs. Changing it makes the layout run again
    // and may bring another resizeEvent(), so the check lets that exchange settle.
    void fitHeight() {
        const int height = toolSegmentHeight(label_, width(), spinner_);
        if (height != minimumHeight()) setMinimumHeight(height);
    }

    QString label_;
    QString icon_;
    bool chosen_ = false;
    // The blend between the plain look (0) and the chosen look (1). It trails chosen_ while the
    // fade runs.
    double chosenness_ = 0;
    bool spinner_ = false;
    QVariantAnimation* turn_;
    QVariantAnimation* choose_;
};

// A backdrop swatch of the side panel.
class Swatch : public PaintedControl {
public:
    Swatch(Zemin backdrop, std::function<void()> onTap, QWidget* parent) : PaintedControl(parent), backdrop_(backdrop) {
        setOnTap(std::move(onTap));
        setFixedSize(M::swatch, M::swatch);
    }
    void setChosen(bool on) {
        chosen_ = on;
        update();
    }
    bool chosen() const { return chosen_; }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::card); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        paintBackdropSwatch(p, box, backdrop_, Radius::card);
        // The ring is moved inwards by half its width, so all of it lies inside the box: a chosen
        // swatch has a 2 px ring inset by 1 px.
        const double width = chosen_ ? 2 : Layout::hairline;
        p.setPen(QPen(chosen_ ? CutoutPalette::accent() : Palette::border(), width));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2), Radius::card, Radius::card);
    }

private:
    Zemin backdrop_;
    bool chosen_ = false;
};

// The brush-size slider: 8 .. 96 without steps, with its drag start and end told.
class BrushSlider : public QWidget {
public:
    // Both callbacks are called without a check, so neither may be empty.
    BrushSlider(std::function<void(double)> onValue, std::function<void(bool)> onDrag, QWidget* parent)
        : QWidget(parent), onValue_(std::move(onValue)), onDrag_(std::move(onDrag)) {
        setFixedHeight(M::sliderHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    // Shows a value without calling onValue_. That lets refresh() write the screen's brush size
    // back while the user is dragging, without starting a loop.
    void setValue(double v) {
        value_ = v;
        update();
    }
    double value() const { return value_; }

protected:
    // Turns a pointer position into a brush size. The thumb's centre travels from half a thumb
    // inside the left edge to half a thumb inside the right one. With 100 px of travel, a point 25
    // px along gives 8 + 0.25 * 88 = 30. Positions beyond either end are clamped to 8 or 96.
    double valueAt(double x) const {
        const double left = M::sliderThumb / 2.0;
        // The floor of 1 px prevents a division by zero when the slider is no wider than its
        // thumb, as can happen before it is laid out.
        const double span = std::max(1.0, width() - double(M::sliderThumb));
        return std::clamp(M::brushMin + (x - left) / span * (M::brushMax - M::brushMin), M::brushMin, M::brushMax);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double left = M::sliderThumb / 2.0;
        const double span = width() - double(M::sliderThumb);
        const double y = height() / 2.0;
        // The reverse of valueAt(): a size of 52 is (52 - 8) / 88 = 0.5 of the way, so the thumb
        // sits in the middle of the track.
        const double at = left + (value_ - M::brushMin) / (M::brushMax - M::brushMin) * span;
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::border());
        p.drawRoundedRect(QRectF(left, y - M::sliderTrack / 2.0, span, M::sliderTrack), 2, 2);
        p.setBrush(CutoutPalette::accent());
        p.drawRoundedRect(QRectF(left, y - M::sliderTrack / 2.0, at - left, M::sliderTrack), 2, 2);
        p.drawEllipse(QPointF(at, y), M::sliderThumb / 2.0, M::sliderThumb / 2.0);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        // The drag is announced before the first value, so the screen already knows the size is
        // being adjusted when that value arrives. A plain click on the track thus sets the size as
        // well.
        onDrag_(true);
        onValue_(valueAt(e->position().x()));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) onValue_(valueAt(e->position().x()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) onDrag_(false);
    }

private:
    std::function<void(double)> onValue_;
    std::function<void(bool)> onDrag_;
    double value_ = M::brushStart;
};

// The dot after the slider: 6 px at the smallest brush, 28 px at the largest.
class BrushDot : public QWidget {
public:
    explicit BrushDot(QWidget* parent) : QWidget(parent) { setFixedSize(M::brushDotMax, M::brushDotMax); }
    // Maps the brush range linearly onto the dot's range, at 22 / 88 = 0.25 px for each unit of
    // brush size. A brush of 52 gives 44 * 0.25 + 6 = 17 px. The dot is an indication of size, not
    // the size of the stroke.
    void setBrush(double size) {
        diameter_ =
            (size - M::brushMin) * (M::brushDotMax - M::brushDotMin) / (M::brushMax - M::brushMin) + M::brushDotMin;
        update();
    }
    double diameter() const { return diameter_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::textPrimary());
        p.drawEllipse(QPointF(width() / 2.0, height() / 2.0), diameter_ / 2, diameter_ / 2);
    }

private:
    double diameter_ = M::brushDotMin;
};

}  // namespace cutout_parts

using namespace cutout_parts;

// The drawing surface: hands every pointer, wheel and gesture to the screen and paints
// with the screen's current values; without a canvas it shows the photo faintly.
class CutoutCanvasArea : public QWidget {
public:
    // The area reads the canvas and the painter inputs from the screen whenever it paints, so the
    // screen must outlive it. It stores no copy of the mask or of the zoom.
    CutoutCanvasArea(CutoutEditorScreen* screen, const QByteArray& photo, QWidget* parent)
        : QWidget(parent), screen_(screen) {
        // Without this attribute touches would reach the widget only as synthesized mouse events,
        // which the mouse handlers below ignore.
        setAttribute(Qt::WA_AcceptTouchEvents);
        // Moves with no button pressed are delivered only with tracking on; they feed
        // pointerHover().
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::BlankCursor);  // the brush ring stands for the pointer
        // Decoded at a limited width, as this picture serves only the loading view and need not be
        // held at full size.
        loadingPhoto_ = decodePhotoAtMost(photo, M::loadingDecodeWidth);
        fade_ = new QVariantAnimation(this);
        fade_->setDuration(M::fadeMs);
        fade_->setStartValue(0.0);
        fade_->setEndValue(1.0);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
        if (screen_->canvas()) shown_ = true;  // rebuilt over a canvas: no fade
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool ready = screen_->canvas() != nullptr;
        // The first paint that finds a canvas starts the cross-fade, so nobody has to tell this
        // widget that the canvas is ready. The flag keeps later paints from starting it again.
        if (ready && !shown_) {
            shown_ = true;
            fade_->start();
        }
        // The loading view gives way to the canvas in a cross-fade.
        const double canvasOpacity = !ready                                          ? 0
                                     : fade_->state() == QAbstractAnimation::Running ? fade_->currentValue().toDouble()
                                                                                     : 1;
        if (canvasOpacity < 1 && !loadingPhoto_.isNull()) {
            const QRectF room =
                QRectF(rect()).adjusted(M::loadingPadding, M::loadingPadding, -M::loadingPadding, -M::loadingPadding);
            // Fits the photo into the padded room with its proportions kept, then centres it: a
            // 400 x 200 picture in a 300 x 300 room is drawn at 300 x 150.
            QSizeF fitted = QSizeF(loadingPhoto_.size()).scaled(room.size(), Qt::KeepAspectRatio);
            const QRectF target(room.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
            p.save();
            p.setOpacity(M::loadingOpacity * (1 - canvasOpacity));
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, loadingPhoto_);
            p.restore();
        }
        if (ready) {
            p.setOpacity(canvasOpacity);
            CutoutMaskPainter(screen_->painterInputs()).paint(p, QSizeF(size()));
        }
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        // The canvas is fitted to this widget's size, not to the window's, so every resize has to
        // be passed on.
        screen_->layoutCanvas(QSizeF(size()));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->source() != Qt::MouseEventNotSynthesized) return;  // touches come as touch events
        // The last argument tells whether this is the left button; a press of another button is
        // passed on too, with false.
        screen_->pointerDown(kMouse, e->position(), CutoutEditorScreen::PointerKind::mouse,
                             e->button() == Qt::LeftButton);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->source() != Qt::MouseEventNotSynthesized) return;
        // A move without a button only places the pointer, while one with a button continues the
        // press that pointerDown() began.
        if (e->buttons() == Qt::NoButton)
            screen_->pointerHover(e->position());
        else
            screen_->pointerMove(kMouse, e->position());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->source() != Qt::MouseEventNotSynthesized) return;
        screen_->pointerUp(kMouse);
        // The hover position is sent again after the release, as the moves during the drag went to
        // pointerMove() instead.
        screen_->pointerHover(e->position());
    }
    void leaveEvent(QEvent* e) override {
        screen_->pointerExit();
        QWidget::leaveEvent(e);
    }
    void wheelEvent(QWheelEvent* e) override {
        e->accept();  // nothing behind the canvas scrolls
        // A notch of the wheel counts as 50 px of scrolling.
        const double dy = !e->pixelDelta().isNull() ? -e->pixelDelta().y() : -e->angleDelta().y() / 120.0 * 50;
        if (dy != 0) screen_->wheelZoom(e->position(), dy);
    }
    bool event(QEvent* e) override {
        switch (e->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            auto* t = static_cast<QTouchEvent*>(e);
            const bool cancel = e->type() == QEvent::TouchCancel;
            // One touch event carries several fingers, each with its own state, so each is passed
            // on under its own id. A finger that did not move matches no case and sends nothing.
            for (const QEventPoint& pt : t->points()) {
                const int id = pt.id();
                if (cancel) {
                    // A cancelled touch lifts every finger with the flag set, so the screen can
                    // tell it from an ordinary release.
                    screen_->pointerUp(id, true);
                    continue;
                }
                switch (pt.state()) {
                case QEventPoint::Pressed:
                    screen_->pointerDown(id, pt.position(), CutoutEditorScreen::PointerKind::touch, true);
                    break;
                case QEventPoint::Updated: screen_->pointerMove(id, pt.position()); break;
                case QEventPoint::Released: screen_->pointerUp(id); break;
                default: break;
                }
            }
            // Qt sends the later updates of a touch only to a widget that accepted its beginning,
            // so the event is accepted here.
            e->accept();
            return true;
        }
        case QEvent::NativeGesture: {
            auto* g = static_cast<QNativeGestureEvent*>(e);
            if (g->gestureType() == Qt::BeginNativeGesture) {
                // The totals belong to one gesture and start afresh with it; otherwise a new pinch
                // would carry on from the zoom of the last.
                trackpadScale_ = 1;
                trackpadPan_ = QPointF();
                screen_->trackpadStart(g->position());
            } else if (g->gestureType() == Qt::ZoomNativeGesture) {
                // Each zoom event reports only its own small change, so the changes are multiplied
                // up: two steps of 0.1 give 1.1 * 1.1 = 1.21. The screen gets the totals since the
                // gesture began, not the steps.
                trackpadScale_ *= 1 + g->value();
                screen_->trackpadUpdate(trackpadScale_, trackpadPan_);
            } else if (g->gestureType() == Qt::PanNativeGesture) {
                trackpadPan_ += g->delta();
                screen_->trackpadUpdate(trackpadScale_, trackpadPan_);
            }
            return true;
        }
        default: return QWidget::event(e);
        }
    }

private:
    // The mouse's pointer id, negative to set it apart from the ids of touch points, which go to
    // the same screen methods.
    static constexpr int kMouse = -1;
    CutoutEditorScreen* screen_;
    QImage loadingPhoto_;
    QVariantAnimation* fade_;
    bool shown_ = false;
    double trackpadScale_ = 1;
    QPointF trackpadPan_;
};

// ---- layout ----

void CutoutEditorScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Rebuilds only when the width crosses between the wide and narrow layouts; any other resize
    // is left to the layouts. Before the first build builtWide_ is empty and nothing happens.
    if (builtWide_ && *builtWide_ != isWide()) rebuilder_->rebuild();
}

// Creates all the widgets, then arranges them for the wide or the narrow form. It may run many
// times on the same screen: the editing state lives in the screen, so the new widgets get their
// values from refresh().
QWidget* CutoutEditorScreen::buildBody() {
    const bool wide = isWide();
    builtWide_ = wide;
    Parts& ps = *parts_;
    // Clears the pointers to the previous body's widgets first. Parts that exist in just one
    // layout, such as the backdrop button or the swatches, must read as absent in the other.
    ps = Parts{};

    auto* body = new QWidget;
    body->setFocusPolicy(Qt::StrongFocus);

    // The canvas card with its overlays.
    auto* card = new CardFrame(Palette::surface, Palette::border, M::cardRadius, body);
    card->setObjectName(QStringLiteral("cutoutCanvasCard"));
    auto* cardLayout = new QVBoxLayout(card);
    // The margin of one hairline keeps the drawing surface off the card's border.
    cardLayout->setContentsMargins(Layout::hairline, Layout::hairline, Layout::hairline, Layout::hairline);
    auto* area = new CutoutCanvasArea(this, photo_, card);
    area->setObjectName(QStringLiteral("cutoutCanvas"));
    cardLayout->addWidget(area);
    ps.card = card;
    ps.area = area;

    // The loading chip, status, zoom badge and round buttons are children of the drawing surface
    // but in no layout. refresh() places them by hand, so they float over the picture.
    auto* loading = new CardFrame(CutoutPalette::chipFill, Palette::border, Radius::panel, area);
    loading->setObjectName(QStringLiteral("cutoutLoading"));
    auto* lh = new QHBoxLayout(loading);
    lh->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
    lh->setSpacing(Spacing::sm);
    lh->addWidget(new SpinnerView(M::loadingSpinner, 2, loading));
    lh->addWidget(new AppText(tx("bg_cutout.working"), AppTextStyles::labelMedium(), 1, loading));
    ps.loadingChip = loading;

    ps.status = new StatusChip(area);
    ps.status->setObjectName(QStringLiteral("cutoutStatus"));
    ps.zoom = new ZoomBadge(area);
    ps.zoom->setObjectName(QStringLiteral("cutoutZoom"));
    ps.zoom->setOnTap([this] { fitToCanvas(); });
    // The wide layout offers all backdrops as swatches in its side panel; the narrow one has this
    // single button, which steps through them.
    if (!wide) {
        ps.backdropButton = new RoundButton(
            [this](QPainter& p, const QRectF& box) {
                // The swatch reads backdrop_ when painted, so refresh() only has to repaint the
                // button after a change.
                BackdropSwatch{backdrop_}.paint(p, box.adjusted(Spacing::md, Spacing::md, -Spacing::md, -Spacing::md));
            },
            area);
        ps.backdropButton->setObjectName(QStringLiteral("cutoutBackdrop"));
        ps.backdropButton->setOnTap([this] { cycleBackdrop(); });
    }
    ps.compare = new RoundButton(
        [this](QPainter& p, const QRectF& box) {
            const QRectF icon(box.center() - QPointF(IconSize::lg / 2.0, IconSize::lg / 2.0),
                              QSizeF(IconSize::lg, IconSize::lg));
            AppIcons::paint(p, icon, QStringLiteral("compare"),
                            showOriginal_ ? CutoutPalette::accent() : Palette::textPrimary());
        },
        area);
    ps.compare->setObjectName(QStringLiteral("cutoutCompare"));
    // The tap does nothing because the work is done by the hold callback: the original shows while
    // the button is pressed and goes away on release.
    ps.compare->setOnTap([] {});
    ps.compare->setHeld([this](bool on) { setShowOriginal(on); });

    // The tool selector.
    auto* tools = new QWidget(body);
    auto* tv = new QVBoxLayout(tools);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(Spacing::sm);
    // Builds one row of equally wide segments and adds them to ps.segments, so refresh() updates
    // the tools of both rows in a single loop.
    const auto segmentRow = [&](QList<std::tuple<Arac, QString, QString>> items) {
        auto* row = new QWidget(tools);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(Spacing::sm);
        for (const auto& [tool, label, icon] : items) {
            auto* seg = new ToolSegment(
                label, icon, [this, tool = tool] { chooseTool(tool); }, row);
            seg->setObjectName(QStringLiteral("cutoutTool_") + memberName(tool));
            h->addWidget(seg, 1);
            ps.segments.append({tool, seg});
        }
        tv->addWidget(row);
        return row;
    };
    segmentRow({{Arac::sil, tx("bg_cutout.erase"), QStringLiteral("remove_circle_outline")},
                {Arac::getir, tx("bg_cutout.restore"), QStringLiteral("add_circle_outline")}});
    // Shown while point segmentation can be used.
    ps.smartRow = segmentRow({{Arac::akilliSil, tx("bg_cutout.smart"), QStringLiteral("remove_circle_outline")},
                              {Arac::akilliGetir, tx("bg_cutout.smart"), QStringLiteral("add_circle_outline")}});

    // The brush-size row.
    auto* sizeRow = new QWidget(body);
    auto* sh = new QHBoxLayout(sizeRow);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(Spacing::md);
    sh->addWidget(new IconView(QStringLiteral("brush"), IconSize::lg, Palette::textSecondary, sizeRow));
    // The slider reports both its value and the start and end of a drag; the screen holds the
    // brush size and hands it back to the slider and the dot in refresh().
    ps.slider =
        new BrushSlider([this](double v) { setBrushSize(v); }, [this](bool on) { setAdjustingSize(on); }, sizeRow);
    ps.slider->setObjectName(QStringLiteral("cutoutBrushSlider"));
    sh->addWidget(ps.slider, 1);
    ps.dot = new BrushDot(sizeRow);
    sh->addWidget(ps.dot);

    // The buttons get no parent here because their place depends on the layout: the side panel
    // when wide, the scaffold's action area when narrow.
    const auto iconButton = [](const QString& icon, std::function<void()> act, const QString& name) {
        auto* b = new IconButtonBox(icon, IconSize::lg, Palette::textPrimary, clearRole(), Radius::control, Spacing::sm,
                                    std::move(act));
        b->setObjectName(name);
        return b;
    };
    ps.undo = iconButton(
        QStringLiteral("undo"), [this] { undo(); }, QStringLiteral("cutoutUndo"));
    ps.redo = iconButton(
        QStringLiteral("redo"), [this] { redo(); }, QStringLiteral("cutoutRedo"));
    // Reset and Done start without an action; refresh() attaches one as soon as it is allowed.
    ps.reset = new AppButton(tx("bg_cutout.reset"), {}, ButtonVariant::ghost, ButtonSize::small);
    ps.reset->setIcon(QStringLiteral("restart_alt"));
    ps.reset->setObjectName(QStringLiteral("cutoutReset"));
    ps.done = new AppButton(tx("common.done"), {}, ButtonVariant::primary, ButtonSize::medium);
    ps.done->setIcon(QStringLiteral("check"));
    ps.done->setObjectName(QStringLiteral("cutoutDone"));

    if (wide) {
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
        row->setSpacing(Spacing::lg);
        row->addWidget(card, 1);
        auto* panel = new QWidget(body);
        panel->setObjectName(QStringLiteral("cutoutSidePanel"));
        panel->setFixedWidth(M::sidePanelWidth);
        auto* pv = new QVBoxLayout(panel);
        pv->setContentsMargins(0, 0, 0, 0);
        pv->setSpacing(0);
        auto* scrolled = new QWidget;
        auto* sv = new QVBoxLayout(scrolled);
        sv->setContentsMargins(0, 0, 0, 0);
        sv->setSpacing(0);
        const auto label = [&](const char* key) {
            auto* t = new AppText(tx(key), AppTextStyles::labelMedium(), 1, scrolled);
            sv->addWidget(t);
            sv->addSpacing(Spacing::sm);
        };
        label("bg_cutout.brush");
        // The tools and the size row were made under the body before the layout was chosen, so
        // they move into their real container here.
        tools->setParent(scrolled);
        sv->addWidget(tools);
        sv->addSpacing(Spacing::xxl);
        label("bg_cutout.brush_size");
        sizeRow->setParent(scrolled);
        sv->addWidget(sizeRow);
        sv->addSpacing(Spacing::lg);
        label("bg_cutout.backdrop");
        auto* swatches = new QWidget(scrolled);
        auto* swh = new QHBoxLayout(swatches);
        swh->setContentsMargins(0, 0, 0, 0);
        swh->setSpacing(Spacing::sm);
        for (Zemin z : {Zemin::dama, Zemin::beyaz, Zemin::siyah}) {
            auto* s = new Swatch(
                z, [this, z] { setBackdrop(z); }, swatches);
            s->setObjectName(QStringLiteral("cutoutSwatch_") + memberName(z));
            swh->addWidget(s);
            ps.swatches.append({z, s});
        }
        swh->addStretch(1);
        sv->addWidget(swatches);
        sv->addSpacing(Spacing::xxl);
        auto* history = new QHBoxLayout;
        history->setSpacing(Spacing::sm);
        history->addWidget(ps.undo);
        history->addWidget(ps.redo);
        history->addStretch(1);
        history->addWidget(ps.reset);
        sv->addLayout(history);
        sv->addStretch(1);
        // Only the tools scroll. The shortcuts text and the buttons are added to the panel below
        // the scroll area, so they stay in view in a low window.
        auto* scroll = new AppScrollArea(scrolled, Qt::Vertical, panel);
        pv->addWidget(scroll, 1);
        pv->addSpacing(Spacing::md);
        auto* shortcuts = new AppText(tx("bg_cutout.shortcuts"), AppTextStyles::caption(), 0, panel);
        shortcuts->setObjectName(QStringLiteral("cutoutShortcuts"));
        pv->addWidget(shortcuts);
        pv->addSpacing(Spacing::md);
        auto* actions = new QHBoxLayout;
        actions->setSpacing(Spacing::md);
        // Only the wide layout has its own Cancel button, so ps.cancel stays unset in the narrow
        // one.
        ps.cancel = new AppButton(
            tx("common.cancel"), [this] { leave(); }, ButtonVariant::outline, ButtonSize::medium);
        ps.cancel->setObjectName(QStringLiteral("cutoutCancel"));
        ps.cancel->setFullWidth(true);
        ps.done->setFullWidth(true);
        actions->addWidget(ps.cancel, 1);
        actions->addWidget(ps.done, 1);
        pv->addLayout(actions);
        row->addWidget(panel);
        // Empties the scaffold's action area, since undo and redo sit in the side panel here and a
        // narrow build may have placed its buttons there.
        scaffold_->setActions({});
    } else {
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
        column->setSpacing(Spacing::md);
        column->addWidget(card, 1);
        auto* bar = new QWidget(body);
        bar->setObjectName(QStringLiteral("cutoutToolBar"));
        auto* bv = new QVBoxLayout(bar);
        bv->setContentsMargins(0, 0, 0, 0);
        bv->setSpacing(0);
        tools->setParent(bar);
        bv->addWidget(tools);
        bv->addSpacing(Spacing::sm);
        sizeRow->setParent(bar);
        bv->addWidget(sizeRow);
        auto* actions = new QHBoxLayout;
        actions->addWidget(ps.reset);
        actions->addStretch(1);
        actions->addWidget(ps.done);
        bv->addLayout(actions);
        column->addWidget(bar);
        scaffold_->setActions({ps.undo, ps.redo});
    }
    // The first refresh waits until control returns to the event loop. The body has not yet been
    // handed to the caller, so the area has no final size to place the overlays by.
    QTimer::singleShot(0, this, [this] { refresh(); });
    return body;
}

// Brings every widget in line with the screen's state and places the overlays again. It can be
// called at any time and repeated freely, since the widgets ignore or simply repaint values that
// have not changed.
void CutoutEditorScreen::refresh() {
    Parts& ps = *parts_;
    // Done is the last of the parts assigned in both layouts, so once it is set, the slider, the
    // dot and the overlays used below exist too.
    if (!ps.area || !ps.done || !ps.reset) return;  // still being built
    const bool ready = canvas_ != nullptr;
    ps.loadingChip->setVisible(!ready);
    if (!ready) {
        // The chip is given its natural size before it is centred, because the position is worked
        // out from that size.
        ps.loadingChip->adjustSize();
        ps.loadingChip->move((ps.area->width() - ps.loadingChip->width()) / 2,
                             (ps.area->height() - ps.loadingChip->height()) / 2);
    }
    const QString status = ready ? statusText() : QString();
    if (!status.isEmpty()) lastStatusText_ = status;
    // No spinner is shown while the original is being compared, even if the smart tool is still
    // working.
    ps.status->display(status, smartWorking_ && !showOriginal_);
    ps.status->setVisible(ready);
    const QSize chip = ps.status->sizeHint();
    // A long status is limited to the area's width less an inset on each side, so the chip cannot
    // run over the card's edge.
    const int chipWidth = std::min(chip.width(), ps.area->width() - 2 * M::overlayInset);
    ps.status->setGeometry((ps.area->width() - chipWidth) / 2, M::overlayInset, chipWidth, chip.height());

    // The badge appears only above a certain multiple of the fitted scale, so tiny differences
    // from the fit do not bring it up.
    const bool zoomed = ready && scale_ > fit_ * M::zoomBadgeAbove;
    ps.zoom->setVisible(zoomed);
    if (zoomed) {
        // The percentage is relative to the fitted photo, not to its real pixels: a scale of 1.5
        // with a fit of 0.5 shows 300.
        ps.zoom->setText(SettingsService::instance().formatPercent(QString::number(std::lround(scale_ / fit_ * 100))));
        ps.zoom->move(ps.area->width() - M::overlayInset - ps.zoom->width(),
                      ps.area->height() - M::zoomBadgeBottom - ps.zoom->height());
    }
    ps.compare->setVisible(ready);
    // Shares the right edge with the zoom badge, which has a bottom distance of its own.
    ps.compare->move(ps.area->width() - M::overlayInset - M::roundButton,
                     ps.area->height() - M::overlayInset - M::roundButton);
    // The icon's colour depends on showOriginal_, which the button cannot watch itself, so it is
    // repainted here.
    ps.compare->update();
    if (ps.backdropButton) {
        ps.backdropButton->setVisible(ready);
        ps.backdropButton->move(M::overlayInset, ps.area->height() - M::overlayInset - M::roundButton);
        ps.backdropButton->update();
    }

    for (const auto& [tool, seg] : ps.segments)
        seg->setState(tool == tool_, isSmart(tool) && sam_ == SamDurum::hazirlaniyor);
    if (ps.smartRow) ps.smartRow->setVisible(smartAvailable_);
    ps.slider->setValue(brushSize_);
    ps.dot->setBrush(brushSize_);
    for (const auto& [z, s] : ps.swatches) s->setChosen(z == backdrop_);

    // Sets the button's inactive state and its icon colour together, so that it also looks
    // unavailable.
    const auto enable = [](IconButtonBox* b, bool on) {
        if (!b) return;
        b->setInactive(!on);
        b->setIcon(b->icon(), on ? Palette::textPrimary : Palette::disabledText);
    };
    // The check for a canvas comes first, as canvas_ is null until loading has finished; the same
    // holds for redo and reset.
    enable(ps.undo, ready && canvas_->canUndo());
    enable(ps.redo, ready && canvas_->canRedo());
    // When there is nothing to reset, or no canvas yet, the button gets an empty function in place
    // of an action.
    ps.reset->setOnPressed(ready && canvas_->canReset() ? std::function<void()>([this] { reset(); }) : nullptr);
    ps.done->setOnPressed(ready ? std::function<void()>([this] { done(); }) : nullptr);
    ps.done->setLoading(busy_);
    repaintCanvas();
    // Sent last, so a listener that looks at the widgets finds them already up to date.
    emit stateChanged();
}

}  // namespace qw
