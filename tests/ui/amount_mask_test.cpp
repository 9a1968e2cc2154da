/*
 * Checks how figures next to currency symbols become ***, from the bare pattern up to the widgets
 * that show the text. The first tests build a pattern from symbols and apply it to strings; the
 * next ones fill and load the shared list of known symbols. The last ones install scopes on
 * widgets, where the nearest scope decides and keeps the pattern made when hiding began. Known
 * symbols and the invoice settings provider outlive a single test, so the tests that rely on them
 * bring them to a known state first.
 */
#include "core/invoice_settings.h"
#include "ui/amount_mask.h"
#include "ui/app_button.h"
#include "ui/marquee_text.h"
#include "ui_test_support.h"

#include "core/log.h"
#include <stdexcept>

namespace qw {
namespace {

using test::UiFixture;

TEST(AmountMask, MasksAmountsNextToSymbols) {
    // The list holds the known symbols, the second argument one more symbol. That one is made of
    // letters, so it counts only when it stands on its own: "100 kr" is masked, "100kroner" and
    // "Bankr 250" are not.
    const QRegularExpression re = AmountMask::buildPattern(
        {QStringLiteral("€"), QStringLiteral("£"), QStringLiteral("$"), QStringLiteral("US$"), QStringLiteral("₺")},
        QStringLiteral("kr"));
    // An invalid expression matches nothing, and the rows that expect unchanged text would then
    // pass for the wrong reason.
    ASSERT_TRUE(re.isValid()) << re.errorString().toStdString();
    struct Case {
        QString text, masked;
    };
    // Only the figure with its grouping marks and suffix is replaced; sign, symbol and the space
    // between them stay as written. In "12.5K€" the K belongs to the figure and goes, while in
    // "$12Kg" a letter follows it, so the result is "$***Kg". Rows with equal columns guard the
    // opposite: dates, plain numbers and a symbol outside the list must come back untouched.
    const std::vector<Case> cases = {
        {"Total €12.50", "Total €***"},         // symbol before, decimal point
        {"Total: 1.234,56 €", "Total: *** €"},  // symbol after, grouping and decimal comma
        {"1,234.56£", "***£"},
        {"-€12,50 due", "-€*** due"},  // the sign stays, the figure goes
        {"Refund -45,00 ₺", "Refund -*** ₺"},
        {"US$ 1,000", "US$ ***"},
        {"12.5K€ revenue", "***€ revenue"},  // K suffix
        {"Paid €5 and 10 £, owes 3 ₺", "Paid €*** and *** £, owes *** ₺"},
        {"€ 1 234 567,89", "€ ***"},                                           // space as grouping mark
        {QString::fromUtf8("12,50\u00a0€"), QString::fromUtf8("***\u00a0€")},  // no-break space kept
        {QString::fromUtf8("1\u202f000 ₺"), "*** ₺"},                          // narrow no-break space grouping
        {"Betrag 100 kr", "Betrag *** kr"},                                    // letter symbol on its own
        {"100kroner", "100kroner"},  // letter symbol inside a word: left alone
        {"3 items, room 12, 2024-05-01", "3 items, room 12, 2024-05-01"},
        {"No money here", "No money here"},
        {"¥12 unknown symbol", "¥12 unknown symbol"},
        {"", ""},
        {"€1.234,56", "€***"},
        {"€ 1.234,56", "€ ***"},
        {QString::fromUtf8("€\u00a01.234,56"), QString::fromUtf8("€\u00a0***")},
        {"1.234,56 €", "*** €"},
        {"1 234 567,89 €", "*** €"},
        {"12K €", "*** €"},
        {"$3.5M", "$***"},
        {"$12Kg", "$***Kg"},  // a suffix followed by a letter is no suffix
        {"100 € and 200 €", "*** € and *** €"},
        {"€100€", "€***€"},  // the symbol-first form wins at the first position
        {"Job 1234", "Job 1234"},
        {"12.05.2024", "12.05.2024"},
        {"kr 250", "kr ***"},
        {"Bankr 250", "Bankr 250"},  // the letter symbol inside a word
        {"US$ 99", "US$ ***"},       // the longer symbol taken whole
        {"99 US$", "*** US$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AmountMask::maskWith(re, c.text), c.masked);
    }
}

TEST(AmountMask, LongerSymbolWinsAndEmptyListMatchesNothing) {
    // "$U" must be taken whole, not as "$" followed by a letter; symbols are trimmed.
    const QRegularExpression re = AmountMask::buildPattern({QStringLiteral("$"), QStringLiteral(" $U ")}, {});
    // "$" comes first in the list, so list order must not decide. If it did, the match here would
    // stop at "$" and leave the U behind.
    const QRegularExpressionMatch m = re.match(QStringLiteral("100 $U"));
    ASSERT_TRUE(m.hasMatch());
    // Read from the group, because the masked string keeps the symbol and would read "*** $U"
    // whichever of the two had matched.
    EXPECT_EQ(m.captured(QStringLiteral("sonra")), QStringLiteral("$U"));
    EXPECT_EQ(AmountMask::maskWith(re, QStringLiteral("$U 7,5")), QStringLiteral("$U ***"));

    // Entries that are blank after trimming must drop out. An empty alternative in the pattern
    // would match beside any number and mask figures without a currency.
    const QRegularExpression none = AmountMask::buildPattern({QStringLiteral("  "), QString()}, QStringLiteral(" "));
    EXPECT_EQ(AmountMask::maskWith(none, QStringLiteral("$12 and 4 €")), QStringLiteral("$12 and 4 €"));
}

TEST(AmountMask, KnownSymbolsFilledOnceWithoutLetterOnlySymbols) {
    AmountMask::clearKnownSymbolsForTesting();
    // An empty fill leaves the list open, so the next one still counts.
    AmountMask::fillKnownSymbols({});
    EXPECT_TRUE(AmountMaskScope::knownSymbols().isEmpty());
    // Entries made of letters alone are dropped, "zł" with its non-ASCII letter included. "Fr."
    // stays for its dot and "R$" for its dollar sign.
    AmountMask::fillKnownSymbols({"$", "", "kr", "Fr.", QString::fromUtf8("zł"), "R$"});
    EXPECT_EQ(AmountMaskScope::knownSymbols(), QStringList({"$", "Fr.", "R$"}));
    // The list already has entries, so this fill is ignored.
    AmountMask::fillKnownSymbols({"€"});
    EXPECT_EQ(AmountMaskScope::knownSymbols(), QStringList({"$", "Fr.", "R$"}));
    AmountMask::clearKnownSymbolsForTesting();
}

TEST(AmountMask, LoadingKnownSymbolsLogsFailureAndAsksOnlyWhileEmpty) {
    AmountMask::clearKnownSymbolsForTesting();
    QStringList lines;
    log::setSink([&](const QString& l) { lines << l; });
    int asked = 0;
    // The co_return after the throw is not reached, but it makes the lambda a coroutine: the error
    // is then held in the task instead of leaving the call itself. The lambda also needs a name,
    // since a coroutine reads its captures from the closure object, which has to outlive the task.
    auto failing = [&]() -> QCoro::Task<QStringList> {
        ++asked;
        throw std::runtime_error("currency list unreadable");
        co_return QStringList();
    };
    auto done = test::track(AmountMask::loadKnownSymbols(failing));
    QCoreApplication::processEvents();
    // The load ends normally although its source threw: the error becomes one log line, and the
    // list stays empty so that a later load asks again.
    EXPECT_TRUE(done->done);
    EXPECT_TRUE(AmountMaskScope::knownSymbols().isEmpty());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QString::fromUtf8("[QWParaMaskesi] semboller okunamadı: currency list unreadable"));

    auto symbols = [&]() -> QCoro::Task<QStringList> {
        ++asked;
        co_return QStringList({"TL", "$", "kr.", "€"});
    };
    done = test::track(AmountMask::loadKnownSymbols(symbols));
    QCoreApplication::processEvents();
    EXPECT_TRUE(done->done);
    EXPECT_EQ(AmountMaskScope::knownSymbols(), QStringList({"$", "kr.", "€"}));
    done = test::track(AmountMask::loadKnownSymbols(symbols));  // already filled: not asked again
    QCoreApplication::processEvents();
    // Three loads, two questions: the failed one and the one that filled the list.
    EXPECT_EQ(asked, 2);
    // The sink refers to the local lines, so it is removed before they go out of scope.
    log::setSink({});
    AmountMask::clearKnownSymbolsForTesting();
}

// Starts each test with no known symbols and € as the invoice symbol, so only € amounts are masked
// until a test changes one of the two.
class AmountScopeTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        AmountMask::clearKnownSymbolsForTesting();
        useSymbol("€");
    }
    void TearDown() override {
        setInvoiceSettingsProvider({});
        UiFixture::TearDown();
    }
    void useSymbol(const QString& symbol) {
        auto s = std::make_shared<InvoiceSettings>();
        s->currencySymbol = symbol;
        // The lambda holds its own share of the settings, which keeps them alive after this method
        // returns.
        setInvoiceSettingsProvider([s] { return s; });
    }
};

TEST_F(AmountScopeTest, NearestScopeDecidesAndPatternIsKeptWhileHidden) {
    QWidget outer(window.get());
    QWidget inner(&outer);
    QWidget leaf(&inner);
    const QString text = QStringLiteral("Open 120,00 €");
    EXPECT_EQ(AmountMask::maskText(&leaf, text), text);  // no scope at all

    AmountMaskScope* outerScope = AmountMaskScope::install(&outer);
    // A second install on the same widget gives back the existing scope and does not replace it.
    EXPECT_EQ(AmountMaskScope::install(&outer), outerScope);
    outerScope->setHidden(true);
    EXPECT_EQ(AmountMask::maskText(&leaf, text), QStringLiteral("Open *** €"));

    // A nearer scope that shows amounts wins over the hiding one above it.
    AmountMaskScope* innerScope = AmountMaskScope::install(&inner);
    // A new scope starts by showing amounts, so installing one is enough to uncover the leaf under
    // a hiding ancestor.
    EXPECT_EQ(AmountMask::maskText(&leaf, text), text);
    innerScope->setHidden(true);

    // A new currency while hidden counts only from the next start of hiding.
    useSymbol("$");
    // Hiding began with €, so only "5 €" is masked although the symbol is now "$". After hiding
    // ends and starts again, the same text gives the reverse.
    EXPECT_EQ(AmountMask::maskText(&leaf, QStringLiteral("$5 or 5 €")), QStringLiteral("$5 or *** €"));
    innerScope->setHidden(false);
    innerScope->setHidden(true);
    EXPECT_EQ(AmountMask::maskText(&leaf, QStringLiteral("$5 or 5 €")), QStringLiteral("$*** or 5 €"));
}

TEST_F(AmountScopeTest, EmptySymbolAndNoKnownSymbolsMasksNothing) {
    useSymbol("");
    QWidget host(window.get());
    // Hiding is on, but with no symbol from either source there is nothing to match, and the text
    // passes unchanged.
    AmountMaskScope::install(&host)->setHidden(true);
    EXPECT_EQ(AmountMask::maskText(&host, QStringLiteral("$ 12 and 4 €")), QStringLiteral("$ 12 and 4 €"));
    // Known symbols loaded meanwhile count from the next start of hiding.
    AmountMask::fillKnownSymbols({"$"});
    // Both calls are needed: setting hidden again on a scope that already hides would keep the old
    // pattern.
    AmountMaskScope::of(&host)->setHidden(false);
    AmountMaskScope::of(&host)->setHidden(true);
    EXPECT_EQ(AmountMask::maskText(&host, QStringLiteral("$ 12 and 4 €")), QStringLiteral("$ *** and 4 €"));
}

TEST_F(AmountScopeTest, MarqueeShowsMaskedTextAndRestartsItsLoop) {
    QWidget host(window.get());
    host.resize(400, 40);
    host.show();
    AmountMaskScope* scope = AmountMaskScope::install(&host);
    MarqueeText m(QStringLiteral("Outstanding on this long invoice: 12.345,67 € of 20.000,00 €"),
                  AppTextStyles::bodyMedium(), &host);
    m.resize(120, 30);
    m.show();
    clock->advance(16);
    ASSERT_TRUE(m.engine()->scrolling());
    // Moves the loop well away from its start. Without a value above 0.1 here, the later check for
    // less than 0.05 could not show a restart.
    clock->advance(3000);
    const double unmaskedWidth = m.engine()->measuredWidth();
    EXPECT_GT(m.engine()->controllerValue(), 0.1);

    scope->setHidden(true);
    clock->advance(16);
    EXPECT_EQ(m.engine()->text(), QStringLiteral("Outstanding on this long invoice: *** € of *** €"));
    EXPECT_LT(m.engine()->measuredWidth(), unmaskedWidth);  // measured anew
    EXPECT_LT(m.engine()->controllerValue(), 0.05);         // loop from the start

    scope->setHidden(false);
    clock->advance(16);
    EXPECT_EQ(m.engine()->text(), m.engine()->sourceText());
}

TEST_F(AmountScopeTest, ButtonLabelAndMovedMarqueeFollowTheirScope) {
    QWidget hidden(window.get());
    AmountMaskScope::install(&hidden)->setHidden(true);
    // The parent already hides when the button is built, so the label has to look for its scope at
    // construction and cannot wait for a change.
    AppButton button(
        QStringLiteral("Take 45,50 €"), [] {}, ButtonVariant::primary, ButtonSize::medium, &hidden);
    EXPECT_EQ(button.labelEngine()->text(), QStringLiteral("Take *** €"));

    QWidget open(window.get());
    // Declared after both parents and therefore destroyed before them. A parent that went first
    // would try to delete this stack object.
    MarqueeText m(QStringLiteral("Due 9 €"), AppTextStyles::bodyMedium(), &open);
    EXPECT_EQ(m.engine()->text(), QStringLiteral("Due 9 €"));
    // No scope changes here, only the parent, so the marquee has to look for its scope again when
    // it is moved.
    m.setParent(&hidden);
    EXPECT_EQ(m.engine()->text(), QStringLiteral("Due *** €"));
}

TEST_F(AmountScopeTest, WatchSignalsOnlyWhenItsPatternObjectChanges) {
    QWidget mine(window.get());
    QWidget other(window.get());
    QWidget leaf(&mine);
    AmountMaskScope* scope = AmountMaskScope::install(&mine);
    AmountMaskScope* otherScope = AmountMaskScope::install(&other);
    AmountMaskWatch watch;
    // The watch follows the scope that applies to the leaf, which is the one on its parent.
    watch.setContext(&leaf);
    int signals_ = 0;
    QObject::connect(&watch, &AmountMaskWatch::patternChanged, [&] { ++signals_; });

    otherScope->setHidden(true);  // a scope elsewhere
    EXPECT_EQ(signals_, 0);
    scope->setHidden(true);
    EXPECT_EQ(signals_, 1);
    const quint64 firstPattern = watch.patternId();
    scope->setHidden(true);  // stays hidden: same pattern object
    EXPECT_EQ(signals_, 1);
    EXPECT_EQ(watch.mask(QStringLiteral("5 €")), QStringLiteral("*** €"));
    scope->setHidden(false);
    EXPECT_EQ(signals_, 2);
    scope->setHidden(true);  // a new start of hiding builds a new pattern
    EXPECT_EQ(signals_, 3);
    // The symbol is the same in both rounds, so the patterns have equal text; the id tells the
    // objects apart, not their contents.
    EXPECT_NE(watch.patternId(), firstPattern);
    leaf.setParent(&other);  // moved under the other hiding scope: its own pattern object
    // Both scopes hide € amounts, yet the move signals, because the leaf now gets another pattern
    // object. The count runs hide 1, show 2, hide 3, move 4.
    EXPECT_EQ(signals_, 4);
}

}  // namespace
}  // namespace qw
