#include "gallery_shots.h"

#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/motion.h"

#include <QLabel>

namespace qw::gallery {

QList<Shot>& shots() {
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
    Motion::setReducedSource({});
    return w;
}

}  // namespace qw::gallery
