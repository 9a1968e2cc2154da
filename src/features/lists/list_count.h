#pragma once
// The live number of records a list shows and the card above the list that says it
// ("<module>: N"); the card takes no room while the number is 0.
#include "data/queries/list_stream.h"
#include "ui/style/palette.h"

#include <QObject>
#include <QWidget>

class QVariantAnimation;

namespace qw {

class AppText;

// Keeps the last count while a new stream loads and after a failure.
class LiveCount : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Follows `stream` instead of the one before; each list holds the one current count.
    void follow(ListStream<qint64> stream);
    qint64 count() const { return count_; }
    // True once a stream answered, even when the answer was the starting 0.
    bool hasValue() const { return hasValue_; }

signals:
    void countChanged(qint64 count);
    // Every answer, changed or not.
    void countArrived(qint64 count);

private:
    ListStream<qint64> stream_;
    qint64 count_ = 0;
    bool hasValue_ = false;
};

// The room round the card's content and its text's weight (0: the label style's own).
struct ListCountCardStyle {
    int padH;
    int padV;
    int textWeight = 0;
};
namespace ListCountCardStyles {
const ListCountCardStyle& compact();  // the module lists' own
const ListCountCardStyle& roomy();    // even room and a bolder count, as the stock card has
}  // namespace ListCountCardStyles

// A card with an icon and "<label>: N". Size changes animate from the top.
class ListCountCard : public QWidget {
    Q_OBJECT
public:
    ListCountCard(LiveCount* count, QString icon, const ColorRole& iconColor, QString labelKey,
                  QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QString text() const;
    qint64 shownCount() const { return shown_; }
    // A second, small text after the count in its own colour; empty hides it.
    void setNote(const QString& text, const ColorRole& color);
    QString note() const;
    void setStyle(const ListCountCardStyle& style);
    const ListCountCardStyle& style() const { return *style_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void show(qint64 count);
    QSize naturalSize() const;

    QString icon_;
    const ColorRole& iconColor_;
    QString labelKey_;
    const ListCountCardStyle* style_;
    AppText* label_;
    AppText* note_ = nullptr;
    qint64 shown_ = 0;
    double progress_ = 0.0;  // 0 collapsed .. 1 full height
    QVariantAnimation* animation_;
};

}  // namespace qw
