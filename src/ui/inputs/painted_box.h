#pragma once
#include <QPainter>
#include <QWidget>
#include <functional>

namespace qw {

// A plain widget whose look is one paint function (antialiased, over its whole rectangle).
class PaintedBox : public QWidget {
public:
    PaintedBox(std::function<void(QPainter&, const QRectF&)> paint, QWidget* parent = nullptr)
        : QWidget(parent), paint_(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paint_(p, QRectF(rect()));
    }

private:
    std::function<void(QPainter&, const QRectF&)> paint_;
};

}  // namespace qw
