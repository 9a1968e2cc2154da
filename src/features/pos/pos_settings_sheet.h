#pragma once
// The point of sale's settings sheet: whether the receipt screen follows a
// sale, the card terminal, the printers of the counter's roles, when the cash
// drawer opens, whether counter sales are always invoices and where the sale
// note is printed, and the way into the document settings. The three device
// switches live in the settings service; the three document switches are
// fields of the document settings and so follow the account.
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace qw {

class AppButton;
class AppSwitch;
class AppText;
class PrintersSection;

class PosSettingsSheet : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        // Whether a card route serves the counter; resolveCardProvider for the counter when unset.
        std::function<QCoro::Task<bool>()> providerAvailable;
        // Whether the drawer can be pulsed; the stored printers of the drawer and receipt roles when unset.
        std::function<QCoro::Task<bool>()> drawerAvailable;
        // Closes the sheet it sits in (set by showPosSettingsSheet).
        std::function<void()> close;
        // Opens a location above the current page; the window's router when unset.
        std::function<void(const QString& location)> push;
    };
    explicit PosSettingsSheet(Deps deps = {}, QWidget* parent = nullptr);

    // ---- the sheet's copies ----
    bool skipReceipt() const { return skipReceipt_; }
    bool drawerWithReceipt() const { return drawerWithReceipt_; }
    bool drawerAfterCard() const { return drawerAfterCard_; }
    bool invoiceOnly() const { return invoiceOnly_; }
    bool noteOnReceipt() const { return noteOnReceipt_; }
    bool noteOnInvoice() const { return noteOnInvoice_; }
    bool drawerAvailable() const { return drawerAvailable_; }
    bool providerAvailable() const { return providerAvailable_; }
    bool drawerBusy() const { return drawerBusy_; }

    // ---- what the switches do: the copy at once, then the store ----
    void setSkipReceipt(bool on);
    void setDrawerWithReceipt(bool on);
    void setDrawerAfterCard(bool on);
    QCoro::Task<void> setInvoiceOnly(bool on);
    QCoro::Task<void> setNoteOnReceipt(bool on);
    QCoro::Task<void> setNoteOnInvoice(bool on);
    // Both note flags as the sheet shows them, into the document settings.
    QCoro::Task<void> saveNoteFlags();
    QCoro::Task<void> saveInvoiceOnly();

    // The drawer can open when the drawer printer, or else the receipt printer, takes raw
    // commands (is not on the system print queue).
    QCoro::Task<void> loadRolePrinters();
    QCoro::Task<void> checkProvider();
    QCoro::Task<void> testDrawer();
    // Closes the sheet, then opens the document settings.
    void openDocumentSettings();

    // ---- parts, for the tests and the gallery ----
    AppSwitch* skipReceiptSwitch() const { return skipSwitch_; }
    AppSwitch* drawerWithReceiptSwitch() const { return withReceiptSwitch_; }
    AppSwitch* drawerAfterCardSwitch() const { return afterCardSwitch_; }
    AppSwitch* invoiceOnlySwitch() const { return invoiceOnlySwitch_; }
    AppSwitch* noteOnReceiptSwitch() const { return noteReceiptSwitch_; }
    AppSwitch* noteOnInvoiceSwitch() const { return noteInvoiceSwitch_; }
    QWidget* drawerAfterCardRow() const { return afterCardRow_; }
    QWidget* noteOnReceiptRow() const { return noteReceiptRow_; }
    AppText* drawerDescription() const { return drawerDesc_; }
    AppButton* openDrawerButton() const { return openDrawer_; }
    PrintersSection* printers() const { return printers_; }
    QWidget* documentsLink() const { return documents_; }
    QSize sizeHint() const override;

private:
    void refresh();
    bool shown() const;

    Deps deps_;
    bool skipReceipt_;
    bool drawerWithReceipt_;
    bool drawerAfterCard_;
    bool invoiceOnly_;
    bool noteOnReceipt_;
    bool noteOnInvoice_;
    bool drawerAvailable_ = false;
    bool providerAvailable_ = false;
    bool drawerBusy_ = false;
    bool closed_ = false;

    QWidget* body_;
    AppSwitch* skipSwitch_;
    AppSwitch* withReceiptSwitch_;
    AppSwitch* afterCardSwitch_;
    AppSwitch* invoiceOnlySwitch_;
    AppSwitch* noteReceiptSwitch_;
    AppSwitch* noteInvoiceSwitch_;
    QWidget* afterCardRow_;
    QWidget* noteReceiptRow_;
    QWidget* noteDivider_;
    AppText* drawerDesc_;
    AppButton* openDrawer_;
    PrintersSection* printers_;
    QWidget* documents_;
};

// The sheet over `context`; completes when it closes.
QCoro::Task<void> showPosSettingsSheet(QWidget* context, PosSettingsSheet::Deps deps = {});

}  // namespace qw
