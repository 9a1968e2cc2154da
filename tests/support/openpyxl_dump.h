#pragma once
// A workbook as openpyxl (Debian's python3-openpyxl, run by the system interpreter) reads it:
// per sheet in order its name, the column widths by letter, and per row the cells' texts,
// bold flags, font colours, names and sizes, fill colours and horizontal alignments, and
// the sheet's default row height. An independent reader, so
// a file our own reader takes but a spreadsheet program would not is caught.
#include "core/json.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>

namespace qw::test {

inline std::optional<Json> openpyxlDump(const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return std::nullopt;
    f.close();
    static const char* script = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
def rgb(c):
    return c.rgb if c is not None and isinstance(c.rgb, str) else ""
for ws in wb.worksheets:
    rows = []
    for row in ws.iter_rows():
        cells = []
        for c in row:
            fill = rgb(c.fill.fgColor) if c.fill is not None and c.fill.fill_type == "solid" else ""
            cells.append({"text": "" if c.value is None else c.value, "type": c.data_type,
                          "bold": bool(c.font.b), "colour": rgb(c.font.color), "fill": fill,
                          "align": c.alignment.horizontal or "", "font": c.font.name or "",
                          "size": float(c.font.sz or 0)})
        rows.append(cells)
    widths = {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}
    out.append({"name": ws.title, "rows": rows, "widths": widths,
                "row_height": float(ws.sheet_format.defaultRowHeight or 0)})
print(json.dumps(out))
)PY";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return std::nullopt;
    const QByteArray out = p.readAllStandardOutput();
    Json doc = Json::parse(out.constData(), out.constData() + out.size(), nullptr, false);
    if (doc.is_discarded()) return std::nullopt;
    return doc;
}

// The texts of a dumped sheet, row by row, trailing empty cells kept as openpyxl gives them.
inline QList<QStringList> dumpedTexts(const Json& sheet) {
    QList<QStringList> out;
    for (const Json& row : sheet["rows"]) {
        QStringList cells;
        for (const Json& c : row)
            cells << (c["text"].is_string() ? QString::fromStdString(c["text"].get<std::string>())
                                            : QString::fromStdString(c["text"].dump()));
        out << cells;
    }
    return out;
}

}  // namespace qw::test
