#pragma once
#include <QLayout>
#include <QList>

namespace qw {

// Lays its items left to right, starting a new line when the next one does not fit.
class WrapLayout : public QLayout {
public:
    explicit WrapLayout(int spacing, QWidget* parent = nullptr);
    // `spacing` between items of a line, `runSpacing` between lines.
    WrapLayout(int spacing, int runSpacing, QWidget* parent);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int gap_;
    int runGap_;
};

}  // namespace qw
