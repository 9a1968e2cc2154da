// Shots taken with reduced motion asked for, grabbed the moment each piece opens (no time
// passes): the popup menu, the inline list and the step-by-step sheet on its second page
// must already show in full.
#include "gallery_shots.h"

#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/inputs/app_dropdown.h"
#include "ui/motion.h"
#include "ui/overlay_host.h"
#include "ui/sheets/quick_add_flow.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace qw;
using gallery::caption;
using gallery::page;

// Builds and opens with reduced motion on, grabs at once, tears down, and shows the grab.
QWidget* atOnce(const std::function<QWidget*()>& openAndGetTarget, const std::function<void()>& tearDown) {
    // The source is global to the program, so it is set before anything is built and cleared again
    // below. Otherwise later shots would run with reduced motion too.
    Motion::setReducedSource([] { return true; });
    QWidget* target = openAndGetTarget();
    // Layout and paint; no animation time passes.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // The grab is a picture of its own and stays valid after tearDown() has deleted the widget, so
    // it must be taken first.
    const QPixmap shot = target->grab();
    // Tearing down while reduced motion is still on means that closing the piece follows the same
    // setting as opening it.
    tearDown();
    Motion::setReducedSource({});
    auto* label = new QLabel;
    label->setPixmap(shot);
    // The label is sized in logical pixels. On a display with a ratio of 2, a 480 by 400 page
    // gives a 960 by 800 pixmap, and the label still becomes 480 by 400.
    label->resize(shot.deviceIndependentSize().toSize());
    return label;
}

QList<AppDropdownItem> items() {
    return {{QStringLiteral("newest"), QStringLiteral("Newest first"), QStringLiteral("arrow_downward")},
            {QStringLiteral("oldest"), QStringLiteral("Oldest first"), QStringLiteral("arrow_upward")},
            {QStringLiteral("title"), QStringLiteral("By title")}};
}

AppDropdown* reducedDropdown(QWidget* parent, bool inlineMode) {
    AppDropdownOptions o;
    o.items = items();
    // This value has to match one of the ids in items(), and the header text below repeats that
    // item's label by hand.
    o.selected = QStringLiteral("oldest");
    o.header = dropdownLabelHeader(QStringLiteral("Oldest first"));
    o.inlineMode = inlineMode;
    o.onSelected = [](const QVariant&) {};
    return new AppDropdown(o, parent);
}

// Returns the page and hands the dropdown back through out, because the caller must open it
// itself: the popup and the inline list use different calls.
QWidget* dropdownPage(bool inlineMode, AppDropdown** out) {
    QWidget* w = page(QSize(480, 400));
    // The overlay host is installed on the page itself, before the dropdown is created, so a popup
    // can be drawn inside the widget that is grabbed.
    OverlayHost::install(w);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 24, 24, 24);
    v->addWidget(caption(inlineMode ? QStringLiteral("Inline list, reduced motion, at once")
                                    : QStringLiteral("Popup menu, reduced motion, at once"),
                         w));
    auto* row = new QHBoxLayout;
    AppDropdown* d = reducedDropdown(w, inlineMode);
    d->setFixedWidth(220);
    row->addWidget(d);
    row->addStretch(1);
    v->addLayout(row);
    v->addStretch(1);
    // The page is shown before the caller opens the dropdown, so the opening happens on a visible
    // widget.
    w->show();
    *out = d;
    return w;
}

QuickAddPage textPage(const QString& icon, const QString& title, const QString& text) {
    QuickAddPage p;
    p.icon = icon;
    p.title = title;
    p.subtitle = QStringLiteral("Reduced motion: no slide, no cross-fade");
    // The text is captured by value, since the page keeps this function and may call it after
    // textPage() has returned.
    p.body = [text] { return new AppText(text, AppTextStyles::bodyMedium(), 0); };
    p.primary = [] { return new GradientPillButton(QStringLiteral("Continue"), QStringLiteral("check"), [] {}); };
    return p;
}

gallery::GalleryShotRegistration popover(QStringLiteral("reduced-motion-popover"), [](QWidget*) -> QWidget* {
    QWidget* w = nullptr;
    // Both functions capture w by reference: the first sets it and the second deletes it. This
    // works because atOnce() runs both before it returns.
    return atOnce(
        [&] {
            AppDropdown* d;
            w = dropdownPage(false, &d);
            d->openPopup();
            return w;
        },
        [&] { delete w; });
});

gallery::GalleryShotRegistration inlineList(QStringLiteral("reduced-motion-inline-dropdown"), [](QWidget*) -> QWidget* {
    QWidget* w = nullptr;
    return atOnce(
        [&] {
            AppDropdown* d;
            w = dropdownPage(true, &d);
            d->expand();
            return w;
        },
        [&] { delete w; });
});

gallery::GalleryShotRegistration reducedSheet(QStringLiteral("reduced-motion-sheet"), [](QWidget* host) -> QWidget* {
    // The host belongs to the caller, so the teardown deletes nothing and instead closes sheets
    // until topSheet() finds no more.
    return atOnce(
        [host] {
            auto* flow = new QuickAddFlow(host);
            showAnimatedBottomSheet(
                host,
                textPage(QStringLiteral("person"), QStringLiteral("First step"), QStringLiteral("The first page.")),
                true, flow);
            // The second page is pushed right after the sheet opens, with no events handled in
            // between, so the grab catches both the opening and the page change.
            flow->push(textPage(QStringLiteral("work"), QStringLiteral("Second step"),
                                QStringLiteral("Shown whole the moment the flow moves on.")));
            return host;
        },
        [host] {
            while (auto* s = topSheet(host)) s->closeWithoutValue();
        });
});

}  // namespace
