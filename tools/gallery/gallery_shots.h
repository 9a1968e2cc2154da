#pragma once
// Extra screens and sheets for the gallery's shots. A file under tools/gallery/
// registers its own with a static GalleryShotRegistration; main() shows each in
// both themes and writes "<name>-<theme>.png".
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace qw::gallery {

struct Shot {
    QString name;
    // Builds the screen inside `host` (the gallery window) or opens a sheet over it, and returns
    // the widget to grab: the host itself for overlays. A returned widget other than the host is
    // deleted after the shot.
    std::function<QWidget*(QWidget* host)> show;
};

QList<Shot>& shots();

struct GalleryShotRegistration {
    GalleryShotRegistration(const QString& name, std::function<QWidget*(QWidget*)> show) {
        shots().append(Shot{name, std::move(show)});
    }
};

}  // namespace qw::gallery
