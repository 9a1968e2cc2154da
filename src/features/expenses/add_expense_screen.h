#pragma once
// The expense form for a new expense or an edit: category, title, amount and
// vendor, date and time, the options (recurring with its frequency, tax
// deductible with its rate and the share it gives, stock purchase, the linked
// inbound order), notes, photos and PDFs. It fills itself from a stored
// expense, a receipt scan or an inbound order, and its save uploads the new
// files, asks whether a new expense is paid, writes the expense and its
// history, and takes back the files a failed save left without a record.
#include "core/quick_form_memory.h"
#include "features/expenses/expense_form.h"
#include "features/expenses/expense_repo.h"
#include "features/forms/category_tile_grid.h"
#include "features/framework/form_file_strip.h"
#include "features/framework/record_form_screen.h"
#include "features/onboarding/tour_runner.h"
#include "features/records/expense.h"
#include "ui/display/app_scaffold.h"
#include "ui/sheets/info_sheet.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QStackedLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppSwitch;
class AppText;
class AttachmentPickerBar;
class EditFormRecordGuard;
class FilePicker;
class FormSaveAction;
class FormTextField;
class OptionChip;
class RecordForm;
class RecordFormLoader;
class ScreenLifecycle;
class SettingFeed;
class TappableSurface;

struct ExpenseFormDeps {
    ExpenseRepo repo = ExpenseRepo::instance();
    // Closes the form's page.
    std::function<void()> close;
    // The desktop's file dialogs when unset.
    FilePicker* picker = nullptr;
    // The milliseconds of upload names; the clock when unset.
    std::function<qint64()> nowMs;
    // The local time the form starts at and dates are checked against; the clock when unset.
    std::function<Instant()> now;
    // The payment question of a new expense (its title and date text): paid, not paid or
    // dismissed; the confirm sheet when unset.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* form, QString title, QString dateText)> askPaid;
    // The question before a recurring expense dated in the past; the confirm sheet when unset.
    std::function<QCoro::Task<bool>(QWidget* form)> confirmPastDate;
    // The explanation sheets; the shared info sheet when unset.
    std::function<void(QWidget* form, InfoSheetKind kind)> showInfo;
    // The linked inbound order's page; without it the card shows but does not open it.
    std::function<void(QString orderId)> openInboundOrder;
    // The add tour's start check and runner; the tour settings and the tour overlay when unset.
    ScreenTourDeps tour;
};

// The add tour's steps after its intro, in order.
QList<TourStepRow> expenseAddTourRows();

// A card with an icon, a title over a caption and a switch; a tap anywhere flips it.
class ExpenseOptionCard : public QWidget {
    Q_OBJECT
public:
    ExpenseOptionCard(const QString& icon, const QString& title, const QString& caption, std::function<void()> onTap,
                      QWidget* parent = nullptr);
    void setOn(bool on);

private:
    std::function<void()> onTap_;
    TappableSurface* surface_;
    AppSwitch* switch_;
};

class ExpenseFormState : public RecordFormState {
    Q_OBJECT
public:
    // A router lets an edit follow its expense's deletion elsewhere.
    ExpenseFormState(ExpenseFormArgs args, ExpenseFormDeps deps, AppRouter* router = nullptr,
                     QWidget* parent = nullptr);
    ~ExpenseFormState() override;

    const std::optional<QString>& expenseId() const { return recordId_; }
    QString recordKey() const;

    QCoro::Task<void> loadExpense();
    QCoro::Task<void> save();
    QCoro::Task<void> pickImages();
    QCoro::Task<void> pickPdfs();
    QCoro::Task<void> pickDate();
    QCoro::Task<void> pickTime();
    void selectCategory(const QString& category);
    void toggleRecurring();
    void selectFrequency(const QString& frequency);
    void toggleTaxDeductible();
    void toggleInventoryPurchase();
    void tapRate(double rate);
    void removeAttachment(VaultAttachmentStrip::Item item);
    void addAttachments(const QList<QByteArray>& photos, const QList<QByteArray>& pdfs);
    // The deleted-elsewhere guard kept the input: the form now adds a new expense.
    int switchToAddMode();
    void openAttachment(VaultAttachmentStrip::Item item);

    // What the form holds now.
    QString category() const { return category_; }
    QDate date() const { return date_; }
    QTime time() const { return time_; }
    bool recurring() const { return recurring_; }
    QString frequency() const { return frequency_; }
    bool taxDeductible() const { return taxDeductible_; }
    bool excludeFromReports() const { return excludeFromReports_; }
    const std::optional<QString>& linkedOrderId() const { return linkedOrderId_; }
    bool dateEditable() const;
    double deductibleAmount() const;
    const std::optional<Expense>& baseline() const { return baseline_; }
    QList<double> taxRates() const { return rates_; }

    // The form's parts (null while an edit's expense loads).
    VaultCategoryGrid* categoryGrid() const { return grid_; }
    FormTextField* titleField() const { return title_; }
    FormTextField* amountField() const { return amount_; }
    FormTextField* vendorField() const { return vendor_; }
    FormTextField* descriptionField() const { return description_; }
    FormTextField* percentField() const { return percent_; }
    FormTextField* customCategoryField() const { return custom_; }
    ExpenseOptionCard* recurringCard() const { return recurringCard_; }
    ExpenseOptionCard* taxCard() const { return taxCard_; }
    ExpenseOptionCard* inventoryCard() const { return inventoryCard_; }
    QWidget* linkedOrderCard() const { return linkedCard_; }
    QList<OptionChip*> frequencyChips() const { return frequencyChips_; }
    QList<OptionChip*> rateChips() const { return rateChips_; }
    AppText* previewRate() const { return previewRate_; }
    AppText* previewAmount() const { return previewAmount_; }
    TappableSurface* dateRow() const { return dateRow_; }
    TappableSurface* timeRow() const { return timeRow_; }
    AttachmentPickerBar* pickerBar() const { return pickerBar_; }
    VaultAttachmentStrip* attachmentStrip() const { return strip_; }
    QScrollArea* scroll() const { return scroll_; }

signals:
    // Edit mode ended (the expense was kept as a new one).
    void modeChanged(bool edit);

private:
    void buildForm();
    void fill(const Expense& expense);
    void applyPrefill(const ExpenseFormPrefill& prefill);
    void refreshStrip();
    void refreshOptions();
    void refreshDateRows();
    void refreshPreview();
    void rebuildRateChips();
    void closeForm();
    void maybeStartTour();
    void armGuard(QWidget* page) override;
    void showInfo(InfoSheetKind kind);
    QCoro::Task<void> openExistingPdf(QString address, int index);
    QCoro::Task<void> openNewPdf(int index);
    QCoro::Task<void> takeBack(QStringList uploads, bool keepNamed);
    FilePicker& picker() const;
    qint64 nowMs() const;
    Instant now() const;

    ExpenseFormDeps deps_;
    ScreenTour tour_;
    bool titleInvalid_ = false;
    bool amountInvalid_ = false;
    QString category_ = QStringLiteral("expenses.cat_food");
    QDate date_;
    QTime time_;
    bool recurring_ = false;
    QString frequency_ = QStringLiteral("monthly");
    bool taxDeductible_ = false;
    bool excludeFromReports_ = false;
    // The add tour explains the inventory-purchase switch, so its card shows while the tour runs.
    bool tourShowsInventoryCard_ = false;
    std::optional<QString> linkedOrderId_;
    std::optional<QString> inboundOrderId_;
    int initialPhotos_ = 0;
    int initialPdfs_ = 0;
    std::optional<Expense> baseline_;
    std::optional<Expense> loaded_;
    DeductibleAmount explicitDeductible_;
    QList<double> rates_;
    std::optional<ExpenseFormPrefill> pendingPrefill_;

    std::unique_ptr<SettingFeed> ratesFeed_;
    VaultCategoryGrid* grid_ = nullptr;
    FormTextField* custom_ = nullptr;
    FormTextField* title_ = nullptr;
    FormTextField* amount_ = nullptr;
    FormTextField* vendor_ = nullptr;
    FormTextField* description_ = nullptr;
    FormTextField* percent_ = nullptr;
    TappableSurface* dateRow_ = nullptr;
    TappableSurface* timeRow_ = nullptr;
    AppText* dateValue_ = nullptr;
    AppText* timeValue_ = nullptr;
    QWidget* dateChevron_ = nullptr;
    QWidget* timeChevron_ = nullptr;
    ExpenseOptionCard* recurringCard_ = nullptr;
    QWidget* frequencyRow_ = nullptr;
    QList<OptionChip*> frequencyChips_;
    ExpenseOptionCard* taxCard_ = nullptr;
    QWidget* taxBox_ = nullptr;
    QWidget* rateRow_ = nullptr;
    QList<OptionChip*> rateChips_;
    AppText* previewRate_ = nullptr;
    AppText* previewAmount_ = nullptr;
    ExpenseOptionCard* inventoryCard_ = nullptr;
    QWidget* linkedCard_ = nullptr;
    AttachmentPickerBar* pickerBar_ = nullptr;
    VaultAttachmentStrip* strip_ = nullptr;
};

// The form's page: its title, the save action, the form.
class AddExpenseScreen : public AppScaffold {
    Q_OBJECT
public:
    AddExpenseScreen(ExpenseFormArgs args, ExpenseFormDeps deps, AppRouter* router = nullptr,
                     QWidget* parent = nullptr);
    ExpenseFormState* form() const { return form_; }
    FormSaveAction* saveAction() const { return saveAction_; }

    // Pushes the form on the router and completes when it closes.
    static QCoro::Task<void> open(AppRouter& router, ExpenseFormArgs args);

private:
    ExpenseFormState* form_;
    FormSaveAction* saveAction_;
};

}  // namespace qw
