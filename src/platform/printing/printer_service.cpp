/*
 * Keeps one printer per role in QSettings and sends receipts, drawer pulses and test tickets to
 * them. Each load reads the store again and mirrors the result into PrinterRegistry, so printing
 * uses the settings as they are now. A receipt goes from the stored config to a channel, then
 * through the rasteriser into a PrinterJob; the drawer is opened by that same job or by a second
 * one after it. An empty optional means that nothing could be tried, while a PrintOutcome tells
 * how an attempt ended. The two test methods work on the config they are given and leave the store
 * alone.
 */
#include "platform/printing/printer_service.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/state_error.h"
#include "core/translations.h"
#include "platform/printing/receipt_raster.h"
#include "settings/settings_service.h"

#include <QSettings>
#include <memory>
#include <unicode/translit.h>

namespace qw {

namespace {

// Only a missing or null value gives none. A stored empty string comes back as an empty string, so
// the value_or defaults of the callers do not replace it.
std::optional<QString> stringPref(QSettings* prefs, const char* key) {
    const QVariant v = prefs->value(QLatin1String(key));
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return v.toString();
}

// A store that cannot be written is the caller's failure, not a missing printer.
void syncOrThrow(QSettings* prefs) {
    // setValue() and remove() report no errors themselves; the status tells of a failed write only
    // once sync() has tried it.
    prefs->sync();
    if (prefs->status() != QSettings::NoError)
        throw StateError(QStringLiteral("the printer preferences could not be written: ") + prefs->fileName());
}

}  // namespace

PrinterService& PrinterService::instance() {
    static PrinterService service;
    return service;
}

// Only the dependencies are replaced. The service object stays the same, so references to it
// remain valid.
void PrinterService::resetInstance() { instance().deps_ = {}; }

QSettings* PrinterService::preferences() const {
    return deps_.preferences ? deps_.preferences() : SettingsService::instance().preferencesStore();
}

QCoro::Task<std::optional<PrinterConfig>> PrinterService::loadPrinter(PrinterRole role) {
    QSettings* prefs = preferences();
    std::optional<PrinterConfig> config;
    // The label role has three plain keys instead of one encoded slot. Transport and profile are
    // not among them, so a loaded label printer is set to ble and keeps the default profile.
    if (role == PrinterRole::etiket) {
        const auto id = stringPref(prefs, printer_keys::labelId);
        // An id of blanks alone counts as no printer; otherwise it is used untrimmed, and it also
        // stands in for a missing name.
        if (id && !id->trimmed().isEmpty()) {
            PrinterConfig c;
            c.transport = PrinterTransport::ble;
            c.address = *id;
            c.name = stringPref(prefs, printer_keys::labelName).value_or(*id);
            c.kind = stringPref(prefs, printer_keys::labelKind).value_or(QStringLiteral("dymo"));
            config = std::move(c);
        }
    } else {
        const QVariant stored = prefs->value(printer_keys::slotKey(role));
        config = PrinterConfig::parse(stored.isValid() ? std::optional<QString>(stored.toString()) : std::nullopt);
    }
    // Written for an empty result too, or the registry would go on showing a printer that is no
    // longer stored.
    PrinterRegistry::instance().setEntry(role, config);
    co_return config;
}

// The order matters: a failed sync throws before the registry or the change count is touched. The
// entry is then read back from the store instead of taken from `config`, so the registry holds
// just what a later load will give. The count goes up last, when the new entry is in place.
QCoro::Task<void> PrinterService::savePrinter(PrinterRole role, PrinterConfig config) {
    QSettings* prefs = preferences();
    if (role == PrinterRole::etiket) {
        prefs->setValue(QLatin1String(printer_keys::labelId), config.address);
        prefs->setValue(QLatin1String(printer_keys::labelName), config.name);
        prefs->setValue(QLatin1String(printer_keys::labelKind), config.kind.value_or(QStringLiteral("dymo")));
    } else {
        prefs->setValue(printer_keys::slotKey(role), PrinterConfig::encode(config));
    }
    syncOrThrow(prefs);
    auto loading = loadPrinter(role);
    co_await std::move(loading);
    PrinterRegistry::instance().bumpChangeCount();
}

// As in savePrinter(), a failed sync throws before the registry changes. Removing a role that has
// no stored printer still raises the change count.
QCoro::Task<void> PrinterService::removePrinter(PrinterRole role) {
    QSettings* prefs = preferences();
    if (role == PrinterRole::etiket) {
        prefs->remove(QLatin1String(printer_keys::labelId));
        prefs->remove(QLatin1String(printer_keys::labelName));
        prefs->remove(QLatin1String(printer_keys::labelKind));
    } else {
        prefs->remove(printer_keys::slotKey(role));
    }
    syncOrThrow(prefs);
    PrinterRegistry::instance().setEntry(role, std::nullopt);
    PrinterRegistry::instance().bumpChangeCount();
    co_return;
}

QCoro::Task<std::optional<PrintOutcome>> PrinterService::printReceipt(QByteArray pdf, bool openDrawer) {
    auto loading = loadPrinter(PrinterRole::fis);
    const std::optional<PrinterConfig> printer = co_await std::move(loading);
    if (!printer || !printer->isConfigured()) co_return std::nullopt;
    std::unique_ptr<PrinterChannel> channel = printer->openChannel();
    if (!channel) co_return std::nullopt;

    // Rasterising comes before job.send(), which is what calls open() on the channel, so a PDF
    // that cannot be printed never gets that far.
    const std::optional<RasterBitmap> raster = ReceiptRaster::render(pdf, printer->profile.dots);
    if (!raster) {
        debugLog(QStringLiteral("[PrinterService] fiş raster edilemedi"));
        co_return std::nullopt;
    }
    bool separate = false;
    if (openDrawer) {
        auto asking = hasSeparateDrawer();
        separate = co_await std::move(asking);
    }
    // The pulse joins the receipt only when no separate drawer printer is set. With openDrawer
    // true and a drawer printer on ble, separate is true and kick false, and the drawer gets its
    // own job below; without one, kick depends on canSendRaw().
    const bool kick = openDrawer && !separate && printer->canSendRaw();

    PrinterJob job(deps_.bandSleeper);
    auto sending = job.send(kick, *raster, *channel, printer->profile);
    const PrintOutcome outcome = co_await std::move(sending);

    // Runs whatever the receipt's outcome was, so the drawer is tried even when the receipt
    // printer is out of paper. A drawer failure is only logged; the caller gets the receipt's
    // outcome.
    if (separate) {
        auto opening = openCashDrawer();
        const std::optional<PrintOutcome> drawer = co_await std::move(opening);
        if (!drawer || *drawer == PrintOutcome::ulasilamadi)
            debugLog(QStringLiteral("[PrinterService] ayrı çekmece açılamadı: ") +
                     (drawer ? toString(*drawer) : QStringLiteral("null")));
    }
    co_return outcome;
}

// A drawer printer on the system queue does not count, which leaves printReceipt() to put the
// pulse on the receipt printer.
QCoro::Task<bool> PrinterService::hasSeparateDrawer() {
    auto loading = loadPrinter(PrinterRole::cekmece);
    const std::optional<PrinterConfig> drawer = co_await std::move(loading);
    co_return drawer && drawer->isConfigured() && drawer->transport != PrinterTransport::sistem;
}

// The choice falls before any connection is tried. A drawer printer that yields a channel is taken
// even if it later proves unreachable; the receipt printer is not tried in its place then.
QCoro::Task<std::optional<PrinterService::DrawerPrinter>> PrinterService::findDrawerPrinter() {
    for (PrinterRole role : {PrinterRole::cekmece, PrinterRole::fis}) {
        auto loading = loadPrinter(role);
        const std::optional<PrinterConfig> printer = co_await std::move(loading);
        if (!printer || !printer->isConfigured() || printer->transport == PrinterTransport::sistem) continue;
        std::unique_ptr<PrinterChannel> channel = printer->openChannel();
        if (!channel) continue;
        co_return DrawerPrinter{std::move(channel), printer->profile};
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<PrintOutcome>> PrinterService::openCashDrawer() {
    auto finding = findDrawerPrinter();
    // Owns the channel for as long as the job below refers to it.
    std::optional<DrawerPrinter> drawer = co_await std::move(finding);
    if (!drawer) co_return std::nullopt;
    PrinterJob job(deps_.bandSleeper);
    auto kicking = job.kickDrawer(*drawer->channel, drawer->profile);
    const PrintOutcome outcome = co_await std::move(kicking);
    co_return outcome;
}

// For example "Genişlik" becomes "Genislik". The final loop works on UTF-16 units, so an emoji
// outside the basic plane leaves two question marks. If ICU cannot build the transliterator, the
// text is kept as it is and each non-ASCII unit turns into '?'.
QByteArray ticketAscii(const QString& text) {
    // The printer's built-in code page is only safe for ASCII: other scripts are spelled in
    // Latin letters, and whatever is left over becomes '?'.
    static const std::unique_ptr<icu::Transliterator> toAscii = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        return U_FAILURE(status) ? nullptr : std::move(t);
    }();
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    if (toAscii) toAscii->transliterate(u);
    QByteArray out;
    const QString latin = QString::fromUtf16(reinterpret_cast<const char16_t*>(u.getBuffer()), u.length());
    for (const QChar c : latin) out += c.unicode() < 0x80 ? char(c.unicode()) : '?';
    return out;
}

QByteArray printTestTicket(const PrinterProfile& profile) {
    const QByteArray rule = QByteArray(32, '-') + '\n';
    // Label and value are converted together, so a translated value such as the cutter's is
    // spelled in ASCII as well.
    const auto line = [](const char* key, const QString& value) {
        return ticketAscii(translate(QString::fromLatin1(key)) + QStringLiteral(": ") + value) + '\n';
    };
    const char* cutterKey = profile.cutter == PrinterCutter::yok     ? "printing.cutter_none"
                            : profile.cutter == PrinterCutter::yarim ? "printing.cutter_partial"
                                                                     : "printing.cutter_full";
    // The bare initialise command: the receipt's init also sets the alignment.
    QByteArray out("\x1b\x40", 2);
    // Alignment 1 is meant for the two title lines only; it stays in force until it is set back to
    // 0 below.
    out += escPosAlign(1);
    out += "Quillworth\nTEST\n";
    out += escPosAlign(0);
    out += rule;
    out += line("printing.paper_width", QString::number(profile.paperWidth) + QStringLiteral(" mm"));
    out += line("printing.dots", QString::number(profile.dots));
    out += line("printing.cutter", translate(QString::fromLatin1(cutterKey)));
    out += rule;
    out += escPosTrailer(profile, false);
    return out;
}

// Writes the ticket directly instead of through PrinterJob::send(), as there is no raster and no
// status query. A config without a channel gives desteklenmiyor, where printReceipt() would return
// none.
QCoro::Task<PrintOutcome> PrinterService::printTest(PrinterConfig config) {
    std::unique_ptr<PrinterChannel> channel = config.openChannel();
    if (!channel) co_return PrintOutcome::desteklenmiyor;
    try {
        auto opening = channel->open();
        co_await std::move(opening);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PrinterService] test: bağlanılamadı: ") + errorText(e));
        co_return PrintOutcome::ulasilamadi;
    }
    // Kept until the channel is closed, so a failed write releases the connection before it is
    // reported.
    std::optional<QString> failure;
    try {
        auto writing = channel->write(printTestTicket(config.profile));
        co_await std::move(writing);
        auto flushing = channel->flush();
        co_await std::move(flushing);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    try {
        auto closing = channel->close();
        co_await std::move(closing);
    } catch (const std::exception&) {
        // The ticket went out or failed already; a close error changes neither.
    }
    if (failure) {
        debugLog(QStringLiteral("[PrinterService] test: yazılamadı: ") + *failure);
        co_return PrintOutcome::ulasilamadi;
    }
    co_return PrintOutcome::gonderildi;
}

// A pulse is raw bytes, so the system queue is refused before a channel is made. gonderildi means
// that the bytes went out, not that the drawer was seen to open.
QCoro::Task<PrintOutcome> PrinterService::testDrawer(PrinterConfig config) {
    if (config.transport == PrinterTransport::sistem) co_return PrintOutcome::desteklenmiyor;
    std::unique_ptr<PrinterChannel> channel = config.openChannel();
    if (!channel) co_return PrintOutcome::desteklenmiyor;
    PrinterJob job(deps_.bandSleeper);
    auto kicking = job.kickDrawer(*channel, config.profile);
    const PrintOutcome outcome = co_await std::move(kicking);
    co_return outcome;
}

}  // namespace qw
