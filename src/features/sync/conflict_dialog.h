#pragma once
// The sheet that puts one kept conflict to the user: what changed on this
// device and on the other one, field by field, and (when something can still
// be kept) the choice between the two versions.
#include "sync/conflicts/conflict_detection.h"
#include "sync/conflicts/conflict_sheet_content.h"
#include "sync/conflicts/sync_conflict.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QBoxLayout;
class QScrollArea;
class QToolButton;

namespace qw {

class AppButton;
class BottomSheet;

// Applies the user's choice (true: this device's version).
using ConflictAnswerAction = std::function<QCoro::Task<void>(bool useThisDevice)>;

// Opens the sheet over `screen` and finishes when it has closed (and, for an
// informational sheet, when the other device's version was taken). A failing
// answer closes the sheet and reaches the caller.
QCoro::Task<void> showSyncConflictDialog(SyncConflict conflict, QWidget* screen, std::vector<ConflictFieldDiff> diffs,
                                         ConflictAnswerAction onAnswer, int position, int count, bool partial = false);

// The sheet's subtitle: the record kind and, when known, the record's label.
QString conflictSheetSubtitle(const SyncConflict& conflict);
// The sheet content for the differences shown; `partial` when others were settled without asking.
ConflictSheetBody conflictDialogContent(const SyncConflict& conflict, const std::vector<ConflictFieldDiff>& diffs,
                                        int position, int count, bool partial);

// One differing field: its label, the two values and the secret toggle.
class ConflictFieldRowWidget : public QWidget {
    Q_OBJECT
public:
    explicit ConflictFieldRowWidget(const ConflictFieldDiff& diff, QWidget* parent = nullptr);
    bool revealed() const { return row_.revealed; }
    void setRevealed(bool revealed);
    bool sideBySide() const;
    QString thisDeviceText() const;
    QString otherDeviceText() const;
    QToolButton* revealButton() const { return reveal_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void placeCards(int width);
    ConflictFieldRow row_;
    QBoxLayout* cards_ = nullptr;
    QLabel* thisValue_ = nullptr;
    QLabel* otherValue_ = nullptr;
    QToolButton* reveal_ = nullptr;
};

// The whole sheet: header, the scrolling body and, for a decision, the two buttons.
class ConflictSheetView : public QWidget {
    Q_OBJECT
public:
    ConflictSheetView(const ConflictSheetBody& content, QString subtitle, std::function<void(bool)> choose,
                      QWidget* parent = nullptr);

    const ConflictSheetBody& content() const { return content_; }
    // Shows the buttons for a choice (none: both enabled).
    void setChoice(std::optional<bool> choice);
    AppButton* useThisButton() const { return useThis_; }
    AppButton* useOtherButton() const { return useOther_; }
    QList<ConflictFieldRowWidget*> rows() const;
    QString bodyText() const;
    QString counterText() const;
    bool showsLockNote() const { return lockNote_ != nullptr; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    ConflictSheetBody content_;
    std::function<void(bool)> choose_;
    QWidget* header_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* inner_ = nullptr;
    QWidget* footer_ = nullptr;
    QLabel* body_ = nullptr;
    QLabel* counter_ = nullptr;
    QWidget* lockNote_ = nullptr;
    AppButton* useThis_ = nullptr;
    AppButton* useOther_ = nullptr;
};

}  // namespace qw
