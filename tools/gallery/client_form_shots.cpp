// Shots of the client form: empty, after a save with a blank name, a short extra number and an
// e-mail with a trailing blank, and the add tour's phone and address steps.
#include "gallery_sample.h"
#include "gallery_shots.h"

#include "core/async.h"
#include "features/clients/add_client_screen.h"
#include "features/onboarding/tour_runner.h"
#include "ui/form_text_field.h"
#include "ui/inputs/phone_number_field.h"
#include "ui/overlay_host.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace qw;

AddClientScreen* clientForm(QWidget* w) {
    ClientFormDeps deps;
    deps.defaultCountryCode = [] { return QStringLiteral("US"); };
    deps.tour.isTourActive = [](const QString&) { return false; };
    auto* screen = new AddClientScreen(std::nullopt, deps);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(screen);
    return screen;
}

static gallery::GalleryShotRegistration empty(QStringLiteral("client-form-empty"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1200, 860));
    clientForm(w);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration errors(QStringLiteral("client-form-errors"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1200, 860));
    ClientFormState* form = clientForm(w)->form();
    w->show();
    form->nameField()->setText(QStringLiteral("   "));
    form->mainPhoneField()->input()->setText(QStringLiteral("415 555 0134"));
    form->emailField()->setText(QStringLiteral("ann@example.com "));
    if (PhoneListEditor* editor = form->phoneEditor()) {
        editor->addRow();
        editor->entries().back()->field->input()->setText(QStringLiteral("415 555"));
    }
    QTimer::singleShot(50, form, [form] { detach(form->save(), form, QStringLiteral("gallery")); });
    return w;
});

// The tour over the form from the named step on, as the window's runner shows it.
QWidget* tourShot(const QString& fromStep) {
    QWidget* w = gallery::page(QSize(1200, 860));
    OverlayHost::install(w);
    clientForm(w);
    w->show();
    QList<TourStep> steps = buildTourSteps(kClientAddTour, clientAddTourRows());
    steps.removeFirst();
    while (!steps.isEmpty() && steps.first().key != fromStep) steps.removeFirst();
    auto* overlay = new TourOverlay(w, steps, {}, w);
    OverlayHost::of(w)->insert(overlay);
    overlay->show();
    // The step scrolls its control into view before it shows.
    gallery::settleFor(1200);
    return w;
}

static gallery::GalleryShotRegistration tourAddress(QStringLiteral("client-form-tour-address"),
                                                    [](QWidget*) { return tourShot(QStringLiteral("address")); });
static gallery::GalleryShotRegistration tourPhone(QStringLiteral("client-form-tour-phone"),
                                                  [](QWidget*) { return tourShot(QStringLiteral("phone")); });

}  // namespace
