/*
 * Carries out a search row or link by turning its kind and target text into a route push, a widget
 * page, a sheet or a clipboard copy. Modules first fill two process-wide stores, the table of add
 * forms and the set of openers; openSparkTarget consults them when a row is opened. An empty
 * opener makes its target do nothing, except that copying falls back to the system clipboard. The
 * router calls are coroutines, so the result of a pushed page travels back to the caller.
 */
#include "features/records/spark_target.h"

#include "features/records/record_kinds.h"
#include "search/relevance.h"
#include "ui/app_router.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>

namespace qw {

double SparkTarget::relevanceTo(const RelevanceQuery& query, const QDateTime& now) const {
    RelevanceDescriptor d{title, subtitle, std::nullopt};
    if (date) d.date = date->toQDateTime();
    return query.score(d, now);
}

namespace {
// A function-local static exists from its first use, so a form may be registered before main
// without depending on initialisation order.
QHash<int, SparkTarget::FormFactory>& createForms() {
    static QHash<int, SparkTarget::FormFactory> table;
    return table;
}

SparkOpeners& openersSlot() {
    static SparkOpeners openers;
    return openers;
}

// Gives no value, and pushes nothing, when the factory is empty. The factory is taken by value
// because the route keeps a copy to build the page with.
QCoro::Task<std::optional<QVariant>> pushPage(AppRouter& router, std::function<QWidget*()> make) {
    if (!make) co_return std::nullopt;
    QCoro::Task<std::optional<QVariant>> pushed = router.pushRoute(appPageRoute([make](AppRouter&) { return make(); }));
    co_return co_await std::move(pushed);
}
}  // namespace

SparkTarget SparkTarget::withTarget(SparkKind kind, QString target, std::optional<TodoLinkType> linkType) {
    SparkTarget t;
    t.kind = kind;
    t.target = std::move(target);
    t.linkType = linkType;
    return t;
}

SparkTarget SparkTarget::forRecord(TodoLinkType type, QString id) {
    SparkTarget t;
    t.kind = SparkKind::kayit;
    t.linkType = type;
    t.id = std::move(id);
    return t;
}

void SparkTarget::registerCreateForm(TodoLinkType kind, FormFactory make) {
    if (make)
        createForms().insert(int(kind), std::move(make));
    else
        createForms().remove(int(kind));
}

QWidget* SparkTarget::createFormScreen(const SparkTarget& target) {
    // The text may stand anywhere in the target, so "/x?a=1&action=create" qualifies too. A
    // missing target counts as empty text and never matches.
    if (!target.target.value_or(QString()).contains(QLatin1String("action=create")) || !target.linkType) return nullptr;
    const auto it = createForms().constFind(int(*target.linkType));
    if (it == createForms().constEnd() || !*it) return nullptr;
    return (*it)();
}

// Replaces the whole set, so openers left unset in the new one are gone. To change a single
// opener, start from a copy of sparkOpeners().
void setSparkOpeners(SparkOpeners openers) { openersSlot() = std::move(openers); }

const SparkOpeners& sparkOpeners() { return openersSlot(); }

// "invoice:2:a:b" gives tab 2 and focus "a:b"; "invoice:x" gives tab 0 and no focus; "invoice:1:"
// gives an empty focus, which is not the same as none. Negative numbers pass through unchanged.
std::pair<int, std::optional<QString>> invoiceSettingsTarget(const QString& target) {
    const QStringList parts = target.split(QLatin1Char(':'));
    int tab = 0;
    if (parts.size() >= 2) {
        bool ok = false;
        const int n = parts[1].toInt(&ok);
        if (ok) tab = n;
    }
    std::optional<QString> focus;
    if (parts.size() >= 3) focus = parts.mid(2).join(QLatin1Char(':'));
    return {tab, focus};
}

void closeSparkOverlay(AppRouter& router) {
    // The overlay widget goes first, then the stack: entries with an empty location are popped
    // until one with a location is on top. With "/a", "", "" two entries go and "/a" stays.
    if (const auto& close = sparkOpeners().closeOverlay) close();
    while (router.canPop() && router.locations().last().isEmpty()) router.popWithoutValue();
}

QCoro::Task<std::optional<QVariant>> openCreateForm(AppRouter& router, QWidget* form) {
    const QPointer<AppRouter> alive(&router);
    // Tracks the form, so the route builder gets null rather than a dangling pointer if the form
    // is destroyed before it runs.
    const QPointer<QWidget> page(form);
    if (!alive || !page) co_return std::nullopt;
    QCoro::Task<std::optional<QVariant>> pushed =
        router.pushRoute(appPageRoute([page](AppRouter&) { return page.data(); }));
    co_return co_await std::move(pushed);
}

QCoro::Task<std::optional<QVariant>> openSparkTarget(AppRouter& router, SparkTarget target, bool closeFirst) {
    const QPointer<AppRouter> alive(&router);
    const SparkOpeners& openers = sparkOpeners();
    const auto closeIfAsked = [&router, closeFirst] {
        if (closeFirst) closeSparkOverlay(router);
    };
    const QString text = target.target.value_or(QString());
    switch (target.kind) {
    case SparkKind::kayit: {
        if (!target.linkType) co_return std::nullopt;
        // Closing must come before the push: afterwards the new route would be on top and stop the
        // popping, leaving the overlay's entries beneath it.
        closeIfAsked();
        QCoro::Task<std::optional<QVariant>> pushed = router.push(linkTypeRoute(*target.linkType, target.id));
        co_return co_await std::move(pushed);
    }
    // The title holds the result to copy. Nothing is closed here, so closeFirst has no effect on
    // this kind.
    case SparkKind::hesap:
        if (openers.copyText)
            openers.copyText(target.title);
        else if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(target.title);
        co_return std::nullopt;
    case SparkKind::komut: {
        // Tried before the text is compared. A create target whose kind has no registered form
        // falls through and is pushed as an ordinary route below. The form opens without closing
        // the overlay.
        if (QWidget* form = SparkTarget::createFormScreen(target)) {
            QCoro::Task<std::optional<QVariant>> pushed = openCreateForm(router, form);
            co_return co_await std::move(pushed);
        }
        if (text == u"screen:form-link-vehicle" || text == u"screen:form-link-property") {
            if (openers.clientBoundFormLink)
                openers.clientBoundFormLink(router.currentPage(), text.endsWith(QLatin1String("vehicle"))
                                                                      ? QStringLiteral("vehicle")
                                                                      : QStringLiteral("property"));
            co_return std::nullopt;
        }
        if (text == u"screen:form-links") {
            QCoro::Task<std::optional<QVariant>> pushed = pushPage(router, openers.formLinksScreen);
            co_return co_await std::move(pushed);
        }
        closeIfAsked();
        QCoro::Task<std::optional<QVariant>> pushed = router.push(text);
        co_return co_await std::move(pushed);
    }
    case SparkKind::ayar: {
        if (text.startsWith(QLatin1String("sheet:"))) {
            closeIfAsked();
            // The router is checked again because closing runs a module's callback. Other "sheet:"
            // texts close the overlay and open nothing.
            if (alive && text == u"sheet:pos-settings" && openers.posSettingsSheet)
                openers.posSettingsSheet(router.currentPage());
            co_return std::nullopt;
        }
        if (text.startsWith(QLatin1String("invoice:"))) {
            const auto [tab, focus] = invoiceSettingsTarget(text);
            if (!openers.invoiceSettingsScreen) co_return std::nullopt;
            // Copied, so the page builder does not depend on the opener set, which may be replaced
            // meanwhile.
            const auto make = openers.invoiceSettingsScreen;
            QCoro::Task<std::optional<QVariant>> pushed =
                pushPage(router, [make, tab = tab, focus = focus] { return make(tab, focus); });
            co_return co_await std::move(pushed);
        }
        // "settings:abc" and plain "abc" both lead to "/settings?focus=abc"; 9 is the length of
        // the prefix.
        const QString focus = text.startsWith(QLatin1String("settings:")) ? text.mid(9) : text;
        closeIfAsked();
        QCoro::Task<std::optional<QVariant>> pushed = router.push(QStringLiteral("/settings?focus=") + focus);
        co_return co_await std::move(pushed);
    }
    case SparkKind::dahaFazla: {
        closeIfAsked();
        QCoro::Task<std::optional<QVariant>> pushed = router.push(text);
        co_return co_await std::move(pushed);
    }
    }
    co_return std::nullopt;
}

}  // namespace qw
