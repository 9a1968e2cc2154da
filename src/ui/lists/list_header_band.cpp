#include "ui/lists/list_header_band.h"

#include "ui/style/palette.h"

#include <QPainter>

namespace qw {

void ListHeaderBand::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Palette::surface());
    p.fillRect(QRect(0, height() - 1, width(), 1), Palette::border());
}

}  // namespace qw
