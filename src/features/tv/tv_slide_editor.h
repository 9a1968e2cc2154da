#pragma once
// The page on which a slide of a TV display is made or changed: the form of its kind, its
// duration, its layout, alignment and accent, its image upload, and saving it as a slide or
// as a template. An edit is written against the row as stored now, so what another device
// changed meanwhile stays and a field both changed is put to the user.
#include "core/json.h"
#include "features/tv/tv_records.h"
#include "features/tv/tv_slide_form.h"
#include "sync/conflicts/tv_merge.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMetaType>
#include <QPointer>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class FormTextField;
class TvLayoutOptionsSection;
class TvRepo;
struct InvoiceSettings;

struct TvSlideEditorDeps {
    const TvRepo* repo = nullptr;  // TvRepo::instance() when unset
    // Closes the page with the saved slide, or without one; the router's pop when unset.
    std::function<void(std::optional<TvSlide>)> close;
    // The stock pick list (items without stock allowed): the picked item's map, or none.
    std::function<QCoro::Task<std::optional<Json>>(QWidget* context)> pickStock;
    // The date picker with its time row; showAppDatePicker when unset.
    std::function<QCoro::Task<std::optional<QDateTime>>(QWidget* context, QDateTime first, QDateTime initial,
                                                        QDateTime last)>
        pickDate;
    std::function<InvoiceSettings()> invoiceSettings;  // the settings service when unset
    std::function<QString()> currencySymbol;           // the settings service when unset
};

class TvSlideEditor : public AppScaffold {
    Q_OBJECT
public:
    TvSlideEditor(QString displayId, std::optional<TvSlide> slide, std::optional<TvSlideType> type, Json prefill,
                  TvSlideEditorDeps deps = {}, QWidget* parent = nullptr);
    ~TvSlideEditor() override;

    // Pushes the page; the new slide after an add, the opened slide after an edit, none otherwise.
    static QCoro::Task<std::optional<TvSlide>> open(AppRouter& router, QString displayId, std::optional<TvSlide> slide,
                                                    std::optional<TvSlideType> type, Json prefill,
                                                    TvSlideEditorDeps deps);

    void loadInitialValues();
    QCoro::Task<void> save();
    QCoro::Task<void> saveAsTemplate();
    QCoro::Task<bool> askConflictChoice(TvSlideMergeResult merge, Json local, Json remote, QString slideId);
    QCoro::Task<void> pickImage();
    QCoro::Task<void> pickProduct();
    QCoro::Task<void> addGridProduct();
    QCoro::Task<void> pickCampaignEndDate();
    void removeGridProduct(int index);
    static ConflictFieldSpec conflictFieldSpec(const QString& key) { return tvSlideFieldSpec(key); }

    void setSlideType(TvSlideType type);
    void setCampaignEndDate(std::optional<QDateTime> value);
    void setLayout(const QString& layout);
    void setTextAlign(const QString& align);
    void setAccentColor(const QString& accent);
    // Puts a text into one of the inputs, as typing would ("title", "subtitle", "price",
    // "image_url", "duration", "vehicle_make", "vehicle_model", "service_name", "qr_data").
    void setInput(const QString& name, const QString& text);

    const TvSlideFormValues& values() const { return values_; }
    bool saving() const { return saving_; }
    bool uploading() const { return uploading_; }
    bool isEditing() const { return slide_.has_value(); }
    QWidget* typeCard() const { return typeHost_; }
    TvLayoutOptionsSection* layoutSection() const { return layout_; }
    AppButton* saveButton() const { return saveButton_; }
    AppButton* uploadButton() const { return uploadButton_; }

private:
    bool isOpen() const;
    void finish(std::optional<TvSlide> result);
    void rebuildForm();
    void refreshButtons();
    void buildPage();
    QWidget* buildTypeForm();
    QWidget* field(const QString& name, const QString& labelKey, const QString& hintKey, const QString& icon,
                   int lines = 1);
    QWidget* commonFields(const char* titleHint, const char* subtitleHint, const char* priceLabel);
    QWidget* productSection();
    QWidget* gridSection();
    QWidget* campaignEndRow();
    QString& input(const QString& name);
    const TvRepo& repo() const;
    InvoiceSettings money() const;
    QString currency() const;

    QString displayId_;
    std::optional<TvSlide> slide_;
    std::optional<TvSlideType> type_;
    Json prefill_;
    TvSlideEditorDeps deps_;
    TvSlideFormValues values_;
    bool saving_ = false;
    bool uploading_ = false;
    bool closed_ = false;
    QVBoxLayout* typeLayout_ = nullptr;
    QWidget* typeHost_ = nullptr;
    QWidget* form_ = nullptr;
    FormTextField* duration_ = nullptr;
    TvLayoutOptionsSection* layout_ = nullptr;
    AppButton* saveButton_ = nullptr;
    AppButton* templateButton_ = nullptr;
    AppButton* uploadButton_ = nullptr;
};

}  // namespace qw

Q_DECLARE_METATYPE(qw::TvSlide)
