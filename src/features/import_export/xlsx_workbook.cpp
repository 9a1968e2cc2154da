/*
 * Turns the bytes of an xlsx archive into sheets of plain cell texts. The XML parts are unpacked
 * into a map by name, then three lookups are chained: the workbook part lists sheet names with
 * relation ids, the relations part turns an id into a part name, and that part holds the cells.
 * Shared strings are read before any sheet, because cells refer to them by position. Every
 * failure, whether from the archive, the XML or a cell's position, leaves as XlsxReadError, so a
 * caller gets a whole workbook or none.
 */
#include "features/import_export/xlsx_workbook.h"

#include "core/zip_archive.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace qw {

namespace {

constexpr int kMaxColumns = 16384;  // column XFD, the format's last
constexpr int kMaxRows = 1048576;   // the format's last row

// The one way out for a failed read; being noreturn, it lets callers go on without a return of
// their own.
[[noreturn]] void unreadable(const QString& why) { throw XlsxReadError(why.toStdString()); }

// Entity declarations could expand far beyond the bytes read; a workbook never needs them.
void refuseDtd(const QXmlStreamReader& x, const QString& part) {
    if (x.tokenType() == QXmlStreamReader::DTD) unreadable(QStringLiteral("a DTD in ") + part);
}

// The stream reader reports broken XML by ending its loop early, so each loop is followed by this
// check; without it a truncated part would pass as a short one.
void failOnError(const QXmlStreamReader& x, const QString& part) {
    if (x.hasError()) unreadable(part + QStringLiteral(": ") + x.errorString());
}

// "worksheets/sheet1.xml" or "/xl/worksheets/sheet1.xml" -> "xl/worksheets/sheet1.xml".
QString partPath(const QString& target) {
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    return QStringLiteral("xl/") + target;
}

QStringList readSharedStrings(const QByteArray& xml) {
    QStringList out;
    // A workbook without shared strings has no such part. The reader would report empty input as
    // an error, so it is answered here.
    if (xml.isEmpty()) return out;
    const QString part = QStringLiteral("xl/sharedStrings.xml");
    QXmlStreamReader x(xml);
    QString current;
    int depthInSi = 0;
    bool inPhonetic = false;
    while (!x.atEnd()) {
        x.readNext();
        refuseDtd(x, part);
        if (x.isStartElement()) {
            const auto n = x.name();
            if (n == QLatin1String("si")) {
                depthInSi = 1;
                current.clear();
            } else if (n == QLatin1String("rPh")) {
                // Phonetic guides repeat the text in another script; their "t" elements must not
                // be added to the string.
                inPhonetic = true;
            } else if (n == QLatin1String("t") && depthInSi && !inPhonetic) {
                // Rich text splits one string over several "t" elements, so they are joined: "Red
                // " and "box" give "Red box".
                current += x.readElementText();
            }
        } else if (x.isEndElement()) {
            const auto n = x.name();
            if (n == QLatin1String("si")) {
                // An empty string is added too, since cells refer to entries by index and a
                // skipped one would shift all that follow.
                out << current;
                depthInSi = 0;
            } else if (n == QLatin1String("rPh")) {
                inPhonetic = false;
            }
        }
    }
    failOnError(x, part);
    return out;
}

// "BC12" -> column 54 (0-based 54 = B*26 + C): the letters only.
int columnOfRef(QStringView ref) {
    int col = 0;
    int letters = 0;
    for (const QChar c : ref) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            col = col * 26 + (u - 'A' + 1);
        else if (u >= 'a' && u <= 'z')
            col = col * 26 + (u - 'a' + 1);
        else
            break;
        // No valid column has more than three letters, and stopping here also keeps the number
        // small. The last one, XFD, gives 24*676 + 6*26 + 4 = 16384, so index 16383.
        if (++letters > 3) return -1;
    }
    // Letters count from A = 1, hence the minus one; a reference without letters gives -1, which
    // put() refuses.
    return letters ? col - 1 : -1;
}

XlsxSheetData readSheet(const QString& name, const QString& part, const QByteArray& xml, const QStringList& strings) {
    XlsxSheetData sheet;
    sheet.name = name;
    QXmlStreamReader x(xml);
    int rowIndex = -1;   // 0-based row being read
    int nextColumn = 0;  // a cell without reference follows the previous one
    int column = 0;
    QString type;
    QString value;
    bool inInline = false;
    bool haveValue = false;
    // Stores one text, padding missing rows and cells on the way. The bounds are checked before
    // the padding, so a huge row number in the file cannot make the list grow without end.
    auto put = [&](int r, int c, const QString& text) {
        if (r < 0 || r >= kMaxRows || c < 0 || c >= kMaxColumns) unreadable(QStringLiteral("a cell outside the sheet"));
        if (text.isEmpty()) return;  // an empty cell is what a missing cell reads as
        while (sheet.rows.size() <= r) sheet.rows.append(QStringList());
        QStringList& row = sheet.rows[r];
        while (row.size() <= c) row.append(QString());
        row[c] = text;
        sheet.width = std::max(sheet.width, c + 1);
    };
    while (!x.atEnd()) {
        x.readNext();
        refuseDtd(x, part);
        if (x.isStartElement()) {
            const auto n = x.name();
            if (n == QLatin1String("row")) {
                bool ok = false;
                const int r = x.attributes().value(QLatin1String("r")).toInt(&ok);
                // The file counts rows from 1, and a row without a number follows the one before:
                // after r="5" (index 4) the next is index 5.
                rowIndex = ok ? r - 1 : rowIndex + 1;
                nextColumn = 0;
            } else if (n == QLatin1String("c")) {
                const QStringView ref = x.attributes().value(QLatin1String("r"));
                // After a cell at C2 (column 2), a cell without a reference goes to column 3. Only
                // the letters are used; the row comes from the enclosing row element.
                const int c = ref.isEmpty() ? nextColumn : columnOfRef(ref);
                column = c;
                nextColumn = c + 1;
                type = x.attributes().value(QLatin1String("t")).toString();
                value.clear();
                // Cleared for each cell, so that one with formatting but no value does not store
                // the text of the cell before it.
                haveValue = false;
                if (rowIndex < 0) rowIndex = 0;
            } else if (n == QLatin1String("v")) {
                value = x.readElementText();
                haveValue = true;
            } else if (n == QLatin1String("is")) {
                inInline = true;
                value.clear();
            } else if (n == QLatin1String("t") && inInline) {
                // Inline text can be split into runs as well, so the pieces are joined.
                value += x.readElementText();
                haveValue = true;
            }
        } else if (x.isEndElement()) {
            const auto n = x.name();
            if (n == QLatin1String("is")) {
                inInline = false;
            } else if (n == QLatin1String("c") && haveValue) {
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const int i = value.trimmed().toInt(&ok);
                    // The value is an index into the shared strings. One that is not a number or
                    // lies outside the list reads as an empty cell instead of failing the file.
                    put(rowIndex, column, ok ? strings.value(i) : QString());
                } else {
                    // Other types keep the stored text, so a date held as a number arrives as that
                    // number, and a formula cell gives its saved result.
                    put(rowIndex, column, value);
                }
            }
        }
    }
    failOnError(x, part);
    return sheet;
}

}  // namespace

QStringList XlsxWorkbookData::sheetNames() const {
    QStringList out;
    for (const XlsxSheetData& s : sheets) out << s.name;
    return out;
}

// Letter case counts. The pointer leads into this object's list, so it holds only while the
// workbook lives and its sheets are unchanged.
const XlsxSheetData* XlsxWorkbookData::sheet(const QString& name) const {
    for (const XlsxSheetData& s : sheets)
        if (s.name == name) return &s;
    return nullptr;
}

XlsxWorkbookData openXlsxWorkbook(const QByteArray& bytes) {
    // minizip reads from a file.
    QTemporaryDir dir;
    if (!dir.isValid()) unreadable(QStringLiteral("no temporary folder"));
    QFile file(dir.filePath(QStringLiteral("book.xlsx")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        unreadable(QStringLiteral("not written"));
    // Closing flushes the bytes to disk before the archive is opened again by name.
    file.close();

    QHash<QString, QByteArray> parts;
    try {
        const ZipReadLimits limits{kXlsxMaxPartBytes, kXlsxMaxTotalBytes, kXlsxMaxRatio};
        // Only the XML parts are unpacked: pictures and the like stay in the archive.
        const auto wanted = [](const QString& name) {
            return name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ||
                   name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
        };
        for (ZipEntry& e : readZipArchive(file.fileName(), limits, wanted)) parts.insert(e.name, std::move(e.bytes));
    } catch (const std::exception& e) {
        // Whatever the archive reader throws, a passed limit included, becomes the one error type
        // callers expect.
        unreadable(QString::fromUtf8(e.what()));
    }
    const QString workbookPart = QStringLiteral("xl/workbook.xml");
    if (!parts.contains(workbookPart)) unreadable(QStringLiteral("no workbook part"));

    QHash<QString, QString> targets;  // relation id -> part
    {
        const QString relsPart = QStringLiteral("xl/_rels/workbook.xml.rels");
        // A missing relations part gives empty input here, which failOnError turns into a failed
        // read.
        QXmlStreamReader rels(parts.value(relsPart));
        while (!rels.atEnd()) {
            rels.readNext();
            refuseDtd(rels, relsPart);
            if (rels.isStartElement() && rels.name() == QLatin1String("Relationship"))
                targets.insert(rels.attributes().value(QLatin1String("Id")).toString(),
                               partPath(rels.attributes().value(QLatin1String("Target")).toString()));
        }
        failOnError(rels, relsPart);
    }
    const QStringList strings = readSharedStrings(parts.value(QStringLiteral("xl/sharedStrings.xml")));

    XlsxWorkbookData book;
    QXmlStreamReader x(parts.value(workbookPart));
    while (!x.atEnd()) {
        x.readNext();
        refuseDtd(x, workbookPart);
        if (!x.isStartElement() || x.name() != QLatin1String("sheet")) continue;
        const QString name = x.attributes().value(QLatin1String("name")).toString();
        QString relation;
        // Attributes are matched by local name, so the prefix bound to the relations namespace
        // does not matter, and "sheetId" is not mistaken for it.
        for (const QXmlStreamAttribute& a : x.attributes())
            if (a.name() == QLatin1String("id")) relation = a.value().toString();  // r:id
        const QString part = targets.value(relation);
        // For example "rId1" leads to "worksheets/sheet1.xml" and so to
        // "xl/worksheets/sheet1.xml". An unknown id gives empty input, which readSheet refuses as
        // broken XML.
        book.sheets << readSheet(name, part, parts.value(part), strings);
    }
    failOnError(x, workbookPart);
    return book;
}

}  // namespace qw
