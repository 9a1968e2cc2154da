#pragma once
// Small figure pieces of the dashboard and the client detail: a number that counts up, the
// dashboard's section card, the job performance figures (completion rate, count tiles, share
// bars, stat chips), a client's statistics tile and a contact row with a copy button. Each
// shows what its caller gives it.
#include <QWidget>
#include <functional>

#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/style/palette.h"

class QVariantAnimation;

namespace qw {

class IconButtonBox;

using NumberFormatter = std::function<QString(double)>;

// A number animated from 0 to its target over 1.2 s (ease-out cubic), shown through the
// formatter. Starts when first shown.
class CountUpText : public AppText {
    Q_OBJECT
public:
    CountUpText(double target, NumberFormatter formatter, const TextStyle& style, int maxLines = 1,
                QWidget* parent = nullptr);
    // Before it is first shown: count from this value instead of 0 (a figure that replaces one
    // already on screen).
    void startFrom(double value);
    double target() const { return target_; }
    double shownValue() const { return shown_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showValue(double value);
    void animateTo(double target);

    double target_;
    double shown_ = 0;
    bool started_ = false;
    NumberFormatter formatter_;
    QVariantAnimation* anim_;
};

// A rounded bar filled to a fraction of its width in a colour over its track; fractions
// outside 0..1 are clamped.
class FillBar : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int height;
        int radius;
        ColorRole track;
    };
    // The share bar's look.
    static Look shareLook();
    FillBar(double fraction, const ColorRole& color, Look look = shareLook(), QWidget* parent = nullptr);
    // The part drawn filled (0..1).
    double fill() const { return fill_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double fill_ = 0;
    ColorRole color_;
    Look look_;
};

// A card with a header (tinted icon box, title, optional trailing element) over its body.
// Without an accent the icon is brand blue and the title takes the plain text colour.
class DashboardSectionCard : public CardFrame {
    Q_OBJECT
public:
    DashboardSectionCard(const QString& title, const QString& icon, QWidget* body, QWidget* trailing = nullptr,
                         std::optional<ColorRole> accent = std::nullopt, QWidget* parent = nullptr);
    AppText* titleText() const { return title_; }
    IconView* iconView() const { return icon_; }

private:
    void restyle();
    AppText* title_;
    IconView* icon_;
    std::optional<ColorRole> accent_;
};

// The month's completion rate: the label and the percentage (one decimal, placed with the
// percent sign by the document settings) over a bar filled to the rate.
class CompletionRateBar : public QWidget {
    Q_OBJECT
public:
    CompletionRateBar(const QString& label, double percentage, QWidget* parent = nullptr);
    CountUpText* valueText() const { return value_; }
    FillBar* bar() const { return bar_; }
    static QString percentText(double percentage);

private:
    AppText* label_;
    CountUpText* value_;
    FillBar* bar_;
};

// A count in a tinted box of its colour with the label under it (two lines at most).
class JobCountTile : public QWidget {
    Q_OBJECT
public:
    JobCountTile(const QString& label, const ColorRole& color, double value, NumberFormatter formatter,
                 QWidget* parent = nullptr);
    CountUpText* valueText() const { return value_; }
    AppText* labelText() const { return label_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ColorRole color_;
    CountUpText* value_;
    AppText* label_;
};

// A dot, the label and the value, over a bar filled to the share (0..1).
class ShareBarRow : public QWidget {
    Q_OBJECT
public:
    ShareBarRow(const QString& label, double share, const ColorRole& color, double value, NumberFormatter formatter,
                QWidget* parent = nullptr);
    CountUpText* valueText() const { return value_; }
    FillBar* bar() const { return bar_; }

private:
    AppText* label_;
    CountUpText* value_;
    FillBar* bar_;
};

// A tinted, outlined chip: the icon, then the label over the value. As wide as its content,
// or the whole row with fullWidth.
class StatChip : public QWidget {
    Q_OBJECT
public:
    StatChip(const QString& icon, const QString& label, const ColorRole& color, bool fullWidth, double value,
             NumberFormatter formatter, QWidget* parent = nullptr);
    CountUpText* valueText() const { return value_; }
    bool fullWidth() const { return fullWidth_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ColorRole color_;
    bool fullWidth_;
    AppText* label_;
    CountUpText* value_;
};

// One of the client detail's totals: the icon in a tinted square beside the value over the
// label, each at most two lines.
class ClientStatTile : public CardFrame {
    Q_OBJECT
public:
    ClientStatTile(const QString& icon, const QString& label, const QString& value, const ColorRole& color,
                   QWidget* parent = nullptr);
    AppText* valueText() const { return value_; }
    AppText* labelText() const { return label_; }

private:
    AppText* label_;
    AppText* value_;
};

// A contact line: the muted icon, the label over the value, and a copy button that runs the
// copy action (and does nothing without one).
class ContactInfoRow : public QWidget {
    Q_OBJECT
public:
    ContactInfoRow(const QString& icon, const QString& label, const QString& value, std::function<void()> onCopy = {},
                   QWidget* parent = nullptr);
    AppText* labelText() const { return label_; }
    AppText* valueText() const { return value_; }
    IconButtonBox* copyButton() const { return copy_; }

private:
    AppText* label_;
    AppText* value_;
    IconButtonBox* copy_;
};

}  // namespace qw
