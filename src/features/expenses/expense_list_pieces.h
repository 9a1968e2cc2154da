#pragma once
// The pieces of the expenses list screen: the filter a screen state gives,
// the current month's range, the tile of one expense, the category chips with
// the unpaid-only toggle, the totals bar over the listed rows and the banner of
// the next recurring payment that falls due.
#include "core/invoice_settings.h"
#include "features/expenses/expense_repo.h"
#include "features/expenses/recurring_expenses.h"
#include "features/records/expense.h"
#include "ui/painted_control.h"

#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QVariantAnimation;

namespace qw {

class AppButton;
class AppText;
class MarqueeText;
class SurfaceCard;

// From the first day of the month of `now` at 00:00 to its last day at
// 23:59:59.999, local time.
std::pair<Instant, Instant> monthRangeOf(const Instant& now);
// 23:59:59.999 of the local day of `day`.
Instant lastMomentOfDay(const QDate& day);

// One expense on the list: the category's icon tile, the title with the paid
// pill, the vendor line, the amount as a cost, and a panel with the category,
// the recurring pill and the date.
class ExpenseTile : public QWidget {
    Q_OBJECT
public:
    ExpenseTile(Expense expense, const InvoiceSettings& settings, std::function<void()> onTap,
                std::function<void()> onLongPress, QWidget* parent = nullptr);
    const Expense& expense() const { return expense_; }
    MarqueeText* titleText() const { return title_; }
    AppText* amountText() const { return amount_; }
    // The texts of the pills in their order (paid state, category, recurring).
    QStringList pillTexts() const { return pills_; }
    // The vendor line; null for an expense without a vendor.
    QWidget* vendorLine() const { return vendor_; }
    AppText* dateText() const { return date_; }
    SurfaceCard* card() const { return card_; }

private:
    void restyle();
    Expense expense_;
    SurfaceCard* card_;
    MarqueeText* title_;
    AppText* amount_;
    QWidget* vendor_ = nullptr;
    AppText* date_;
    QStringList pills_;
};

// A filter chip: its label (and icon) in the accent tint while selected,
// neutral otherwise; colours blend over 200 ms.
class ExpenseFilterChip : public PaintedControl {
    Q_OBJECT
public:
    ExpenseFilterChip(QString label, const ColorRole& accent, bool selected, std::function<void()> onTap,
                      QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QString label() const { return label_.text; }
    // An icon before the label, one for each state.
    void setIcons(QString selectedIcon, QString restIcon);
    // A bold label while selected.
    void setBoldWhenSelected(bool on) { boldWhenSelected_ = on; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    TextBlock label_;
    const ColorRole* accent_;
    bool selected_;
    bool boldWhenSelected_ = false;
    QString selectedIcon_, restIcon_;
    double shown_;  // 0 at rest, 1 selected
    QVariantAnimation* blend_;
};

// The header's AI scan button: a primary pill with a gradient to 80 % of its colour, a
// scanner icon and "expenses.ai_scan_button", both white.
class ReceiptScanPill : public PaintedControl {
    Q_OBJECT
public:
    explicit ReceiptScanPill(std::function<void()> onTap, int height, QWidget* parent = nullptr);
    QString label() const { return label_.text; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    QColor rippleColor() const override;

private:
    TextBlock label_;
    int height_;
};

// "All", the 15 categories and the unpaid-only toggle in one scrolling row.
class ExpenseCategoryChips : public QWidget {
    Q_OBJECT
public:
    ExpenseCategoryChips(std::function<void(std::optional<QString>)> onCategory, std::function<void()> onUnpaid,
                         QWidget* parent = nullptr);
    void setState(const std::optional<QString>& category, bool unpaidOnly);
    // "All" first, then the categories in their order.
    const QList<ExpenseFilterChip*>& categoryChips() const { return chips_; }
    ExpenseFilterChip* unpaidChip() const { return unpaid_; }

private:
    QList<ExpenseFilterChip*> chips_;
    ExpenseFilterChip* unpaid_;
};

// The four figures of the listed rows in one row: the counted total, the
// unpaid count, the stock purchases and the number of rows. Each keeps its
// last value while a new filter loads; nothing shows while the count is 0,
// and the bar grows and shrinks over 720 ms.
class ExpenseTotalsBar : public QWidget {
    Q_OBJECT
public:
    struct Figures {
        qint64 count = 0;
        qint64 unpaid = 0;
        double purchases = 0;
        double total = 0;
        bool operator==(const Figures&) const = default;
    };
    explicit ExpenseTotalsBar(ExpenseRepo repo, std::function<InvoiceSettings()> settings = {},
                              QWidget* parent = nullptr);
    void setFilter(const ExpenseListFilter& filter);
    const Figures& figures() const { return figures_; }
    // 0 hidden ... 1 fully open.
    double openness() const { return open_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    ExpenseRepo repo_;
    std::function<InvoiceSettings()> settings_;
    std::optional<ExpenseListFilter> filter_;
    ListStream<qint64> count_, unpaid_;
    ListStream<double> purchases_, total_;
    Figures figures_;
    QWidget* row_;
    QHBoxLayout* rowLayout_;
    double open_ = 0;
    QVariantAnimation* grow_;
};

// The first upcoming payment of the recurring series: its title, category,
// description, due date with the days left, the create button (busy while the
// payment is made) and "+n" for the further ones.
class RecurringPaymentBanner : public QWidget {
    Q_OBJECT
public:
    RecurringPaymentBanner(std::function<void(const RecurringReminder&)> onCreate, QWidget* parent = nullptr);
    void setReminders(QList<RecurringReminder> reminders, const QSet<QString>& busy);
    const QList<RecurringReminder>& reminders() const { return reminders_; }
    AppButton* createButton() const { return create_; }

private:
    void rebuild();
    std::function<void(const RecurringReminder&)> onCreate_;
    QList<RecurringReminder> reminders_;
    QSet<QString> busy_;
    QWidget* content_ = nullptr;
    AppButton* create_ = nullptr;
};

}  // namespace qw
