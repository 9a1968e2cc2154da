/*
 * Turns one history entry into a card and, on a tap, into a sheet with its details. The
 * constructor stores the entry, then builds the card's content from it once. Card and sheet draw
 * on the same static helpers for look, cost, user and note, and differ in the badge rule and in
 * which parts they show. The helpers mark a missing part with an empty value or a null widget, and
 * the layout code tests for that before adding it.
 */
#include "features/inventory/inventory_history_tile.h"

#include "core/async.h"
#include "core/translations.h"
#include "features/records/job_row.h"
#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/box_layouts.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/history/history_text.h"
#include "ui/sheet_drag_handle.h"
#include "ui/sheets/draggable_sheet.h"
#include "ui/style/component_styles.h"
#include "ui/style/history_metrics.h"
#include "ui/style/inventory_metrics.h"
#include "ui/style/style_sheets.h"
#include "ui/tappable_surface.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qw {

namespace HM = HistoryMetrics;
namespace IM = InventoryMetrics;

namespace {

const QString kTag = QStringLiteral("[InventoryHistory]");

// An icon and a line of text in a colour on a tint of it, outlined in a stronger tint.
QWidget* tintChip(const QString& icon, const QString& text, const ColorRole& color, QWidget* parent) {
    auto* chip = new CardFrame(tinted(color, IM::chipFill), tinted(color, IM::chipBorder), Radius::sm, parent);
    auto* h = new QHBoxLayout(chip);
    h->setContentsMargins(Spacing::sm, Spacing::xs, Spacing::sm, Spacing::xs);
    h->setSpacing(Spacing::xs);
    h->addWidget(new IconView(icon, IconSize::sm, color, chip));
    h->addWidget(new AppText(text, AppTextStyles::caption().withWeight(600).withColor(color()), 1, chip), 1);
    return chip;
}

// Returns null for a badge of kind none, so callers test the result before adding it. A quantity
// gets a neutral chip with an icon; a change gets a chip coloured by its sign, so -2 is drawn in
// danger and 5 in success. The two object names tell the chips apart.
QWidget* badgeWidget(const InventoryEntryBadge& badge, QWidget* parent) {
    if (badge.kind == InventoryEntryBadge::none) return nullptr;
    if (badge.kind == InventoryEntryBadge::quantity) {
        auto* chip = new CardFrame(Palette::raised, Palette::border, Radius::sm, parent);
        chip->setObjectName(QStringLiteral("inventoryQuantityChip"));
        auto* h = new QHBoxLayout(chip);
        h->setContentsMargins(Spacing::sm, Spacing::xs, Spacing::sm, Spacing::xs);
        h->setSpacing(Spacing::xs);
        h->addWidget(new IconView(QStringLiteral("inventory_2"), IconSize::sm, Palette::textSecondary, chip));
        h->addWidget(new AppText(
            badge.text(), AppTextStyles::caption().withWeight(600).withColor(Palette::textSecondary()), 1, chip));
        return chip;
    }
    const ColorRole& color = badge.value < 0 ? Palette::danger : Palette::success;
    auto* chip = new CardFrame(tinted(color, IM::chipFill), tinted(color, IM::chipFill), Radius::sm, parent);
    chip->setObjectName(QStringLiteral("inventoryChangeBadge"));
    auto* h = new QHBoxLayout(chip);
    h->setContentsMargins(Spacing::sm, Spacing::xs, Spacing::sm, Spacing::xs);
    h->addWidget(new AppText(badge.text(), AppTextStyles::bodySmall().withWeight(700).withColor(color()), 1, chip));
    return chip;
}

QWidget* mutedLine(const QString& icon, const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Spacing::xs);
    h->addWidget(new IconView(icon, IconSize::sm, Palette::textMuted, row));
    h->addWidget(new AppText(text, AppTextStyles::caption(), 1, row), 1);
    return row;
}

// A true result also means the optional holds a value, which lets callers dereference it right
// after the test.
bool filled(const std::optional<QString>& s) { return s && !s->isEmpty(); }

QString money(double v) { return SettingsService::instance().invoiceSettings().formatMoney(v); }

}  // namespace

// A negative number brings its own minus, so just the plus of a rise is added by hand. A quantity
// of 5 stays "5", while a change of 5 reads "+5".
QString InventoryEntryBadge::text() const {
    if (kind == change && value > 0) return QStringLiteral("+") + QString::number(value);
    return QString::number(value);
}

// Types are matched exactly, and one not listed gets the edit look. The colour is therefore set on
// every path, which callers count on when they dereference the pointer without a test. A new type
// needs a branch here, or it shows as an edit.
InventoryEntryLook InventoryHistoryTile::lookOf(const QString& type) {
    if (type == QLatin1String("initial"))
        return {QStringLiteral("inventory.history_type_initial"), QStringLiteral("add_circle_outline"),
                &Palette::success};
    if (type == QLatin1String("add"))
        return {QStringLiteral("inventory.history_type_add"), QStringLiteral("add_circle_outline"), &Palette::success};
    if (type == QLatin1String("remove"))
        return {QStringLiteral("inventory.history_type_remove"), QStringLiteral("remove_circle_outline"),
                &Palette::danger};
    if (type == QLatin1String("photo_added"))
        return {QStringLiteral("inventory.history_type_photo_added"), QStringLiteral("image"), &Palette::success};
    if (type == QLatin1String("photo_removed"))
        return {QStringLiteral("inventory.history_type_photo_removed"), QStringLiteral("hide_image"), &Palette::danger};
    return {QStringLiteral("inventory.history_type_edit"), QStringLiteral("edit_note"), &Palette::primary};
}

std::optional<double> InventoryHistoryTile::shownCost(const HistoryEntry& e) {
    if (e.unitCost) return e.unitCost;
    if (e.avgCost) return e.avgCost;
    return e.newCost;
}

// For these three types the resulting stock takes precedence over the change: an edit with change
// 3 and new quantity 8 shows "8" here but "+3" in the sheet. Without a new quantity, and for other
// types, the sheet's rule applies. An unlisted type borrows the edit look from lookOf but is not
// treated as an edit here.
InventoryEntryBadge InventoryHistoryTile::tileBadge(const HistoryEntry& e) {
    const bool quantityFirst = e.type == QLatin1String("photo_added") || e.type == QLatin1String("photo_removed") ||
                               e.type == QLatin1String("edit");
    if (quantityFirst && e.newQuantity) return {InventoryEntryBadge::quantity, *e.newQuantity};
    return sheetBadge(e);
}

// A missing change counts as 0, so a badge of kind change made here holds a nonzero value. With
// neither a change nor a quantity the default badge has kind none, and badgeWidget then makes no
// widget.
InventoryEntryBadge InventoryHistoryTile::sheetBadge(const HistoryEntry& e) {
    const qint64 d = e.change.value_or(0);
    if (d != 0) return {InventoryEntryBadge::change, d};
    if (e.newQuantity) return {InventoryEntryBadge::quantity, *e.newQuantity};
    return {};
}

// An empty name is treated like a missing one and gives way to the e-mail. Past the second test
// the e-mail is known to be present, so the last line can dereference it.
QString InventoryHistoryTile::userLabel(const HistoryEntry& e) {
    if (filled(e.userName)) return *e.userName;
    if (!e.userEmail) return e.userName.value_or(QString());
    return displayNameFromEmail(*e.userEmail);
}

QString InventoryHistoryTile::noteText(const std::optional<QString>& note) { return inventoryHistoryNoteText(note); }

// The entry is moved into the member before the body runs, because both the accent colour and
// buildContent read entry_. The pointers that buildContent fills have already been set to null by
// their initialisers, so a part it skips stays null.
InventoryHistoryTile::InventoryHistoryTile(HistoryEntry entry, bool full, OpenRoute open, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), full_(full), open_(std::move(open)) {
    setObjectName(QStringLiteral("inventoryHistoryTile"));
    SurfaceCard::Options o;
    o.accentColor = (*lookOf(entry_.type).color)();
    o.padding = IM::historyTilePadding;
    o.cornerRadius = Radius::card;
    o.lift.scale = HM::hoverScale;
    o.lift.liftMs = HM::hoverMs;
    o.lift.boxMs = HM::boxMs;
    o.lift.restShadows = cardShadows;
    o.lift.liftedShadows = subtleCardShadows;
    o.lift.focusDropsLift = false;
    o.onTap = [this] { showDetails(); };
    card_ = new SurfaceCard(buildContent(), o, this);
    bareColumn(this)->addWidget(card_);
}

// Lays the parts out from top to bottom. Each optional part below the header adds the gap above
// itself just before its widget, so a missing part leaves no empty space behind.
QWidget* InventoryHistoryTile::buildContent() {
    const InventoryEntryLook look = lookOf(entry_.type);
    auto* content = new QWidget;
    auto* col = bareColumn(content);

    auto* header = new QWidget(content);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(HM::iconGap);
    auto* icon = new IconView(look.icon, IM::historyIcon, *look.color, header);
    icon->setBox(IM::historyIconBox, tinted(*look.color, IM::chipFill), Radius::control);
    h->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QWidget(header);
    auto* tv = bareColumn(texts, HM::titleGap);
    tv->addWidget(new AppText(translate(look.labelKey), AppTextStyles::bodyMedium().withWeight(600), 1, texts));
    tv->addWidget(new AppText(compactHistoryTimestamp(entry_.createdAt), AppTextStyles::caption(), 1, texts));
    h->addWidget(texts, 1);
    badge_ = badgeWidget(tileBadge(entry_), header);
    if (badge_) h->addWidget(badge_, 0, Qt::AlignTop);
    col->addWidget(header);

    // The test asks whether a cost is present, not whether it is above zero, so a cost of 0 still
    // gets its line.
    if (const std::optional<double> cost = shownCost(entry_)) {
        col->addSpacing(Spacing::sm);
        cost_ = mutedLine(QStringLiteral("payments"),
                          translate(QStringLiteral("common.cost")) + QStringLiteral(": ") + money(*cost), content);
        cost_->setObjectName(QStringLiteral("inventoryHistoryCost"));
        col->addWidget(cost_);
    }
    // Adds a tinted chip that opens a linked record and stores it in the member given as slot. The
    // outer lambda may capture by reference because it runs only within this call; the tap handler
    // outlives the call, so it holds its own copy of the route.
    const auto addChip = [&](QWidget*& slot, const QString& icon, const QString& text, const ColorRole& color,
                             const QString& location, const char* name) {
        col->addSpacing(Spacing::sm);
        auto* chip = tintChip(icon, text, color, nullptr);
        auto* tap = new TappableSurface(
            chip,
            [this, location] {
                // An empty std::function would throw when called, so a tile made without a route
                // opener ignores the tap.
                if (open_) open_(location);
            },
            {}, Radius::sm, content);
        tap->setObjectName(QString::fromLatin1(name));
        slot = tap;
        col->addWidget(tap, 0, Qt::AlignLeft);
    };
    // The title is needed for the label and the id for the route, so a job with just one of them
    // gets no chip. An id of 42 leads to "/jobs/42".
    if (filled(entry_.linkedJobId) && filled(entry_.jobTitle))
        addChip(job_, QStringLiteral("work"), labelOrUnknown(entry_.jobTitle), Palette::warning,
                QStringLiteral("/jobs/") + *entry_.linkedJobId, "inventoryHistoryJob");
    if (filled(entry_.linkedInboundOrderId) && filled(entry_.orderNumber))
        addChip(order_, QStringLiteral("receipt"),
                translate(QStringLiteral("inbound.order_number")) + QStringLiteral(": ") + *entry_.orderNumber,
                Palette::primary, QStringLiteral("/inbound/") + *entry_.linkedInboundOrderId, "inventoryHistoryOrder");
    const QString note = noteText(entry_.details);
    if (full_ && !note.isEmpty()) {
        col->addSpacing(Spacing::smPlus);
        auto* box = new CardFrame(Palette::background, Palette::border, Radius::sm, content);
        auto* bl = bareColumn(box, 0, QMargins(Spacing::smPlus, Spacing::sm, Spacing::smPlus, Spacing::sm));
        note_ = new AppText(note, AppTextStyles::bodySmall(), IM::historyNoteLines, box);
        note_->setObjectName(QStringLiteral("inventoryHistoryNote"));
        bl->addWidget(note_);
        col->addWidget(box);
    }
    const QString user = userLabel(entry_);
    if (!user.isEmpty()) {
        col->addSpacing(Spacing::sm);
        auto* line = mutedLine(QStringLiteral("person"), user, content);
        line->setObjectName(QStringLiteral("inventoryHistoryUser"));
        col->addWidget(line);
    }
    return content;
}

void InventoryHistoryTile::showDetails() {
    // The builder gets a copy of the entry and does not capture the tile, so the sheet's content
    // does not depend on the tile's lifetime. The tile helpers it calls are static and need no
    // tile either.
    const HistoryEntry e = entry_;
    auto builder = [e](BottomSheet&) -> QWidget* {
        const InventoryEntryLook look = lookOf(e.type);
        auto* body = new DraggableSheetBody({HM::detailsOpen, HM::detailsMin, HM::detailsMax});
        body->setObjectName(QStringLiteral("inventoryHistoryDetails"));
        auto* header = new QWidget(body);
        auto* top = bareColumn(header);
        top->addWidget(new SheetDragHandle(DragHandleStyles::history(), header));
        auto* row = new QWidget(header);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(HM::sheetSide, HM::sheetHeaderV, HM::sheetSide, HM::sheetHeaderV);
        h->setSpacing(HM::sheetIconGap);
        auto* icon = new IconView(look.icon, HM::sheetIcon, *look.color, row);
        icon->setBox(HM::sheetIcon + 2 * HM::sheetIconPad, tinted(*look.color, 0.12), HM::sheetIconRadius);
        h->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QWidget(row);
        auto* tv = bareColumn(texts, HM::sheetTitleGap);
        tv->addWidget(new AppText(translate(look.labelKey), AppTextStyles::titleMedium(), 0, texts));
        tv->addWidget(new AppText(compactHistoryTimestamp(e.createdAt), AppTextStyles::caption(), 1, texts));
        const QString user = userLabel(e);
        if (!user.isEmpty()) tv->addWidget(new AppText(user, AppTextStyles::hint(), 1, texts));
        h->addWidget(texts, 1);
        if (QWidget* badge = badgeWidget(sheetBadge(e), row)) h->addWidget(badge, 0, Qt::AlignTop);
        top->addWidget(row);
        top->addSpacing(HM::sheetHeaderToDivider);
        top->addWidget(makeSheetDivider(header));
        // The header stays outside the scroll area, so handle, title and badge remain in place
        // while the content scrolls.
        body->addHeader(header);

        auto* content = new QWidget;
        auto* inner = bareColumn(content, Spacing::md,
                                 QMargins(HM::sheetBodySide, HM::sheetBodyTop, HM::sheetBodySide, HM::sheetBodySide));
        if (const std::optional<double> cost = shownCost(e))
            inner->addWidget(new AppText(translate(QStringLiteral("common.cost")) + QStringLiteral(": ") + money(*cost),
                                         AppTextStyles::bodyMedium(), 0, content));
        // These are plain lines without a link, so the number or title alone is enough and no id
        // is required.
        if (filled(e.orderNumber))
            inner->addWidget(
                new AppText(translate(QStringLiteral("inbound.order_number")) + QStringLiteral(": ") + *e.orderNumber,
                            AppTextStyles::bodyMedium().withColor(Palette::primary()), 0, content));
        if (filled(e.jobTitle))
            inner->addWidget(new AppText(labelOrUnknown(e.jobTitle),
                                         AppTextStyles::bodyMedium().withColor(Palette::warning()), 0, content));
        const QString note = noteText(e.details);
        if (!note.isEmpty()) {
            auto* box = new CardFrame(Palette::surface, Palette::border, Radius::sm, content);
            auto* bl = bareColumn(box, 0, QMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md));
            auto* text = new AppText(note, AppTextStyles::bodySmall(), 0, box);
            text->setObjectName(QStringLiteral("inventoryHistoryDetailsNote"));
            bl->addWidget(text);
            inner->addWidget(box);
        }
        // The scroll area stretches the content to its viewport, so this takes up the spare height
        // and keeps short details at the top.
        inner->addStretch(1);
        auto* scroll = new QScrollArea(body);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        StyleSheets::applySheetScrollList(scroll);
        // The scroll area takes ownership of the content here. The content's layout has to exist
        // by this point, since a widget whose layout is added afterwards would not show.
        scroll->setWidget(content);
        body->setBody(scroll);
        return body;
    };
    SheetOptions o;
    o.topRadius = HM::sheetRadius;
    o.backgroundRole = Palette::background;
    o.maxHeightFactor = 1.0;
    o.enableDrag = false;
    // The request comes first because topSheet is asked for the new sheet right after it; when
    // that returns null, detailsOpened is not emitted.
    detach(showAppBottomSheet(builder, this, o), this, kTag);
    if (BottomSheet* sheet = topSheet(this)) emit detailsOpened(sheet);
}

}  // namespace qw
