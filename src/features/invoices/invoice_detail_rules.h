#pragma once
// What the document page offers and shows, as plain rules over loaded facts: the status
// labels and the editable statuses, the action menu and the action area, overdue and the
// open balance, the rest a mark-paid records, the refund hint of a blocked delete, the
// returnable quantities of a refund, units and the history texts.
#include "core/timestamps.h"
#include "features/records/invoice.h"
#include "sync/conflicts/conflict_field_table.h"  // isInvoiceEditable

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

// The translation key of a status: "invoices.status_<status>" for the known ones,
// "invoices.pending" for pending, "invoices.status_draft" for anything else.
QString invoiceStatusLabel(const QString& status);

// The facts the menu and the action area depend on.
struct InvoiceDetailFacts {
    QString status;  // as stored; "draft" when none is loaded
    bool creditNote = false;
    bool counterSale = false;
    bool referencedByCreditNote = false;
    bool fullyRefunded = false;
    bool hasClientEmail = false;
    bool hasJob = false;              // the job shown (own or, for a credit note, its source's)
    bool hasCounterSaleLink = false;  // counter sale with a search number and no own job
};

// The menu's keys in order: preview, send, edit, cancel, revert, refund, undo_refund, delete.
QStringList invoiceDetailMenu(const InvoiceDetailFacts& facts);

enum class InvoiceActionArea { markSentAndPaid, markPaid, jobLink, counterSaleLink, revertToDraft, none };
InvoiceActionArea invoiceActionArea(const InvoiceDetailFacts& facts);
// The height of the action buttons' area after a measure of the room beside it: `gap` (from
// the area's top down to the information card's bottom) when it exceeds the area's own height
// by more than 4 px, else none; a new height within 1 px of `current` keeps `current`.
std::optional<double> stretchedActionHeight(double gap, double naturalHeight, std::optional<double> current);

// Overdue on the page: due before `now` and not paid, cancelled or refunded (a refunded
// document is settled by its credit notes).
bool showsOverdue(const Invoice& document, const Instant& now);
// Not paid, something paid, and the total above it by more than half a unit.
bool hasOpenBalance(const QString& status, double paid, double total, int decimals);
// What is left to record when a document is marked paid: nothing unless something was paid,
// else total - paid rounded, when above half a unit.
double documentRestFrom(double total, double paid, int decimals);

// The refund hint a blocked delete adds: counter sale, job, or plain document.
QString deleteViaRefundHint(bool counterSale, bool hasJob);

// Of `chosen` (line id -> whole quantity), what may still come back given `returned`,
// spread over the lines of an id in order so that each line gives at most its own rest.
QMap<QString, qint64> returnableQuantities(const QMap<QString, qint64>& chosen, const QList<InvoiceLineItem>& lines,
                                           const QMap<QString, qint64>& returned);
// Whether returned plus chosen cover every line (spent over an id's lines in order).
bool refundSelectionCoversAllLines(const QMap<QString, qint64>& chosen, const QList<InvoiceLineItem>& lines,
                                   const QMap<QString, qint64>& returned);

// A unit code as a line shows it: configured label, built-in name, else the code. Given the
// line's quantity, a built-in name takes that quantity's plural form.
QString unitLabel(const QString& code, const std::optional<InvoiceSettings>& settings,
                  std::optional<double> quantity = std::nullopt);
// The unit's name in the app language; given a quantity, in its plural form.
QString unitDisplayName(const UnitConfig& unit, std::optional<double> quantity = std::nullopt);

// The history texts of a document: a note (translation key, JSON key with arguments, the
// fields-updated form, or plain text) and one changed value.
QString invoiceHistoryNoteText(const std::optional<QString>& note);
QString invoiceHistoryValueText(const QString& field, const QString& value);

}  // namespace qw

namespace qw {

// Whether the archived and the current copy of a document differ in their paid state: an
// issued invoice (not a quote or credit note) whose frozen and current status disagree on paid.
bool paidStateChanges(const Json& documentMap);

}  // namespace qw
