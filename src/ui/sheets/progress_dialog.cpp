/*
 * Shows a modal card with a title, a progress bar, a percentage and optionally a message that
 * follow values changed by a running task. A change signal leads to a refresh method, which turns
 * the raw number into a ProgressView, updates the text and starts or stops the sweep animation.
 * The bar keeps no progress of its own but reads the dialog's view and sweep phase at each paint.
 * showProgressDialog() puts the dialog into the overlay of the context's window, and it stays
 * until closeProgressDialog() is called.
 */
#include "ui/sheets/progress_dialog.h"

#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/display/app_text.h"
#include "ui/motion.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/sheet_metrics.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace qw {

using namespace SheetMetrics;

// Turns any raw number into something that can be shown. 0.456 gives a bar of 0.456 and 46
// percent, 1.7 is cut to 1 and 100 percent, and 0.004 already counts as progress although its
// percentage rounds to 0.
ProgressView progressView(double raw) {
    ProgressView v;
    // Not a number counts as no progress yet.
    v.indeterminate = !(raw > 0);
    // The NaN test comes before the clamp because clamping would return NaN unchanged, and
    // rounding that to an integer has no defined result.
    v.value = std::isnan(raw) ? 0.0 : std::clamp(raw, 0.0, 1.0);
    const long whole = std::lround(v.value * 100);  // half away from zero
    v.percent = SettingsService::instance().formatPercent(QString::number(whole));
    return v;
}

namespace {
constexpr double sweepShare = 0.35;  // length of the moving segment, as a share of the track

// Keeps a plain pointer to the dialog, which holds it in its card and so outlives it.
class ProgressBar : public QWidget {
public:
    explicit ProgressBar(ProgressDialog* dialog, QWidget* parent) : QWidget(parent), dialog_(dialog) {
        setFixedHeight(progressBarHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track(rect());
        const double r = track.height() / 2;
        p.setBrush(Palette::raised());
        p.drawRoundedRect(track, r, r);
        const ProgressView& v = dialog_->view();
        QRectF fill = track;
        if (v.indeterminate) {
            const double len = track.width() * sweepShare;
            // The segment starts wholly left of the track and ends wholly right of it, so the jump
            // at the end of each loop is not seen. On a track of 200 it is 70 long and x runs from
            // -70 to 200; halfway, x is 65.
            const double x = -len + (track.width() + len) * dialog_->sweep();
            // Trimmed to the track, because nothing else keeps the segment from being drawn at
            // positions outside it.
            fill = QRectF(x, 0, len, track.height()).intersected(track);
        } else {
            fill.setWidth(track.width() * v.value);
        }
        p.setBrush(Palette::primary());
        p.drawRoundedRect(fill, r, r);
    }

private:
    ProgressDialog* dialog_;
};
}  // namespace

ProgressDialog::ProgressDialog(QString title, ObservableNumber* progress, ObservableText* message, QWidget* parent)
    : OverlayEntry(parent), progress_(progress), messageSource_(message) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("progressCard"));
    auto* col = new QVBoxLayout(card_);
    col->setContentsMargins(progressPadding, progressPadding, progressPadding, progressPadding);
    col->setSpacing(0);
    col->addWidget(new AppText(title, AppTextStyles::titleMedium(), 0, card_));
    col->addSpacing(progressTitleGap);
    bar_ = new ProgressBar(this, card_);
    col->addWidget(bar_);
    col->addSpacing(progressBarGap);
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::md);
    if (messageSource_) {
        message_ = new AppText(QString(), AppTextStyles::bodySmall(), 0, card_);
        row->addWidget(message_, 1);
    } else {
        // Without a message the stretch takes its place and keeps the percentage at the right
        // edge.
        row->addStretch(1);
    }
    percent_ = new AppText(QString(), AppTextStyles::bodySmall(), 0, card_);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    row->addWidget(percent_, 0, Qt::AlignTop);
    col->addLayout(row);

    sweep_ = new QVariantAnimation(this);
    sweep_->setStartValue(0.0);
    sweep_->setEndValue(1.0);
    sweep_->setDuration(Durations::spinnerTurn * 2);
    // Loops without end; refreshProgress() is what stops it.
    sweep_->setLoopCount(-1);
    connect(sweep_, &QVariantAnimation::valueChanged, bar_, [this] { bar_->update(); });

    if (progress_) connect(progress_, &ObservableNumber::changed, this, &ProgressDialog::refreshProgress);
    if (messageSource_) connect(messageSource_, &ObservableText::changed, this, &ProgressDialog::refreshMessage);
    // Signals report only later changes, so the starting values are fetched here. This has to come
    // last, since refreshProgress() uses the percentage label, the bar and the sweep.
    refreshProgress();
    refreshMessage();
}

double ProgressDialog::sweep() const { return sweep_->currentValue().toDouble(); }

// A missing source counts as 0 and shows the moving bar. Changes that stay at 0 leave a running
// sweep alone, and a task that falls back to 0 after making progress starts it again.
void ProgressDialog::refreshProgress() {
    view_ = progressView(progress_ ? progress_->value() : 0.0);
    percent_->setText(view_.percent);
    // The moving bar runs only while there is no progress to show (and motion is allowed).
    if (view_.indeterminate && !Motion::reduced()) {
        if (sweep_->state() != QAbstractAnimation::Running) sweep_->start();
    } else {
        sweep_->stop();
    }
    bar_->update();
}

void ProgressDialog::refreshMessage() {
    // The label exists only if a source was given at construction. The source belongs to the task
    // and is held by a QPointer, so it is tested as well.
    if (message_ && messageSource_) message_->setText(messageSource_->value());
}

void ProgressDialog::placeInOverlay(const QRect& windowRect) {
    setGeometry(windowRect);
    // The card narrows with the window but keeps a margin on both sides; the inner max stops the
    // width from going below 0 in a very small window.
    const int w = std::min(progressWidth, std::max(0, windowRect.width() - 2 * Spacing::xxl));
    // The height follows from the chosen width, since text that wraps gets taller as the card gets
    // narrower.
    const int h = card_->layout()->totalHeightForWidth(w);
    // The dialog itself fills windowRect and the card is placed in the dialog's coordinates, so
    // the window's own offset is not added.
    card_->setGeometry((windowRect.width() - w) / 2, (windowRect.height() - h) / 2, w, h);
}

void ProgressDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Palette::sheetBarrier());
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::surface());
    // The card widget paints no background of its own; its surface is drawn here, beneath its
    // children and at its current geometry.
    p.drawRoundedRect(QRectF(card_->geometry()), Radius::panel, Radius::panel);
}

// Only the caller closes it: presses and the back key do nothing.
void ProgressDialog::mousePressEvent(QMouseEvent* e) { e->accept(); }

void ProgressDialog::keyPressEvent(QKeyEvent* e) {
    // Accepting the event stops it from travelling on to a parent widget that might act on it.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) {
        e->accept();
        return;
    }
    OverlayEntry::keyPressEvent(e);
}

// Returns null when the context has no overlay host; closeProgressDialog() accepts that, so the
// result can be passed on unchecked.
ProgressDialog* showProgressDialog(QWidget* context, const QString& title, ObservableNumber* progress,
                                   ObservableText* message) {
    OverlayHost* host = OverlayHost::of(context);
    if (!host) return nullptr;
    auto* dialog = new ProgressDialog(title, progress, message);
    host->insert(dialog);
    // Without focus, key presses would go on reaching the page below instead of the dialog's key
    // handler.
    dialog->setFocus(Qt::OtherFocusReason);
    return dialog;
}

void closeProgressDialog(ProgressDialog* dialog) {
    if (!dialog) return;
    if (OverlayHost* host = OverlayHost::of(dialog->parentWidget()))
        host->remove(dialog);
    else
        dialog->deleteLater();
}

}  // namespace qw
