/*
 * Builds the page of one stock item on top of RecordDetailScreen, which holds the record and is
 * configured by detailSetup. The constructor stores any item the caller already has, opens the
 * page and then watches the repo's row. buildCards creates a fresh set of widgets from the current
 * record and keeps raw pointers to some of them, which the accessors hand out and the photo resize
 * writes through. Only the photo's target side and its animation carry over from one build to the
 * next. Stock changes, edits and label prints are coroutines, and the stock and label buttons
 * start theirs through detach.
 */
#include "features/inventory/inventory_details_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/attachments/attachment_tile.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "features/framework/deleted_record_guard.h"
#include "features/inventory/inventory_history_tile.h"
#include "features/inventory/inventory_item_view.h"
#include "features/inventory/inventory_label_print.h"
#include "features/inventory/inventory_stock_sheets.h"
#include "features/records/inventory_category_look.h"
#include "features/records/record_titles.h"
#include "features/todos/linked_tasks_banner.h"
#include "settings/settings_service.h"
#include "settings/tax_rates.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/box_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/display/stat_tiles.h"
#include "ui/display/tile_pieces.h"
#include "ui/history/history_tile.h"
#include "ui/motion.h"
#include "ui/painted_control.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/inventory_metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

namespace IM = InventoryMetrics;

namespace {

// Names this screen in the record setup and in the detached button tasks.
const QString kTag = QStringLiteral("InventoryDetails");

// The key is read as Latin-1, so keep keys to plain ASCII.
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Reads the invoice settings on each call, so text built after a settings change has the new
// format. It is a plain function because buildCards also passes its address to inventoryPriceText.
QString money(double v) { return SettingsService::instance().invoiceSettings().formatMoney(v); }

// Puts the same colour in both slots of the role. Used for colours that come from the item's
// category, or for transparent, where no palette role exists.
ColorRole fixedRole(const QColor& c) { return ColorRole{"inventoryCategory", c, c}; }

// A label and its value on a tint of one colour: the tax and margin boxes.
CardFrame* tintBox(const ColorRole& color, QWidget* parent) {
    // Fill and border get the same tint, so no separate edge shows.
    auto* box = new CardFrame(tinted(color, IM::chipFill), tinted(color, IM::chipFill), Radius::card, parent);
    // buildCards fetches this layout back with a static_cast to QHBoxLayout. Another layout type
    // here would make those casts invalid.
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
    h->setSpacing(0);
    return box;
}

// The 56 px step button of the stock card.
class StockStepButton : public PaintedControl {
public:
    // The button only draws itself and calls onTap. It knows nothing of the direction, which the
    // callback of each button carries.
    StockStepButton(const QString& icon, std::function<void()> onTap, QWidget* parent)
        : PaintedControl(parent), icon_(icon) {
        setFixedSize(IM::stepButton, IM::stepButton);
        setOnTap(std::move(onTap));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The same radius as paintBox draws with; change the two together.
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::panel); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The colour is read at paint time, not kept in the constructor, so a repaint after a
        // theme change picks up the new primary colour.
        p.setBrush(withAlpha(Palette::primary(), IM::chipFill));
        p.drawRoundedRect(box, Radius::panel, Radius::panel);
        // Half the icon size taken off the box centre on both axes gives the top left corner,
        // which keeps the icon centred whatever box is passed in.
        const QRectF icon(box.center().x() - IM::stepIcon / 2.0, box.center().y() - IM::stepIcon / 2.0, IM::stepIcon,
                          IM::stepIcon);
        AppIcons::paint(p, icon, icon_, Palette::primary());
    }

private:
    QString icon_;
};

}  // namespace

namespace {

// The spinner, and the box icon over the text for an item that is gone.
DetailStatusPages inventoryStatusPages(QStackedLayout* stack, QWidget* holder, const QString& notFoundText) {
    // The pages are added to the stack here and also returned, so the caller can switch to them
    // and reach the text. In an empty QStackedLayout the first widget added becomes the current
    // one, here the spinner.
    DetailStatusPages pages;
    pages.spinner = new QWidget(holder);
    bareColumn(pages.spinner)
        ->addWidget(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke, pages.spinner), 0, Qt::AlignCenter);
    stack->addWidget(pages.spinner);
    pages.notFound = new QWidget(holder);
    auto* nl = bareColumn(pages.notFound, Spacing::md);
    // This stretch and the equal one after the text share the spare height, which centres icon and
    // text vertically.
    nl->addStretch(1);
    nl->addWidget(new IconView(QStringLiteral("inventory_2"), IM::notFoundIcon, Palette::textMuted, pages.notFound), 0,
                  Qt::AlignHCenter);
    pages.notFoundText = new AppText(notFoundText, AppTextStyles::bodyLarge(), 0, pages.notFound);
    pages.notFoundText->setAlignment(Qt::AlignCenter);
    nl->addWidget(pages.notFoundText, 0, Qt::AlignHCenter);
    nl->addStretch(1);
    stack->addWidget(pages.notFound);
    return pages;
}

RecordDetailSetup detailSetup(const QString& itemId, const InventoryDetailsDeps& deps) {
    // The result outlives the deps reference, so the callbacks set below capture copies of the
    // repo, the id and the go function instead of the reference.
    RecordDetailSetup s =
        recordDetailSetup(deps, itemId, {QStringLiteral("inventoryDetailsScreen"), kTag, QStringLiteral("inventory")},
                          linkedTasksBannerSlot(deps.todos));
    // The texts are matched by position, as are the layout values below. Swapping two lines would
    // still compile but put the wrong text in a place.
    s.texts = {QW_TR_KEY("inventory.details"),
               QW_TR_KEY("inventory.item_not_found"),
               QW_TR_KEY("inventory.delete_item"),
               QW_TR_KEY("inventory.delete_title"),
               QW_TR_KEY("inventory.delete_confirm"),
               QW_TR_KEY("inventory.history"),
               QW_TR_KEY("inventory.no_history_available"),
               QW_TR_KEY("inventory.full_history")};
    s.statusPages = inventoryStatusPages;
    s.showBeforeLoaded = true;
    s.layout = {IM::sectionGap, IM::cardGap, IM::sectionGap, IM::pagePadding, IM::maxWidth, {}, std::nullopt, true};
    s.remove = [repo = deps.repo, itemId] { return repo.deleteItem(itemId); };
    s.deleteHow.successKey = QStringLiteral("inventory.delete_success");
    s.deleteHow.logText = QStringLiteral("Delete item error: ");
    // go may be unset. It is tested when an entry is tapped, so without it the tile still shows
    // and the tap leads nowhere.
    s.historyItem = [go = deps.go](const HistoryEntry& entry, bool full) -> QWidget* {
        return new InventoryHistoryTile(entry, full, [go](const QString& location) {
            if (go) go(location);
        });
    };
    return s;
}

}  // namespace

// The base class is initialised before the members, so detailSetup still reads deps in full before
// deps_ takes it over by move. From then on the body must use deps_, since the parameter has been
// moved from.
InventoryDetailsScreen::InventoryDetailsScreen(QString itemId, std::optional<InventoryItem> item,
                                               InventoryDetailsDeps deps, QWidget* parent)
    : RecordDetailScreen<InventoryItem>(itemId, detailSetup(itemId, deps), parent), deps_(std::move(deps)) {
    stock_ = std::make_unique<StockDialogs>(this, deps_.repo, recordId());
    // The record is set before the page opens, so an item passed by the caller is there from the
    // start. Opening happens in this body and not in the base constructor because virtual calls
    // made during base construction would not reach the overrides of this class.
    setRecord(std::move(item));
    openPage();
    startWatch({.stream = deps_.repo.watchItem(recordId())});
}

// Defined here and not in the header, where StockDialogs is only declared and the unique_ptr could
// not delete it. The body runs before the members are destroyed, so markClosed is called while
// stock_ and deps_ still exist.
InventoryDetailsScreen::~InventoryDetailsScreen() { markClosed(); }

// Empty while no record is held, as is the delete label below.
QString InventoryDetailsScreen::bannerName() const { return item() ? item()->name : QString(); }

QString InventoryDetailsScreen::deleteLabel() const { return item() ? item()->name : QString(); }

// Adds the label button, which is not one of the cards; that is why buildCards leaves label_ out
// of its reset. A press without a record ends at the first check in printLabel.
void InventoryDetailsScreen::buildSections(QVBoxLayout* v, QWidget* column) {
    label_ = new AppButton(
        tx("inventory.print_shelf_label"), [this] { detach(printLabel(), this, kTag); }, ButtonVariant::secondary,
        ButtonSize::medium, column);
    label_->setIcon(QStringLiteral("print"));
    label_->setFullWidth(true);
    v->addWidget(label_);
    v->addSpacing(IM::sectionGap);
}

// Needs a record to be set, since it dereferences item() at once. The pointers are cleared first
// because several widgets are built only for some items: an item whose notes were just emptied
// must give a null notesCard_, not the card of the previous build. photoSide_ and photoResize_ are
// left alone on purpose, as buildHeaderCard needs them to continue a resize.
void InventoryDetailsScreen::buildCards(QVBoxLayout* v, QWidget* group) {
    costCard_ = priceCard_ = nullptr;
    photo_ = photoTap_ = skuRow_ = saleRow_ = notesCard_ = minus_ = plus_ = nullptr;
    status_ = quantity_ = taxText_ = marginText_ = category_ = nullptr;
    const InventoryItem& it = *item();

    auto* columns = new QWidget(group);
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(IM::columnGap);
    // Header and side column both have stretch 1, so they share the width equally.
    row->addWidget(buildHeaderCard(it), 1);
    auto* side = new QWidget(columns);
    auto* sv = bareColumn(side);
    // The stock card takes the height left over in the side column; the boxes below it keep their
    // own height.
    sv->addWidget(buildStockCard(it), 1);

    const double p = it.price;
    const double k = it.costPrice;
    // Zero counts as not set. With a price of 12 and a cost of 0 only the price tile is added, it
    // fills the row, and the margin box further down is left out.
    if (p > 0 || k > 0) {
        sv->addSpacing(IM::cardGap);
        auto* stats = new QHBoxLayout;
        stats->setSpacing(IM::boxGap);
        if (k > 0) {
            auto* card = new InventoryStatTile(QStringLiteral("shopping_cart"), Palette::danger, tx("common.cost"),
                                               money(k), side);
            card->setObjectName(QStringLiteral("inventoryCostCard"));
            costCard_ = card;
            stats->addWidget(card, 1);
        }
        if (p > 0) {
            auto* card = new InventoryStatTile(QStringLiteral("sell"), Palette::success, tx("common.price"),
                                               inventoryPriceText(p, it.price2, &money), side);
            card->setObjectName(QStringLiteral("inventoryPriceCard"));
            priceCard_ = card;
            stats->addWidget(card, 1);
        }
        sv->addLayout(stats);
    }
    // Tests whether a rate is present, not its value, so a stored rate of 0 still gets a box.
    if (it.taxRate) {
        sv->addSpacing(IM::boxGap);
        CardFrame* box = tintBox(Palette::primary, side);
        box->setObjectName(QStringLiteral("inventoryTaxBox"));
        auto* h = static_cast<QHBoxLayout*>(box->layout());
        h->addWidget(new AppText(tx("jobs.tax_rate") + QStringLiteral(": "),
                                 AppTextStyles::bodyMedium().withColor(Palette::primary()), 1, box));
        taxText_ = new AppText(SettingsService::instance().formatTaxRate(*it.taxRate),
                               AppTextStyles::bodyMedium().withWeight(700).withColor(Palette::primary()), 1, box);
        h->addWidget(taxText_);
        h->addStretch(1);
        sv->addWidget(box);
    }
    // A margin needs both figures. The tax rate goes along even when unset, and a tax mode other
    // than "inclusive" passes false.
    if (p > 0 && k > 0) {
        const bool inclusive = SettingsService::instance().taxMode() == QLatin1String("inclusive");
        const ItemMargin m = itemMargin(p, k, it.taxRate, inclusive);
        // A margin of exactly 0 takes the success colour; only a negative one, such as a price
        // below cost without tax, turns to danger.
        const ColorRole& color = m.amount >= 0 ? Palette::success : Palette::danger;
        sv->addSpacing(IM::boxGap);
        CardFrame* box = tintBox(color, side);
        box->setObjectName(QStringLiteral("inventoryMarginBox"));
        auto* h = static_cast<QHBoxLayout*>(box->layout());
        h->addWidget(new AppText(tx("common_ui.margin") + QStringLiteral(": "),
                                 AppTextStyles::bodyMedium().withColor(color()), 1, box));
        marginText_ = new AppText(money(m.amount) + QStringLiteral(" (") + wholePercentText(m.percent) + ')',
                                  AppTextStyles::bodyMedium().withWeight(700).withColor(color()), 1, box);
        h->addWidget(marginText_);
        h->addStretch(1);
        sv->addWidget(box);
    }
    row->addWidget(side, 1);
    v->addWidget(columns);
    v->addWidget(buildDetailsCard(it));
    if (!it.notes.isEmpty()) {
        // Made without a parent and handed to the section card as its content.
        auto* notes = new QWidget;
        auto* nl = bareColumn(notes, 0, QMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg));
        // Notes can be selected and copied.
        auto* text = new QLabel(it.notes, notes);
        text->setObjectName(QStringLiteral("inventoryNotesText"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        applyTextStyle(text, AppTextStyles::bodyMedium());
        nl->addWidget(text);
        notesCard_ = new DetailSectionCard(tx("common.notes"), QStringLiteral("note"), {notes}, group);
        notesCard_->setObjectName(QStringLiteral("inventoryNotesCard"));
        v->addWidget(notesCard_);
    }
}

// Returns a card without a parent; adding it to the row layout in buildCards gives it one. The
// same holds for the stock and details cards.
QWidget* InventoryDetailsScreen::buildHeaderCard(const InventoryItem& it) {
    auto* card = new CardFrame(Palette::surface, Palette::border, Radius::panel);
    card->setObjectName(QStringLiteral("inventoryHeaderCard"));
    auto* v = bareColumn(card, 0, QMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl));
    // Paired with the stretch at the end, this keeps the content centred when the side column is
    // the taller one.
    v->addStretch(1);
    const QColor catColor = inventoryCategoryColor(it.category);
    const QString catIcon = inventoryCategoryIcon(it.category);
    const QString url = it.imageUrl.value_or(QString());
    const bool has = !url.isEmpty();
    // The target side depends only on whether there is a photo. An unset url and an empty one both
    // count as none.
    const int side = has ? IM::photoLarge : IM::photoSmall;
    // A rebuild while the box is resizing takes over where it stands; the resize goes on.
    const bool resizing = photoResize_ && photoResize_->state() == QAbstractAnimation::Running;
    // The first build has no earlier side, so it starts at its target and nothing moves. Later
    // builds start from the animation's current value while it runs, otherwise from the side last
    // aimed for.
    const int from = resizing ? photoResize_->currentValue().toInt() : photoSide_.value_or(side);
    // Compares old and new targets, not the size on screen. When a photo is added, the target goes
    // from photoSmall to photoLarge and a resize starts. A second rebuild halfway finds photoLarge
    // in photoSide_, so resize is false: the new frame starts at the halfway side and the running
    // animation carries it on.
    const bool resize = photoSide_ && *photoSide_ != side;
    // Must come after the two lines above, which still need the previous target.
    photoSide_ = side;
    auto* frame =
        new CardFrame(fixedRole(withAlpha(catColor, IM::photoFill)), fixedRole(Qt::transparent), IM::photoRadius, card);
    frame->setObjectName(QStringLiteral("inventoryPhoto"));
    frame->setFixedSize(from, from);
    auto* shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setBlurRadius(IM::photoShadowBlur);
    shadow->setOffset(0, IM::photoShadowOffset);
    shadow->setColor(withAlpha(catColor, IM::photoShadow));
    frame->setGraphicsEffect(shadow);
    QWidget* tap = nullptr;
    if (has) {
        auto* clip = frame->addClippedBody();
        auto* tile = new AttachmentTile(url);
        tile->setObjectName(stockPhotoHeroTag(it.id));
        tile->setFit(AttachmentFit::contain);
        // The same category icon as an item without a photo shows.
        tile->setFallback(new IconView(catIcon, IM::photoIcon, fixedRole(catColor)));
        bareColumn(clip)->addWidget(
            new HeroThumbnail(stockPhotoHeroTag(it.id), CornerRadii::all(IM::photoRadius), tile, clip));
        // The tap surface lies over the picture outside any layout. It is therefore sized by hand
        // here and in setPhotoSide, and raised so that it gets the clicks before the tile.
        tap = new TappableSurface(
            new QWidget, [this] { openPhoto(); }, {}, IM::photoRadius, frame);
        tap->setObjectName(QStringLiteral("inventoryPhotoTap"));
        tap->setGeometry(0, 0, from, from);
        tap->raise();
    } else {
        bareColumn(frame)->addWidget(new IconView(catIcon, IM::photoIcon, fixedRole(catColor), frame), 0,
                                     Qt::AlignCenter);
    }
    // Both pointers must be set before resizePhoto, which under reduced motion sizes the box at
    // once through them. With the old null values that call would do nothing and the box would
    // stay at its starting side.
    photo_ = frame;
    photoTap_ = tap;
    if (resize) resizePhoto(from, side);
    v->addWidget(frame, 0, Qt::AlignHCenter);
    v->addSpacing(Spacing::lg);
    auto* name = new AppText(it.name, AppTextStyles::headlineSmall(), 0, card);
    name->setAlignment(Qt::AlignHCenter);
    v->addWidget(name);
    v->addSpacing(Spacing::md);

    // Returns the frame for the layout and the text for callers that keep it, as category_ does.
    auto chip = [card](const QString& text, const ColorRole& fill, const ColorRole& ink) {
        auto* c = new CardFrame(fill, fill, Radius::control, card);
        auto* h = new QHBoxLayout(c);
        h->setContentsMargins(Spacing::md, Spacing::xs, Spacing::md, Spacing::xs);
        auto* t = new AppText(text, AppTextStyles::bodySmall().withWeight(600).withColor(ink()), 1, c);
        h->addWidget(t);
        return std::pair<CardFrame*, AppText*>(c, t);
    };
    auto [catChip, catText] =
        chip(inventoryKeyLabel(it.category), fixedRole(withAlpha(catColor, IM::chipFill)), fixedRole(catColor));
    category_ = catText;
    v->addWidget(catChip, 0, Qt::AlignHCenter);
    // The subcategory can be unset or an empty string; neither gets a chip.
    if (it.subcategory && !it.subcategory->isEmpty()) {
        v->addSpacing(Spacing::sm);
        v->addWidget(chip(inventoryKeyLabel(*it.subcategory), Palette::raised, Palette::textPrimary).first, 0,
                     Qt::AlignHCenter);
    }
    v->addSpacing(Spacing::lg);
    // buildStockCard derives its look from the same two quantities, so the pill and the large
    // stock number share one colour.
    const StockStatusLook look = stockStatusLook(stockStatusOf(it.quantity, it.criticalQuantity));
    auto* pill =
        new CardFrame(tinted(*look.color, IM::chipFill), tinted(*look.color, IM::chipBorder), Radius::panel, card);
    pill->setObjectName(QStringLiteral("inventoryStatusPill"));
    auto* ph = new QHBoxLayout(pill);
    ph->setContentsMargins(Spacing::lg, Spacing::sm, Spacing::lg, Spacing::sm);
    ph->setSpacing(Spacing::sm);
    ph->addWidget(new IconView(look.icon, IM::statusIcon, *look.color, pill));
    status_ = new AppText(translate(look.labelKey),
                          AppTextStyles::bodyMedium().withWeight(600).withColor((*look.color)()), 1, pill);
    ph->addWidget(status_);
    v->addWidget(pill, 0, Qt::AlignHCenter);
    v->addStretch(1);
    return card;
}

QWidget* InventoryDetailsScreen::buildStockCard(const InventoryItem& it) {
    auto* card = new CardFrame(Palette::surface, Palette::border, Radius::panel);
    card->setObjectName(QStringLiteral("inventoryStockCard"));
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    h->addStretch(1);
    // The step buttons do not change the number themselves. They open the stock dialog with -1 or
    // 1, and quantity_ shows a new value once the cards are built again.
    auto* minus = new StockStepButton(
        QStringLiteral("remove"), [this] { detach(openStockDialog(-1), this, kTag); }, card);
    minus->setObjectName(QStringLiteral("inventoryStockMinus"));
    minus_ = minus;
    h->addWidget(minus);
    auto* centre = new QWidget(card);
    // The fixed width keeps both buttons in place when the number gains a digit, say from 9 to 10.
    centre->setFixedWidth(IM::stockCentre);
    auto* cv = bareColumn(centre, Spacing::xs);
    const StockStatusLook look = stockStatusLook(stockStatusOf(it.quantity, it.criticalQuantity));
    TextStyle big = AppTextStyles::headlineSmall().withWeight(700).withColor((*look.color)());
    big.size = IM::stockNumberSize;
    quantity_ = new AppText(QString::number(it.quantity), big, 1, centre);
    quantity_->setAlignment(Qt::AlignHCenter);
    cv->addWidget(quantity_);
    auto* caption = new AppText(tx("common_ui.in_stock"), AppTextStyles::caption(), 1, centre);
    caption->setAlignment(Qt::AlignHCenter);
    cv->addWidget(caption);
    h->addWidget(centre, 0, Qt::AlignVCenter);
    auto* plus = new StockStepButton(
        QStringLiteral("add"), [this] { detach(openStockDialog(1), this, kTag); }, card);
    plus->setObjectName(QStringLiteral("inventoryStockPlus"));
    plus_ = plus;
    h->addWidget(plus);
    h->addStretch(1);
    return card;
}

QWidget* InventoryDetailsScreen::buildDetailsCard(const InventoryItem& it) {
    // Rows for the SKU and the two locations are added only when they have text. The point of sale
    // and critical quantity rows are always there, so the card is never empty.
    QList<QWidget*> rows;
    if (!it.sku.isEmpty()) {
        auto* sku = new DetailInfoRow(QStringLiteral("qr_code"), tx("common.sku"), it.sku, [this] { copySku(); });
        sku->valueText()->setStyle(monospaceTextStyle());
        sku->setObjectName(QStringLiteral("inventorySkuRow"));
        skuRow_ = sku;
        rows << sku;
    }
    if (!it.location.isEmpty())
        rows << new DetailInfoRow(QStringLiteral("warehouse"), tx("inventory.storage_location"), it.location);
    if (it.saleLocation && !it.saleLocation->isEmpty()) {
        saleRow_ = new DetailInfoRow(QStringLiteral("shopping_cart"), tx("inventory.sale_location"), *it.saleLocation);
        rows << saleRow_;
    }
    rows << new DetailInfoRow(QStringLiteral("point_of_sale"), tx("inventory.include_in_pos"),
                              it.posEnabled ? tx("inventory.pos_on") : tx("inventory.pos_off"));
    rows << new DetailInfoRow(QStringLiteral("warning"), tx("common_actions.critical_quantity"),
                              QString::number(it.criticalQuantity));
    auto* card = new DetailSectionCard(tx("common_actions.details"), QStringLiteral("info"), rows);
    card->setObjectName(QStringLiteral("inventoryDetailsCard"));
    return card;
}

// The direction is -1 from the minus button and 1 from the plus button. The coroutine finishes
// when the dialog task does.
QCoro::Task<void> InventoryDetailsScreen::openStockDialog(int direction) {
    auto opening = stock_->open(direction);
    co_await std::move(opening);
}

QCoro::Task<void> InventoryDetailsScreen::editRecord() {
    // Without an edit callback this completes at once and nothing opens.
    if (!deps_.edit) co_return;
    // The callback takes its item by value, so the form works on a copy that later changes to the
    // watched row do not touch.
    auto edit = deps_.edit(recordId(), item());
    co_await std::move(edit);
}

QCoro::Task<void> InventoryDetailsScreen::printLabel() {
    if (!item()) co_return;
    // A copy held in the coroutine frame until printing ends. The watch may replace the record
    // while this is suspended, and the label keeps the values it was started with.
    const InventoryItem it = *item();
    // A callback from the deps replaces the built-in flow; the co_return after it keeps the second
    // one from running too.
    if (deps_.printLabel) {
        auto printing = deps_.printLabel(this, it.location, it.name, it.sku);
        co_await std::move(printing);
        co_return;
    }
    auto printing = labelPrintOptions(this, it.location, it.name, it.sku);
    co_await std::move(printing);
}

void InventoryDetailsScreen::copySku() {
    if (item()) copyWithNotice(this, item()->sku, tx("common.sku"));
}

void InventoryDetailsScreen::resizePhoto(int from, int to) {
    // Ends an earlier run first, also for the reduced motion path, so that no late tick overwrites
    // the side set below.
    if (photoResize_) photoResize_->stop();
    if (Motion::reduced()) {
        setPhotoSide(to);
        return;
    }
    // One animation, owned by the screen, is created on the first resize and reused. The connect
    // belongs inside this block: outside it, each resize would add another connection.
    if (!photoResize_) {
        photoResize_ = new QVariantAnimation(this);
        photoResize_->setDuration(IM::photoResizeMs);
        photoResize_->setEasingCurve(Motion::easeOutCubic());
        // Each tick goes through photo_ and not through a captured frame, so after a rebuild it
        // moves the new box.
        connect(photoResize_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setPhotoSide(v.toInt()); });
    }
    photoResize_->setStartValue(from);
    photoResize_->setEndValue(to);
    photoResize_->start();
}

void InventoryDetailsScreen::setPhotoSide(int side) {
    // photo_ is null from the reset in buildCards until the new frame is stored.
    if (!photo_) return;
    photo_->setFixedSize(side, side);
    // Null when the item has no photo.
    if (photoTap_) photoTap_->setGeometry(0, 0, side, side);
}

void InventoryDetailsScreen::openPhoto() {
    // value_or turns an unset url into an empty string, so one test covers both cases and the
    // dereference below is reached only with a url.
    if (!item() || item()->imageUrl.value_or(QString()).isEmpty()) return;
    showPhotoViewer(this, *item()->imageUrl, std::nullopt, QStringLiteral("inventory_photo"));
}

}  // namespace qw
