#pragma once
// Reading an XLSX workbook a person chose: its sheets in workbook order, each as rows of cell
// texts (shared and inline strings as written, numbers as the file stores them). The file
// comes from outside, so the archive and its XML are read within fixed bounds.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace qw {

// The workbook cannot be read: not an archive, no workbook part, a bound passed, a DTD.
class XlsxReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct XlsxSheetData {
    QString name;
    // Row i is sheet row i + 1; a row holds its cells up to its last written one, so a cell
    // beyond a row's end reads as empty (cell()).
    QList<QStringList> rows;
    int width = 0;  // the widest row
    bool isEmpty() const { return width == 0; }
    QString cell(int row, int column) const {
        if (row < 0 || row >= rows.size()) return {};
        const QStringList& r = rows.at(row);
        return column >= 0 && column < r.size() ? r.at(column) : QString();
    }
};

struct XlsxWorkbookData {
    QList<XlsxSheetData> sheets;
    QStringList sheetNames() const;
    // The sheet of that exact name; null when none.
    const XlsxSheetData* sheet(const QString& name) const;
};

// Bounds of what one workbook may unpack to. A sheet of 100 000 stock rows with inline
// strings (the stock export's own) unpacks to about 100 MB.
constexpr qint64 kXlsxMaxPartBytes = 256LL * 1024 * 1024;
constexpr qint64 kXlsxMaxTotalBytes = 512LL * 1024 * 1024;
constexpr qint64 kXlsxMaxRatio = 100;

// Throws XlsxReadError.
XlsxWorkbookData openXlsxWorkbook(const QByteArray& bytes);

}  // namespace qw
