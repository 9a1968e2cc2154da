// CSV cells against spreadsheet programs: a cell is quoted whenever a reader could split it
// (separator, quote, CR or LF), and no line of a cell, the first or one after a line break,
// can start a formula.
#include "core/export_text.h"

#include <gtest/gtest.h>

using namespace qw;

namespace {

// The cell with its control characters spelled out, for readable failures.
std::string visible(const QString& cell) {
    QString out = cell;
    out.replace('\r', "\\r").replace('\n', "\\n").replace('\t', "\\t");
    return out.toStdString();
}

TEST(CsvEscape, QuotesWhatCouldSplitAndGuardsEveryLineStart) {
    struct Case {
        const char* value;
        const char* separator;
        const char* want;
    };
    const Case cases[] = {
        {"Acme GmbH", ",", "Acme GmbH"},
        {"", ",", ""},
        {"12.50", ",", "12.50"},
        {"a=b+c-d@e", ",", "a=b+c-d@e"},
        {"=1+1", ",", "'=1+1"},
        {"+49 30 1234", ",", "'+49 30 1234"},
        {"-5", ",", "'-5"},
        {"@SUM(A1)", ",", "'@SUM(A1)"},
        {"\tcell", ",", "'\tcell"},
        // A bare CR is a row break to a spreadsheet: quoted, and the line after it guarded.
        {"Acme\r=1+1", ",", "\"Acme\r'=1+1\""},
        {"Acme\rplain", ",", "\"Acme\rplain\""},
        {"two\nlines", ",", "\"two\nlines\""},
        {"a\n+1", ",", "\"a\n'+1\""},
        {"a\r\n-1", ",", "\"a\r\n'-1\""},
        {"a\n@x\n=y", ",", "\"a\n'@x\n'=y\""},
        {"a\n\tb", ",", "\"a\n'\tb\""},
        {"a\n\r=b", ",", "\"a\n'\r'=b\""},
        {"\r", ",", "\"'\r\""},
        {"end\n", ",", "\"end\n\""},
        {"a,b", ",", "\"a,b\""},
        {"a,b", ";", "a,b"},
        {"a;b", ";", "\"a;b\""},
        {"say \"hi\"", ",", "\"say \"\"hi\"\"\""},
        {"=\"x\",1", ",", "\"'=\"\"x\"\",1\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visible(csvEscape(QString::fromUtf8(c.value), QString::fromUtf8(c.separator))),
                  visible(QString::fromUtf8(c.want)))
            << "cell " << visible(QString::fromUtf8(c.value));
}

}  // namespace
