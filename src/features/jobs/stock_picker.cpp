/*
 * Joins three inputs into the picker's rows: the stock list, the quantities held by pending jobs
 * and the current search. StockPickerState reads the first two from the repositories, again
 * whenever their tables change, and emits changed() once a result is kept. StockPicker answers
 * that signal by building its rows anew from offered() and lineFor(). A tap goes the other way:
 * the tile runs its callback, which hands a finished UsedItemLine to onPick. The free functions at
 * the top hold the rules on quantity and choice and touch no widget.
 */
#include "features/jobs/stock_picker.h"

#include "core/async.h"
#include "core/log.h"
#include "core/money.h"
#include "core/translations.h"
#include "data/table_watch.h"
#include "features/attachments/attachment_tile.h"
#include "search/secici_arama.h"
#include "settings/settings_service.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/lists/search_input.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/sheet_metrics.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace SM = SheetMetrics;

// Malformed input is skipped, not reported: a value that is no array gives an empty set, and a
// line whose id is a number adds nothing. The type is checked before get<std::string>(), which
// throws on any other type.
QSet<QString> usedItemIds(const Json& usedItems) {
    QSet<QString> ids;
    if (!usedItems.is_array()) return ids;
    for (const Json& line : usedItems) {
        if (!line.is_object()) continue;
        const auto id = line.find("id");
        if (id != line.end() && id->is_string() && !id->get<std::string>().empty())
            ids.insert(QString::fromStdString(id->get<std::string>()));
    }
    return ids;
}

// An item missing from the map counts as 0 reserved. With 5 in stock and 7 reserved the difference
// is -2 and the result 0; a reserved value of -2 would give 7, which is cut to 5.
qint64 availableQuantity(qint64 quantity, const QMap<QString, qint64>& reserved, const QString& itemId) {
    const qint64 free = quantity - reserved.value(itemId, 0);
    // A negative stock such as -3 makes the upper bound 0, because std::clamp is undefined when
    // the upper bound lies below the lower one.
    return std::clamp<qint64>(free, 0, std::max<qint64>(quantity, 0));
}

std::vector<InventoryItem> offeredStock(const std::vector<InventoryItem>& items, const QMap<QString, qint64>& reserved,
                                        const QSet<QString>& chosen, const SeciciArama& search, int limit) {
    const bool searching = search.isActive();
    std::vector<InventoryItem> out;
    for (const InventoryItem& item : items) {
        // The limit counts items already accepted, not items looked at, so chosen or used-up ones
        // take no place. A search goes through the whole list, since its best match may stand
        // last.
        if (!searching && int(out.size()) >= limit) break;
        if (chosen.contains(item.id) || availableQuantity(item.quantity, reserved, item.id) < 1) continue;
        if (search.matches(item.id)) out.push_back(item);
    }
    return search.rankItems(out, [](const InventoryItem& item) { return inventoryItemSearchRecord(item); });
}

// ---------------------------------------------------------------------------

StockPickerState::StockPickerState(QSet<QString> chosen, Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), chosen_(std::move(chosen)) {
    // The parameter deps has been moved from by now, so the constructor's body reads the member
    // deps_.
    AppDatabase& db = deps_.database ? *deps_.database : deps_.jobs.database();
    const InventoryRepo inventory = deps_.inventory;
    QPointer<StockPickerState> self(this);
    search_ = std::make_unique<SeciciArama>(
        [inventory](const QString& query) { return searchInventoryIds(inventory, query); },
        [self] {
            if (self) emit self->changed();
        },
        QStringList{QStringLiteral("inventory")}, tableChangeSubscriber(db));
    // A job started, finished or edited elsewhere changes what is free; a stock change what exists.
    connect(&db, &AppDatabase::tablesUpdated, this, [this](const QSet<QString>& tables) {
        if (tables.contains(QStringLiteral("jobs")))
            detach(loadReservedQuantities(), this, QStringLiteral("StockPicker"));
        if (tables.contains(QStringLiteral("inventory"))) detach(loadItems(), this, QStringLiteral("StockPicker"));
    });
    // The subscription above is made before these first reads, so a change that arrives while they
    // run starts another read. The two may finish in either order, and each emits changed() on its
    // own.
    detach(loadReservedQuantities(), this, QStringLiteral("StockPicker"));
    detach(loadItems(), this, QStringLiteral("StockPicker"));
}

// A failed read only writes a log line: the earlier reservations stay in use and nothing is
// redrawn.
QCoro::Task<void> StockPickerState::loadReservedQuantities() {
    QPointer<StockPickerState> self(this);
    const JobRepo jobs = deps_.jobs;
    // Each call takes the next number. If read 1 is still waiting when read 2 starts,
    // reservedReads_ is 2, and the answer to read 1 is dropped even when it comes last.
    const int read = ++reservedReads_;
    try {
        QCoro::Task<QMap<QString, qint64>> reading = jobs.reservedQuantities();
        QMap<QString, qint64> reserved = co_await std::move(reading);
        // Reads may overlap when jobs change quickly; the latest one started wins.
        if (!self || read != self->reservedReads_) co_return;
        self->reserved_ = std::move(reserved);
        emit self->changed();
    } catch (...) {
        debugLog(QStringLiteral("[StockPicker] ayrılmış adetler okunamadı: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<void> StockPickerState::loadItems() {
    QPointer<StockPickerState> self(this);
    const InventoryRepo inventory = deps_.inventory;
    try {
        QCoro::Task<std::vector<InventoryItem>> reading = inventory.listItems();
        // This object may be deleted during the wait, so self is checked before a member is
        // touched again, in the catch branch too.
        std::vector<InventoryItem> items = co_await std::move(reading);
        if (!self) co_return;
        // The stock list's own order: the last changed first.
        std::stable_sort(items.begin(), items.end(), [](const InventoryItem& a, const InventoryItem& b) {
            // An item that was never updated sorts by its creation time. Comparing b with a gives
            // descending order, and the stable sort leaves equal times as the repository returned
            // them.
            return b.updatedAt.value_or(b.createdAt) < a.updatedAt.value_or(a.createdAt);
        });
        self->items_ = std::move(items);
        self->loaded_ = true;
        emit self->changed();
    } catch (...) {
        debugLog(QStringLiteral("[StockPicker] stock list error: ") + errorText(std::current_exception()));
        if (self) {
            // Set on failure too, or the picker would keep its spinner until some later read
            // succeeded. items_ keeps what an earlier read left; after a failed first read it is
            // empty and the body shows the text for no items.
            self->loaded_ = true;
            emit self->changed();
        }
    }
}

StockPickerState::~StockPickerState() { search_->close(); }

void StockPickerState::setQuery(const QString& text) { search_->setQuery(text); }

// Worked out afresh on each call from the latest items, reservations and query, with the default
// limit of 8 while no search is active.
std::vector<InventoryItem> StockPickerState::offered() const {
    return offeredStock(items_, reserved_, chosen_, *search_);
}

// A snapshot: availableQuantity is what was free at the moment of the call and does not follow
// later changes. The quantity is left at its default of 1.
UsedItemLine StockPickerState::lineFor(const InventoryItem& item) const {
    UsedItemLine line;
    line.itemId = item.id;
    line.name = item.name;
    line.costPrice = item.costPrice;
    line.price = item.price;
    line.price2 = item.price2;
    line.availableQuantity = availableQuantity(item.quantity, reserved_, item.id);
    line.taxRate = item.taxRate;
    return line;
}

// ---------------------------------------------------------------------------

StockPickerTile::StockPickerTile(const InventoryItem& item, qint64 available, std::function<void()> onTap,
                                 QWidget* parent)
    : PaintedControl(parent) {
    setObjectName(QStringLiteral("stockPickerTile"));
    setOnTap(std::move(onTap));
    // Makes Qt repaint the tile when the pointer enters or leaves, which the hover fill in
    // paintBox depends on.
    setAttribute(Qt::WA_Hover);
    setAccessibleName(item.name);
    auto* h = new QHBoxLayout(this);
    // The texts start after the stock tile painted at the left.
    h->setContentsMargins(2 * Spacing::md + SM::stockThumbSide, Spacing::md, Spacing::md, Spacing::md);
    h->setSpacing(Spacing::md);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(SM::tileSubtitleGap);
    texts->addWidget(new AppText(item.name, AppTextStyles::bodyMediumStrong(), 4, this));
    const QString text = QString::number(available) + QLatin1Char(' ') + translate(QStringLiteral("common.qty")) +
                         QStringLiteral(" · ") + formatMoney(item.price);
    TextStyle style = AppTextStyles::mutedBodyStyle();
    // Nothing free is offered, but a line read before a job took the last unit still says so.
    if (available < 1) style = style.withColor(Palette::danger());
    line_ = new AppText(text, style, 1, this);
    texts->addWidget(line_);
    h->addLayout(texts, 1);
    const QString url = item.imageUrl.value_or(QString());
    if (!url.isEmpty()) {
        // The photo is a child outside the layout, so resizeEvent has to place it.
        photo_ = new AttachmentTile(url, this);
        photo_->setFit(AttachmentFit::cover);
        // The photo sits inside the stock tile with a margin, as the icon does.
        photo_->setBoxSize(SM::stockThumbSide - 2 * SM::stockThumbInset, SM::stockThumbSide - 2 * SM::stockThumbInset);
        // A photo that cannot be shown leaves the stock tile painted under it.
        photo_->setFallback(new QWidget);
    }
}

// Centres the photo on the painted stock tile. If the height were 72, the tile side 40 and the
// inset 4, the photo's top would be (72 - 40) / 2 + 4 = 20.
void StockPickerTile::resizeEvent(QResizeEvent* event) {
    PaintedControl::resizeEvent(event);
    if (photo_)
        photo_->move(Spacing::md + SM::stockThumbInset, (height() - SM::stockThumbSide) / 2 + SM::stockThumbInset);
}

CornerRadii StockPickerTile::boxRadius() const { return CornerRadii::all(SM::tileRadius); }

void StockPickerTile::paintBox(QPainter& p, const QRectF& box) {
    p.setPen(QPen(Palette::border(), 1));
    p.setBrush(underMouse() ? QBrush(Palette::raised()) : QBrush(Qt::NoBrush));
    // Moving each edge half a pixel inwards keeps the 1-pixel border inside the box.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), SM::tileRadius, SM::tileRadius);
    // The stock tile, under the item's photo when it has one.
    const double side = SM::stockThumbSide;
    // This position must agree with resizeEvent and with the left margin set in the constructor,
    // or the photo and the texts no longer line up with the tile.
    const QRectF thumb(box.left() + Spacing::md, box.center().y() - side / 2, side, side);
    paintGlowTile(p, thumb, SM::tileIconBoxRadius);
    const double icon = SM::stockThumbIcon;
    paintGradientIcon(p, QRectF(thumb.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                      QStringLiteral("inventory_2"));
}

StockPicker::StockPicker(StockPickerState* state, std::function<void(UsedItemLine)> onPick, QWidget* parent)
    : QuickPickerList([this](const QString& t) { setQuery(t); }, parent), state_(state), onPick_(std::move(onPick)) {
    setObjectName(QStringLiteral("stockPicker"));
    if (state) {
        // A body made again starts with an empty field: the list is not left searched.
        state->setQuery(QString());
        // Connected only after the query reset, so a signal sent during the reset builds no rows;
        // the call at the end of the constructor does.
        connect(state, &StockPickerState::changed, this, [this] { rebuild(); });
    }
    // The rows show prices in the money format of the settings.
    connect(&SettingsService::instance(), &SettingsService::changed, this, [this] { rebuild(); });
    rebuild();
}

void StockPicker::setQuery(const QString& text) {
    if (state_) state_->setQuery(text);
}

void StockPicker::rebuild() {
    // Rows are never patched: they are cleared first and built again, and stay empty when the
    // state is gone.
    clearRows();
    if (!state_) return;
    // Until the first stock list arrives the progress indicator is the whole body.
    searchField()->setVisible(state_->loaded());
    if (!state_->loaded()) {
        rows()->addWidget(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke), 0, Qt::AlignCenter);
        return;
    }
    const std::vector<InventoryItem> items = state_->offered();
    if (items.empty()) {
        auto* none =
            new AppText(translate(QStringLiteral("inventory.no_items_found")), AppTextStyles::mutedBodyStyle(), 0);
        none->setAlignment(Qt::AlignCenter);
        rows()->addWidget(none);
    }
    QPointer<StockPicker> self(this);
    for (const InventoryItem& item : items) {
        // The callback copies the line, so a pick hands on the values this row was built with,
        // even if the state has changed since.
        const UsedItemLine line = state_->lineFor(item);
        rows()->addWidget(new StockPickerTile(item, line.availableQuantity, [self, line] {
            if (self && self->onPick_) self->onPick_(line);
        }));
    }
    updateGeometry();
}

QuickAddPage stockPickerPage(StockPickerState* state, std::function<void(UsedItemLine)> onPick) {
    QPointer<StockPickerState> s(state);
    QuickAddPage page;
    page.icon = QStringLiteral("inventory_2");
    page.title = translate(QStringLiteral("inventory.select_stock"));
    // The page holds a weak pointer, so the state must be kept alive elsewhere. Each call makes a
    // new body over the same state, so stock already read shows at once.
    page.body = [s, onPick]() -> QWidget* { return new StockPicker(s, onPick); };
    return page;
}

}  // namespace qw
