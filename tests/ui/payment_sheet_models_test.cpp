// The payment sheets' models: the amount checks with their half-unit tolerance, what stays
// open after a success, the link page's text and error, sounds played once per sheet, and
// the in-place terminal check that must not touch a closed sheet.
#include "support/await_task.h"
#include "ui/outcome_sheet_model.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

namespace qw {
namespace {

std::shared_ptr<const InvoiceSettings> settingsWith(int places, const QString& mark = QStringLiteral(".")) {
    auto s = std::make_shared<InvoiceSettings>();
    s->decimalPlaces = places;
    s->decimalSeparator = mark;
    return s;
}

TEST(CollectSheetModel, StartsWithWhatRemainsAsPlainNumber) {
    const auto comma = settingsWith(2, QStringLiteral(","));
    CollectSheetModel m(1240, false, std::nullopt, [comma] { return comma; });
    EXPECT_EQ(m.amountText(), "1240,00");
    EXPECT_EQ(m.decimals(), 2);
}

TEST(CollectSheetModel, ValidationWithHalfAUnitTolerance) {
    struct Case {
        int places;
        double remaining;
        const char* typed;
        std::optional<QString> error;
        double amount;  // kept on success
        double rest;
    };
    const QString invalid = QStringLiteral("payments.amount_invalid");
    const QString exceeds = QStringLiteral("payments.amount_exceeds");
    const Case cases[] = {
        {2, 40, "40", std::nullopt, 40, 0},
        {2, 40, "40.004", std::nullopt, 40, 0},  // within half a cent: no rest
        {2, 40, "40.006", exceeds, 0, 0},
        {2, 40, "25", std::nullopt, 25, 15},
        {2, 40, "12.345", std::nullopt, 12.35, 27.65},
        {2, 40, "", invalid, 0, 0},
        {2, 40, "0", invalid, 0, 0},
        {2, 40, "abc", invalid, 0, 0},
        {0, 40, "40.4", std::nullopt, 40, 0},  // with no decimals the tolerance is 0.5
        {0, 40, "40.6", exceeds, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto s = settingsWith(c.places);
        CollectSheetModel m(c.remaining, false, std::nullopt, [s] { return s; });
        int notified = 0;
        QObject::connect(&m, &CollectSheetModel::changed, [&] { ++notified; });
        m.setAmountText(QString::fromLatin1(c.typed));
        notified = 0;
        EXPECT_EQ(m.validateAmount(), !c.error.has_value());
        EXPECT_EQ(m.amountError(), c.error);
        EXPECT_EQ(notified, 1) << "every check notifies";
        if (!c.error) {
            EXPECT_DOUBLE_EQ(m.amount(), c.amount);
            EXPECT_DOUBLE_EQ(m.rest(), c.rest);
        }
    }
}

TEST(CollectSheetModel, TypingKeepsTheErrorUntilTheNextCheck) {
    const auto s = settingsWith(2);
    CollectSheetModel m(40, false, std::nullopt, [s] { return s; });
    m.setAmountText(QStringLiteral("99"));
    EXPECT_FALSE(m.validateAmount());
    m.setAmountText(QStringLiteral("20"));
    EXPECT_EQ(m.amountError(), QStringLiteral("payments.amount_exceeds"));
    EXPECT_TRUE(m.validateAmount());
    EXPECT_FALSE(m.amountError());
}

TEST(OutcomeSheetModel, PaidAnotherWayValidation) {
    struct Case {
        double total, paid;
        const char* typed;
        std::optional<double> want;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {100, 0, "30", 30, std::nullopt},
        {100, 40, "60.004", 60, std::nullopt},
        {100, 40, "60.006", std::nullopt, QStringLiteral("payments.amount_exceeds")},
        {100, 0, "0", std::nullopt, QStringLiteral("payments.amount_invalid")},
        {100, 0, "x", std::nullopt, QStringLiteral("payments.amount_invalid")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        OutcomeSheetModel m(c.total, c.paid);
        const auto s = settingsWith(2);
        m.setSettingsSource([s] { return s; });
        m.setAmountText(QString::fromLatin1(c.typed));
        EXPECT_EQ(m.validateAmount(), c.want);
        EXPECT_EQ(m.amountError(), c.error);
    }
}

TEST(OutcomeSheetModel, WhatStaysOpenAfterASuccess) {
    struct Case {
        double paid, attempt, total;
        bool afterWentThrough;
        double open;
    };
    const Case cases[] = {
        {40, 40, 100, false, 60},  // opened succeeded: the attempt is already in paid
        {0, 40, 100, true, 60},    // went through after all: the attempt is not confirmed yet
        {100, 40, 100, false, 0},
        {80, 40, 100, true, 0},  // never below 0
    };
    for (const Case& c : cases) {
        OutcomeSheetModel m(c.total, c.paid);
        const auto s = settingsWith(2);
        m.setSettingsSource([s] { return s; });
        m.attempt = c.attempt;
        EXPECT_DOUBLE_EQ(m.openAfterSuccess(c.afterWentThrough), c.open) << c.paid << " " << c.afterWentThrough;
    }
}

TEST(OutcomeSheetModel, LinkTextClearsItsErrorAndAPastedCodeFillsOnlyAnEmptyField) {
    OutcomeSheetModel m(100, 0);
    m.setLinkError(QStringLiteral("payments.link_invalid"));
    m.setLinkText(QStringLiteral("a"));
    EXPECT_FALSE(m.linkError());
    m.setLinkText(QStringLiteral("  "));
    m.offerLinkCode(QStringLiteral("AB12CD"));
    EXPECT_EQ(m.linkText(), "AB12CD");
    m.offerLinkCode(QStringLiteral("ZZ99ZZ"));
    EXPECT_EQ(m.linkText(), "AB12CD");
    OutcomeSheetModel empty(100, 0);
    empty.offerLinkCode(std::nullopt);
    EXPECT_EQ(empty.linkText(), "");
}

TEST(OutcomeSheetModel, ASoundIsTakenOncePerSheet) {
    OutcomeSheetModel m(100, 0);
    EXPECT_TRUE(m.takeSound(QStringLiteral("sounds/payment/failed.wav")));
    EXPECT_FALSE(m.takeSound(QStringLiteral("sounds/payment/failed.wav")));
    EXPECT_TRUE(m.takeSound(QStringLiteral("sounds/payment/success.wav")));
    OutcomeSheetModel next(100, 0);
    EXPECT_TRUE(next.takeSound(QStringLiteral("sounds/payment/failed.wav")));
}

TEST(OutcomeSheetModel, TheInPlaceTerminalCheck) {
    struct Case {
        const char* name;
        bool reachable;
        bool throws;
        bool closeDuring;
        bool want;
    };
    const Case cases[] = {
        {"reachable", true, false, false, true},
        {"unreachable", false, false, false, false},
        {"the probe throws", false, true, false, false},
        {"closed during the check", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutcomeSheetModel m(100, 0);
        int probes = 0;
        auto probe = [&c, &probes]() -> QCoro::Task<bool> {
            ++probes;
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            if (c.throws) throw std::runtime_error("probe failed");
            co_return c.reachable;
        };
        std::optional<bool> result;
        auto running = [&]() -> QCoro::Task<void> { result = co_await m.checkTerminal(probe); };
        QCoro::Task<void> task = running();
        EXPECT_TRUE(m.retryBusy()) << "the button shows progress while the check runs";
        int notified = 0;
        QObject::connect(&m, &OutcomeSheetModel::changed, [&] { ++notified; });
        if (c.closeDuring) m.close();
        // A second tap while it runs starts nothing.
        EXPECT_FALSE(test::await(m.checkTerminal(probe)));
        EXPECT_EQ(probes, 1);
        test::await(std::move(task));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.want);
        if (c.closeDuring) {
            EXPECT_EQ(notified, 0) << "a closed sheet is left untouched";
        } else {
            EXPECT_FALSE(m.retryBusy());
        }
    }
}

}  // namespace
}  // namespace qw
