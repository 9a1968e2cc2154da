/*
 * Shows the counter's settings as a scrolling sheet of switches, printer tiles and a link to the
 * document settings. A tapped switch goes through its setter, which changes the member, lets
 * refresh() copy the members to the widgets, and then stores the value. Which drawer controls can
 * be used is found out separately: loadRolePrinters() and checkProvider() run when the sheet is
 * built and again after a relevant change, and their answers also end in refresh(). These answers
 * may arrive late, so they are dropped once the sheet is gone or closing.
 */
#include "features/pos/pos_settings_sheet.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/invoice_settings.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/payments/card_route.h"
#include "features/payments/terminal/terminal_config.h"
#include "features/payments/terminal/terminal_settings.h"
#include "features/pos/pos_dialogs.h"
#include "platform/printing/printer_service.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/app_switch.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/printing/printers_section.h"
#include "ui/sheets/sheet_frame.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/style_sheets.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The translation key doubles as the object name, so a label can be found whatever the language;
// switchRow() does the same with its title key.
AppText* sectionLabel(const char* key) {
    auto* t = new AppText(tx(key), AppTextStyles::labelLarge().withColor(Palette::textSecondary()), 1);
    t->setObjectName(QString::fromLatin1(key));
    return t;
}

// A switch row: icon, title, a description (given view or text), the switch at the end.
QWidget* switchRow(const QString& icon, const char* titleKey, AppText* description, AppSwitch* toggle) {
    SettingsTileOptions o;
    o.icon = icon;
    o.title = tx(titleKey);
    o.subtitleView = description;
    o.trailing = toggle;
    auto* tile = new SettingsTile(o);
    tile->setObjectName(QString::fromLatin1(titleKey));
    return tile;
}

AppText* description(const char* key, int maxLines) {
    return new AppText(tx(key), AppTextStyles::bodySmall().withColor(Palette::textSecondary()), maxLines);
}

}  // namespace

PosSettingsSheet::PosSettingsSheet(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("posSettingsSheet"));
    SettingsService& settings = SettingsService::instance();
    // The stored values are read once, here. Afterwards the members are what the switches show,
    // and a setter changes them before it saves.
    skipReceipt_ = settings.noticeFlag(QStringLiteral("pos_skip_receipt_screen"));
    drawerWithReceipt_ = settings.noticeFlag(QStringLiteral("pos_drawer_with_receipt"));
    drawerAfterCard_ = settings.noticeFlag(QStringLiteral("pos_drawer_after_card"));
    const InvoiceSettings document = settings.invoiceSettings();
    invoiceOnly_ = document.posInvoiceOnly;
    noteOnReceipt_ = document.posNoteOnReceipt;
    noteOnInvoice_ = document.posNoteOnInvoice;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, Spacing::sm, 0, Spacing::lg);
    outer->setSpacing(Spacing::sm);
    outer->addWidget(sheetDragHandle(this), 0, Qt::AlignHCenter);
    auto* title = new AppText(tx("pos.settings_title"), AppTextStyles::titleMedium().withWeight(QFont::Bold), 1, this);
    title->setAlignment(Qt::AlignCenter);
    outer->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    StyleSheets::applySheetScrollList(scroll);
    // Kept as a member because sizeHint() measures it and refresh() tells the layout when its rows
    // have changed.
    body_ = new QWidget;
    body_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(Spacing::lg, 0, Spacing::lg, 0);
    column->setSpacing(Spacing::sm);
    scroll->setWidget(body_);
    outer->addWidget(scroll, 1);

    skipSwitch_ = new AppSwitch(skipReceipt_, [this](bool on) { setSkipReceipt(on); });
    column->addWidget(switchRow(QStringLiteral("print"), "pos.skip_receipt_screen",
                                description("pos.skip_receipt_screen_desc", 3), skipSwitch_));

    column->addWidget(new HairlineDivider);
    column->addWidget(sectionLabel("terminal.section"));
    auto* terminal = new CardTerminalTile;
    column->addWidget(terminal);
    // The terminal set up here may be the counter's now: the after-card switch follows.
    connect(&TerminalState::instance(), &TerminalState::revisionChanged, this,
            [this] { detach(checkProvider(), this, QStringLiteral("[PosSettings]")); });

    column->addWidget(new HairlineDivider);
    printers_ =
        new PrintersSection({PrinterRole::fis, PrinterRole::belge, PrinterRole::cekmece}, [this](PrinterRole role) {
            PrinterRoleTile::Options o;
            // Only the fis and cekmece printers decide whether a drawer can be opened, so a new
            // belge printer needs no new check.
            if (role != PrinterRole::belge)
                o.onChanged = [this] { detach(loadRolePrinters(), this, QStringLiteral("[PosSettings]")); };
            return o;
        });
    column->addWidget(printers_);

    drawerDesc_ = description("printing.drawer_needs_raw", 3);
    // Built switched off whatever is stored; the refresh() at the end of the constructor sets the
    // state from both the stored flag and the printer check.
    withReceiptSwitch_ = new AppSwitch(false, [this](bool on) { setDrawerWithReceipt(on); });
    column->addWidget(
        switchRow(QStringLiteral("point_of_sale"), "printing.drawer_with_receipt", drawerDesc_, withReceiptSwitch_));
    afterCardSwitch_ = new AppSwitch(drawerAfterCard_, [this](bool on) { setDrawerAfterCard(on); });
    // The whole row is kept, not just its switch, because refresh() hides it together with its
    // title and description.
    afterCardRow_ = switchRow(QStringLiteral("credit_card"), "printing.drawer_after_card",
                              description("printing.drawer_after_card_desc", 3), afterCardSwitch_);
    column->addWidget(afterCardRow_);
    openDrawer_ = new AppButton(tx("printing.open_drawer"), {}, ButtonVariant::outline, ButtonSize::medium);
    openDrawer_->setIcon(QStringLiteral("eject"));
    openDrawer_->setFullWidth(true);
    openDrawer_->setObjectName(QStringLiteral("posOpenDrawer"));
    openDrawer_->setOnPressed([this] { detach(testDrawer(), this, QStringLiteral("[PosSettings]")); });
    column->addWidget(openDrawer_);

    column->addWidget(new HairlineDivider);
    column->addWidget(sectionLabel("pos.document_section"));
    invoiceOnlySwitch_ = new AppSwitch(
        invoiceOnly_, [this](bool on) { detach(setInvoiceOnly(on), this, QStringLiteral("[PosSettings]")); });
    column->addWidget(switchRow(QStringLiteral("receipt_long"), "pos.invoice_only",
                                description("pos.invoice_only_desc", 5), invoiceOnlySwitch_));

    column->addWidget(new HairlineDivider);
    column->addWidget(sectionLabel("pos.note_section"));
    noteReceiptSwitch_ = new AppSwitch(
        noteOnReceipt_, [this](bool on) { detach(setNoteOnReceipt(on), this, QStringLiteral("[PosSettings]")); });
    noteReceiptRow_ = switchRow(QStringLiteral("receipt"), "pos.note_on_receipt", nullptr, noteReceiptSwitch_);
    column->addWidget(noteReceiptRow_);
    // Kept so that it can be hidden along with the receipt row; otherwise a line would stand above
    // the invoice row with nothing over it.
    noteDivider_ = new HairlineDivider;
    column->addWidget(noteDivider_);
    noteInvoiceSwitch_ = new AppSwitch(
        noteOnInvoice_, [this](bool on) { detach(setNoteOnInvoice(on), this, QStringLiteral("[PosSettings]")); });
    column->addWidget(switchRow(QStringLiteral("receipt_long"), "pos.note_on_invoice",
                                description("pos.note_on_invoice_desc", 3), noteInvoiceSwitch_));

    column->addWidget(new HairlineDivider);
    SettingsTileOptions link;
    link.icon = QStringLiteral("settings");
    link.title = tx("invoices.invoice_settings");
    link.subtitle = tx("pos.settings_documents_desc");
    link.onTap = [this] { openDocumentSettings(); };
    documents_ = new SettingsTile(link);
    documents_->setObjectName(QStringLiteral("posDocumentSettingsLink"));
    column->addWidget(documents_);
    column->addStretch(1);

    // This has to come after the last widget is made, since refresh() uses the switches, rows and
    // button without null checks. The two checks follow it for the same reason: a coroutine that
    // gets its answer without suspending calls refresh() before the constructor returns.
    refresh();
    detach(loadRolePrinters(), this, QStringLiteral("[PosSettings]"));
    detach(checkProvider(), this, QStringLiteral("[PosSettings]"));
}

// A scroll area limits its own size hint, so the height is taken from the content instead. The
// added 6 * Spacing::lg leaves room for the handle, the title and the margins around the list.
QSize PosSettingsSheet::sizeHint() const {
    return {QWidget::sizeHint().width(), body_->sizeHint().height() + 6 * Spacing::lg};
}

// False from the moment openDocumentSettings() starts closing the sheet, even while the widget
// still exists. The checks test it next to their QPointer, which only notices destruction.
bool PosSettingsSheet::shown() const { return !closed_; }

// Copies the members to the widgets and changes no member itself, so it can be called after any
// change and in any number.
void PosSettingsSheet::refresh() {
    // Without a printer that takes the pulse the switch shows off and cannot be changed,
    // whatever is stored.
    withReceiptSwitch_->setOn(drawerAvailable_ && drawerWithReceipt_);
    withReceiptSwitch_->setEnabled(drawerAvailable_);
    drawerDesc_->setText(tx(drawerAvailable_ ? "printing.cash_drawer" : "printing.drawer_needs_raw"));
    // This row needs both answers: a drawer that can be opened and a card provider at the counter.
    // With either one missing it is hidden, while its stored flag stays as it was.
    afterCardRow_->setVisible(drawerAvailable_ && providerAvailable_);
    openDrawer_->setVisible(drawerAvailable_);
    openDrawer_->setLoading(drawerBusy_);
    // With only invoices issued, no receipt is there to carry a note, so the receipt's row goes
    // and the invoice's row stays.
    noteReceiptRow_->setVisible(!invoiceOnly_);
    noteDivider_->setVisible(!invoiceOnly_);
    noteReceiptSwitch_->setOn(noteOnReceipt_);
    noteInvoiceSwitch_->setOn(noteOnInvoice_);
    invoiceOnlySwitch_->setOn(invoiceOnly_);
    skipSwitch_->setOn(skipReceipt_);
    afterCardSwitch_->setOn(drawerAfterCard_);
    // Hidden or shown rows change the height that sizeHint() reports.
    body_->updateGeometry();
}

void PosSettingsSheet::setSkipReceipt(bool on) {
    // The member changes before refresh(), which would otherwise set the switch back to the old
    // value. The other setters keep this order too.
    skipReceipt_ = on;
    refresh();
    SettingsService::instance().setSkipReceiptScreen(on);
}

void PosSettingsSheet::setDrawerWithReceipt(bool on) {
    // While no drawer is available the switch shows off regardless of the stored flag. Returning
    // here keeps that displayed state from overwriting the user's choice: a stored true survives
    // and shows again once a suitable printer is chosen.
    if (!drawerAvailable_) return;
    drawerWithReceipt_ = on;
    refresh();
    SettingsService::instance().setDrawerWithReceipt(on);
}

void PosSettingsSheet::setDrawerAfterCard(bool on) {
    drawerAfterCard_ = on;
    refresh();
    SettingsService::instance().setDrawerAfterCard(on);
}

QCoro::Task<void> PosSettingsSheet::setInvoiceOnly(bool on) {
    invoiceOnly_ = on;
    // Shown before the save is awaited, so the receipt note row disappears or returns at once.
    refresh();
    QCoro::Task<void> saving = saveInvoiceOnly();
    co_await std::move(saving);
}

QCoro::Task<void> PosSettingsSheet::setNoteOnReceipt(bool on) {
    noteOnReceipt_ = on;
    refresh();
    QCoro::Task<void> saving = saveNoteFlags();
    co_await std::move(saving);
}

QCoro::Task<void> PosSettingsSheet::setNoteOnInvoice(bool on) {
    noteOnInvoice_ = on;
    refresh();
    QCoro::Task<void> saving = saveNoteFlags();
    co_await std::move(saving);
}

// Writes both note flags from the members, whichever one was tapped. If the receipt note is
// switched on and then the invoice note before the first save ends, the second save still carries
// true for both.
QCoro::Task<void> PosSettingsSheet::saveNoteFlags() {
    SettingsService& settings = SettingsService::instance();
    Json change = Json::object();
    change["pos_note_on_receipt"] = noteOnReceipt_;
    change["pos_note_on_invoice"] = noteOnInvoice_;
    // The change is laid over the settings as they are now, not over the copy read in the
    // constructor, so other fields changed while the sheet was open keep their new values.
    const InvoiceSettings s = settings.invoiceSettings().copyWith(change);
    QCoro::Task<void> saving = settings.saveInvoiceSettings(s);
    co_await std::move(saving);
}

// Saves this one key only, leaving the note flags out of the change; hiding the receipt note row
// therefore doesn't clear its stored value.
QCoro::Task<void> PosSettingsSheet::saveInvoiceOnly() {
    SettingsService& settings = SettingsService::instance();
    Json change = Json::object();
    change["pos_invoice_only"] = invoiceOnly_;
    const InvoiceSettings s = settings.invoiceSettings().copyWith(change);
    QCoro::Task<void> saving = settings.saveInvoiceSettings(s);
    co_await std::move(saving);
}

// Decides whether a cash drawer can be opened, from the caller's check when one is given, else
// from the saved printers. Runs again whenever the fis or cekmece printer changes.
QCoro::Task<void> PosSettingsSheet::loadRolePrinters() {
    const QPointer<PosSettingsSheet> self(this);
    bool available = false;
    if (deps_.drawerAvailable) {
        QCoro::Task<bool> asking = deps_.drawerAvailable();
        available = co_await std::move(asking);
    } else {
        PrinterService& printers = PrinterService::instance();
        QCoro::Task<std::optional<PrinterConfig>> drawerLoad = printers.loadPrinter(PrinterRole::cekmece);
        const std::optional<PrinterConfig> drawer = co_await std::move(drawerLoad);
        QCoro::Task<std::optional<PrinterConfig>> receiptLoad = printers.loadPrinter(PrinterRole::fis);
        const std::optional<PrinterConfig> receipt = co_await std::move(receiptLoad);
        const auto raw = [](const std::optional<PrinterConfig>& c) {
            // A role without a printer counts as no, and so does one printing through the sistem
            // transport. With no cekmece printer but a fis printer on another transport the result
            // is true; with both on sistem it is false.
            return c && c->transport != PrinterTransport::sistem;
        };
        available = raw(drawer) || raw(receipt);
    }
    // The widget may have been destroyed during the waits above, so self is tested before any
    // member is touched.
    if (!self || !self->shown()) co_return;
    self->drawerAvailable_ = available;
    self->refresh();
}

// Finds out whether card payment is possible at the counter, which decides if the after-card
// drawer row is offered. It runs again on each TerminalState revision.
QCoro::Task<void> PosSettingsSheet::checkProvider() {
    const QPointer<PosSettingsSheet> self(this);
    bool available = false;
    try {
        if (deps_.providerAvailable) {
            QCoro::Task<bool> asking = deps_.providerAvailable();
            available = co_await std::move(asking);
        } else {
            // The counter offers only the terminal: a card-reader account alone does not count.
            QCoro::Task<std::optional<CardProviderChoice>> resolving = resolveCardProvider(TerminalYuzey::pos, true);
            available = (co_await std::move(resolving)).has_value();
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PosSettings] sağlayıcı okunamadı: ") + errorText(e));
        // A failed lookup counts as no provider: the row is hidden and the rest of the sheet works
        // on.
        available = false;
    }
    if (!self || !self->shown()) co_return;
    self->providerAvailable_ = available;
    self->refresh();
}

QCoro::Task<void> PosSettingsSheet::testDrawer() {
    // The flag is set before the first wait, so a second tap while the drawer is being opened ends
    // here and sends no second request.
    if (drawerBusy_) co_return;
    const QPointer<PosSettingsSheet> self(this);
    drawerBusy_ = true;
    refresh();
    QCoro::Task<void> opening = openCashDrawerAndTell(QPointer<QWidget>(this));
    co_await std::move(opening);
    // Opening may outlast the sheet, so the busy flag is reset only on a widget that still exists.
    if (!self) co_return;
    self->drawerBusy_ = false;
    self->refresh();
}

void PosSettingsSheet::openDocumentSettings() {
    // The router is found before the sheet goes: afterwards this widget may be gone.
    std::function<void(const QString&)> push = deps_.push;
    if (!push) {
        if (AppRouter* router = routerOfWidget(this)) {
            const QPointer<AppRouter> r(router);
            push = [r](const QString& location) {
                if (r) detach(r->push(location), r.data(), QStringLiteral("[PosSettings]"));
            };
        }
    }
    // Set before closing, so that a printer or provider answer arriving during the close no longer
    // changes the sheet.
    closed_ = true;
    if (deps_.close) deps_.close();
    // Uses only the local function, no member, since deps_.close() may have ended this widget's
    // life.
    if (push) push(QStringLiteral("/invoice-settings"));
}

// Fills in the navigation and closing functions and shows the sheet. A push given by the caller is
// kept, otherwise one is made from the context's router; close is replaced in any case, as only
// the builder knows the sheet it must close.
QCoro::Task<void> showPosSettingsSheet(QWidget* context, PosSettingsSheet::Deps deps) {
    if (!deps.push) {
        if (AppRouter* router = routerOfWidget(context)) {
            // The sheet can hold this function longer than the router lives; the guarded pointer
            // turns a late call into nothing.
            const QPointer<AppRouter> r(router);
            deps.push = [r](const QString& location) {
                if (r) detach(r->push(location), r.data(), QStringLiteral("[PosSettings]"));
            };
        }
    }
    // Takes its own copy of deps, mutable so that close can be set once the BottomSheet exists.
    auto builder = [deps](BottomSheet& sheet) mutable -> QWidget* {
        QPointer<BottomSheet> s(&sheet);
        deps.close = [s] {
            if (s) s->closeWithoutValue();
        };
        return new PosSettingsSheet(deps);
    };
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(builder, context, posSheetOptions());
    // The result is dropped: this sheet closes without a value, and its settings are saved as they
    // are changed.
    co_await std::move(showing);
}

}  // namespace qw
