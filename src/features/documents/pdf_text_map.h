#pragma once
// Text maps for characters beyond the basic plane. Qt's PDF writer maps each
// embedded glyph back to its character by searching the basic plane only, so
// an emoji is drawn but reads back as nothing. The writer keeps each glyph's
// outline box and advance in font units, so a drawn glyph is recognised by
// those among the characters the document drew in that face.
#include <QByteArray>
#include <optional>
#include <vector>

class QTextLayout;

namespace qw {

// What tells one glyph from another without its outline: contour count, box, advance.
struct GlyphSignature {
    int contours = 0;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int advance = 0;
    bool operator==(const GlyphSignature&) const = default;
};

// A character beyond the basic plane drawn in a face (its PostScript name).
struct SupplementaryGlyph {
    QByteArray face;
    GlyphSignature signature;
    char32_t character = 0;
    bool operator==(const SupplementaryGlyph&) const = default;
};

// Collects the characters beyond the basic plane the laid-out texts of one
// rendering draw. While a log is open, `noteDrawn` adds to it; painting is
// synchronous, so one open log serves the whole page drawing.
class SupplementaryTextLog {
public:
    SupplementaryTextLog();
    ~SupplementaryTextLog();
    SupplementaryTextLog(const SupplementaryTextLog&) = delete;
    SupplementaryTextLog& operator=(const SupplementaryTextLog&) = delete;

    // Notes the laid-out text's characters beyond the basic plane, each with
    // the face its glyph is drawn in. Nothing when no log is open.
    static void noteDrawn(const QTextLayout& layout);
    const std::vector<SupplementaryGlyph>& glyphs() const { return glyphs_; }

private:
    void note(const QTextLayout& layout);
    std::vector<SupplementaryGlyph> glyphs_;
    SupplementaryTextLog* previous_ = nullptr;
};

// The glyph signatures of a TrueType font's glyphs by glyph index (a glyph
// without outline has none); empty when the tables cannot be read.
struct SfntGlyphTables {
    QByteArray head, maxp, hhea, hmtx, loca, glyf;
};
std::vector<std::optional<GlyphSignature>> glyphSignatures(const SfntGlyphTables& tables);

// The PDF with text-map entries added for the embedded glyphs of `drawn`
// the writer left unmapped, as an incremental update (every earlier offset
// stays valid). A glyph two drawn characters of its face could be is left
// unmapped rather than guessed.
// Unchanged when nothing is missing or the file is not one this reads.
QByteArray withSupplementaryTextMap(QByteArray pdf, const std::vector<SupplementaryGlyph>& drawn);

}  // namespace qw
