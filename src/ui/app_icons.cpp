/*
 * Finds the SVG for an icon name, tints it and draws it with a painter or into a pixmap. A paint
 * goes from the name to a file path, then to bytes kept in a process-wide cache, and the colour is
 * written into the SVG text before rendering. The direction-aware paint only flips the painter and
 * hands over to the plain one. An icon that cannot be found or parsed leaves the target untouched.
 */
#include "ui/app_icons.h"

#include "ui/ui_assets.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

namespace qw::AppIcons {

namespace {
QHash<QString, QByteArray>& sourceCache() {
    static QHash<QString, QByteArray> cache;
    return cache;
}

QByteArray source(const QString& name) {
    const QString p = path(name);
    if (p.isEmpty()) return {};
    // Keyed by the resolved path, so two names that fall back to the same file share one entry.
    auto& cache = sourceCache();
    auto it = cache.find(p);
    if (it != cache.end()) return *it;
    QFile f(p);
    QByteArray data;
    if (f.open(QIODevice::ReadOnly)) data = f.readAll();
    // A file that could not be opened is stored as empty bytes too, so later paints skip it
    // without trying the disk again.
    cache.insert(p, data);
    return data;
}
}  // namespace

QString path(const QString& name) {
    QString base = name;
    // Each pass tests the name before it strips a suffix, so an exact file wins over the plain
    // one. "send_rounded" tries send_rounded.svg, loses its suffix, and finds send.svg on the
    // second pass.
    for (const char* suffix : {"_rounded", "_outlined", "_outline", "_sharp"}) {
        const QString candidate = uiAssetPath("icons/" + base + ".svg");
        if (QFileInfo::exists(candidate)) return candidate;
        if (base.endsWith(QLatin1String(suffix))) base.chop(int(qstrlen(suffix)));
    }
    // A suffix cut in the last pass has not been tested yet, so the stripped name needs this final
    // look.
    const QString last = uiAssetPath("icons/" + base + ".svg");
    return QFileInfo::exists(last) ? last : QString();
}

bool has(const QString& name) { return !path(name).isEmpty(); }

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
    QByteArray svg = source(name);
    if (svg.isEmpty()) return;
    // Works on a copy, so the cached bytes keep their placeholder for the next colour.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return;
    painter.save();
    // HexRgb drops the alpha, so it is applied as opacity, on top of what the painter already has:
    // alpha 0.5 under opacity 0.5 draws at 0.25.
    painter.setOpacity(painter.opacity() * color.alphaF());
    renderer.render(&painter, rect);
    painter.restore();
}

bool mirrorsInRightToLeft(const QString& name) {
    static const QStringList directional = {
        QStringLiteral("arrow_back"),    QStringLiteral("arrow_forward"), QStringLiteral("chevron_left"),
        QStringLiteral("chevron_right"), QStringLiteral("send"),          QStringLiteral("logout"),
        QStringLiteral("login"),
    };
    QString base = name;
    for (const char* suffix : {"_rounded", "_outlined", "_outline", "_sharp"})
        if (base.endsWith(QLatin1String(suffix))) base.chop(int(qstrlen(suffix)));
    return directional.contains(base);
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color,
           Qt::LayoutDirection direction) {
    if (direction != Qt::RightToLeft || !mirrorsInRightToLeft(name)) {
        paint(painter, rect, name, color);
        return;
    }
    painter.save();
    // Together with the scale this maps x to 2 * centre - x, which keeps the icon in its rect: for
    // a rect from 10 to 30, x = 10 lands on 30.
    painter.translate(rect.center().x() * 2, 0);
    painter.scale(-1, 1);
    paint(painter, rect, name, color);
    painter.restore();
}

QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
    // The buffer is in device pixels while painting stays in logical ones: size 24 at ratio 2
    // gives 48 by 48, still drawn into 0..24.
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(0, 0, size, size), name, color);
    return pm;
}

}  // namespace qw::AppIcons
