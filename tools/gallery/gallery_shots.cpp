/*
 * Holds the list of extra shots and the small helpers that build their pages, photos and captions.
 * Registrations append to the list while static objects are being built.
 */
#include "gallery_shots.h"

#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/motion.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace qw::gallery {

QList<Shot>& shots() {
    // Made on the first call, so a registration in another file can append whatever order static
    // objects are built in.
    static QList<Shot> list;
    return list;
}

QWidget* page(QSize size) {
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, AppColors::background());
    w->setPalette(pal);
    w->resize(size);
    return w;
}

QByteArray receiptPhoto(QSize size) {
    // Not a colour of the look: paper and ink of a sample.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xF5F5F4));
    QPainter p(&image);
    p.setPen(QColor(0x44403C));
    // For 400 by 600 the margin is 50 and the step 25, with lines from y = 50 to 550.
    const int margin = size.width() / 8, step = std::max(12, size.height() / 24);
    for (int y = step * 2; y < size.height() - step; y += step) p.drawLine(margin, y, size.width() - margin, y);
    p.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return buffer.data();
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    applyTextStyle(l, AppTextStyles::caption().withColor(AppColors::textSecondary()));
    l->setAlignment(Qt::AlignHCenter);
    return l;
}

QWidget* settled(const std::function<QWidget*()>& build) {
    Motion::setReducedSource([] { return true; });
    QWidget* w = build();
    w->show();
    // Cleared only after show(), so that animations begun by showing are off too.
    Motion::setReducedSource({});
    return w;
}

}  // namespace qw::gallery
