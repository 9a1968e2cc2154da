#pragma once
// The question about a document number that two documents carry: which one
// keeps it; the other gets the next free number.
#include "features/sync/duplicate_job_sheet.h"
#include "sync/conflicts/conflict_sheet_content.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>

namespace qw {

class AppButton;
class InvoiceRepo;

// Runs the renumbering for the selection (true: this device's document keeps
// the number, so the other one is renumbered). True closes the sheet.
using RenumberApplyAction = std::function<QCoro::Task<bool>(bool selection)>;

// The sheet's content: the two documents as choice cards and the apply button.
class RenumberSheetView : public QWidget {
    Q_OBJECT
public:
    RenumberSheetView(RenumberSheetState state, QString clashingNumber, QWidget* parent = nullptr);

    // Called with the selection when the apply button is pressed.
    void setOnApply(std::function<void(bool selection)> onApply);
    // A pick while busy is ignored.
    void choose(bool thisDeviceKeeps);
    void setBusy(bool busy);
    const RenumberSheetState& state() const { return state_; }

    AppButton* applyButton() const { return apply_; }
    syncsheet::DocumentCard* card(bool thisDevice) const { return thisDevice ? thisCard_ : otherCard_; }
    bool sideBySideForTest() const;

private:
    void refresh();
    void fillCard(syncsheet::DocumentCard* card, bool thisDevice);

    RenumberSheetState state_;
    std::function<void(bool)> onApply_;
    syncsheet::CardRow* row_ = nullptr;
    syncsheet::DocumentCard* thisCard_ = nullptr;
    syncsheet::DocumentCard* otherCard_ = nullptr;
    AppButton* apply_ = nullptr;
};

// The sheet; finishes when it has closed.
QCoro::Task<void> showRenumberDialog(RenumberDocumentSummary thisDocument, RenumberDocumentSummary otherDocument,
                                     bool serverConfirmed, QWidget* screen, QString clashingNumber,
                                     QString proposedNumber, RenumberApplyAction apply);

// Plans the question for a stuck invoice and asks it (or shows the job's
// invoices when the job already has another one). True: ask again later.
QCoro::Task<bool> askRenumber(QWidget* screen, InvoiceRepo& repo, QString invoiceId);

}  // namespace qw
