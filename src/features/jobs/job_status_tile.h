#pragma once
#include <QColor>
#include <QString>

#include "ui/painted_control.h"

class QVariantAnimation;

namespace qw {

class AppText;
class IconView;

// One status of the job form's status choice: its icon over its label. The chosen tile takes
// the status colour (a faint fill, a 2 px border, icon and a heavier label in that colour);
// the others stay neutral under a 1 px border. A change of choice eases over 200 ms.
class JobStatusTile : public PaintedControl {
    Q_OBJECT
public:
    static constexpr int changeMs = 200;
    static constexpr int chosenWeight = 600;
    static constexpr int plainWeight = 500;

    explicit JobStatusTile(const QString& status, QWidget* parent = nullptr);
    const QString& status() const { return status_; }

    // Marks the tile chosen or not; the look follows over changeMs unless motion is reduced.
    void setSelected(bool selected);
    bool selected() const { return selected_; }

    // What is drawn at this moment (0 neutral, 1 chosen, in between while the change runs).
    double selection() const { return progress_; }
    double borderWidth() const;
    QColor borderColor() const;
    QColor iconColor() const;
    IconView* icon() const { return icon_; }
    AppText* label() const { return label_; }

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    QColor rippleColor() const override;

private:
    void show(double progress);
    QColor statusColor() const;

    QString status_;
    bool selected_ = false;
    double progress_ = 0;
    IconView* icon_;
    AppText* label_;
    QVariantAnimation* change_;
};

}  // namespace qw
