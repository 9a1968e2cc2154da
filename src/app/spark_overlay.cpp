#include "app/spark_overlay.h"

#include "ui/overlay_host.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace qw {

namespace {
SparkOverlayFactory& factory() {
    static SparkOverlayFactory f;
    return f;
}
QPointer<QWidget>& openOverlay() {
    static QPointer<QWidget> w;
    return w;
}
bool g_opening = false;
}  // namespace

void setSparkOverlayFactory(SparkOverlayFactory make) { factory() = std::move(make); }
bool sparkOverlayAvailable() { return bool(factory()); }
bool sparkOverlayOpen() { return g_opening || !openOverlay().isNull(); }

QWidget* showSparkOverlay(QWidget* window, const QString& initialText) {
    if (!factory() || sparkOverlayOpen()) return nullptr;
    if (!window) {
        if (OverlayHost* host = OverlayHost::root()) window = host->window();
        if (!window) window = QApplication::activeWindow();
    }
    // Held while the factory runs too: a shortcut handled inside it must not open a second one.
    g_opening = true;
    QWidget* overlay = nullptr;
    try {
        overlay = factory()(window, initialText);
    } catch (...) {
        g_opening = false;  // a failed open must not block every later one
        throw;
    }
    g_opening = false;
    if (!overlay) return nullptr;
    overlay->setAttribute(Qt::WA_DeleteOnClose);
    openOverlay() = overlay;
    return overlay;
}

void closeOpenSparkOverlay() {
    if (QWidget* overlay = openOverlay().data()) overlay->close();
}

}  // namespace qw
