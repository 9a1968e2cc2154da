/*
 * Shows and saves the form for one stock item, either new or edited. The constructor prepares the
 * steps of a RecordForm and opens the lifecycle, which builds the widgets and then loads or
 * prefills them. Choices such as category, tax rate and photo live in members, while typed values
 * stay in the text fields; the refresh methods redraw the parts that depend on them. save()
 * validates, hands a snapshot to saveInventoryItem and acts on the outcome. After an await, a
 * LifeGuard or QPointer tells whether the form still exists.
 */
#include "features/inventory/add_inventory_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/translations.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "features/forms/form_helpers.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/record_form.h"
#include "features/framework/record_form_loading.h"
#include "features/inventory/inventory_item_cards.h"
#include "features/inventory/stock_form_pieces.h"
#include "features/records/inventory_category_look.h"
#include "features/records/record_titles.h"
#include "settings/app_modules.h"
#include "settings/settings_service.h"
#include "settings/tax_rates.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/box_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/inputs/purchase_basis_editor.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/painted_control.h"
#include "ui/photos/cutout_offer.h"
#include "ui/printing/printing_pieces.h"
#include "ui/screen_lifecycle.h"
#include "ui/sheets/info_sheet.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/inventory_metrics.h"
#include "ui/style/inventory_palette.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace qw {

namespace IM = InventoryMetrics;

namespace {

const QString kTag = QStringLiteral("AddInventory");

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Adapts a check that returns a translation key to a validator that returns the message. The key
// is translated on each run, so the text follows the language in use at that moment.
FieldValidator translated(std::optional<QString> (*check)(const QString&)) {
    return [check](const QString& t) -> std::optional<QString> {
        if (auto e = check(t)) return translate(*e);
        return std::nullopt;
    };
}

}  // namespace

QList<TourStepRow> inventoryAddTourRows() {
    namespace K = InventoryFormTourKeys;
    using S = TourShape;
    using D = TourSide;
    // The second value of each row is the same constant that buildForm, or AddInventoryScreen for
    // the photo button, sets as the object name of a widget.
    return {
        {QStringLiteral("photo"), K::photo, S::Circle, D::Bottom, false},
        {QStringLiteral("category"), K::category, S::RoundedRect, D::Bottom, true},
        {QStringLiteral("name"), K::name, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("sku"), K::sku, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("quantity"), K::quantity, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("price"), K::price, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("taxRate"), K::taxRate, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("location"), K::location, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("pos"), K::pos, S::RoundedRect, D::Bottom, true},
        {QStringLiteral("notes"), K::notes, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("save"), K::save, S::RoundedRect, D::Top, false},
    };
}

// ---- InventoryFormState ----

InventoryFormState::InventoryFormState(std::optional<QString> itemId, std::optional<InventoryItem> item,
                                       InventoryFormDeps deps, AppRouter* router, QWidget* parent)
    : QWidget(parent),
      itemId_(std::move(itemId)),
      givenItem_(std::move(item)),
      deps_(std::move(deps)),
      router_(router),
      tour_(kInventoryAddTour, inventoryAddTourRows(), deps_.tour) {
    setObjectName(QStringLiteral("inventoryForm"));
    // With this default in place, later code such as refreshPosCard can call moduleOn without
    // testing it first.
    if (!deps_.moduleOn) deps_.moduleOn = [](const QString& m) { return AppModules::instance().isEnabled(m); };
    stack_ = new QStackedLayout(this);
    auto* waiting = new QWidget;
    bareColumn(waiting)->addWidget(new SpinnerView(IconSize::xl + Spacing::sm, DisplayMetrics::spinnerStroke, waiting),
                                   0, Qt::AlignCenter);
    // The progress ring takes index 0 of the stack. The load step and refreshBody address it by
    // that number, so it has to be added before the form.
    stack_->addWidget(waiting);

    ScreenLifecycle::Steps life;
    life.open = [this] {
        // The widgets come first, because the load and prefill steps write into fields that
        // buildForm creates.
        buildForm();
        recordForm_->open();
    };
    lifecycle_ = ScreenLifecycle::attach(this, std::move(life));
    RecordForm::Steps steps;
    // The enclosing screen counts as the page to guard; a form without a parent stands for itself.
    steps.armGuard = [this, page = parent ? parent : this] { armGuard(page); };
    steps.load = [this] {
        // An item passed to the constructor fills the form at once. Otherwise the ring is shown
        // and reading starts after the first frame.
        if (givenItem_) {
            fillFromItem(*givenItem_);
            return;
        }
        stack_->setCurrentIndex(0);
        lifecycle_->afterFirstFrame([this] { detach(loadItem(), this, kTag); });
    };
    steps.prefill = [this] { prefillNew(); };
    steps.subscribe = [this] {
        refreshStructure();
        // The amounts, percents and tax rates shown follow the formatting settings, every colour
        // picked while building follows the theme.
        connect(&SettingsService::instance(), &SettingsService::changed, this, [this] {
            refreshStructure();
            rebuildTaxChips();
            refreshBasis();
        });
        connect(&ThemeService::instance(), &ThemeService::changed, this, [this] {
            refreshStockLine();
            refreshMargin();
            rebuildCategories();
            rebuildTaxChips();
            refreshPhoto();
        });
        // Until the feed delivers its first rates, taxRates_ is empty and rebuildTaxChips falls
        // back to the default rates.
        taxFeed_ = SettingsService::instance().watchTaxRates([this](const std::vector<double>& rates) {
            taxRates_ = rates;
            rebuildTaxChips();
        });
        // The feed's callback holds `this`, so the feed is dropped when the lifecycle is released.
        lifecycle_->onRelease([this] { taxFeed_.reset(); });
    };
    steps.startTour = [this] { maybeStartTour(); };
    recordForm_ = new RecordForm(this, *lifecycle_, itemId_, nullptr, std::move(steps));
    recordForm_->followPop(router_);
    // This has to stay the last step: opening runs the steps set above, and they use recordForm_.
    lifecycle_->open();
}

// Releasing here runs the release steps while the members they touch, such as taxFeed_, still
// exist.
InventoryFormState::~InventoryFormState() { lifecycle_->release(); }

bool InventoryFormState::closed() const { return lifecycle_->isClosed(); }

void InventoryFormState::armGuard(QWidget* page) {
    // A new item has no stored record that could be deleted meanwhile, and without a router there
    // is no route to guard.
    if (!router_ || !itemId_) return;
    EditFormHooks hooks;
    hooks.busy = [this] { return busy_; };
    hooks.canRecreateDeletedRecord = []() -> QCoro::Task<bool> { co_return true; };
    // The hook may run after the form has gone, so it holds a QPointer and answers 0 in that case.
    QPointer<InventoryFormState> self(this);
    hooks.recreateFromDeleted = [self]() -> QCoro::Task<int> { co_return self ? self->switchToNewItem() : 0; };
    guard_ = new EditFormRecordGuard(this, pageRoute(page, router_), hooks, deps_.timers);
    guard_->watchEditedRecord<InventoryItem>(recordKey(QStringLiteral("inventory"), *itemId_),
                                             deps_.repo.watchItem(*itemId_),
                                             [](const InventoryItem& i) { return recordTitle(i); });
    recordForm_->attachGuard(guard_);
}

// Turns the edit of a deleted item into a new item while keeping what the fields hold. The photo
// passes through recreateAttachments, which may change it, and is then read back into the members.
// The count that call returns is handed on to the guard.
int InventoryFormState::switchToNewItem() {
    FormAttachments photo;
    photo.mainImageUrl = imageUrl_.value_or(QString());
    photo.pickedMainImage = pickedPhoto_;
    const int lost = recreateAttachments(photo, RecreateRule::inventoryItem());
    imageUrl_ = photo.mainImageUrl.isEmpty() ? std::nullopt : std::optional<QString>(photo.mainImageUrl);
    pickedPhoto_ = photo.pickedMainImage;
    recordForm_->switchToNewRecord();
    // Without an id editContext() returns nothing, so the next save goes out as a new item.
    itemId_.reset();
    savedWithNewPhoto_ = false;
    if (saveButton_) {
        saveButton_->setLabel(tx("inventory.add_item"));
        saveButton_->setIcon(QStringLiteral("inventory_2"));
    }
    refreshPhoto();
    refreshMargin();
    // Brings the form to the front in case the progress ring is still showing.
    stack_->setCurrentWidget(scroll_);
    return lost;
}

void InventoryFormState::maybeStartTour() {
    QPointer<InventoryFormState> self(this);
    tour_.maybeStartTour(this, isEdit(), [self] {
        if (self) self->closeForm();
    });
}

// Creates the fields, groups them into cards in two columns and adds the result to the stack as
// the page after the ring. The category, tax and photo areas are only empty hosts here, filled by
// their rebuild methods. Signals are connected after all fields exist, because a refresh started
// by one field reads others as well.
void InventoryFormState::buildForm() {
    auto* column = new QWidget;
    auto* v = bareColumn(column);

    photoHost_ = new QWidget(column);
    bareColumn(photoHost_);
    v->addWidget(photoHost_, 0, Qt::AlignHCenter);
    v->addSpacing(Spacing::xxl);

    // Left column: category, basic information, quantity.
    categoryHost_ = new QWidget;
    bareColumn(categoryHost_, Spacing::md);
    QWidget* categoryCard = new DetailSection(tx("common.category"), QStringLiteral("sell"), {categoryHost_});
    categoryCard->setObjectName(InventoryFormTourKeys::category);

    // Besides returning the message, the validator raises nameInvalid_, which save() needs to
    // decide where to scroll. The quantity field works the same way with its own flag.
    name_ = stockFormField(tx("common.name"), tx("inventory.name_hint"), FieldKeyboard::text, [this](const QString& t) {
        const std::optional<QString> e = validateName(t);
        if (e) nameInvalid_ = true;
        return e ? std::optional<QString>(translate(*e)) : std::nullopt;
    });
    name_->setObjectName(InventoryFormTourKeys::name);
    sku_ = stockFormField(labelWithOptional(tx("common.sku")), tx("inventory.sku_hint"));
    sku_->setObjectName(InventoryFormTourKeys::sku);
    auto* basics = new QWidget;
    auto* bl = bareColumn(basics, IM::fieldGap);
    bl->addWidget(name_);
    bl->addWidget(sku_);
    QWidget* basicCard = new DetailSection(tx("inventory.basic_info"), QStringLiteral("inventory_2"), {basics});

    quantity_ = stockFormField(tx("inventory.current_qty"), QStringLiteral("0"), FieldKeyboard::number,
                               [this](const QString& t) {
                                   const std::optional<QString> e = validateQuantity(t);
                                   if (e) quantityInvalid_ = true;
                                   return e ? std::optional<QString>(translate(*e)) : std::nullopt;
                               });
    critical_ = stockFormField(labelWithOptional(tx("inventory.critical_qty")), QStringLiteral("5"),
                               FieldKeyboard::number, translated(&validateCriticalQuantity));
    // The starting value for a new item; fillFromItem replaces it when an item is edited.
    critical_->setText(QStringLiteral("5"));
    auto* qtyRow = new QWidget;
    qtyRow->setObjectName(InventoryFormTourKeys::quantity);
    auto* qh = new QHBoxLayout(qtyRow);
    qh->setContentsMargins(0, 0, 0, 0);
    qh->setSpacing(IM::fieldGap);
    qh->addWidget(quantity_, 1);
    qh->addWidget(critical_, 1);
    auto* qtyBox = new QWidget;
    auto* qb = bareColumn(qtyBox, IM::fieldGap);
    qb->addWidget(qtyRow);
    stockLine_ = new StockFormStatusLine(qtyBox);
    stockLine_->setObjectName(QStringLiteral("inventoryStockLine"));
    qb->addWidget(stockLine_);
    QWidget* qtyCard = new DetailSection(tx("common.quantity"), QStringLiteral("inventory_2"), {qtyBox});

    // Right column: pricing, location, counter, notes.
    {
        FormTextFieldOptions o;
        o.label = labelWithOptional(tx("common.cost"));
        o.hint = QStringLiteral("0.00");
        o.keyboard = FieldKeyboard::decimal;
        // What the cost means is explained the first time the field is touched.
        o.onTap = [this] { detach(showInfoSheet(this, InfoSheetKind::productCost), this, kTag); };
        cost_ = new FormTextField(o);
    }
    stockAmountsOnly(cost_);
    price_ = stockFormField(labelWithOptional(tx("common.price")), QStringLiteral("0.00"), FieldKeyboard::decimal);
    stockAmountsOnly(price_);
    auto* priceRow = new QWidget;
    priceRow->setObjectName(InventoryFormTourKeys::price);
    auto* ph = new QHBoxLayout(priceRow);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(IM::fieldGap);
    ph->addWidget(cost_, 1);
    ph->addWidget(price_, 1);
    tier_ =
        stockFormField(labelWithOptional(tx("inventory.tier_price")), QStringLiteral("0.00"), FieldKeyboard::decimal);
    stockAmountsOnly(tier_);
    tierBlock_ = new QWidget;
    auto* tb = bareColumn(tierBlock_, Spacing::xs);
    tb->addWidget(tier_);
    auto* tierCaption = new AppText(tx("inventory.tier_price_desc"), AppTextStyles::caption(), 0, tierBlock_);
    followTheme(tierCaption, [tierCaption] { tierCaption->setStyle(AppTextStyles::caption()); });
    tb->addWidget(tierCaption);
    // The amount of 0 only holds until refreshBasis() passes in the typed cost at the end of this
    // method. The callbacks store the choice first and then refresh, because refreshBasis() feeds
    // the editor from the members.
    basis_ = new PurchaseBasisEditor(
        {purchaseBasis_, purchaseTaxRate_, 0},
        [this](const QString& basis) {
            purchaseBasis_ = basis;
            refreshBasis();
        },
        [this](double rate) {
            purchaseTaxRate_ = rate;
            refreshBasis();
        });
    taxHost_ = new QWidget;
    taxHost_->setObjectName(InventoryFormTourKeys::taxRate);
    bareColumn(taxHost_, Spacing::sm);
    marginLine_ = new StockFormStatusLine;
    marginLine_->setObjectName(QStringLiteral("inventoryMarginLine"));
    auto* pricing = new QWidget;
    auto* pl = bareColumn(pricing, IM::fieldGap);
    pl->addWidget(priceRow);
    pl->addWidget(tierBlock_);
    pl->addWidget(basis_);
    pl->addWidget(taxHost_);
    pl->addWidget(marginLine_);
    QWidget* pricingCard = new DetailSection(tx("inventory.pricing"), QStringLiteral("payments"), {pricing});

    location_ = stockFormField(labelWithOptional(tx("inventory.storage_location")), tx("inventory.location_hint"));
    location_->setObjectName(InventoryFormTourKeys::location);
    QWidget* locationCard = new DetailSection(tx("common.location"), QStringLiteral("warehouse"), {location_});

    saleLocation_ =
        stockFormField(labelWithOptional(tx("inventory.sale_location")), tx("inventory.sale_location_hint"));
    posToggle_ = new InventoryPosToggle(posEnabled_, [this](bool value) { setPosEnabled(value); });
    auto* pos = new QWidget;
    auto* pv = bareColumn(pos);
    pv->addWidget(saleLocation_);
    pv->addSpacing(Spacing::lg);
    auto* posCaption = new AppText(tx("inventory.include_in_pos"), AppTextStyles::bodyMediumSecondary(), 1, pos);
    posCaption->setObjectName(QStringLiteral("inventoryPosCaption"));
    followTheme(posCaption, [posCaption] { posCaption->setStyle(AppTextStyles::bodyMediumSecondary()); });
    pv->addWidget(posCaption);
    pv->addSpacing(Spacing::sm);
    pv->addWidget(posToggle_);
    posCard_ = new DetailSection(tx("inventory.pos_section"), QStringLiteral("point_of_sale"), {pos});
    posCard_->setObjectName(InventoryFormTourKeys::pos);

    notes_ = stockFormField(optionalMark(), tx("inventory.notes_hint"), FieldKeyboard::multiline, {}, IM::notesLines);
    notes_->setObjectName(InventoryFormTourKeys::notes);
    QWidget* notesCard = new DetailSection(tx("common.notes"), QStringLiteral("note"), {notes_});

    QWidget* columns =
        stockFormColumns({categoryCard, basicCard, qtyCard}, {pricingCard, locationCard, posCard_, notesCard}, column);
    v->addWidget(columns);
    v->addSpacing(IM::sectionGap);
    saveButton_ = new AppButton(
        isEdit() ? tx("common.save") : tx("inventory.add_item"), [this] { detach(save(), this, kTag); },
        ButtonVariant::primary, ButtonSize::large, column);
    saveButton_->setIcon(isEdit() ? QStringLiteral("check") : QStringLiteral("inventory_2"));
    saveButton_->setFullWidth(true);
    saveButton_->setObjectName(InventoryFormTourKeys::save);
    v->addWidget(saveButton_);
    v->addSpacing(IM::sectionGap);

    CenteredScrollBodyOptions so;
    so.padding = QMargins(IM::pagePadding, IM::pagePadding, IM::pagePadding, IM::pagePadding);
    so.maxWidth = IM::maxWidth;
    auto* body = new CenteredScrollBody({column}, so, this);
    scroll_ = body;
    stack_->addWidget(body);
    stack_->setCurrentWidget(body);

    connect(quantity_, &FormTextField::textChanged, this, [this] { refreshStockLine(); });
    connect(critical_, &FormTextField::textChanged, this, [this] { refreshStockLine(); });
    connect(cost_, &FormTextField::textChanged, this, [this] { refreshBasis(); });
    connect(price_, &FormTextField::textChanged, this, [this] { refreshMargin(); });
    connect(saleLocation_, &FormTextField::textChanged, this, [this] { refreshPosCard(); });
    // Until this is set, refreshStructure() and save() return without doing anything.
    built_ = true;
    refreshPhoto();
    rebuildCategories();
    refreshTierPrice();
    refreshStockLine();
    refreshBasis();
    // Sets the toggle and also decides whether the whole counter card is visible.
    setPosEnabled(posEnabled_);
}

// Takes the first configured rate as the default for both taxes: with rates 19 and 7, both start
// at 19. With no rates at all, the sales tax stays unset while the purchase tax becomes 0. A rate
// that is already set is kept, but the purchase basis is taken from the settings in either case.
void InventoryFormState::prefillNew() {
    const std::vector<double> rates = SettingsService::instance().taxRates();
    if (!rates.empty() && !salesTaxRate_) salesTaxRate_ = rates.front();
    if (!purchaseTaxRate_) purchaseTaxRate_ = rates.empty() ? 0.0 : rates.front();
    purchaseBasis_ = SettingsService::instance().purchaseBasis();
    refreshBasis();
    rebuildTaxChips();
}

// Copies the item into the members first and into the fields afterwards, because a text change can
// set off the handlers connected in buildForm, and those read the members.
void InventoryFormState::fillFromItem(const InventoryItem& it) {
    // Only the first fill sets the base. It is the state that editContext() hands to the save, so
    // filling the form again must not move it.
    if (!baseMap_) baseMap_ = it.toMap();
    category_ = it.category.isEmpty() ? QStringLiteral("inventory.cat_keys") : it.category;
    // An empty subcategory is stored as none, so the rest of the form has a single way of saying
    // "not chosen".
    subcategory_ = it.subcategory && !it.subcategory->isEmpty() ? it.subcategory : std::nullopt;
    salesTaxRate_ = it.taxRate;
    purchaseBasis_ = it.purchaseBasis;
    purchaseTaxRate_ = it.purchaseTaxRate;
    posEnabled_ = it.posEnabled;
    imageUrl_ = it.imageUrl;
    name_->setText(it.name);
    sku_->setText(it.sku);
    quantity_->setText(QString::number(it.quantity));
    critical_->setText(QString::number(it.criticalQuantity));
    const InvoiceSettings doc = SettingsService::instance().invoiceSettings();
    const int decimals = SettingsService::instance().decimalPlaces();
    // The field shows the cost on the item's own purchase basis, worked out from the stored cost,
    // the rate and the number of decimals.
    cost_->setText(doc.formatNumber(shownPurchaseCost(it.purchaseBasis, decimals, it.purchaseTaxRate, it.costPrice)));
    price_->setText(doc.formatNumber(it.price));
    if (it.price2) tier_->setText(doc.formatNumber(*it.price2));
    location_->setText(it.location);
    saleLocation_->setText(it.saleLocation.value_or(QString()));
    notes_->setText(it.notes);
    loadedQuantity_ = it.quantity;
    // Pairs the cost text as the field shows it with the stored cost, basis and rate. It has to be
    // taken after cost_->setText, or it would hold the text from before the fill.
    loaded_ = LoadedCost{cost_->text(), it.costPrice, it.purchaseBasis, it.purchaseTaxRate};
    refreshStructure();
    refreshPhoto();
    refreshTierPrice();
    refreshBasis();
    rebuildTaxChips();
    setPosEnabled(posEnabled_);
    refreshBody();
}

// Reads the item by its id and fills the form. A failed read is logged and shown as a toast, and
// in either case the ring gives way to the form as long as the form still exists.
QCoro::Task<void> InventoryFormState::loadItem() {
    if (!itemId_) co_return;
    const LifeGuard alive(this);
    setBusy(true);
    try {
        auto reading = deps_.repo.getItemById(*itemId_);
        const std::optional<InventoryItem> item = co_await std::move(reading);
        // `alive` has to be tested first: closed() reads a member, which is only possible while
        // the form exists.
        if (!alive || closed()) co_return;
        if (item) fillFromItem(*item);
    } catch (...) {
        debugLog(QStringLiteral("Load item error: ") + errorText(std::current_exception()));
        debugLog(QStringLiteral("Stack trace: InventoryFormState::loadItem"));
        if (alive && !closed()) showErrorToast(this, tx("common.error"));
    }
    // Tests only whether the form exists, so a closed form that is still around leaves the busy
    // state as well.
    if (!alive) co_return;
    stack_->setCurrentWidget(scroll_);
    setBusy(false);
}

void InventoryFormState::setBusy(bool on) {
    // Returning early keeps busyChanged to real changes of state.
    if (busy_ == on) return;
    busy_ = on;
    if (saveButton_) saveButton_->setLoading(on);
    refreshBody();
    emit busyChanged(on);
}

// Picks the page from isEdit(), busy_ and leaving_, so these have to be set before the call. Until
// buildForm has set scroll_, the stack is left as it is.
void InventoryFormState::refreshBody() {
    // An edit being loaded or saved shows only the progress ring; a new item keeps its form.
    if (scroll_) stack_->setCurrentIndex(isEdit() && (busy_ || leaving_) ? 0 : stack_->indexOf(scroll_));
}

// ---- choices ----

void InventoryFormState::refreshStructure() {
    // A settings change or an early call has nothing to rebuild while the category host does not
    // exist yet.
    if (!built_) return;
    const auto moduleOn = deps_.moduleOn;
    structure_ = visibleInventoryStructure(deps_.repo.inventoryStructure(), category_, subcategory_.value_or(QString()),
                                           moduleOn);
    // Only a new item may be moved to another category; an edited one keeps the category it was
    // stored with. The subcategory belongs to the old category and is dropped with it.
    if (!isEdit()) {
        if (const std::optional<QString> next = categoryForNewItem(structure_, category_)) {
            category_ = *next;
            subcategory_.reset();
        }
    }
    rebuildCategories();
}

void InventoryFormState::rebuildCategories() {
    if (!categoryHost_) return;
    // The returned chip lists replace those of the previous fill, so the members do not keep
    // pointing at chips that were cleared away.
    const StockCategoryChips chips = fillStockCategoryChips(
        categoryHost_, structure_, category_, subcategory_, [this](const QString& key) { chooseCategory(key); },
        [this](const QString& key) { chooseSubcategory(key); });
    categoryChips_ = chips.categories;
    subcategoryChips_ = chips.subcategories;
}

// The members change before the refreshes, which read them. A subcategory is only meaningful
// within its category and is therefore cleared. The category also decides whether the tier price
// shows and which colour and icon the photo box uses.
void InventoryFormState::chooseCategory(const QString& key) {
    category_ = key;
    subcategory_.reset();
    rebuildCategories();
    refreshTierPrice();
    refreshPhoto();
}

void InventoryFormState::chooseSubcategory(const QString& key) {
    subcategory_ = key;
    rebuildCategories();
}

void InventoryFormState::rebuildTaxChips() {
    if (!taxHost_) return;
    // A tap on a chip leads here through chooseSalesTax(), so the old chips must not be destroyed
    // on the spot while one of them is still handling its click.
    clearLayoutLater(taxHost_->layout());
    taxChips_.clear();
    std::vector<double> extra;
    // The chosen rate is merged in, so an item whose rate is no longer among the configured ones
    // still has a chip that shows it as chosen.
    if (salesTaxRate_) extra.push_back(*salesTaxRate_);
    const std::vector<double> rates = mergeTaxRates(taxRates_.value_or(defaultTaxRates()), extra);
    taxHost_->setVisible(!rates.empty());
    if (rates.empty()) return;
    taxHost_->layout()->addWidget(
        new AppText(tx("inventory.sales_tax_rate_label"), AppTextStyles::bodyMediumSecondary(), 1, taxHost_));
    auto* wrapHost = new QWidget;
    auto* wrap = new WrapLayout(IM::chipGap, wrapHost);
    for (double rate : rates) {
        auto* chip =
            new BasisChoice(SettingsService::instance().formatTaxRate(rate), salesTaxRate_ && *salesTaxRate_ == rate,
                            Spacing::sm, [this, rate] { chooseSalesTax(rate); });
        chip->setParent(wrapHost);
        chip->setObjectName(QStringLiteral("inventoryTaxChip"));
        chip->setProperty("rate", rate);
        wrap->addWidget(chip);
        taxChips_ << chip;
    }
    taxHost_->layout()->addWidget(wrapHost);
}

// Works as a switch: with 19 chosen, a tap on 7 selects 7, while another tap on 19 leaves no rate
// at all, which is not the same as a rate of 0.
void InventoryFormState::chooseSalesTax(double rate) {
    if (salesTaxRate_ && *salesTaxRate_ == rate)
        salesTaxRate_.reset();
    else
        salesTaxRate_ = rate;
    rebuildTaxChips();
    // The margin takes the sales tax into account, so it has to follow the choice.
    refreshMargin();
}

// The toggle, the loaded item and the first build all go through here, which keeps the member, the
// toggle and the card's visibility in step.
void InventoryFormState::setPosEnabled(bool on) {
    posEnabled_ = on;
    if (posToggle_) posToggle_->setValue(on);
    refreshPosCard();
}

void InventoryFormState::refreshPosCard() {
    if (!posCard_) return;
    // With the module off, the card still shows while the item uses it. A sale location of "Shop"
    // keeps it visible; once that text is cleared and the toggle is off, the card disappears.
    posCard_->setVisible(deps_.moduleOn(QStringLiteral("pos")) || posEnabled_ ||
                         !saleLocation_->text().trimmed().isEmpty());
}

// This only hides the block. The tier text stays in the field, and values() passes it on together
// with the category.
void InventoryFormState::refreshTierPrice() {
    if (tierBlock_) tierBlock_->setVisible(category_ == QLatin1String("inventory.cat_automotive"));
}

void InventoryFormState::refreshBasis() {
    // The editor gets the typed cost as a number, with 0 standing in while there is no cost field.
    // The margin comes second because the net cost depends on the basis and the purchase rate too.
    if (basis_) basis_->setInputs({purchaseBasis_, purchaseTaxRate_, parseAmountOrZero(cost_ ? cost_->text() : "")});
    refreshMargin();
}

// Works from the texts in the two quantity fields rather than from stored numbers, so the line
// follows the typing.
void InventoryFormState::refreshStockLine() {
    if (!stockLine_) return;
    const FormStockLine line = formStockLine(quantity_->text(), critical_->text());
    const StockStatusLook look = stockStatusLook(line.status);
    stockLine_->setLine(look.icon, translate(look.labelKey) + line.suffix, (*look.color)(), 600);
    stockLine_->setProperty("status", int(line.status));
}

double InventoryFormState::netCost() const {
    // The loaded cost is passed along only when an existing item has really been filled in, which
    // baseMap_ shows. Before that, loaded_ does not describe any item.
    return inventoryNetCost(cost_->text(), purchaseBasis_, purchaseTaxRate_,
                            isEdit() && baseMap_ ? std::optional<LoadedCost>(loaded_) : std::nullopt,
                            SettingsService::instance().decimalPlaces());
}

// Leads to one of three results: the line is hidden, it asks for a cost, or it shows the margin as
// an amount and a percentage. Both the typed cost text and the net cost go into the calculation,
// along with whether prices include tax.
void InventoryFormState::refreshMargin() {
    if (!marginLine_ || !cost_ || !price_) return;
    const bool inclusive = SettingsService::instance().taxMode() == QLatin1String("inclusive");
    const FormMarginLine line = formMarginLine(cost_->text(), netCost(), price_->text(), salesTaxRate_, inclusive);
    marginLine_->setVisible(line.kind != FormMarginLine::hidden);
    if (line.kind == FormMarginLine::noCost) {
        marginLine_->setLine(QStringLiteral("info"), tx("inventory.margin_no_cost"), Palette::warning(), 400);
        return;
    }
    if (line.kind != FormMarginLine::margin) return;
    const InvoiceSettings doc = SettingsService::instance().invoiceSettings();
    const double m = line.value.amount;
    // The plus sign is added by hand for a gain, and a margin of exactly 0 counts as one, so it
    // gets the plus, the upward icon and the success colour.
    const QString amount = m >= 0 ? QStringLiteral("+") + doc.formatMoney(m) : doc.formatMoney(m);
    marginLine_->setLine(m >= 0 ? QStringLiteral("trending_up") : QStringLiteral("trending_down"),
                         tx("inventory.margin_label") + amount + QStringLiteral(" (") +
                             wholePercentText(line.value.percent) + ')',
                         m >= 0 ? Palette::success() : Palette::danger(), 700);
}

// ---- photo ----

bool InventoryFormState::hasPhoto() const { return pickedPhoto_ || !imageUrl_.value_or(QString()).isEmpty(); }

// The new picture is only held in memory here; it is stored when the form is saved.
void InventoryFormState::setPickedPhoto(QByteArray bytes) {
    pickedPhoto_ = std::move(bytes);
    refreshPhoto();
}

// Builds the photo box anew from the current state. A picked photo takes precedence over the
// stored one, so the URL is set only when nothing was picked.
void InventoryFormState::refreshPhoto() {
    if (!photoHost_) return;
    clearLayoutLater(photoHost_->layout());
    StockPhotoBox box;
    box.color = stockFormCategoryColor(category_);
    box.icon =
        inventoryCategoryLook(category_) ? inventoryCategoryLook(category_)->icon : QStringLiteral("inventory_2");
    box.bytes = pickedPhoto_;
    if (!pickedPhoto_) box.url = imageUrl_.value_or(QString());
    if (hasPhoto()) box.heroTag = photoHeroTag();
    box.frameName = QStringLiteral("inventoryFormPhoto");
    box.removeName = QStringLiteral("inventoryFormPhotoRemove");
    const bool has = hasPhoto();
    // `has` is fixed when the box is built and decides whether a tap opens the viewer or the
    // picker. A change to the photo therefore has to be followed by refreshPhoto().
    box.onTap = [this, has] {
        if (has)
            viewPhoto();
        else
            detach(pickPhoto(), this, kTag);
    };
    box.onRemove = [this] { removePhoto(); };
    // The box gets the previous size before photoSide_ takes the new one. Adding the first photo
    // thus hands over photoSmall as the starting side, and removing it hands over photoLarge.
    box.fromSide = photoSide_;
    photoSide_ = has ? IM::photoLarge : IM::photoSmall;
    photoHost_->layout()->addWidget(buildStockPhotoBox(box, &photoBox_));
}

// A new item has no id to build a tag from, so the tag stays empty and the id is read only for an
// edit.
QString InventoryFormState::photoHeroTag() const {
    // A new pick is not the stored photo until it has been saved.
    return isEdit() && (!pickedPhoto_ || savedWithNewPhoto_) ? stockPhotoHeroTag(*itemId_) : QString();
}

// Follows the same precedence as refreshPhoto(), so the viewer opens the picture that the box
// shows.
void InventoryFormState::viewPhoto() {
    if (pickedPhoto_)
        showPhotoViewer(this, QString(), *pickedPhoto_, QStringLiteral("inventory_photo"));
    else if (!imageUrl_.value_or(QString()).isEmpty())
        showPhotoViewer(this, *imageUrl_, std::nullopt, QStringLiteral("inventory_photo"));
}

void InventoryFormState::removePhoto() {
    // Both sources are cleared; dropping only the picked photo would bring the stored one back
    // into view.
    pickedPhoto_.reset();
    imageUrl_.reset();
    refreshPhoto();
}

QCoro::Task<void> InventoryFormState::pickPhoto() {
    // No photo can be picked while the form is loading or saving.
    if (busy_) co_return;
    const LifeGuard alive(this);
    QCoro::Task<std::optional<QByteArray>> pick = pickStockPhoto(
        this, [this] { return !closed(); }, deps_.offerCutout, kTag);
    const std::optional<QByteArray> photo = co_await std::move(pick);
    // The form may have been closed or deleted while the picker was open, and the user may have
    // picked nothing. In each case the current photo stays.
    if (!alive || closed() || !photo) co_return;
    setPickedPhoto(*photo);
}

// ---- save ----

InventoryFormValues InventoryFormState::values() const {
    // Takes a copy of the form as it stands, with numbers left as typed text. save() builds it
    // before waiting, so later typing does not reach a save already under way.
    InventoryFormValues v;
    v.name = name_->text();
    v.sku = sku_->text();
    v.quantityText = quantity_->text();
    v.criticalText = critical_->text();
    v.costText = cost_->text();
    v.priceText = price_->text();
    v.tierPriceText = tier_->text();
    v.location = location_->text();
    v.saleLocation = saleLocation_->text();
    v.notes = notes_->text();
    v.category = category_;
    v.subcategory = subcategory_;
    v.salesTaxRate = salesTaxRate_;
    v.purchaseBasis = purchaseBasis_;
    v.purchaseTaxRate = purchaseTaxRate_;
    v.posEnabled = posEnabled_;
    // An empty URL is passed on as none, so the save sees one form of "no picture".
    v.imageUrl = imageUrl_.value_or(QString()).isEmpty() ? std::nullopt : imageUrl_;
    v.pickedPhoto = pickedPhoto_;
    return v;
}

// Gives the save what it needs to know about the item being edited: its id, the first loaded
// state, the loaded quantity and the loaded cost. For a new item there is nothing to give.
std::optional<InventoryEditContext> InventoryFormState::editContext() const {
    if (!itemId_) return std::nullopt;
    return InventoryEditContext{*itemId_, baseMap_, loadedQuantity_, loaded_};
}

bool InventoryFormState::validate() {
    bool ok = true;
    // The loop does not stop at the first error, because each field has to run its validator to
    // show its own message and raise its flag. A true result from validate() means the field has
    // an error.
    for (FormTextField* f : {name_, quantity_, critical_})
        if (f->validate()) ok = false;
    return ok;
}

QCoro::Task<bool> InventoryFormState::askEmptyCost() {
    ConfirmOptions o;
    o.dismissible = false;
    o.showCancel = true;
    o.confirmLabel = tx("inventory.cost_empty_save");
    o.cancelLabel = tx("inventory.cost_empty_enter");
    auto asking = showConfirmSheet(this, tx("inventory.cost_empty_body"), tx("inventory.cost_empty_title"), o);
    const std::optional<bool> answer = co_await std::move(asking);
    // No answer counts as a refusal; only an explicit confirmation lets the item be saved without
    // a cost.
    co_return answer == true;
}

// Runs in three stages: validation with a scroll to the faulty field, the save itself with a
// possible question about an empty cost, and the reaction to the outcome. Only a successful save
// goes on past the switch, shows the success message and closes the form after a delay.
QCoro::Task<void> InventoryFormState::save() {
    // saving_ is separate from busy_ because the form stops being busy while the cost question is
    // open. This flag still blocks a second save during that time.
    if (saving_ || !built_) co_return;
    const LifeGuard alive(this);
    // The validators only ever raise these flags, so a mistake corrected since the last attempt
    // has to be cleared here.
    nameInvalid_ = quantityInvalid_ = false;
    if (!validate()) {
        // A name error takes precedence over a quantity error. With `this` as the context object,
        // the call is dropped if the form is deleted first.
        QTimer::singleShot(0, this, [this] {
            scrollToFormError(scroll_, nameInvalid_ ? name_ : quantityInvalid_ ? quantity_ : nullptr);
        });
        co_return;
    }
    saving_ = true;
    InventorySaveHooks hooks;
    hooks.confirmEmptyCost = [self = QPointer<InventoryFormState>(this)]() -> QCoro::Task<bool> {
        if (!self || self->closed()) co_return false;
        // The busy state is lifted while the question is open, which brings an edited item's form
        // back into view, and is set again before the save goes on.
        self->setBusy(false);
        auto asking = self->askEmptyCost();
        const bool zero = co_await std::move(asking);
        // The sheet outlives the form: an answer given after it went saves nothing.
        if (!self || self->closed()) co_return false;
        self->setBusy(true);
        co_return zero;
    };
    setBusy(true);
    // Noted before the wait, so it describes the photo that went into this save whatever happens
    // to pickedPhoto_ meanwhile.
    const bool hadNewPhoto = pickedPhoto_.has_value();
    auto saving = saveInventoryItem(deps_.repo, values(), editContext(), hooks);
    const InventorySaveResult result = co_await std::move(saving);
    if (!alive) co_return;
    saving_ = false;
    // A saved edit keeps the progress ring until the form goes.
    leaving_ = result.outcome == InventorySaveResult::saved;
    // leaving_ has to be set before this call, because setBusy() refreshes the page and would
    // otherwise show the form again for a moment after a saved edit.
    setBusy(false);
    // A form closed during the save has reset its state above but shows no message and starts no
    // timer.
    if (closed()) co_return;
    switch (result.outcome) {
    case InventorySaveResult::enterCost:
        // The user chose to enter a cost instead of saving without one, so the cost field is
        // scrolled into view and focused.
        scrollToFormError(scroll_, cost_);
        if (cost_->input()) cost_->input()->setFocus();
        co_return;
    case InventorySaveResult::noUser:
    case InventorySaveResult::failed: showErrorToast(this, tx("common.error")); co_return;
    case InventorySaveResult::fileStorage: showErrorToast(this, tx("sync.stuck_file_title")); co_return;
    case InventorySaveResult::duplicate: {
        auto blocking = showDuplicateItemBlock(result.duplicateName, result.duplicateId);
        co_await std::move(blocking);
        co_return;
    }
    case InventorySaveResult::saved: break;
    }
    if (isEdit() && hadNewPhoto) {
        // The picked photo is now the stored one. The flag lets photoHeroTag() return a tag even
        // though pickedPhoto_ is still set.
        savedWithNewPhoto_ = true;
        imageUrl_ = result.imageUrl;
    }
    showSuccessToast(this, tx(isEdit() ? "inventory.update_success" : "inventory.add_success"));
    lifecycle_->startTimer(std::chrono::milliseconds(IM::closeAfterSaveMs), [this] { closeForm(); });
}

// Tells the user that the item already exists and offers to open it. The sheet closes with true
// for going there and false for closing; only true closes this form and navigates.
QCoro::Task<void> InventoryFormState::showDuplicateItemBlock(QString name, QString id) {
    const LifeGuard alive(this);
    auto builder = [name](BottomSheet& sheet) -> QWidget* {
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("inventoryDuplicateSheet"));
        body->setMaximumWidth(IM::duplicateSheetWidth);
        auto* v = bareColumn(body, Spacing::md,
                             QMargins(Layout::sheetSidePadding, Spacing::sm, Layout::sheetSidePadding, Spacing::xl));
        v->addWidget(sheetDragHandle(body), 0, Qt::AlignHCenter);
        v->addWidget(new AppText(tx("inbound.duplicate_item_title"), AppTextStyles::titleMedium(), 0, body));
        v->addWidget(
            new AppText(tx("inventory.duplicate_block_message"), AppTextStyles::bodyMediumSecondary(), 0, body));
        v->addWidget(new AppText(name, AppTextStyles::bodyMediumStrong(), 2, body));
        // The button handlers hold a QPointer, so a click that arrives after the sheet has gone
        // does nothing.
        QPointer<BottomSheet> s(&sheet);
        DialogActionOptions o;
        o.variant = ButtonVariant::primary;
        o.secondaryLabel = tx("common.close");
        o.onSecondary = [s] {
            if (s) s->close(QVariant(false));
        };
        v->addWidget(dialogActionButtons(
            tx("inventory.duplicate_block_go"),
            [s] {
                if (s) s->close(QVariant(true));
            },
            o, body));
        return body;
    };
    auto showing = showAppBottomSheet(builder, this);
    const std::optional<QVariant> answer = co_await std::move(showing);
    if (!alive || closed() || !answer || !answer->toBool()) co_return;
    // Copied out before closeForm(), which may take the form and its deps_ with it. The id belongs
    // to the coroutine and is still there afterwards.
    const std::function<void(const QString&)> go = deps_.go;
    closeForm();
    if (go) go(QStringLiteral("/inventory/") + id);
}

void InventoryFormState::closeForm() {
    // Without a close callback the form stays open.
    if (deps_.close) deps_.close();
}

// ---- AddInventoryScreen ----

AddInventoryScreen::AddInventoryScreen(std::optional<QString> itemId, std::optional<InventoryItem> item,
                                       InventoryFormDeps deps, AppRouter* router, QWidget* parent)
    : RecordFormScreen(tx(itemId ? "inventory.edit_item" : "inventory.add_item"), QStringLiteral("addInventoryScreen"),
                       parent) {
    if (!deps.close && router) {
        QPointer<AppRouter> r(router);
        QPointer<AddInventoryScreen> self(this);
        deps.close = [r, self] {
            // Pops only while this screen is on top. The close after a save comes with a delay,
            // and by then another page may have been opened above this one, which must not be
            // closed instead.
            if (r && self && r->currentPage() == self && canPopRoute(self)) r->popWithoutValue();
        };
    }
    // `deps` is moved into the form here, so the default close callback has to be in place before
    // this line.
    auto* form = new InventoryFormState(std::move(itemId), std::move(item), std::move(deps), router, this);
    // The photo button belongs to the screen but works on the form, which also serves as the owner
    // of the started task.
    auto* photo = new IconButtonBox(QStringLiteral("add_photo_alternate"), IconSize::lg, Palette::primary,
                                    ColorRole{"inventoryPhotoAction", Qt::transparent, Qt::transparent}, Radius::sm,
                                    Spacing::sm, [form] { detach(form->pickPhoto(), form, kTag); });
    photo->setObjectName(InventoryFormTourKeys::photo);
    showForm(form, kTag, {photo});
}

QCoro::Task<void> AddInventoryScreen::open(AppRouter& router, std::optional<QString> itemId,
                                           std::optional<InventoryItem> item, std::function<void(const QString&)> go,
                                           InventoryRepo repo) {
    QCoro::Task<std::optional<QVariant>> pushed =
        router.pushRoute(appPageRoute([itemId, item, go, repo](AppRouter& r) -> QWidget* {
            // The close callback is left unset, so the constructor supplies the one that pops this
            // page. The builder works on captured copies and does not depend on the parameters of
            // this coroutine.
            InventoryFormDeps deps;
            deps.repo = repo;
            deps.go = go;
            deps.offerCutout = offerBackgroundCutout;
            return new AddInventoryScreen(itemId, item, deps, &r);
        }));
    co_await std::move(pushed);
}

}  // namespace qw
