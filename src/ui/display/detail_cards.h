#pragma once
#include <QWidget>
#include <functional>

class QHBoxLayout;

#include "ui/display/display_kit.h"

namespace qw {

class AppText;
class IconView;

// A details card: an icon and a wrapping title over a hairline, then the rows without gaps.
class DetailSectionCard : public CardFrame {
    Q_OBJECT
public:
    DetailSectionCard(const QString& title, const QString& icon, const QList<QWidget*>& children,
                      QWidget* parent = nullptr);
    AppText* titleText() const { return title_; }
    IconView* iconView() const { return icon_; }

protected:
    // Sets the icon in a square of `side` filled with `fill`, the title centred beside it.
    void boxIcon(int side, const ColorRole& fill);
    // Puts `widget` at the header's end, after the title.
    void addHeaderTrailing(QWidget* widget);

private:
    AppText* title_;
    IconView* icon_;
    QHBoxLayout* header_;
};

// Whether a section's first child is its "(optional)" line (an OptionalLabel).
bool isOptionalSectionMarker(const QWidget* widget);

// The one-pixel hairline of cards and forms (white at 10 % over dark, black at 8 % over light).
QWidget* makeCardDivider(QWidget* parent = nullptr);

// A roomier titled section of forms and details: an icon box, a one-line scrolling title and an
// optional trailing control, then the children.
class DetailSection : public CardFrame {
    Q_OBJECT
public:
    DetailSection(const QString& title, const QString& icon, const QList<QWidget*>& children,
                  QWidget* trailing = nullptr, QWidget* parent = nullptr);
    AppText* titleText() const { return title_; }
    // Space between the header and the first child.
    int headerGap() const { return headerGap_; }

private:
    AppText* title_;
    int headerGap_;
};

// A labelled value with a muted icon, and a copy button when onCopy is given.
class DetailInfoRow : public QWidget {
    Q_OBJECT
public:
    DetailInfoRow(const QString& icon, const QString& label, const QString& value, std::function<void()> onCopy = {},
                  QWidget* parent = nullptr);
    AppText* valueText() const { return value_; }
    // The copy button; null without onCopy.
    QWidget* copyButton() const { return copy_; }

private:
    AppText* label_;
    AppText* value_;
    QWidget* copy_ = nullptr;
};

// A compact figure: a tinted icon box beside a label and a large value in the card's colour.
class SummaryStatCard : public CardFrame {
    Q_OBJECT
public:
    SummaryStatCard(const QString& icon, const QString& label, const QString& value, const ColorRole& color,
                    QWidget* parent = nullptr);
    AppText* valueText() const { return value_; }

private:
    AppText* label_;
    AppText* value_;
};

}  // namespace qw
