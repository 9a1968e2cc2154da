#include "gallery_shots.h"

namespace qw::gallery {

QList<Shot>& shots() {
    static QList<Shot> list;
    return list;
}

}  // namespace qw::gallery
