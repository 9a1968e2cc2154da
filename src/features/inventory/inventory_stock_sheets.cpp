/*
 * Runs the add and remove stock sheets of one item, from the button press to the stored change.
 * open reads the item afresh and picks a sheet; the sheet's fields write what is typed into state
 * shared with the coroutine, and after confirmation a confirm method parses that text again, calls
 * the repository and shows a toast. The static checks return translation keys, which the field
 * validators translate. These coroutines can still be waiting when the screen goes away, so a
 * QPointer to the screen is tested after a wait before a member or a toast is touched.
 */
#include "features/inventory/inventory_stock_sheets.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/translations.h"
#include "features/forms/form_helpers.h"
#include "features/inventory/inventory_item_view.h"
#include "features/inventory/stock_form_pieces.h"
#include "settings/settings_service.h"
#include "settings/tax_rates.h"
#include "ui/app_text_styles.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/inputs/purchase_basis_editor.h"
#include "ui/style/inventory_metrics.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[InventoryStock]");

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// "label  value" lines in a neutral box, the values bold.
QWidget* summaryBox(const QList<std::pair<QString, QString>>& rows, QWidget* parent) {
    auto* box = new CardFrame(Palette::raised, Palette::border, Radius::card, parent);
    box->setObjectName(QStringLiteral("stockSummary"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
    v->setSpacing(Spacing::xs);
    for (const auto& [label, value] : rows) {
        // The row layout starts without a parent and addLayout hands it to v. Only the label has a
        // stretch factor, so it takes the spare width and the value sits at the far end of the
        // row.
        auto* h = new QHBoxLayout;
        h->addWidget(new AppText(label, AppTextStyles::bodyMediumSecondary(), 1, box), 1);
        h->addWidget(new AppText(value, AppTextStyles::bodyMedium().withWeight(700), 1, box));
        v->addLayout(h);
    }
    return box;
}

// Stacks the widgets in list order. The sheets build them without a parent, and addWidget makes
// content their parent; content itself has none until the caller passes it on in the sheet
// options.
QWidget* sheetColumn(QList<QWidget*> children) {
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Spacing::md);
    for (QWidget* c : children) v->addWidget(c);
    return content;
}

// Folds two failures into one empty result: text that is not a whole number, and a number below 1.
// "0" therefore fails here although it reads as a number.
std::optional<qint64> positiveWhole(const QString& text) {
    const std::optional<qint64> n = wholeNumberOf(text);
    if (!n || *n < 1) return std::nullopt;
    return n;
}

QString money(double v) { return SettingsService::instance().invoiceSettings().formatMoney(v); }

}  // namespace

StockDialogs::StockDialogs(QWidget* screen, InventoryRepo repo, QString itemId)
    : screen_(screen), repo_(std::move(repo)), itemId_(std::move(itemId)) {}

// Turns the stored net cost into the figure the item's purchase basis shows. confirmAddStock does
// the reverse with netFromGross, also with the decimal places from the settings, so the two have
// to change together.
QString StockDialogs::prefilledCost(const InventoryItem& item) {
    const SettingsService& settings = SettingsService::instance();
    return settings.invoiceSettings().formatNumber(
        shownPurchaseCost(item.purchaseBasis, settings.decimalPlaces(), item.purchaseTaxRate, item.costPrice));
}

std::optional<QString> StockDialogs::checkAddQuantity(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("common.required");
    if (!positiveWhole(text)) return QStringLiteral("inventory.invalid_quantity");
    return std::nullopt;
}

// The order of the checks decides which message appears. With 5 in stock, blank text gives
// common.required, "0" gives inventory.invalid_quantity, "6" gives inventory.insufficient_stock,
// and "5" passes because an item may be emptied completely.
std::optional<QString> StockDialogs::checkRemoveQuantity(const QString& text, qint64 currentQuantity) {
    if (text.trimmed().isEmpty()) return QStringLiteral("common.required");
    const std::optional<qint64> n = positiveWhole(text);
    if (!n) return QStringLiteral("inventory.invalid_quantity");
    if (*n > currentQuantity) return QStringLiteral("inventory.insufficient_stock");
    return std::nullopt;
}

// Zero passes, so units can be added at no cost; a negative or unreadable amount gives
// inventory.invalid_cost.
std::optional<QString> StockDialogs::checkCost(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("common.required");
    const std::optional<double> x = parseAmount(text);
    if (!x || *x < 0) return QStringLiteral("inventory.invalid_cost");
    return std::nullopt;
}

QCoro::Task<void> StockDialogs::open(int direction) {
    if (running_) co_return;
    // Set before the first co_await. A second press during the read would otherwise get past the
    // test above and open another sheet.
    running_ = true;
    const QPointer<QWidget> screen = screen_;
    // The flag is the screen's: it lives as long as the screen does.
    struct Clear {
        StockDialogs* self;
        QPointer<QWidget> screen;
        // Runs on every way out of open, early returns and exceptions included. If the screen has
        // gone, this object may have gone with it, so self is not touched then.
        ~Clear() {
            if (screen) self->running_ = false;
        }
    } clear{this, screen};
    std::optional<InventoryItem> item;
    // A failed read is logged and leaves item empty, so it ends in the same error toast as an item
    // that was not found.
    try {
        auto reading = repo_.getItemById(itemId_);
        item = co_await std::move(reading);
    } catch (...) {
        debugLog(kTag + QStringLiteral(" read failed: ") + errorText(std::current_exception()));
    }
    if (!screen) co_return;
    if (!item) {
        showErrorToast(screen, tx("common.error"));
        co_return;
    }
    // The sign alone picks the sheet: above zero adds, zero or below removes. The remove sheet
    // needs just the quantity, while the add sheet also uses the item's cost, basis and tax rate.
    if (direction > 0) {
        auto showing = showStockAddDialog(*item);
        co_await std::move(showing);
    } else {
        auto showing = showStockRemoveDialog(item->quantity);
        co_await std::move(showing);
    }
}

QCoro::Task<void> StockDialogs::showStockAddDialog(InventoryItem item) {
    const QPointer<QWidget> screen = screen_;
    if (!screen) co_return;
    // Shared between the field callbacks and this coroutine, so the typed values stay readable
    // after the sheet and its fields are destroyed. It starts with the item's own basis and tax
    // rate.
    auto entry = std::make_shared<AddStockEntry>();
    entry->basis = item.purchaseBasis;
    entry->taxRate = item.purchaseTaxRate;
    const InvoiceSettings settings = SettingsService::instance().invoiceSettings();

    auto* summary = summaryBox({{tx("common_ui.current_quantity"), QString::number(item.quantity)},
                                {tx("common.cost"), money(item.costPrice)}},
                               nullptr);
    FormTextFieldOptions qo;
    qo.label = tx("common_actions.quantity_to_add");
    qo.hint = QStringLiteral("0");
    qo.keyboard = FieldKeyboard::number;
    qo.validator = [](const QString& t) -> std::optional<QString> {
        if (auto e = checkAddQuantity(t)) return translate(*e);
        return std::nullopt;
    };
    qo.onChanged = [entry](const QString& t) { entry->quantityText = t; };
    auto* quantity = new FormTextField(qo);
    quantity->setObjectName(QStringLiteral("stockQuantityField"));
    // Restricts typing to digits, so no sign or separator can be entered. An empty field still
    // matches, and checkAddQuantity is what turns that and "0" down.
    quantity->input()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), quantity));

    FormTextFieldOptions co;
    co.label = tx("common_actions.unit_cost");
    co.prefixText = settings.currencySymbol + QLatin1Char(' ');
    co.hint = settings.formatNumber(item.costPrice);
    co.helperText = tx("inventory.cost_note");
    co.keyboard = FieldKeyboard::decimal;
    co.validator = [](const QString& t) -> std::optional<QString> {
        if (auto e = checkCost(t)) return translate(*e);
        return std::nullopt;
    };
    auto* cost = new FormTextField(co);
    cost->setObjectName(QStringLiteral("stockCostField"));
    // Accepts one separator, a dot or a comma, so "12.5" and "12,5" can both be typed. A minus
    // sign does not match.
    cost->input()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*[.,]?\\d*")), cost));
    // The entry gets the prefilled text directly, before the change signal is connected below.
    // Without this line a user who leaves the cost untouched would confirm with an empty costText,
    // and confirmAddStock would reject it.
    entry->costText = prefilledCost(item);
    cost->setText(entry->costText);

    // The picker shows the net of the typed cost in the entry's basis; the item keeps its own.
    QObject::connect(cost, &FormTextField::textChanged, cost, [entry](const QString& t) { entry->costText = t; });
    // A choice in the picker goes into the entry alone. It decides how this one cost is converted
    // to net and leaves the item's basis and tax rate as they were.
    auto* picker =
        entryBasisEditor(cost, entry->basis, entry->taxRate, [entry](const QString& basis, std::optional<double> rate) {
            entry->basis = basis;
            entry->taxRate = rate;
        });
    picker->setObjectName(QStringLiteral("stockBasisPicker"));

    ConfirmOptions options;
    options.confirmLabel = tx("common.confirm");
    options.cancelLabel = tx("common.cancel");
    options.showCancel = true;
    options.content = sheetColumn({summary, quantity, cost, picker});
    auto asking = showConfirmSheet(screen, QString(), tx("common_actions.add_stock"), options);
    const std::optional<bool> answer = co_await std::move(asking);
    // Covers a sheet closed without an answer as well as an explicit cancel, since an empty
    // optional also differs from true. The screen test has to come before the next call, which
    // uses members.
    if (answer != true || !screen) co_return;
    auto confirming = confirmAddStock(item, *entry);
    co_await std::move(confirming);
}

QCoro::Task<void> StockDialogs::confirmAddStock(InventoryItem item, AddStockEntry entry) {
    const QPointer<QWidget> screen = screen_;
    // Checks the raw text again because this method is public and can be called without the
    // sheet's validators having run.
    const std::optional<qint64> n = positiveWhole(entry.quantityText);
    if (!n) {
        if (screen) showErrorToast(screen, tx("inventory.invalid_quantity"));
        co_return;
    }
    const std::optional<double> x = parseAmount(entry.costText);
    if (!x || *x < 0) {
        if (screen) showErrorToast(screen, tx("inventory.invalid_cost"));
        co_return;
    }
    try {
        // The typed cost is in the entry's basis, while restock receives the net. The conversion
        // sits inside the try, so an exception from it would also end in the error toast.
        const double net = netFromGross(entry.basis, SettingsService::instance().decimalPlaces(), entry.taxRate, *x);
        auto adding = repo_.restock(item.id, *n, net);
        co_await std::move(adding);
        // From here on only locals are used, so the coroutine can finish after the screen has
        // closed; just the toast is dropped. The total is worked out from the item as passed in:
        // 10 in stock plus 5 added reads 15.
        if (screen)
            showSuccessToast(screen, translateArgs(QStringLiteral("inventory.quantity_increased"),
                                                   {QString::number(*n), QString::number(item.quantity + *n)}));
    } catch (...) {
        debugLog(QStringLiteral("Add stock error: ") + errorText(std::current_exception()));
        if (screen) showErrorToast(screen, tx("common.error"));
    }
}

QCoro::Task<void> StockDialogs::showStockRemoveDialog(qint64 currentQuantity) {
    const QPointer<QWidget> screen = screen_;
    if (!screen) co_return;
    // Holds the typed quantity for both the field callback and the coroutine, like the entry of
    // the add sheet.
    auto text = std::make_shared<QString>();
    auto* summary = summaryBox({{tx("common_ui.current_quantity"), QString::number(currentQuantity)}}, nullptr);
    FormTextFieldOptions qo;
    qo.label = tx("common_actions.quantity_to_remove");
    qo.hint = QStringLiteral("0");
    qo.keyboard = FieldKeyboard::number;
    // Captures the quantity by value, so the limit checked while typing is the same number the
    // summary shows and confirmRemoveStock later receives.
    qo.validator = [currentQuantity](const QString& t) -> std::optional<QString> {
        if (auto e = checkRemoveQuantity(t, currentQuantity)) return translate(*e);
        return std::nullopt;
    };
    qo.onChanged = [text](const QString& t) { *text = t; };
    auto* quantity = new FormTextField(qo);
    quantity->setObjectName(QStringLiteral("stockQuantityField"));
    quantity->input()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), quantity));

    ConfirmOptions options;
    options.confirmLabel = tx("common.confirm");
    options.cancelLabel = tx("common.cancel");
    options.showCancel = true;
    options.content = sheetColumn({summary, quantity});
    auto asking = showConfirmSheet(screen, QString(), tx("common_actions.remove_stock"), options);
    const std::optional<bool> answer = co_await std::move(asking);
    if (answer != true || !screen) co_return;
    auto confirming = confirmRemoveStock(currentQuantity, *text);
    co_await std::move(confirming);
}

QCoro::Task<void> StockDialogs::confirmRemoveStock(qint64 currentQuantity, QString quantityText) {
    const QPointer<QWidget> screen = screen_;
    const std::optional<qint64> n = positiveWhole(quantityText);
    if (!n) {
        if (screen) showErrorToast(screen, tx("inventory.invalid_quantity"));
        co_return;
    }
    // Keeps the difference in the success toast from going below zero: 5 in stock minus 5 removed
    // reads 0, and 6 stops here before the repository is called.
    if (currentQuantity < *n) {
        if (screen) showErrorToast(screen, tx("inventory.insufficient_stock"));
        co_return;
    }
    try {
        // deductStock gets the quantity this sheet was opened with as well as the amount to take
        // off. It can still report too little stock by exception, although the check above passed.
        auto removing = repo_.deductStock(currentQuantity, itemId_, *n);
        co_await std::move(removing);
        if (screen)
            showSuccessToast(screen, translateArgs(QStringLiteral("inventory.quantity_decreased"),
                                                   {QString::number(*n), QString::number(currentQuantity - *n)}));
    } catch (const InsufficientStockException&) {
        // This handler has to stand before the catch-all, or a shortage would be logged and shown
        // as a general error.
        if (screen) showErrorToast(screen, tx("inventory.insufficient_stock"));
    } catch (...) {
        debugLog(QStringLiteral("Remove stock error: ") + errorText(std::current_exception()));
        if (screen) showErrorToast(screen, tx("common.error"));
    }
}

}  // namespace qw
