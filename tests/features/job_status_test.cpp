// The job status machine, its gates and refusal texts, the status looks, the
// detached-payment note and map, the procedure parameters, the history entry
// styles and the document status table.
#include "core/errors.h"
#include "core/json_values.h"
#include "core/translations.h"
#include "features/jobs/job_history_style.h"
#include "features/jobs/job_repo.h"
#include "features/records/invoice.h"
#include "features/records/job_row.h"
#include "features/records/job_status.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

const QStringList kStatuses = {"PENDING", "ACTIVE", "DONE", "CANCEL", "ARCHIVED"};

TEST(JobTransitions, EveryPairOfTheTable) {
    const QSet<QString> allowed = {"PENDING>ACTIVE", "PENDING>CANCEL", "ACTIVE>DONE",  "ACTIVE>CANCEL",
                                   "ACTIVE>PENDING", "DONE>ACTIVE",    "DONE>PENDING", "CANCEL>PENDING"};
    for (const QString& from : kStatuses) {
        for (const QString& to : kStatuses) {
            const bool expected = allowed.contains(from + ">" + to);
            EXPECT_EQ(isAllowedJobTransition(from, to), expected) << from.toStdString() << " -> " << to.toStdString();
            EXPECT_EQ(JobRepo::isAllowedTransition(from.toLower(), to), expected) << from.toStdString();
            // The plain lookup is case-sensitive: callers upper-case first.
            if (expected) {
                EXPECT_FALSE(isAllowedJobTransition(from.toLower(), to.toLower()));
            }
        }
    }
    EXPECT_EQ(jobStatusTransitions().value("ACTIVE"), (QStringList{"DONE", "CANCEL", "PENDING"}));
}

TEST(CheckRefundLock, OnlyARefundedJobIsHeld) {
    Job open;
    open.status = "DONE";
    EXPECT_EQ(JobRepo::checkRefundLock(open, "active"), "ACTIVE");

    Job refunded = open;
    refunded.refundedAt = Instant::utc(2025, 1, 1);
    EXPECT_EQ(JobRepo::checkRefundLock(refunded, "done"), "DONE");  // its own status passes
    try {
        JobRepo::checkRefundLock(refunded, "ACTIVE");
        FAIL() << "a refunded job moved";
    } catch (const StatusTransitionException& e) {
        EXPECT_EQ(e.code(), "refunded");
        EXPECT_EQ(e.message(), QStringLiteral("refunded job cannot change status — undo the refund first"));
    }
    const auto invalid = StatusTransitionException::invalid("DONE", "CANCEL");
    EXPECT_EQ(invalid.code(), "invalid");
    EXPECT_EQ(invalid.message(), QStringLiteral("Invalid status transition: DONE → CANCEL"));
}

JobCaps capsOf(const QString& status, bool refunded, bool paid, std::optional<QString> invoice = {}) {
    Job job;
    job.status = status;
    if (refunded) job.refundedAt = Instant::utc(2025, 1, 1);
    JobPaymentSummary summary;
    summary.total = 100;
    summary.pending = paid ? 10 : 0;
    return JobCaps::fromJob(job, summary, invoice);
}

TEST(JobGates, StatusChangeInvoiceAndEdit) {
    using R = JobBlockReason;
    const JobGate ok = JobGate::allow();
    auto no = [](R r) { return JobGate::blocked(r); };
    struct Case {
        const char* name;
        JobCaps caps;
        const char* target;
        JobGate gate;
    };
    const Case cases[] = {
        {"refunded DONE, same status in lower case", capsOf("DONE", true, false), "done", no(R::notApplicable)},
        {"refunded DONE, real move", capsOf("DONE", true, false), "ACTIVE", no(R::refunded)},
        {"PENDING with pending payment starts", capsOf("PENDING", false, true), "ACTIVE", ok},
        {"PENDING with pending payment cannot cancel", capsOf("PENDING", false, true), "CANCEL", no(R::hasPayment)},
        {"DONE paid cannot reopen", capsOf("DONE", false, true), "ACTIVE", no(R::hasPayment)},
        {"DONE paid cannot go back", capsOf("DONE", false, true), "PENDING", no(R::hasPayment)},
        {"DONE unpaid reopens", capsOf("DONE", false, false), "ACTIVE", ok},
        {"DONE unpaid goes back", capsOf("DONE", false, false), "pending", ok},
        {"CANCEL cannot start", capsOf("CANCEL", false, false), "ACTIVE", no(R::invalidTransition)},
        {"CANCEL cannot finish", capsOf("CANCEL", false, false), "DONE", no(R::invalidTransition)},
        {"CANCEL back to PENDING even paid", capsOf("CANCEL", false, true), "PENDING", ok},
        {"stored in mixed case", capsOf("Active", false, false), "DONE", ok},
        {"unknown status allows nothing", capsOf("ARCHIVED", false, false), "PENDING", no(R::invalidTransition)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.caps.statusChangeGate(c.target), c.gate) << c.name;
    EXPECT_TRUE(no(R::hasPayment).unlockable);
    EXPECT_FALSE(no(R::refunded).unlockable);

    struct Other {
        const char* name;
        JobCaps caps;
        JobGate invoice;
        JobGate edit;
    };
    const Other others[] = {
        {"refunded cancelled", capsOf("CANCEL", true, true), no(R::refunded), no(R::refunded)},
        {"cancelled", capsOf("CANCEL", false, false), no(R::cancelled), no(R::cancelled)},
        {"paid pending", capsOf("PENDING", false, true), ok, no(R::hasPayment)},
        {"active", capsOf("ACTIVE", false, false), ok, no(R::invalidTransition)},
        {"done", capsOf("DONE", false, false), ok, no(R::invalidTransition)},
        {"pending", capsOf("PENDING", false, false), ok, ok},
    };
    for (const auto& c : others) {
        EXPECT_EQ(c.caps.invoiceGate(), c.invoice) << c.name;
        EXPECT_EQ(c.caps.editGate(), c.edit) << c.name;
    }
}

TEST(JobCaps, FromJob) {
    JobPaymentSummary confirmedOnly{100, 0.01, 0, 2};
    const JobCaps caps = JobCaps::fromJob(Job{}, confirmedOnly, QStringLiteral("INV-7"));
    EXPECT_EQ(caps.status, "PENDING");
    EXPECT_TRUE(caps.hasPayment);
    EXPECT_TRUE(caps.hasInvoice);
    EXPECT_EQ(caps.invoice, "INV-7");
    const JobCaps none = JobCaps::fromJob(Job{}, JobPaymentSummary{100, 0, 0, 2}, QString());
    EXPECT_FALSE(none.hasPayment);
    EXPECT_FALSE(none.hasInvoice);  // an empty reference is no invoice
}

TEST(JobBlockReasonText, OneTextPerReason) {
    using R = JobBlockReason;
    const std::pair<std::optional<R>, const char*> cases[] = {
        {R::refunded, "jobs.refunded_locked"},
        {R::hasPayment, "payments.locked_status"},
        {R::cancelled, "jobs.cannot_invoice_canceled"},
        {R::invalidTransition, "jobs.invalid_transition"},
        {R::notApplicable, "common.error"},
        {std::nullopt, "common.error"},
    };
    for (const auto& [reason, key] : cases) EXPECT_EQ(jobBlockReasonText(reason), translate(key)) << key;
    EXPECT_EQ(jobBlockReasonText(R::hasInvoice, "INV-9"),
              translateArgs(QStringLiteral("payments.unlock_invoice_first"), {"INV-9"}));
    EXPECT_TRUE(jobBlockReasonText(R::hasInvoice, "INV-9").contains("INV-9"));
}

TEST(JobStatusLook, LabelIconColour) {
    struct Case {
        const char* status;
        const char* labelKey;  // null: the status itself
        const char* icon;
        QColor dark;
        QColor light;
    };
    const Case cases[] = {
        {"PENDING", "jobs.status_pending", "schedule_rounded", QColor("#F59E0B"), QColor("#F59E0B")},
        {"Active", "jobs.status_active", "autorenew_rounded", QColor("#2563EB"), QColor("#2563EB")},
        {"done", "jobs.status_done", "check_circle_rounded", QColor("#10B981"), QColor("#10B981")},
        {"CANCEL", "jobs.status_cancel", "cancel_rounded", QColor("#EF4444"), QColor("#EF4444")},
        {"on hold", nullptr, "circle", QColor("#94A3B8"), QColor("#64748B")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jobStatusLabel(c.status), c.labelKey ? translate(c.labelKey) : QString(c.status)) << c.status;
        EXPECT_EQ(jobStatusIcon(c.status), c.icon) << c.status;
        EXPECT_EQ(jobStatusColor(c.status, true), c.dark) << c.status;
        EXPECT_EQ(jobStatusColor(c.status, false), c.light) << c.status;
    }
}

TEST(StripDetachedMark, NoteForms) {
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {QStringLiteral(R"({"detached":true,"_metin":"paid at the door"})"), QStringLiteral("paid at the door")},
        {QStringLiteral(R"({"detached":true})"), std::nullopt},
        {QStringLiteral(R"({"detached":true,"_metin":null})"), std::nullopt},
        {QStringLiteral(R"({"detached":true,"_metin":"x","tip":2})"), QStringLiteral(R"({"_metin":"x","tip":2})")},
        {QStringLiteral(R"({"tip":2})"), QStringLiteral(R"({"tip":2})")},
        {QStringLiteral("plain text"), QStringLiteral("plain text")},
        {QStringLiteral("[1,2]"), QStringLiteral("[1,2]")},
        {QStringLiteral("{}"), QStringLiteral("{}")},
        {QString(), QString()},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [note, stripped] : cases)
        EXPECT_EQ(stripDetachedMark(note), stripped) << note.value_or("<none>").toStdString();
}

// A payment note reads as its JSON object; anything else is the empty map (or none).
TEST(PaymentNoteReading, OnlyAnObjectIsAMap) {
    const struct {
        std::optional<QString> note;
        std::optional<Json> object;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("  "), std::nullopt},
        {QStringLiteral("paid at the door"), std::nullopt},
        {QStringLiteral("[1,2]"), std::nullopt},
        {QStringLiteral("\"text\""), std::nullopt},
        {QStringLiteral("{\"tip\": 2"), std::nullopt},
        {QStringLiteral(R"( {"tip":2,"detached":true} )"), Json{{"tip", 2}, {"detached", true}}},
        {QStringLiteral("{}"), Json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note.value_or("<none>").toStdString());
        EXPECT_EQ(parseJsonObjectOrNull(c.note.value_or(QString())), c.object);
        EXPECT_EQ(parsePaymentNote(c.note), c.object.value_or(Json::object()));
    }
}

TEST(AlignedMethodToRestore, OnlyWhileTheJobStillHasTheAlignedMethod) {
    const struct {
        const char* from;
        const char* to;
        const char* current;
        std::optional<QString> restored;
    } cases[] = {
        {"CASH", "CARD", "CARD", QStringLiteral("CASH")},
        {"CASH", "card ", " Card", QStringLiteral("CASH")},
        {" Cash ", "CARD", "CARD", QStringLiteral("Cash")},
        {"CASH", "CARD", "TRANSFER", std::nullopt},  // changed by hand since
        {"CARD", "CARD", "CARD", std::nullopt},
        {"", "CARD", "CARD", std::nullopt},
        {"CASH", "", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(alignedMethodToRestore(c.from, c.to, c.current), c.restored)
            << c.from << ">" << c.to << " " << c.current;
}

TEST(DetachedPayments, ForgetRemovesOnlyThatJob) {
    detachedVerdictCache().clear();
    JobPaymentsTableData row;
    row.id = "p1";
    detachedVerdictCache().insert("j1", {row, Json::object()});
    detachedVerdictCache().insert("j2", {row, Json::object()});
    forgetDetachedVerdict("j1");
    forgetDetachedVerdict("unknown");
    EXPECT_EQ(detachedVerdictCache().keys(), QStringList{"j2"});
    detachedVerdictCache().clear();
}

TEST(JobProcedures, OneOperationIdPerCall) {
    const JobProcedureCall status = changeJobStatusCall("j1", "done");
    EXPECT_EQ(status.params.dump(),
              R"({"p_job_id":"j1","p_new_status":"DONE","p_op_id":")" + status.opId.toStdString() + R"("})");
    EXPECT_EQ(status.opId.size(), 36);
    EXPECT_NE(changeJobStatusCall("j1", "DONE").opId, status.opId);

    const Json items = Json::parse(R"([{"id":"i1","quantity":2}])");
    const JobProcedureCall stock = adjustJobInventoryCall("j1", items);
    EXPECT_EQ(stock.params["p_new_used_items"], items);
    EXPECT_EQ(stock.params["p_op_id"], stock.opId.toStdString());
    EXPECT_NE(adjustJobInventoryCall("j1", items).opId, stock.opId);
}

TEST(JobMenu, DispatchValues) {
    EXPECT_EQ(jobMenuActionFor("preview_quote"), JobMenuAction::previewQuote);
    EXPECT_EQ(jobMenuActionFor("quote"), JobMenuAction::shareQuote);
    EXPECT_EQ(jobMenuActionFor("send_invoice"), JobMenuAction::emailInvoice);
    EXPECT_EQ(jobMenuActionFor("Quote"), std::nullopt);
}

TEST(JobFileLabel, TitleAndShortId) {
    auto noTranslation = [](const QString& key) { return key; };
    struct Case {
        const char* title;
        const char* id;
        const char* label;
        const char* formLabel;
    };
    const Case cases[] = {
        {"custom_Brake service", "0f-3f9a2c", "Brake service 3F9A2C", "Brake service 3F9A2C"},
        {"custom_  ", "abc", "ABC", "ABC"},
        {"Door", "", "Door", "Door"},
        {"", "", "job", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jobFileLabel(c.title, c.id, noTranslation), c.label) << c.title;
        EXPECT_EQ(jobFileDisplayName(c.title, c.id, noTranslation), c.formLabel) << c.title;
    }
}

TEST(InvoiceStatus, EveryPairOfTheTable) {
    const QStringList statuses = {"draft", "sent", "paid", "overdue", "cancelled", "refunded"};
    const QSet<QString> allowed = {"draft>sent",   "draft>paid",   "draft>cancelled",   "sent>paid", "sent>cancelled",
                                   "sent>overdue", "overdue>paid", "overdue>cancelled", "paid>sent", "cancelled>draft"};
    for (const QString& from : statuses)
        for (const QString& to : statuses)
            EXPECT_EQ(canChangeInvoiceStatus(from, to), allowed.contains(from + ">" + to))
                << from.toStdString() << " -> " << to.toStdString();
    EXPECT_TRUE(canChangeInvoiceStatus("DRAFT", "Sent"));
    EXPECT_FALSE(canChangeInvoiceStatus("Overdue", "SENT"));
    EXPECT_FALSE(canChangeInvoiceStatus("", ""));
}

class JobHistoryStyles : public ::testing::Test {
protected:
    void SetUp() override {
        settings_ = std::make_shared<InvoiceSettings>();
        settings_->currencySymbol = "€";
        settings_->currencyPosition = "after";
        setInvoiceSettingsProvider([s = settings_] { return s; });
    }
    void TearDown() override { setInvoiceSettingsProvider({}); }
    QString title(const char* type, const char* details) const {
        return jobHistoryStyles().value(type).title(Json::parse(details));
    }
    std::shared_ptr<InvoiceSettings> settings_;
};

TEST_F(JobHistoryStyles, SixteenTypesWithTheirSentences) {
    const QStringList types = {
        "created",          "updated",   "refund",        "warning",         "payment_method_aligned",
        "payment_cleared",  "payment",   "refund_undone", "status_change",   "photo_added",
        "photo_removed",    "pdf_added", "pdf_removed",   "signature_added", "signature_replaced",
        "signature_removed"};
    EXPECT_EQ(jobHistoryStyles().size(), types.size());
    for (const QString& t : types) {
        ASSERT_TRUE(jobHistoryStyles().contains(t)) << t.toStdString();
        EXPECT_TRUE(jobHistoryStyles().value(t).color.isValid()) << t.toStdString();
        EXPECT_FALSE(jobHistoryStyles().value(t).title(Json()).isEmpty()) << t.toStdString();  // no details at all
    }
    const QString money0 = formatMoney(0), money5 = formatMoney(5), money12 = formatMoney(12.5);
    const QString key = "jobs.history_refunded_partial";
    EXPECT_EQ(title("refund", R"({"fully_refunded": false, "gross": 12.5})"), translateArgs(key, {money12}));
    EXPECT_EQ(title("refund", R"({"fully_refunded": false})"), translateArgs(key, {money0}));
    EXPECT_EQ(title("refund", R"({"fully_refunded": true, "gross": 12.5})"),
              translateArgs("jobs.history_refunded", {money12}));
    EXPECT_EQ(title("payment_cleared", R"({"amount": 12.5, "provider_amount": 0, "sumup_link_amount": 5})"),
              translateArgs("jobs.history_payment_cleared", {money12}) + " · " +
                  translateArgs("payments.link_part", {money5}));
    EXPECT_EQ(title("payment_cleared", R"({"amount": 12.5, "provider_amount": 5, "sumup_link_amount": 5})"),
              translateArgs("jobs.history_payment_cleared", {money12}) + " · " +
                  translateArgs("payments.provider_part", {money5}) + " · " +
                  translateArgs("payments.link_part", {money5}));
    EXPECT_EQ(title("photo_added", "{}"), translate("attachments.photo_added", {{"count", "1"}}));
    EXPECT_EQ(title("pdf_removed", R"({"count": 3})"), translate("attachments.pdf_removed", {{"count", "3"}}));
    EXPECT_EQ(
        title("payment_method_aligned", R"({"from": "cash", "to": "CARD"})"),
        translateArgs("jobs.history_method_aligned", {translate("jobs.payment_cash"), translate("jobs.payment_card")}));
    EXPECT_EQ(title("payment", R"({"amount": 5, "method": "CARD", "tip": 0})"),
              translateArgs("jobs.history_payment", {money5, translate("jobs.payment_card")}));
    EXPECT_TRUE(money12.contains("€"));
}

TEST(JobHistoryStyleColours, OnePerType) {
    const QColor green("#10B981"), blue("#2563EB"), amber("#F59E0B"), cyan("#06B6D4"), red("#EF4444");
    const std::pair<const char*, QColor> cases[] = {
        {"created", green},
        {"updated", blue},
        {"refund", amber},
        {"warning", amber},
        {"payment_method_aligned", cyan},
        {"payment_cleared", amber},
        {"payment", green},
        {"refund_undone", cyan},
        {"status_change", amber},
        {"photo_added", green},
        {"photo_removed", red},
        {"pdf_added", green},
        {"pdf_removed", red},
        {"signature_added", green},
        {"signature_replaced", blue},
        {"signature_removed", red},
    };
    for (const auto& [type, colour] : cases) EXPECT_EQ(jobHistoryStyles().value(type).color, colour) << type;
}

}  // namespace
