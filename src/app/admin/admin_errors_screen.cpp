/*
 * Builds two administrator pages over an error service: a list of error groups filtered by status,
 * and the page of one group with its sample events. Both keep the loaded data and the error text
 * in optionals, take "neither set" as loading, and draw their widgets anew from that state.
 * Requests run as coroutines that check a LifeGuard after a wait, because the page may be gone by
 * then. A group page closes with true after a status change or a deletion, and the list loads
 * again when it receives that value. Services, navigation and confirmation come in through a
 * struct of dependencies whose gaps are filled with defaults.
 */
#include "app/admin/admin_errors_screen.h"

#include "app/admin/admin_pieces.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/translations.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/box_layouts.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/admin_metrics.h"
#include "ui/style/component_styles.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qw {

namespace AM = AdminMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }
// Passes one named argument to the translation: name "count" with arg "5" becomes the pair {count,
// 5}.
QString tx(const char* key, const char* name, const QString& arg) {
    return translate(QString::fromLatin1(key), {{QString::fromLatin1(name), arg}});
}

// The palette is asked on each call, so a text made anew after a theme change gets the new colour.
TextStyle codeStyle() {
    TextStyle s = monospaceTextStyle().withColor(Palette::textSecondary());
    s.size = AM::codeSize;
    return s;
}

// Empty parts are dropped before joining, so no separator is left without a fact beside it:
// {"Crash", "", "1.4.0"} gives "Crash · 1.4.0". Callers can therefore pass a missing fact as an
// empty string.
QString joinFacts(const QStringList& parts) {
    QStringList shown;
    for (const QString& p : parts)
        if (!p.isEmpty()) shown << p;
    return shown.join(QStringLiteral(" · "));
}

}  // namespace

// Parts that are already set stay as they are, so filling the same struct twice changes nothing;
// the list hands its filled copy to the group page, which fills it again. replySheet is left alone
// here, and AdminReviewScreen sets its own default for it.
AdminPagesDeps withDefaults(AdminPagesDeps d) {
    if (!d.errors) d.errors = &AdminErrorService::instance();
    if (!d.feedback) d.feedback = &AdminFeedbackService::instance();
    if (!d.pushPage)
        d.pushPage = [](std::function<QWidget*()> make) -> QCoro::Task<std::optional<QVariant>> {
            // The router is looked up when a page is opened, not when the defaults are filled.
            // Without one the result is nullopt, which openGroup treats like a page closed without
            // a change.
            AppRouter* router = rootNavigatorKey().router;
            if (!router) co_return std::nullopt;
            // Named values: GCC 12 miscompiles temporaries inside a co_await expression.
            PageRoute route = appPageRoute([make](AppRouter&) { return make(); });
            auto pushing = router->pushRoute(std::move(route));
            co_return co_await std::move(pushing);
        };
    if (!d.closePage)
        d.closePage = [](QWidget* page, QVariant value) {
            AppRouter* router = rootNavigatorKey().router;
            // Pops only while the given page is the current one. An answer that arrives after the
            // user has moved on would otherwise close some other page.
            if (router && router->currentPage() == page) router->pop(value);
        };
    if (!d.confirm)
        d.confirm = [](QWidget* context, QString message, QString title, ConfirmOptions options) {
            return showConfirmSheet(context, std::move(message), std::move(title), std::move(options));
        };
    return d;
}

// ---- pieces ----

ErrorStatusFilterChip::ErrorStatusFilterChip(const QString& label, bool selected, std::function<void()> onTap,
                                             QWidget* parent)
    : TappableSurface(new QWidget, std::move(onTap), {}, AM::chipRadius, parent), selected_(selected) {
    // The content widget handed to the base comes back as child(), so the layout goes on that and
    // not on the surface itself. Weight, colours and fill are settled here once; a change of
    // selection needs a new chip, which showChips makes.
    auto* h = new QHBoxLayout(child());
    h->setContentsMargins(AM::chipPadH, AM::chipPadV, AM::chipPadH, AM::chipPadV);
    const TextStyle style = AppTextStyles::labelMediumSpaced()
                                .withWeight(selected ? 600 : 500)
                                .withColor(selected ? Palette::primary() : Palette::textSecondary());
    h->addWidget(new AppText(label, style, 1));
    setBackground(selected ? tinted(Palette::primary, AM::chipSelectedFill)() : Palette::surface(),
                  selected ? Palette::primary() : Palette::border());
}

// Version "1.4.0" with build 52 reads "1.4.0+52", and without a build just "1.4.0". A build
// without a version is not shown: the version part stays empty and joinFacts drops it.
QString ErrorReportRow::factsText(const AdminErrorGroup& g) {
    QString version;
    if (g.lastVersion)
        version = *g.lastVersion + (g.lastBuild ? QLatin1Char('+') + QString::number(*g.lastBuild) : QString());
    return joinFacts({errorKindLabel(g.kind), g.platforms.join(QStringLiteral(", ")), version,
                      tx("admin.errors_last_seen", "time", formatAdminDateTime(g.lastSeen))});
}

ErrorReportRow::ErrorReportRow(const AdminErrorGroup& g, std::function<void()> onTap, QWidget* parent)
    : TappableSurface(new QWidget, std::move(onTap), {}, AM::cardRadius, parent) {
    setObjectName(QStringLiteral("errorReportRow"));
    setBackground(Palette::surface(), Palette::border());
    auto* v =
        bareColumn(child(), AM::textGap, QMargins(AM::cardPadding, AM::cardPadding, AM::cardPadding, AM::cardPadding));
    auto* top = new QWidget;
    auto* h = new QHBoxLayout(top);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(AM::iconGap);
    h->addWidget(new IconView(errorKindIcon(g.kind), AM::kindIcon, Palette::danger));
    auto* title = new AppText(errorGroupTitle(g), AppTextStyles::bodyMediumStrong(), 1);
    title->setObjectName(QStringLiteral("errorTitle"));
    // The title alone has a stretch factor, so it takes the spare width and pushes the count to
    // the right edge.
    h->addWidget(title, 1);
    auto* count = new AppText(tx("admin.errors_times", "count", QString::number(g.eventCount)),
                              AppTextStyles::bodySmall().withColor(Palette::danger()), 1);
    count->setObjectName(QStringLiteral("errorCount"));
    h->addWidget(count);
    v->addWidget(top);
    // Message and top frame get a line only when they hold text, so rows differ in height.
    if (!g.message.isEmpty()) v->addWidget(new AppText(g.message, AppTextStyles::bodyMedium(), AM::messageLines));
    if (!g.topFrame.isEmpty()) v->addWidget(new AppText(g.topFrame, codeStyle(), AM::frameLines));
    auto* facts =
        new AppText(factsText(g), AppTextStyles::bodySmall().withColor(Palette::textSecondary()), AM::factLines);
    facts->setObjectName(QStringLiteral("errorFacts"));
    v->addWidget(facts);
}

// As in the list row, a build number appears only behind a version. The build mode is named only
// when it differs from "release", so a debug report ends in "· debug" and a release report says
// nothing about it.
QString ErrorSampleCard::factsText(const AdminErrorEvent& e) {
    QStringList parts{formatAdminDateTime(e.occurredAt), e.platform};
    if (e.osVersion) parts << *e.osVersion;
    if (e.deviceModel) parts << *e.deviceModel;
    if (e.appVersion)
        parts << *e.appVersion + (e.buildNumber ? QLatin1Char('+') + QString::number(*e.buildNumber) : QString());
    if (e.buildMode && *e.buildMode != QLatin1String("release")) parts << *e.buildMode;
    return joinFacts(parts);
}

// The card reads the event only while it is being built and adds just the parts the event has. The
// stack is the one piece it keeps, for the copy button.
ErrorSampleCard::ErrorSampleCard(const AdminErrorEvent& e, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("errorSampleCard"));
    auto* frame = new CardFrame(Palette::surface, Palette::border, AM::cardRadius);
    bareColumn(this)->addWidget(frame);
    auto* v =
        bareColumn(frame, AM::textGap, QMargins(AM::cardPadding, AM::cardPadding, AM::cardPadding, AM::cardPadding));
    auto* facts =
        new AppText(factsText(e), AppTextStyles::bodySmall().withColor(Palette::textSecondary()), AM::sampleFactLines);
    facts->setObjectName(QStringLiteral("sampleFacts"));
    v->addWidget(facts);
    if (!e.message.isEmpty()) v->addWidget(selectableText(e.message, AppTextStyles::bodyMedium()));
    if (!e.screens.isEmpty())
        v->addWidget(
            new AppText(tx("admin.errors_screens") + QStringLiteral(": ") + e.screens.join(QStringLiteral("  ›  ")),
                        AppTextStyles::bodySmall().withColor(Palette::textSecondary()), AM::screenLines));
    // empty() is true for a JSON null as well as for an empty object. Anything else must be an
    // object, because key() throws on the iterator of an array.
    if (!e.details.empty()) {
        QStringList lines;
        for (auto it = e.details.begin(); it != e.details.end(); ++it)
            lines << QString::fromStdString(it.key()) + QStringLiteral(": ") +
                         (it.value().is_string() ? QString::fromStdString(it.value().get<std::string>())
                                                 : QString::fromStdString(it.value().dump()));
        v->addWidget(selectableText(lines.join(QLatin1Char('\n')), codeStyle()));
    }
    if (!e.stack.isEmpty()) {
        auto* box = new CardFrame(tinted(Palette::textSecondary, AM::stackTint), transparentRole(), Radius::sm);
        auto* bv = bareColumn(box, 0, QMargins(AM::stackPadding, AM::stackPadding, AM::stackPadding, AM::stackPadding));
        auto* stack = selectableText(e.stack, codeStyle());
        stack->setObjectName(QStringLiteral("sampleStack"));
        bv->addWidget(stack);
        v->addWidget(box);
        // The button's handler runs long after the constructor, when the event passed by reference
        // may be gone, so it copies from this member. The button is made only in this branch, so
        // it has a stack to copy.
        stack_ = e.stack;
        auto* copy = new AppButton(
            tx("admin.errors_copy"), [this] { copyErrorEventStack(); }, ButtonVariant::ghost, ButtonSize::small);
        copy->setIcon(QStringLiteral("content_copy"));
        copy->setObjectName(QStringLiteral("sampleCopy"));
        v->addWidget(copy, 0, Qt::AlignRight);
    }
}

void ErrorSampleCard::copyErrorEventStack() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(stack_);
    showSuccessToast(this, tx("admin.errors_copied"));
}

// ---- the list ----

AdminErrorsScreen::AdminErrorsScreen(AdminPagesDeps deps, QWidget* parent)
    : AppScaffold(tx("admin.errors_title"), new QWidget, parent), deps_(withDefaults(std::move(deps))) {
    setObjectName(QStringLiteral("adminErrorsScreen"));
    auto* v = bareColumn(body());
    chips_ = new QWidget;
    chips_->setObjectName(QStringLiteral("errorStatusChips"));
    // The layout installs itself on chips_, its parent; showChips fetches it again with
    // chips_->layout().
    new WrapLayout(AM::chipGap, chips_);
    chips_->setMaximumWidth(AM::columnMaxWidth);
    // The chips line up with the list's centred column.
    auto* chipRow = new QWidget;
    auto* ch = new QHBoxLayout(chipRow);
    ch->setContentsMargins(AM::listPadding, AM::chipRowTop, AM::listPadding, 0);
    ch->addStretch(1);
    // A stretch of 100 against 1 on each side gives the chips nearly the whole row until their
    // maximum width is reached; after that the two side stretches share the rest evenly. Of 1020
    // free pixels the chips would get about 1000, if the maximum allows it.
    ch->addWidget(chips_, 100);
    ch->addStretch(1);
    v->addWidget(chipRow);
    list_ = new StatefulListBody([this]() { return load(); });
    v->addWidget(list_, 1);
    // Chips and rows hold colours fixed when they were made, so both are rebuilt on a theme
    // change. They are drawn from the state already held, with no new request.
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] {
        showChips();
        showList();
    });
    // Drawn before the first load: with neither groups nor an error set, showList shows the
    // loading state.
    showChips();
    showList();
    detach(load(), this, QStringLiteral("[AdminErrors]"));
}

// Empties the row and makes the chips anew, which is how the selected look moves from one chip to
// another.
void AdminErrorsScreen::showChips() {
    QLayout* layout = chips_->layout();
    clearLayout(layout);
    // The first string of a pair is the status value sent to the service and used in the object
    // name, so it must not be translated. The second is a translation key, resolved each time the
    // chips are made.
    static const std::pair<const char*, const char*> statuses[] = {{"open", QW_TR_KEY("admin.errors_open")},
                                                                   {"resolved", QW_TR_KEY("admin.errors_resolved")},
                                                                   {"ignored", QW_TR_KEY("admin.errors_ignored")}};
    for (const auto& [status, label] : statuses) {
        const QString s = QString::fromLatin1(status);
        auto* chip = new ErrorStatusFilterChip(tx(label), s == status_, [this, s] { selectStatus(s); });
        chip->setObjectName(QStringLiteral("chip_") + s);
        layout->addWidget(chip);
    }
}

// The order of the cases matters. An error comes first, so a failed reload hides groups that are
// still held from an earlier load. Groups that are unset mean "not answered yet"; an empty vector
// means "answered, nothing there".
void AdminErrorsScreen::showList() {
    if (error_) {
        list_->showError(*error_);
    } else if (!groups_) {
        list_->showLoading();
    } else if (groups_->empty()) {
        list_->showEmpty(QStringLiteral("bug_report"), tx("admin.errors_empty"));
    } else {
        QList<QWidget*> rows;
        // Each row's handler keeps its own copy of the group, because a later load replaces the
        // vector that g refers into.
        for (const AdminErrorGroup& g : *groups_)
            rows << new ErrorReportRow(g, [this, g] { detach(openGroup(g), this, QStringLiteral("[AdminErrors]")); });
        list_->showItems(rows);
    }
}

// Choosing the current status again does nothing. For a new one the old groups and error are
// cleared before drawing, so rows of the former status never stand under the new chip. The load
// started last takes a new sequence number, which makes answers still under way stale.
void AdminErrorsScreen::selectStatus(const QString& status) {
    if (status == status_) return;
    status_ = status;
    groups_.reset();
    error_.reset();
    showChips();
    showList();
    detach(load(), this, QStringLiteral("[AdminErrors]"));
}

// Several loads may overlap. If "open" is asked as number 1 and the user picks "resolved", number
// 2, the late answer to 1 fails the status check. If "open" is pulled twice as numbers 3 and 4,
// the status matches for both and only the number rejects the answer to 3.
QCoro::Task<void> AdminErrorsScreen::load() {
    const QString asked = status_;
    const int seq = ++loadSeq_;
    const LifeGuard alive(this);
    // A retry takes the error away at once. The list then shows the groups still held, or the
    // loading state if there are none.
    if (error_) {
        error_.reset();
        showList();
    }
    try {
        std::vector<AdminErrorGroup> groups = co_await deps_.errors->listGroups(asked);
        // An answer for a status no longer selected, or overtaken by a later load, is dropped.
        if (!alive || status_ != asked || seq != loadSeq_) co_return;
        groups_ = std::move(groups);
    } catch (const std::exception& e) {
        // A failure needs the same check as an answer: a late error must not cover a newer list,
        // and members must not be touched once the page is gone.
        if (!alive || status_ != asked || seq != loadSeq_) co_return;
        error_ = errorText(e);
    }
    showList();
}

// The group is taken by value, so it lives in the coroutine's frame while the page above is open,
// whatever happens to groups_ meanwhile.
QCoro::Task<void> AdminErrorsScreen::openGroup(AdminErrorGroup group) {
    const LifeGuard alive(this);
    AdminPagesDeps deps = deps_;
    // The maker captures copies and not this, so making the page does not depend on the list still
    // existing.
    std::function<QWidget*()> make = [group, deps] { return new AdminErrorGroupDetail(group, deps); };
    auto pushing = deps_.pushPage(std::move(make));
    const std::optional<QVariant> result = co_await std::move(pushing);
    // Only a page closed with true leads to a reload; nullopt or false leaves the list as it was.
    // alive comes first, because load uses members.
    if (alive && result && result->toBool()) co_await load();
}

// ---- one group ----

AdminErrorGroupDetail::AdminErrorGroupDetail(AdminErrorGroup group, AdminPagesDeps deps, QWidget* parent)
    : AppScaffold(errorGroupTitle(group), new QWidget, parent),
      group_(std::move(group)),
      deps_(withDefaults(std::move(deps))) {
    // The title was read from group before group_ took its contents: base classes are initialised
    // before members.
    setObjectName(QStringLiteral("adminErrorGroupDetail"));
    auto* del = new AppButton(
        {}, [this] { detach(confirmDelete(), this, QStringLiteral("[AdminErrors]")); }, ButtonVariant::ghost,
        ButtonSize::small);
    del->setIcon(QStringLiteral("delete"));
    del->setToolTip(tx("admin.delete"));
    del->setObjectName(QStringLiteral("groupDelete"));
    setActions({del});
    // The delete button must be the first entry, because showBody keeps just that one when it
    // rebuilds the others.
    actions_ << del;
    content_ = new QWidget;
    CenteredScrollBodyOptions so;
    so.padding = QMargins(AM::listPadding, AM::listPadding, AM::listPadding, AM::listPadding);
    so.maxWidth = AM::columnMaxWidth;
    bareColumn(body())->addWidget(new CenteredScrollBody({content_}, so));
    // Gives content_ the column layout that showBody clears and fills; it has to exist before the
    // first call.
    bareColumn(content_, AM::sectionGap);
    followThemeAndLanguage(this, [this] { showBody(); });
    // Shows the facts of the group at once, from the copy passed in, with a spinner where the
    // samples will go.
    showBody();
    detach(loadEvents(), this, QStringLiteral("[AdminErrors]"));
}

// The flag stops new requests and the loop greys the buttons. actions_ holds plain pointers that
// do not turn null when a button is deleted, so showBody trims the list right after clearing the
// layout.
void AdminErrorGroupDetail::setBusy(bool busy) {
    busy_ = busy;
    for (QWidget* w : actions_)
        if (w) w->setEnabled(!busy);
}

// Rebuilds everything below the header from group_, the samples and their error. It runs at the
// start, on a theme or language change and when the samples arrive.
void AdminErrorGroupDetail::showBody() {
    QLayout* layout = content_->layout();
    clearLayout(layout);
    // The delete action stays in the header; the status buttons are made anew below.
    actions_ = actions_.mid(0, 1);
    // The cast is unchecked and relies on bareColumn having made this layout; addStretch and the
    // alignment argument need the box layout type.
    auto* v = static_cast<QVBoxLayout*>(layout);
    const AdminErrorGroup& g = group_;
    if (!g.message.isEmpty()) v->addWidget(selectableText(g.message, AppTextStyles::bodyMedium()));
    QString range;
    // Versions "1.2.0" and "1.4.1" give "1.2.0 … 1.4.1". When first and last are equal the range
    // stays empty and joinFacts leaves it out.
    if (g.firstVersion && g.firstVersion != g.lastVersion)
        range = *g.firstVersion + QStringLiteral(" … ") + g.lastVersion.value_or(QString());
    auto* facts =
        new AppText(joinFacts({errorKindLabel(g.kind), tx("admin.errors_times", "count", QString::number(g.eventCount)),
                               tx("admin.errors_first_seen", "time", formatAdminDateTime(g.firstSeen)),
                               tx("admin.errors_last_seen", "time", formatAdminDateTime(g.lastSeen)), range}),
                    AppTextStyles::bodySmall().withColor(Palette::textSecondary()));
    facts->setObjectName(QStringLiteral("groupFacts"));
    v->addWidget(facts);

    // Makes a click handler for one target status. Each handler owns its copy of the string, since
    // run itself ends with this function.
    auto run = [this](const char* status) {
        const QString s = QString::fromLatin1(status);
        return [this, s] { detach(changeStatus(s), this, QStringLiteral("[AdminErrors]")); };
    };
    // An open group can be resolved or ignored; a group with any other status can only be
    // reopened.
    if (g.status == QLatin1String("open")) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(AM::buttonGap);
        auto* resolve = new AppButton(tx("admin.errors_mark_resolved"), run("resolved"));
        resolve->setIcon(QStringLiteral("check"));
        resolve->setObjectName(QStringLiteral("markResolved"));
        resolve->setFullWidth(true);
        auto* ignore = new AppButton(tx("admin.errors_ignore"), run("ignored"), ButtonVariant::outline);
        ignore->setObjectName(QStringLiteral("ignore"));
        ignore->setFullWidth(true);
        h->addWidget(resolve, 1);
        h->addWidget(ignore, 1);
        v->addWidget(row);
        actions_ << resolve << ignore;
        v->addWidget(new AppText(tx("admin.errors_resolved_hint"),
                                 AppTextStyles::bodySmall().withColor(Palette::textSecondary())));
    } else {
        auto* reopen = new AppButton(tx("admin.errors_reopen"), run("open"), ButtonVariant::outline);
        reopen->setIcon(QStringLiteral("undo"));
        reopen->setObjectName(QStringLiteral("reopen"));
        reopen->setFullWidth(true);
        v->addWidget(reopen);
        actions_ << reopen;
    }
    v->addWidget(new AppText(tx("admin.errors_samples"), AppTextStyles::bodyMediumStrong()));
    // Error, still loading, loaded, in this order. An empty answer leaves only the heading.
    if (eventsError_) {
        auto* err = new AppText(*eventsError_, AppTextStyles::bodyMedium().withColor(Palette::danger()));
        err->setObjectName(QStringLiteral("samplesError"));
        v->addWidget(err);
    } else if (!events_) {
        auto* spinner = new SpinnerView(AM::spinnerSide, AM::spinnerStroke);
        spinner->setObjectName(QStringLiteral("samplesSpinner"));
        v->addWidget(spinner, 0, Qt::AlignHCenter);
    } else {
        for (const AdminErrorEvent& e : *events_) v->addWidget(new ErrorSampleCard(e));
    }
    v->addStretch(1);
    // New buttons start enabled. A theme change during a running request would make them clickable
    // again without this call.
    setBusy(busy_);
}

// The constructor starts this after the first draw. Either outcome ends in showBody, which swaps
// the spinner for the cards or the error text.
QCoro::Task<void> AdminErrorGroupDetail::loadEvents() {
    const LifeGuard alive(this);
    try {
        std::vector<AdminErrorEvent> events = co_await deps_.errors->listEvents(group_.fingerprint);
        if (!alive) co_return;
        events_ = std::move(events);
    } catch (const std::exception& e) {
        if (!alive) co_return;
        eventsError_ = errorText(e);
    }
    showBody();
}

// After success the page stays busy on purpose of the flow: it closes with true and openGroup
// reloads the list. After a failure the buttons come back and the page stays open with its group
// unchanged.
QCoro::Task<void> AdminErrorGroupDetail::changeStatus(QString status) {
    if (busy_) co_return;
    const LifeGuard alive(this);
    setBusy(true);
    try {
        co_await deps_.errors->setStatus(group_, status);
        if (alive) deps_.closePage(this, QVariant(true));
    } catch (const std::exception& e) {
        if (!alive) co_return;
        setBusy(false);
        showErrorToast(this, errorText(e));
    }
}

// The page turns busy only after a yes, so cancelling leaves the buttons as they were.
QCoro::Task<void> AdminErrorGroupDetail::confirmDelete() {
    if (busy_) co_return;
    const LifeGuard alive(this);
    ConfirmOptions o;
    o.confirmLabel = tx("admin.delete");
    o.showCancel = true;
    const QString message = tx("admin.errors_delete_confirm");
    const QString title = tx("admin.delete_confirm_title");
    auto asking = deps_.confirm(this, message, title, o);
    const std::optional<bool> yes = co_await std::move(asking);
    // Comparing the optional with true stops on both "no" and a sheet closed without an answer,
    // since nullopt also differs from true.
    if (!alive || yes != true) co_return;
    setBusy(true);
    try {
        co_await deps_.errors->deleteGroup(group_.fingerprint);
        if (alive) deps_.closePage(this, QVariant(true));
    } catch (const std::exception& e) {
        if (!alive) co_return;
        setBusy(false);
        showErrorToast(this, errorText(e));
    }
}

}  // namespace qw
