/*
 * Checks the text forms of the enums: the printable Type.member form, the bare member name, the
 * stored code and the label key. These are separate texts for one value: PaymentMethod::cash
 * prints as PaymentMethod.cash but is stored as CASH. Lookups go from text back to a value and
 * give std::nullopt for text they do not know, so most checks go from value to text and back, then
 * try text that must be refused. The listing helpers supply the member order that the label check
 * builds on.
 */
#include "core/enums.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace qw;

namespace {

// The printed type is not always the C++ name: BolgeTuru prints as QWBolgeTuru, and one group
// gains an underscore.
TEST(Enums, PrintableFormIsTypeDotMember) {
    const std::pair<QString, const char*> cases[] = {
        {toString(PaymentMethod::cash), "PaymentMethod.cash"},
        {toString(ClientSort::nameAz), "ClientSort.nameAz"},
        {toString(UpdatePlatform::linux), "UpdatePlatform.linux"},
        {toString(BolgeTuru::menu), "QWBolgeTuru.menu"},
        {toString(ZvtHataTuru::zamanAsimi), "ZvtHataTuru.zamanAsimi"},
        {toString(VkFieldType::freqList), "VkFieldType.freqList"},
        // Types that print with a leading underscore.
        {toString(EscIsi::kutudanCik), "_EscIsi.kutudanCik"},
        {toString(CalendarView::month), "_CalendarView.month"},
        {toString(Zemin::dama), "_Zemin.dama"},
        {toString(Arac::akilliGetir), "_Arac.akilliGetir"},
        {toString(SamDurum::hazir), "_SamDurum.hazir"},
        {toString(AssetKind::property), "_AssetKind.property"},
        {toString(Tur::solParantez), "_Tur.solParantez"},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);

    // QDebug adds spaces between streamed items, so the text is trimmed before it is compared.
    QString viaDebug;
    QDebug(&viaDebug) << PaymentStatus::refunded;
    EXPECT_EQ(viaDebug.trimmed(), "PaymentStatus.refunded");
}

TEST(Enums, ListedOrderIsKept) {
    EXPECT_EQ(memberNames<PosSaleFilter>(), (QStringList{"none", "pending", "unpaid", "refund", "cash", "card"}));
    // Adding or removing a member of these enums means changing its count here.
    EXPECT_EQ(memberNames<KeyType>().size(), 9);
    EXPECT_EQ(memberNames<TvSlideType>().size(), 9);
    EXPECT_EQ(memberNames<VkFieldType>().size(), 11);
    const auto values = enumValues<PosSaleSort>();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[2], PosSaleSort::amountHigh);
    // Positions count from zero: oldest is the second of three, so its index is 1.
    EXPECT_EQ(enumIndex(PosSaleSort::oldest), 1);
}

// Takes each listed value of E to its name and back. Names must be unique within the enum, because
// two values sharing one could not both be read back.
template <typename E> void expectNamesRoundTrip() {
    QSet<QString> seen;
    for (E v : enumValues<E>()) {
        const QString name = memberName(v);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(seen.contains(name)) << "duplicate " << name.toStdString();
        seen.insert(name);
        EXPECT_EQ(enumFromName<E>(name), v) << toString(v).toStdString();
    }
}

TEST(Enums, MemberNamesRoundTrip) {
    expectNamesRoundTrip<PaymentStatus>();
    expectNamesRoundTrip<TaxMode>();
    expectNamesRoundTrip<RefundEligibility>();
    expectNamesRoundTrip<ZvtAraDurum>();
    expectNamesRoundTrip<SparkModule>();
    expectNamesRoundTrip<PaymentOutcomeAction>();
    expectNamesRoundTrip<EscIsi>();
    // Member names match in exact letter case, and a comma-separated list does not count as a
    // name.
    EXPECT_EQ(enumFromName<TaxMode>("Exclusive"), std::nullopt);
    EXPECT_EQ(enumFromName<TaxMode>(""), std::nullopt);
    EXPECT_EQ(enumFromName<SparkKind>("kayit, ayar"), std::nullopt);
}

TEST(StoredValues, PaymentMethodRoundTripInAnyLetterCaseAndRejectsOthers) {
    const std::pair<PaymentMethod, const char*> table[] = {
        {PaymentMethod::cash, "CASH"}, {PaymentMethod::card, "CARD"}, {PaymentMethod::transfer, "TRANSFER"}};
    for (const auto& [method, stored] : table) {
        EXPECT_EQ(storedValue(method), stored);
        EXPECT_EQ(paymentMethodFromCode(QString::fromLatin1(stored)), method);
        EXPECT_EQ(paymentMethodFromCode(QString::fromLatin1(stored).toLower()), method);
    }
    EXPECT_EQ(paymentMethodFromCode(QStringLiteral("Cash")), PaymentMethod::cash);
    // Printable form differs from the stored value.
    EXPECT_EQ(toString(PaymentMethod::cash), "PaymentMethod.cash");
    // Letter case is forgiven for payment methods, but a leading space is not trimmed away.
    for (const char* other : {"", " CASH", "CHEQUE"})
        EXPECT_EQ(paymentMethodFromCode(QString::fromLatin1(other)), std::nullopt) << other;
    // The argument is optional, and no code gives no method.
    EXPECT_EQ(paymentMethodFromCode(std::nullopt), std::nullopt);
}

TEST(StoredValues, PaymentStatusRoundTripAndRejectsOthers) {
    const std::pair<PaymentStatus, const char*> table[] = {{PaymentStatus::pending, "pending"},
                                                           {PaymentStatus::confirmed, "confirmed"},
                                                           {PaymentStatus::failed, "failed"},
                                                           {PaymentStatus::refunded, "refunded"}};
    for (const auto& [status, stored] : table) {
        EXPECT_EQ(storedValue(status), stored);
        EXPECT_EQ(paymentStatusFromCode(stored), status);
    }
    // Unlike payment methods, status codes must match in exact case, so "PENDING" is refused.
    for (const char* other : {"PENDING", "paid", "", "cancelled"})
        EXPECT_EQ(paymentStatusFromCode(other), std::nullopt) << other;
}

TEST(StoredValues, TaxModeByName) {
    EXPECT_EQ(storedValue(TaxMode::exclusive), "exclusive");
    EXPECT_EQ(storedValue(TaxMode::inclusive), "inclusive");
    EXPECT_EQ(taxModeFromStored("inclusive"), TaxMode::inclusive);
    EXPECT_EQ(taxModeFromStored("INCLUSIVE"), std::nullopt);
}

TEST(PosSaleFilterLabels, KeysInChipOrder) {
    QStringList keys;
    // The keys follow the enum's listed order, so reordering PosSaleFilter changes this list too.
    // The member none has the key for "all".
    for (PosSaleFilter f : enumValues<PosSaleFilter>()) keys << labelKey(f);
    EXPECT_EQ(keys, (QStringList{"common.all", "pos.filter_pending", "pos.filter_unpaid", "pos.filter_refund",
                                 "jobs.payment_cash", "jobs.payment_card"}));
}

}  // namespace
