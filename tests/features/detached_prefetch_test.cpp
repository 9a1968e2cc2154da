// The jobs list's look-up of detached card payments ahead of the job detail: one payment per
// job (the later one), jobs with a confirmed payment left alone, at most ten jobs a run, and
// what each answer does to the cache and the stored row.
#include "features_fixture.h"

#include "features/jobs/detached_prefetch.h"
#include "features/payments/payment_repo.h"
#include "features/records/job_status.h"

namespace qw::test {
namespace {

class AnsweringProvider : public PaymentProvider {
public:
    QString providerKey() const override { return QStringLiteral("sumup"); }
    QString displayName() const override { return QStringLiteral("Fake"); }
    bool capabilityFlag() const override { return true; }
    QCoro::Task<std::optional<PaymentBlockReason>> blockReason(QString, double) override { co_return std::nullopt; }
    QCoro::Task<bool> start(CardReaderRequest) override { co_return false; }
    CardReaderReturn parseReturn(const PaymentReturnMap&) const override { return {}; }
    QCoro::Task<CardTransactionStatus> checkStatus(QString ourRef, std::optional<QString>) override {
        asked << ourRef;
        co_return answers.value(ourRef, CardTransactionStatus::notFoundRetryable());
    }
    QMap<QString, CardTransactionStatus> answers;
    QStringList asked;
};

const char* kDetached = R"({"detached":true,"_metin":"kept"})";

class DetachedPrefetchTest : public FeaturesTest {
protected:
    void SetUp() override {
        FeaturesTest::SetUp();
        me = signIn();
        detachedVerdictCache().clear();
        repo = std::make_unique<PaymentRepo>(
            deps(), [](QString, Json, QString, QString, QString) -> QCoro::Task<void> { co_return; });
    }
    void TearDown() override {
        detachedVerdictCache().clear();
        FeaturesTest::TearDown();
    }
    void payment(const QString& id, const QString& job, const QString& createdAt, const char* status = "failed",
                 const char* note = kDetached, double amount = 20) {
        insert("job_payments", {{"id", id},
                                {"user_id", me},
                                {"job_id", job},
                                {"amount", amount},
                                {"currency", "EUR"},
                                {"method", "card"},
                                {"status", status},
                                {"note", note ? SqlValue(note) : SqlValue()},
                                {"our_ref", "ref-" + id},
                                {"provider", "sumup"},
                                {"created_at", createdAt}});
    }
    void run() {
        DetachedPrefetchDeps d;
        d.resolveProvider = [this](QString) -> QCoro::Task<std::shared_ptr<PaymentProvider>> {
            co_return std::shared_ptr<PaymentProvider>(fake);
        };
        await(prefetchDetachedPayments(*repo, d));
    }
    QString noteOf(const QString& id) {
        return db()
            .selectBlocking(QStringLiteral("SELECT note FROM job_payments WHERE id = ?"), {id})
            .value(0, u"note")
            .toText();
    }

    QString me;
    std::unique_ptr<PaymentRepo> repo;
    std::shared_ptr<AnsweringProvider> fake = std::make_shared<AnsweringProvider>();
};

TEST_F(DetachedPrefetchTest, OnePaymentPerJobTheLaterOneAndNoneOfAPaidJob) {
    payment("old", "j1", "2026-01-01T10:00:00Z");
    payment("new", "j1", "2026-01-02T10:00:00Z");
    payment("same", "j1", "2026-01-02T10:00:00Z");  // equal text: the first stays
    payment("paid-detached", "j2", "2026-01-01T10:00:00Z");
    payment("paid", "j2", "2026-01-01T09:00:00Z", "confirmed", nullptr);
    payment("plain-failed", "j3", "2026-01-01T10:00:00Z", "failed", R"({"_metin":"x"})");
    run();
    EXPECT_EQ(fake->asked, QStringList({"ref-new"}));
}

TEST_F(DetachedPrefetchTest, TenJobsARunAndEachAnswerDoesItsPart) {
    for (int i = 0; i < 12; ++i)
        payment(QStringLiteral("p%1").arg(i), QStringLiteral("j%1").arg(i),
                QStringLiteral("2026-01-01T10:%1:00Z").arg(i, 2, 10, QLatin1Char('0')));
    CardTransactionStatus taken;
    taken.found = true;
    taken.successful = true;
    taken.amount = 25;
    fake->answers.insert("ref-p0", taken);
    fake->answers.insert("ref-p1", CardTransactionStatus::notFoundFinal());
    run();
    EXPECT_EQ(fake->asked.size(), kDetachedPrefetchJobs);

    // Found and taken: cached for the job's detail with the answered amount.
    ASSERT_TRUE(detachedVerdictCache().contains("j0"));
    EXPECT_EQ(detachedVerdictCache().value("j0").payment.id, "p0");
    EXPECT_EQ(detachedVerdictCache().value("j0").context["amount"].get<double>(), 25);
    // Not found: no longer detached, still failed, the plain note back.
    EXPECT_EQ(noteOf("p1"), "kept");
    EXPECT_EQ(db().selectBlocking(QStringLiteral("SELECT status FROM job_payments WHERE id = 'p1'"))
                  .value(0, u"status")
                  .toText(),
              "failed");
    // Retryable: left as it was, and not cached.
    EXPECT_EQ(noteOf("p2"), kDetached);
    EXPECT_FALSE(detachedVerdictCache().contains("j2"));

    // The next run skips the cached job and the one no longer detached, and reaches the two
    // that waited.
    fake->asked.clear();
    run();
    EXPECT_EQ(fake->asked.size(), kDetachedPrefetchJobs);
    EXPECT_FALSE(fake->asked.contains("ref-p0"));
    EXPECT_FALSE(fake->asked.contains("ref-p1"));
    EXPECT_TRUE(fake->asked.contains("ref-p10"));
    EXPECT_TRUE(fake->asked.contains("ref-p11"));
    EXPECT_FALSE(detachedPrefetchRunningForTest());
}

}  // namespace
}  // namespace qw::test
