/*
 * Builds the page where a line of an inbound order is typed in by hand, and hands the finished
 * InboundItemDraft back to whoever opened it. open() pushes the page and waits; submit() validates
 * the fields, asks the stock for a duplicate, fills the draft and passes it to end(), which closes
 * the page. Category, photo, basis and tax rate live in members, and the refresh and rebuild
 * methods redraw the widgets from them. Work that waits holds a copy of the shared alive_ flag,
 * because the page can be destroyed before the answer comes.
 */
#include "features/inbound/inbound_manual_item_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/translations.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "features/forms/form_helpers.h"
#include "features/inbound/inbound_manual_line.h"
#include "features/inventory/inventory_item_view.h"
#include "features/records/inventory_category_look.h"
#include "settings/app_modules.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/box_layouts.h"
#include "ui/column_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/inputs/purchase_basis_editor.h"
#include "ui/printing/printing_pieces.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/component_styles.h"
#include "ui/style/inventory_metrics.h"
#include "ui/style/palette.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QTimer>

namespace qw {

namespace IM = InventoryMetrics;

namespace {

const QString kTag = QStringLiteral("ManualInboundItem");

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// A whole number typed into a field; `fallback` when empty or unreadable.
qint64 wholeOr(const QString& text, qint64 fallback) {
    // Surrounding blanks are dropped, so " 12 " gives 12. "12.5" and a number too large for qint64
    // fail to parse and give the fallback. The sign is not checked: "-3" comes back as -3.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : fallback;
}

// Keeps an optional field that was left blank apart from one with text: "  " gives no value, " A1
// " gives "A1".
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// A small pill in a colour: the header's category and quantity.
QWidget* headerChip(const QString& text, const QColor& color) {
    const ColorRole role{"manualItemChip", color, color};
    // The chip is returned without a parent; the layout it is added to gives it one, and with that
    // an owner.
    auto* chip = new CardFrame(tinted(role, IM::chipFill), tinted(role, IM::photoShadow), Radius::control);
    auto* h = new QHBoxLayout(chip);
    h->setContentsMargins(Spacing::md, Spacing::xs, Spacing::md, Spacing::xs);
    h->addWidget(new AppText(text, AppTextStyles::labelMedium().withColor(color).withWeight(600), 1, chip));
    return chip;
}

}  // namespace

// Builds the whole form first, then connects the signals, and only then fills in the category
// chips, the header and the photo box. The fill steps write into hosts and fields created earlier,
// so a new widget they use has to be created above them.
ManualInboundItemScreen::ManualInboundItemScreen(ManualItemDeps deps, AppRouter* router, QWidget* parent)
    : AppScaffold(tx("inbound.add_manual_item"), new QWidget, parent), deps_(std::move(deps)), router_(router) {
    setObjectName(QStringLiteral("manualInboundItemScreen"));
    // Calling an empty std::function throws, so both defaults must be in place before
    // refreshStructure() uses them at the end of the constructor.
    if (!deps_.moduleOn) deps_.moduleOn = [](const QString& m) { return AppModules::instance().isEnabled(m); };
    if (!deps_.structure) deps_.structure = [] { return SettingsService::instance().inventoryStructure(); };
    // The settings give only the starting basis and rate. From then on the basis editor's two
    // callbacks change them, and a settings change while the page is open refreshes just the
    // categories.
    basis_ = SettingsService::instance().purchaseBasis();
    rate_ = firstValueOrZero(SettingsService::instance().taxRates());

    auto* photoAction =
        new IconButtonBox(QStringLiteral("add_photo_alternate"), IconSize::md, Palette::primary, Palette::raised,
                          Radius::control, Spacing::sm, [this] { detach(pickPhoto(), this, kTag); });
    photoAction->setObjectName(QStringLiteral("manualItemPhotoAction"));
    photoAction->setAccessibleName(tx("inbound.add_photo"));
    saveAction_ = new FormSaveAction([this] { detach(submit(), this, kTag); });
    saveAction_->setToolTip(tx("common.save"));
    setActions({photoAction, saveAction_});

    auto* column = new QWidget;
    auto* v = bareColumn(column);
    // Header: the photo box, the name and two chips.
    auto* header = new QWidget(column);
    auto* hv = bareColumn(header, Spacing::md);
    photoHost_ = new QWidget(header);
    bareColumn(photoHost_);
    hv->addWidget(photoHost_, 0, Qt::AlignHCenter);
    headerName_ = new AppText(QString(), AppTextStyles::titleLarge(), 2, header);
    headerName_->setAlignment(Qt::AlignHCenter);
    hv->addWidget(headerName_);
    chipsRow_ = new QWidget(header);
    auto* cr = new QHBoxLayout(chipsRow_);
    cr->setContentsMargins(0, 0, 0, 0);
    cr->setSpacing(Spacing::sm);
    hv->addWidget(chipsRow_, 0, Qt::AlignHCenter);
    v->addWidget(header);
    v->addSpacing(Spacing::xxl);

    // Left: category, basic information, quantity and cost.
    categoryHost_ = new QWidget;
    bareColumn(categoryHost_, Spacing::md);
    QWidget* categoryCard = new DetailSection(tx("common.category"), QStringLiteral("sell"), {categoryHost_});

    name_ = stockFormField(tx("inbound.item_name"), tx("inbound.item_name_hint"), FieldKeyboard::text,
                           [this](const QString& t) -> std::optional<QString> {
                               if (!t.trimmed().isEmpty()) return std::nullopt;
                               // The validator also leaves a mark for submit(), which clears both
                               // marks before validating and reads them afterwards to choose the
                               // field to scroll to.
                               nameInvalid_ = true;
                               return tx("inbound.item_name_required");
                           });
    name_->setObjectName(QStringLiteral("manualItemName"));
    sku_ = stockFormField(labelWithOptional(tx("common.sku")), tx("inbound.sku_hint"));
    sku_->setObjectName(QStringLiteral("manualItemSku"));
    auto* basics = new QWidget;
    auto* bl = bareColumn(basics, IM::fieldGap);
    bl->addWidget(name_);
    bl->addWidget(sku_);
    QWidget* basicCard = new DetailSection(tx("inventory.basic_info"), QStringLiteral("inventory_2"), {basics});

    quantity_ = stockFormField(tx("common.quantity"), QStringLiteral("1"), FieldKeyboard::number,
                               [this](const QString& t) -> std::optional<QString> {
                                   const QString q = t.trimmed();
                                   if (q.isEmpty()) {
                                       quantityInvalid_ = true;
                                       return tx("inbound.quantity_required");
                                   }
                                   bool ok = false;
                                   // toLongLong runs first and sets ok, which is then read on the
                                   // right. Text that cannot be parsed yields 0, so "0", "-2" and
                                   // "abc" are all refused, while "3" passes.
                                   if (q.toLongLong(&ok) <= 0 || !ok) {
                                       quantityInvalid_ = true;
                                       return tx("inbound.invalid_quantity");
                                   }
                                   return std::nullopt;
                               });
    quantity_->setObjectName(QStringLiteral("manualItemQuantity"));
    quantity_->setText(QStringLiteral("1"));
    FormTextFieldOptions co;
    co.label = labelWithOptional(tx("inbound.unit_cost"));
    co.hint = QStringLiteral("0.00");
    co.keyboard = FieldKeyboard::decimal;
    co.prefixText = SettingsService::instance().currencySymbol() + QLatin1Char(' ');
    co.onChanged = [this](const QString&) { refreshBasis(); };
    cost_ = new FormTextField(co);
    cost_->setObjectName(QStringLiteral("manualItemCost"));
    stockAmountsOnly(cost_);
    auto* qtyRow = new QWidget;
    auto* qh = new QHBoxLayout(qtyRow);
    qh->setContentsMargins(0, 0, 0, 0);
    qh->setSpacing(IM::fieldGap);
    qh->addWidget(quantity_, 1);
    qh->addWidget(cost_, 2);
    // The editor reports a new basis or rate here, the page stores it, and refreshBasis() sends
    // basis, rate and cost back together. The amount starts at 0 because the cost field is still
    // empty.
    basisEditor_ = new PurchaseBasisEditor(
        {basis_, rate_, 0},
        [this](const QString& basis) {
            basis_ = basis;
            refreshBasis();
        },
        [this](double rate) {
            rate_ = rate;
            refreshBasis();
        });
    FormTextFieldOptions po;
    po.label = labelWithOptional(tx("common.price"));
    po.hint = QStringLiteral("0.00");
    po.keyboard = FieldKeyboard::decimal;
    po.prefixText = co.prefixText;
    price_ = new FormTextField(po);
    price_->setObjectName(QStringLiteral("manualItemPrice"));
    stockAmountsOnly(price_);
    critical_ = stockFormField(labelWithOptional(tx("common_actions.critical_quantity")), QStringLiteral("5"),
                               FieldKeyboard::number);
    critical_->setObjectName(QStringLiteral("manualItemCritical"));
    critical_->setText(QStringLiteral("5"));
    critical_->input()->setValidator(new QIntValidator(0, 1'000'000'000, critical_));
    // The range allows 0 to be typed, so refusing a quantity of 0 is left to the field's own
    // validator when the form is submitted. For the critical quantity 0 is a valid entry.
    quantity_->input()->setValidator(new QIntValidator(0, 1'000'000'000, quantity_));
    auto* qtyBox = new QWidget;
    auto* qb = bareColumn(qtyBox, IM::fieldGap);
    qb->addWidget(qtyRow);
    qb->addWidget(basisEditor_);
    qb->addWidget(price_);
    qb->addWidget(critical_);
    QWidget* qtyCard = new DetailSection(tx("inbound.quantity_cost"), QStringLiteral("payments"), {qtyBox});

    // Right: location and notes.
    location_ = stockFormField(labelWithOptional(tx("inventory.storage_location")), tx("inventory.location_hint"));
    location_->setObjectName(QStringLiteral("manualItemLocation"));
    QWidget* locationCard = new DetailSection(tx("common.location"), QStringLiteral("warehouse"), {location_});
    notes_ = stockFormField(optionalMark(), tx("inbound.item_notes_hint"), FieldKeyboard::multiline, {}, 4);
    notes_->setObjectName(QStringLiteral("manualItemNotes"));
    QWidget* notesCard = new DetailSection(tx("common.notes"), QStringLiteral("note"), {notes_});

    v->addWidget(
        new TwoColumnFormLayout(true,
                                {categoryCard, new FixedSpacer(IM::cardGap), basicCard, new FixedSpacer(IM::cardGap),
                                 qtyCard, new ColumnBreak, locationCard, new FixedSpacer(IM::cardGap), notesCard},
                                Spacing::xl, false, column));

    add_ = new AppButton(
        tx("inbound.add_item"), [this] { detach(submit(), this, kTag); }, ButtonVariant::primary, ButtonSize::large,
        column);
    add_->setIcon(QStringLiteral("add"));
    add_->setFullWidth(true);
    add_->setObjectName(QStringLiteral("manualItemAdd"));
    v->addSpacing(Spacing::xxxl);
    v->addWidget(add_);
    v->addSpacing(Spacing::xxxl);

    CenteredScrollBodyOptions o;
    o.padding = QMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    o.maxWidth = IM::maxWidth;
    scroll_ = new CenteredScrollBody({column}, o, body());
    bareColumn(body())->addWidget(scroll_);

    connect(name_->input(), &QLineEdit::textChanged, this, [this] { refreshHeader(); });
    connect(quantity_->input(), &QLineEdit::textChanged, this, [this] { refreshHeader(); });
    // The user's categories may change while the page is open.
    connect(&SettingsService::instance(), &SettingsService::changed, this, [this] { refreshStructure(); });
    // The quantity was set to 1 before the signals were connected, so this call draws the first
    // header. The photo box follows because its colour and icon come from category_, which may be
    // chosen here.
    refreshStructure();
    setPhoto(std::nullopt);
}

ManualInboundItemScreen::~ManualInboundItemScreen() {
    // Coroutines still waiting have their own reference to the flag, so they can read it after the
    // page is gone. They must test it before closed_ or another member, since those no longer
    // exist by then.
    closed_ = true;
    *alive_ = false;
}

// The route's result is a QVariant, so the draft travels beside it in a shared optional. The
// finish callback stores the draft before popping, because the pop is what lets the wait below
// end. The router is held by QPointer, as it may be gone when the page finishes.
QCoro::Task<std::optional<InboundItemDraft>> ManualInboundItemScreen::open(AppRouter& router, ManualItemDeps deps) {
    auto result = std::make_shared<std::optional<InboundItemDraft>>();
    deps.finish = [result, r = QPointer<AppRouter>(&router)](std::optional<InboundItemDraft> line) {
        *result = std::move(line);
        if (r) r->pop(QVariant(true));
    };
    QCoro::Task<std::optional<QVariant>> pushed = router.pushRoute(
        appPageRoute([deps](AppRouter& r) -> QWidget* { return new ManualInboundItemScreen(deps, &r); }));
    const std::optional<QVariant> value = co_await std::move(pushed);
    // No value means the page was left without finish being called, for example through
    // popWithoutValue(). The true passed to pop() only marks that the shared result was written.
    if (!value) co_return std::nullopt;
    co_return *result;
}

void ManualInboundItemScreen::end(std::optional<InboundItemDraft> line) {
    if (deps_.finish) {
        deps_.finish(std::move(line));
        return;
    }
    // Without a finish callback the draft is dropped. The page is popped only while it is the
    // current one, so that a page above it is not closed in its place.
    if (router_ && router_->currentPage() == this) router_->popWithoutValue();
}

// ---- choices ----

void ManualInboundItemScreen::refreshStructure() {
    structure_ =
        visibleInventoryStructure(deps_.structure(), category_, subcategory_.value_or(QString()), deps_.moduleOn);
    // A replacement category takes the subcategory with it, since that was chosen under the old
    // category. With no replacement both choices stay as they were.
    if (const std::optional<QString> next = categoryForNewItem(structure_, category_)) {
        category_ = *next;
        subcategory_.reset();
    }
    rebuildCategories();
    refreshHeader();
}

void ManualInboundItemScreen::rebuildCategories() {
    const StockCategoryChips chips = fillStockCategoryChips(
        categoryHost_, structure_, category_, subcategory_, [this](const QString& key) { chooseCategory(key); },
        [this](const QString& key) { chooseSubcategory(key); }, inventoryCategoryColor);
    categoryChips_ = chips.categories;
    subcategoryChips_ = chips.subcategories;
}

void ManualInboundItemScreen::chooseCategory(const QString& key) {
    category_ = key;
    subcategory_.reset();
    rebuildCategories();
    refreshHeader();
    // The photo box takes its colour and icon from the category, so it is rebuilt around the same
    // photo.
    setPhoto(photo_);
}

void ManualInboundItemScreen::chooseSubcategory(const QString& key) {
    // The header and the photo box do not depend on the subcategory, so redrawing the chips is
    // enough.
    subcategory_ = key;
    rebuildCategories();
}

void ManualInboundItemScreen::refreshBasis() {
    // The cost field is created before the basis editor and its change handler ends up here, hence
    // the checks on both.
    if (basisEditor_) basisEditor_->setInputs({basis_, rate_, parseAmountOrZero(cost_ ? cost_->text() : QString())});
}

void ManualInboundItemScreen::refreshHeader() {
    if (!headerName_ || !name_ || !quantity_) return;
    const QString name = name_->text().trimmed();
    headerName_->setText(name.isEmpty() ? tx("inbound.new_item") : name);
    clearLayoutLater(chipsRow_->layout());
    chipsRow_->layout()->addWidget(headerChip(inventoryKeyLabel(category_), inventoryCategoryColor(category_)));
    // An empty quantity shows as 0 here, although submit() refuses it; the header follows the text
    // as it is typed.
    chipsRow_->layout()->addWidget(headerChip(
        tx("common.qty") + QStringLiteral(": ") + QString::number(wholeOr(quantity_->text(), 0)), Palette::primary()));
}

// ---- photo ----

void ManualInboundItemScreen::setPhoto(std::optional<QByteArray> bytes) {
    photo_ = std::move(bytes);
    clearLayoutLater(photoHost_->layout());
    StockPhotoBox box;
    box.color = inventoryCategoryColor(category_);
    box.icon = inventoryCategoryIcon(category_);
    box.bytes = photo_;
    box.frameName = QStringLiteral("manualItemPhoto");
    box.removeName = QStringLiteral("manualItemPhotoRemove");
    box.onTap = [this] {
        if (photo_)
            showPhotoViewer(this, QString(), *photo_, QStringLiteral("inbound_photo"));
        else
            detach(pickPhoto(), this, kTag);
    };
    box.onRemove = [this] { setPhoto(std::nullopt); };
    // The new box is told the side of the previous one before photoSide_ moves on. Adding a first
    // photo passes photoSmall and then stores photoLarge; a rebuild for a new category passes the
    // side it already has.
    box.fromSide = photoSide_;
    photoSide_ = photo_ ? IM::photoLarge : IM::photoSmall;
    photoHost_->layout()->addWidget(buildStockPhotoBox(box, &photoBox_));
}

QCoro::Task<void> ManualInboundItemScreen::pickPhoto() {
    // The copy keeps the flag readable if the page is destroyed during the pick, and the callback
    // lets the picker ask for it too. With nothing picked, the current photo stays.
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<std::optional<QByteArray>> pick = pickStockPhoto(
        this, [alive] { return *alive; }, deps_.offerCutout, kTag);
    std::optional<QByteArray> picked = co_await std::move(pick);
    if (!*alive || closed_ || !picked) co_return;
    setPhoto(std::move(picked));
}

// ---- submit ----

void ManualInboundItemScreen::setBusy(bool on) {
    busy_ = on;
    saveAction_->setSaving(on);
    add_->setLoading(on);
}

QCoro::Task<void> ManualInboundItemScreen::submit() {
    // The save action and the add button both lead here, so a second tap during the duplicate
    // check does nothing.
    if (busy_) co_return;
    const std::shared_ptr<bool> alive = alive_;
    nameInvalid_ = false;
    quantityInvalid_ = false;
    // Both fields are validated before the test, not inside it, where || would skip the second.
    // With an empty name and quantity "0" both errors are found, and the page scrolls to the name.
    const bool nameBad = name_->validate().has_value();
    const bool quantityBad = quantity_->validate().has_value();
    if (nameBad || quantityBad) {
        scrollTarget_ = nameInvalid_ ? name_ : quantityInvalid_ ? quantity_ : nullptr;
        QPointer<ManualInboundItemScreen> self(this);
        // After the next frame: the error lines have their height by then.
        QTimer::singleShot(0, this, [self] {
            if (self) scrollToFormError(self->scroll_, self->scrollTarget_);
        });
        co_return;
    }
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        showErrorToast(this, tx("common.required"));
        co_return;
    }
    setBusy(true);
    // Name and SKU are taken before the wait, so the draft carries exactly the values that were
    // checked for a duplicate.
    const std::optional<QString> sku = trimmedOrNone(sku_->text());
    bool duplicate = false;
    try {
        QCoro::Task<bool> check = isDuplicateInventoryItem(deps_.stock, name, sku);
        duplicate = co_await std::move(check);
    } catch (...) {
        debugLog(QStringLiteral("BUG-11: Duplicate check error: ") + errorText(std::current_exception()));
        // A failed check stops the submission, as nothing is known about duplicates then. The page
        // stays open with its fields filled and, once busy is cleared, the user can try again.
        if (!*alive || closed_) co_return;
        showErrorToast(this, tx("inbound.duplicate_check_failed"));
        setBusy(false);
        co_return;
    }
    if (!*alive || closed_) co_return;
    // Busy ends before the duplicate notice, so the form can be changed and submitted again. The
    // notice offers no way to add the line anyway.
    setBusy(false);
    if (duplicate) {
        ConfirmOptions o;
        o.confirmLabel = tx("common.ok");
        detach(showConfirmSheet(this, tx("inbound.duplicate_item_message"), tx("inbound.duplicate_item_title"), o),
               this, kTag);
        co_return;
    }
    InboundItemDraft line;
    line.name = name;
    line.sku = sku;
    // These fields are read after the wait, unlike name and SKU. A cleared critical quantity
    // becomes 5, the value it was prefilled with, while a typed 0 stays 0.
    line.quantity = wholeOr(quantity_->text(), 1);
    line.unitCost = parseAmountOrZero(cost_->text());
    line.price = parseAmount(price_->text());
    line.criticalQuantity = wholeOr(critical_->text(), 5);
    line.category = category_;
    line.subcategory = subcategory_;
    line.location = trimmedOrNone(location_->text());
    line.notes = trimmedOrNone(notes_->text());
    line.imageBytes = photo_;
    line.purchaseBasis = basis_;
    line.purchaseTaxRate = rate_;
    // Set before end(), so that a photo pick finishing while the page is closing leaves it alone.
    closed_ = true;
    end(std::move(line));
}

}  // namespace qw
