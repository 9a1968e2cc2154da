#pragma once
// What the sales history of the counter is built from: today's summary, the
// filter bar and its chips, a document's row, the message shown instead of
// the list, the per-sale actions menu with the rules of which action a
// document's state allows, its money and notes blocks, and the read-only
// details sheet of one sale.
#include "core/enums.h"
#include "data/tables/job_payments_table.h"
#include "features/records/invoice.h"
#include "ui/painted_control.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;

namespace qw {

class AppText;

// ---------------------------------------------------------------- data

// One currency's part of today's counter sales.
struct PosCurrencyTotals {
    QString currencyCode;  // as the documents carry it; empty for the settings' currency
    QString currencySymbol;
    double total = 0;
    double cash = 0;
    double card = 0;
    double other = 0;  // every other method
    bool operator==(const PosCurrencyTotals&) const = default;
};

// Today's counter sales: how many, and the money of each currency sold in (amounts of two
// currencies are never added up), in the order each was first sold. Nothing when they cannot
// be computed.
struct PosDayTotals {
    qint64 count = 0;
    QList<PosCurrencyTotals> currencies;
    // No sale and no money in any currency.
    bool isEmpty() const;
    bool operator==(const PosDayTotals&) const = default;
};

// The bar's order (labelKey names each chip).
const QList<PosSaleFilter>& posSaleFilters();
// A tap on `tapped` while `current` is chosen: the chip, or none for the chosen one.
PosSaleFilter posFilterAfterTap(PosSaleFilter current, PosSaleFilter tapped);

// What a document has been paid, as the actions menu shows it.
struct PosSaleMoney {
    double paid = 0;
    double remaining = 0;
    std::vector<JobPaymentsTableData> payments;
    bool partial = false;
    bool hasPayments() const { return !payments.empty() || partial; }
};

// The money of a document from its confirmed amount paid and its rows.
PosSaleMoney posSaleMoneyOf(const Invoice& document, double paid, std::vector<JobPaymentsTableData> payments,
                            int decimals);

// The action ids the menu offers for a document, in the menu's order.
QStringList posSaleActionIds(const Invoice& document, const std::optional<PosSaleMoney>& money, bool providerPayments,
                             bool linkedInvoice);

struct PosSaleActionLook {
    QString labelKey;
    QString icon;
    QColor colour;
};
PosSaleActionLook posSaleActionLook(const QString& id, const Invoice& document);

// A payment row's label: the method, then " · SumUp" or " · " and the terminal's name.
QString paymentRowLabel(const JobPaymentsTableData& row);
// The text after a row that is not confirmed: pending, failed, refunded, or the status itself.
QString paymentStatusSuffix(const QString& status);
// The one positive rate of the lines; without any, the document's own rate above 0; else none.
std::optional<double> posCommonTaxRate(const Invoice& document);

// The chips at the end of a history row, in order, with the colour of each.
struct PosRowChip {
    enum class Kind { docType, refund, status };
    Kind kind;
    QString label;
    QColor colour;
};
QList<PosRowChip> posHistoryRowChips(const Invoice& document);
// The row's title: the number, and "  /  " and the client's name when the document has a client.
QString posHistoryRowTitle(const Invoice& document);
QColor posHistoryTotalColour(const Invoice& document);

// ---------------------------------------------------------------- pieces

// Today at a glance: count, total, and the cash / card / other parts; with sales in
// several currencies, each currency's total and each part in every currency it has.
class PosDaySummary : public QWidget {
    Q_OBJECT
public:
    explicit PosDaySummary(QWidget* parent = nullptr);
    void setTotals(std::optional<PosDayTotals> totals);
    QString headline() const;
    // "€42.00", or "€42.00  ·  $10.00" for two currencies.
    QString totalText() const;
    QString partsLine() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<PosDayTotals> totals_;
};

// A small tinted chip in a colour.
class PosFilterChip : public QWidget {
    Q_OBJECT
public:
    PosFilterChip(QString label, QColor colour, QWidget* parent = nullptr);
    QString label() const { return label_; }
    QColor colour() const { return colour_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString label_;
    QColor colour_;
};

// The document type chip, in cyan.
class PosDocTypeChip : public PosFilterChip {
    Q_OBJECT
public:
    explicit PosDocTypeChip(QString label, QWidget* parent = nullptr);
};

class PosCategoryChip;

// The six filters (chips of the counter's category look); a second tap on the chosen one clears it.
class PosHistoryFilterBar : public QWidget {
    Q_OBJECT
public:
    PosHistoryFilterBar(PosSaleFilter current, std::function<void(PosSaleFilter)> onChange, QWidget* parent = nullptr);
    void setCurrent(PosSaleFilter filter);
    PosSaleFilter current() const { return current_; }
    QList<PosCategoryChip*> chips() const { return chips_; }

private:
    PosSaleFilter current_;
    std::function<void(PosSaleFilter)> onChange_;
    QList<PosCategoryChip*> chips_;
};

// One document of the history; a tap opens its actions.
class PosHistoryRow : public QWidget {
    Q_OBJECT
public:
    PosHistoryRow(Invoice document, std::function<void()> onTap, QWidget* parent = nullptr);
    const Invoice& document() const { return document_; }
    QList<PosFilterChip*> chips() const { return chips_; }
    AppText* title() const { return title_; }
    AppText* total() const { return total_; }

private:
    Invoice document_;
    AppText* title_;
    AppText* total_;
    QList<PosFilterChip*> chips_;
};

// Centred icon and text instead of the list.
class DocumentHistoryMessage : public QWidget {
    Q_OBJECT
public:
    DocumentHistoryMessage(QString icon, QString message, QWidget* parent = nullptr);
};

// A bordered card that stacks its rows.
QWidget* posDetailsCard(const QList<QWidget*>& rows, QWidget* parent = nullptr);
// A label (with " · " and the suffix) and a bold value in a colour.
QWidget* posTotalsRow(const QString& label, const QString& value, const QColor& colour, const QString& suffix = {});

// The money of a sale: total, paid, balance, its payment rows.
class PosSaleTotalsBlock : public QWidget {
    Q_OBJECT
public:
    PosSaleTotalsBlock(const Invoice& document, const PosSaleMoney& money, QWidget* parent = nullptr);
    QStringList rowLabels() const { return labels_; }

private:
    QStringList labels_;
};

class PosSaleNotes : public QWidget {
    Q_OBJECT
public:
    PosSaleNotes(const QString& notes, QWidget* parent = nullptr);
};

// The menu of one sale: its money and notes, then the actions its state allows.
class PosSaleActionsMenu : public QWidget {
    Q_OBJECT
public:
    PosSaleActionsMenu(const Invoice& document, const std::optional<PosSaleMoney>& money, bool providerPayments,
                       bool linkedInvoice, std::function<void(QString)> chosen, QWidget* parent = nullptr);
    QStringList actionIds() const { return ids_; }
    PosSaleTotalsBlock* totals() const { return totals_; }

private:
    QStringList ids_;
    PosSaleTotalsBlock* totals_ = nullptr;
};
// The menu as a sheet; the chosen action id, or none when dismissed.
QCoro::Task<std::optional<QString>> showPosSaleActionsMenu(QWidget* context, Invoice document,
                                                           std::optional<PosSaleMoney> money, bool providerPayments,
                                                           bool linkedInvoice);

// One line of a sale: description, "quantity qty × price", line total.
class PosSaleLineRow : public QWidget {
    Q_OBJECT
public:
    PosSaleLineRow(const InvoiceLineItem& line, const InvoiceSettings& settings, QWidget* parent = nullptr);
    QString detailText() const { return detail_; }

private:
    QString detail_;
};

// Number and date, the lines, and the totals of one sale, read-only.
class PosSaleDetails : public QWidget {
    Q_OBJECT
public:
    explicit PosSaleDetails(const Invoice& document, QWidget* parent = nullptr);
    QStringList totalLabels() const { return labels_; }
    int lineRows() const { return lines_; }

private:
    QStringList labels_;
    int lines_ = 0;
};
QCoro::Task<void> showPosSaleDetails(QWidget* context, Invoice document);

}  // namespace qw
