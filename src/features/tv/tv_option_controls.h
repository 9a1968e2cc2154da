#pragma once
// The small choices of the slide and theme editors: an option chip, a colour swatch, a
// thumbnail of an image URL, and the slide's layout, alignment and accent section.
#include "features/tv/tv_pieces.h"
#include "features/tv/tv_slide_form.h"
#include "sync/conflicts/conflict_detection.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace qw {

class AppText;
class FormTextField;
class IconView;

// A rounded box with an icon and a label; selected ones are tinted and edged in blue.
class TvOptionChip : public TintedBox {
    Q_OBJECT
public:
    TvOptionChip(const QString& label, const QString& icon, bool selected, std::function<void()> onTap,
                 QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void refresh();
    bool selected_;
    std::function<void()> onTap_;
    IconView* icon_;
    AppText* label_;
    QString text_;
};

// A colour circle over its label; without a colour a sparkle on the surface colour.
class TvColorSwatch : public QWidget {
    Q_OBJECT
public:
    TvColorSwatch(std::optional<QColor> color, const QString& label, bool selected, std::function<void()> onTap,
                  QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    void tap();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    std::optional<QColor> color_;
    QString label_;
    bool selected_;
    std::function<void()> onTap_;
};

// An image URL drawn as a square thumbnail (cover or fit), an icon while it loads or when it
// does not; loaded images are kept for the run.
class TvUrlThumb : public QWidget {
    Q_OBJECT
public:
    TvUrlThumb(const QString& url, int side, bool cover, QWidget* parent = nullptr);
    bool loaded() const { return !image_.isNull(); }
    bool failed() const { return failed_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> load();
    QString url_;
    bool cover_;
    QImage image_;
    bool failed_ = false;
};

// The slide's layout, text alignment and accent colour. It keeps no values: the editor gives
// them and stores what the callbacks report.
class TvLayoutOptionsSection : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString&)> layout;
        std::function<void(const QString&)> alignment;
        std::function<void(const QString&)> accent;
    };
    explicit TvLayoutOptionsSection(Callbacks callbacks, QWidget* parent = nullptr);
    // Redraws the choices; the custom colour input keeps what was typed.
    void setValues(TvSlideType type, const QString& layout, const QString& alignment, const QString& accent);

    static std::vector<TvLayoutChoice> layoutsForType(TvSlideType type) { return tvLayoutsForType(type); }
    QList<TvOptionChip*> layoutChips() const { return layoutChips_; }
    QList<TvOptionChip*> alignmentChips() const { return alignChips_; }
    QList<TvColorSwatch*> swatches() const { return swatches_; }
    FormTextField* customInput() const { return custom_; }

private:
    void customTyped(const QString& text);
    Callbacks callbacks_;
    QWidget* layoutsHost_;
    QWidget* alignHost_;
    QWidget* swatchHost_;
    QList<TvOptionChip*> layoutChips_;
    QList<TvOptionChip*> alignChips_;
    QList<TvColorSwatch*> swatches_;
    FormTextField* custom_;
};

// Puts one TV record's conflicting fields to the user (conflict 1 of 1) and gives true when
// this device's values are kept.
struct TvConflictRow {
    ConflictFieldSpec field;
    Json local;
    Json remote;
};
QCoro::Task<bool> askTvConflict(QWidget* page, QString table, QString recordId, Json local, Json remote,
                                std::vector<TvConflictRow> rows);
// The value under `key` of a map; null when it is missing or the value is no map.
Json tvValueAt(const Json& map, const std::string& key);

// A card of the editors: rounded surface with padding, holding a column.
QWidget* tvEditorCard(QVBoxLayout** column);
// A card header: an icon in a colour and a title.
QWidget* tvEditorCardHeader(const QString& icon, const QString& title, const ColorRole& color);

}  // namespace qw
