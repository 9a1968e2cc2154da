#pragma once

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace qw::test {

// How opaque a widget is drawn through its opacity effect (1 without one, or with it off).
inline double shownOpacity(const QWidget* w) {
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(w->graphicsEffect());
    return effect && effect->isEnabled() ? effect->opacity() : 1.0;
}

}  // namespace qw::test
