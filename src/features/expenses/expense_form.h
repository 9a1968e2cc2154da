#pragma once
// The rules of the expense form that need no screen: the checks of its
// fields, the tax-deductible share, the names of its uploads, the value map a
// save writes, what a receipt scan or an inbound order fills in, and the
// change note of an edit.
#include "core/json_fwd.h"
#include "core/timestamps.h"
#include "features/forms/form_helpers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace qw {

namespace ExpenseFormLimits {
// A picked photo up to this many bytes goes to the compressor.
constexpr qint64 maxPhotoBytes = 62'914'560;  // 60 MiB
// A picked PDF up to this many bytes is attached.
constexpr qint64 maxPdfBytes = 10 * 1'048'576;
}  // namespace ExpenseFormLimits

// What a receipt scan read off a receipt.
struct ReceiptScanResult {
    QString title;
    double amount = 0;
    QString category;
    QString vendor;
    std::optional<QDate> date;
    std::optional<QTime> timeOfDay;
    bool isTaxDeductible = false;
    double taxAmount = 0;
    double taxPercentage = 0;
    QString notes;

    // The scan reply object (read with the scan service). Texts must be text or null, numbers
    // numbers or null, the flag a boolean or null: any other type throws. An unreadable date
    // gives none; "HH:mm" gives the time (parts that are no number as 0), a text without ":" none.
    static ReceiptScanResult fromJson(const Json& object);
};

// What an inbound order hands to a new expense.
struct InboundExpensePrefill {
    QString orderId;
    QString title;
    QString vendor;
    double amount = 0;
    double taxAmount = 0;
    double taxPercentage = 0;
    std::optional<QDate> date;
};

// What the form opens with: nothing (a new expense), an expense to edit, a
// receipt scan with its files, or an inbound order.
struct ExpenseFormArgs {
    std::optional<QString> expenseId;
    std::optional<ReceiptScanResult> scan;
    std::optional<QByteArray> scanImage;
    std::optional<QByteArray> scanPdf;
    std::optional<InboundExpensePrefill> inbound;
};

// The failure text (a translation key) of the amount field; none when it reads above 0.
std::optional<QString> expenseAmountError(const QString& text);
// The failure text of the tax percentage field; none for 0 to 100.
std::optional<QString> expensePercentError(const QString& text);

// The tax contained in the amount at the percentage, to the places; the explicit
// amount instead while both texts are still the ones it was taken with.
double expenseDeductibleAmount(const QString& amountText, const QString& percentText, int places,
                               const DeductibleAmount& explicitAmount);

// "expense_img_<ms>_<index>__<slug of the title, or expense>[-copy].jpg", or
// "expense_pdf_…pdf" for a PDF.
QString expenseUploadFileName(bool pdf, qint64 timeMs, int index, const QString& title, int copy);

// What the form holds when it saves.
struct ExpenseFormValues {
    QString title;
    double amount = 0;
    QString category;
    QString vendor;
    QString description;
    Instant date;  // local: the chosen day at the chosen time
    bool recurring = false;
    QString frequency;
    bool taxDeductible = false;
    bool excludeFromReports = false;
    std::optional<QString> linkedOrderId;
    double percent = 0;
    double deductible = 0;
    QStringList photos;
    QStringList pdfs;
    QString customCategory;
};
// The value map of a save in the order the change note follows: texts trimmed,
// no frequency unless recurring, no tax figures unless tax deductible, the
// custom name only for "expenses.cat_other", the linked order only when set.
Json expenseFormMap(const ExpenseFormValues& values);

// The fields a receipt scan or an inbound order fills in (unset: left as it is).
struct ExpenseFormPrefill {
    std::optional<QString> title, vendor, description, amountText, category, percentText;
    std::optional<QDate> date;
    std::optional<QTime> time;
    std::optional<bool> taxDeductible, excludeFromReports;
    std::optional<double> deductible;
    std::optional<QString> linkedOrderId;
};
// A scan's values; its category only when it is one a scan may set.
ExpenseFormPrefill prefillFromScan(const ReceiptScanResult& scan, const InvoiceSettings& settings);
// An order's title, vendor and date; with an amount above 0 also the amount as
// a stock purchase, and its tax when there is some.
ExpenseFormPrefill prefillFromInboundOrder(const InboundExpensePrefill& order, const InvoiceSettings& settings);

// The note of an "updated" entry: the changed fields of the value map against
// the stored expense's backend map, money and rates as the user reads them,
// the date only when the instant moved (with its time when the day stayed),
// the lines joined by the two characters backslash and n; none without a change.
std::optional<QString> expenseUpdateNote(const Json& before, const Json& map);

}  // namespace qw
