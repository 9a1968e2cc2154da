#pragma once
// Small tiles other screens compose: the reports screen's titled section cards and the stock
// item page's figure tiles. Each shows what its caller gives it.
#include "ui/style/palette.h"

#include <QWidget>
#include <functional>

namespace qw {

class AppText;

// A card on the card surface with its border, rounded 16: a header of a gradient badge with a
// white icon and the title, then the caller's body.
class ReportSectionCard : public QWidget {
    Q_OBJECT
public:
    ReportSectionCard(QString icon, const ColorRole& from, const ColorRole& to, QString title, QWidget* body,
                      QWidget* parent = nullptr);
    QString title() const;
    QWidget* body() const { return body_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AppText* title_;
    QWidget* body_;
};

// A figure tile in the caller's colour: its 10 % fill, a 20 % border, rounded 12; a centred
// column of the icon, the label (secondary) and the value (the colour, semi-bold).
class InventoryStatTile : public QWidget {
    Q_OBJECT
public:
    InventoryStatTile(QString icon, const ColorRole& color, QString label, QString value, QWidget* parent = nullptr);
    QString label() const;
    QString value() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const ColorRole* color_;
    AppText* label_;
    AppText* value_;
};

}  // namespace qw
