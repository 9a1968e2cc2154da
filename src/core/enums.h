#pragma once
// The closed sets of choices the records, the database and the foundation use,
// and sets whose owner is not built yet (move one next to its owner when it is).
// Only a few carry stored values (below).
#include "core/enum_names.h"

// GNU dialects predefine `linux`; it is a member name here (UpdatePlatform).
#ifdef linux
#undef linux
#endif

namespace qw {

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
QW_ENUM(TodoSort, recent, nameAz, nameZa, priorityHigh)
QW_ENUM(VaultSort, nameAz, nameZa, recent)
QW_ENUM(VehicleSort, nameAz, nameZa, recent)

// Screen framework.
QW_ENUM_NAMED(BolgeTuru, "QWBolgeTuru", ekran, menu)
QW_ENUM_NAMED(EscIsi, "_EscIsi", geri, kapat, kutudanCik, yok)

// TV signage.
QW_ENUM(ShopStatusType, open, closed, onService)
QW_ENUM(TvSlideType, product, campaign, service, qr, statusMessage, jobExample, customMessage, productGrid, vibe)

// Vehicle key knowledge base.
QW_ENUM(KeyType, remote, remoteKey, smartKey, transponderKey, slotKey, mechanicalKey, resistorKey, keyIr, transponderIr)
QW_ENUM(JobMethod, eeprom, obd)

// Refunds and updates.
QW_ENUM(RefundEligibility, alreadyRefunded, notPayable, posOrigin, posConverted, job, jobNotCompleted, documentOnly)
QW_ENUM(UpdatePlatform, linux)

// Card terminal.
QW_ENUM(ZvtSonucTuru, basarili, reddedildi, teknik, iptal, paraBirimi)
QW_ENUM(ZvtAraDurum, bekleniyor, kartBekleniyor, kartCikar, onayBekleniyor, pinPad, sorun, limitYetersiz, reddedildi)
QW_ENUM(ZvtHataTuru, baglanamadi, baglantiKesildi, protokol, reddedildi, zamanAsimi)

QW_ENUM(PhotoCompressStatus, decodeFailed, tooLarge)
QW_ENUM(TaxMode, exclusive, inclusive)

// Record kinds, calendar views and quick formats.
QW_ENUM(KayitTuru, client, job, vehicle, property)
QW_ENUM_NAMED(CalendarView, "_CalendarView", day, week, month)
QW_ENUM(HizliBicim, adet, para, yuzde)

// Photo cut-out.
QW_ENUM_NAMED(Zemin, "_Zemin", dama, beyaz, siyah)
QW_ENUM_NAMED(Arac, "_Arac", sil, getir, akilliSil, akilliGetir)
QW_ENUM_NAMED(SamDurum, "_SamDurum", yok, hazirlaniyor, hazir, bekliyor)

// Payments.
QW_ENUM(PaymentMethod, cash, card, transfer)
QW_ENUM(PaymentStatus, pending, confirmed, failed, refunded)
QW_ENUM(AyrikKarar, geriBagla, sonraTekrarSor, birDahaSorma)
QW_ENUM(SaglayiciTuru, yok, terminal, sumup)
QW_ENUM(PaymentOutcomeAction, retry, confirmedBySumUp, recordedManually, createInvoice, markReceivedAnyway,
        paymentLinkSent)
QW_ENUM(OutcomeRow, retry, disputeExpander, markReceivedAnyway, fixLinkCode)
QW_ENUM(PosOutcomeApplied, finalized, partial, stillOpen, linkSaved, retry, dropped)

// Global search, quick add and the command overlay.
QW_ENUM(QuickFlowEntity, client, vehicle, property, job)
QW_ENUM_NAMED(AssetKind, "_AssetKind", vehicle, property)
QW_ENUM(SparkModule, client, job, invoice, vehicle, property, inventory, expense, inbound, vault, todo)
// The kind of record a task links to, and a search target's kind.
QW_ENUM(TodoLinkType, client, job, invoice, vehicle, property, inventory, expense, inbound, vault, todo)
QW_ENUM(SparkKind, kayit, ayar, hesap, dahaFazla, komut)
QW_ENUM_NAMED(Tur, "_Tur", sayi, islec, solParantez)
QW_ENUM(VkFieldType, text, textList, tokenList, keyList, enumToken, catalogText, catalogTextList, intNum, boolean, tri,
        freqList)

// ---- Stored values ----------------------------------------------------

// PaymentMethod is stored as "CASH", "CARD", "TRANSFER".
QString storedValue(PaymentMethod method);
// A stored method in any letter case -> method; nothing for a missing or any other text.
std::optional<PaymentMethod> paymentMethodFromCode(const std::optional<QString>& code);

// PaymentStatus is stored as its lower-case word.
QString storedValue(PaymentStatus status);
// The exact stored word (case-sensitive) -> status; nothing for any other text,
// such as "Confirmed" or the old "detached".
std::optional<PaymentStatus> paymentStatusFromCode(const QString& code);

// TaxMode is stored by member name ("exclusive", "inclusive").
QString storedValue(TaxMode mode);
std::optional<TaxMode> taxModeFromStored(const QString& stored);

// Translation key of a point-of-sale filter chip.
QString labelKey(PosSaleFilter filter);

}  // namespace qw
