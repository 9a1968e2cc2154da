/*
 * Maps each terminal state to a text, an icon and a colour, and shows them in a bottom sheet held
 * in one process-wide slot. The sheet keeps no copy of the payment's status: signals from
 * TerminalState and theme changes both lead to refresh(), which reads the state again and restyles
 * the texts. Cancelling only sends the abort and marks it as sent; the sheet closes when the
 * running flag drops. The slot is filled while the sheet is being built and emptied on closing,
 * which keeps a second sheet from opening on top.
 */
#include "features/payments/terminal/terminal_progress_sheet.h"

#include "core/async.h"
#include "core/translations.h"
#include "features/payments/terminal/terminal_config.h"
#include "features/payments/terminal/terminal_provider.h"
#include "ui/app_button.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/motion.h"
#include "ui/printing/printing_pieces.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/terminal_metrics.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

namespace {

// A QPointer turns null by itself if the sheet is destroyed, so the slot cannot keep a dead sheet
// and block the next one.
QPointer<BottomSheet>& progressSheetSlot() {
    static QPointer<BottomSheet> slot;
    return slot;
}

QColor statusColor(const TerminalStatusLook& look) { return look.problem ? Palette::warning() : Palette::primary(); }

}  // namespace

TerminalStatusLook terminalStatusLook(std::optional<ZvtAraDurum> status) {
    // No default label, so a compiler can warn about a newly added state that is not handled. None
    // and bekleniyor both reach the waiting look at the end.
    switch (status.value_or(ZvtAraDurum::bekleniyor)) {
    case ZvtAraDurum::onayBekleniyor: return {QStringLiteral("terminal.status_confirm"), QStringLiteral("price_check")};
    case ZvtAraDurum::kartBekleniyor: return {QStringLiteral("terminal.status_card"), QStringLiteral("contactless")};
    case ZvtAraDurum::kartCikar: return {QStringLiteral("terminal.status_remove"), QStringLiteral("eject")};
    case ZvtAraDurum::pinPad: return {QStringLiteral("terminal.status_pin"), QStringLiteral("dialpad")};
    case ZvtAraDurum::sorun: return {QStringLiteral("terminal.status_problem"), QStringLiteral("error_outline"), true};
    case ZvtAraDurum::limitYetersiz:
        return {QStringLiteral("terminal.status_limit"), QStringLiteral("money_off"), true};
    case ZvtAraDurum::reddedildi: return {QStringLiteral("terminal.status_declined"), QStringLiteral("cancel"), true};
    case ZvtAraDurum::bekleniyor: break;
    }
    return {QStringLiteral("terminal.status_wait"), QStringLiteral("hourglass_empty")};
}

// ---------------------------------------------------------------- emblem

TerminalStatusEmblem::TerminalStatusEmblem(QWidget* parent)
    : QWidget(parent), look_(terminalStatusLook(std::nullopt)), turn_(Motion::spinnerTurn(this)) {
    setObjectName(QStringLiteral("terminalStatusEmblem"));
    setFixedSize(sizeHint());
    turn_->start();
    followTheme(this);
}

void TerminalStatusEmblem::setLook(const TerminalStatusLook& look) {
    // The spinner is left alone, so the ring keeps turning without a jump when the status changes.
    look_ = look;
    update();
}

QSize TerminalStatusEmblem::sizeHint() const { return {TerminalMetrics::emblemSide, TerminalMetrics::emblemSide}; }

void TerminalStatusEmblem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = statusColor(look_);
    // A copy is faded for the ring; the icon keeps the full colour.
    QColor ring = color;
    ring.setAlphaF(TerminalMetrics::ringOpacity);
    // A stroke is centred on its path, so half of it would fall outside the widget and be clipped.
    // A stroke 4 wide needs an inset of 2 on each side.
    const double inset = TerminalMetrics::ringStroke / 2;
    paintSpinner(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), turn_->currentValue().toDouble(), ring,
                 TerminalMetrics::ringStroke);
    const double icon = TerminalMetrics::emblemIcon;
    // Centres the icon: in a widget 60 wide with an icon of 24, the box runs from 18 to 42.
    const QRectF iconBox(QRectF(rect()).center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon));
    AppIcons::paint(p, iconBox, look_.icon, color);
}

// ---------------------------------------------------------------- sheet

TerminalProgressSheet::TerminalProgressSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("terminalProgressSheet"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(Layout::sheetSidePadding, 0, Layout::sheetSidePadding, Spacing::xxl);
    col->setSpacing(Spacing::md);
    // One line, so the emblem and the status below keep their place whatever the language.
    col->addWidget(printingSheetTop(translate(QStringLiteral("terminal.title")), this, 1));
    emblem_ = new TerminalStatusEmblem(this);
    col->addWidget(emblem_, 0, Qt::AlignHCenter);
    // Created without text, like the cancel hint below; refresh() at the end of the constructor
    // fills both.
    status_ = new AppText(QString(), AppTextStyles::titleMedium().withWeight(600), TerminalMetrics::statusLines, this);
    status_->setObjectName(QStringLiteral("terminalStatusText"));
    status_->setAlignment(Qt::AlignHCenter);
    col->addWidget(status_);
    removeCard_ = new AppText(translate(QStringLiteral("terminal.status_remove")),
                              AppTextStyles::bodyMediumStrong().withColor(Palette::warning()), 1, this);
    removeCard_->setObjectName(QStringLiteral("terminalRemoveCard"));
    removeCard_->setAlignment(Qt::AlignHCenter);
    col->addWidget(removeCard_);
    auto* hint = new AppText(translate(QStringLiteral("terminal.progress_hint")),
                             AppTextStyles::bodyMedium().withColor(Palette::textSecondary()),
                             TerminalMetrics::hintTextLines, this);
    hint->setAlignment(Qt::AlignHCenter);
    // refresh() does not touch this line, so it needs its own theme hook to pick up the new
    // secondary colour.
    followTheme(hint, [hint] { hint->setStyle(AppTextStyles::bodyMedium().withColor(Palette::textSecondary())); });
    col->addWidget(hint);
    cancelHint_ = new AppText(QString(), AppTextStyles::caption().withColor(Palette::textMuted()),
                              TerminalMetrics::cancelHintLines, this);
    cancelHint_->setObjectName(QStringLiteral("terminalCancelHint"));
    cancelHint_->setAlignment(Qt::AlignHCenter);
    col->addWidget(cancelHint_);
    cancelButton_ =
        new AppButton(translate(QStringLiteral("common.cancel")), {}, ButtonVariant::outline, ButtonSize::medium, this);
    cancelButton_->setObjectName(QStringLiteral("terminalCancel"));
    cancelButton_->setIcon(QStringLiteral("block"));
    cancelButton_->setFullWidth(true);
    col->addSpacing(Spacing::sm);
    col->addWidget(cancelButton_);

    TerminalState& state = TerminalState::instance();
    // The state outlives the sheet. Passing this as the context ends the connection with the
    // sheet, so the lambda never runs on a destroyed one.
    connect(&state, &TerminalState::statusChanged, this, [this] { refresh(); });
    // The attempt has ended (a result or a failure): the outcome takes over.
    connect(&state, &TerminalState::runningChanged, this, [](bool running) {
        // setRunning() emits only on a change, so a sheet opened while nothing runs is not closed
        // until a payment has started and ended.
        if (!running) closeTerminalProgressSheet();
    });
    followTheme(this, [this] { refresh(); });
    refresh();
}

void TerminalProgressSheet::cancel() {
    // The flag is never cleared; a new payment gets a new sheet and with it a fresh cancel.
    if (cancelSent_) return;
    cancelSent_ = true;
    refresh();
    // The abort goes last: should it end the attempt at once, the sheet is closed from within this
    // call, and nothing after it touches a member.
    cancelActiveTerminalPayment();
}

void TerminalProgressSheet::refresh() {
    const TerminalStatusLook look = terminalStatusLook(TerminalState::instance().status());
    emblem_->setLook(look);
    status_->setText(translate(look.key));
    status_->setStyle(AppTextStyles::titleMedium().withWeight(600).withColor(statusColor(look)));
    // The terminal wants the card out as well (its own "remove card" state says so already).
    const TerminalState& state = TerminalState::instance();
    removeCard_->setStyle(AppTextStyles::bodyMediumStrong().withColor(Palette::warning()));
    // When the status itself is kartCikar, the main text already carries the same words, so the
    // extra line would show them twice. With no status at all the line still follows the flag.
    removeCard_->setVisible(state.removeCard() && state.status() != ZvtAraDurum::kartCikar);
    cancelHint_->setStyle(AppTextStyles::caption().withColor(Palette::textMuted()));
    cancelHint_->setText(translate(cancelSent_ ? QStringLiteral("terminal.cancel_sent")
                                               : QStringLiteral("terminal.progress_cancel_hint")));
    // After a cancel the button gets an empty handler, so further presses have nothing to call.
    cancelButton_->setOnPressed(cancelSent_ ? std::function<void()>() : std::function<void()>([this] { cancel(); }));
}

void openTerminalProgressSheet(QWidget* context) {
    // A second request while a sheet is open is dropped, and the open sheet keeps its state,
    // including a cancel already sent.
    if (progressSheetSlot()) return;
    SheetOptions options;
    // Dismissing, dragging and Escape are all off, because closing the sheet would hide the
    // payment without stopping it.
    options.isDismissible = false;
    options.enableDrag = false;
    options.closeOnEscape = false;
    options.topRadius = Radius::sheet;
    options.backgroundRole = Palette::surface;
    auto showing = showAppBottomSheet(
        [](BottomSheet& sheet) -> QWidget* {
            progressSheetSlot() = &sheet;
            // However it closes, the slot is empty afterwards.
            QObject::connect(&sheet, &BottomSheet::closed, &sheet, [s = QPointer<BottomSheet>(&sheet)] {
                // The comparison matters when sheets overlap: closing empties the slot first, so a
                // new sheet may take it while the old one is still on its way out. The old one's
                // closed signal must not clear the new entry.
                if (progressSheetSlot() == s) progressSheetSlot() = nullptr;
            });
            return new TerminalProgressSheet;
        },
        context, options);
    detach(std::move(showing), context, QStringLiteral("[TerminalProgress]"));
}

void closeTerminalProgressSheet() {
    // The pointer is copied before the slot is emptied, so the next payment can open its sheet
    // without waiting for this one to finish closing. A sheet that is already closing is not told
    // to close twice.
    QPointer<BottomSheet> sheet = progressSheetSlot();
    progressSheetSlot() = nullptr;
    if (sheet && !sheet->isClosing()) sheet->closeWithoutValue();
}

TerminalProgressSheet* openTerminalProgressForTest() {
    BottomSheet* sheet = progressSheetSlot();
    return sheet ? sheet->findChild<TerminalProgressSheet*>() : nullptr;
}

void showTerminalProgressIfTerminal(QWidget* context, PaymentProvider* provider) {
    // A null provider also opens nothing, since dynamic_cast of a null pointer gives null.
    if (dynamic_cast<TerminalProvider*>(provider)) openTerminalProgressSheet(context);
}

}  // namespace qw
