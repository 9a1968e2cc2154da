/*
 * Repairs the text maps of a finished PDF by matching the glyphs embedded in it with the glyphs
 * noted while its pages were painted. During painting, noteDrawn hands each layout to the
 * innermost open log, which stores face name, glyph signature and character. Afterwards
 * withSupplementaryTextMap walks the PDF's objects, computes signatures for each embedded TrueType
 * subset with the same glyphSignatures, and appends new map streams. The log must therefore be
 * open before painting starts, and the PDF bytes must be complete before they are passed in. A
 * file or font that cannot be parsed is passed over, not reported.
 */
#include "features/documents/pdf_text_map.h"

#include <QGlyphRun>
#include <QHash>
#include <QMap>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <zlib.h>

namespace qw {

namespace {

// Big-endian reads that refuse to leave the table.
struct Bytes {
    // Held by reference, so the table has to outlive the reader. The readers here wrap function
    // arguments, which do.
    const QByteArray& data;
    quint32 u16(qsizetype at) const {
        // A 4-byte table can be read at 0, 1 and 2; at 3 the second byte is missing and the read
        // throws. Callers rely on this exception instead of checking lengths themselves.
        if (at < 0 || at + 2 > data.size()) throw std::out_of_range("font table too short");
        // The casts to quint8 matter where char is signed: a byte 0xFF would otherwise widen to -1
        // and set all the higher bits.
        return quint32(quint8(data[at])) << 8 | quint8(data[at + 1]);
    }
    // Box edges and contour counts can be negative: 0xFFFF is read as 65535 and becomes -1 through
    // the 16-bit casts.
    qint32 s16(qsizetype at) const { return qint16(quint16(u16(at))); }
    quint32 u32(qsizetype at) const { return u16(at) << 16 | u16(at + 2); }
};

// The PostScript name of a face, from its name table.
QByteArray postScriptName(const QByteArray& name) {
    const Bytes b{name};
    const quint32 count = b.u16(2);
    const quint32 strings = b.u16(4);
    QByteArray fallback;
    for (quint32 i = 0; i < count; ++i) {
        // A 6-byte header is followed by records of 12 bytes, so record 2 starts at byte 30.
        const qsizetype rec = 6 + 12 * qsizetype(i);
        // Name id 6 is the PostScript name in the sfnt name table.
        if (b.u16(rec + 6) != 6) continue;
        const quint32 platform = b.u16(rec);
        const qsizetype length = b.u16(rec + 8);
        const qsizetype offset = strings + b.u16(rec + 10);
        // A record that points past the table is skipped, so one bad record does not hide a good
        // one further on.
        if (offset + length > name.size()) continue;
        const QByteArray raw = name.mid(offset, length);
        // These platforms store UTF-16, high byte first. The bytes 00 41 00 62 give "Ab"; a unit
        // whose high byte is not zero is dropped.
        if (platform == 3 || platform == 0) {
            QByteArray ascii;
            for (qsizetype k = 0; k + 1 < raw.size(); k += 2)
                if (raw[k] == 0) ascii += raw[k + 1];
            if (!ascii.isEmpty()) return ascii;
        } else if (platform == 1 && fallback.isEmpty()) {
            // A single-byte name is only kept in reserve, because a Unicode record later in the
            // table takes precedence.
            fallback = raw;
        }
    }
    return fallback;
}

// Unpacks a whole zlib stream, and gives nothing unless its end marker is reached, so a truncated
// stream never passes for a complete one.
std::optional<QByteArray> inflated(const QByteArray& in) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    QByteArray out;
    char chunk[65536];
    int r = Z_OK;
    // When the input runs out early, inflate can make no progress and returns an error code
    // instead of Z_OK, which ends the loop.
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        r = inflate(&z, Z_NO_FLUSH);
        // Only the filled part of the chunk is kept: 100000 bytes of output arrive as 65536 and
        // then 34464.
        out.append(chunk, qsizetype(sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    if (r != Z_STREAM_END) return std::nullopt;
    return out;
}

// The tables of a single-face TrueType file.
std::optional<QHash<QByteArray, QByteArray>> sfntTables(const QByteArray& file) {
    const Bytes b{file};
    const quint32 version = b.u32(0);
    if (version != 0x00010000 && version != 0x74727565) return std::nullopt;
    QHash<QByteArray, QByteArray> out;
    const quint32 count = b.u16(4);
    for (quint32 i = 0; i < count; ++i) {
        // The directory follows a 12-byte header in records of 16 bytes: tag, checksum, offset,
        // length. A directory cut short throws out of Bytes, and the caller catches it.
        const qsizetype rec = 12 + 16 * qsizetype(i);
        const quint32 offset = b.u32(rec + 8);
        const quint32 length = b.u32(rec + 12);
        // Both values are widened before they are added, so with a 64-bit qsizetype two large
        // 32-bit numbers cannot wrap round to a small sum.
        if (qsizetype(offset) + qsizetype(length) > file.size()) return std::nullopt;
        out.insert(file.mid(rec, 4), file.mid(offset, length));
    }
    return out;
}

// The parts of the PDF this reads: its one cross-reference section and its objects.
class PdfObjects {
public:
    explicit PdfObjects(const QByteArray& pdf) : pdf_(pdf) {}

    // Has to return true before the other members are used, since it fills the offsets, the
    // trailer and the section position they depend on.
    bool read() {
        const qsizetype at = pdf_.lastIndexOf("startxref");
        if (at < 0) return false;
        bool ok = false;
        // From "startxref\n12345\n%%EOF" this takes the first line after the keyword, 12345.
        xref_ = pdf_.mid(at + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
        // A PDF with a cross-reference stream has no "xref" keyword at this position, so it is
        // refused here and stays unchanged.
        if (!ok || xref_ <= 0 || xref_ >= pdf_.size() || !pdf_.mid(xref_, 4).startsWith("xref")) return false;
        qsizetype pos = pdf_.indexOf('\n', xref_) + 1;
        // Subsections until the trailer.
        while (pos > 0 && pos < pdf_.size() && !pdf_.mid(pos, 7).startsWith("trailer")) {
            const qsizetype eol = pdf_.indexOf('\n', pos);
            if (eol < 0) return false;
            // A subsection head such as "5 3" announces entries for the objects 5, 6 and 7.
            const QList<QByteArray> head = pdf_.mid(pos, eol - pos).trimmed().split(' ');
            if (head.size() != 2) return false;
            const int first = head[0].toInt(&ok);
            if (!ok) return false;
            const int count = head[1].toInt(&ok);
            if (!ok || count < 0) return false;
            pos = eol + 1;
            for (int i = 0; i < count; ++i, pos += 20) {
                if (pos + 20 > pdf_.size()) return false;
                // An entry is 20 bytes: ten digits of offset, a space, five digits of generation,
                // a space, the letter and a two-byte line end. The first 18 therefore end in the
                // letter, and only "n" marks an object in use.
                const QByteArray entry = pdf_.mid(pos, 18);
                if (entry.endsWith('n')) offsets_.insert(first + i, entry.left(10).toLongLong());
            }
        }
        const qsizetype trailerAt = pdf_.indexOf("trailer", pos);
        if (trailerAt < 0) return false;
        trailer_ = pdf_.mid(trailerAt, at - trailerAt);
        // An updated file has earlier sections this does not follow.
        return !trailer_.contains("/Prev");
    }

    const QMap<int, qsizetype>& offsets() const { return offsets_; }
    qsizetype crossReferenceAt() const { return xref_; }
    const QByteArray& trailer() const { return trailer_; }

    // The object's text up to its stream (or end).
    QByteArray dictionary(int number) const {
        const QByteArray whole = body(number);
        const qsizetype stream = whole.indexOf("stream");
        return stream < 0 ? whole : whole.left(stream);
    }

    std::optional<QByteArray> streamData(int number) const {
        const qsizetype start = offsets_.value(number, -1);
        if (start < 0) return std::nullopt;
        const QByteArray dict = dictionary(number);
        static const QRegularExpression direct(QStringLiteral("/Length\\s+(\\d+)(?!\\s+\\d+\\s+R)"));
        static const QRegularExpression indirect(QStringLiteral("/Length\\s+(\\d+)\\s+\\d+\\s+R"));
        qsizetype length = -1;
        const QString text = QString::fromLatin1(dict);
        // The indirect form is tried first. On "/Length 12 0 R" the direct pattern can back off to
        // the single digit 1 and match, so its lookahead alone does not tell the two apart.
        if (const auto m = indirect.match(text); m.hasMatch()) {
            length = body(m.captured(1).toInt()).trimmed().toLongLong();
        } else if (const auto d = direct.match(text); d.hasMatch()) {
            length = d.captured(1).toLongLong();
        }
        // The dictionary text begins after "7 0 obj", so this position lies a few bytes before the
        // object's own keyword and the search finds that one.
        qsizetype data = pdf_.indexOf("stream", start + dict.size());
        if (length < 0 || data < 0) return std::nullopt;
        data += 6;
        // The line end after the keyword is not part of the data; counting it would shift the
        // stream and make it fail to inflate.
        if (pdf_.mid(data, 2) == "\r\n")
            data += 2;
        else if (pdf_.mid(data, 1) == "\n")
            data += 1;
        if (data + length > pdf_.size()) return std::nullopt;
        const QByteArray raw = pdf_.mid(data, length);
        if (!dict.contains("/Filter")) return raw;
        if (!dict.contains("/FlateDecode")) return std::nullopt;
        return inflated(raw);
    }

private:
    QByteArray body(int number) const {
        const qsizetype start = offsets_.value(number, -1);
        // An unknown number, -1 included, gives empty text. A failed referenceIn can thus be
        // passed straight on, and the next lookup simply finds nothing.
        if (start < 0) return {};
        const qsizetype open = pdf_.indexOf("obj", start);
        const qsizetype end = pdf_.indexOf("endobj", start);
        if (open < 0 || end < 0 || open > end) return {};
        return pdf_.mid(open + 3, end - open - 3);
    }

    // Not a copy: withSupplementaryTextMap appends to these bytes only after the last object has
    // been read. The offsets and the trailer are values of their own.
    const QByteArray& pdf_;
    QMap<int, qsizetype> offsets_;
    qsizetype xref_ = -1;
    QByteArray trailer_;
};

// Gives the object number of a reference, bare or first in an array: "/DescendantFonts [12 0 R]"
// gives 12. Without a match it is -1.
int referenceIn(const QByteArray& dict, const char* key) {
    const QRegularExpression ref(QStringLiteral("%1\\s*\\[?\\s*(\\d+)\\s+\\d+\\s+R").arg(QLatin1String(key)));
    const auto m = ref.match(QString::fromLatin1(dict));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The codes a text map already names, from its bfchar and bfrange sections.
QSet<quint32> mappedCodes(const QByteArray& cmap) {
    QSet<quint32> codes;
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(?:<[0-9A-Fa-f]+>|\\[)"));
    static const QRegularExpression single(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<[0-9A-Fa-f]+>"));
    const QString text = QString::fromLatin1(cmap);
    qsizetype at = 0;
    for (;;) {
        const qsizetype bfrange = text.indexOf(QLatin1String("beginbfrange"), at);
        const qsizetype bfchar = text.indexOf(QLatin1String("beginbfchar"), at);
        if (bfrange < 0 && bfchar < 0) break;
        // Sections of both kinds may alternate, so whichever begins first is taken and the search
        // goes on from its end.
        const bool isRange = bfrange >= 0 && (bfchar < 0 || bfrange < bfchar);
        const qsizetype start = isRange ? bfrange : bfchar;
        const qsizetype end = text.indexOf(isRange ? QLatin1String("endbfrange") : QLatin1String("endbfchar"), start);
        if (end < 0) break;
        const QString section = text.mid(start, end - start);
        auto it = (isRange ? range : single).globalMatch(section);
        while (it.hasNext()) {
            const auto m = it.next();
            const quint32 lo = m.captured(1).toUInt(nullptr, 16);
            const quint32 hi = isRange ? m.captured(2).toUInt(nullptr, 16) : lo;
            // The range <0005> <0007> gives 5, 6 and 7. The second condition caps a section at
            // 65536 codes and also ends the loop when hi is the largest 32-bit value, which c can
            // never exceed.
            for (quint32 c = lo; c <= hi && c - lo < 0x10000; ++c) codes.insert(c);
        }
        at = end;
    }
    return codes;
}

// Characters beyond the basic plane become a surrogate pair: U+1F600 gives "D83DDE00".
QByteArray utf16Hex(char32_t c) {
    const QString s = QString::fromUcs4(&c, 1);
    QByteArray hex;
    for (QChar u : s) hex += QByteArray::number(u.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

// The writer draws each glyph again from its outline, so its box may be a unit off the
// font's own. A composite glyph of the font comes back as plain contours.
bool sameGlyph(const GlyphSignature& drawn, const GlyphSignature& embedded) {
    const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
    // The advance must agree exactly, while each box edge may differ by 2: 100 matches 102 but not
    // 103. A negative contour count marks a composite glyph in the font, so the count is not
    // compared then.
    return drawn.advance == embedded.advance && (drawn.contours < 0 || drawn.contours == embedded.contours) &&
           near(drawn.xMin, embedded.xMin) && near(drawn.yMin, embedded.yMin) && near(drawn.xMax, embedded.xMax) &&
           near(drawn.yMax, embedded.yMax);
}

// The one drawn character of the face the embedded glyph can be; none when it could be two.
std::optional<char32_t> characterOf(const GlyphSignature& embedded, const std::vector<SupplementaryGlyph>& drawn,
                                    const QByteArray& face) {
    std::optional<char32_t> found;
    for (const SupplementaryGlyph& g : drawn) {
        if (g.face != face || !sameGlyph(g.signature, embedded)) continue;
        // Several entries for the same character do not conflict; a second, different character
        // makes the match ambiguous and ends the search.
        if (found && *found != g.character) return std::nullopt;
        found = g.character;
    }
    return found;
}

// The innermost open log, or null. It is one unlocked pointer for the process, so opening,
// painting and closing belong on one thread.
SupplementaryTextLog* openLog = nullptr;

struct FaceTables {
    QByteArray name;
    std::vector<std::optional<GlyphSignature>> signatures;
};

}  // namespace

std::vector<std::optional<GlyphSignature>> glyphSignatures(const SfntGlyphTables& t) {
    std::vector<std::optional<GlyphSignature>> out;
    try {
        const Bytes head{t.head}, maxp{t.maxp}, hhea{t.hhea}, hmtx{t.hmtx}, loca{t.loca}, glyf{t.glyf};
        // A nonzero value here means that loca holds 32-bit offsets; otherwise it holds 16-bit
        // offsets stored halved, so 60 stands for byte 120.
        const bool longOffsets = head.s16(50) != 0;
        const quint32 glyphs = maxp.u16(4);
        const quint32 metrics = hhea.u16(34);
        // Without this, metrics - 1 below would wrap to a huge unsigned number.
        if (metrics == 0) return {};
        out.reserve(glyphs);
        for (quint32 g = 0; g < glyphs; ++g) {
            const qsizetype from = longOffsets ? loca.u32(4 * g) : 2 * qsizetype(loca.u16(2 * g));
            const qsizetype to = longOffsets ? loca.u32(4 * (g + 1)) : 2 * qsizetype(loca.u16(2 * (g + 1)));
            // A glyph header takes 10 bytes, so anything shorter has no outline. An empty entry is
            // still pushed to keep positions equal to glyph indexes.
            if (to - from < 10) {
                out.push_back(std::nullopt);
                continue;
            }
            GlyphSignature s;
            s.contours = glyf.s16(from);
            s.xMin = glyf.s16(from + 2);
            s.yMin = glyf.s16(from + 4);
            s.xMax = glyf.s16(from + 6);
            s.yMax = glyf.s16(from + 8);
            // Glyphs past the last metric share its advance: with 3 metrics, glyph 7 reads entry
            // 2.
            s.advance = int(hmtx.u16(4 * qsizetype(std::min(g, metrics - 1))));
            out.push_back(s);
        }
    } catch (const std::out_of_range&) {
        return {};
    }
    return out;
}

// Open logs form a stack through previous_, so they must be closed in the reverse order of
// opening, as local variables are.
SupplementaryTextLog::SupplementaryTextLog() : previous_(openLog) { openLog = this; }
SupplementaryTextLog::~SupplementaryTextLog() { openLog = previous_; }

void SupplementaryTextLog::noteDrawn(const QTextLayout& layout) {
    if (openLog) openLog->note(layout);
}

void SupplementaryTextLog::note(const QTextLayout& layout) {
    QList<char32_t> wanted;
    for (char32_t c : layout.text().toUcs4())
        if (c >= 0x10000 && !wanted.contains(c)) wanted << c;
    if (wanted.isEmpty()) return;
    // A face's signatures are read once per process, and only for a face that drew such a
    // character: its glyph table can be large.
    static thread_local QHash<QString, FaceTables> faces;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> drawnGlyphs = run.glyphIndexes();
        FaceTables* face = nullptr;
        for (char32_t c : wanted) {
            const QList<quint32> glyph = font.glyphIndexesForString(QString::fromUcs4(&c, 1));
            // Glyph 0 stands for a missing character. Having the character is not enough either:
            // the run must contain its glyph, so a face that could have drawn it but did not is
            // left out.
            if (glyph.size() != 1 || glyph[0] == 0 || !drawnGlyphs.contains(glyph[0])) continue;
            if (!face) {
                const QString key = font.familyName() + QLatin1Char('/') + font.styleName() + QLatin1Char('/') +
                                    QString::number(int(font.weight()));
                auto it = faces.find(key);
                if (it == faces.end()) {
                    FaceTables t;
                    try {
                        t.name = postScriptName(font.fontTable("name"));
                    } catch (const std::out_of_range&) {}
                    t.signatures =
                        glyphSignatures({font.fontTable("head"), font.fontTable("maxp"), font.fontTable("hhea"),
                                         font.fontTable("hmtx"), font.fontTable("loca"), font.fontTable("glyf")});
                    it = faces.insert(key, std::move(t));
                }
                // This points into the hash, which a later insert may rearrange. It is looked up
                // once per run and not used after that run.
                face = &*it;
            }
            if (face->name.isEmpty() || glyph[0] >= face->signatures.size() || !face->signatures[glyph[0]]) continue;
            const SupplementaryGlyph g{face->name, *face->signatures[glyph[0]], c};
            if (std::find(glyphs_.begin(), glyphs_.end(), g) == glyphs_.end()) glyphs_.push_back(g);
        }
    }
}

QByteArray withSupplementaryTextMap(QByteArray pdf, const std::vector<SupplementaryGlyph>& drawn) {
    if (drawn.empty()) return pdf;
    PdfObjects objects(pdf);
    if (!objects.read()) return pdf;
    QMap<int, QByteArray> replaced;  // text map object → its new stream
    for (auto it = objects.offsets().begin(); it != objects.offsets().end(); ++it) {
        const QByteArray font = objects.dictionary(it.key());
        if (!font.contains("/Type0")) continue;
        const int toUnicode = referenceIn(font, "/ToUnicode");
        const int descendant = referenceIn(font, "/DescendantFonts");
        if (toUnicode < 0 || descendant < 0) continue;
        // A missing descriptor needs no check of its own: the lookups carry -1 and empty text
        // through to the test on file and name.
        const int descriptor = referenceIn(objects.dictionary(descendant), "/FontDescriptor");
        const QByteArray descriptorDict = objects.dictionary(descriptor);
        const int file = referenceIn(descriptorDict, "/FontFile2");
        // The subset tag is left out of the capture, "ABCDEF+Example" giving "Example", so that
        // the name can equal the PostScript name stored in the log.
        static const QRegularExpression fontName(QStringLiteral("/FontName\\s*/(?:[A-Z]{6}\\+)?([^\\s/<>\\[\\]()]+)"));
        const auto name = fontName.match(QString::fromLatin1(descriptorDict));
        if (file < 0 || !name.hasMatch()) continue;
        const QByteArray face = name.captured(1).toLatin1();
        // Done before the streams are read, so fonts that drew no noted character are not
        // inflated.
        if (std::none_of(drawn.begin(), drawn.end(), [&](const SupplementaryGlyph& g) { return g.face == face; }))
            continue;
        const std::optional<QByteArray> cmap = objects.streamData(toUnicode);
        const std::optional<QByteArray> subset = objects.streamData(file);
        if (!cmap || !subset || !cmap->contains("endcmap")) continue;
        std::optional<QHash<QByteArray, QByteArray>> tables;
        try {
            tables = sfntTables(*subset);
        } catch (const std::out_of_range&) {}
        if (!tables) continue;
        const auto signatures = glyphSignatures({tables->value("head"), tables->value("maxp"), tables->value("hhea"),
                                                 tables->value("hmtx"), tables->value("loca"), tables->value("glyf")});
        const QSet<quint32> mapped = mappedCodes(*cmap);
        QList<QByteArray> entries;
        // Codes are used directly as glyph indexes of the embedded subset. Index 0, the missing
        // glyph, is left out.
        for (quint32 code = 1; code < signatures.size(); ++code) {
            if (mapped.contains(code) || !signatures[code]) continue;
            if (const std::optional<char32_t> c = characterOf(*signatures[code], drawn, face))
                entries << '<' + QByteArray::number(code, 16).rightJustified(4, '0').toUpper() + "> <" + utf16Hex(*c) +
                               '>';
        }
        if (entries.isEmpty()) continue;
        QByteArray added;
        // A bfchar section may hold at most 100 entries, so 250 are written as 100, 100 and 50.
        for (qsizetype i = 0; i < entries.size(); i += 100) {
            const QList<QByteArray> part = entries.mid(i, 100);
            added += QByteArray::number(part.size()) + " beginbfchar\n" + part.join('\n') + "\nendbfchar\n";
        }
        QByteArray stream = *cmap;
        stream.insert(stream.lastIndexOf("endcmap"), added);
        replaced.insert(toUnicode, stream);
    }
    if (replaced.isEmpty()) return pdf;

    static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression sizeKey(QStringLiteral("/Size\\s+(\\d+)"));
    const QString trailer = QString::fromLatin1(objects.trailer());
    const auto rootRef = root.match(trailer);
    const auto sizeValue = sizeKey.match(trailer);
    // Checked before the first byte is appended, so a failure here still returns the PDF as it
    // came.
    if (!rootRef.hasMatch() || !sizeValue.hasMatch()) return pdf;
    // Readers take the update's trailer: it names the file's information too.
    static const QRegularExpression infoKey(QStringLiteral("/Info\\s+(\\d+\\s+\\d+\\s+R)"));
    const auto infoRef = infoKey.match(trailer);
    const QByteArray info = infoRef.hasMatch() ? " /Info " + infoRef.captured(1).toLatin1() : QByteArray();

    if (!pdf.endsWith('\n')) pdf += '\n';
    QByteArray xref = "xref\n";
    for (auto it = replaced.begin(); it != replaced.end(); ++it) {
        // The offset is the size before the object is appended, so this must come first. A size of
        // 4821 gives "0000004821 00000 n " and a line end, exactly the 20 bytes an entry needs.
        xref += QByteArray::number(it.key()) + " 1\n" + QByteArray::number(pdf.size()).rightJustified(10, '0') +
                " 00000 n \n";
        pdf += QByteArray::number(it.key()) + " 0 obj\n<< /Length " + QByteArray::number(it.value().size()) +
               " >>\nstream\n" + it.value() + "\nendstream\nendobj\n";
    }
    const qsizetype xrefAt = pdf.size();
    // Only existing object numbers are written again, so /Size stays the same. /Prev leads readers
    // to the old section for the objects not replaced.
    pdf += xref + "trailer\n<< /Size " + sizeValue.captured(1).toLatin1() + " /Root " + rootRef.captured(1).toLatin1() +
           info + " /Prev " + QByteArray::number(objects.crossReferenceAt()) + " >>\nstartxref\n" +
           QByteArray::number(xrefAt) + "\n%%EOF\n";
    return pdf;
}

}  // namespace qw
