// The first-run setup's eleven pages, one step of the settings tour over a window holding the
// settings anchors, and the two legal pages.
#include "features/onboarding/legal_pages.h"
#include "features/onboarding/module_tours.h"
#include "features/onboarding/setup_wizard_screen.h"
#include "features/onboarding/tour_runner.h"
#include "gallery_shots.h"
#include "ui/app_text_styles.h"
#include "ui/overlay_host.h"
#include "ui/style/palette.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Builds a new wizard for each picture, so no page carries over state from another. The jump comes
// after show(), when the wizard already has its size; index 0 is left alone because the wizard
// starts there.
QWidget* wizardPage(int index) {
    QWidget* p = gallery::page(QSize(760, 860));
    auto* lay = new QVBoxLayout(p);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* wizard = new SetupWizardScreen({}, p);
    lay->addWidget(wizard);
    p->show();
    if (index > 0) wizard->jumpToPage(index);
    return p;
}

// Registers one shot per wizard page from its constructor, so the number of shots follows
// kPageCount. The number is padded to two digits and counts from zero: index 3 gives
// "onboarding-setup-page-03". The index is captured by value, because the loop variable is gone by
// the time a shot is drawn.
struct WizardShots {
    WizardShots() {
        for (int i = 0; i < SetupWizardState::kPageCount; ++i)
            gallery::shots().append(gallery::Shot{QStringLiteral("onboarding-setup-page-%1").arg(i, 2, 10, QChar('0')),
                                                  [i](QWidget*) { return wizardPage(i); }});
    }
};
// Exists for the effect of its constructor, which runs with the other namespace-scope objects
// before the shots are used.
const WizardShots wizardShots;

// A stand-in for the settings screen: one labelled row per section, named by its anchor key.
QWidget* settingsTourShot(QWidget*) {
    QWidget* p = gallery::page(QSize(900, 760));
    // The host has to be installed before OverlayHost::of() is asked for it further down.
    OverlayHost::install(p);
    auto* lay = new QVBoxLayout(p);
    lay->setContentsMargins(24, 24, 24, 24);
    lay->setSpacing(8);
    for (const char* section : {"profile", "signOut", "feedback", "payments", "darkMode", "language", "currency",
                                "taxMode", "purchaseBasis", "dateTime"}) {
        auto* row = new QLabel(QString::fromLatin1(section), p);
        // The row's object name is its anchor key. A section without a key gets an empty name,
        // which leaves it without an anchor.
        row->setObjectName(SettingsSectionKeys::keyFor(QString::fromLatin1(section)).value_or(QString()));
        row->setMinimumHeight(52);
        row->setIndent(16);
        applyTextStyle(row, AppTextStyles::bodyMedium().withColor(Palette::textPrimary()));
        lay->addWidget(row);
    }
    lay->addStretch(1);
    // Shown before the steps are filtered and the overlay is placed, so the rows already have
    // their final positions.
    p->show();
    QList<TourStep> steps = settingsTourSteps();
    // Drops the tour's first step; the list must not be empty here.
    steps.removeFirst();
    QList<TourStep> shown;
    for (const TourStep& s : steps)
        if (isTourStepShowable(p, s)) shown << s;
    // The tour starts at the sixth of the remaining steps, since mid(5) skips five. With five or
    // fewer left the result would be an empty list.
    auto* overlay = new TourOverlay(p, shown.mid(5), {}, p);
    OverlayHost::of(p)->insert(overlay);
    overlay->show();
    return p;
}

const gallery::GalleryShotRegistration tourStep("onboarding-tour-step", &settingsTourShot);

// The legal pages are complete screens, so they are opened as windows of their own with a set size
// instead of being placed in a gallery page.
const gallery::GalleryShotRegistration privacy("onboarding-legal-privacy", [](QWidget*) -> QWidget* {
    auto* page = new PrivacyPolicyPage({});
    page->resize(900, 900);
    page->show();
    return page;
});

const gallery::GalleryShotRegistration terms("onboarding-legal-terms", [](QWidget*) -> QWidget* {
    auto* page = new TermsPage({});
    page->resize(900, 900);
    page->show();
    return page;
});

}  // namespace
