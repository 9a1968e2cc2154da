/*
 * Unpacks workbook bytes into a map of zip parts, then walks the XML parts with streaming readers
 * and joins them by index. The constructor does all the work: shared strings and styles are read
 * before the sheets, because a cell names its text and its look only by position in those lists.
 * Afterwards the object is just queried, and lookups of an absent sheet or cell give empty
 * defaults, not errors.
 */
#pragma once
// Reads an XLSX file back for tests: sheet names in order and, per cell, the text or number,
// the bold flag, the font colour, the fill colour and the number format.
#include "core/zip_archive.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <optional>

namespace qw::test {

struct XlsxCell {
    QString text;  // the string, or the number as written
    // Stays unset for a shared string, so a test can tell the text "12" from the number 12.
    std::optional<double> number;
    bool bold = false;
    QString fontColour;  // "FF0F172A"; empty when none
    QString fill;        // "FFF8FAFC"; empty when unfilled
    QString numberFormat = QStringLiteral("General");
    QString align;  // "", "center", "right"
};

struct XlsxSheet {
    QString name;
    // Keys sort as text, so iteration meets "A10" before "A2".
    QMap<QString, XlsxCell> cells;  // by reference, "A1"
    // An absent cell comes back as a default one; has() tells it from a cell that is present but
    // empty.
    XlsxCell at(const QString& ref) const { return cells.value(ref); }
    bool has(const QString& ref) const { return cells.contains(ref); }
};

class XlsxReader {
public:
    explicit XlsxReader(const QByteArray& bytes) : bytes_(bytes) {
        // The archive reader takes a file.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("book.xlsx")));
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes_) != bytes_.size()) return;
        // Closing flushes the buffered bytes, so the archive reader, which opens the file by name,
        // sees them all.
        file.close();
        for (const ZipEntry& e : readZipArchive(file.fileName())) parts_.insert(e.name, e.bytes);
        // Only the workbook part is required. Without shared strings or styles, the reader gets
        // empty data, stops at once and leaves that list empty.
        ok_ = parts_.contains(QStringLiteral("xl/workbook.xml"));
        if (!ok_) return;
        readStrings();
        readStyles();
        readSheets();
    }
    bool ok() const { return ok_; }
    QStringList sheetNames() const {
        QStringList out;
        for (const XlsxSheet& s : sheets_) out << s.name;
        return out;
    }
    const QList<XlsxSheet>& sheets() const { return sheets_; }
    // The first sheet of that name wins; an unknown name gives a sheet with no name and no cells.
    XlsxSheet sheet(const QString& name) const {
        for (const XlsxSheet& s : sheets_)
            if (s.name == name) return s;
        return {};
    }

private:
    // One cell format with its font, fill and number format ids already resolved, so cells just
    // copy it.
    struct Style {
        bool bold = false;
        QString colour;
        QString fill;
        QString format;
        QString align;
    };

    void readStrings() {
        QXmlStreamReader x(parts_.value(QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
                // A string with mixed formatting is split into several runs, so the pieces are
                // joined: "Jo" and "b" give "Job".
                current += x.readElementText();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                // Empty strings are added too, since skipping one would shift the index of every
                // later string.
                strings_ << current;
                inSi = false;
            }
        }
    }

    // Works in a single pass, so it relies on number formats, fonts and fills standing before
    // cellXfs in the part, as the format orders them.
    void readStyles() {
        QXmlStreamReader x(parts_.value(QStringLiteral("xl/styles.xml")));
        // The built-in formats a writer may refer to by number alone.
        QHash<int, QString> formats{{0, QStringLiteral("General")},  {1, QStringLiteral("0")},
                                    {2, QStringLiteral("0.00")},     {3, QStringLiteral("#,##0")},
                                    {4, QStringLiteral("#,##0.00")}, {9, QStringLiteral("0%")},
                                    {10, QStringLiteral("0.00%")}};
        struct Font {
            bool bold = false;
            QString colour;
        };
        QList<Font> fonts;
        QStringList fills;
        // The list opened last. It keeps the xf entries of cellStyleXfs out of styles_, where they
        // would shift the indexes that cells use.
        QString section;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement()) continue;
            const auto n = x.name();
            const auto a = x.attributes();
            if (n == QLatin1String("numFmt")) {
                formats.insert(a.value("numFmtId").toInt(), a.value("formatCode").toString());
            } else if (n == QLatin1String("fonts") || n == QLatin1String("fills") || n == QLatin1String("cellXfs") ||
                       n == QLatin1String("cellStyleXfs") || n == QLatin1String("borders")) {
                section = n.toString();
            } else if (section == QLatin1String("fonts") && n == QLatin1String("font")) {
                // Added before its children are seen, so a plain font still takes up its fontId
                // position.
                fonts.append(Font());
            } else if (section == QLatin1String("fonts") && n == QLatin1String("b")) {
                fonts.last().bold = true;
            } else if (section == QLatin1String("fonts") && n == QLatin1String("color") && !fonts.isEmpty()) {
                fonts.last().colour = a.value("rgb").toString();
            } else if (section == QLatin1String("fills") && n == QLatin1String("fill")) {
                // A fill without a foreground colour keeps this empty text and its place in the
                // list.
                fills.append(QString());
            } else if (section == QLatin1String("fills") && n == QLatin1String("fgColor") && !fills.isEmpty()) {
                fills.last() = a.value("rgb").toString();
            } else if (section == QLatin1String("cellXfs") && n == QLatin1String("xf")) {
                Style s;
                // An id out of range gives a default font, and a missing attribute reads as 0, the
                // first font.
                const Font font = fonts.value(a.value("fontId").toInt());
                s.bold = font.bold;
                s.colour = font.colour;
                s.fill = fills.value(a.value("fillId").toInt());
                s.format = formats.value(a.value("numFmtId").toInt(), QStringLiteral("General"));
                styles_.append(s);
            } else if (section == QLatin1String("cellXfs") && n == QLatin1String("alignment") && !styles_.isEmpty()) {
                // The alignment is a child of its xf, which was appended when it opened, so the
                // last style is the one it belongs to.
                styles_.last().align = a.value("horizontal").toString();
            }
        }
    }

    // Sheets keep the workbook's order. Each is found in two hops: r:id "rId1" leads to the target
    // "worksheets/sheet1.xml", which is the part "xl/worksheets/sheet1.xml".
    void readSheets() {
        QHash<QString, QString> targets;  // relation id -> part
        QXmlStreamReader rels(parts_.value(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!rels.atEnd()) {
            rels.readNext();
            if (rels.isStartElement() && rels.name() == QLatin1String("Relationship"))
                targets.insert(rels.attributes().value("Id").toString(),
                               QStringLiteral("xl/") + rels.attributes().value("Target").toString());
        }
        QXmlStreamReader x(parts_.value(QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement() || x.name() != QLatin1String("sheet")) continue;
            XlsxSheet sheet;
            sheet.name = x.attributes().value("name").toString();
            // An id that resolves to no part yields empty bytes, so the sheet is still listed,
            // without cells.
            readCells(parts_.value(targets.value(x.attributes().value("r:id").toString())), sheet);
            sheets_.append(sheet);
        }
    }

    // Builds a cell between its start and end tags. With r="B2", s="3", t="s" and a value of 5, B2
    // gets strings_[5] and the look of styles_[3].
    void readCells(const QByteArray& xml, XlsxSheet& sheet) {
        QXmlStreamReader x(xml);
        QString ref, type;
        XlsxCell cell;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("c")) {
                ref = x.attributes().value("r").toString();
                type = x.attributes().value("t").toString();
                const Style s = styles_.value(x.attributes().value("s").toInt());
                // Starts afresh, or a cell without a value would keep the text of the one before.
                cell = XlsxCell{};
                cell.bold = s.bold;
                cell.fontColour = s.colour;
                cell.fill = s.fill;
                cell.numberFormat = s.format;
                cell.align = s.align;
            } else if (x.isStartElement() && x.name() == QLatin1String("v")) {
                const QString v = x.readElementText();
                if (type == QLatin1String("s")) {
                    cell.text = strings_.value(v.toInt());
                } else {
                    cell.text = v;
                    cell.number = v.toDouble();
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
                // Stored at the end tag, so a cell with a style but no value is present as well; a
                // repeated reference replaces the earlier cell.
                sheet.cells.insert(ref, cell);
            }
        }
    }

    QByteArray bytes_;
    QHash<QString, QByteArray> parts_;
    QStringList strings_;
    // In cellXfs order, indexed by a cell's s attribute.
    QList<Style> styles_;
    QList<XlsxSheet> sheets_;
    bool ok_ = false;
};

}  // namespace qw::test
