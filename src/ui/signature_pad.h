#pragma once
// The dialog in which a customer signs on screen with the mouse, a pen or a finger; it hands
// back the signature as PNG bytes cropped to the ink.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <optional>

#include <QCoroTask>

#include "ui/bottom_sheet.h"
#include "ui/overlay_host.h"

class QVariantAnimation;

namespace qw {

class AppButton;
class AppText;

struct SignaturePoint {
    QPointF position;          // logical pixels of the pad
    bool strokeStart = false;  // the first point of a stroke (else a move)
    double pressure = 1;       // kept as the device reports it; strokes ignore it
};

// The pad's stroke store: the points of every stroke, drawn black on white with a 3 px pen.
class SignatureController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<SignaturePoint>& points() const { return points_; }
    bool isEmpty() const { return points_.isEmpty(); }
    void clear();
    void beginStroke(QPointF at, double pressure = 1);
    void extendStroke(QPointF to, double pressure = 1);
    bool disabled() const { return disabled_; }
    void setDisabled(bool on) { disabled_ = on; }

    // The ink on a white image cropped to it with a 3 px margin, one pixel per logical pixel;
    // none without points.
    std::optional<QImage> toImage() const;
    std::optional<QByteArray> toPngBytes() const;
    static std::optional<QImage> renderImage(const QList<SignaturePoint>& points);

signals:
    void changed();

private:
    QList<SignaturePoint> points_;
    bool disabled_ = false;
};

// Strokes as drawn on the pad: a one-point stroke is a round dot of the pen width, a longer one
// straight segments with round ends and joins.
void paintSignatureStrokes(QPainter& p, const QList<SignaturePoint>& points);

// The drawing surface: records mouse, pen and touch strokes into its controller.
class SignaturePad : public QWidget {
    Q_OBJECT
public:
    explicit SignaturePad(SignatureController* controller, QWidget* parent = nullptr);
    SignatureController* controller() const { return controller_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void tabletEvent(QTabletEvent*) override;
    bool event(QEvent* e) override;

private:
    void press(QPointF at);
    void move(QPointF to);

    SignatureController* controller_;
    bool drawing_ = false;
};

class SignaturePadDialog : public OverlayEntry {
    Q_OBJECT
public:
    explicit SignaturePadDialog(QWidget* parent = nullptr);
    ~SignaturePadDialog() override;

    // The content's box for a window of this size: 94 % of its width up to 720 px and 80 % of
    // its height, never closer than 16 px to an edge.
    static QSize contentSize(QSize window);

    SignatureController* controller() const { return controller_; }
    SignaturePad* pad() const { return pad_; }
    QWidget* panel() const { return panel_; }
    QWidget* signLine() const { return signLine_; }
    AppButton* clearButton() const { return clear_; }
    AppButton* saveButton() const { return save_; }
    QWidget* closeButton() const { return close_; }
    bool saving() const { return saving_; }
    // How many exports the save button started (one at most).
    int exportsStarted() const { return exports_; }

    void save();
    // Ends the dialog without a signature.
    void dismiss();

    void placeInOverlay(const QRect& windowRect) override;
    bool closeAsPopup() override;
    void setResultNotifier(SheetResultNotifier* notifier) { notifier_ = notifier; }

signals:
    // Once: the PNG bytes, or hasValue false when closed without saving.
    void finished(QByteArray png, bool hasValue);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void onControllerChanged();
    void finish(const QByteArray& png, bool hasValue);

    SignatureController* controller_;
    QWidget* panel_;
    SignaturePad* pad_;
    QWidget* signLine_;
    AppButton* clear_;
    AppButton* save_;
    QWidget* close_;
    QVariantAnimation* fade_;
    bool saving_ = false;
    bool finished_ = false;
    int exports_ = 0;
    QPointer<SheetResultNotifier> notifier_;
};

// Shows the dialog over the context's window; completes with the PNG bytes, or nothing when
// it is closed without saving.
QCoro::Task<std::optional<QByteArray>> showSignaturePad(QWidget* context);

}  // namespace qw
