// The printer set-up: the settings sheet for each way a printer is reached and the role tiles,
// over a preference file and Bluetooth devices of the gallery's own (nothing is scanned).
#include "gallery_shots.h"

#include "core/async.h"
#include "platform/printing/printer_discovery.h"
#include "platform/printing/printer_service.h"
#include "ui/bottom_sheet.h"
#include "ui/form_text_field.h"
#include "ui/printing/label_printer_picker.h"
#include "ui/printing/print_to_sheet.h"
#include "ui/printing/printer_settings_screen.h"
#include "ui/printing/printers_section.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace qw;

// A counter with its receipt printer in range, a label printer and some other devices.
class GalleryBleScanner : public BleScanner {
public:
    bool supported() const override { return true; }
    QCoro::Task<std::optional<bool>> adapterOn(std::chrono::milliseconds) override { co_return true; }
    // The time limit and the service list are ignored, and the results are reported before the
    // call returns, so the list is the same in every run. Only the first device announces a
    // service. The second can be told as a printer by its name alone, and the other three give
    // neither sign, which is what the shot of all devices needs.
    QCoro::Task<void> scan(std::chrono::milliseconds, QStringList,
                           std::function<void(const BleAdvertisement&)> onResult) override {
        onResult({"66:22:3A:10:04:B1", "TM-P20 Receipt", {"000018f0-0000-1000-8000-00805f9b34fb"}, -48});
        onResult({"66:22:3A:10:09:07", "MTP-II Printer", {}, -63});
        onResult({"F4:12:FA:00:21:9C", "Galaxy Buds", {}, -70});
        onResult({"C8:69:CD:45:01:3E", "Apple Watch", {}, -75});
        onResult({"D0:03:4B:9E:A2:55", "JBL Flip 5", {}, -81});
        co_return;
    }
    // A scan here is over by the time scan() returns, so there is no moment at which one could be
    // reported as running.
    bool scanning() const override { return false; }
    QCoro::Task<void> stop() override { co_return; }
};

// Private preferences with a stored receipt printer, and the fake scanner.
void useGalleryPrinters() {
    // These are static because the printer service and the discovery keep using them after this
    // function returns. The order counts as well: statics are destroyed in reverse, so the
    // settings write their file before the temporary folder that holds it is removed.
    static QTemporaryDir dir;
    static QSettings prefs(dir.filePath("prefs.ini"), QSettings::IniFormat);
    static GalleryBleScanner scanner;
    static bool done = false;
    // Several shots call this, but the set-up runs once. Later calls leave the preferences as they
    // are, including changes made since.
    if (done) return;
    done = true;
    PrinterService::Deps deps;
    deps.preferences = [] { return &prefs; };
    PrinterService::instance().configure(deps);
    PrinterDiscovery::Deps discovery;
    discovery.scanner = &scanner;
    // Without local addresses the discovery has no network of its own to search.
    discovery.addresses = [] { return QStringList(); };
    PrinterDiscovery::instance().configure(discovery);
    PrinterConfig receipt;
    receipt.transport = PrinterTransport::ag;
    receipt.address = QStringLiteral("192.168.1.87:9100");
    receipt.name = QStringLiteral("Counter TM-T20III");
    // The fis slot gets a printer and the belge slot is cleared, so the shots have both a role
    // with a printer and one without.
    prefs.setValue(printer_keys::slotKey(PrinterRole::fis), PrinterConfig::encode(receipt));
    prefs.remove(printer_keys::slotKey(PrinterRole::belge));
    // This is the id of the first device that GalleryLabelScanner reports, so the stored label
    // printer is also one of those in range. Change both together.
    prefs.setValue(QLatin1String(printer_keys::labelId), QStringLiteral("58:8E:81:A1:0C:22"));
    prefs.setValue(QLatin1String(printer_keys::labelName), QStringLiteral("DYMO LetraTag 200B"));
    prefs.sync();
}

// Opens the role's sheet and, once it has loaded, sets it up with `prepare`.
QWidget* openSheet(QWidget* host, PrinterRole role, std::function<void(PrinterSettingsScreen*)> prepare) {
    // Comes before the sheet is opened, so that the sheet reads the gallery's preferences and
    // scanner and not those of the machine it runs on.
    useGalleryPrinters();
    detach(showPrinterSlotSheet(host, role), host, QStringLiteral("[Gallery]"));
    // The sheet loads after this function has returned, hence the short delay and the copy of
    // `prepare`. With host as context the call is dropped if the host is destroyed first. If no
    // sheet or no settings screen is found, `prepare` is simply not run.
    QTimer::singleShot(50, host, [host, prepare] {
        if (BottomSheet* sheet = topSheet(host))
            if (auto* screen = sheet->findChild<PrinterSettingsScreen*>()) prepare(screen);
    });
    return host;
}

gallery::GalleryShotRegistration bluetooth(QStringLiteral("printer-settings-bluetooth"), [](QWidget* host) {
    return openSheet(host, PrinterRole::fis, [](PrinterSettingsScreen* s) {
        s->chooseTransport(PrinterTransport::ble);
        // Choosing the transport only starts filling the list, so the selection waits another 50
        // ms, about 100 ms after opening. first() needs a list that is not empty, which the
        // gallery's scanner provides for. The screen is the context, so closing the sheet cancels
        // the step.
        QTimer::singleShot(50, s, [s] { s->select(s->listed().first()); });
    });
});

gallery::GalleryShotRegistration bluetoothAll(QStringLiteral("printer-settings-bluetooth-all"), [](QWidget* host) {
    // This role has no printer stored by the set-up. The wait is needed here too: the full list is
    // asked for once the scan results have arrived.
    return openSheet(host, PrinterRole::cekmece, [](PrinterSettingsScreen* s) {
        s->chooseTransport(PrinterTransport::ble);
        QTimer::singleShot(50, s, [s] { s->showAllDevices(); });
    });
});

gallery::GalleryShotRegistration network(QStringLiteral("printer-settings-network"), [](QWidget* host) {
    // The fis role already holds a stored network printer, so the transport is the same and the
    // texts below replace the stored address and name. These setters work directly on the screen,
    // so no second delay is used.
    return openSheet(host, PrinterRole::fis, [](PrinterSettingsScreen* s) {
        s->chooseTransport(PrinterTransport::ag);
        s->ipField()->setText(QStringLiteral("192.168.1.50"));
        s->nameField()->setText(QStringLiteral("Kitchen printer"));
        s->setPaperWidth(58);
        s->toggleAdvanced();
    });
});

gallery::GalleryShotRegistration usb(QStringLiteral("printer-settings-usb"), [](QWidget* host) {
    return openSheet(host, PrinterRole::cekmece,
                     [](PrinterSettingsScreen* s) { s->chooseTransport(PrinterTransport::usb); });
});

gallery::GalleryShotRegistration document(QStringLiteral("printer-settings-document"), [](QWidget* host) {
    return openSheet(host, PrinterRole::belge,
                     [](PrinterSettingsScreen* s) { s->chooseTransport(PrinterTransport::sistem); });
});

gallery::GalleryShotRegistration printTo(QStringLiteral("print-to-sheet"), [](QWidget* host) -> QWidget* {
    PrinterConfig office;
    office.transport = PrinterTransport::sistem;
    office.address = QStringLiteral("Office_Laser");
    office.name = QStringLiteral("Office LaserJet");
    SheetOptions options;
    options.backgroundRole = Palette::surface;
    options.topRadius = Radius::sheet;
    detach(showAppBottomSheet(
               [office](BottomSheet&) -> QWidget* {
                   return new PrintToSheet(office, QByteArray(), QStringLiteral("INV-2026-0142.pdf"));
               },
               host, options),
           host, QStringLiteral("[Gallery]"));
    return host;
});

// Two label printers in range, one without a name.
class GalleryLabelScanner : public GalleryBleScanner {
public:
    // Only the scan differs from the base class; the answers about support and the adapter are
    // inherited. The second device has an empty name, which shows how the picker lists a printer
    // it can identify by its service alone.
    QCoro::Task<void> scan(std::chrono::milliseconds, QStringList,
                           std::function<void(const BleAdvertisement&)> onResult) override {
        onResult({"58:8E:81:A1:0C:22", "DYMO LetraTag 200B", {QString::fromLatin1(label_ble::dymoService)}, -58});
        onResult({"03:1B:44:E0:7A:10", "", {QString::fromLatin1(label_ble::niimbotService)}, -74});
        co_return;
    }
};

void useGalleryLabelPrinters() {
    // The label printer instance keeps a plain pointer to the scanner, so the scanner has to be
    // static. There is no run-once check: a repeated call just hands over the same scanner again.
    static GalleryLabelScanner scanner;
    LabelPrinterBle::Deps deps;
    deps.scanner = &scanner;
    LabelPrinterBle::instance().configure(deps);
}

gallery::GalleryShotRegistration picker(QStringLiteral("printer-label-picker"), [](QWidget* host) -> QWidget* {
    useGalleryLabelPrinters();
    detach(showLabelPrinterPicker(host, LabelPrinterBle::instance()), host, QStringLiteral("[Gallery]"));
    return host;
});

gallery::GalleryShotRegistration labelRow(QStringLiteral("printer-label-row"), [](QWidget*) -> QWidget* {
    // The private preferences are set up before the widget is built, so the row can show the label
    // printer stored there and not one from the user's own settings.
    useGalleryPrinters();
    QWidget* w = gallery::page(QSize(520, 180));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 24, 24, 24);
    v->addWidget(new LabelPrinterPicker(LabelPrinterBle::instance(), w));
    v->addStretch();
    return w;
});

gallery::GalleryShotRegistration tiles(QStringLiteral("printer-role-tiles"), [](QWidget*) -> QWidget* {
    useGalleryPrinters();
    QWidget* w = gallery::page(QSize(520, 410));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 24, 24, 24);
    // The tiles cover a role with a stored printer (fis), roles without one (belge, cekmece) and
    // the label role (etiket), whose printer is stored under keys of its own.
    v->addWidget(
        new PrintersSection({PrinterRole::fis, PrinterRole::belge, PrinterRole::cekmece, PrinterRole::etiket}, {}, w));
    v->addStretch();
    return w;
});

}  // namespace
