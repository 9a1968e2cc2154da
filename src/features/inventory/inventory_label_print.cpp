/*
 * Takes a label from the choice of its type to the printed result. The sheet hands back an index,
 * which becomes an option whose text and code go on to the print step. That step checks the
 * content, Bluetooth and the permission, tries the stored printer, and falls back to a picker when
 * there is none or it gives no result. The functions are coroutines, so the screen can vanish at
 * any wait; they hold it in a QPointer and test it before going on with the user. The dependencies
 * can replace the type choice, the picker, the print call and the Bluetooth link.
 */
#include "features/inventory/inventory_label_print.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "platform/printing/ble_scanner.h"
#include "platform/printing/printer_config.h"
#include "platform/printing/printer_service.h"
#include "settings/settings_service.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/printing/label_printer_picker.h"
#include "ui/printing/printing_pieces.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/toast.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[InventoryLabel]");
constexpr double kTypeSheetHeight = 0.7;

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The link is borrowed, so one passed in the dependencies must outlive the whole print flow.
LabelPrinterBle& bleOf(const LabelPrintDeps& deps) { return deps.ble ? *deps.ble : LabelPrinterBle::instance(); }

// An exception ends as none, which the caller reads as "not reached"; a result with ok false
// passes through unchanged. The dependencies are held by reference, so the caller must keep them
// alive until the task has finished.
QCoro::Task<std::optional<LabelPrintResult>> printWith(const LabelPrintDeps& deps, QString id, PrinterKind kind,
                                                       QString code, QString text) {
    try {
        if (deps.print) {
            auto printing = deps.print(id, kind, code, text);
            co_return co_await std::move(printing);
        }
        auto printing = bleOf(deps).print(id, kind, code, text);
        co_return co_await std::move(printing);
    } catch (...) {
        debugLog(kTag + QStringLiteral(" print failed: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

}  // namespace

// Builds one row per option in the given order. A tap closes the enclosing sheet with the row's
// index, which showLabelTypeSheet reads back as an int.
LabelTypeSheet::LabelTypeSheet(std::vector<LabelTypeOption> options, LabelPrinterBle& ble, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("labelTypeSheet"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(Layout::sheetSidePadding, 0, Layout::sheetSidePadding, Spacing::lg);
    col->setSpacing(Spacing::sm);
    col->addWidget(sheetDragHandle(this), 0, Qt::AlignHCenter);
    col->addWidget(
        new AppText(tx("inventory.label_choose_type"), AppTextStyles::titleMedium().withWeight(700), 1, this));
    for (int i = 0; i < int(options.size()); ++i) {
        const LabelTypeOption option = options[size_t(i)];
        // The product labels follow the shelf labels.
        if (i == 3) col->addWidget(printingDivider(this));
        auto* row = new PrintingOptionTile(
            option.icon, translate(option.titleKey), QString(),
            [this, i] {
                // The sheet is looked up at the tap because this widget is built before the sheet
                // receives it. Outside a sheet a tap does nothing.
                if (BottomSheet* sheet = enclosingSheet(this)) sheet->close(QVariant(i));
            },
            option.enabled, false, this);
        row->setObjectName(QStringLiteral("labelTypeOption"));
        // A disabled widget gets no mouse input, so an option without content cannot close the
        // sheet.
        row->setEnabled(option.enabled);
        col->addWidget(row);
        rows_ << row;
    }
    col->addWidget(printingDivider(this));
    col->addWidget(new LabelTypeChooser(ble, this));
}

QCoro::Task<std::optional<LabelTypeOption>> showLabelTypeSheet(QWidget* screen, std::vector<LabelTypeOption> options,
                                                               LabelPrinterBle& ble) {
    SheetOptions o;
    o.backgroundRole = Palette::surface;
    o.maxHeightFactor = kTypeSheetHeight;
    LabelPrinterBle* link = &ble;
    // The builder holds its own copy of the options but only a pointer to the link, which must
    // stay alive while the sheet is open.
    auto showing = showAppBottomSheetAs<int>(
        [options, link](BottomSheet&) -> QWidget* { return new LabelTypeSheet(options, *link); }, screen, o);
    const std::optional<int> index = co_await std::move(showing);
    // Closing without a choice gives none. The range is tested before the list is indexed, and a
    // disabled option is refused here too.
    if (!index || *index < 0 || *index >= int(options.size()) || !options[size_t(*index)].enabled)
        co_return std::nullopt;
    co_return options[size_t(*index)];
}

// The texts and dependencies are taken by value so that they live in the coroutine across its
// waits; references to a caller's temporaries could dangle.
QCoro::Task<void> labelPrintOptions(QWidget* screen, QString location, QString name, QString sku, LabelPrintDeps deps) {
    QPointer<QWidget> shown(screen);
    SettingsService& settings = SettingsService::instance();
    if (!settings.labelDisclaimerShown()) {
        ConfirmOptions o;
        o.dismissible = false;
        auto asking =
            showConfirmSheet(screen, tx("inventory.label_disclaimer_body"), tx("inventory.label_disclaimer_title"), o);
        const std::optional<bool> answer = co_await std::move(asking);
        // Both a refusal and a missing answer stop here, before the disclaimer is marked, so it is
        // asked again next time.
        if (answer != true) co_return;
        // Marked before the screen is tested, so an acceptance counts even if the screen closed
        // meanwhile.
        settings.markLabelDisclaimerShown();
        if (!shown) co_return;
    }
    std::vector<LabelTypeOption> options = labelTypeOptions(location, name, sku);
    std::optional<LabelTypeOption> chosen;
    if (deps.chooseType) {
        auto choosing = deps.chooseType(shown, options);
        chosen = co_await std::move(choosing);
    } else {
        auto choosing = showLabelTypeSheet(shown, options, bleOf(deps));
        chosen = co_await std::move(choosing);
    }
    // The screen may have gone while the choice was open, and the print step needs it for its
    // messages and picker.
    if (!chosen || !shown) co_return;
    auto printing = printInventoryLabel(shown, chosen->code, chosen->text.value_or(QString()), deps);
    co_await std::move(printing);
}

// Can be called without the type sheet, as it makes all its own checks. Either a text or a code is
// enough to print; a missing code is passed on as an empty string.
QCoro::Task<void> printInventoryLabel(QWidget* screen, std::optional<QString> code, QString text, LabelPrintDeps deps) {
    QPointer<QWidget> shown(screen);
    LabelPrinterBle& ble = bleOf(deps);
    // Tested first, so an empty label ends before Bluetooth is queried or a permission is needed.
    if (text.isEmpty() && code.value_or(QString()).isEmpty()) {
        showWarningToast(shown, tx("inventory.label_nothing_to_print"));
        co_return;
    }
    auto checking = isBluetoothOn(ble.scanner());
    const bool on = co_await std::move(checking);
    if (!shown) co_return;
    if (!on) {
        showWarningToast(shown, tx("inventory.label_bluetooth_off"));
        co_return;
    }
    if (!ensureBluetoothPermission()) {
        showWarningToast(shown, tx("inventory.label_permission_needed"));
        co_return;
    }
    const QString barcode = code.value_or(QString());
    std::optional<PrinterConfig> stored;
    try {
        auto loading = PrinterService::instance().loadPrinter(PrinterRole::etiket);
        stored = co_await std::move(loading);
    } catch (...) {
        // A failed load is only logged; it leaves no stored printer, and the flow goes on to the
        // picker.
        debugLog(kTag + QStringLiteral(" stored printer: ") + errorText(std::current_exception()));
    }
    std::optional<LabelPrintResult> result;
    if (stored && stored->isConfigured()) {
        if (shown) showInfoToast(shown, tx("inventory.label_printing"));
        auto printing =
            printWith(deps, stored->address, labelPrinterKindOf(stored->kind.value_or(QString())), barcode, text);
        result = co_await std::move(printing);
    }
    // Only a missing result leads to the picker. A printer that answered with ok false skips it
    // and ends in the failure message.
    if (!result) {
        // No printer yet, or the remembered one cannot be reached: let the user pick one.
        if (!shown) co_return;
        std::optional<FoundLabelPrinter> picked;
        if (deps.pickPrinter) {
            auto picking = deps.pickPrinter(shown);
            picked = co_await std::move(picking);
        } else {
            auto picking = showLabelPrinterPicker(shown, ble);
            picked = co_await std::move(picking);
        }
        // Leaving the picker without a choice ends quietly, with no message and nothing saved.
        if (!picked) co_return;
        PrinterConfig config;
        config.transport = PrinterTransport::ble;
        config.address = picked->deviceId;
        config.name = picked->name;
        config.kind = memberName(picked->kind);
        // Saved before printing, so the picked printer is remembered even if this print fails. The
        // kind is stored by its member name, which labelPrinterKindOf turns back into a kind on
        // the next print.
        auto saving = PrinterService::instance().savePrinter(PrinterRole::etiket, config);
        co_await std::move(saving);
        // Only the message depends on the screen; the print itself goes ahead without it.
        if (shown) showInfoToast(shown, tx("inventory.label_printing"));
        auto printing = printWith(deps, picked->deviceId, picked->kind, barcode, text);
        result = co_await std::move(printing);
    }
    if (!shown) co_return;
    // No result here means that printing on the picked printer threw; the details are in the log.
    if (!result)
        showErrorToast(shown, tx("inventory.label_connect_failed"));
    else if (result->ok)
        showSuccessToast(shown, result->lowBattery ? tx("inventory.label_printed_low_battery")
                                                   : tx("inventory.label_printed"));
    else
        showErrorToast(shown, tx("inventory.label_failed"));
}

}  // namespace qw
