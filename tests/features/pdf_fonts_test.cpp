// The faces documents print in: the family of the settings (or its packaged
// stand-in), the Japanese faces, the Noto Sans fallback for what a family
// cannot give, the seven fallback faces for Arabic, Japanese and emoji, and
// each font file read once per process.
#include "features/documents/pdf_fonts.h"
#include "support/await_task.h"

#include <QRawFont>
#include <gtest/gtest.h>
#include <optional>

namespace qw {
namespace {

using test::await;

TEST(PdfFonts, FacesByLanguageAndFamily) {
    PdfFontService service;
    struct Case {
        QString family;
        QString language;
        QString regular;
        bool italic;
    };
    const Case cases[] = {
        {"Lato", "ja", "Noto Sans CJK JP", false},
        {"Lato", "ja-JP", "Lato", true},  // only "ja" exactly is Japanese
        {"Poppins", "pt-BR", "Open Sans", true},
        {"Montserrat", "en", "Lato", true},
        {"Open Sans", "en", "Open Sans", true},
        {"open sans", "en", "Roboto", true},  // names are compared exactly
        {"", "en", "Roboto", true},
        {"Roboto", "en", "Roboto", true},
        {"Noto Sans", "en", "Noto Sans", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.family + "/" + c.language).toStdString());
        const PdfFontSet set = await(service.fontsFor(c.family, c.language));
        EXPECT_EQ(set.regular.family, c.regular);
        EXPECT_EQ(set.bold.family, c.regular);
        EXPECT_NE(set.bold.fontId, set.regular.fontId);
        EXPECT_EQ(set.italic.has_value(), c.italic);
        QStringList fallbacks;
        for (const PdfFont& f : set.fallbacks) fallbacks << f.family;
        EXPECT_EQ(fallbacks, QStringList({"Noto Sans", "Noto Sans", "Noto Sans Arabic", "Noto Sans Arabic", "Symbola",
                                          "Noto Sans CJK JP", "Noto Sans CJK JP"}));
        const QFont italic = set.font(10, false, true);
        EXPECT_EQ(italic.italic(), c.italic) << "no slanted stand-in for a set without italic";
        EXPECT_EQ(italic.families().first(), c.italic ? set.italic->family : set.regular.family);
    }
}

TEST(PdfFonts, EachFileIsReadOncePerProcess) {
    PdfFontService service;
    await(service.fontsFor("Lato", "en"));
    const int first = service.filesRead();
    EXPECT_EQ(first, 3 + 7);
    await(service.fontsFor("Lato", "en"));
    await(service.fontsFor("Noto Sans", "de"));  // its two faces are fallbacks already
    EXPECT_EQ(service.filesRead(), first);
    await(service.fontsFor("Lato", "ja"));  // the JP faces too
    EXPECT_EQ(service.filesRead(), first);
}

TEST(PdfFonts, TheFallbacksCoverArabicJapaneseAndEmoji) {
    PdfFontService service;
    const std::vector<PdfFont> fallbacks = await(service.fallbackFonts());
    ASSERT_EQ(fallbacks.size(), 7u);
    struct Case {
        size_t face;
        char32_t character;
    };
    for (const Case& c : {Case{2, U'\u0628'}, Case{4, U'\U0001F600'}, Case{5, U'\u65E5'}, Case{0, U'\u00E9'}}) {
        QFont font(fallbacks[c.face].family);
        const QRawFont raw = QRawFont::fromFont(font);
        EXPECT_TRUE(raw.supportsCharacter(uint(c.character))) << fallbacks[c.face].family.toStdString();
    }
    EXPECT_THROW(await(service.assetFont("assets/fonts/NoSuchFace.ttf")), std::runtime_error);
}

TEST(PdfFonts, AFamilyWhoseFilesAreMissingPrintsInNotoSansAMissingJapaneseFaceFails) {
    struct Case {
        const char* missing;  // the one asset whose file is gone
        QString family;
        QString language;
        std::optional<QString> regular;  // none: the fonts cannot be had
    };
    const Case cases[] = {
        {"family:Lato:bold", "Lato", "en", "Noto Sans"},
        {"family:Lato:italic", "Lato", "en", "Noto Sans"},
        {"family:Roboto:regular", "Comic Sans", "en", "Noto Sans"},  // unknown families print in Roboto
        {"family:Lato:bold", "Open Sans", "en", "Open Sans"},
        {"assets/fonts/NotoSansJP-Bold.ttf", "Lato", "ja", std::nullopt},
        {"assets/fonts/NotoSansArabic-Regular.ttf", "Lato", "en", std::nullopt},  // a fallback face
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        const QString missing = QString::fromLatin1(c.missing);
        int located = 0;
        PdfFontService service([missing, &located](const QString& asset) {
            if (asset == missing) return QString();
            ++located;
            return PdfFontService::fileFor(asset);
        });
        if (!c.regular) {
            EXPECT_THROW(await(service.fontsFor(c.family, c.language)), std::runtime_error);
            // A failure comes only once every file it started to read is read: none is left
            // to write into the service after it is gone.
            EXPECT_EQ(service.filesRead(), located);
            continue;
        }
        const PdfFontSet set = await(service.fontsFor(c.family, c.language));
        EXPECT_EQ(set.regular.family, *c.regular);
        EXPECT_EQ(set.bold.family, *c.regular);
        EXPECT_EQ(set.italic.has_value(), *c.regular != u"Noto Sans") << "Noto Sans has no italic here";
    }
}

}  // namespace
}  // namespace qw
