/*
 * Holds the decisions around a payment's outcome, with no window or database code. forRequest maps
 * the flags of an outcome to texts, animation, sound and action rows; forResult maps the user's
 * answer to the settling steps that follow. The rest reads a transaction code out of typed or
 * pasted text, accepting links only on the configured domains. The code readers build on each
 * other: the pasted variant adds a scheme test and hands over to linkCodeFrom.
 */
#include "features/payments/payment_outcome.h"

#include "settings/settings_service.h"

#include <QRegularExpression>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

namespace qw {

// The first matching branch decides the texts, so the order is the priority: success, link check,
// unreachable terminal, pending, failure. An unreachable link check, for example, gets the
// link_check_unreachable texts, the processing animation, no failure sound and markReceivedAnyway
// as its one row.
OutcomePresentation OutcomePresentation::forRequest(const OutcomeSheetRequest& r) {
    OutcomePresentation p;
    if (r.succeeded) {
        p.titleKey = QStringLiteral("payments.outcome_success_title");
        p.bodyKey = r.isLinkCheck ? QStringLiteral("payments.link_check_paid")
                                  : QStringLiteral("payments.outcome_success_body");
    } else if (r.isLinkCheck && r.linkCheckUnreachable) {
        p.titleKey = QStringLiteral("payments.link_check_unreachable_title");
        p.bodyKey = QStringLiteral("payments.link_check_unreachable");
    } else if (r.isLinkCheck) {
        p.titleKey = QStringLiteral("payments.link_check_unpaid_title");
        p.bodyKey = QStringLiteral("payments.link_check_unpaid");
    } else if (r.terminalUnreachable) {
        p.titleKey = QStringLiteral("terminal.connect_failed_title");
        p.bodyKey = QStringLiteral("terminal.connect_failed_body");
    } else if (r.isPending) {
        p.titleKey = QStringLiteral("payments.pending_check");
        p.bodyKey =
            r.isTerminal ? QStringLiteral("terminal.unverified_body") : QStringLiteral("payments.unverified_body");
    } else {
        p.titleKey = QStringLiteral("payments.outcome_failed_title");
        p.bodyKey = QStringLiteral("payments.outcome_failed_body");
    }
    // Chosen from the flags again, apart from the texts. An outcome that is not known yet shows
    // the processing animation, not the failed one.
    if (r.succeeded)
        p.animation = kOutcomeSuccessAnimation;
    else if (r.isPending || r.linkCheckUnreachable)
        p.animation = kOutcomeProcessingAnimation;
    else
        p.animation = kOutcomeFailedAnimation;
    // Sounds only for a definite failure; a pending result or an unreachable link check may still
    // turn out paid.
    p.playFailureSound = !(r.succeeded || r.isPending) && !r.linkCheckUnreachable;
    // Success returns with an empty row list, since there is nothing left to repair or retry.
    if (r.succeeded) return p;
    if (r.isLinkCheck) {
        p.rows << OutcomeRow::markReceivedAnyway;
        // A different code helps only when the check gave an answer, so the row is left out when
        // it could not be reached.
        if (!r.linkCheckUnreachable) p.rows << OutcomeRow::fixLinkCode;
    } else {
        p.rows << OutcomeRow::retry;
        // With the terminal unreachable, retry is the one row offered.
        if (!r.terminalUnreachable) p.rows << OutcomeRow::disputeExpander;
    }
    return p;
}

// Starts from a plan with no steps and switches on what the action needs. createInvoice differs
// from confirmedBySumUp only in leaving writeHistory off.
OutcomePlan OutcomePlan::forResult(const PaymentOutcomeResult& r) {
    OutcomePlan plan;
    switch (r.action) {
    case PaymentOutcomeAction::confirmedBySumUp:
        plan.confirmProviderRow = true;
        plan.runFollowUps = true;
        plan.writeHistory = true;
        break;
    case PaymentOutcomeAction::createInvoice:
        plan.confirmProviderRow = true;
        plan.runFollowUps = true;
        break;
    case PaymentOutcomeAction::recordedManually:
        // A part needs both a method and an amount above zero. With amount 30 and a method, and a
        // rest of 20 without one, the plan gets the single part 30 and the 20 stays open.
        if (r.method && r.amount.value_or(0) > 0) plan.manualParts.append({*r.amount, *r.method});
        if (r.restMethod && r.restAmount.value_or(0) > 0) plan.manualParts.append({*r.restAmount, *r.restMethod});
        break;
    case PaymentOutcomeAction::paymentLinkSent:
        if (r.linkCode && !r.linkCode->trimmed().isEmpty()) plan.linkCode = r.linkCode->trimmed();
        break;
    // These two ask for no step here and return the plan as it started.
    case PaymentOutcomeAction::retry:
    case PaymentOutcomeAction::markReceivedAnyway: break;
    }
    return plan;
}

// Reads the preference on each call, so a changed setting counts at once. Entries are trimmed and
// lower-cased because onDomains compares exactly; a value of only commas and spaces leaves the
// list empty and brings the two defaults.
QStringList paymentLinkDomains() {
    QStringList domains;
    if (QSettings* store = SettingsService::instance().preferencesStore())
        for (const QString& d : store->value(QStringLiteral("payment_link_domains")).toString().split(u','))
            if (!d.trimmed().isEmpty()) domains << d.trimmed().toLower();
    if (domains.isEmpty()) domains = {QStringLiteral("sumup.com"), QStringLiteral("sumup.me")};
    return domains;
}

namespace {

bool isCode(const QString& s) {
    // Callers trim first: in this regex dialect $ also matches before a final line break.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{6,32}$"));
    return pattern.match(s).hasMatch();
}

bool onDomains(const QString& host, const QStringList& domains) {
    for (const QString& d : domains)
        if (host == d || host.endsWith(QLatin1Char('.') + d)) return true;
    return false;
}

}  // namespace

std::optional<QString> linkCodeFrom(const QString& text, const QStringList& domains) {
    const QString s = text.trimmed();
    if (s.isEmpty()) return std::nullopt;
    // A bare code is tried before any URL parsing, since it would also parse as a relative URL:
    // ab12cd gives AB12CD with no domain test.
    if (isCode(s)) return s.toUpper();
    const QUrl url(s, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
    QString host = url.host().toLower();
    // A link typed without a scheme reads as a path: its first segment stands for the host.
    if (host.isEmpty() && !segments.isEmpty()) host = segments.first().toLower();
    // The domain test stands before any part of the link is read, so a code on a foreign host is
    // never returned.
    if (!onDomains(host, domains)) return std::nullopt;
    const QUrlQuery query(url);
    for (const char* key : {"code", "id", "tx", "transaction"}) {
        const QString name = QString::fromLatin1(key);
        if (!query.hasQueryItem(name)) continue;
        const QString value = query.queryItemValue(name, QUrl::FullyDecoded).trimmed();
        // A value that does not look like a code is passed over, and the next key still gets its
        // chance.
        if (isCode(value)) return value.toUpper();
    }
    // Direction matters: in /receipt/AB12CD34 both segments fit the pattern, the word having 7
    // letters, and starting at the end returns AB12CD34.
    for (qsizetype i = segments.size() - 1; i >= 0; --i) {
        const QString segment = QUrl::fromPercentEncoding(segments.at(i).toUtf8()).trimmed();
        if (isCode(segment)) return segment.toUpper();
    }
    return std::nullopt;
}

std::optional<QString> linkCodeFromPastedLink(const std::optional<QString>& text, const QStringList& domains) {
    const QString s = text.value_or(QString()).trimmed();
    if (s.isEmpty()) return std::nullopt;
    const QUrl url(s, QUrl::StrictMode);
    // A bare code has no scheme and stops here, although linkCodeFrom would accept it.
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    return linkCodeFrom(s, domains);
}

}  // namespace qw
