#include "ui/signature_pad.h"

#include "ui/app_button.h"
#include "ui/app_icons.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/style/component_styles.h"
#include "ui/style/document_metrics.h"
#include "ui/style/document_palette.h"
#include "ui/style/palette.h"
#include "ui/ui_text.h"

#include <QBuffer>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <memory>

#include <QCoroFuture>
#include <QCoroSignal>
#include <QLabel>

namespace qw {

namespace DM = DocumentMetrics;

void SignatureController::clear() {
    points_.clear();
    emit changed();
}

void SignatureController::beginStroke(QPointF at, double pressure) {
    if (disabled_) return;
    points_.append({at, true, pressure});
    emit changed();
}

void SignatureController::extendStroke(QPointF to, double pressure) {
    if (disabled_ || points_.isEmpty()) return;
    points_.append({to, false, pressure});
    emit changed();
}

void paintSignatureStrokes(QPainter& p, const QList<SignaturePoint>& points) {
    QPen pen(DocumentPalette::ink(), DM::penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const auto drawStroke = [&](qsizetype from, qsizetype to) {
        if (to - from == 1) {
            // A tap: a round dot of the pen width (a zero-length line draws nothing everywhere).
            p.setPen(Qt::NoPen);
            p.setBrush(DocumentPalette::ink());
            const double r = DM::penWidth / 2;
            p.drawEllipse(points[from].position, r, r);
            p.setBrush(Qt::NoBrush);
            p.setPen(pen);
            return;
        }
        QPainterPath path(points[from].position);
        for (qsizetype i = from + 1; i < to; ++i) path.lineTo(points[i].position);
        p.drawPath(path);
    };
    qsizetype start = 0;
    for (qsizetype i = 1; i <= points.size(); ++i) {
        if (i == points.size() || points[i].strokeStart) {
            if (start < i) drawStroke(start, i);
            start = i;
        }
    }
    p.restore();
}

std::optional<QImage> SignatureController::renderImage(const QList<SignaturePoint>& points) {
    if (points.isEmpty()) return std::nullopt;
    double minX = points.first().position.x(), maxX = minX;
    double minY = points.first().position.y(), maxY = minY;
    for (const SignaturePoint& pt : points) {
        minX = std::min(minX, pt.position.x());
        maxX = std::max(maxX, pt.position.x());
        minY = std::min(minY, pt.position.y());
        maxY = std::max(maxY, pt.position.y());
    }
    const int w = int(std::trunc(maxX - minX + 2 * DM::exportMargin));
    const int h = int(std::trunc(maxY - minY + 2 * DM::exportMargin));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(DocumentPalette::paper());
    QPainter p(&image);
    p.translate(DM::exportMargin - minX, DM::exportMargin - minY);
    paintSignatureStrokes(p, points);
    return image;
}

std::optional<QImage> SignatureController::toImage() const { return renderImage(points_); }

std::optional<QByteArray> SignatureController::toPngBytes() const {
    const std::optional<QImage> image = toImage();
    if (!image) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image->save(&buffer, "PNG")) return std::nullopt;
    return bytes;
}

SignaturePad::SignaturePad(SignatureController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    connect(controller_, &SignatureController::changed, this, qOverload<>(&QWidget::update));
}

void SignaturePad::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), DocumentPalette::paper());
    paintSignatureStrokes(p, controller_->points());
}

void SignaturePad::press(QPointF at) {
    drawing_ = true;
    controller_->beginStroke(at);
}

void SignaturePad::move(QPointF to) {
    if (drawing_) controller_->extendStroke(to);
}

void SignaturePad::mousePressEvent(QMouseEvent* e) {
    // Pen and touch input arrive through their own events; their mouse copies are dropped.
    if (e->source() != Qt::MouseEventNotSynthesized || e->button() != Qt::LeftButton) return;
    press(e->position());
}

void SignaturePad::mouseMoveEvent(QMouseEvent* e) {
    if (e->source() != Qt::MouseEventNotSynthesized) return;
    move(e->position());
}

void SignaturePad::mouseReleaseEvent(QMouseEvent* e) {
    if (e->source() != Qt::MouseEventNotSynthesized) return;
    drawing_ = false;
}

// The pen's pressure is not used: every stroke has the pen width.
void SignaturePad::tabletEvent(QTabletEvent* e) {
    switch (e->type()) {
    case QEvent::TabletPress: press(e->position()); break;
    case QEvent::TabletMove: move(e->position()); break;
    case QEvent::TabletRelease: drawing_ = false; break;
    default: break;
    }
    e->accept();
}

bool SignaturePad::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(e);
        if (touch->points().isEmpty()) break;
        const QEventPoint& point = touch->points().first();
        if (e->type() == QEvent::TouchBegin)
            press(point.position());
        else if (e->type() == QEvent::TouchUpdate)
            move(point.position());
        else
            drawing_ = false;
        e->accept();
        return true;
    }
    case QEvent::TouchCancel:
        drawing_ = false;
        e->accept();
        return true;
    default: break;
    }
    return QWidget::event(e);
}

namespace {
// The line a customer signs on, with its caption; shown only while the pad is empty and
// transparent to the pointer.
QWidget* makeSignLine(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(DM::signLineGap);
    auto* line = new QWidget(box);
    line->setFixedHeight(Layout::hairline);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, DocumentPalette::signLine());
    line->setPalette(pal);
    col->addWidget(line);
    TextStyle caption = AppTextStyles::caption();
    caption.color = DocumentPalette::signHint();
    auto* text = new AppText(uiText(QStringLiteral("jobs.sign_here")), caption, 1, box);
    text->setAlignment(Qt::AlignHCenter);
    col->addWidget(text, 0, Qt::AlignHCenter);
    return box;
}

// The pad's white box: a 1 px border, rounded and clipped; the sign line sits over the pad.
class PadFrame : public QWidget {
public:
    PadFrame(SignaturePad* pad, QWidget* signLine, QWidget* parent) : QWidget(parent), pad_(pad), signLine_(signLine) {
        pad_->setParent(this);
        signLine_->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int b = Layout::hairline;
        pad_->setGeometry(rect().adjusted(b, b, -b, -b));
        updateMask();
        const int w = std::max(0, width() - 2 * DM::signLineSide);
        const int h = signLine_->sizeHint().height();
        signLine_->setGeometry(DM::signLineSide, height() - DM::signLineBottom - h, w, h);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Palette::border(), Layout::hairline));
        p.setBrush(DocumentPalette::paper());
        p.drawRoundedRect(box, Radius::card, Radius::card);
    }
    // The pad's square corners would cover the rounded border: clip the pad to it.
    void updateMask() {
        QPainterPath path;
        const QRectF inner(0, 0, pad_->width(), pad_->height());
        const double r = std::max(0, Radius::card - Layout::hairline);
        path.addRoundedRect(inner, r, r);
        pad_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

private:
    SignaturePad* pad_;
    QWidget* signLine_;
};
}  // namespace

SignaturePadDialog::SignaturePadDialog(QWidget* parent) : OverlayEntry(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    controller_ = new SignatureController(this);

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("signaturePanel"));
    auto* col = new QVBoxLayout(panel_);
    col->setContentsMargins(DM::dialogPadding, DM::dialogPadding, DM::dialogPadding, DM::dialogPadding);
    col->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    auto* icon = new QLabel(panel_);
    icon->setPixmap(
        AppIcons::pixmap(QStringLiteral("draw_rounded"), DM::headerIcon, Palette::primary(), devicePixelRatioF()));
    header->addWidget(icon, 0, Qt::AlignVCenter);
    header->addSpacing(DM::headerIconGap);
    header->addWidget(new AppText(uiText(QStringLiteral("jobs.signature")), AppTextStyles::titleLarge(), 1, panel_), 1,
                      Qt::AlignVCenter);
    close_ = new IconButtonBox(
        QStringLiteral("close_rounded"), IconSize::xl, Palette::textSecondary, transparentRole(), Radius::card,
        Spacing::sm, [this] { dismiss(); }, panel_);
    header->addWidget(close_, 0, Qt::AlignVCenter);
    col->addLayout(header);

    col->addSpacing(DM::hintGap);
    TextStyle hint = AppTextStyles::caption();
    hint.color = Palette::textSecondary();
    col->addWidget(new AppText(uiText(QStringLiteral("jobs.signature_hint")), hint, 0, panel_));

    col->addSpacing(DM::padGap);
    pad_ = new SignaturePad(controller_);
    signLine_ = makeSignLine(nullptr);
    col->addWidget(new PadFrame(pad_, signLine_, panel_), 1);

    col->addSpacing(DM::buttonsGap);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(DM::buttonSpacing);
    clear_ =
        new AppButton(uiText(QStringLiteral("common.clear")), {}, ButtonVariant::outline, ButtonSize::medium, panel_);
    clear_->setIcon(QStringLiteral("refresh_rounded"));
    clear_->setFullWidth(true);
    save_ =
        new AppButton(uiText(QStringLiteral("common.save")), {}, ButtonVariant::primary, ButtonSize::medium, panel_);
    save_->setIcon(QStringLiteral("check_rounded"));
    save_->setFullWidth(true);
    buttons->addWidget(clear_, 1);
    buttons->addWidget(save_, 1);
    col->addLayout(buttons);

    connect(controller_, &SignatureController::changed, this, &SignaturePadDialog::onControllerChanged);
    onControllerChanged();

    auto* opacity = new QGraphicsOpacityEffect(panel_);
    opacity->setOpacity(0);
    panel_->setGraphicsEffect(opacity);
    fade_ = new QVariantAnimation(this);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setDuration(DM::dialogFadeMs);
    fade_->setEasingCurve(QEasingCurve::OutQuad);
    connect(fade_, &QVariantAnimation::valueChanged, this,
            [opacity](const QVariant& v) { opacity->setOpacity(v.toDouble()); });
    // Drawn without an effect once in: the effect would redraw the pad off-screen on every stroke.
    connect(fade_, &QVariantAnimation::finished, this, [this] { panel_->setGraphicsEffect(nullptr); });
    fade_->start();
}

SignaturePadDialog::~SignaturePadDialog() {
    if (notifier_) notifier_->fire(QVariant(), false);
}

QSize SignaturePadDialog::contentSize(QSize window) {
    const int maxW = std::max(0, window.width() - 2 * DM::dialogInset);
    const int maxH = std::max(0, window.height() - 2 * DM::dialogInset);
    const int w = std::clamp(int(window.width() * DM::dialogWidthShare), 0, DM::dialogMaxWidth);
    const int h = int(window.height() * DM::dialogHeightShare);
    return {std::min(w, maxW), std::min(h, maxH)};
}

void SignaturePadDialog::onControllerChanged() {
    const bool inked = !controller_->isEmpty();
    signLine_->setVisible(!inked);
    clear_->setOnPressed(inked ? std::function<void()>([this] { controller_->clear(); }) : std::function<void()>());
    save_->setOnPressed(inked ? std::function<void()>([this] { save(); }) : std::function<void()>());
}

void SignaturePadDialog::save() {
    if (controller_->isEmpty() || saving_ || finished_) return;
    saving_ = true;
    save_->setLoading(true);
    ++exports_;
    // The pad's own export, so what is stored is what the controller renders.
    const std::optional<QByteArray> png = controller_->toPngBytes();
    if (png)
        finish(*png, true);
    else
        finish({}, false);
}

void SignaturePadDialog::dismiss() { finish({}, false); }

bool SignaturePadDialog::closeAsPopup() {
    dismiss();
    return true;
}

void SignaturePadDialog::finish(const QByteArray& png, bool hasValue) {
    if (finished_) return;
    finished_ = true;
    emit finished(png, hasValue);
    if (notifier_) notifier_->fire(QVariant(png), hasValue);
    hide();
    if (OverlayHost* host = OverlayHost::of(parentWidget()))
        host->remove(this);
    else
        deleteLater();
}

void SignaturePadDialog::placeInOverlay(const QRect& windowRect) {
    setGeometry(windowRect);
    const QSize content = contentSize(windowRect.size());
    panel_->setGeometry((windowRect.width() - content.width()) / 2, (windowRect.height() - content.height()) / 2,
                        content.width(), content.height());
}

void SignaturePadDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Palette::sheetBarrier());
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::surface());
    const double opacity = fade_->state() == QAbstractAnimation::Running ? fade_->currentValue().toDouble() : 1.0;
    p.setOpacity(opacity);
    p.drawRoundedRect(QRectF(panel_->geometry()), Radius::panel, Radius::panel);
}

// Modal: a press outside the dialog does not close it.
void SignaturePadDialog::mousePressEvent(QMouseEvent* e) { e->accept(); }

QCoro::Task<std::optional<QByteArray>> showSignaturePad(QWidget* context) {
    OverlayHost* host = OverlayHost::of(context);
    if (!host) co_return std::nullopt;
    auto* dialog = new SignaturePadDialog;
    // The coroutine owns the notifier; the dialog only fires it (also when torn down unanswered).
    auto notifier = std::make_unique<SheetResultNotifier>();
    dialog->setResultNotifier(notifier.get());
    host->insert(dialog);
    dialog->setFocus(Qt::OtherFocusReason);
    const auto [value, hasValue] = co_await qCoro(notifier.get(), &SheetResultNotifier::answered);
    if (!hasValue) co_return std::nullopt;
    co_return value.toByteArray();
}

}  // namespace qw
