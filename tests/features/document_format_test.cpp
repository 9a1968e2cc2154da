// Formatting the A4 page and the receipt share: quantities, tax percentages,
// the tax rows with their rounding reconciliation, the open balance, and the
// PDF trailer without an information dictionary.
#include "features/documents/document_format.h"
#include "features/documents/document_inputs.h"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(DocumentFormat, QuantitiesAndPercentages) {
    struct Case {
        const char* separator;
        double quantity;
        QString text;
    };
    for (const Case& c :
         {Case{".", 3, "3"}, Case{".", -2, "-2"}, Case{",", 2.5, "2,5"}, Case{".", 1.25, "1.25"},
          Case{".", 0.0001, "0"}, Case{".", -0.0001, "0"}, Case{",", 1.2346, "1,235"}, Case{".", 10.100, "10.1"}})
        EXPECT_EQ(formatQuantity(c.separator, c.quantity), c.text) << c.quantity;

    InvoiceSettings s;
    s.decimalSeparator = ",";
    s.percentPosition = "after_space";
    EXPECT_EQ(formatPercentNumber(s, 19), "19 %");
    EXPECT_EQ(formatPercentNumber(s, 7.5), "7,5 %");
    EXPECT_EQ(taxPercentText(s, -1), std::nullopt);
    s.showZeroTaxRate = false;
    EXPECT_EQ(taxPercentText(s, 0), std::nullopt);
    s.showZeroTaxRate = true;
    EXPECT_EQ(taxPercentText(s, 0), "0 %");
}

TEST(DocumentFormat, TaxRowsTakeTheStoredTaxsRoundingRest) {
    InvoiceSettings s;
    s.decimalSeparator = ".";
    const DocumentLabelResolver labels(s, loadDocumentStrings("en"));
    struct Case {
        const char* name;
        TaxByRate byRate;
        int lines;
        double stored;
        std::vector<std::pair<double, QString>> rows;
    };
    const Case cases[] = {
        {"one cent to the largest rate", {{7, 1.40}, {20, 3.33}}, 2, 4.74, {{1.40, "Tax (7%)"}, {3.34, "Tax (20%)"}}},
        {"more than a unit per line is no rounding rest", {{20, 3.33}}, 1, 3.50, {{3.33, "Tax (20%)"}}},
        {"equal sums unchanged", {{20, 3.33}}, 1, 3.33, {{3.33, "Tax (20%)"}}},
        {"no rates but a stored tax", {}, 0, 2.5, {{2.5, "Tax"}}},
        {"nothing at all", {}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = taxRows(labels, c.byRate, c.lines, s, c.stored);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_NEAR(rows[i].first, c.rows[i].first, 1e-9);
            EXPECT_EQ(rows[i].second, c.rows[i].second);
        }
    }
    EXPECT_TRUE(hasOpenBalance(2, false, 40, 100));
    EXPECT_FALSE(hasOpenBalance(2, false, 99.996, 100)) << "within half a unit";
    EXPECT_FALSE(hasOpenBalance(2, true, 40, 100));
    EXPECT_FALSE(hasOpenBalance(2, false, 0, 100)) << "nothing paid shows no balance rows";
}

TEST(DocumentFormat, TheTrailerNamesNoInformationDictionary) {
    const QByteArray pdf = "%PDF-1.4\n1 0 obj\n<< /Producer (Qt) >>\nendobj\ntrailer\n<< /Size 3 /Info 1 0 R "
                           "/Root 2 0 R >>\nstartxref\n9\n%%EOF\n";
    const QByteArray out = withoutInformationDictionary(pdf);
    EXPECT_EQ(out.size(), pdf.size()) << "offsets stay";
    EXPECT_FALSE(out.contains("/Info"));
    EXPECT_TRUE(out.contains("/Root 2 0 R"));
}

}  // namespace
}  // namespace qw
