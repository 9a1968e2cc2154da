// Shots of the step-by-step sheet (first page, a later page with two actions, an outcome
// page, a sheet that cannot be swiped away, a page that must be answered), the info sheets'
// first and last pages, the progress dialog and the dock frame's states.
#include "gallery_shots.h"

#include "ui/app_icons.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/overlay_host.h"
#include "ui/sheets/dock_drop_target.h"
#include "ui/sheets/info_sheet.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/progress_dialog.h"
#include "ui/sheets/quick_add_flow.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/palette.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace qw;
using gallery::caption;
using gallery::page;

// Registers shots of paged sheets, info sheets, the progress dialog, the dock editor and a few
// small pieces, all with sample content built here. The page functions return QuickAddPage values
// whose body and buttons are factories, so no widget exists until a factory runs. openSheet shows
// the first page in a new QuickAddFlow and then pushes the rest in order. The info sheet shots do
// those steps by hand, because their pages need the flow beforehand. Sheet shots draw on the host
// they receive and return it, while the others ignore it and build a page of their own.
QWidget* paragraphs(const QStringList& texts) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    for (const QString& t : texts) col->addWidget(new AppText(t, AppTextStyles::bodyMedium(), 0, w));
    return w;
}

// Serves as the first page of four shots. It sets only a primary button and leaves both hide flags
// alone, so it is the plain case the other pages differ from.
QuickAddPage clientPage() {
    QuickAddPage p;
    p.icon = QStringLiteral("person");
    p.title = QStringLiteral("New client");
    p.subtitle = QStringLiteral("Name and phone are enough to start; the rest can follow later.");
    // A factory instead of a finished widget: the page value can be moved into the flow without
    // carrying a widget along, and each call builds a new tree. The returned widget has no parent,
    // so the caller has to give it one or delete it.
    p.body = [] {
        auto* w = new QWidget;
        auto* col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(12);
        col->addWidget(new AppText(QStringLiteral("Margaret Okafor-Reid · +44 7700 900123"),
                                   AppTextStyles::bodyMediumStrong(), 0, w));
        col->addWidget(new FeatureListCard({{QStringLiteral("directions_car"), QStringLiteral("Add her vehicle next")},
                                            {QStringLiteral("work"), QStringLiteral("Or open a job right away")}},
                                           w));
        return w;
    };
    p.primary = [] {
        return new GradientPillButton(QStringLiteral("Continue"), QStringLiteral("arrow_forward"), [] {});
    };
    return p;
}

QuickAddPage jobPage() {
    QuickAddPage p;
    p.icon = QStringLiteral("work");
    p.title = QStringLiteral("Job for Margaret Okafor-Reid");
    p.subtitle = QStringLiteral("Step 2 of 3");
    p.body = [] {
        return paragraphs(
            {QStringLiteral("Replacement transponder key for a 2019 Volkswagen Golf, programmed on site."),
             QStringLiteral("Estimated price £ 145.00, deposit taken in cash.")});
    };
    // Skip passes an empty {} where the other buttons pass a do-nothing lambda, so it is built
    // without anything to call. The two arguments are not interchangeable.
    p.secondary = [] { return new GradientPillButton(QStringLiteral("Skip"), QStringLiteral("close"), {}); };
    p.primary = [] { return new GradientPillButton(QStringLiteral("Save job"), QStringLiteral("check"), [] {}); };
    return p;
}

QuickAddPage resultPage() {
    QuickAddPage p;
    p.icon = QStringLiteral("check_circle");
    p.title = QStringLiteral("Payment received");
    p.subtitle = QStringLiteral("£ 145.00 by card · receipt sent to m.okafor@example.co.uk");
    // The result is pushed behind clientPage and jobPage, so there are earlier pages to go back
    // to; the flag is what asks for no way back.
    p.hideBack = true;
    p.body = [] { return paragraphs({QStringLiteral("The job is marked as paid and its invoice is closed.")}); };
    p.primary = [] { return new GradientPillButton(QStringLiteral("Share receipt"), QStringLiteral("share"), [] {}); };
    return p;
}

QuickAddPage confirmPage() {
    QuickAddPage p;
    p.icon = QStringLiteral("warning");
    p.title = QStringLiteral("Discard the new job?");
    // Separate from the dismissible argument of openSheet. The sheet-must-answer shot uses both,
    // since one concerns this page's close button and the other the sheet as a whole. hideBack
    // stays unset.
    p.hideClose = true;
    p.body = [] { return paragraphs({QStringLiteral("What you entered on the earlier steps is lost.")}); };
    p.secondary = [] { return new GradientPillButton(QStringLiteral("Keep editing"), QStringLiteral("edit"), [] {}); };
    p.primary = [] { return new GradientPillButton(QStringLiteral("Discard"), QStringLiteral("delete"), [] {}); };
    return p;
}

// Takes the pages by value so that they can be moved on into the flow. For example, clientPage
// with {jobPage(), resultPage()} shows the client page, then pushes the job page and last the
// result page.
void openSheet(QWidget* host, QuickAddPage first, bool dismissible, QList<QuickAddPage> more = {}) {
    // Parented to the host, which deletes it in the end; nothing here has to keep the pointer.
    auto* flow = new QuickAddFlow(host);
    showAnimatedBottomSheet(host, std::move(first), dismissible, flow);
    // Pushing comes after the sheet has been shown with its first page, so that each of these
    // pages follows one the flow already has.
    for (QuickAddPage& p : more) flow->push(std::move(p));
}

gallery::GalleryShotRegistration first(QStringLiteral("sheet-first-page"), [](QWidget* host) -> QWidget* {
    openSheet(host, clientPage(), true);
    return host;
});

gallery::GalleryShotRegistration second(QStringLiteral("sheet-second-page"), [](QWidget* host) -> QWidget* {
    openSheet(host, clientPage(), true, {jobPage()});
    return host;
});

gallery::GalleryShotRegistration result(QStringLiteral("sheet-result-page"), [](QWidget* host) -> QWidget* {
    openSheet(host, clientPage(), true, {jobPage(), resultPage()});
    return host;
});

// jobPage stands alone here although its subtitle says step 2 of 3. The shot is about the false
// passed for dismissible, and no page lies behind this one.
gallery::GalleryShotRegistration fixedSheet(QStringLiteral("sheet-not-dismissible"), [](QWidget* host) -> QWidget* {
    openSheet(host, jobPage(), false);
    return host;
});

gallery::GalleryShotRegistration noClose(QStringLiteral("sheet-must-answer"), [](QWidget* host) -> QWidget* {
    openSheet(host, clientPage(), false, {confirmPage()});
    return host;
});

gallery::GalleryShotRegistration infoFirst(QStringLiteral("info-sheet-first-page"), [](QWidget* host) -> QWidget* {
    // The flow has to exist before the page, because infoSheetPageAt takes it as an argument.
    // openSheet creates its flow only after receiving the page, so it cannot be used here.
    auto* flow = new QuickAddFlow(host);
    showAnimatedBottomSheet(host, infoSheetPageAt(InfoSheetKind::productCost, 1, flow), false, flow);
    return host;
});

gallery::GalleryShotRegistration infoLast(QStringLiteral("info-sheet-last-page"), [](QWidget* host) -> QWidget* {
    auto* flow = new QuickAddFlow(host);
    showAnimatedBottomSheet(host, infoSheetPageAt(InfoSheetKind::expenseSwitches, 3, flow), false, flow);
    // Page 4 is pushed over page 3 instead of being shown directly, so the flow holds a previous
    // page, as it would after stepping forward. Both calls must get the same flow.
    flow->push(infoSheetPageAt(InfoSheetKind::expenseSwitches, 4, flow));
    return host;
});

gallery::GalleryShotRegistration
infoSwitches(QStringLiteral("info-sheet-expense-switches"), [](QWidget* host) -> QWidget* {
    auto* flow = new QuickAddFlow(host);
    // The same kind as in the last-page shot, but opened at page 1 with nothing pushed after it.
    showAnimatedBottomSheet(host, infoSheetPageAt(InfoSheetKind::expenseSwitches, 1, flow), false, flow);
    return host;
});

gallery::GalleryShotRegistration infoCreate(QStringLiteral("info-sheet-create-expense"), [](QWidget* host) -> QWidget* {
    auto* flow = new QuickAddFlow(host);
    showAnimatedBottomSheet(host, infoSheetPageAt(InfoSheetKind::createExpense, 1, flow), false, flow);
    return host;
});

gallery::GalleryShotRegistration progress(QStringLiteral("progress-dialog"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(900, 420));
    auto* row = new QHBoxLayout(w);
    w->show();
    // Two dialogs side by side, each over its own half.
    for (int i = 0; i < 2; ++i) {
        auto* half = new QWidget(w);
        // The page is already visible at this point, and Qt does not show a child created after
        // its parent was shown. Adding it to the layout is what gets the half shown.
        row->addWidget(half);
        OverlayHost* host = OverlayHost::install(half);
        // The value and the message are parented to the half, not to the dialog, so they are
        // deleted along with the half. The first dialog starts at 0.0 with a null message, the
        // second at 0.42 with a text, which covers the dialog both with and without a message
        // line.
        auto* value = new ObservableNumber(i == 0 ? 0.0 : 0.42, half);
        auto* message = i == 0 ? nullptr : new ObservableText(QStringLiteral("Invoice 12 of 30 · INV-0042.pdf"), half);
        auto* dialog = new ProgressDialog(i == 0 ? QStringLiteral("Loading") : QStringLiteral("Exporting invoices"),
                                          value, message);
        host->insert(dialog);
    }
    return w;
});

gallery::GalleryShotRegistration dock(QStringLiteral("dock-frame"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(520, 360));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(8);
    // The editors that need a drag are only collected in the loop. Their positions come from
    // mapToGlobal, which gives useful results once the page is shown and laid out.
    QList<DashboardDockEditor*> hovering;
    const char* names[] = {"not editing", "editing", "an entry hovering"};
    for (int i = 0; i < 3; ++i) {
        DockEditorOptions o;
        o.entries = {QStringLiteral("menu.jobs"), QStringLiteral("menu.clients"), QStringLiteral("menu.invoices")};
        // True only for the middle editor. The third one is not in editing mode either; its state
        // comes from the drag calls after the page is shown.
        o.editing = i == 1;
        o.reducedMotion = true;
        auto* content = new QWidget;
        auto* icons = new QHBoxLayout(content);
        for (const char* icon : {"work", "people", "receipt_long"}) {
            auto* l = new QLabel;
            l->setPixmap(AppIcons::pixmap(QString::fromLatin1(icon), 24, Palette::onAccent()));
            l->setAlignment(Qt::AlignCenter);
            icons->addWidget(l);
        }
        auto* d = new DashboardDockEditor(o, content, w);
        // The width is fixed by hand: the page leaves 520 - 2 * 24 = 472 pixels between its
        // margins, so 452 fits. The height comes from the size hint, which is read after the
        // editor has been given its content.
        d->setFixedSize(452, d->sizeHint().height());
        col->addWidget(d, 0, Qt::AlignHCenter);
        col->addWidget(caption(QString::fromLatin1(names[i]), w));
        if (i == 2) hovering << d;
    }
    w->show();
    for (DashboardDockEditor* d : hovering) {
        d->willAccept(QStringLiteral("todo"));
        // The position is in global coordinates. Taking 30 off both axes of the mapped point (150,
        // 0) gives (120, -30) as seen from the content box, which is slightly above its top edge.
        d->dragMovedTo(QStringLiteral("todo"), d->contentBox()->mapToGlobal(QPoint(150, 0)) - QPoint(30, 30));
    }
    return w;
});

}  // namespace

namespace {

gallery::GalleryShotRegistration pieces(QStringLiteral("sheet-small-pieces"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(1000, 560));
    auto* grid = new QHBoxLayout(w);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(24);

    // Has no parent yet; grid takes it over in addLayout below. The widgets are given w as their
    // parent directly.
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    SettingsTileOptions chevron;
    chevron.icon = QStringLiteral("notifications");
    chevron.title = QStringLiteral("Notifications");
    chevron.subtitle = QStringLiteral("Reminders for due jobs and sync problems");
    chevron.onTap = [] {};
    left->addWidget(new SettingsTile(chevron, w));
    SettingsTileOptions sw;
    sw.icon = QStringLiteral("visibility");
    sw.title = QStringLiteral("Show explanations");
    // This row carries a checkbox as its trailing widget and sets no onTap, unlike the rows before
    // and after it. The checkbox is created without a parent and handed over through the options.
    sw.trailing = new QCheckBox;
    left->addWidget(new SettingsTile(sw, w));
    SettingsTileOptions danger;
    danger.icon = QStringLiteral("delete");
    danger.title = QStringLiteral("Delete account");
    danger.destructive = true;
    danger.onTap = [] {};
    left->addWidget(new SettingsTile(danger, w));
    left->addWidget(caption(QStringLiteral("settings rows: chevron, switch, destructive"), w));
    left->addSpacing(16);
    left->addWidget(new OptionalLabel(w));
    left->addWidget(new AppText(QStringLiteral("Vehicle colour"), AppTextStyles::bodyMedium(), 0, w));
    left->addSpacing(16);
    auto* number = new RollingNumber(1248, AppTextStyles::headlineSmall(), w);
    left->addWidget(number);
    left->addWidget(caption(QStringLiteral("optional caption, rolling number"), w));
    auto* tabs = new TodoStatusTabs(false, w);
    tabs->setCurrent(1);
    left->addWidget(tabs);
    left->addStretch(1);
    // Both columns have stretch 1, so they share the width evenly as long as their minimum sizes
    // allow: 1000 - 48 for the margins - 24 for the gap leaves 928, or 464 each.
    grid->addLayout(left, 1);

    SheetBodyLayout::Options o;
    o.title = QStringLiteral("Remove the job?");
    o.message = QStringLiteral("The job, its photos and its history are removed on all devices. Invoices that "
                               "refer to it keep their copy of the details.");
    o.actions = new GradientPillButton(QStringLiteral("Remove"), QStringLiteral("delete"), [] {});
    auto* body = new SheetBodyLayout(o, w);
    // Top alignment keeps the body at its own height; without it the layout would stretch it over
    // the full height of the row.
    grid->addWidget(body, 1, Qt::AlignTop);
    return w;
});

}  // namespace
