// Emoji read back from written PDFs: the text map gains the characters the
// writer left out, and files it cannot improve come back byte for byte.
#include "features/documents/pdf_fonts.h"
#include "features/documents/pdf_text_map.h"
#include "support/await_task.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace qw {
namespace {

using test::await;

struct Written {
    QByteArray pdf;
    std::vector<SupplementaryGlyph> drawn;
};

// One line of text in the document fallback faces, drawn while a log is open.
Written write(const QString& text) {
    const PdfFontSet fonts = await(PdfFontService::instance().universalSet());
    Written out;
    SupplementaryTextLog log;
    {
        QBuffer buffer(&out.pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        QTextLayout layout(text, fonts.font(12), &writer);
        layout.beginLayout();
        layout.createLine().setLineWidth(4000);
        layout.endLayout();
        layout.draw(&painter, QPointF(100, 100));
        SupplementaryTextLog::noteDrawn(layout);
        painter.end();
    }
    out.drawn = log.glyphs();
    return out;
}

TEST(PdfTextMap, AnEmojiGainsItsEntryOnceAndTheLogNotesOnlyWhatWasDrawn) {
    const Written w = write(QStringLiteral("Key \U0001F511 ready"));
    ASSERT_EQ(w.drawn.size(), 1u);
    EXPECT_EQ(w.drawn[0].character, U'\U0001F511');
    EXPECT_EQ(w.drawn[0].face, "Symbola");
    EXPECT_FALSE(w.pdf.contains("<D83DDD11>")) << "the writer maps the basic plane only";

    const QByteArray mapped = withSupplementaryTextMap(w.pdf, w.drawn);
    EXPECT_TRUE(mapped.startsWith(w.pdf)) << "an incremental update keeps every earlier byte";
    EXPECT_EQ(mapped.count("<D83DDD11>"), 1);
    EXPECT_TRUE(mapped.contains("/Prev "));
    EXPECT_TRUE(mapped.mid(mapped.lastIndexOf("trailer")).contains("/Info ")) << "readers take the last trailer";
    // Once updated, the file is not read again.
    EXPECT_EQ(withSupplementaryTextMap(mapped, w.drawn), mapped);

    // Text without such characters notes nothing.
    EXPECT_TRUE(write(QStringLiteral("Key ready \u00e9")).drawn.empty());
}

TEST(PdfTextMap, FilesItCannotImproveComeBackUnchanged) {
    const Written w = write(QStringLiteral("\U0001F511"));
    ASSERT_FALSE(w.drawn.empty());
    std::vector<SupplementaryGlyph> otherFace = w.drawn;
    otherFace[0].face = "NoSuchFace";
    std::vector<SupplementaryGlyph> otherBox = w.drawn;
    otherBox[0].signature.xMax += 40;
    QByteArray brokenXref = w.pdf;
    brokenXref.replace("startxref", "startxerf");
    struct Case {
        const char* name;
        QByteArray pdf;
        std::vector<SupplementaryGlyph> drawn;
    };
    const Case cases[] = {
        {"nothing drawn", w.pdf, {}},
        {"not a PDF", QByteArray("%PDF-1.4\nnothing else"), w.drawn},
        {"no cross-reference section", brokenXref, w.drawn},
        {"a face the file does not embed", w.pdf, otherFace},
        {"a glyph of another shape", w.pdf, otherBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withSupplementaryTextMap(c.pdf, c.drawn), c.pdf);
    }
}

}  // namespace
}  // namespace qw
