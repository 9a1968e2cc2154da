#pragma once
// Pieces that the forms describing a stock item share (the stock item form and the inbound
// order's hand-typed item page): the category's accent, the titled field cards, the category and
// subcategory chips, the photo box and the photo pick with its cut-out offer and compression.
#include "settings/default_settings.h"
#include "ui/form_text_field.h"
#include "ui/painted_control.h"

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class AppText;
class IconView;
class PurchaseBasisEditor;

// The forms' accent for a category: the built-in colour, else the forms' own blue.
QColor stockFormCategoryColor(const QString& category);

// The form's cards in two columns 20 apart, each card column top-aligned.
QWidget* stockFormColumns(const QList<QWidget*>& left, const QList<QWidget*>& right, QWidget* parent);

// A field of a stock form: label, hint, keyboard, check (run on every change once the user
// has edited the field) and lines.
FormTextField* stockFormField(const QString& label, const QString& hint, FieldKeyboard keyboard = FieldKeyboard::text,
                              FieldValidator validator = {}, int lines = 1);

// An amount input takes digits, "." and "," only.
void stockAmountsOnly(FormTextField* field);

// The basis and rate of one stock entry, chosen under its cost field: the editor shows the net of
// the typed cost; a change of basis or rate goes to `onChange` and leaves the typed text alone.
PurchaseBasisEditor* entryBasisEditor(FormTextField* cost, QString basis, std::optional<double> rate,
                                      std::function<void(const QString& basis, std::optional<double> rate)> onChange);

// A live line of a stock form (the stock status, the margin): its icon and text in one colour
// on a 10 % tint of it.
class StockFormStatusLine : public QWidget {
    Q_OBJECT
public:
    explicit StockFormStatusLine(QWidget* parent = nullptr);
    void setLine(const QString& icon, const QString& text, const QColor& color, int weight);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    IconView* icon_;
    AppText* text_;
    QColor color_;
};

// A chip of a category: tinted in its colour with a 2 px border when chosen.
class StockCategoryChip : public PaintedControl {
    Q_OBJECT
public:
    StockCategoryChip(QString key, QString label, QString icon, QColor color, bool selected,
                      std::function<void()> onTap, QWidget* parent);
    QSize sizeHint() const override;
    QColor color() const { return color_; }

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString label_;
    QString icon_;
    QColor color_;
    bool selected_;
};

// The category chips of the structure into `host` (its layout emptied first), and below them
// the chosen category's subcategory chips when it has any; `colourOf` gives a chip's colour.
struct StockCategoryChips {
    QList<QWidget*> categories;
    QList<QWidget*> subcategories;
};
StockCategoryChips fillStockCategoryChips(QWidget* host, const std::vector<InventoryCategory>& structure,
                                          const QString& category, const std::optional<QString>& subcategory,
                                          const std::function<void(const QString&)>& onCategory,
                                          const std::function<void(const QString&)>& onSubcategory,
                                          QColor (*colourOf)(const QString&) = stockFormCategoryColor);

// The photo box of a stock form: 80 px with the category's icon, 160 px with the photo (new bytes,
// else the stored URL), on the category colour's tint with its glow; a red cross on the corner
// removes the photo.
struct StockPhotoBox {
    QColor color;
    QString icon;
    std::optional<QByteArray> bytes;
    QString url;
    QString heroTag;  // the object name of a stored item's photo tile; none when empty
    QString frameName;
    QString removeName;
    std::function<void()> onTap;
    std::function<void()> onRemove;
    // The side the box had before this build: it grows or shrinks from there when that differs.
    std::optional<int> fromSide;
};
// The holder to lay out; *frame (when given) the photo's frame.
QWidget* buildStockPhotoBox(const StockPhotoBox& box, QWidget** frame = nullptr);

// One photo for a stock form: the file (at most 60 MiB), the cut-out offer (kept as picked
// without one), then compressed to 1200 px at quality 85, with the forms' toasts; none when
// nothing is kept or the form closed meanwhile (`isOpen`).
using StockCutoutOffer = std::function<QCoro::Task<std::optional<QByteArray>>(QWidget*, QByteArray)>;
QCoro::Task<std::optional<QByteArray>> pickStockPhoto(QWidget* context, std::function<bool()> isOpen,
                                                      StockCutoutOffer offerCutout, QString logTag);

}  // namespace qw
