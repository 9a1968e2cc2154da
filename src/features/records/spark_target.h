#pragma once
// One row of the command overlay's search, or a link to open, and what opening it does:
// a record's route, a result copied, an add form, the form links, a settings target or
// the point-of-sale sheet.
#include "core/enums.h"
#include "core/timestamps.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class AppRouter;
class RelevanceQuery;

struct SparkTarget {
    SparkKind kind = SparkKind::kayit;
    // For a todo row: the todo's own link.
    std::optional<QString> linkedType;
    std::optional<QString> linkedId;
    // The route or action text of command, setting and more-results rows.
    std::optional<QString> target;
    // The module of the row.
    std::optional<TodoLinkType> linkType;
    // The record id for records; a row key for the other kinds.
    QString id;
    QString title;  // for a calculation: the result
    QString subtitle;
    QString trailing;  // a short value at the end of the row; empty when none
    std::optional<Instant> date;
    double score = 0;

    // The row's relevance to a query (Spark ranks by it): its title, subtitle and date scored
    // like every other search candidate. The prepared form keeps one query folded for many rows.
    double relevanceTo(const RelevanceQuery& query, const QDateTime& now) const;

    // A row of the kind with its target text, of a module when given.
    static SparkTarget withTarget(SparkKind kind, QString target, std::optional<TodoLinkType> linkType = std::nullopt);
    // The row of one record.
    static SparkTarget forRecord(TodoLinkType type, QString id);

    // Builds the add form for a new record of one kind.
    using FormFactory = std::function<QWidget*()>;
    // Puts a kind's add form into the table (a later call replaces it; an empty one removes it).
    static void registerCreateForm(TodoLinkType kind, FormFactory make);
    // None unless the target text holds "action=create"; then the add form of the target's
    // kind, or none while that kind has no form yet.
    static QWidget* createFormScreen(const SparkTarget& target);
};

// What the modules put in for targets that open something of theirs; an empty one removes it.
struct SparkOpeners {
    // The point-of-sale settings sheet over the page.
    std::function<void(QWidget* context)> posSettingsSheet;
    // The document settings screen on a tab (clamped by the screen) with an optional focus.
    std::function<QWidget*(int tab, std::optional<QString> focus)> invoiceSettingsScreen;
    // A customer form link bound to a client, of scope "vehicle" or "property".
    std::function<void(QWidget* context, QString scope)> clientBoundFormLink;
    // The form links screen.
    std::function<QWidget*()> formLinksScreen;
    // Closes the overlay widget when one is open.
    std::function<void()> closeOverlay;
    // Puts text on the clipboard; the system clipboard when unset.
    std::function<void(const QString&)> copyText;
};
void setSparkOpeners(SparkOpeners openers);
const SparkOpeners& sparkOpeners();

// The tab and focus of an "invoice:<tab>:<focus...>" target: the tab 0 when missing or not
// a number, the focus the rest joined again with ":" (none without a third part).
std::pair<int, std::optional<QString>> invoiceSettingsTarget(const QString& target);

// Removes the overlay and every sheet or pushed page above the current screen: pops until
// the topmost entry is a routed page (or the first entry).
void closeSparkOverlay(AppRouter& router);

// Pushes an add form as a page while the router is still there; gives the page's result.
QCoro::Task<std::optional<QVariant>> openCreateForm(AppRouter& router, QWidget* form);

// Opens what the target points at (the overlay closed first where the kind says so, unless
// `closeFirst` is false); gives the pushed route's result where there is one.
QCoro::Task<std::optional<QVariant>> openSparkTarget(AppRouter& router, SparkTarget target, bool closeFirst = true);

}  // namespace qw
