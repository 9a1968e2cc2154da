/*
 * Finds label printers over Bluetooth, stores the chosen one and shows it in a row.
 * chooseLabelPrinter checks Bluetooth and permission, opens the scan sheet and saves what the
 * sheet closes with. The row does not take the choice from the sheet: it reads the stored printer
 * again after its own actions and whenever the registry reports a change. The work runs in
 * detached coroutines that can outlast their widget, so they check that it is alive after a wait
 * and before touching members.
 */
#include "ui/printing/label_printer_picker.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "platform/printing/printer_service.h"
#include "ui/app_button.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/printing/printing_pieces.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[LabelPrinter]");
constexpr double kPickerHeight = 0.7;
constexpr int kRowPlaceholderHeight = 96;
constexpr int kRowIconBox = 44;
constexpr int kIconTint = 10;

}  // namespace

QCoro::Task<void> clearLabelPrinter() {
    auto removing = PrinterService::instance().removePrinter(PrinterRole::etiket);
    co_await std::move(removing);
}

// Nothing when no printer is stored. A loading error is passed on to the caller; loadStored()
// catches it.
QCoro::Task<std::optional<QString>> readLabelPrinterName() {
    auto loading = PrinterService::instance().loadPrinter(PrinterRole::etiket);
    const std::optional<PrinterConfig> stored = co_await std::move(loading);
    if (!stored) co_return std::nullopt;
    co_return stored->name;
}

// ---------------------------------------------------------------- picker

LabelPrinterScanSheet::LabelPrinterScanSheet(LabelPrinterBle& ble, QWidget* parent) : QWidget(parent), ble_(ble) {
    setObjectName(QStringLiteral("labelPrinterPicker"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(Layout::sheetSidePadding, 0, Layout::sheetSidePadding, Spacing::lg);
    col->setSpacing(0);
    col->addWidget(sheetDragHandle(this), 0, Qt::AlignHCenter);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, Spacing::sm, 0, Spacing::md);
    auto* title = new AppText(translate(QStringLiteral("inventory.label_select_printer")),
                              AppTextStyles::titleMedium().withWeight(700), 1, this);
    header->addWidget(title, 1);
    // Starts the same scan as the constructor does; refresh() disables the button while one is
    // running.
    refresh_ = new IconButtonBox(
        QStringLiteral("refresh"), IconSize::md, Palette::textSecondary, Palette::raised, Radius::control, Spacing::sm,
        [this] { detach(startScan(), this, kTag); }, this);
    refresh_->setObjectName(QStringLiteral("labelPickerRefresh"));
    header->addWidget(refresh_);
    col->addLayout(header);
    col->addWidget(printingDivider(this));

    // The spinner, the empty notice and the list are all built once, and refresh() switches
    // between them.
    progress_ = new QWidget(this);
    auto* p = new QVBoxLayout(progress_);
    p->setContentsMargins(0, Spacing::xxl, 0, Spacing::xxl);
    p->setSpacing(Spacing::md);
    p->addWidget(new SpinnerView(IconSize::xl, 3, progress_), 0, Qt::AlignHCenter);
    p->addWidget(new AppText(translate(QStringLiteral("inventory.label_scanning")),
                             AppTextStyles::bodyMedium().withColor(Palette::textSecondary()), 1, progress_),
                 0, Qt::AlignHCenter);
    col->addWidget(progress_);

    empty_ = new QWidget(this);
    auto* e = new QVBoxLayout(empty_);
    e->setContentsMargins(0, Spacing::xxl, 0, Spacing::xxl);
    e->setSpacing(Spacing::md);
    e->addWidget(new IconView(QStringLiteral("bluetooth_disabled"), IconSize::xl, Palette::textMuted, empty_), 0,
                 Qt::AlignHCenter);
    e->addWidget(new AppText(translate(QStringLiteral("inventory.label_no_printer")),
                             AppTextStyles::bodyMedium().withColor(Palette::textMuted()), 1, empty_),
                 0, Qt::AlignHCenter);
    col->addWidget(empty_);

    listHolder_ = new QWidget;
    auto* list = new QVBoxLayout(listHolder_);
    list->setContentsMargins(0, Spacing::md, 0, Spacing::md);
    list->setSpacing(Spacing::sm);
    auto* scroll = new AppScrollArea(listHolder_, Qt::Vertical, this);
    // The stretch gives the list the height the other parts leave over.
    col->addWidget(scroll, 1);
    col->addWidget(printingDivider(this));
    // Both calls need the widgets above: startScan() runs at once up to its first wait and calls
    // refresh() itself, so they stay at the end of the constructor.
    refresh();
    detach(startScan(), this, kTag);
}

QCoro::Task<void> LabelPrinterScanSheet::startScan() {
    // One scan at a time; a second request during a scan is dropped.
    if (scanning_) co_return;
    // Taken before the wait, because the sheet can be destroyed while the scan runs.
    const LifeGuard alive(this);
    scanning_ = true;
    // Old results go first, so a repeated scan starts from the spinner and not from outdated rows.
    foundPrinters_.clear();
    refresh();
    // Collected in a local, so no member is touched until the sheet is known to be alive. After a
    // failed scan it stays empty, and the user sees the notice for no printer.
    QList<FoundLabelPrinter> result;
    try {
        auto scanning = ble_.scanLabelPrinters();
        result = co_await std::move(scanning);
    } catch (const std::exception& e) {
        debugLog(kTag + QStringLiteral(" tarama düştü: ") + errorText(e));
    }
    if (!alive) co_return;
    BottomSheet* sheet = enclosingSheet(this);
    // A closing sheet is left as it is: scanning_ stays true and no rows are built.
    if (sheet && sheet->isClosing()) co_return;
    foundPrinters_ = result;
    // Must be reset before refresh(), which builds no rows while a scan is running.
    scanning_ = false;
    refresh();
}

// Signals first, then closes the sheet with the printer as its value, which
// showLabelPrinterPicker() hands to its caller. Outside a sheet the signal is all that happens.
void LabelPrinterScanSheet::choose(const FoundLabelPrinter& printer) {
    emit chosen(printer);
    if (BottomSheet* sheet = enclosingSheet(this)) sheet->close(QVariant::fromValue(printer));
}

// Derives the whole view from scanning_ and foundPrinters_, so it has to be called after each
// change to either. The rows are rebuilt from scratch.
void LabelPrinterScanSheet::refresh() {
    refresh_->setEnabled(!scanning_);
    progress_->setVisible(scanning_);
    empty_->setVisible(!scanning_ && foundPrinters_.isEmpty());
    QLayout* list = listHolder_->layout();
    clearLayoutLater(list);
    // Emptied together with the layout, so that no pointers to the old rows are kept.
    rows_.clear();
    if (scanning_) return;
    for (const FoundLabelPrinter& printer : foundPrinters_) {
        // The callback holds its own copy of the printer, since foundPrinters_ is cleared by the
        // next scan.
        auto* row = new PrintingOptionTile(
            QStringLiteral("print"), printer.name, QString::number(printer.rssi) + QStringLiteral(" dBm"),
            [this, printer] { choose(printer); }, true, true, listHolder_);
        row->setObjectName(QStringLiteral("labelPrinterOption"));
        list->addWidget(row);
        rows_ << row;
    }
    // Takes the spare height, so that a few rows stay at the top. The cast holds because the
    // constructor gives listHolder_ a QVBoxLayout.
    static_cast<QVBoxLayout*>(list)->addStretch(1);
}

QCoro::Task<std::optional<FoundLabelPrinter>> showLabelPrinterPicker(QWidget* context, LabelPrinterBle& ble) {
    SheetOptions options;
    options.backgroundRole = Palette::surface;
    options.topRadius = Radius::sheet;
    options.maxHeightFactor = kPickerHeight;
    // The sheet's builder captures this pointer, and the sheet keeps a reference to the same
    // object, so ble must outlive the sheet.
    LabelPrinterBle* link = &ble;
    auto showing = showAppBottomSheetAs<FoundLabelPrinter>(
        [link](BottomSheet&) -> QWidget* { return new LabelPrinterScanSheet(*link); }, context, options);
    co_return co_await std::move(showing);
}

// Bluetooth is checked before the permission, and both before the sheet opens. A failed check
// shows a warning and leaves the stored printer alone.
QCoro::Task<void> chooseLabelPrinter(QWidget* screen, LabelPrinterBle& ble) {
    // The screen may be closed while Bluetooth is being checked; the function then ends without a
    // message.
    QPointer<QWidget> shown(screen);
    auto checking = isBluetoothOn(ble.scanner());
    const bool on = co_await std::move(checking);
    if (!shown) co_return;
    if (!on) {
        showWarningToast(shown, translate(QStringLiteral("inventory.label_bluetooth_off")));
        co_return;
    }
    if (!ensureBluetoothPermission()) {
        showWarningToast(shown, translate(QStringLiteral("inventory.label_permission_needed")));
        co_return;
    }
    auto picking = showLabelPrinterPicker(shown, ble);
    const std::optional<FoundLabelPrinter> chosen = co_await std::move(picking);
    // A dismissed sheet keeps the printer stored so far.
    if (!chosen) co_return;
    // The screen is not checked again from here on: saving needs no widget, so the choice is kept
    // even if the screen has closed.
    PrinterConfig config;
    config.transport = PrinterTransport::ble;
    config.address = chosen->deviceId;
    config.name = chosen->name;
    config.kind = memberName(chosen->kind);
    // Saving also moves the registry's change counter on, so every printer row reloads.
    auto saving = PrinterService::instance().savePrinter(PrinterRole::etiket, config);
    co_await std::move(saving);
}

// ---------------------------------------------------------------- row

LabelPrinterPicker::LabelPrinterPicker(LabelPrinterBle& ble, QWidget* parent) : QWidget(parent), ble_(ble) {
    setObjectName(QStringLiteral("labelPrinterRow"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Holds a fixed height until the first load is done, so the page around the row has its space
    // reserved.
    placeholder_ = new QWidget(this);
    placeholder_->setFixedHeight(kRowPlaceholderHeight);
    outer->addWidget(placeholder_);

    content_ = new QWidget(this);
    auto* col = new QVBoxLayout(content_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Spacing::sm);
    auto* caption = new AppText(translate(QStringLiteral("printing.role_etiket")),
                                AppTextStyles::labelMedium().withColor(Palette::textSecondary()), 1, content_);
    col->addWidget(caption);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    row->setSpacing(Spacing::md);
    icon_ = new IconView(QStringLiteral("print"), IconSize::lg, Palette::textMuted, body);
    row->addWidget(icon_);
    nameText_ = new AppText(QString(), AppTextStyles::bodyMediumStrong(), 1, body);
    row->addWidget(nameText_, 1);
    change_ = new AppButton(
        translate(QStringLiteral("printing.change")), [this] { detach(change(), this, kTag); }, ButtonVariant::ghost,
        ButtonSize::small, body);
    row->addWidget(change_);
    remove_ = new IconButtonBox(
        QStringLiteral("delete"), IconSize::md, Palette::danger, Palette::raised, Radius::control, Spacing::sm,
        [this] { detach(remove(), this, kTag); }, body);
    remove_->setObjectName(QStringLiteral("labelPrinterRemove"));
    row->addWidget(remove_);
    // A tap anywhere on the card does the same as the change button.
    auto* card = new TappableSurface(
        body, [this] { detach(change(), this, kTag); }, {}, Radius::card, content_);
    col->addWidget(card);
    outer->addWidget(content_);
    // The caption's style and the card's background are set from palette values, so they are set
    // again for the new theme; refresh() does the same for the icon.
    followTheme(this, [this, caption, card] {
        caption->setStyle(AppTextStyles::labelMedium().withColor(Palette::textSecondary()));
        card->setBackground(Palette::background(), Palette::border());
        refresh();
    });
    card->setBackground(Palette::background(), Palette::border());
    // Picks up changes made elsewhere, such as another row saving or removing the label printer.
    connect(&PrinterRegistry::instance(), &PrinterRegistry::changed, this,
            [this](int) { detach(loadStored(), this, kTag); });
    refresh();
    detach(loadStored(), this, kTag);
}

// Shows what loading_ and name_ say and must follow each change to them. Without a name the row
// shows the text for no selection, a muted icon and no delete button.
void LabelPrinterPicker::refresh() {
    placeholder_->setVisible(loading_);
    content_->setVisible(!loading_);
    nameText_->setText(name_.value_or(translate(QStringLiteral("printing.none_selected"))));
    remove_->setVisible(name_.has_value());
    const ColorRole& color = name_ ? Palette::primary : Palette::textMuted;
    icon_->setColor(color);
    // The box is a tint of the icon's own colour, worked out for dark and light separately, so it
    // changes along with the selection.
    icon_->setBox(kRowIconBox,
                  ColorRole{"labelRowIconBox", tinted(color.dark, kIconTint), tinted(color.light, kIconTint)},
                  Radius::control);
}

// Loads can overlap: a save starts one through the registry signal and change() another. Each one
// reads the store afresh, sets both fields and refreshes, so none depends on another.
QCoro::Task<void> LabelPrinterPicker::loadStored() {
    const LifeGuard alive(this);
    std::optional<QString> name;
    try {
        auto reading = readLabelPrinterName();
        name = co_await std::move(reading);
    } catch (const std::exception& e) {
        // A failed read leaves the name empty, so the row looks as if no printer were chosen; the
        // stored one is not touched.
        debugLog(kTag + QStringLiteral(" okunamadı: ") + errorText(e));
    }
    if (!alive) co_return;
    name_ = name;
    loading_ = false;
    refresh();
    // Sent after the fields and the view are up to date, and after a failed read as well.
    emit reloaded();
}

QCoro::Task<void> LabelPrinterPicker::change() {
    const LifeGuard alive(this);
    auto choosing = chooseLabelPrinter(this, ble_);
    co_await std::move(choosing);
    // The row may have been destroyed while the sheet was open. Otherwise it reloads even if
    // nothing was chosen.
    if (!alive) co_return;
    auto loading = loadStored();
    co_await std::move(loading);
}

QCoro::Task<void> LabelPrinterPicker::remove() {
    const LifeGuard alive(this);
    auto clearing = clearLabelPrinter();
    // If removing throws, the reload below is not reached and the row keeps showing the old name.
    co_await std::move(clearing);
    if (!alive) co_return;
    auto loading = loadStored();
    co_await std::move(loading);
}

}  // namespace qw
