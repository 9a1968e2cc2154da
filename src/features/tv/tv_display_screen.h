#pragma once
// One display's page: its language, code and theme, and the live list of its slides, which
// the user drags into order, switches on and off, deletes and adds to from the template sheet.
#include "features/tv/tv_display_start.h"
#include "features/tv/tv_management_screen.h"
#include "features/tv/tv_records.h"
#include "ui/display/app_scaffold.h"
#include "ui/style/palette.h"

#include <QHash>
#include <QPointer>
#include <memory>

class QVBoxLayout;

namespace qw {

class AppText;
class ScreenLifecycle;
class TvSlideTile;

// A built-in slide to start from.
struct TvSlidePreset {
    TvSlideType type;
    QString icon;
    ColorRole color;
    QString nameKey;
    QString title;  // translated
    qint64 durationSeconds;
    Json payload;
};
// The six presets in the sheet's order; `qrData` is the web address the QR preset holds.
std::vector<TvSlidePreset> tvSlidePresets(const QString& qrData);
// The editor's prefill of a preset: its payload with "duration".
Json presetPrefill(const TvSlidePreset& preset);
// The 28 languages of the dropdown with their native names.
QList<std::pair<QString, QString>> tvDisplayLanguages();

struct TvDisplayScreenDeps : TvScreenDeps {
    // The slide and theme editors (another part of the module); unset shows a notice.
    std::function<void(const QString& displayId, const std::optional<TvSlide>& slide, TvSlideType type, Json prefill)>
        openSlideEditor;
    // True after a saved theme: the display is read again.
    std::function<QCoro::Task<bool>(const QString& displayId, Json theme)> openThemeEditor;
    QString qrData = QStringLiteral("https://quillworth.app");
};

class TvDisplayScreen : public AppScaffold {
    Q_OBJECT
public:
    TvDisplayScreen(QString displayId, TvDisplayScreenDeps deps = {}, QWidget* parent = nullptr);
    ~TvDisplayScreen() override;

    // Reads the display; one that is gone leaves for the management screen.
    QCoro::Task<void> loadDisplay();
    QCoro::Task<void> reload();
    // Moves the slide at `from` to `to` (its final place) and saves the new order.
    QCoro::Task<void> onReorder(int from, int to);
    // Sets the slide to the opposite of its stored flag; true when the backend took it.
    QCoro::Task<bool> toggleSlide(TvSlide slide);
    QCoro::Task<void> confirmDeleteSlide(TvSlide slide);
    QCoro::Task<void> changeLanguage(QString language);
    QCoro::Task<void> showTemplateSheet();
    QCoro::Task<void> addSlideFromTemplate(TvSlideTemplate saved);
    // Asked over the open template sheet, which drops the template once it is deleted.
    QCoro::Task<void> confirmDeleteTemplate(TvSlideTemplate saved);
    void editSlide(const TvSlide& slide);
    void openPresetEditor(const TvSlidePreset& preset);
    void openThemeEditor();

    const std::vector<TvSlide>& slides() const { return slides_; }
    // The display as last read: by the start-up, or by a reload since.
    const std::optional<TvDisplay>& display() const { return start_->state().display; }
    bool loading() const { return start_->state().loading; }
    bool reordering() const { return start_->state().reordering; }
    TvSlideTile* tileFor(const QString& slideId) const { return tiles_.value(slideId); }
    int activeCount() const;

private:
    struct RepoSource;
    bool open() const;
    void redraw();
    void rebuild();
    void fillList();
    QWidget* buildCards();
    void dragTile(TvSlideTile* tile, QPoint globalPos);
    void editorMissing();

    QString displayId_;
    TvDisplayScreenDeps deps_;
    ScreenLifecycle* lifecycle_ = nullptr;
    std::unique_ptr<RepoSource> source_;
    std::unique_ptr<TvDisplayStart<TvDisplay, TvSlide>> start_;
    std::vector<TvSlide> slides_;
    QHash<QString, TvSlideTile*> tiles_;
    QWidget* page_ = nullptr;
    QVBoxLayout* pageLayout_ = nullptr;
    QWidget* content_ = nullptr;  // the spinner while loading
    QWidget* scroll_ = nullptr;
    QWidget* cardsHost_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    QWidget* cards_ = nullptr;
    AppText* count_ = nullptr;
    QWidget* listHost_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QWidget* placeholder_ = nullptr;
    int reorderGeneration_ = 0;
    QPointer<QWidget> templateSheet_;
    bool actionDone_ = false;
};

}  // namespace qw
