/*
 * Builds both faces of the signature block once, the signed one and the empty one, and afterwards
 * only switches between them. The address, signing time and busy flag are the changing state;
 * their setters store the value and call refresh, which derives visibility, texts and button
 * states from them. Taps go out through the option callbacks, and nothing here changes the stored
 * signature. An event filter on child widgets handles the tap on the paper and what depends on
 * width: the paper's height and the direction of the button row.
 */
#include "features/jobs/job_signature_card.h"

#include "core/translations.h"
#include "features/attachments/attachment_tile.h"
#include "features/jobs/job_detail_section_card.h"
#include "ui/app_button.h"
#include "ui/app_text_styles.h"
#include "ui/box_layouts.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/style/job_detail_style.h"
#include "ui/style/metrics.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qw {

namespace JM = JobDetailMetrics;
namespace JP = JobDetailPalette;

namespace {}  // namespace

// Children made without a parent, such as signedBox_ and the buttons, get one when the layout of a
// widget takes them in. The event filters are live while the rest is still being built, which is
// why eventFilter tests its pointers. refresh comes last because it touches widgets from both
// faces.
JobSignatureCard::JobSignatureCard(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    signedBox_ = new QWidget;
    auto* sv = bareColumn(signedBox_, Spacing::md);
    // White paper in both themes: the signature is dark ink as it was exported.
    paper_ = new CardFrame(JP::signatureBack, Palette::border, Radius::card);
    paper_->setObjectName(QStringLiteral("jobSignaturePaper"));
    paper_->setCursor(Qt::PointingHandCursor);
    paper_->installEventFilter(this);
    signedBox_->installEventFilter(this);
    auto* pl = bareColumn(paper_, 0);
    pl->setContentsMargins(Spacing::sm, Spacing::sm, Spacing::sm, Spacing::sm);
    image_ = new AttachmentTile(QString(), paper_);
    image_->setFit(AttachmentFit::contain);
    // Lets presses fall through to the paper beneath, whose events the filter watches for the tap.
    image_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pl->addWidget(image_);
    sv->addWidget(paper_);
    auto* mark = new QWidget(signedBox_);
    auto* ml = new QHBoxLayout(mark);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(Spacing::xsPlus);
    ml->addWidget(new IconView(QStringLiteral("check_circle"), JM::verifiedIcon, JP::signed_, mark));
    signedCaption_ = new AppText(QString(), AppTextStyles::bodySmall().withColor(Palette::textMuted()), 2, mark);
    signedCaption_->setObjectName(QStringLiteral("jobSignatureCaption"));
    ml->addWidget(signedCaption_, 1);
    sv->addWidget(mark);
    resign_ = new AppButton(
        translate(QStringLiteral("jobs.resign")),
        [this] {
            if (options_.onSign) options_.onSign();
        },
        ButtonVariant::outline, ButtonSize::medium);
    resign_->setIcon(QStringLiteral("refresh"));
    resign_->setObjectName(QStringLiteral("jobSignatureSign"));
    remove_ = new AppButton(
        translate(QStringLiteral("common.delete")),
        [this] {
            if (options_.onRemove) options_.onRemove();
        },
        ButtonVariant::danger, ButtonSize::medium);
    remove_->setIcon(QStringLiteral("delete"));
    remove_->setObjectName(QStringLiteral("jobSignatureRemove"));
    resign_->setFullWidth(true);
    remove_->setFullWidth(true);
    auto* buttonRow = new QWidget(signedBox_);
    buttons_ = new QBoxLayout(QBoxLayout::LeftToRight, buttonRow);
    buttons_->setContentsMargins(0, 0, 0, 0);
    buttons_->addWidget(resign_, 1);
    buttons_->addWidget(remove_, 1);
    // The row itself is watched, since the width that decides the stacking is its own and not the
    // card's.
    buttonRow->installEventFilter(this);
    sv->addWidget(buttonRow);

    emptyBox_ = new QWidget;
    auto* ev = bareColumn(emptyBox_, Spacing::md);
    auto* placeholder = new CardFrame(JP::placeholder, Palette::border, Radius::card, emptyBox_);
    placeholder->setObjectName(QStringLiteral("jobSignaturePlaceholder"));
    auto* phl = bareColumn(placeholder, Spacing::sm);
    phl->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    phl->addWidget(new IconView(QStringLiteral("draw"), JM::signaturePlaceholderIcon, Palette::textMuted, placeholder),
                   0, Qt::AlignHCenter);
    emptyCaption_ = new AppText(translate(QStringLiteral("jobs.no_signature")),
                                AppTextStyles::bodyMedium().withColor(Palette::textMuted()), 2, placeholder);
    emptyCaption_->setAlignment(Qt::AlignHCenter);
    phl->addWidget(emptyCaption_);
    ev->addWidget(placeholder);
    capture_ = new AppButton(
        translate(QStringLiteral("jobs.capture_signature")),
        [this] {
            if (options_.onSign) options_.onSign();
        },
        ButtonVariant::primary, ButtonSize::medium);
    capture_->setIcon(QStringLiteral("draw"));
    capture_->setObjectName(QStringLiteral("jobSignatureCapture"));
    capture_->setFullWidth(true);
    ev->addWidget(capture_);

    auto* body = new QWidget;
    auto* bv = bareColumn(body, 0);
    bv->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    bv->addWidget(signedBox_);
    bv->addWidget(emptyBox_);
    auto* section =
        new JobDetailSectionCard(translate(QStringLiteral("jobs.signature")), QStringLiteral("draw"), {body});
    section->setObjectName(QStringLiteral("jobSignatureSection"));
    auto* box = bareColumn(this, 0);
    box->addWidget(section);
    refresh();
}

// The choice depends on the address at the time of the call, so a pointer kept across setSignature
// may be the button that is now hidden.
AppButton* JobSignatureCard::signButton() const { return hasSignature() ? resign_ : capture_; }

AppText* JobSignatureCard::caption() const { return hasSignature() ? signedCaption_ : emptyCaption_; }

bool JobSignatureCard::buttonsStacked() const { return buttons_->direction() == QBoxLayout::TopToBottom; }

// An address without a time is valid and gets the plain caption; a time without an address stays
// unseen, as the empty box is shown.
void JobSignatureCard::setSignature(const QString& address, std::optional<Instant> signedAt) {
    address_ = address;
    signedAt_ = signedAt;
    refresh();
}

void JobSignatureCard::setBusy(bool busy) {
    busy_ = busy;
    refresh();
}

bool JobSignatureCard::eventFilter(QObject* watched, QEvent* event) {
    // The paper keeps the signature's 2.4 ratio at whatever width the column gives it.
    if (watched == signedBox_ && paper_ && event->type() == QEvent::Resize) {
        // With the 2.4 ratio, a box 480 wide gives a paper 200 high. Comparing first avoids asking
        // for another layout pass when the height already fits.
        const int height = qRound(signedBox_->width() / JM::signatureRatio);
        if (paper_->height() != height) paper_->setFixedHeight(height);
    }
    // QLayout::parentWidget gives the widget the layout is installed on, here the button row.
    // buttons_ is still null when the constructor installs the first filters.
    if (buttons_ && watched == buttons_->parentWidget() && event->type() == QEvent::Resize) placeButtons();
    if (watched == paper_) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // After a press Qt keeps sending mouse events to the same widget, so a release can
            // land outside it; the rect test drops a press that was dragged off the paper.
            if (mouse->button() == Qt::LeftButton && paper_->rect().contains(mouse->position().toPoint()) &&
                options_.onOpen)
                options_.onOpen();
        }
    }
    // Events are only observed: returning the base result lets the watched widgets handle them as
    // usual.
    return QWidget::eventFilter(watched, event);
}

void JobSignatureCard::placeButtons() {
    // Side by side from 360 wide, one under the other below.
    const bool stack = buttons_->parentWidget()->width() < JM::signatureStackWidth;
    buttons_->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    buttons_->setSpacing(stack ? Spacing::sm : Spacing::md);
}

void JobSignatureCard::refresh() {
    const bool signedJob = hasSignature();
    signedBox_->setVisible(signedJob);
    emptyBox_->setVisible(!signedJob);
    // Without a signature the hidden tile keeps its last source; the next address replaces it.
    if (signedJob) image_->setSource(address_);
    signedCaption_->setText(signedAt_
                                ? translateArgs(QStringLiteral("jobs.signed_on"), {},
                                                {{QStringLiteral("date"), shortDateTimeText(signedAt_->toLocal())}})
                                : translate(QStringLiteral("jobs.signature_taken")));
    resign_->setLoading(busy_);
    // A button whose callback was not given stays disabled, busy or not. The delete button is
    // disabled while busy too but gets no loading state of its own.
    resign_->setEnabled(!busy_ && bool(options_.onSign));
    capture_->setLoading(busy_);
    capture_->setEnabled(!busy_ && bool(options_.onSign));
    remove_->setEnabled(!busy_ && bool(options_.onRemove));
}

}  // namespace qw
