#pragma once
// The export workbooks: named sheets of text cells (numbers written as text too), a styled
// header row, every second data row banded, column widths. Rows are written in order and
// flushed as they go, so a sheet of 100 000 rows needs little memory.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace qw {

// The export palette (RGB as the format stores it): the same file whatever the screen's theme.
namespace ExportColours {
constexpr uint32_t headerFill = 0x2563EB;
constexpr uint32_t headerText = 0xFFFFFF;
constexpr uint32_t band = 0xF1F5F9;
}  // namespace ExportColours

class TextWorkbook {
public:
    // Throws when the writer cannot start.
    TextWorkbook();
    ~TextWorkbook();
    TextWorkbook(const TextWorkbook&) = delete;
    TextWorkbook& operator=(const TextWorkbook&) = delete;

    // Adds a sheet under a name the format takes (validSheetName; a repeat gets " (2)"); its index.
    int addSheet(const QString& name);
    void setWidths(int sheet, const QList<double>& widths);
    // Row 1: centred, bold, in the colours given.
    void writeHeaderRow(int sheet, const QStringList& titles, uint32_t fill = ExportColours::headerFill,
                        uint32_t text = ExportColours::headerText);
    // Zero-based `row` (0 is the header row); with a fill, every cell of the row has it.
    void writeDataRow(int sheet, int row, const QStringList& texts, std::optional<uint32_t> fill = std::nullopt);
    // Data row `dataIndex` (from 0) at sheet row dataIndex + 2, banded when odd.
    void writeBandedRow(int sheet, int dataIndex, const QStringList& texts);
    // The file's bytes; empty when the writer failed. The workbook is finished afterwards.
    QByteArray encode();

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace qw
