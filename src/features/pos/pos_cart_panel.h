#pragma once
// The cart beside the counter's product grid: the header actions (park,
// parked sales, clear), one row per line with its step buttons, tax chip,
// price and delete, the totals and the complete-sale button. It keeps no
// state of its own: it redraws from every new cart and changes the cart only
// through the cart store.
#include "features/pos/pos_cart.h"
#include "ui/painted_control.h"
#include "ui/style/palette.h"

#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace qw {

class AppButton;
class AppText;
class RollingNumber;
class PosCartStore;

// A pill of a colour at 10 % with an icon and a label in that colour.
class PosHistoryAction : public PaintedControl {
    Q_OBJECT
public:
    PosHistoryAction(QString icon, QString label, const ColorRole& color, std::function<void()> onTap,
                     QWidget* parent = nullptr);
    QString label() const { return label_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString icon_;
    QString label_;
    const ColorRole& color_;
};

// A square step button: scales down while pressed; without on-tap it is greyed.
class PosStepButton : public PaintedControl {
    Q_OBJECT
public:
    PosStepButton(QString icon, bool large, std::function<void()> onTap, std::function<void()> onLongPress,
                  QWidget* parent = nullptr);
    bool enabledStep() const { return enabledStep_; }
    double pressScale() const { return scale_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void animateTo(double scale);
    QString icon_;
    bool large_;
    bool enabledStep_;
    std::function<void()> onLongPress_;
    QTimer* longPress_;
    bool longFired_ = false;
    QVariantAnimation* anim_;
    double scale_ = 1;
};

class PosLineTaxChip : public PaintedControl {
    Q_OBJECT
public:
    PosLineTaxChip(double rate, bool large, std::function<void()> onTap, QWidget* parent = nullptr);
    QString text() const;
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    double rate_;
    bool large_;
};

// A red-tinted square with the delete icon.
class PosLineDeleteButton : public PaintedControl {
    Q_OBJECT
public:
    PosLineDeleteButton(bool large, std::function<void()> onRemove, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    bool large_;
};

struct PosCartLineActions {
    std::function<void()> onIncrement, onDecrement, onRemove, onTax, onSetQuantity, onPrice;
    std::function<void()> onEditName;  // free-text lines only
};

class PosCartLineRow : public QWidget {
    Q_OBJECT
public:
    // `shownQuantity`: what the row this one replaces showed; the number rolls on from it.
    PosCartLineRow(const PosCartLine& line, PosCartLineActions actions, bool large, std::optional<qint64> shownQuantity,
                   QWidget* parent);
    const PosCartLine& line() const { return line_; }
    bool hasOverride() const;
    bool atStockLimit() const { return line_.quantity >= line_.item.quantity; }
    PosStepButton* plusButton() const { return plus_; }
    PosStepButton* minusButton() const { return minus_; }
    PosLineTaxChip* taxChip() const { return tax_; }
    QWidget* deleteButton() const { return delete_; }
    QWidget* nameTarget() const { return nameTarget_; }
    QWidget* priceTarget() const { return priceTarget_; }
    QWidget* quantityTarget() const { return qtyTarget_; }
    RollingNumber* quantityText() const { return qty_; }
    QString totalText() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PosCartLine line_;
    PosCartLineActions actions_;
    PosStepButton* plus_;
    PosStepButton* minus_;
    PosLineTaxChip* tax_;
    QWidget* delete_;
    QWidget* nameTarget_;
    QWidget* priceTarget_;
    QWidget* qtyTarget_;
    RollingNumber* qty_;
    AppText* total_;
};

class PosCartPanel : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        PosCartStore* cart = nullptr;  // the process-wide store when unset
        std::function<void()> onCheckout;
        std::function<void()> onPark;
        std::function<void()> onParkedSales;
        std::function<void()> onHistory;
        std::function<void(const PosCartLine&)> onSetQuantity;
        std::function<void(const PosCartLine&)> onTax;
        std::function<void(const PosCartLine&)> onPrice;     // stock lines
        std::function<void(const PosCartLine&)> onFreeLine;  // free-text lines
    };
    explicit PosCartPanel(Deps deps, QWidget* parent = nullptr);

    void setTouchMode(bool on);
    // Rebuilds from the store's cart (it follows the store by itself).
    void rebuild();

    const QList<PosCartLineRow*>& rows() const { return rows_; }
    QWidget* emptyView() const { return empty_; }
    AppButton* checkoutButton() const { return checkout_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PosCartStore& cart() const;
    void rebuildHeader();
    void rebuildTotals();

    Deps deps_;
    bool touch_ = false;
    QWidget* headerActions_;
    QWidget* empty_;
    QWidget* listHost_;
    QVBoxLayout* list_;
    QScrollArea* scroll_;
    QWidget* totals_;
    QVBoxLayout* totalsRows_;
    AppButton* checkout_;
    QList<PosCartLineRow*> rows_;
    QList<PosHistoryAction*> actions_;
};

}  // namespace qw
