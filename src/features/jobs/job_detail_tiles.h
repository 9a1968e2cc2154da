#pragma once
// The two kinds of figure boxes of the job page: an info row (a date, the unit, a tax figure)
// and a stat tile tinted with its accent (the price and the cost).
#include "ui/display/display_kit.h"

namespace qw {

class AppText;

// A bordered box of an icon, a label and a value.
class JobDetailFigureBox : public CardFrame {
    Q_OBJECT
public:
    IconView* icon() const { return icon_; }
    AppText* label() const { return label_; }
    AppText* value() const { return value_; }

protected:
    JobDetailFigureBox(const ColorRole& fill, const ColorRole& border, const char* name, QWidget* parent);

    IconView* icon_ = nullptr;
    AppText* label_ = nullptr;
    AppText* value_ = nullptr;
};

// A lightly filled, bordered box: the icon in the primary colour beside the label (the muted
// hint style) over the value (at most four lines).
class JobDetailInfoRow : public JobDetailFigureBox {
    Q_OBJECT
public:
    JobDetailInfoRow(const QString& icon, const QString& label, const QString& value, const char* name,
                     QWidget* parent = nullptr);
};

// A box in the accent's light tint under a border of it: icon and label in the accent, then
// the value in the title style in the accent.
class JobDetailStatTile : public JobDetailFigureBox {
    Q_OBJECT
public:
    JobDetailStatTile(const QString& icon, const QString& label, const QString& value, const ColorRole& accent,
                      const char* name, QWidget* parent = nullptr);
};

}  // namespace qw
