#pragma once
#include <QWidget>

#include "ui/amount_mask.h"
#include "ui/app_text_styles.h"
#include "ui/paint_util.h"

namespace qw {

class MarqueeText;

// The app's text element. Every money amount goes through it (or FittingText / MarqueeText) so
// that a hiding curtain above can mask it. One line scrolls as a marquee when it does not fit;
// more lines wrap, the last one ending in an ellipsis.
class AppText : public QWidget {
    Q_OBJECT
public:
    // maxLines 0: as many lines as the text needs.
    explicit AppText(const QString& text = {}, const TextStyle& style = AppTextStyles::bodyMedium(), int maxLines = 0,
                     QWidget* parent = nullptr);

    void setText(const QString& text);
    void setStyle(const TextStyle& style);
    void setMaxLines(int maxLines);
    void setAlignment(Qt::Alignment alignment);
    // Where wrapped lines may end; a control's label keeps its words whole.
    void setLineBreaks(LineBreaks breaks);
    // Without a line limit: one line ending in an ellipsis when too wide, instead of wrapping
    // (a limit of one line scrolls as a marquee instead).
    void setEllipsis(bool on);

    QString text() const { return text_; }
    const TextStyle& style() const { return style_; }
    // What is drawn: the text with its amounts masked while a curtain above hides them.
    QString shownText() const;
    int maxLines() const { return maxLines_; }
    LineBreaks lineBreaks() const { return breaks_; }
    // The lines drawn at a width (the marquee's one line stays whole).
    QStringList linesAt(int width) const;
    // The one-line form's marquee; null for more lines.
    MarqueeText* marquee() const { return marquee_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !marquee_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void remask();
    int shownLines() const { return ellipsis_ && maxLines_ == 0 ? 1 : maxLines_; }

    QString text_;
    QString masked_;
    TextStyle style_;
    int maxLines_ = 0;
    LineBreaks breaks_ = LineBreaks::anywhere;
    bool ellipsis_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
    AmountMaskWatch* mask_;
    MarqueeText* marquee_ = nullptr;
};

// A text that is shown whole while it fits in its lines and turns into a scrolling one-line
// marquee once it overflows; a new width, text, style or line count tries the plain form again.
class FittingText : public QWidget {
    Q_OBJECT
public:
    explicit FittingText(const QString& text = {}, const TextStyle& style = AppTextStyles::bodyMedium(),
                         int maxLines = 1, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setStyle(const TextStyle& style);
    void setMaxLines(int maxLines);

    QString text() const { return text_; }
    bool overflowing() const { return overflowing_; }
    MarqueeText* marquee() const { return marquee_; }
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    // A new text, style or line count: plain again and laid out anew for the current width.
    void onUpdate();
    // Becomes the marquee when the masked text needs more than its lines at this width.
    void checkOverflow();
    void showMarquee(bool on);
    int shownLines() const;

    QString text_;
    QString masked_;
    TextStyle style_;
    int maxLines_ = 1;
    bool overflowing_ = false;
    int lastWidth_ = 0;
    int lastLines_ = 0;
    AmountMaskWatch* mask_;
    MarqueeText* marquee_ = nullptr;
};

}  // namespace qw
