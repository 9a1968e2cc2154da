#include "ui/hex_color.h"

#include <gtest/gtest.h>

using namespace qw;

// Runs parseHexColor over a table of texts and alpha modes and compares each result with the
// expected colour, or with nullopt for a refusal. Eight digits carry alpha first: #802563EB gives
// alpha 0x80, then 25, 63 and EB.
TEST(HexColor, SixDigitsAreOpaqueEightOnlyWhereAlphaIsAllowed) {
    struct Case {
        const char* text;
        HexAlpha alpha;
        std::optional<QColor> want;
    };
    const Case cases[] = {
        {" #0a0f1a ", HexAlpha::refused, QColor(0x0A, 0x0F, 0x1A)},
        {"2563EB", HexAlpha::allowed, QColor(0x25, 0x63, 0xEB)},
        {"#802563EB", HexAlpha::allowed, QColor(0x25, 0x63, 0xEB, 0x80)},
        {"#802563EB", HexAlpha::refused, std::nullopt},
        // Lengths other than six and eight, and texts toUInt would read anyway.
        {"FFF", HexAlpha::allowed, std::nullopt},
        {"1234567", HexAlpha::allowed, std::nullopt},
        {"+12345", HexAlpha::refused, std::nullopt},
        {"0x1234", HexAlpha::refused, std::nullopt},
        {"0x12345678", HexAlpha::allowed, std::nullopt},
        {"##123456", HexAlpha::refused, std::nullopt},
        {"#12345G", HexAlpha::refused, std::nullopt},
        {"", HexAlpha::allowed, std::nullopt},
    };
    // One loop covers the table, so the streamed text tells which row failed.
    for (const Case& c : cases) EXPECT_EQ(parseHexColor(c.text, c.alpha), c.want) << c.text;
}
