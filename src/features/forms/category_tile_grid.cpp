/*
 * Lays out a form's categories as tappable tiles and tints the chosen one. The tiles are child
 * widgets of the grid. A tap only hands the tile's key to the callback; the tint moves when
 * setCategories is called with the new selection. The same list again fades the existing tiles,
 * while another list replaces them. heightForWidth and place() compute the tile size separately
 * with the same formula, so a change to one must be made in the other.
 */
#include "features/forms/category_tile_grid.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/display/display_kit.h"
#include "ui/motion.h"
#include "ui/painted_control.h"
#include "ui/style/vault_style.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace qw {

namespace VM = VaultMetrics;

namespace {

// One category tile: the icon over the translated label, tinted while chosen.
class CategoryTile : public PaintedControl {
public:
    // selected_ is a blend factor from 0 to 1, not a flag. It starts at its end value, so a new
    // tile appears in its final look without a fade.
    CategoryTile(QString category, const CategoryTileLook& look, bool selected, std::function<void()> onTap,
                 QWidget* parent)
        : PaintedControl(parent), category_(std::move(category)), look_(look), selected_(selected ? 1.0 : 0.0) {
        setObjectName(QStringLiteral("vaultCategoryTile"));
        setProperty("category", category_);
        setAccessibleName(look_.label(category_));
        fade_ = new QVariantAnimation(this);
        fade_->setDuration(VM::categoryFadeMs);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            selected_ = v.toDouble();
            update();
        });
        setOnTap(std::move(onTap));
        followTheme(this);
    }
    void setSelected(bool on) {
        const double target = on ? 1.0 : 0.0;
        if (Motion::reduced()) {
            selected_ = target;
            update();
            return;
        }
        fade_->stop();
        // Starting from the blend on screen keeps a reversal smooth: a tile deselected at 0.4
        // fades from 0.4 to 0 instead of jumping to full tint first.
        fade_->setStartValue(selected_);
        fade_->setEndValue(target);
        fade_->start();
    }
    // During a fade this flips at the halfway point, not when setSelected is called.
    bool isSelected() const { return selected_ > 0.5; }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(VM::categoryRadius); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = look_.color(category_);
        const QColor fill = mix(Palette::background(), withAlpha(accent, 0.15), selected_);
        const QColor border = mix(Palette::border(), accent, selected_);
        const double width = Layout::hairline + (VM::categoryBorderSelected - Layout::hairline) * selected_;
        p.setPen(QPen(border, width));
        p.setBrush(fill);
        // A pen is centred on its path, so insetting by half the width keeps the whole border
        // inside the box as it thickens.
        const QRectF inner = box.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        p.drawRoundedRect(inner, VM::categoryRadius, VM::categoryRadius);
        const QColor content = mix(Palette::textSecondary(), accent, selected_);
        // The weight has no in-between steps here, so it switches halfway through the fade while
        // the colours blend.
        TextStyle label = AppTextStyles::labelMedium().withWeight(selected_ > 0.5 ? 600 : 500);
        const TextBlock text{look_.label(category_), label, 2, LineBreaks::betweenWords};
        const double textWidth = inner.width() - 2 * Spacing::xs;
        const double textHeight = text.height(textWidth);
        const double total = VM::categoryIcon + Spacing::xs + textHeight;
        // Icon, gap and label are centred as one block, so a label that wraps to two lines moves
        // the icon up.
        const double top = inner.center().y() - total / 2;
        const QRectF icon(inner.center().x() - VM::categoryIcon / 2.0, top, VM::categoryIcon, VM::categoryIcon);
        AppIcons::paint(p, icon, look_.icon(category_), content);
        text.paint(p, QRectF(inner.left() + Spacing::xs, top + VM::categoryIcon + Spacing::xs, textWidth, textHeight),
                   content, Qt::AlignHCenter);
    }

private:
    // Blends each channel from a (t = 0) to b (t = 1). Alpha takes part because the selected fill
    // is translucent.
    static QColor mix(const QColor& a, const QColor& b, double t) {
        return QColor::fromRgbF(
            float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
    }
    QString category_;
    CategoryTileLook look_;
    double selected_;
    QVariantAnimation* fade_;
};

}  // namespace

VaultCategoryGrid::VaultCategoryGrid(std::function<void(const QString&)> onSelect, QWidget* parent,
                                     CategoryTileLook look)
    : QWidget(parent), onSelect_(std::move(onSelect)), look_(std::move(look)) {
    setObjectName(QStringLiteral("vaultCategoryGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void VaultCategoryGrid::setCategories(const QStringList& categories, const QString& selected) {
    // Keeping the tiles lets the tint fade; rebuilt ones would jump to it. The comparison includes
    // order, so a reordered list is rebuilt.
    if (categories == categories_) {
        selected_ = selected;
        for (QWidget* w : tiles_) {
            // The cast holds because tiles_ is filled only below, with CategoryTile objects.
            auto* tile = static_cast<CategoryTile*>(w);
            tile->setSelected(tile->property("category").toString() == selected);
        }
        return;
    }
    qDeleteAll(tiles_);
    tiles_.clear();
    categories_ = categories;
    selected_ = selected;
    for (const QString& c : categories) {
        auto* tile = new CategoryTile(
            c, look_, c == selected,
            [this, c] {
                if (onSelect_) onSelect_(c);
            },
            this);
        // A child created after its parent became visible stays hidden until shown.
        tile->show();
        tiles_ << tile;
    }
    // The row count may have changed, so the layout must ask for the height again. If the size
    // stays the same no resize event follows, hence the direct place().
    updateGeometry();
    place();
}

int VaultCategoryGrid::heightForWidth(int width) const {
    // Without tiles the formula below would give minus one gap.
    if (tiles_.isEmpty()) return 0;
    const int cols = VM::categoryColumns;
    const double tileW = (width - (cols - 1) * VM::categoryGap) / double(cols);
    const int tileH = int(std::round(tileW / VM::categoryTileAspect));
    // Rounds up to full rows: 7 tiles in 3 columns give (7 + 2) / 3 = 3.
    const int rows = int((tiles_.size() + cols - 1) / cols);
    return rows * tileH + (rows - 1) * VM::categoryGap;
}

QSize VaultCategoryGrid::sizeHint() const {
    const int w = 3 * 150;
    return QSize(w, heightForWidth(w));
}

void VaultCategoryGrid::resizeEvent(QResizeEvent*) { place(); }

void VaultCategoryGrid::place() {
    const int cols = VM::categoryColumns;
    const double tileW = (width() - (cols - 1) * VM::categoryGap) / double(cols);
    const int tileH = int(std::round(tileW / VM::categoryTileAspect));
    for (int i = 0; i < tiles_.size(); ++i) {
        const int row = i / cols, col = i % cols;
        // Each column is rounded from the exact width, so errors do not add up: at width 317 with
        // a gap of 8, tiles are 100.33 wide and start at 0, 108 and 217.
        const int x = int(std::round(col * (tileW + VM::categoryGap)));
        tiles_[i]->setGeometry(x, row * (tileH + VM::categoryGap), int(std::round(tileW)), tileH);
    }
}

}  // namespace qw
