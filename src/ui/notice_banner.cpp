/*
 * Covers a content widget with a notice card until the user acknowledges it. Content and overlay
 * fill the same area, and a single flag decides between them: while it is unset the content is
 * dimmed and disabled beneath the overlay. Clicking the button sets the flag, uncovers the content
 * and then runs the optional callback.
 */
#include "ui/notice_banner.h"

#include "core/async.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/display/display_kit.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/style_sheets.h"
#include "ui/theme_service.h"
#include "ui/ui_text.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qw {

namespace {

class Scrim : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), withAlpha(Palette::background(), 0.55));
    }
};

// The half-pixel inset centres the 1 px outline on the edge pixels, so it is neither cut off by
// the widget's border nor smeared over two pixels.
class NoticeCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Palette::surface());
        p.setPen(QPen(Palette::warning(), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::card, Radius::card);
    }
};

}  // namespace

NoticeBanner::NoticeBanner(QWidget* content, QString titleKey, QString bodyKey, QString acknowledgeKey,
                           bool acknowledged, std::function<QCoro::Task<void>()> onAcknowledge, QString icon,
                           QWidget* parent)
    : QWidget(parent), content_(content), acknowledged_(acknowledged), onAcknowledge_(std::move(onAcknowledge)) {
    content_->setParent(this);
    // The content takes ownership of the effect once it is set, and dim_ remains as a handle for
    // switching it.
    dim_ = new QGraphicsOpacityEffect(content_);
    content_->setGraphicsEffect(dim_);

    overlay_ = new Scrim(this);
    auto* ol = new QVBoxLayout(overlay_);
    ol->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(overlay_);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the holder follow the viewport's width, so the labels wrap to it and a card that is too
    // tall scrolls vertically.
    scroll->setWidgetResizable(true);
    StyleSheets::applyTransparentScrollArea(scroll);
    // Created without a parent; the scroll area takes ownership in setWidget below.
    auto* holder = new QWidget();
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    card_ = new NoticeCard(holder);
    card_->setObjectName(QStringLiteral("noticeCard"));
    auto* cl = new QVBoxLayout(card_);
    cl->setContentsMargins(Spacing::mdPlus, Spacing::md, Spacing::mdPlus, Spacing::md);
    cl->setSpacing(0);
    auto* titleRow = new QWidget(card_);
    auto* tl = new QHBoxLayout(titleRow);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(Spacing::smPlus);
    tl->addWidget(new IconView(icon, IconSize::lg, Palette::warning, titleRow), 0, Qt::AlignTop);
    auto* title = new QLabel(uiText(titleKey), titleRow);
    title->setWordWrap(true);
    applyTextStyle(title, AppTextStyles::labelLarge().withColor(Palette::warning()));
    tl->addWidget(title, 1);
    cl->addWidget(titleRow);
    cl->addSpacing(Spacing::sm);
    auto* body = new QLabel(uiText(bodyKey), card_);
    body->setObjectName(QStringLiteral("noticeBody"));
    body->setWordWrap(true);
    const bool dark = ThemeService::instance().isDark();
    TextStyle bs = AppTextStyles::bodySmall().withColor(Palette::textSecondary.forMode(dark));
    bs.lineHeight = 1.45;
    applyTextStyle(body, bs);
    cl->addWidget(body);
    cl->addSpacing(Spacing::xs);
    auto* button = new QPushButton(uiText(acknowledgeKey), card_);
    button->setObjectName(QStringLiteral("noticeAcknowledge"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppTextStyles::labelLarge().font());
    StyleSheets::TextButton look;
    look.content = Palette::warning();
    look.hoverFill = withAlpha(Palette::warning(), 0.08);
    look.paddingV = 0;
    look.minHeight = ControlHeight::textButton;
    StyleSheets::applyTextButton(button, look);
    // A click handler cannot await, so the task is handed to detach.
    connect(button, &QPushButton::clicked, this,
            [this] { detach(acknowledge(), this, QStringLiteral("[NoticeBanner]")); });
    button_ = button;
    cl->addWidget(button, 0, Qt::AlignRight);
    hl->addWidget(card_);
    // Takes up the spare height, keeping the card at the top instead of stretching it.
    hl->addStretch(1);
    scroll->setWidget(holder);
    ol->addWidget(scroll);
    // Comes last because it touches the content, the effect and the overlay, which must all exist
    // by then.
    apply();
}

// Derives the whole visible state from acknowledged_, so it must run after each change of that
// flag; running it again without a change is harmless.
void NoticeBanner::apply() {
    dim_->setOpacity(acknowledged_ ? 1.0 : 0.35);
    // Switched off, the effect no longer takes part in drawing, and the acknowledged content
    // paints directly.
    dim_->setEnabled(!acknowledged_);
    content_->setAttribute(Qt::WA_TransparentForMouseEvents, !acknowledged_);
    // Disabled, the covered content is also out of the Tab chain and takes no keys.
    content_->setEnabled(acknowledged_);
    overlay_->setVisible(!acknowledged_);
    overlay_->raise();
    update();
}

// The flag and the view change before the callback is awaited, so the notice disappears at once
// however long the callback takes. If the callback fails, the exception reaches whoever awaits
// this task and the notice stays acknowledged. Without a callback the task ends right after
// uncovering the content.
QCoro::Task<void> NoticeBanner::acknowledge() {
    acknowledged_ = true;
    apply();
    if (onAcknowledge_) co_await onAcknowledge_();
}

// The two children overlap on purpose, so no layout places them and their geometry is set by hand
// on each resize.
void NoticeBanner::resizeEvent(QResizeEvent*) {
    content_->setGeometry(rect());
    overlay_->setGeometry(rect());
}

// Draws nothing itself; what is seen comes from the content and the overlay.
void NoticeBanner::paintEvent(QPaintEvent*) {}

}  // namespace qw
