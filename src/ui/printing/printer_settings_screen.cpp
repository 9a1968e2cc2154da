/*
 * Lets the user find, tune, test and store the printer of one role. A transport is picked first, a
 * found device or a typed address becomes the target, and buildConfig() turns the form into the
 * config that save() and runTest() work with. build() creates the fixed widgets once; state
 * changes then end in refresh(), which rewrites visibility, texts and button actions from the
 * members. Loading, scanning, saving and testing are coroutines that check the widget still exists
 * before using it after a wait. showPrinterSlotSheet() puts the screen in a bottom sheet and
 * returns the config saved there.
 */
#include "ui/printing/printer_settings_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "platform/printing/printer_channel.h"
#include "platform/printing/printer_service.h"
#include "ui/app_button.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/tile_pieces.h"
#include "ui/form_text_field.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/print_outcome_toast.h"
#include "ui/printing/printing_pieces.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace {

constexpr double kSheetHeight = 0.82;

QString textOf(const char* key) { return translate(QString::fromLatin1(key)); }

// The key is put together at run time, so every role needs a translation under the exact suffix
// memberName() gives; the same holds for the transport labels below.
QString roleTitleKey(PrinterRole role) { return QStringLiteral("printing.role_") + memberName(role); }

QString transportLabel(PrinterTransport t) { return translate(QStringLiteral("printing.transport_") + memberName(t)); }

QString transportIcon(PrinterTransport t) {
    // There is no default case, which lets the compiler warn when a new transport has no icon. The
    // return after the switch covers values outside the enum.
    switch (t) {
    case PrinterTransport::ag: return QStringLiteral("lan");
    case PrinterTransport::ble: return QStringLiteral("bluetooth");
    case PrinterTransport::usb: return QStringLiteral("usb");
    case PrinterTransport::sistem: return QStringLiteral("print");
    }
    return QStringLiteral("print");
}

// The one mapping from a step to its profile field, shared by reading, stepping and loading. It
// returns a writable reference into p, so p must outlive it, and a caller with a const profile has
// to pass a copy.
int& stepField(PrinterProfile& p, PrinterStep s) {
    switch (s) {
    case PrinterStep::t1: return p.t1;
    case PrinterStep::pin: return p.pin;
    case PrinterStep::band: return p.band;
    case PrinterStep::delay: return p.delay;
    }
    return p.t1;
}

// A find's description as the list shows it: discovery's fixed words in the user's language.
QString shownDescription(const QString& description) {
    namespace d = found_description;
    // Descriptions are compared as whole strings, so only discovery's own constants are
    // translated. Any other text, such as one a device supplied, passes through unchanged.
    const QList<QPair<QString, const char*>> keys = {{d::escPosProfile, "printing.found_escpos_profile"},
                                                     {d::maybePrinter, "printing.found_maybe_printer"},
                                                     {d::bluetoothDevice, "printing.found_bluetooth_device"},
                                                     {d::escPosAnswered, "printing.found_escpos_answered"},
                                                     {d::portOpen, "printing.found_port_open"},
                                                     {d::systemDefault, "printing.found_default"}};
    for (const auto& [text, key] : keys)
        if (description == text) return textOf(key);
    return description;
}

AppText* sectionCaption(const QString& text, QWidget* parent) {
    auto* t = new AppText(text, AppTextStyles::labelMedium().withColor(Palette::textSecondary()), 1, parent);
    followTheme(t, [t] { t->setStyle(AppTextStyles::labelMedium().withColor(Palette::textSecondary())); });
    return t;
}

QHBoxLayout* chipRow() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::sm);
    return row;
}

}  // namespace

// The values are step, minimum and maximum. For t1, {10, 20, 250} means moves of 10 between 20 and
// 250; for pin, {1, 0, 1} leaves just the two choices 0 and 1.
PrinterStepRange printerStepRange(PrinterStep setting) {
    switch (setting) {
    case PrinterStep::t1: return {10, 20, 250};
    case PrinterStep::pin: return {1, 0, 1};
    case PrinterStep::band: return {32, 32, 960};
    case PrinterStep::delay: return {5, 0, 200};
    }
    // Minimum equals maximum here, so a value of 0 can be stepped neither way.
    return {1, 0, 0};
}

QList<PrinterTransport> offeredTransports(PrinterRole role) {
    // The settings chips are built from this list and refresh() matches them to it by index, so
    // the order must be the same on every call for a role.
    if (role == PrinterRole::belge) return {PrinterTransport::sistem};
    return {PrinterTransport::ag, PrinterTransport::ble, PrinterTransport::usb};
}

std::optional<QString> networkPrinterAddress(const QString& host, const QString& port) {
    const QString h = host.trimmed();
    const QString p = port.trimmed();
    // Without a port the host text is returned as typed, including a port written into it.
    if (p.isEmpty()) return h;
    bool ok = false;
    const int n = p.toInt(&ok);
    // toInt() reports text that is not a number or overflows an int through ok; 0 and 65536 fail
    // the range test. None tells the caller that the address cannot be used.
    if (!ok || n < 1 || n > 65535) return std::nullopt;
    return parseHostPort(h).host + QLatin1Char(':') + QString::number(n);
}

QList<FoundPrinter> listedPrinters(const QList<FoundPrinter>& found, bool showAll) {
    if (showAll) return found;
    QList<FoundPrinter> likely;
    for (const FoundPrinter& f : found)
        if (f.score > 0) likely << f;
    // Scores of 0, 3 and 0 list only the second device. If no score is above zero the full list is
    // returned, so filtering never turns a non-empty result into an empty one.
    return likely.isEmpty() ? found : likely;
}

PrinterSettingsScreen::PrinterSettingsScreen(PrinterRole role, QWidget* parent)
    : QWidget(parent), role_(role), steps_(PrinterProfile::defaults()) {
    setObjectName(QStringLiteral("printerSettingsScreen"));
    // The widgets must exist before refresh() touches them. The first refresh shows defaults, and
    // load() replaces these once the stored printer has been read.
    build();
    refresh();
    detach(load(), this, QStringLiteral("[PrinterSettings]"));
}

int PrinterSettingsScreen::value(PrinterStep setting) const {
    // Works on a copy because stepField() needs a writable profile and this method is const.
    PrinterProfile p = steps_;
    return stepField(p, setting);
}

// Fills the form from the role's stored printer. A failed read is logged and treated like an empty
// slot, so the screen stays usable for setting up a new printer.
QCoro::Task<void> PrinterSettingsScreen::load() {
    const LifeGuard alive(this);
    std::optional<PrinterConfig> config;
    try {
        auto loading = PrinterService::instance().loadPrinter(role_);
        config = co_await std::move(loading);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PrinterSettings] yazıcı okunamadı: ") + errorText(e));
    }
    if (!alive) co_return;
    current_ = config;
    const PrinterProfile& profile = config ? config->profile : PrinterProfile::defaults();
    // With nothing stored the form starts at 80 mm and PrinterCutter::tam.
    paperWidth_ = config ? profile.paperWidth : 80;
    cutter_ = config ? profile.cutter : PrinterCutter::tam;
    // Copies just the four adjustable steps; paper width and cutter have members of their own. A
    // new step must be added to this list, or its stored value would not be shown.
    for (PrinterStep s : {PrinterStep::t1, PrinterStep::pin, PrinterStep::band, PrinterStep::delay}) {
        PrinterProfile p = profile;
        stepField(steps_, s) = stepField(p, s);
    }
    loaded_ = true;
    refresh();
}

void PrinterSettingsScreen::chooseTransport(PrinterTransport transport) {
    if (!offeredTransports(role_).contains(transport)) return;
    transport_ = transport;
    // Devices, selection and error belong to the previous transport. A leftover selection would
    // let buildConfig() pair the new transport with the old device's address.
    found_.clear();
    selected_.reset();
    scanError_.reset();
    scanned_ = false;
    refresh();
    // The network transport waits for the scan button, since its address can also be typed. If a
    // scan is still running, this call returns at once and the running one starts the new scan
    // when it ends.
    if (transport != PrinterTransport::ag) detach(scan(), this, QStringLiteral("[PrinterSettings]"));
}

QCoro::Task<QList<FoundPrinter>> PrinterSettingsScreen::discover(PrinterTransport transport) {
    PrinterDiscovery& discovery = PrinterDiscovery::instance();
    switch (transport) {
    case PrinterTransport::sistem:
    // Both kinds come from the system's printer list; the transport passed along tells discovery
    // which of them is wanted.
    case PrinterTransport::usb: {
        auto listing = discovery.systemPrinters(transport);
        co_return co_await std::move(listing);
    }
    case PrinterTransport::ble: {
        auto scanning = discovery.scanBle();
        co_return co_await std::move(scanning);
    }
    case PrinterTransport::ag: {
        auto scanning = discovery.scanSubnet();
        co_return co_await std::move(scanning);
    }
    }
    co_return QList<FoundPrinter>{};
}

QCoro::Task<void> PrinterSettingsScreen::scan() {
    // One scan at a time. scanning_ stays set across every wait below, so each way out that leaves
    // the widget alive has to clear it, or no further scan could start.
    if (!transport_ || scanning_) co_return;
    const LifeGuard alive(this);
    // The transport this scan is for. transport_ can change during the waits, and comparing the
    // two afterwards shows whether the result still applies.
    const PrinterTransport transport = *transport_;
    scanning_ = true;
    refresh();
    // Only Bluetooth has this check. It comes after scanning_ is set, so a second press during the
    // check does not start another scan.
    if (transport == PrinterTransport::ble) {
        auto checking = PrinterDiscovery::instance().checkBleReady();
        const std::optional<QString> problem = co_await std::move(checking);
        if (!alive) co_return;
        if (problem) {
            // No Bluetooth scan at all: the reason stands in for the list.
            scanning_ = false;
            if (transport_ != transport) {
                scanForNewTransport();
                co_return;
            }
            // Setting scanned_ along with an empty list makes refresh() show the empty view, which
            // then prints this reason instead of the "none found" hint.
            found_.clear();
            scanned_ = true;
            scanError_ = problem;
            refresh();
            emit stateChanged();
            co_return;
        }
    }
    QList<FoundPrinter> result;
    try {
        auto finding = discover(transport);
        result = co_await std::move(finding);
    } catch (const std::exception& e) {
        // Discovery answers an empty list itself; anything else counts the same.
        debugLog(QStringLiteral("[PrinterSettings] tarama düştü: ") + errorText(e));
    }
    // Destroying the screen during the scan ends the coroutine here, before any member is touched.
    if (!alive) co_return;
    scanning_ = false;
    if (transport_ != transport) {
        // The user picked another transport meanwhile: this list is not its devices.
        scanForNewTransport();
        co_return;
    }
    found_ = result;
    // A new result starts with the filtered list again, even if all devices were shown before.
    showAll_ = false;
    scanned_ = true;
    scanError_.reset();
    refresh();
    emit stateChanged();
}

// Called with scanning_ already cleared; otherwise scan() would return at its first line. After a
// switch to the network transport it only redraws, because that scan is started by hand.
void PrinterSettingsScreen::scanForNewTransport() {
    refresh();
    if (transport_ && *transport_ != PrinterTransport::ag) detach(scan(), this, QStringLiteral("[PrinterSettings]"));
}

void PrinterSettingsScreen::select(const FoundPrinter& device) {
    selected_ = device;
    // Only an empty name field is filled, so a name already entered survives the pick.
    if (nameField_->text().trimmed().isEmpty()) nameField_->setText(device.name);
    if (device.transport == PrinterTransport::ag) {
        // Writes the device's address into the fields, from which buildConfig() reads a network
        // target. The user can therefore correct host or port after picking a device.
        const HostPort hp = parseHostPort(device.address);
        ipField_->setText(hp.host);
        portField_->setText(QString::number(hp.port));
    }
    refresh();
}

void PrinterSettingsScreen::showAllDevices() {
    showAll_ = true;
    refresh();
}

void PrinterSettingsScreen::setPaperWidth(int mm) {
    paperWidth_ = mm;
    refresh();
}

void PrinterSettingsScreen::setCutter(PrinterCutter cutter) {
    cutter_ = cutter;
    refresh();
}

bool PrinterSettingsScreen::canStep(PrinterStep setting, int direction) const {
    const PrinterStepRange r = printerStepRange(setting);
    const int v = value(setting);
    // Strict comparisons, so a value sitting on a limit cannot move past it: t1 at 250 can go down
    // but not up.
    return direction < 0 ? v > r.min : v < r.max;
}

void PrinterSettingsScreen::step(PrinterStep setting, int direction) {
    if (!canStep(setting, direction)) return;
    const PrinterStepRange r = printerStepRange(setting);
    int& v = stepField(steps_, setting);
    // The clamp handles values off the step grid, which a stored profile may hold: t1 at 245 plus
    // 10 gives 255 and ends at 250, and 25 minus 10 gives 15 and ends at 20.
    v = std::clamp(v + (direction < 0 ? -r.step : r.step), r.min, r.max);
    refresh();
}

void PrinterSettingsScreen::resetDefaults() {
    // Resets only the four steps. Paper width, cutter, name and address keep what the user set,
    // and nothing is stored until save().
    const PrinterProfile& d = PrinterProfile::defaults();
    steps_.t1 = d.t1;
    steps_.pin = d.pin;
    steps_.band = d.band;
    steps_.delay = d.delay;
    refresh();
}

void PrinterSettingsScreen::toggleAdvanced() {
    advancedOpen_ = !advancedOpen_;
    refresh();
}

// Returns none while the form does not describe a usable printer. refresh() calls this to decide
// whether the test and save buttons have an action, so a new condition here also governs the
// buttons.
std::optional<PrinterConfig> PrinterSettingsScreen::buildConfig() const {
    if (!transport_) return std::nullopt;
    const QString typedName = nameField_->text().trimmed();
    PrinterConfig config;
    config.transport = *transport_;
    const QString typedAddress = ipField_->text().trimmed();
    // A typed network address takes precedence over the selected device. With the address field
    // empty, or on another transport, the selection is required.
    if (*transport_ == PrinterTransport::ag && !typedAddress.isEmpty()) {
        const std::optional<QString> address = networkPrinterAddress(typedAddress, portField_->text());
        // An invalid port makes the whole config unusable instead of falling back to the selected
        // device.
        if (!address) return std::nullopt;
        config.address = *address;
        config.name = typedName.isEmpty() ? *address : typedName;
    } else {
        if (!selected_) return std::nullopt;
        config.address = selected_->address;
        config.name = typedName.isEmpty() ? selected_->name : typedName;
    }
    if (config.address.isEmpty()) return std::nullopt;
    // Starting from the defaults gives sensible values to the profile fields this form does not
    // edit.
    PrinterProfile profile = PrinterProfile::defaults();
    profile.paperWidth = paperWidth_;
    // The dot count follows from the paper: 80 mm gives 576 and 58 mm gives 384. Both must change
    // together, so the width is never stored alone.
    profile.dots = paperWidth_ > 58 ? 576 : 384;
    profile.cutter = cutter_;
    profile.t1 = steps_.t1;
    profile.pin = steps_.pin;
    profile.band = steps_.band;
    profile.delay = steps_.delay;
    config.profile = profile;
    return config;
}

void PrinterSettingsScreen::close(std::optional<PrinterConfig> config) {
    // Emitted first, while the screen is still intact, and also when it is not inside a sheet.
    emit finished(config);
    if (BottomSheet* sheet = enclosingSheet(this)) {
        // The config is the sheet's result. After a removal there is none, and the caller of
        // showPrinterSlotSheet() gets the same answer as for a dismissal.
        if (config)
            sheet->close(QVariant::fromValue(*config));
        else
            sheet->closeWithoutValue();
    }
}

QCoro::Task<void> PrinterSettingsScreen::save() {
    // A snapshot held by the coroutine: edits made while saving affect neither what is stored nor
    // what the sheet returns.
    const std::optional<PrinterConfig> config = buildConfig();
    if (!config) co_return;
    QPointer<PrinterSettingsScreen> self(this);
    try {
        auto saving = PrinterService::instance().savePrinter(role_, *config);
        co_await std::move(saving);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PrinterSettings] kaydedilemedi: ") + errorText(e));
        // On failure the screen stays open with its input, so the user can try again.
        if (self) showErrorToast(self, textOf("printing.save_failed"));
        co_return;
    }
    if (self) self->close(config);
}

QCoro::Task<void> PrinterSettingsScreen::remove() {
    QPointer<PrinterSettingsScreen> self(this);
    try {
        auto removing = PrinterService::instance().removePrinter(role_);
        co_await std::move(removing);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PrinterSettings] silinemedi: ") + errorText(e));
        if (self) showErrorToast(self, textOf("printing.save_failed"));
        co_return;
    }
    // Closes only after the removal succeeded; a failure returns above with the card still in
    // place.
    if (self) self->close(std::nullopt);
}

QCoro::Task<void> PrinterSettingsScreen::runTest() {
    // Tests what the form describes now, saved or not, and stores nothing.
    const std::optional<PrinterConfig> config = buildConfig();
    if (!config || busy_) co_return;
    const LifeGuard alive(this);
    busy_ = true;
    refresh();
    // The outcome shown if the test throws: the exception is only logged, and the user sees the
    // printer reported as ulasilamadi.
    PrintOutcome outcome = PrintOutcome::ulasilamadi;
    try {
        // The cekmece role opens the drawer instead of printing a page, in line with the label its
        // test button gets in build().
        if (role_ == PrinterRole::cekmece) {
            auto testing = PrinterService::instance().testDrawer(*config);
            outcome = co_await std::move(testing);
        } else {
            auto testing = PrinterService::instance().printTest(*config);
            outcome = co_await std::move(testing);
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PrinterSettings] test düştü: ") + errorText(e));
    }
    if (!alive) co_return;
    busy_ = false;
    refresh();
    showPrintOutcome(this, outcome);
}

// ---------------------------------------------------------------- view

void PrinterSettingsScreen::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Layout::sheetSidePadding, 0, Layout::sheetSidePadding, 0);
    outer->setSpacing(0);
    outer->addWidget(printingSheetTop(translate(roleTitleKey(role_)), this));
    outer->addWidget(printingDivider(this));

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, Spacing::lg, 0, Spacing::xxl);
    col->setSpacing(Spacing::md);

    // Stays empty until load() finds a stored printer; refreshCurrent() then puts the card here,
    // above the transport choice.
    currentHolder_ = new QVBoxLayout;
    currentHolder_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(currentHolder_);

    col->addWidget(sectionCaption(textOf("printing.how_connected"), body));
    auto* chips = chipRow();
    // Chips are appended in the order of offeredTransports(), and refresh() relies on that
    // position to find the selected one.
    for (PrinterTransport t : offeredTransports(role_)) {
        auto* chip = new PrintingChip(
            transportIcon(t), transportLabel(t), [this, t] { chooseTransport(t); }, body);
        chip->setObjectName(QStringLiteral("transportChip_") + memberName(t));
        transportChips_ << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    col->addLayout(chips);

    form_ = new QWidget(body);
    auto* f = new QVBoxLayout(form_);
    f->setContentsMargins(0, Spacing::sm, 0, 0);
    f->setSpacing(Spacing::md);

    FormTextFieldOptions ip;
    ip.label = textOf("printing.ip_address");
    ip.hint = QStringLiteral("192.168.1.50");
    ip.keyboard = FieldKeyboard::url;
    // Every edit goes through refresh(), which calls buildConfig() again, so the buttons follow
    // the typing.
    ip.onChanged = [this](const QString&) { refresh(); };
    addressRow_ = new QWidget(form_);
    auto* addressRow = new QHBoxLayout(addressRow_);
    addressRow->setContentsMargins(0, 0, 0, 0);
    addressRow->setSpacing(Spacing::sm);
    ipField_ = new FormTextField(ip, addressRow_);
    addressRow->addWidget(ipField_, 3, Qt::AlignTop);
    FormTextFieldOptions port;
    port.label = textOf("printing.port");
    port.hint = QStringLiteral("9100");
    port.keyboard = FieldKeyboard::number;
    // Enough for the highest valid port, 65535.
    port.maxLength = 5;
    port.validateOnEdit = true;
    port.validator = [](const QString& text) -> std::optional<QString> {
        // The host is a placeholder, so that only the port is judged, by the same rule
        // buildConfig() applies. An empty port passes.
        if (networkPrinterAddress(QStringLiteral("host"), text)) return std::nullopt;
        return textOf("printing.port_invalid");
    };
    port.onChanged = [this](const QString&) { refresh(); };
    portField_ = new FormTextField(port, addressRow_);
    addressRow->addWidget(portField_, 1, Qt::AlignTop);
    f->addWidget(addressRow_);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(Spacing::sm);
    status_ = new AppText(QString(), AppTextStyles::bodyMedium(), 1, form_);
    statusRow->addWidget(status_, 1);
    // Created without label or action; refresh() sets both, since they depend on the transport and
    // on a running scan.
    scanButton_ = new AppButton(QString(), {}, ButtonVariant::outline, ButtonSize::small, form_);
    scanButton_->setIcon(QStringLiteral("search"));
    statusRow->addWidget(scanButton_);
    f->addLayout(statusRow);

    deviceList_ = new QVBoxLayout;
    deviceList_->setSpacing(Spacing::xsPlus);
    f->addLayout(deviceList_);
    empty_ = new AppText(QString(), AppTextStyles::bodyMedium(), 0, form_);
    f->addWidget(empty_);
    showAllButton_ = new AppButton(
        QString(), [this] { showAllDevices(); }, ButtonVariant::ghost, ButtonSize::small, form_);
    f->addWidget(showAllButton_, 0, Qt::AlignLeft);

    FormTextFieldOptions name;
    name.label = role_ == PrinterRole::cekmece ? textOf("printing.device_name") : textOf("printing.printer_name");
    name.onChanged = [this](const QString&) { refresh(); };
    nameField_ = new FormTextField(name, form_);
    f->addWidget(nameField_);

    // Only the fis role shows paper and cutter. For the others both chip lists stay empty and the
    // loops over them in refresh() do nothing.
    if (role_ == PrinterRole::fis) {
        f->addWidget(sectionCaption(textOf("printing.paper_width"), form_));
        auto* paper = chipRow();
        // refresh() takes index 0 for 80 and any other index for 58, so this order must not change
        // on its own.
        for (int mm : {80, 58}) {
            auto* chip = new PrintingChip(
                QString(), QString::number(mm) + QStringLiteral(" mm"), [this, mm] { setPaperWidth(mm); }, form_);
            paperChips_ << chip;
            paper->addWidget(chip);
        }
        paper->addStretch(1);
        f->addLayout(paper);
        f->addWidget(sectionCaption(textOf("printing.cutter"), form_));
        auto* cut = chipRow();
        // The same order as the cutters list in refresh(), which pairs chips and values by index.
        const QList<QPair<PrinterCutter, const char*>> cutters = {{PrinterCutter::yok, "printing.cutter_none"},
                                                                  {PrinterCutter::yarim, "printing.cutter_partial"},
                                                                  {PrinterCutter::tam, "printing.cutter_full"}};
        for (const auto& [c, key] : cutters) {
            // The chip keeps its own copy of the value, because c refers into a list that ends
            // with build().
            auto* chip = new PrintingChip(
                QString(), textOf(key), [this, c = c] { setCutter(c); }, form_);
            cutterChips_ << chip;
            cut->addWidget(chip);
        }
        cut->addStretch(1);
        f->addLayout(cut);
    }

    auto* toggleBody = new QWidget;
    auto* toggleRow = new QHBoxLayout(toggleBody);
    toggleRow->setContentsMargins(0, Spacing::xs, 0, Spacing::xs);
    toggleRow->addWidget(new AppText(textOf("printing.advanced"), AppTextStyles::bodyMediumStrong(), 1, toggleBody), 1);
    advancedChevron_ =
        new RotatingChevron(QStringLiteral("expand_more"), IconSize::md, Palette::textSecondary(), toggleBody);
    toggleRow->addWidget(advancedChevron_);
    advancedToggle_ = new TappableSurface(
        toggleBody, [this] { toggleAdvanced(); }, {}, Radius::control, form_);
    f->addWidget(advancedToggle_);

    advanced_ = new QWidget(form_);
    auto* a = new QVBoxLayout(advanced_);
    a->setContentsMargins(0, 0, 0, 0);
    a->setSpacing(Spacing::md);
    // The belge role gets no stepper at all, and the two band settings below are for fis alone.
    // Steps without a row still go into the config with their loaded or default values.
    if (role_ != PrinterRole::belge) {
        a->addWidget(stepperRow(PrinterStep::t1, QStringLiteral("printing.drawer_pulse"),
                                QStringLiteral("printing.drawer_pulse_hint")));
        a->addWidget(stepperRow(PrinterStep::pin, QStringLiteral("printing.drawer_pin"),
                                QStringLiteral("printing.drawer_pin_hint")));
    }
    if (role_ == PrinterRole::fis) {
        a->addWidget(stepperRow(PrinterStep::band, QStringLiteral("printing.band_height"),
                                QStringLiteral("printing.band_height_hint")));
        a->addWidget(stepperRow(PrinterStep::delay, QStringLiteral("printing.band_delay"),
                                QStringLiteral("printing.band_delay_hint")));
    }
    auto* reset = new AppButton(
        textOf("printing.reset_defaults"), [this] { resetDefaults(); }, ButtonVariant::ghost, ButtonSize::small,
        advanced_);
    reset->setObjectName(QStringLiteral("printerResetDefaults"));
    a->addWidget(reset, 0, Qt::AlignLeft);
    f->addWidget(advanced_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(Spacing::md);
    const bool drawer = role_ == PrinterRole::cekmece;
    // The test and save buttons start without an action; refresh() supplies one once the form is
    // complete.
    testButton_ = new AppButton(drawer ? textOf("printing.open_drawer") : textOf("printing.test_print"), {},
                                ButtonVariant::outline, ButtonSize::medium, form_);
    testButton_->setIcon(drawer ? QStringLiteral("eject") : QStringLiteral("receipt"));
    testButton_->setFullWidth(true);
    actions->addWidget(testButton_, 1);
    saveButton_ = new AppButton(textOf("common.save"), {}, ButtonVariant::primary, ButtonSize::medium, form_);
    saveButton_->setIcon(QStringLiteral("check"));
    saveButton_->setFullWidth(true);
    actions->addWidget(saveButton_, 1);
    f->addSpacing(Spacing::sm);
    f->addLayout(actions);

    col->addWidget(form_);
    col->addStretch(1);
    scroll_ = fittingSheetScroll(body, this);
    scroll_->setObjectName(QStringLiteral("printerSettingsScroll"));
    outer->addWidget(scroll_, 1);
    followTheme(this, [this] { refresh(); });
}

// Builds one labelled minus/value/plus row and registers it in steppers_. Text and button actions
// are left empty because refresh() fills them for each registered row.
QWidget* PrinterSettingsScreen::stepperRow(PrinterStep setting, const QString& labelKey, const QString& hintKey) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Spacing::xxs);
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::sm);
    row->addWidget(new AppText(translate(labelKey), AppTextStyles::bodyMedium(), 1, w), 1);
    Stepper s{setting};
    auto* minus = new AppButton(QString(), {}, ButtonVariant::outline, ButtonSize::small, w);
    minus->setIcon(QStringLiteral("remove"));
    // refresh() casts this pointer and s.plus back to AppButton, so they must keep pointing to
    // that type.
    s.minus = minus;
    s.value = new AppText(QString(), AppTextStyles::bodyMediumStrong(), 1, w);
    s.value->setAlignment(Qt::AlignCenter);
    s.value->setMinimumWidth(72);  // room for "500 ms" so the buttons do not move while stepping
    auto* plus = new AppButton(QString(), {}, ButtonVariant::outline, ButtonSize::small, w);
    plus->setIcon(QStringLiteral("add"));
    s.plus = plus;
    row->addWidget(minus);
    row->addWidget(s.value);
    row->addWidget(plus);
    col->addLayout(row);
    auto* hint = new AppText(translate(hintKey), AppTextStyles::caption().withColor(Palette::textMuted()), 0, w);
    followTheme(hint, [hint] { hint->setStyle(AppTextStyles::caption().withColor(Palette::textMuted())); });
    col->addWidget(hint);
    steppers_ << s;
    return w;
}

QString PrinterSettingsScreen::stepperText(PrinterStep setting) const {
    const int v = value(setting);
    switch (setting) {
    // The stored value counts units of 2 ms: the limits 20 and 250 read as "40 ms" and "500 ms".
    case PrinterStep::t1: return QString::number(v * 2) + QStringLiteral(" ms");
    // The profile stores 0 or 1, while the user sees the pin numbers 2 and 5.
    case PrinterStep::pin: return v == 0 ? QStringLiteral("2") : QStringLiteral("5");
    case PrinterStep::band: return QString::number(v) + QLatin1Char(' ') + textOf("printing.rows");
    case PrinterStep::delay: return QString::number(v) + QStringLiteral(" ms");
    }
    return {};
}

void PrinterSettingsScreen::refreshCurrent() {
    clearLayoutLater(currentHolder_);
    // Both pointers refer to the card just cleared. Resetting them keeps stale pointers from being
    // used when no printer is stored and the method returns early.
    currentCard_ = nullptr;
    removeButton_ = nullptr;
    if (!current_) return;
    // The card's remove button comes back through the last argument and is named right after the
    // call.
    QWidget* frame = savedDeviceCard(
        current_->name, transportLabel(current_->transport) + QStringLiteral(" · ") + current_->address,
        [this] { detach(remove(), this, QStringLiteral("[PrinterSettings]")); }, &removeButton_);
    removeButton_->setObjectName(QStringLiteral("printerRemove"));
    frame->setObjectName(QStringLiteral("currentPrinterCard"));
    currentCard_ = frame;
    currentHolder_->addWidget(frame);
}

void PrinterSettingsScreen::refreshDevices() {
    // select() ends in refresh(), so a tapped row asks for its own replacement while its tap is
    // still being handled. The old rows must therefore not be deleted on the spot.
    clearLayoutLater(deviceList_);
    deviceRows_.clear();
    for (const FoundPrinter& device : listed()) {
        // Matched by address, not by name, since two devices can share a name.
        const bool chosen = selected_ && selected_->address == device.address;
        auto* body = new QWidget;
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
        row->setSpacing(Spacing::md);
        row->addWidget(
            new IconView(chosen ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                         IconSize::md, chosen ? Palette::primary : Palette::textMuted, body));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(Spacing::xxs);
        texts->addWidget(new AppText(device.name, AppTextStyles::bodyMediumStrong(), 1, body));
        // The address is shown only together with a description; a device without one gets just
        // its name.
        if (!device.description.isEmpty())
            texts->addWidget(new AppText(device.address + QStringLiteral(" · ") + shownDescription(device.description),
                                         AppTextStyles::caption().withColor(Palette::textSecondary()), 1, body));
        row->addLayout(texts, 1);
        // The tap handler holds a copy of the device, so it does not depend on found_, which a
        // later scan replaces.
        auto* surface = new TappableSurface(
            body, [this, device] { select(device); }, {}, Radius::control);
        surface->setObjectName(QStringLiteral("foundPrinterRow"));
        surface->setAccessibleName(device.name);
        if (chosen)
            surface->setBackground(tinted(Palette::primary(), 8), tinted(Palette::primary(), 50));
        else
            surface->setBackground(Palette::background(), Palette::border());
        deviceList_->addWidget(surface);
        deviceRows_ << surface;
    }
}

// Brings the whole form in line with the members and can be called at any time after build(). It
// starts no scan or save itself, so calling it more often than needed costs only the redraw.
void PrinterSettingsScreen::refresh() {
    refreshCurrent();
    for (int i = 0; i < transportChips_.size(); ++i)
        transportChips_[i]->setSelected(transport_ && offeredTransports(role_).value(i) == *transport_);
    // Until a transport is picked, only the stored printer's card and the transport chips are
    // visible.
    form_->setVisible(transport_.has_value());
    const bool network = transport_ == PrinterTransport::ag;
    addressRow_->setVisible(network);

    status_->setStyle(AppTextStyles::bodyMedium().withColor(Palette::textSecondary()));
    // Counts everything the scan found, including devices the filtered list leaves out.
    status_->setText(scanning_ ? textOf("printing.scanning")
                               : translateArgs(QStringLiteral("printing.found_n"), {QString::number(found_.size())}));
    scanButton_->setLabel(network ? textOf("printing.scan_network") : textOf("printing.scan"));
    // While a scan runs the button's spinner takes the place of its icon.
    scanButton_->setLoading(scanning_);
    // During a scan the button has no action; afterwards it can start the next one.
    if (scanning_)
        scanButton_->setOnPressed({});
    else
        scanButton_->setOnPressed([this] { detach(scan(), this, QStringLiteral("[PrinterSettings]")); });

    refreshDevices();
    // All three conditions matter: without scanned_ the "none found" text would appear before the
    // first scan, and without the scanning_ test it would appear while a repeated scan is still
    // running.
    const bool emptyAfterScan = found_.isEmpty() && scanned_ && !scanning_;
    empty_->setVisible(emptyAfterScan);
    if (emptyAfterScan) {
        if (scanError_) {
            empty_->setStyle(AppTextStyles::bodyMedium().withColor(Palette::warning()));
            empty_->setText(translate(*scanError_));
        } else {
            empty_->setStyle(AppTextStyles::bodyMedium().withColor(Palette::textMuted()));
            empty_->setText(textOf("printing.none_found_hint"));
        }
    }
    const int hidden = hiddenCount();
    showAllButton_->setVisible(!scanning_ && hidden > 0);
    showAllButton_->setLabel(translateArgs(QStringLiteral("printing.show_all_devices"), {QString::number(hidden)}));

    for (int i = 0; i < paperChips_.size(); ++i) paperChips_[i]->setSelected((i == 0 ? 80 : 58) == paperWidth_);
    const QList<PrinterCutter> cutters = {PrinterCutter::yok, PrinterCutter::yarim, PrinterCutter::tam};
    for (int i = 0; i < cutterChips_.size(); ++i) cutterChips_[i]->setSelected(cutters[i] == cutter_);

    // True for each transport except sistem. Since belge offers only sistem, that role never sees
    // the test button or the advanced part.
    const bool raw = transport_ && *transport_ != PrinterTransport::sistem;
    advancedToggle_->setVisible(raw);
    advanced_->setVisible(raw && advancedOpen_);
    static_cast<RotatingChevron*>(advancedChevron_)->setTurns(advancedOpen_ ? 1 : 0);
    for (const Stepper& s : steppers_) {
        s.value->setText(stepperText(s.setting));
        const PrinterStep setting = s.setting;
        auto* minus = static_cast<AppButton*>(s.minus);
        auto* plus = static_cast<AppButton*>(s.plus);
        // At a limit the button gets an empty function, so a press there does nothing. The action
        // depends on the current value and is therefore set anew on each refresh.
        minus->setOnPressed(canStep(setting, -1) ? std::function<void()>([this, setting] { step(setting, -1); })
                                                 : std::function<void()>());
        plus->setOnPressed(canStep(setting, 1) ? std::function<void()>([this, setting] { step(setting, 1); })
                                               : std::function<void()>());
    }

    const bool buildable = buildConfig().has_value();
    testButton_->setVisible(raw);
    testButton_->setLoading(busy_);
    // No second test can be started while one runs; runTest() checks busy_ again itself.
    testButton_->setOnPressed(buildable && !busy_ ? std::function<void()>([this] {
        detach(runTest(), this, QStringLiteral("[PrinterSettings]"));
    })
                                                  : std::function<void()>());
    saveButton_->setOnPressed(
        buildable ? std::function<void()>([this] { detach(save(), this, QStringLiteral("[PrinterSettings]")); })
                  : std::function<void()>());
    // Rows and sections have come or gone, so the scroll area's size has to be worked out again.
    if (scroll_) scroll_->updateGeometry();
}

// Returns the config once save() has stored it, and none after a dismissal or a removal. A caller
// that must tell these two apart has to look at the stored printer.
QCoro::Task<std::optional<PrinterConfig>> showPrinterSlotSheet(QWidget* context, PrinterRole role) {
    SheetOptions options;
    options.maxHeightFactor = kSheetHeight;
    options.topRadius = Radius::sheet;
    options.backgroundRole = Palette::surface;
    // The type named here must be the one close() puts into the QVariant.
    auto showing = showAppBottomSheetAs<PrinterConfig>(
        [role](BottomSheet&) -> QWidget* { return new PrinterSettingsScreen(role); }, context, options);
    co_return co_await std::move(showing);
}

}  // namespace qw
