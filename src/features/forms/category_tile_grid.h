#pragma once
#include "ui/style/palette.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace qw {

// How a category tile shows its key: label, icon and colour.
struct CategoryTileLook {
    std::function<QString(const QString&)> label;
    std::function<QString(const QString&)> icon;
    // No colour value here: each form hands in its categories' own colour lookup (the vault's and
    // the expense form's category tables), as the tiles did before they were shared.
    ColorOfKey color;
};

// The categories of a form: a grid of tiles, three to a row, each 2.4 times as
// wide as high, the chosen one in its category's colour (the vault's and the
// expense form's).
class VaultCategoryGrid : public QWidget {
    Q_OBJECT
public:
    VaultCategoryGrid(std::function<void(const QString&)> onSelect, QWidget* parent, CategoryTileLook look);
    void setCategories(const QStringList& categories, const QString& selected);
    QStringList categories() const { return categories_; }
    QString selected() const { return selected_; }
    QList<QWidget*> tiles() const { return tiles_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void place();
    std::function<void(const QString&)> onSelect_;
    CategoryTileLook look_;
    QStringList categories_;
    QString selected_;
    QList<QWidget*> tiles_;
};

}  // namespace qw
