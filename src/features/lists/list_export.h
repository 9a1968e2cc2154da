#pragma once
// The bulk export of a list screen once its rows are read: the question with the number of
// rows, the progress dialog that cannot be dismissed, the export itself and its toast. A
// cancelled question writes nothing; a cancelled save shows nothing.
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace qw {

struct ListExportTexts {
    QString titleKey;    // the question's title
    QString confirmKey;  // its message, "{}" the number of rows
    QString confirmLabelKey;
    QString exportingKey;  // the progress dialog's text
    QString successKey;
};

using ListExportProgress = std::function<void(int done, int total)>;
// Asks about `count` rows; true to go on. The confirm sheet when unset.
using ListExportConfirm = std::function<QCoro::Task<bool>(QWidget* context, int count)>;
// Runs the export with its progress; true when the file was saved.
using ListExportRun = std::function<QCoro::Task<bool>(ListExportProgress progress)>;

// `alive` tells whether the screen may still be touched after a wait.
QCoro::Task<void> confirmAndRunListExport(QPointer<QWidget> screen, std::function<bool()> alive, int count,
                                          ListExportTexts texts, ListExportConfirm confirm, ListExportRun run);

}  // namespace qw
