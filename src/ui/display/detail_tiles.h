#pragma once
// The small tiles of the document screens: a date field, a link to another record and a
// choice. They hold no data of their own; the screens give the texts and the actions.
#include "core/timestamps.h"
#include "ui/painted_control.h"
#include "ui/style/palette.h"

#include <QString>
#include <functional>

namespace qw {

class AppText;

// A rounded card with an optional accent border; tappable only with an action.
class DetailTileFrame : public PaintedControl {
    Q_OBJECT
public:
    explicit DetailTileFrame(std::function<void()> onTap, bool accentBorder = false, QWidget* parent = nullptr);
    bool tappable() const { return tappable_; }

protected:
    CornerRadii boxRadius() const override;
    QColor rippleColor() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    bool tappable_;
    bool accentBorder_;
};

// A calendar icon, the label above the date in the short date format; a tap runs onTap.
class DateFieldTile : public DetailTileFrame {
    Q_OBJECT
public:
    DateFieldTile(const QString& label, const Instant& date, std::function<void()> onTap, QWidget* parent = nullptr);
    AppText* dateText() const { return date_; }
    void setDate(const Instant& date);

private:
    AppText* date_;
};

// A boxed icon, the title above the linked record's one-line subtitle; accented, with a chevron
// and tappable only with an action.
class ReferenceTile : public DetailTileFrame {
    Q_OBJECT
public:
    ReferenceTile(const QString& icon, const QString& title, const QString& subtitle, std::function<void()> onTap = {},
                  QWidget* parent = nullptr);
    bool hasChevron() const { return chevron_; }

private:
    bool chevron_;
};

// An accent icon, the title and a chevron; a tap runs onTap.
class ChoiceTile : public DetailTileFrame {
    Q_OBJECT
public:
    ChoiceTile(const QString& icon, const QString& title, std::function<void()> onTap, QWidget* parent = nullptr);
};

}  // namespace qw
