#pragma once
// The document settings screen ("/invoice-settings"): the business profile and every document
// setting over seven tabs of one form, saved in one write after the company name and the
// number series have been checked. Samples render the unsaved form; the global search opens
// it on a tab with a section or field to bring into view.
#include "core/invoice_settings.h"
#include "features/documents/document_inputs.h"
#include "features/framework/screen_tour.h"
#include "features/invoices/document_settings_loaders.h"
#include "features/invoices/settings/document_settings_form.h"
#include "features/invoices/settings/fiscal_notice_gate.h"
#include "ui/display/app_scaffold.h"
#include "ui/form_text_field.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;
class QScrollArea;

namespace qw {

class AppButton;
class AppText;
class InvoiceRepo;
class NoticeBanner;
class PdfPreviewScreen;
class TabController;
class TableWatch;

// How a text field of the screen is built.
struct DocumentFieldOptions {
    QString hint;
    QString section;  // a translation key; the field's anchor is section#label
    int lines = 1;
    FieldKeyboard keyboard = FieldKeyboard::text;
    // Gives the message key of a refusal.
    std::function<std::optional<QString>(const QString&)> validator;
    QString docHintKey;  // the document-language text of this key as placeholder
};

// The logo source sheet: "gallery" (an image file) or "url" (a web address); none when dismissed.
QCoro::Task<std::optional<QString>> chooseLogoSource(QWidget* context);

// A sample document's preview: no actions; a receipt on a roll-wide page at the receipt resolution.
PdfPreviewScreen* sampleDocumentPreview(QByteArray pdf, const Json& document);

struct InvoiceSettingsDeps {
    // The document repository (numbers in use, next numbers, the logo upload); the app's when null.
    InvoiceRepo* invoices = nullptr;
    // The next free number of a series (document type, series key); the repository's when unset.
    std::function<QCoro::Task<qint64>(QString documentType, std::optional<QString> seriesKey)> nextNumber;
    // Whether receipts are offered; the point of sale's rule when unset.
    std::function<bool()> receiptsEnabled;
    // The signed-in user; the session's when unset.
    std::function<std::optional<QString>()> userId;
    // One image file chosen by the user (name and bytes); the file picker when unset.
    std::function<QCoro::Task<std::optional<std::pair<QString, QByteArray>>>()> pickImage;
    // A one-field question: the sheet's title and message, the field's label, placeholder and
    // first text, and a small grey note under the field (none when empty); the text on confirm,
    // none otherwise. The confirm sheet when unset.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString title, QString message, QString label,
                                                      QString placeholder, QString text, QString note)>
        askText;
    // A yes/no question; the confirm sheet when unset.
    std::function<QCoro::Task<bool>(QWidget*, QString title, QString message)> confirm;
    // Shows a sample PDF (receipt: the narrow preview); the preview page when unset.
    std::function<QCoro::Task<void>(QWidget*, QByteArray pdf, bool receipt)> showSample;
    // Closes the screen; the router's pop when unset.
    std::function<void()> close;
    // Local date for the number previews and period prefixes.
    std::function<QDate()> today;
    // Whether the screen's tour may run now; isTourActive("settings_invoice") when unset.
    std::function<bool()> tourActive;
    // Runs the tour's steps; the window's tour runner when unset.
    std::function<void(QWidget* screen, QList<TourStep> steps, std::function<void(int)> showTab,
                       std::function<void()> ended)>
        runTour;
};

class InvoiceSettingsScreenState : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabCount = 7;
    static inline const QString kTourId = QStringLiteral("settings_invoice");

    InvoiceSettingsScreenState(int initialTab = 0, std::optional<QString> anchor = std::nullopt,
                               InvoiceSettingsDeps deps = {}, QWidget* parent = nullptr);
    ~InvoiceSettingsScreenState() override;

    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    bool uploading() const { return uploading_; }
    bool noticeAcknowledged() const { return noticeAcknowledged_; }
    bool tourStarted() const { return tourStarted_; }
    int currentTab() const;
    void setCurrentTab(int index);
    const InvoiceSettings& loadedSettings() const { return loaded_; }

    // The form: field texts by JSON key, plain values by JSON key.
    QString text(const QString& key) const { return form_.texts.value(key); }
    void setText(const QString& key, const QString& text);
    Json value(const QString& key) const;
    void setValue(const QString& key, Json value);
    const docsettings::DocumentSettingsForm& form() const { return form_; }
    // The field of a JSON key when its tab is built.
    FormTextField* field(const QString& key) const;
    QWidget* tabBar() const { return tabBar_; }
    // Takes the tab strip out of the state's column, for a frame that places it itself.
    QWidget* takeTabBar();
    // The fiscal notice; null while the tour runs.
    NoticeBanner* notice() const { return gate_ ? gate_->banner() : nullptr; }
    docsettings::MoneyPreview moneyPreview() const;

    QCoro::Task<void> saveSettings();
    QCoro::Task<std::optional<QString>> validateNextNumber(QString kind, QString format, qint64 next, QString prefix,
                                                           QString suffix);
    QCoro::Task<void> refreshNextNumbers();
    QCoro::Task<void> editHexColor(QString key);
    QCoro::Task<void> showLogoSourceSheet();
    QCoro::Task<void> pickAndUploadLogo();
    QCoro::Task<void> enterLogoUrl();
    QCoro::Task<void> editUnitLabel(UnitConfig unit);
    QCoro::Task<void> deleteUnit(UnitConfig unit);
    QCoro::Task<void> openSampleDocument(QString kind);
    // The settings the sample buttons render: the form with its next numbers as typed.
    InvoiceSettings sampleSettings() const;
    // The search anchor's target brought into view; false when there is none.
    bool focusField(const QString& anchor);
    void onActivated();
    void maybeStartTour();

signals:
    void loaded();
    void saved();

private:
    QCoro::Task<void> load();
    void buildTabs();
    void rebuildTab(int index);
    QWidget* buildTab(int index);
    QList<QWidget*> companyTab();
    QList<QWidget*> taxTab();
    QList<QWidget*> paymentTab();
    QList<QWidget*> numberingTab();
    QList<QWidget*> labelsTab();
    QList<QWidget*> unitsTab();
    QList<QWidget*> appearanceTab();

    // Builders.
    QWidget* section(const QString& icon, const QString& titleKey, const QList<QWidget*>& children);
    using FieldOptions = DocumentFieldOptions;
    FormTextField* textField(const QString& labelKey, const QString& key, const QString& icon,
                             FieldOptions options = {});
    QWidget* pair(QWidget* left, QWidget* right);
    QWidget* switchRow(const QString& titleKey, const QString& descKey, const QString& key,
                       const QString& section = {});
    // inPlace: nothing else on the tab follows the choice, so the chips change without a
    // rebuild and the choice fades from chip to chip.
    QWidget* chips(const QList<std::pair<QString, Json>>& options, const QString& key, bool inPlace = false);
    QWidget* colorRow(const QString& labelKey, const QString& key);
    QWidget* fontFamilyChips();
    QWidget* helpText(const QString& key);
    QWidget* infoBox(const QString& key);
    QWidget* logoCard();
    QWidget* paymentTermChips();
    QWidget* formatChoice(const QString& kind);
    QWidget* previewCard(const QString& kind);
    QWidget* numberFormatSection();
    QWidget* languageField();
    QWidget* unitRow(const UnitConfig& unit);
    QWidget* tabPage(QList<QWidget*> children, int index);
    void collectFieldLabel(const QString& label);
    void registerField(const QString& labelKey, const QString& section, QWidget* element);
    void updatePreviews();
    QCoro::Task<void> chooseDocumentLanguage();
    void loadScreenDocumentStrings(const QString& language);
    QString documentText(const QString& key) const;
    std::vector<UnitConfig> units() const;
    void setUnits(const std::vector<UnitConfig>& units);
    bool receiptsOn() const;
    void toast(void (*show)(QWidget*, const QString&), const QString& key);

    InvoiceSettingsDeps deps_;
    int initialTab_;
    std::optional<QString> anchor_;
    InvoiceSettings loaded_;
    docsettings::DocumentSettingsForm form_;
    std::optional<DocumentLabelResolver> resolver_;
    std::unique_ptr<NextNumberRefresher> refresher_;
    bool loading_ = true;
    bool saving_ = false;
    bool uploading_ = false;
    bool noticeAcknowledged_ = false;
    bool tourStarted_ = false;
    bool tourActive_ = false;
    int building_ = 0;
    QStringList pendingLabels_;
    TabController* tabs_;
    QWidget* tabBar_ = nullptr;
    QList<QWidget*> tabButtons_;
    QStackedWidget* stack_ = nullptr;
    FiscalNoticeGate* gate_ = nullptr;
    QList<QScrollArea*> pages_;
    QHash<int, QPointer<QWidget>> saveButtons_;
    QHash<QString, QPointer<FormTextField>> fields_;
    QHash<QString, QPointer<QWidget>> fieldAnchors_;
    QHash<QString, QPointer<QWidget>> sectionAnchors_;
    QHash<QString, QPointer<AppText>> previews_;
    QList<QPointer<AppText>> moneyTexts_;
    TableWatch* watch_ = nullptr;
};

// The screen with its title over the form.
class InvoiceSettingsScreen : public AppScaffold {
    Q_OBJECT
public:
    explicit InvoiceSettingsScreen(int initialTab = 0, std::optional<QString> anchor = std::nullopt,
                                   InvoiceSettingsDeps deps = {}, QWidget* parent = nullptr);
    InvoiceSettingsScreenState* state() const { return state_; }

private:
    InvoiceSettingsScreenState* state_;
};

}  // namespace qw
