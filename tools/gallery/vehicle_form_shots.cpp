// Shots of the vehicle form: empty, filled in (owner, colour, main photo, photos and files),
// and after a save with a VIN one character short.
#include "gallery_shots.h"

#include "core/async.h"
#include "core/translations.h"
#include "features/vehicles/add_vehicle_screen.h"
#include "ui/form_text_field.h"
#include "ui/inputs/suggestion_text_field.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Both optionals are left empty, so the form starts without a vehicle. w must not have a layout
// yet.
AddVehicleScreen* vehicleForm(QWidget* w) {
    VehicleFormDeps deps;
    auto* screen = new AddVehicleScreen(std::nullopt, std::nullopt, deps);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(screen);
    return screen;
}

// A small picture of a car-coloured gradient, as a picked photo would be.
QByteArray photo(const QColor& from, const QColor& to) {
    QImage image(320, 220, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 320, 220);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    p.end();
    QByteArray out;
    // The buffer writes straight into out, which holds the whole JPEG once save() returns.
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG", 85);
    return out;
}

static gallery::GalleryShotRegistration empty(QStringLiteral("vehicle-form-empty"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1240, 1100));
    vehicleForm(w);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration filled(QStringLiteral("vehicle-form-filled"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1240, 1100));
    // The fields can be set right away, with no timer as in the vault's edit shot, because no
    // stored record is being loaded that could overwrite them.
    VehicleFormState* form = vehicleForm(w)->form();
    w->show();
    form->plateField()->setText(QStringLiteral("AB-123-C"));
    // A complete VIN of 17 characters, the length the standard requires; the errors shot uses the
    // same one without its last digit.
    form->vinField()->setText(QStringLiteral("WF0AXXGCDA1234567"));
    // Make and model are suggestion fields that wrap a text field, hence the extra field() call.
    form->makeField()->field()->setText(QStringLiteral("Ford"));
    form->modelField()->field()->setText(QStringLiteral("Focus"));
    form->yearField()->setText(QStringLiteral("2019"));
    form->keyField()->setText(QStringLiteral("HU101"));
    form->pinField()->setText(QStringLiteral("4821"));
    // The colour is passed as its translated name, so the choice follows the language the gallery
    // runs in.
    form->chooseColour(translate(QStringLiteral("colors.blue")));
    form->notesField()->setText(QStringLiteral("Spare key kept in the shop safe."));
    // Id and display name are handed over together, so no client has to be looked up.
    form->setOwner(QStringLiteral("c1"), QStringLiteral("Anna Becker"));
    form->addPhotos({photo(QColor(0x1E3A8A), QColor(0x60A5FA)), photo(QColor(0x374151), QColor(0x9CA3AF))});
    form->addFiles({NamedFile{"%PDF-1.4", QStringLiteral("Service manual.pdf")},
                    NamedFile{"PK", QStringLiteral("Key codes.zip")}});
    return w;
});

static gallery::GalleryShotRegistration errors(QStringLiteral("vehicle-form-errors"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1240, 1100));
    VehicleFormState* form = vehicleForm(w)->form();
    w->show();
    // 16 characters instead of 17, so the length check of the VIN has something to report.
    form->vinField()->setText(QStringLiteral("WF0AXXGCDA123456"));
    form->yearField()->setText(QStringLiteral("1850"));
    // Saving is what brings up the messages, so it is started here, 50 ms after the form is shown.
    // The call is detached because the builder can't wait for it, and it is dropped if the form is
    // destroyed first.
    QTimer::singleShot(50, form, [form] { detach(form->save(), form, QStringLiteral("gallery")); });
    return w;
});

}  // namespace
