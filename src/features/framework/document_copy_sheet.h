#pragma once
// The question which copy of an issued document to print: the archived one
// (its paid state as frozen in its snapshot) or the current one.
#include <QCoroTask>
#include <QWidget>
#include <optional>

namespace qw {

class PrintingOptionTile;

class DocumentCopySheet : public QWidget {
    Q_OBJECT
public:
    explicit DocumentCopySheet(QWidget* parent = nullptr);

    PrintingOptionTile* archiveTile() const { return archive_; }
    PrintingOptionTile* currentTile() const { return current_; }

private:
    PrintingOptionTile* archive_;
    PrintingOptionTile* current_;
};

// true: the archived copy; false: the current one; none when dismissed (print nothing).
QCoro::Task<std::optional<bool>> askArchivedOrCurrentCopy(QWidget* context);

}  // namespace qw
