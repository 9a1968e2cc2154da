// What a card attempt's outcome shows and what follows from the user's answer, the reading
// of payment-link codes, and the amount entry's filter: pure tables.
#include "features/payments/payment_outcome.h"
#include "features/payments/payment_sheet_parts.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

// Checks pure functions of the payment code against tables of input and expected output, with no
// window, database or server involved. The tests share one shape: a case table, a loop over it and
// a message that tells which row failed. The first two follow a card attempt, from what is shown
// for a request to what the user's answer settles. The domains listed here serve both link-code
// tests and are bare, so hosts such as pay.sumup.com have to match as subdomains.
const QStringList kDomains{QStringLiteral("sumup.com"), QStringLiteral("sumup.me")};

// The rows pin the precedence between flags set together. An unreachable terminal beats pending
// for the texts and drops the dispute row, yet pending still picks the animation: with both set it
// is the processing one without sound, without pending the failed one with sound. Success beats a
// link check for title and rows, while the link check still supplies its own body.
TEST(OutcomePresentation, TitleBodyAnimationSoundAndRowsByCase) {
    using R = OutcomeRow;
    struct Case {
        const char* name;
        OutcomeSheetRequest in;
        const char* title;
        const char* body;
        QString animation;
        bool sound;
        QList<OutcomeRow> rows;
    };
    // Starts from a default request and sets just the flags a case is about, so a request with
    // nothing set is the plain failed card attempt of the first case.
    auto req = [](auto&& fill) {
        OutcomeSheetRequest r;
        fill(r);
        return r;
    };
    const Case cases[] = {
        {"failed card attempt",
         req([](auto&) {}),
         "payments.outcome_failed_title",
         "payments.outcome_failed_body",
         kOutcomeFailedAnimation,
         true,
         {R::retry, R::disputeExpander}},
        {"pending card-reader attempt",
         req([](auto& r) { r.isPending = true; }),
         "payments.pending_check",
         "payments.unverified_body",
         kOutcomeProcessingAnimation,
         false,
         {R::retry, R::disputeExpander}},
        {"pending terminal attempt",
         req([](auto& r) { r.isPending = r.isTerminal = true; }),
         "payments.pending_check",
         "terminal.unverified_body",
         kOutcomeProcessingAnimation,
         false,
         {R::retry, R::disputeExpander}},
        {"terminal unreachable wins over pending",
         req([](auto& r) { r.terminalUnreachable = r.isPending = r.isTerminal = true; }),
         "terminal.connect_failed_title",
         "terminal.connect_failed_body",
         kOutcomeProcessingAnimation,
         false,
         {R::retry}},
        {"terminal unreachable, not pending",
         req([](auto& r) { r.terminalUnreachable = r.isTerminal = true; }),
         "terminal.connect_failed_title",
         "terminal.connect_failed_body",
         kOutcomeFailedAnimation,
         true,
         {R::retry}},
        {"link check, unpaid",
         req([](auto& r) { r.isLinkCheck = true; }),
         "payments.link_check_unpaid_title",
         "payments.link_check_unpaid",
         kOutcomeFailedAnimation,
         true,
         {R::markReceivedAnyway, R::fixLinkCode}},
        {"link check, provider unreachable",
         req([](auto& r) { r.isLinkCheck = r.linkCheckUnreachable = true; }),
         "payments.link_check_unreachable_title",
         "payments.link_check_unreachable",
         kOutcomeProcessingAnimation,
         false,
         {R::markReceivedAnyway}},
        {"succeeded",
         req([](auto& r) { r.succeeded = true; }),
         "payments.outcome_success_title",
         "payments.outcome_success_body",
         kOutcomeSuccessAnimation,
         false,
         {}},
        {"succeeded link check",
         req([](auto& r) { r.succeeded = r.isLinkCheck = true; }),
         "payments.outcome_success_title",
         "payments.link_check_paid",
         kOutcomeSuccessAnimation,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OutcomePresentation p = OutcomePresentation::forRequest(c.in);
        EXPECT_EQ(p.titleKey, QString::fromLatin1(c.title));
        EXPECT_EQ(p.bodyKey, QString::fromLatin1(c.body));
        EXPECT_EQ(p.animation, c.animation);
        EXPECT_EQ(p.playFailureSound, c.sound);
        EXPECT_EQ(p.rows, c.rows);
    }
}

// Marking as received expects the same empty plan as a retry, so a caller cannot tell these two
// answers apart from the plan alone and has to look at the action as well.
TEST(OutcomePlan, WhatEachResultSettles) {
    using A = PaymentOutcomeAction;
    using P = PaymentMethod;
    // Trailing arguments default to no value, so a case lists them just up to the last one it
    // needs and fills the gaps with {}.
    auto result = [](A a, std::optional<double> amount = {}, std::optional<P> method = {},
                     std::optional<double> rest = {}, std::optional<P> restMethod = {},
                     std::optional<QString> code = {}) {
        PaymentOutcomeResult r;
        r.action = a;
        r.amount = amount;
        r.method = method;
        r.restAmount = rest;
        r.restMethod = restMethod;
        r.linkCode = code;
        return r;
    };
    auto plan = [](bool confirm, bool follow, bool history, QList<std::pair<double, P>> parts = {},
                   std::optional<QString> code = {}) {
        return OutcomePlan{confirm, follow, history, parts, code};
    };
    struct Case {
        const char* name;
        PaymentOutcomeResult in;
        OutcomePlan want;
    };
    // A part is expected when it has a non-zero amount and a method. Paying 30 in cash with 70 by
    // transfer gives two parts, the same 30 with a rest of 70 but no rest method gives one, and 30
    // without a method or 0 by card gives none. A code of three blanks is empty once trimmed and
    // counts as no code.
    const Case cases[] = {
        {"retry", result(A::retry), plan(false, false, false)},
        {"went through", result(A::confirmedBySumUp), plan(true, true, true)},
        {"create invoice confirms without history", result(A::createInvoice), plan(true, true, false)},
        {"marked received", result(A::markReceivedAnyway), plan(false, false, false)},
        {"paid another way with its rest", result(A::recordedManually, 30, P::cash, 70, P::transfer),
         plan(false, false, false, {{30, P::cash}, {70, P::transfer}})},
        {"rest left for later", result(A::recordedManually, 30, P::cash, 70, std::nullopt),
         plan(false, false, false, {{30, P::cash}})},
        {"no method: nothing recorded", result(A::recordedManually, 30), plan(false, false, false)},
        {"zero amount: nothing recorded", result(A::recordedManually, 0, P::card), plan(false, false, false)},
        {"link code trimmed", result(A::paymentLinkSent, {}, {}, {}, {}, QStringLiteral("  AB12CD ")),
         plan(false, false, false, {}, QStringLiteral("AB12CD"))},
        {"blank link code", result(A::paymentLinkSent, {}, {}, {}, {}, QStringLiteral("   ")),
         plan(false, false, false)},
    };
    for (const Case& c : cases) EXPECT_EQ(OutcomePlan::forResult(c.in), c.want) << c.name;
}

// Bare codes and links go through the same function. A bare code is trimmed, must have 6 to 32
// letters or digits and comes back in upper case: 5 and 33 characters are refused, 6 and 32 pass,
// and a hyphen rules the text out.
TEST(PaymentLinkCode, FromTypedCodesAndLinks) {
    struct Case {
        const char* in;
        std::optional<QString> want;
    };
    // In a query, a value too short to be a code is passed over instead of ending the search, and
    // code is preferred to tx. Links without a query give the final path segment, with a closing
    // slash ignored. The host has to equal a listed domain or end in a dot and that domain, so a
    // listed name at the front of a longer host does not count.
    const Case cases[] = {
        {"ab12cd", QStringLiteral("AB12CD")},
        {"  ab12cd \n", QStringLiteral("AB12CD")},
        {"ab12c", std::nullopt},                              // 5 characters
        {"abcdefghijklmnopqrstuvwxyz0123456", std::nullopt},  // 33
        {"abcdefghijklmnopqrstuvwxyz012345", QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")},
        {"ab-12cd", std::nullopt},
        {"", std::nullopt},
        // The id value is too short, so tx is taken.
        {"https://sumup.com/pay?id=ab&tx=ab12cd34", QStringLiteral("AB12CD34")},
        {"https://sumup.com/pay?code=zz99zz99&tx=ab12cd34", QStringLiteral("ZZ99ZZ99")},
        {"https://pay.sumup.com/b2c/Q1W2E3R4T5", QStringLiteral("Q1W2E3R4T5")},
        {"https://pay.sumup.me/x/Q1W2E3R4T5/", QStringLiteral("Q1W2E3R4T5")},
        {"https://pay.example.com/b2c/Q1W2E3R4T5", std::nullopt},
        {"https://notsumup.com/b2c/Q1W2E3R4T5", std::nullopt},  // no dot before the domain
        {"https://sumup.com.evil.net/b2c/Q1W2E3R4T5", std::nullopt},
        {"sumup.com/b2c/Q1W2E3R4T5", QStringLiteral("Q1W2E3R4T5")},  // typed without a scheme
        {"https://sumup.com/", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(linkCodeFrom(QString::fromUtf8(c.in), kDomains), c.want) << c.in;
}

// The reader for pasted text is stricter than the one for typed text: a bare code and a link
// without a scheme, both accepted by linkCodeFrom, give nothing here. An absent text and an empty
// one count the same.
TEST(PaymentLinkCode, PastedOnlyWhenItIsALinkWithAScheme) {
    struct Case {
        std::optional<QString> in;
        std::optional<QString> want;
    };
    const Case cases[] = {
        {QStringLiteral("https://pay.sumup.com/b2c/Q1W2E3R4T5"), QStringLiteral("Q1W2E3R4T5")},
        {QStringLiteral("  https://sumup.com/p?tx=ab12cd34  "), QStringLiteral("AB12CD34")},
        {QStringLiteral("ab12cd34"), std::nullopt},  // a bare code is not taken over
        {QStringLiteral("sumup.com/b2c/Q1W2E3R4T5"), std::nullopt},
        {QStringLiteral("https://example.com/b2c/Q1W2E3R4T5"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linkCodeFromPastedLink(c.in, kDomains), c.want)
            << c.in.value_or(QStringLiteral("<none>")).toStdString();
}

// The filter drops characters without converting the rest: a comma stays a comma, and the minus
// sign vanishes, so -5 becomes 5.
TEST(AmountEntry, KeepsOnlyDigitsPointAndComma) {
    // The blank after the euro sign's three bytes also ends the last hex escape, which would
    // otherwise take in a following digit. A blank between thousands goes too, so 1 234,50 kr
    // becomes 1234,50.
    const std::pair<const char*, const char*> cases[] = {
        {"12a,5", "12,5"},
        {"\xE2\x82\xAC 30.00", "30.00"},  // a euro sign and a blank pasted in front
        {"1 234,50 kr", "1234,50"},
        {"-5", "5"},
        {"", ""},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(filterAmountText(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
}

// Found texts combine two endings, _at when a time is given and _generic when the notice is not
// specific. The unverified text takes _at but no generic ending: not specific with a time still
// gives payments.detached_unverified_body_at.
TEST(DetachedPaymentNotice, BodyKeyByStateAndTime) {
    struct Case {
        bool unverified, specific, withTime;
        const char* want;
    };
    const Case cases[] = {
        {true, true, false, "payments.detached_unverified_body"},
        {true, false, true, "payments.detached_unverified_body_at"},
        {false, true, false, "payments.detached_found_body"},
        {false, true, true, "payments.detached_found_body_at"},
        {false, false, false, "payments.detached_found_body_generic"},
        {false, false, true, "payments.detached_found_body_at_generic"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetachedPaymentNotice::bodyKey(c.unverified, c.specific, c.withTime), QString::fromLatin1(c.want))
            << c.want;
}

}  // namespace
}  // namespace qw
