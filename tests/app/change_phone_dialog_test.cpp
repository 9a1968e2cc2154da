// The change-phone dialog: when its confirm button may be pressed, and what
// confirm and cancel hand back.
#include "app/auth/phone_verification_screen.h"
#include "core/translations.h"
#include "settings/phone_countries.h"
#include "support/await_task.h"
#include "ui/app_button.h"
#include "ui/inputs/phone_number_field.h"
#include "ui/ui_test_support.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(ChangePhoneRule, TenDigitsAndANewNumber) {
    struct Case {
        const char* entered;
        const char* current;
        bool enabled;
    };
    const Case cases[] = {
        {"", "+491701234567", false},
        {"+1 (234) 567-89", "+491701234567", false},     // nine digits; signs, brackets and dashes do not count
        {"+1 (234) 567-890", "+491701234567", true},     // the tenth digit
        {"12 34 ab 56 cd 789", "+491701234567", false},  // letters do not count either
        {"+491701234567", "+491701234567", false},       // the current number again
        {"+49 170 1234567", "+491701234567", true},      // written differently is a different text
        {"+491701234568", "+491701234567", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        EXPECT_EQ(changePhoneConfirmEnabled(QString::fromUtf8(c.entered), QString::fromUtf8(c.current)), c.enabled);
    }
}

class ChangePhoneDialogTest : public test::UiFixture {
protected:
    void open(const QString& current) {
        dialog = new ChangePhoneDialog(
            current, QStringLiteral("help@example.com"),
            [this](std::optional<QString> r) {
                ++closes;
                result = std::move(r);
            },
            window.get());
        dialog->resize(480, dialog->sizeHint().height());
        dialog->show();
        clock->settle();
    }
    AppButton* cancelButton() const {
        for (AppButton* b : dialog->findChildren<AppButton*>())
            if (b->label() == translate(QStringLiteral("common.cancel"))) return b;
        return nullptr;
    }
    void type(const QString& text) { dialog->phoneField()->input()->setText(text); }
    void selectGermany() {
        for (const PhoneCountry& c : phoneCountries())
            if (c.isoCode == QStringLiteral("DE")) dialog->phoneField()->selectCountry(c);
        ASSERT_EQ(dialog->phoneField()->selectedCountry().dialCode, "49");
    }

    ChangePhoneDialog* dialog = nullptr;
    int closes = 0;
    std::optional<QString> result;
};

TEST_F(ChangePhoneDialogTest, ConfirmFollowsEveryChangeAndReturnsTheNumberAsTheFieldGivesIt) {
    open(QStringLiteral("+491701234567"));
    AppButton* confirm = dialog->confirmButton();
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(confirm->isActive());  // opens empty
    selectGermany();

    // The field gives its country's dial code and the national number: "+49" counts two digits.
    type(QStringLiteral("170 123 4"));
    EXPECT_FALSE(confirm->isActive());
    type(QStringLiteral("(170) 123-45"));
    EXPECT_TRUE(confirm->isActive());
    type(QStringLiteral("170 1234567"));  // the current number
    EXPECT_FALSE(confirm->isActive());
    type(QStringLiteral(""));
    EXPECT_FALSE(confirm->isActive());
    type(QStringLiteral("(170) 123-456"));

    test::mouseClick(confirm);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(result, std::optional<QString>(QStringLiteral("+49(170)123-456")));
}

TEST_F(ChangePhoneDialogTest, CancelAndADisabledConfirmReturnNothing) {
    open(QStringLiteral("+491701234567"));
    selectGermany();
    type(QStringLiteral("170 123"));
    test::mouseClick(dialog->confirmButton());
    EXPECT_EQ(closes, 0);

    type(QStringLiteral("170 1234568"));
    ASSERT_TRUE(dialog->confirmButton()->isActive());
    AppButton* cancel = cancelButton();
    ASSERT_NE(cancel, nullptr);
    test::mouseClick(cancel);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(result.has_value());
}

TEST(PhoneCountryOfNumber, WithOrWithoutPlus) {
    EXPECT_EQ(phoneCountryIsoOf("+33 6 12 34 56 78"), std::optional<QString>("FR"));
    EXPECT_EQ(phoneCountryIsoOf(" 4915112345678 "), std::optional<QString>("DE"));
    EXPECT_EQ(phoneCountryIsoOf("   "), std::nullopt);
    EXPECT_EQ(phoneCountryIsoOf(""), std::nullopt);
}

// After a replaced number the default phone country follows only when it was the old
// number's country; a default the user chose otherwise stays.
TEST(PhoneCountryFollow, MovesADefaultThatWasTheOldNumbersCountry) {
    struct Case {
        const char* previous;
        const char* newCountry;  // nullptr: the new number has no known country
        const char* current;
        const char* stored;  // nullptr: nothing stored
    };
    const Case cases[] = {
        {"+49 170 1234567", "FR", "DE", "FR"},     // German default moves to the French number
        {"491701234567", "FR", "DE", "FR"},        // the old number kept without its plus
        {"+49 170 1234567", "FR", "IT", nullptr},  // a third country the user chose stays
        {"+49 170 1234567", "FR", "FR", nullptr},  // already the new country
        {"+49 170 1234567", nullptr, "DE", nullptr}, {"", "FR", "DE", nullptr},  // the old country is unknown
    };
    for (const Case& c : cases) {
        QStringList stored;
        PhoneCountryFollowDeps deps;
        deps.newCountry = [&]() -> std::optional<QString> {
            if (!c.newCountry) return std::nullopt;
            return QString::fromLatin1(c.newCountry);
        };
        deps.currentDefault = [&] { return QString::fromLatin1(c.current); };
        deps.storeDefault = [&](QString iso) -> QCoro::Task<bool> {
            stored << iso;
            co_return true;
        };
        test::await(followPhoneCountryAfterChange(QString::fromLatin1(c.previous), deps));
        const QStringList expected = c.stored ? QStringList{QString::fromLatin1(c.stored)} : QStringList{};
        EXPECT_EQ(stored, expected) << c.previous << " " << c.current;
    }
}

TEST(PhoneCountryFollow, AFailureStaysInsideTheFollowUp) {
    PhoneCountryFollowDeps deps;
    deps.newCountry = []() -> std::optional<QString> { throw std::runtime_error("no session"); };
    deps.currentDefault = [] { return QStringLiteral("DE"); };
    deps.storeDefault = [](QString) -> QCoro::Task<bool> { co_return true; };
    EXPECT_NO_THROW(test::await(followPhoneCountryAfterChange(QStringLiteral("+491701234567"), deps)));
}

}  // namespace
}  // namespace qw
