#pragma once
// The closed sets of choices shared across the program. Every enumeration
// prints as "TypeName.member"; only a few carry stored values (below).
#include <QDebug>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// GNU dialects predefine `linux`; it is a member name here (UpdatePlatform).
#ifdef linux
#undef linux
#endif

namespace qw {

// Filled in for each enumeration by QW_ENUM.
template <typename E> struct EnumInfo;

template <typename E>
concept QwEnum = requires {
    { EnumInfo<E>::typeName } -> std::convertible_to<const char*>;
    { EnumInfo<E>::memberList } -> std::convertible_to<const char*>;
};

namespace enum_detail {
// "a, b, c" -> {"a", "b", "c"}
QStringList splitMembers(const char* list);
}  // namespace enum_detail

// Member names in declaration order.
template <QwEnum E> const QStringList& memberNames() {
    static const QStringList names = enum_detail::splitMembers(EnumInfo<E>::memberList);
    return names;
}

template <QwEnum E> QString enumTypeName() { return QString::fromUtf8(EnumInfo<E>::typeName); }

// Position of the member in declaration order.
template <QwEnum E> int enumIndex(E value) { return static_cast<int>(value); }

template <QwEnum E> QString memberName(E value) {
    const auto& names = memberNames<E>();
    const int i = enumIndex(value);
    return i >= 0 && i < names.size() ? names.at(i) : QString::number(i);
}

// Printable form used in logs and diagnostics: "TypeName.member".
template <QwEnum E> QString toString(E value) { return enumTypeName<E>() + QLatin1Char('.') + memberName(value); }

template <QwEnum E> std::vector<E> enumValues() {
    std::vector<E> out;
    const auto n = memberNames<E>().size();
    out.reserve(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) out.push_back(static_cast<E>(i));
    return out;
}

// Exact member name -> value; nothing for any other text.
template <QwEnum E> std::optional<E> enumFromName(const QString& name) {
    const int i = static_cast<int>(memberNames<E>().indexOf(name));
    if (i < 0) return std::nullopt;
    return static_cast<E>(i);
}

template <QwEnum E> QDebug operator<<(QDebug dbg, E value) {
    QDebugStateSaver saver(dbg);
    dbg.noquote() << toString(value);
    return dbg;
}

// PrintName is the type name as printed (some types print with a leading
// underscore, which C++ reserves, so their C++ name drops it).
#define QW_ENUM_NAMED(Type, PrintName, ...)                                                                            \
    enum class Type { __VA_ARGS__ };                                                                                   \
    template <> struct EnumInfo<Type> {                                                                                \
        static constexpr const char* typeName = PrintName;                                                             \
        static constexpr const char* memberList = #__VA_ARGS__;                                                        \
    };
#define QW_ENUM(Type, ...) QW_ENUM_NAMED(Type, #Type, __VA_ARGS__)

// List-query sort columns.
QW_ENUM(ClientSortColumn, name, updatedAt, totalRevenue, totalJobs)
QW_ENUM(ExpenseSortColumn, title, date, amount)
QW_ENUM(InboundSortColumn, updatedAt)
QW_ENUM(InventorySortColumn, name, price, updatedAt, usageCount)
QW_ENUM(InvoiceSortColumn, clientName, invoiceDate, total)
QW_ENUM(JobSortColumn, title, scheduledDate, price)
QW_ENUM(PropertySortColumn, name, updatedAt)
QW_ENUM(TodoSortColumn, task, priority, createdAt, completedAt)
QW_ENUM(VaultSortColumn, title, updatedAt)
QW_ENUM(VehicleSortColumn, make, updatedAt)

// Filter chips of the point-of-sale history, in the order shown.
QW_ENUM(PosSaleFilter, none, pending, unpaid, refund, cash, card)

// Sync and connectivity.
QW_ENUM(CakismaAlanTuru, metin, sayi, para, anahtar, dosya, dosyaListesi, telefonListesi, gizli)
QW_ENUM(ConnectivityState, online, limited, offline)
QW_ENUM(SyncStatus, idle, syncing, error, offline, limited)

// Sort choices of the lists.
QW_ENUM(ClientSort, nameAz, nameZa, recent, revenueHigh, jobsHigh)
QW_ENUM(ExpenseSort, nameAz, nameZa, recent, amountHigh)
QW_ENUM(InboundSort, recent)
QW_ENUM(InventorySort, nameAz, nameZa, recent, mostUsed, priceLowHigh, priceHighLow)
QW_ENUM(InvoiceSort, recent, nameAz, nameZa, amountHigh)
QW_ENUM(PosSaleSort, recent, oldest, amountHigh)
QW_ENUM(NumaraSecimDurumu, bekliyor, gonderildi, olmadi, yenidenSor)
QW_ENUM(JobSort, nameAz, nameZa, recent, priceHigh)
QW_ENUM(PropertySort, nameAz, nameZa, recent)
QW_ENUM(CiroKaynagi, is, kasa, belge)
QW_ENUM(TodoSort, recent, nameAz, nameZa, priorityHigh)
QW_ENUM(VaultSort, nameAz, nameZa, recent)
QW_ENUM(VehicleSort, nameAz, nameZa, recent)

// Screen framework and calendar.
QW_ENUM(BolgeTuru, ekran, menu)
QW_ENUM_NAMED(EscIsi, "_EscIsi", geri, kapat, kutudanCik, yok)
QW_ENUM(CalendarEventType, job, todo, invoiceDue, expense, inboundExpected, recurringExpenseFuture)

// TV signage.
QW_ENUM(ShopStatusType, open, closed, onService)
QW_ENUM(TvSlideType, product, productGrid, campaign, service, qr, statusMessage, customMessage, jobExample, vibe)

// Vehicle key knowledge base.
QW_ENUM(KeyType, remote, remoteKey, smartKey, transponderKey, slotKey, mechanicalKey, resistorKey, keyIr, transponderIr)
QW_ENUM(JobMethod, eeprom, obd)

// Shell, notifications, printing, updates.
QW_ENUM(BildirimIzni, verildi)
QW_ENUM(NotificationType, invoiceOverdue, invoiceDueSoon, lowStock, formSubmission, calendarJobReminder,
        calendarTodoReminder, calendarInvoiceReminder, calendarExpenseReminder, calendarInboundReminder, adminFeedback,
        adminSuggestion, feedbackReply, test)
QW_ENUM(PrintOutcome, basildi, kagitAzaldi, gonderildi, kagitYok, ulasilamadi, desteklenmiyor)
QW_ENUM(PrinterRole, cekmece, fis, belge, etiket)
QW_ENUM(PrinterTransport, ag, ble, usb, sistem)
QW_ENUM(PrinterCutter, yok, yarim, tam)
QW_ENUM(AutoUpdateStatus, idle, downloading, ready, applying, failed)
QW_ENUM(FileExportResult, saved, cancelled, failed)
QW_ENUM(RefundEligibility, alreadyRefunded, notPayable, posOrigin, posConverted, job, jobNotCompleted, documentOnly)
QW_ENUM(UpdatePlatform, linux)

// Card terminal.
QW_ENUM(TerminalYuzey, isEkrani, pos)
QW_ENUM(TerminalProtocol, zvt)
QW_ENUM(ZvtSonucTuru, basarili, reddedildi, teknik, iptal, paraBirimi)
QW_ENUM(ZvtFieldKind, sabit, llvar, lllvar, tlv)
QW_ENUM(ZvtAraDurum, bekleniyor, kartBekleniyor, kartCikar, onayBekleniyor, pinPad, sorun)
QW_ENUM(ZvtHataTuru, baglanamadi, baglantiKesildi, protokol, reddedildi, zamanAsimi)

QW_ENUM(PhotoCompressStatus, decodeFailed, tooLarge)
QW_ENUM(TaxMode, exclusive, inclusive)

// Common UI components.
QW_ENUM(ButtonVariant, primary, secondary, danger, success, ghost, outline)
QW_ENUM(ButtonSize, small, medium, large)
QW_ENUM(ToastType, success, error, warning, info)
QW_ENUM(InfoSheetKind, productCost, expenseSwitches, createExpense)
QW_ENUM(KayitTuru, client, job, vehicle, property)
QW_ENUM_NAMED(CalendarView, "_CalendarView", day, week, month)
QW_ENUM(HizliBicim, adet, para, yuzde)

// Photo cut-out.
QW_ENUM_NAMED(Zemin, "_Zemin", dama, beyaz, siyah)
QW_ENUM_NAMED(Arac, "_Arac", sil, getir, akilliSil, akilliGetir)
QW_ENUM_NAMED(SamDurum, "_SamDurum", yok, hazirlaniyor, hazir, bekliyor)
QW_ENUM(PrinterKind, dymo, niimbot)
QW_ENUM(EraserBrush, erase, restore)

// Jobs and onboarding.
QW_ENUM(JobBlockReason, refunded, hasInvoice, hasPayment, cancelled, invalidTransition, notApplicable)
QW_ENUM(JobDeleteGate, proceed, blocked, cancelled)
QW_ENUM(TurSecim, bitir, altEkran, sonraki)

// Payments.
QW_ENUM(PaymentMethod, cash, card, transfer)
QW_ENUM(PaymentStatus, pending, confirmed, failed, refunded)
QW_ENUM(PaymentBlockReason, invalidAmount, notConnected, currencyMismatch, disabledRemotely, appNotInstalled,
        unsupportedPlatform)
QW_ENUM(PaymentResult, success, failed, cancelled, unknown)
QW_ENUM(AyrikKarar, geriBagla, sonraTekrarSor, birDahaSorma)
QW_ENUM(PaymentOrigin, job, quick, pos)
QW_ENUM(InvoiceBlockKind, partial, exceedsCollected)
QW_ENUM(SettlementAction, confirm, fail, keepPending, refunded)
QW_ENUM(UnlockSonrasi, durumDegisir, isKalir, isSilinir)
QW_ENUM(SaglayiciTuru, yok, sumup, terminal)
QW_ENUM(PaymentOutcomeAction, confirmedBySumUp, recordedManually, paymentLinkSent, markReceivedAnyway, createInvoice,
        retry)
QW_ENUM(OutcomeRow, retry, disputeExpander, markReceivedAnyway, fixLinkCode)
QW_ENUM(PosOutcomeApplied, finalized, partial, stillOpen, linkSaved, retry, dropped)

// Global search, quick add and the command overlay.
QW_ENUM(QuickFlowEntity, client, vehicle, property, job)
QW_ENUM_NAMED(AssetKind, "_AssetKind", vehicle, property)
QW_ENUM(SparkModule, client, job, invoice, vehicle, property, inventory, expense, inbound, vault, todo)
QW_ENUM(SparkKind, kayit, ayar, hesap, dahaFazla, komut)
QW_ENUM_NAMED(Tur, "_Tur", sayi, islec, solParantez)
QW_ENUM(VkFieldType, text, textList, tokenList, keyList, enumToken, catalogText, catalogTextList, intNum, boolean, tri,
        freqList)

// ---- Stored values ----------------------------------------------------

// PaymentMethod is stored as "CASH", "CARD", "TRANSFER".
QString storedValue(PaymentMethod method);
// Exact stored text -> method; nothing for any other text (the reader decides).
std::optional<PaymentMethod> paymentMethodFromStored(const QString& stored);

// PaymentStatus is stored as its lower-case word.
QString storedValue(PaymentStatus status);
std::optional<PaymentStatus> paymentStatusFromStored(const QString& stored);

// TaxMode is stored by member name ("exclusive", "inclusive").
QString storedValue(TaxMode mode);
std::optional<TaxMode> taxModeFromStored(const QString& stored);

// Explanatory sheets: a key letter names their translation keys.
QString keyLetter(InfoSheetKind kind);
QString iconName(InfoSheetKind kind);
int pageCount(InfoSheetKind kind);
QString titleKey(InfoSheetKind kind);     // "info_sheets.<letter>_title"
QString subtitleKey(InfoSheetKind kind);  // "info_sheets.<letter>_subtitle"
// page counts from 1
QString pageTitleKey(InfoSheetKind kind, int page);  // "info_sheets.<letter><page>_title"
QString pageBodyKey(InfoSheetKind kind, int page);   // "info_sheets.<letter><page>_body"
std::optional<InfoSheetKind> infoSheetKindFromLetter(const QString& letter);

// Translation key of a point-of-sale filter chip.
QString labelKey(PosSaleFilter filter);

}  // namespace qw
