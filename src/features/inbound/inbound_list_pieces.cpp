/*
 * Draws the pieces of the inbound order list: the tile of one order, the banner with the totals,
 * the overdue switch and the grid or list toggle. The tile is put together once from its order.
 * The banner subscribes to two count streams per filter, and each answer runs through changed(),
 * which sets the texts and drives one progress value that its height follows. The switch and the
 * toggle paint themselves and report taps through callbacks; the toggle shows a new choice only
 * after setGrid().
 */
#include "features/inbound/inbound_list_pieces.h"

#include "core/translations.h"
#include "features/inbound/inbound_status.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/marquee_text.h"
#include "ui/motion.h"
#include "ui/style/inbound_style.h"
#include "ui/style/list_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

namespace IM = InboundMetrics;

namespace {

// Makes a widget with a margin-free row layout and returns both, the layout through the last
// argument. With a null parent the caller has to place the widget in one.
QWidget* hbox(QWidget* parent, int spacing, QHBoxLayout** layout) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    *layout = l;
    return w;
}

// A function and not a constant, so that each call reads the colour of the theme in force.
TextStyle tileTotalStyle() {
    return AppTextStyles::bodyMediumSecondary().withWeight(800).withColor(InboundPalette::tileTotal());
}

}  // namespace

// ---------------------------------------------------------------- tile

InboundOrderTile::InboundOrderTile(InboundOrder order, const InvoiceSettings& settings, std::function<void()> onTap,
                                   std::function<void()> onLongPress, QWidget* parent)
    : QWidget(parent), order_(std::move(order)) {
    // The order has been moved into order_ by now, so everything below must read the member and
    // not the parameter.
    setObjectName(QStringLiteral("inboundOrderTile"));
    const InboundTileStatus look = inboundTileStatus(order_.status);
    const QColor colour = (*look.color)();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ListMetrics::rowCardGap);

    QHBoxLayout* top = nullptr;
    auto* topBox = hbox(content, Spacing::md, &top);
    top->addWidget(new GradientIconTile(look.icon, colour, GradientIconTile::regular, topBox), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(ListMetrics::rowCardLineGap);
    QHBoxLayout* titleRow = nullptr;
    auto* titleBox = hbox(topBox, Spacing::sm, &titleRow);
    title_ = new MarqueeText(titleText(), AppTextStyles::bodyMediumStrong().withWeight(700), titleBox);
    // The title takes the spare width while the pill keeps its own, so a long order number cannot
    // push the status out of the tile.
    titleRow->addWidget(title_, 1);
    pill_ = new StatusPill(translate(look.labelKey), colour, {}, titleBox);
    titleRow->addWidget(pill_, 0, Qt::AlignVCenter);
    texts->addWidget(titleBox);
    auto* supplier = new IconTextLine(QStringLiteral("business"), supplierText(), topBox);
    supplier_ = supplier->text();
    texts->addWidget(supplier);
    // Spare height goes below the supplier line, which keeps both lines at the top beside the
    // icon.
    texts->addStretch(1);
    top->addLayout(texts, 1);
    column->addWidget(topBox);

    QHBoxLayout* strip = nullptr;
    auto* stripBox = hbox(nullptr, Spacing::sm, &strip);
    strip->addWidget(new IconView(QStringLiteral("inventory_2"), IconSize::sm, Palette::textSecondary, stripBox), 0,
                     Qt::AlignVCenter);
    // May wrap to two lines, while the total next to it stays on one and keeps its natural width.
    items_ = new AppText(itemsText(), AppTextStyles::caption(), 2, stripBox);
    strip->addWidget(items_, 1);
    total_ = new AppText(settings.formatMoney(order_.totalCost), tileTotalStyle(), 1, stripBox);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    strip->addWidget(total_, 0, Qt::AlignVCenter);
    column->addWidget(new InfoPanel(
        {stripBox}, QMargins(Spacing::smPlus, ListMetrics::rowPanelPadV, Spacing::smPlus, ListMetrics::rowPanelPadV),
        content));
    // In a tile taller than its content the extra height collects here, under the panel, instead
    // of spreading the parts apart.
    column->addStretch(1);

    SurfaceCard::Options o;
    o.accentColor = colour;
    o.onTap = std::move(onTap);
    o.onLongPress = std::move(onLongPress);
    o.cornerRadius = IM::tileRadius;
    o.padding = ListMetrics::rowCardPadding;
    o.expandChild = true;
    auto* card = new SurfaceCard(content, o, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(card);
    // The total's style carries a fixed colour, so it has to be built anew when the theme changes.
    followTheme(this, [this] { total_->setStyle(tileTotalStyle()); });
}

// An order without a number shows "#" followed by the translated "not available" text, so the
// title is never a bare sign.
QString InboundOrderTile::titleText() const {
    return QStringLiteral("#") +
           (order_.orderNumber.isEmpty() ? translate(QStringLiteral("common.not_available")) : order_.orderNumber);
}

QString InboundOrderTile::supplierText() const {
    return order_.supplierName.isEmpty() ? translate(QStringLiteral("common.unknown_supplier")) : order_.supplierName;
}

QString InboundOrderTile::itemsText() const {
    return translate(QStringLiteral("inbound.field_total_items")) + QStringLiteral(": ") +
           QString::number(order_.totalItems);
}

// ---------------------------------------------------------------- banner

QString inboundTotalsText(qint64 total) {
    return translate(QStringLiteral("inbound.orders_total")) + QStringLiteral(": ") + QString::number(total);
}

// Nothing for zero or less, a sentence of its own for one, and from two on the text with the
// number filled in, so 5 passes "5" to the translation.
QString inboundOverdueText(qint64 overdue) {
    if (overdue <= 0) return {};
    if (overdue == 1) return translate(QStringLiteral("inbound.overdue_one"));
    return translateArgs(QStringLiteral("inbound.overdue_many"), {QString::number(overdue)});
}

InboundOrdersTotalsBanner::InboundOrdersTotalsBanner(CountStreams total, CountStreams overdue, QWidget* parent)
    : QWidget(parent),
      totalStream_(std::move(total)),
      overdueStream_(std::move(overdue)),
      totalLabel_(new AppText({}, AppTextStyles::bodyMediumStrong().withWeight(600), 1, this)),
      overdueLabel_(new AppText({}, AppTextStyles::bodyMedium().withColor(Palette::danger()), 1, this)),
      animation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("inboundTotalsBanner"));
    // The layout must take the height from sizeHint() as it is, since the animation works by
    // changing that hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    animation_->setDuration(IM::bannerMs);
    animation_->setEasingCurve(Motion::easeOutCubic());
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        // Makes the parent layout ask for sizeHint() again, so the content around the banner moves
        // with every step of the animation.
        updateGeometry();
        update();
    });
    // The label texts are stored strings, so a new language needs them set again; the counts are
    // unchanged.
    connect(&Translations::instance(), &Translations::languageChanged, this, [this] { changed(); });
    followTheme(this, [this] {
        totalLabel_->setStyle(AppTextStyles::bodyMediumStrong().withWeight(600));
        overdueLabel_->setStyle(AppTextStyles::bodyMedium().withColor(Palette::danger()));
    });
}

// Switches both counts to a new filter. A filter equal in search text, status and overdue flag is
// ignored, so calling this on every rebuild of the screen does not start the streams again.
void InboundOrdersTotalsBanner::setFilter(const InboundOrderFilter& filter) {
    if (filter_ && filter_->searchText == filter.searchText && filter_->status == filter.status &&
        filter_->overdueOnly == filter.overdueOnly)
        return;
    filter_ = filter;
    // The numbers shown stay until the new filter's first answers.
    totalFeed_ = totalStream_(filter);
    overdueFeed_ = overdueStream_(filter);
    totalFeed_.listen([this](const std::vector<qint64>& v) {
        // An empty answer counts as zero.
        total_ = v.empty() ? 0 : v.front();
        totalSeen_ = true;
        changed();
    });
    overdueFeed_.listen([this](const std::vector<qint64>& v) {
        overdue_ = v.empty() ? 0 : v.front();
        overdueSeen_ = true;
        changed();
    });
}

QString InboundOrdersTotalsBanner::totalText() const { return inboundTotalsText(total_); }
QString InboundOrdersTotalsBanner::overdueText() const { return inboundOverdueText(overdue_); }

// Brings labels and height in line with the counts. Both streams, a language change and nothing
// else in particular order may call it, so it works from the members alone.
void InboundOrdersTotalsBanner::changed() {
    // Waits for both answers and at least one order: if overdue answers 2 first, nothing is ready
    // until the total arrives, say as 10. The flag is not taken back here.
    if (totalSeen_ && overdueSeen_ && total_ > 0) ready_ = true;
    totalLabel_->setText(totalText());
    overdueLabel_->setText(overdueText());
    overdueLabel_->setVisible(overdue_ > 0);
    const double target = showing() ? 1.0 : 0.0;
    // Already at rest in the right state: no animation, but a new text may have another size, so
    // layout and painting are still refreshed.
    if (target == progress_ && animation_->state() != QAbstractAnimation::Running) {
        updateGeometry();
        update();
        return;
    }
    animation_->stop();
    // Starts from where the banner is now, so a change of direction at 0.4 continues from 0.4
    // without a jump.
    animation_->setStartValue(progress_);
    animation_->setEndValue(target);
    animation_->start();
}

// The height when fully open, whatever the progress. The taller of icon and labels decides, with
// padding above and below it and the gap over the card on top.
int InboundOrdersTotalsBanner::naturalHeight() const {
    const int text = std::max(totalLabel_->sizeHint().height(), overdueLabel_->sizeHint().height());
    return IM::bannerTop + std::max(text, IM::bannerIcon) + 2 * IM::bannerPadV;
}

// Rounded to the nearest pixel: a natural height of 50 at progress 0.33 gives 16.5 + 0.5 = 17. The
// width of 0 asks for no room, so the parent decides it.
QSize InboundOrdersTotalsBanner::sizeHint() const { return {0, int(naturalHeight() * progress_ + 0.5)}; }

// Places the labels by the full height and not the current one, so they do not slide while the
// banner opens. The event is not read, which lets paintEvent call this with null.
void InboundOrdersTotalsBanner::resizeEvent(QResizeEvent*) {
    const int full = naturalHeight();
    const int left = IM::bannerPadH + IM::bannerIcon + IM::bannerGap;
    const int inner = full - IM::bannerTop;
    const int th = totalLabel_->sizeHint().height();
    // The total is placed first and may use the width up to the right padding; the overdue text
    // gets what is left after it, down to nothing.
    const int tw = std::min(totalLabel_->sizeHint().width(), std::max(0, width() - left - IM::bannerPadH));
    totalLabel_->setGeometry(left, IM::bannerTop + (inner - th) / 2, tw, th);
    const int ox = left + tw + IM::bannerGap;
    const int oh = overdueLabel_->sizeHint().height();
    overdueLabel_->setGeometry(ox, IM::bannerTop + (inner - oh) / 2, std::max(0, width() - ox - IM::bannerPadH), oh);
}

void InboundOrdersTotalsBanner::paintEvent(QPaintEvent*) {
    // A new text can change the label sizes without the widget being resized, so the places are
    // worked out again before painting.
    resizeEvent(nullptr);
    const int full = naturalHeight();
    // The labels are child widgets and appear only at full height; until then just the card and
    // its icon are seen growing.
    totalLabel_->setVisible(height() >= full);
    overdueLabel_->setVisible(height() >= full && overdue_ > 0);
    if (height() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Anchored at the top: the card is cut from below while it grows or shrinks.
    p.setClipRect(rect());
    p.setPen(QPen(Palette::border(), 1));
    p.setBrush(InboundPalette::bannerFill());
    // The half-pixel inset puts the one-pixel border on whole pixels, which keeps it sharp. The
    // card has its full height even while the widget is lower.
    const QRectF card(0.5, IM::bannerTop + 0.5, width() - 1.0, full - IM::bannerTop - 1.0);
    p.drawRoundedRect(card, IM::bannerRadius, IM::bannerRadius);
    p.drawPixmap(
        IM::bannerPadH, int(card.center().y()) - IM::bannerIcon / 2,
        AppIcons::pixmap(QStringLiteral("local_shipping"), IM::bannerIcon, Palette::primary(), devicePixelRatioF()));
}

// ---------------------------------------------------------------- overdue switch

InboundOverdueSwitch::InboundOverdueSwitch(bool on, std::function<void()> onTap, QWidget* parent)
    : OnOffControl(on, Radius::control, std::move(onTap), parent),
      label_{translate(QStringLiteral("inbound.overdue")), AppTextStyles::labelMedium(), 1} {
    setObjectName(QStringLiteral("inboundOverdueSwitch"));
    setFixedHeight(IM::toolbarControlHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize InboundOverdueSwitch::sizeHint() const {
    // The label's width is fractional and the cast cuts it off, so one pixel is added: a sum of
    // 80.4 gives 81 and the text still fits.
    return {int(IM::switchPadH * 2 + IM::toggleIcon + IM::switchGap + label_.naturalWidth() + 1),
            IM::toolbarControlHeight};
}

void InboundOverdueSwitch::paintBox(QPainter& p, const QRectF& box) {
    // The outline also decides the colour of what lies on it, so icon and label share the returned
    // colour and follow the switch's state.
    const QColor content = paintOutline(p, box, {Palette::danger(), 1.0, 0.10, Palette::background()});
    const double iconTop = box.center().y() - IM::toggleIcon / 2.0;
    AppIcons::paint(p, QRectF(box.left() + IM::switchPadH, iconTop, IM::toggleIcon, IM::toggleIcon),
                    QStringLiteral("schedule"), content);
    const double x = box.left() + IM::switchPadH + IM::toggleIcon + IM::switchGap;
    // A copy is painted, with the style read anew, so the label follows the current theme while
    // the stored one stays as it was.
    TextBlock label = label_;
    label.style = AppTextStyles::labelMedium();
    const double h = label.height(box.right() - x);
    // The added pixel matches the one in sizeHint(), so the label gets its whole natural width.
    label.paint(p, QRectF(x, box.center().y() - h / 2, box.right() - x - IM::switchPadH + 1, h), content);
}

// ---------------------------------------------------------------- view toggle

namespace {

// One half of the toggle: its icon, filled while chosen.
class ViewToggleButton : public PaintedControl {
public:
    // Takes a question instead of a value: the owner keeps the state, and a repaint is enough to
    // show a change.
    ViewToggleButton(QString icon, std::function<bool()> chosen, std::function<void()> onTap, QWidget* parent)
        : PaintedControl(parent), icon_(std::move(icon)), chosen_(std::move(chosen)) {
        setOnTap(std::move(onTap));
        // Two pixels lower than the toolbar control, which leaves room for the toggle's margin of
        // one pixel above and below.
        setFixedSize(IM::toggleButtonWidth, IM::toolbarControlHeight - 2);
    }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::sm); }
    void paintBox(QPainter& p, const QRectF& box) override {
        const bool on = chosen_();
        p.setRenderHint(QPainter::Antialiasing);
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(Palette::primary(), 0.15));
            p.drawRoundedRect(box.adjusted(2, 2, -2, -2), Radius::sm, Radius::sm);
        }
        const QRectF icon(box.center().x() - IM::toggleIcon / 2.0, box.center().y() - IM::toggleIcon / 2.0,
                          IM::toggleIcon, IM::toggleIcon);
        AppIcons::paint(p, icon, icon_, on ? Palette::primary() : Palette::textSecondary());
    }

private:
    QString icon_;
    std::function<bool()> chosen_;
};

}  // namespace

InboundViewToggle::InboundViewToggle(bool grid, std::function<void(bool)> onChoose, QWidget* parent)
    : QWidget(parent), grid_(grid) {
    setObjectName(QStringLiteral("inboundViewToggle"));
    auto* row = new QHBoxLayout(this);
    // Keeps the buttons off the border that paintEvent draws around them.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    // A tap only reports the wish and leaves grid_ alone, even when that view is already chosen.
    // The owner has to answer with setGrid(), or the old half stays lit.
    gridButton_ = new ViewToggleButton(
        QStringLiteral("grid_view"), [this] { return grid_; }, [onChoose] { onChoose(true); }, this);
    gridButton_->setAccessibleName(translate(QStringLiteral("inbound.view_grid")));
    listButton_ = new ViewToggleButton(
        QStringLiteral("list"), [this] { return !grid_; }, [onChoose] { onChoose(false); }, this);
    listButton_->setAccessibleName(translate(QStringLiteral("inbound.view_list")));
    row->addWidget(gridButton_);
    row->addWidget(listButton_);
    setFixedHeight(IM::toolbarControlHeight);
}

void InboundViewToggle::setGrid(bool grid) {
    if (grid_ == grid) return;
    grid_ = grid;
    // Both halves are repainted, since one lights up as the other goes dark.
    gridButton_->update();
    listButton_->update();
}

void InboundViewToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::border(), 1));
    p.setBrush(Palette::background());
    // Inset by half a pixel so that the whole border line falls inside the widget and stays sharp.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, Radius::control);
}

}  // namespace qw
