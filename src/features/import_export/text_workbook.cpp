/*
 * Writes an xlsx file through libxlsxwriter into a temporary folder and hands its bytes back.
 * Callers add sheets and address them by the index addSheet returned. The writer runs in
 * constant-memory mode, so a sheet's rows must come in ascending order, the header row first.
 * Formats are made once per colour choice, kept in the shared state and reused by the sheets.
 * encode() closes the book, and after it no sheet or row may be added.
 */
#include "features/import_export/text_workbook.h"

#include "features/import_export/header_aliases.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <stdexcept>
#include <vector>
#include <xlsxwriter.h>

namespace qw {

struct TextWorkbook::State {
    QTemporaryDir dir;
    QString path;
    QByteArray tmp;
    lxw_workbook* book = nullptr;
    std::vector<lxw_worksheet*> sheets;
    // Lower-cased names in use, because a workbook may not hold two sheets whose names differ in
    // letter case alone.
    QSet<QString> taken;
    QHash<quint64, lxw_format*> headers;
    QHash<quint32, lxw_format*> fills;
    lxw_format* plain = nullptr;
};

namespace {

// The look a blank workbook of a spreadsheet program gives every cell (Arial 10 pt, black);
// libxlsxwriter's own default (Calibri 11) cannot be replaced, so each written cell carries it.
constexpr const char* kCellFont = "Arial";
constexpr double kCellFontSize = 10;
constexpr double kDefaultRowHeight = 15.75;
// The writer cannot change a sheet's default column width, so the columns past the table get it.
constexpr double kDefaultColumnWidth = 14.43;

lxw_format* cellFormat(lxw_workbook* book) {
    lxw_format* f = workbook_add_format(book);
    format_set_font_name(f, kCellFont);
    format_set_font_size(f, kCellFontSize);
    format_set_font_color(f, LXW_COLOR_BLACK);
    return f;
}

}  // namespace

TextWorkbook::TextWorkbook() : s_(std::make_unique<State>()) {
    if (!s_->dir.isValid()) throw std::runtime_error("Excel file could not be generated");
    s_->path = s_->dir.filePath(QStringLiteral("export.xlsx"));
    s_->tmp = QFile::encodeName(s_->dir.path());
    lxw_workbook_options options{};
    // A row is flushed to a temporary file once a later one is begun, so a cell sent to an earlier
    // row would be lost.
    options.constant_memory = LXW_TRUE;
    // The option is a bare pointer, so the encoded path is kept in the state rather than in a
    // temporary that would die at once.
    options.tmpdir = s_->tmp.data();
    options.use_zip64 = LXW_TRUE;
    s_->book = workbook_new_opt(QFile::encodeName(s_->path).constData(), &options);
    if (!s_->book) throw std::runtime_error("Excel file could not be generated");
}

TextWorkbook::~TextWorkbook() {
    // Closing is what frees the book, so this covers an object dropped before encode(); encode()
    // clears the pointer to prevent a second close.
    if (s_->book) workbook_close(s_->book);
}

int TextWorkbook::addSheet(const QString& name) {
    QString clean = validSheetName(name).trimmed();
    if (clean.isEmpty()) clean = QStringLiteral("Sheet");
    QString unique = clean;
    for (int n = 2; s_->taken.contains(unique.toLower()); ++n) {
        // The suffix counts towards the format's limit of 31 characters: " (2)" takes 4, so at
        // most 27 of the name stay. "Stock" followed by "stock" gives "stock (2)".
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        unique = clean.left(31 - int(suffix.size())) + suffix;
    }
    s_->taken.insert(unique.toLower());
    lxw_worksheet* sheet = workbook_add_worksheet(s_->book, unique.toUtf8().constData());
    if (!sheet) throw std::runtime_error("the sheet " + unique.toStdString() + " could not be added");
    worksheet_set_default_row(sheet, kDefaultRowHeight, LXW_FALSE);
    s_->sheets.push_back(sheet);
    return int(s_->sheets.size()) - 1;
}

void TextWorkbook::setWidths(int sheet, const QList<double>& widths) {
    lxw_worksheet* s = s_->sheets.at(size_t(sheet));
    for (int c = 0; c < widths.size(); ++c) worksheet_set_column(s, lxw_col_t(c), lxw_col_t(c), widths.at(c), nullptr);
    // With 5 widths, columns 0 to 4 have their own and 5 to 16383 get the default.
    worksheet_set_column(s, lxw_col_t(widths.size()), LXW_COL_MAX - 1, kDefaultColumnWidth, nullptr);
}

void TextWorkbook::writeHeaderRow(int sheet, const QStringList& titles, uint32_t fill, uint32_t text) {
    // Fill in the high 32 bits, text colour in the low ones: 0x2563EB with 0xFFFFFF gives
    // 0x002563EB00FFFFFF, so each pair finds its own format.
    const quint64 key = (quint64(fill) << 32) | text;
    lxw_format* f = s_->headers.value(key);
    if (!f) {
        f = cellFormat(s_->book);
        format_set_align(f, LXW_ALIGN_CENTER);
        format_set_bold(f);
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, fill);
        format_set_font_color(f, text);
        s_->headers.insert(key, f);
    }
    lxw_worksheet* s = s_->sheets.at(size_t(sheet));
    for (int c = 0; c < titles.size(); ++c)
        worksheet_write_string(s, 0, lxw_col_t(c), titles.at(c).toUtf8().constData(), f);
}

void TextWorkbook::writeDataRow(int sheet, int row, const QStringList& texts, std::optional<uint32_t> fill) {
    if (!s_->plain) s_->plain = cellFormat(s_->book);
    lxw_format* f = s_->plain;
    if (fill) {
        f = s_->fills.value(*fill);
        if (!f) {
            f = cellFormat(s_->book);
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, *fill);
            s_->fills.insert(*fill, f);
        }
    }
    lxw_worksheet* s = s_->sheets.at(size_t(sheet));
    for (int c = 0; c < texts.size(); ++c) {
        const QString& t = texts.at(c);
        if (t.isEmpty()) {
            // An empty text is no cell; a banded one stays as a blank that carries the fill.
            if (fill) worksheet_write_blank(s, lxw_row_t(row), lxw_col_t(c), f);
        } else {
            worksheet_write_string(s, lxw_row_t(row), lxw_col_t(c), t.toUtf8().constData(), f);
        }
    }
}

void TextWorkbook::writeBandedRow(int sheet, int dataIndex, const QStringList& texts) {
    // Data row 0 lands on zero-based row 1, just below the header, without a band; data row 1
    // lands on row 2 with one.
    writeDataRow(sheet, dataIndex + 1, texts,
                 dataIndex % 2 == 1 ? std::optional<uint32_t>(ExportColours::band) : std::nullopt);
}

QByteArray TextWorkbook::encode() {
    if (!s_->book) return {};
    const lxw_error closed = workbook_close(s_->book);
    // workbook_close frees the book even when it fails, so the pointer is dropped before the
    // result is looked at. A second encode() then returns empty bytes.
    s_->book = nullptr;
    if (closed != LXW_NO_ERROR) return {};
    QFile file(s_->path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace qw
