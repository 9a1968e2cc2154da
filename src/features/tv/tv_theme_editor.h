#pragma once
// The page on which the theme of one TV display is set: five colours with presets, a typed
// value and a colour picker, the screen layout, the logo, three sizes and two switches. A
// save writes against the theme as stored now, so keys another device changed meanwhile
// stay and a key both changed is put to the user.
#include "core/json.h"
#include "features/tv/tv_theme.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class QSlider;
class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;
class AppSwitch;
class AppText;
class FormTextField;
class TvColorSwatch;
class TvOptionChip;
class TvRepo;
struct InvoiceSettings;

struct TvThemeEditorDeps {
    const TvRepo* repo = nullptr;  // TvRepo::instance() when unset
    // Closes the page: true after a save; the router's pop when unset.
    std::function<void(bool saved)> close;
    std::function<InvoiceSettings()> invoiceSettings;  // the settings service when unset
    std::function<QString()> timeFormat;               // the settings service when unset
    std::function<QString()> dateFormat;               // the settings service when unset
    // The logo as PNG (normaliseLogoImage in a background task when unset).
    std::function<QCoro::Task<QByteArray>(QByteArray bytes)> normaliseLogo;
};

class TvThemeEditor : public AppScaffold {
    Q_OBJECT
public:
    TvThemeEditor(QString displayId, Json theme, TvThemeEditorDeps deps = {}, QWidget* parent = nullptr);
    ~TvThemeEditor() override;

    // Pushes the page; true after a save, false when it was left.
    static QCoro::Task<bool> open(AppRouter& router, QString displayId, Json theme, TvThemeEditorDeps deps);

    void loadInitialValues();
    QCoro::Task<void> save();
    QCoro::Task<bool> askConflictChoice(PayloadMergeResult merge, Json newTheme, Json stored);
    QCoro::Task<void> pickAndUploadLogo();
    QCoro::Task<void> openColorPicker(int colour);
    // The back action: an uploaded logo that was never saved leaves storage.
    void leave();

    // Taps and typing as the page's controls do them (for the page and its checks).
    void choosePreset(int colour, const QString& value);
    void typeColor(int colour, const QString& text);
    void setLayoutValue(const QString& layout);
    void setSize(int which, double value);
    void clearLogo();

    const TvThemeValues& values() const { return values_; }
    QString colorText(int colour) const;
    bool saving() const { return saving_; }
    bool uploading() const { return uploading_; }
    FormTextField* colorInput(int colour) const { return inputs_.value(colour); }
    QList<TvColorSwatch*> presetSwatches(int colour) const { return swatches_.value(colour); }
    AppButton* saveButton() const { return saveButton_; }
    AppButton* uploadButton() const { return uploadButton_; }
    QWidget* logoRow() const { return logoRow_; }
    // Logo uploads of this page that no saved theme names yet.
    const QStringList& unsavedUploads() const { return unsaved_; }

private:
    bool isOpen() const { return !closed_; }
    void finish(bool saved);
    void buildPage();
    void refresh();
    void refreshLogo();
    QWidget* presetRow(int colour);
    QWidget* customColorRow(int colour);
    QWidget* layoutChip(const QString& labelKey, const QString& value);
    QWidget* sizeSlider(int which);
    const TvRepo& repo() const;

    QString displayId_;
    Json base_;
    TvThemeEditorDeps deps_;
    TvThemeValues values_;
    bool saving_ = false;
    bool uploading_ = false;
    bool closed_ = false;
    bool filling_ = false;
    QStringList unsaved_;
    QList<FormTextField*> inputs_;
    QList<QList<TvColorSwatch*>> swatches_;
    QList<QWidget*> squares_;
    QList<TvOptionChip*> layoutChips_;
    QWidget* logoRow_ = nullptr;
    QVBoxLayout* logoLayout_ = nullptr;
    AppButton* uploadButton_ = nullptr;
    AppButton* saveButton_ = nullptr;
};

}  // namespace qw
