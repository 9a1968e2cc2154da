/*
 * Sizes the strip from the tab bar's own hint and repaints it when the theme service reports a
 * change.
 */
#include "ui/pinned_tab_bar_header.h"

#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qw {

PinnedTabBarHeader::PinnedTabBarHeader(QWidget* tabBar, QWidget* parent) : QWidget(parent), tabBar_(tabBar) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(tabBar_);
    // Collapsed and expanded heights are both the tab bar's own.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A repaint is enough, since stripColor() asks the palette at each paint.
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { update(); });
}

QColor PinnedTabBarHeader::stripColor() const { return Palette::surface(); }

QSize PinnedTabBarHeader::sizeHint() const {
    // The QPointer turns null when the tab bar is destroyed; the hint is then 0 x 0.
    const int h = tabBar_ ? tabBar_->sizeHint().height() : 0;
    return QSize(tabBar_ ? tabBar_->sizeHint().width() : 0, h);
}

void PinnedTabBarHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), stripColor());
}

}  // namespace qw
