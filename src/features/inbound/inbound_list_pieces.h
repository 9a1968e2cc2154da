#pragma once
// The pieces of the inbound orders list: an order's tile, the banner counting the matching and
// the overdue orders, and the toolbar's overdue switch and grid/list toggle.
#include "core/invoice_settings.h"
#include "data/queries/list_stream.h"
#include "features/inbound/inbound_repo.h"
#include "features/records/inbound_order.h"
#include "ui/on_off_control.h"
#include "ui/painted_control.h"

#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace qw {

class AppText;
class MarqueeText;
class StatusPill;

// One order: status tile, "#" and number, status pill, supplier, and the item count with the
// total in the document money format.
class InboundOrderTile : public QWidget {
    Q_OBJECT
public:
    InboundOrderTile(InboundOrder order, const InvoiceSettings& settings, std::function<void()> onTap,
                     std::function<void()> onLongPress = {}, QWidget* parent = nullptr);
    const InboundOrder& order() const { return order_; }
    QString titleText() const;
    QString supplierText() const;
    QString itemsText() const;

private:
    InboundOrder order_;
    AppText* items_;
    AppText* total_;
    StatusPill* pill_;
    MarqueeText* title_;
    MarqueeText* supplier_;
};

// The text of the banner: "<total>: N" and, with overdue orders, the overdue line.
QString inboundTotalsText(qint64 total);
QString inboundOverdueText(qint64 overdue);

// The number of matching orders and of the overdue ones among them. The last value of each
// stays while a new filter's streams load; it appears once both have answered with orders
// present (and stays ready), and takes no room while there are none.
class InboundOrdersTotalsBanner : public QWidget {
    Q_OBJECT
public:
    using CountStreams = std::function<ListStream<qint64>(const InboundOrderFilter&)>;
    InboundOrdersTotalsBanner(CountStreams total, CountStreams overdue, QWidget* parent = nullptr);

    void setFilter(const InboundOrderFilter& filter);
    bool ready() const { return ready_; }
    // Shown: ready with orders; what it says.
    bool showing() const { return ready_ && total_ > 0; }
    qint64 total() const { return total_; }
    qint64 overdue() const { return overdue_; }
    QString totalText() const;
    QString overdueText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void changed();
    int naturalHeight() const;
    CountStreams totalStream_, overdueStream_;
    ListStream<qint64> totalFeed_, overdueFeed_;
    std::optional<InboundOrderFilter> filter_;
    qint64 total_ = 0, overdue_ = 0;
    bool totalSeen_ = false, overdueSeen_ = false;
    bool ready_ = false;
    AppText* totalLabel_;
    AppText* overdueLabel_;
    double progress_ = 0.0;
    QVariantAnimation* animation_;
};

// The toolbar's overdue-only switch: a clock and "Overdue", red while on.
class InboundOverdueSwitch : public OnOffControl {
    Q_OBJECT
public:
    InboundOverdueSwitch(bool on, std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    TextBlock label_;
};

// Grid and list side by side in one bordered box; the one shown is marked.
class InboundViewToggle : public QWidget {
    Q_OBJECT
public:
    InboundViewToggle(bool grid, std::function<void(bool grid)> onChoose, QWidget* parent = nullptr);
    void setGrid(bool grid);
    bool grid() const { return grid_; }
    PaintedControl* gridButton() const { return gridButton_; }
    PaintedControl* listButton() const { return listButton_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool grid_;
    PaintedControl* gridButton_;
    PaintedControl* listButton_;
};

}  // namespace qw
