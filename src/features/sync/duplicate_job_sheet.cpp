/*
 * Builds the sheet that shows the invoices of one job as cards, along with the labels, icons,
 * header, card and row widgets it is made of. The control path starts in showDuplicateJobDialog,
 * which hands a builder to the bottom sheet; the builder creates the view, and the view turns each
 * tile of the content model into a card. A tap on a card writes the invoice id into a string
 * shared with the waiting coroutine and closes the sheet. The page is pushed only once the sheet
 * has finished, so navigation never runs while the sheet is still open.
 */
#include "features/sync/duplicate_job_sheet.h"

#include "core/translations.h"
#include "sync/conflicts/conflict_sheet_content.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/layout_helpers.h"
#include "ui/style/bottom_sheet_metrics.h"
#include "ui/style/metrics.h"
#include "ui/theme_service.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <memory>

namespace qw {

namespace SHM = BottomSheetMetrics;

namespace syncsheet {

namespace {

// Paints an icon of `size` centred in a square of `box`, with a faint rounded background in the
// same colour when tinted. makeIcon passes the same number for both, so there the icon fills the
// widget.
class IconWidget : public QWidget {
public:
    IconWidget(QString icon, QColor color, int size, int box, bool tinted, QWidget* parent)
        : QWidget(parent), icon_(std::move(icon)), color_(color), size_(size), tinted_(tinted) {
        setFixedSize(box, box);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (tinted_) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(color_, 0.12));
            p.drawRoundedRect(rect(), SHM::headerIconRadius, SHM::headerIconRadius);
        }
        // The halves are taken as doubles so an odd difference stays centred: a box of 41 with an
        // icon of 20 starts at 10.5, not 10.
        const QRectF r((width() - size_) / 2.0, (height() - size_) / 2.0, size_, size_);
        AppIcons::paint(p, r, icon_, color_);
    }

private:
    QString icon_;
    QColor color_;
    int size_;
    bool tinted_;
};

// A label that paints its own rounded background first and then lets QLabel draw the text over it.
class Pill : public QLabel {
public:
    Pill(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setTextFormat(Qt::PlainText);
        QFont f = AppTextStyles::caption().font();
        f.setWeight(QFont::DemiBold);
        setFont(f);
        setContentsMargins(SHM::pillPadH, SHM::pillPadV, SHM::pillPadH, SHM::pillPadV);
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, AppColors::textSecondary());
        setPalette(pal);
        // Maximum makes the size hint the upper limit, so a layout with spare room cannot stretch
        // the pill across the card.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(AppColors::textMuted(), 0.16));
        // A radius of half the height turns both ends into half circles at whatever height the
        // font gives.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // The painter must end here because QLabel opens its own on the same widget, and Qt allows
        // only one active painter per device.
        p.end();
        QLabel::paintEvent(e);
    }
};

}  // namespace

QLabel* makeLabel(const QString& text, const QColor& color, double size, int weight, QWidget* parent, int maxLines) {
    auto* l = new QLabel(text, parent);
    // Job titles, client names and invoice numbers pass through here. Plain text keeps a "<" in
    // them visible instead of letting Qt read it as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    TextStyle s = AppTextStyles::bodyMedium();
    s.size = size;
    s.weight = weight;
    s.color = color;
    applyTextStyle(l, s);
    // Zero leaves the height open. Otherwise the cap is the line spacing times the lines, rounded
    // up, plus a little slack: a spacing of 17.6 with 2 lines gives 35.2, so 36 plus the slack.
    // Text beyond the cap is cut off without an ellipsis.
    if (maxLines > 0)
        l->setMaximumHeight(int(std::ceil(QFontMetricsF(l->font()).lineSpacing() * maxLines)) +
                            Layout::clampedTextSlack);
    return l;
}

QWidget* makePill(const QString& text, QWidget* parent) { return new Pill(text, parent); }

QWidget* makeIcon(const QString& icon, const QColor& color, int size, QWidget* parent) {
    return new IconWidget(icon, color, size, size, false, parent);
}

QWidget* makeHeader(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent) {
    auto* root = new QWidget(parent);
    root->setObjectName(QStringLiteral("syncSheetHeader"));
    auto* col = new QVBoxLayout(root);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(sheetDragHandle(root));
    auto* row = new QWidget(root);
    auto* hl = new QHBoxLayout(row);
    hl->setContentsMargins(0, SHM::headerTop, 0, SHM::headerBottom);
    hl->setSpacing(SHM::headerGap);
    hl->addWidget(new IconWidget(icon, AppColors::primary(), SHM::headerIcon, SHM::headerIconBox, true, row), 0,
                  Qt::AlignTop);
    auto* texts = new QWidget(row);
    auto* tl = new QVBoxLayout(texts);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(SHM::titleGap);
    auto* t = makeLabel(title, AppColors::textPrimary(), AppTextStyles::titleMedium().size, 600, texts);
    t->setObjectName(QStringLiteral("sheetTitle"));
    tl->addWidget(t);
    // An empty subtitle gets no label at all, so the title spacing does not leave a gap under the
    // title.
    if (!subtitle.isEmpty()) {
        auto* s = makeLabel(subtitle, AppColors::textMuted(), AppTextStyles::caption().size, 400, texts, 2);
        s->setObjectName(QStringLiteral("sheetSubtitle"));
        tl->addWidget(s);
    }
    // Takes up the spare height when the icon box is taller than the texts, which keeps the title
    // at the top beside the icon.
    tl->addStretch(1);
    hl->addWidget(texts, 1);
    col->addWidget(row);
    return root;
}

// The animation is the only writer of emphasis_. Each step stores the new value and asks for a
// repaint, and paintEvent derives border width, border colour and fill from that one number.
DocumentCard::DocumentCard(QWidget* parent) : QWidget(parent), anim_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_Hover);
    anim_->setDuration(SHM::cardEmphasisMs);
    anim_->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        emphasis_ = v.toDouble();
        update();
    });
}

// An empty function makes the card passive again: the hand cursor goes and the card leaves the tab
// order, in step with tappable().
void DocumentCard::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
}

void DocumentCard::setHighlighted(bool on) {
    // Without this return, setting the same state again would restart a running animation with its
    // full duration.
    if (on == highlighted_) return;
    highlighted_ = on;
    setAccessibleDescription(on ? QStringLiteral("selected") : QString());
    anim_->stop();
    // Starting from the present value avoids a jump when the state flips midway: switched off at
    // 0.4, the border fades from 0.4 to 0 instead of first leaping to 1.
    anim_->setStartValue(emphasis_);
    anim_->setEndValue(on ? 1.0 : 0.0);
    anim_->start();
}

void DocumentCard::tap() {
    if (onTap_) onTap_();
}

void DocumentCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border grows from 1 to 2 pixels. A pen is centred on its path, so the rectangle moves in
    // by half the width to keep the stroke inside the widget: at emphasis 0.5 the pen is 1.5 wide
    // and the inset 0.75.
    const double width = 1.0 + emphasis_;
    const QColor border = lerpColor(AppColors::border(), AppColors::primary(), emphasis_);
    const QColor fill = blendOver(withAlpha(AppColors::primary(), 0.06 * emphasis_), AppColors::background());
    p.setPen(QPen(border, width));
    p.setBrush(fill);
    const double inset = width / 2.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), SHM::cardRadius, SHM::cardRadius);
}

void DocumentCard::mouseReleaseEvent(QMouseEvent* e) {
    // The release has to land inside the card, so pressing, dragging off and letting go cancels
    // the tap. The base handler still runs afterwards, so a tap action must not delete the card on
    // the spot.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
    QWidget::mouseReleaseEvent(e);
}

void DocumentCard::keyPressEvent(QKeyEvent* e) {
    // The keys count only while there is an action. Everything else goes to QWidget, which ignores
    // it so that a parent can still react.
    if (onTap_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        tap();
        return;
    }
    QWidget::keyPressEvent(e);
}

// One box layout serves both arrangements; only its direction changes. It starts stacked, which
// matches the initial sideBySide_ of false.
CardRow::CardRow(bool allowSideBySide, QWidget* parent)
    : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::TopToBottom, this)), allow_(allowSideBySide) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(SHM::cardGap);
}

void CardRow::addCard(QWidget* card) {
    card->setParent(this);
    // The equal stretch gives the cards the same share of the row when they stand side by side.
    layout_->addWidget(card, 1);
}

void CardRow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout(width());
}

void CardRow::relayout(int w) {
    const bool side = allow_ && conflictCardsSideBySide(w);
    // Acts only when the width crosses the threshold, so ordinary resizing does not invalidate the
    // layout each time. With allow_ off, the row stays stacked at any width.
    if (side == sideBySide_) return;
    sideBySide_ = side;
    layout_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

}  // namespace syncsheet

// " Bathroom " with "Smith" gives "Bathroom · Smith", and with an empty client just "Bathroom". If
// both are blank the result is empty and makeHeader leaves the line out.
QString duplicateJobSubtitle(const QString& jobTitle, const QString& clientName) {
    QStringList parts;
    for (const QString& p : {jobTitle.trimmed(), clientName.trimmed()})
        if (!p.isEmpty()) parts << p;
    return parts.join(QStringLiteral(" · "));
}

namespace {

// Builds one card from top to bottom: number, total, date, optional pill, optional footer. The
// card has no parent yet; CardRow::addCard gives it one.
syncsheet::DocumentCard* makeTile(const DuplicateJobTile& tile, std::function<void(QString)> onOpen) {
    const ConflictValueLabels& labels = ConflictValueLabels::current();
    auto* card = new syncsheet::DocumentCard();
    card->setObjectName(QStringLiteral("duplicateTile"));
    card->setAccessibleName(tile.document.number);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(SHM::cardPadH, SHM::cardPadV, SHM::cardPadH, SHM::cardPadV);
    col->setSpacing(SHM::cardRowGap);
    auto* number = syncsheet::makeLabel(tile.document.number, AppColors::textPrimary(),
                                        AppTextStyles::titleMedium().size, 600, card, 2);
    number->setObjectName(QStringLiteral("tileNumber"));
    col->addWidget(number);
    // The label helpers may not be filled in. The total then falls back to two plain decimals
    // (1234.5 becomes "1234.50"), and the date line below is dropped.
    const QString money =
        labels.formatMoney ? labels.formatMoney(tile.document.total) : QString::number(tile.document.total, 'f', 2);
    col->addWidget(syncsheet::makeLabel(money, AppColors::textPrimary(), AppTextStyles::bodyMedium().size, 500, card));
    if (tile.document.createdTime && labels.shortDateTimeText)
        col->addWidget(syncsheet::makeLabel(labels.shortDateTimeText(*tile.document.createdTime),
                                            AppColors::textMuted(), AppTextStyles::caption().size, 400, card));
    if (tile.showSentPill) {
        col->addSpacing(Spacing::xxs);
        auto* pill = syncsheet::makePill(translate(QStringLiteral("invoices.status_sent")), card);
        pill->setObjectName(QStringLiteral("tileSentPill"));
        col->addWidget(pill, 0, Qt::AlignLeft);
    }
    // Pushes the footer to the bottom edge, so two cards side by side keep their "open" rows level
    // even when only one has a pill.
    col->addStretch(1);
    // A tile that cannot be opened gets neither the footer nor an action, so it also takes no
    // focus and shows no hand cursor.
    if (tile.tappable) {
        auto* open = new QWidget(card);
        open->setObjectName(QStringLiteral("tileOpen"));
        auto* hl = new QHBoxLayout(open);
        hl->setContentsMargins(0, SHM::cardFooterTop, 0, 0);
        hl->setSpacing(Spacing::xxs);
        hl->addWidget(syncsheet::makeLabel(translate(QStringLiteral("sync.duplicate_job_open")), AppColors::primary(),
                                           AppTextStyles::bodyMedium().size, 600, open));
        hl->addWidget(syncsheet::makeIcon(QStringLiteral("chevron_right"), AppColors::primary(), IconSize::sm, open));
        hl->addStretch(1);
        col->addWidget(open);
        // The id is copied because the tile belongs to the content model, which is gone once the
        // view's constructor returns.
        const QString id = tile.document.id;
        card->setOnTap([onOpen, id] {
            if (onOpen) onOpen(id);
        });
    }
    return card;
}

}  // namespace

DuplicateJobSheetView::DuplicateJobSheetView(std::vector<DuplicateInvoiceSummary> entries, QString jobTitle,
                                             QString clientName, std::function<void(QString)> onOpen, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("duplicateJobSheet"));
    // The side-by-side decision is the row's own (by its width); the content model decides the rest.
    const DuplicateJobSheetBody content = buildDuplicateJobSheetBody(entries, kSideBySideMinWidth);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(Layout::sheetSidePadding, 0, Layout::sheetSidePadding, 0);
    col->setSpacing(0);
    col->addWidget(syncsheet::makeHeader(
        QStringLiteral("content_copy"),
        translateArgs(QStringLiteral("sync.duplicate_job_title"), {QString::number(entries.size())}),
        duplicateJobSubtitle(jobTitle, clientName), this));
    auto* body = syncsheet::makeLabel(translate(content.bodyKey), AppColors::textSecondary(),
                                      AppTextStyles::bodyMedium().size, 400, this, 6);
    body->setObjectName(QStringLiteral("duplicateBody"));
    col->addWidget(body);
    col->addSpacing(SHM::bodyToContent);
    // Only a pair may stand side by side; three or more invoices are always stacked, however wide
    // the sheet is.
    row_ = new syncsheet::CardRow(entries.size() == 2, this);
    for (const DuplicateJobTile& tile : content.tiles) {
        // addCard makes the row the owner. tiles_ keeps plain pointers in display order and must
        // not outlive the row.
        syncsheet::DocumentCard* card = makeTile(tile, onOpen);
        tiles_.push_back(card);
        row_->addCard(card);
    }
    col->addWidget(row_);
    col->addSpacing(bottomInsetAtLeast(this, SHM::bottomAtLeast));
}

bool DuplicateJobSheetView::sideBySide() const { return row_->sideBySide(); }

namespace {

SheetBuilder duplicateSheetBuilder(std::vector<DuplicateInvoiceSummary> entries, QString jobTitle, QString clientName,
                                   std::shared_ptr<QString> chosen) {
    return [entries, jobTitle, clientName, chosen](BottomSheet& sheet) -> QWidget* {
        // The tap callback lives in the cards and may be called when the sheet is already on its
        // way out, so it holds a guarded pointer.
        QPointer<BottomSheet> self(&sheet);
        return new DuplicateJobSheetView(entries, jobTitle, clientName, [self, chosen](QString id) {
            // A second tap during the closing animation is ignored, so the first choice stands.
            if (!self || self->isClosing()) return;
            *chosen = id;
            self->close(id);
        });
    };
}

}  // namespace

QCoro::Task<void> showDuplicateJobDialog(QWidget* screen, std::vector<DuplicateInvoiceSummary> entries,
                                         QString jobTitle, QString clientName) {
    // The page that opened the sheet can be destroyed during the wait, so it is checked again
    // before navigating.
    QPointer<QWidget> page(screen);
    auto chosen = std::make_shared<QString>();
    SheetBuilder builder = duplicateSheetBuilder(std::move(entries), jobTitle, clientName, chosen);
    QCoro::Task<std::optional<QVariant>> sheet = showAppBottomSheet(std::move(builder), screen);
    co_await std::move(sheet);
    // The string stays empty when the sheet was dismissed without a choice. The answer is read
    // from here, not from the value the sheet returns.
    if (chosen->isEmpty() || !page) co_return;
    if (AppRouter* router = rootNavigatorKey().router.data()) router->push(duplicateInvoiceRoute(*chosen));
}

}  // namespace qw
