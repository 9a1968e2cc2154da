#pragma once
// The sheet in which the printer of one role is set up: how it is reached, which device, its
// name and, for receipts, paper, cutter and the advanced raster and drawer settings. It scans
// for devices, saves, removes and runs a test print or a drawer test.
#include "platform/printing/printer_config.h"
#include "platform/printing/printer_discovery.h"

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace qw {

class AppButton;
class AppText;
class FormTextField;
class PrintingChip;

// The numbers of the advanced section and their steppers.
enum class PrinterStep { t1, pin, band, delay };
struct PrinterStepRange {
    int step, min, max;
};
PrinterStepRange printerStepRange(PrinterStep setting);

// The transports the sheet offers for a role: documents only go to the system queue.
QList<PrinterTransport> offeredTransports(PrinterRole role);
// The network address of a typed host and port: the host as typed when the port is left empty
// (it may carry its own ":port"), else the host without any port of its own, ":" and the port.
// None for a port that is not a number from 1 to 65535.
std::optional<QString> networkPrinterAddress(const QString& host, const QString& port);
// The likely printers (score above 0) in found order, or all of them when that leaves none or
// when every device is asked for.
QList<FoundPrinter> listedPrinters(const QList<FoundPrinter>& found, bool showAll);

class PrinterSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PrinterSettingsScreen(PrinterRole role, QWidget* parent = nullptr);

    PrinterRole role() const { return role_; }
    const std::optional<PrinterConfig>& current() const { return current_; }
    std::optional<PrinterTransport> transport() const { return transport_; }
    const QList<FoundPrinter>& found() const { return found_; }
    const std::optional<FoundPrinter>& selected() const { return selected_; }
    bool scanning() const { return scanning_; }
    bool scanned() const { return scanned_; }
    const std::optional<QString>& scanError() const { return scanError_; }
    bool showAll() const { return showAll_; }
    bool busy() const { return busy_; }
    bool loaded() const { return loaded_; }
    int paperWidth() const { return paperWidth_; }
    PrinterCutter cutter() const { return cutter_; }
    int value(PrinterStep setting) const;
    bool advancedOpen() const { return advancedOpen_; }
    QList<FoundPrinter> listed() const { return listedPrinters(found_, showAll_); }
    int hiddenCount() const { return int(found_.size() - listed().size()); }

    void chooseTransport(PrinterTransport transport);
    // Runs the chosen transport's discovery; nothing when none is chosen or one already runs.
    QCoro::Task<void> scan();
    void select(const FoundPrinter& device);
    void showAllDevices();
    void setPaperWidth(int mm);
    void setCutter(PrinterCutter cutter);
    // direction -1 or +1; each step is clamped into the setting's range.
    void step(PrinterStep setting, int direction);
    bool canStep(PrinterStep setting, int direction) const;
    void resetDefaults();
    void toggleAdvanced();
    // None while the input does not describe a printer yet.
    std::optional<PrinterConfig> buildConfig() const;
    QCoro::Task<void> save();
    QCoro::Task<void> remove();
    // The drawer test for the drawer role, the test ticket for the others.
    QCoro::Task<void> runTest();

    // The widgets, for checks.
    FormTextField* ipField() const { return ipField_; }
    FormTextField* portField() const { return portField_; }
    FormTextField* nameField() const { return nameField_; }
    const QList<PrintingChip*>& transportChips() const { return transportChips_; }
    AppButton* scanButton() const { return scanButton_; }
    AppButton* showAllButton() const { return showAllButton_; }
    AppButton* testButton() const { return testButton_; }
    AppButton* saveButton() const { return saveButton_; }
    AppButton* removeButton() const { return removeButton_; }
    QWidget* currentCard() const { return currentCard_; }
    QWidget* form() const { return form_; }
    QWidget* advancedSection() const { return advanced_; }
    QWidget* advancedToggle() const { return advancedToggle_; }
    AppText* statusText() const { return status_; }
    AppText* emptyText() const { return empty_; }
    QList<QWidget*> deviceRows() const { return deviceRows_; }
    const QList<PrintingChip*>& paperChips() const { return paperChips_; }

signals:
    void stateChanged();
    // Saved (with the config) or removed (none); the enclosing sheet closes with the same answer.
    void finished(std::optional<qw::PrinterConfig> config);

private:
    QCoro::Task<void> load();
    QCoro::Task<QList<FoundPrinter>> discover(PrinterTransport transport);
    // A scan ended for a transport no longer chosen: the chosen one's own scan starts instead.
    void scanForNewTransport();
    void close(std::optional<PrinterConfig> config);
    void build();
    void refresh();
    void refreshCurrent();
    void refreshDevices();
    void rebuildAdvanced();
    QWidget* stepperRow(PrinterStep setting, const QString& labelKey, const QString& hintKey);
    QString stepperText(PrinterStep setting) const;

    PrinterRole role_;
    std::optional<PrinterConfig> current_;
    std::optional<PrinterTransport> transport_;
    QList<FoundPrinter> found_;
    std::optional<FoundPrinter> selected_;
    bool scanning_ = false;
    bool scanned_ = false;
    std::optional<QString> scanError_;
    bool showAll_ = false;
    bool busy_ = false;
    bool loaded_ = false;
    int paperWidth_ = 80;
    PrinterCutter cutter_ = PrinterCutter::tam;
    PrinterProfile steps_;  // t1, pin, band and delay
    bool advancedOpen_ = false;

    QVBoxLayout* currentHolder_ = nullptr;
    QWidget* currentCard_ = nullptr;
    AppButton* removeButton_ = nullptr;
    QList<PrintingChip*> transportChips_;
    QWidget* form_ = nullptr;
    QWidget* addressRow_ = nullptr;
    FormTextField* ipField_ = nullptr;
    FormTextField* portField_ = nullptr;
    AppText* status_ = nullptr;
    AppButton* scanButton_ = nullptr;
    QVBoxLayout* deviceList_ = nullptr;
    QList<QWidget*> deviceRows_;
    AppText* empty_ = nullptr;
    AppButton* showAllButton_ = nullptr;
    FormTextField* nameField_ = nullptr;
    QList<PrintingChip*> paperChips_;
    QList<PrintingChip*> cutterChips_;
    QWidget* advancedToggle_ = nullptr;
    QWidget* advancedChevron_ = nullptr;
    QWidget* advanced_ = nullptr;
    struct Stepper {
        PrinterStep setting;
        QWidget* minus = nullptr;
        QWidget* plus = nullptr;
        AppText* value = nullptr;
    };
    QList<Stepper> steppers_;
    AppButton* testButton_ = nullptr;
    AppButton* saveButton_ = nullptr;
    QWidget* scroll_ = nullptr;
};

// Opens the sheet for the role over the context's window; completes with the saved printer, or
// none after a removal or a dismissal.
QCoro::Task<std::optional<PrinterConfig>> showPrinterSlotSheet(QWidget* context, PrinterRole role);

}  // namespace qw

Q_DECLARE_METATYPE(qw::PrinterConfig)
