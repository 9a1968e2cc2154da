#pragma once
// Extra screens and sheets for the gallery's shots. A file under tools/gallery/
// registers its own with a static GalleryShotRegistration; main() shows each in
// both themes and writes "<name>-<theme>.png".
#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

namespace qw::gallery {

struct Shot {
    QString name;
    // Builds the screen inside `host` (the gallery window) or opens a sheet over it, and returns
    // the widget to grab: the host itself for overlays. A returned widget other than the host is
    // deleted after the shot.
    std::function<QWidget*(QWidget* host)> show;
};

QList<Shot>& shots();

// A top-level page in the theme's background colour, for a screen's shot.
QWidget* page(QSize size);
// A sample receipt photo (JPEG) of the gallery's own: ruled lines on paper.
QByteArray receiptPhoto(QSize size);
// A secondary caption under a sample.
QLabel* caption(const QString& text, QWidget* parent);
// Builds and shows with animations off, so that every count shows its end value in the shot.
QWidget* settled(const std::function<QWidget*()>& build);

struct GalleryShotRegistration {
    GalleryShotRegistration(const QString& name, std::function<QWidget*(QWidget*)> show) {
        shots().append(Shot{name, std::move(show)});
    }
};

}  // namespace qw::gallery
