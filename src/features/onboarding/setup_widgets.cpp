/*
 * Supplies the small controls of the setup pages: painted tiles, page dots, the logo, and helpers
 * that assemble labels, fields and two-way choices. The tile variants share SetupTile's painting
 * and differ in the mark and alignment their constructors set. PageDots derives widths and colours
 * from one progress value that its animation drives. The painted widgets read the palette on each
 * paint, whereas setupText() and setupTextField() are given a fixed colour when made, so pages
 * using them have to be rebuilt after a theme change.
 */
#include "features/onboarding/setup_widgets.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/motion.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/setup_style.h"
#include "ui/style/style_sheets.h"
#include "ui/ui_assets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

namespace {

// Replaces the colour's own alpha, it does not multiply it; `alpha` runs from 0 to 1.
QColor tint(const QColor& c, double alpha) {
    QColor t = c;
    t.setAlphaF(alpha);
    return t;
}

}  // namespace

// ---------------------------------------------------------------- tile

SetupTile::SetupTile(QString label, QString icon, bool selected, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), label_(std::move(label)), icon_(std::move(icon)), selected_(selected) {
    // A selected tile starts with the check mark. Subclasses and callers that want another mark
    // set it afterwards.
    if (selected_) mark_ = Mark::Check;
    setOnTap(std::move(onTap));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

SetupChoiceCard::SetupChoiceCard(QString label, QString icon, bool selected, std::function<void()> onTap,
                                 QWidget* parent)
    : SetupTile(std::move(label), std::move(icon), selected, std::move(onTap), parent) {}

SetupPickerRow::SetupPickerRow(QString label, std::function<void()> onTap, QWidget* parent)
    : SetupTile(std::move(label), QString(), false, std::move(onTap), parent) {
    // The tile is passed as unselected, so this mark is the one shown.
    setMark(Mark::Expand);
}

SetupThemeOption::SetupThemeOption(QString label, QString icon, bool selected, std::function<void()> onTap,
                                   QWidget* parent)
    : SetupTile(std::move(label), std::move(icon), selected, std::move(onTap), parent) {
    // Removes the check that the base constructor gives a selected tile. The choice still shows
    // through the thicker border, the tint and the bolder label.
    setMark(Mark::None);
    setCentred(true);
}

// A tile with a value shows two lines and asks for the picker's height. The 240 is just a
// preferred width, since the horizontal policy is Expanding.
QSize SetupTile::sizeHint() const {
    return {240, value_.isEmpty() ? SetupMetrics::tileHeight : SetupMetrics::pickerHeight};
}

CornerRadii SetupTile::boxRadius() const { return CornerRadii::all(SetupMetrics::tileRadius); }

// Paints from the outside in: the frame, then the mark on the right, then the icon, then the text.
// `inner` is the space still free; the mark and the icon cut their part off it, so the order
// matters and the text gets what is left.
void SetupTile::paintBox(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Palette::primary();
    const double borderW = selected_ ? SetupMetrics::selectedBorderWidth : SetupMetrics::borderWidth;
    // A pen is drawn centred on its path, so the frame moves in by half the border: at a width of
    // 2 it lies 1 inside the box and the stroke covers 0 to 2.
    const QRectF frame = box.adjusted(borderW / 2, borderW / 2, -borderW / 2, -borderW / 2);
    p.setPen(QPen(selected_ ? accent : Palette::border(), borderW));
    p.setBrush(selected_ ? tint(accent, SetupMetrics::selectedFillAlpha) : Palette::surface());
    p.drawRoundedRect(frame, SetupMetrics::tileRadius, SetupMetrics::tileRadius);

    const QColor content = selected_ ? accent : Palette::textPrimary();
    QRectF inner = box.adjusted(Spacing::lg, 0, -Spacing::lg, 0);
    const double icon = SetupMetrics::iconSize;
    // With a right edge at 300, an icon of 24 and a gap of 12, the mark starts at 276 and the text
    // must end at 264.
    if (mark_ != Mark::None) {
        const QString markIcon = mark_ == Mark::Check  ? QStringLiteral("check_circle")
                                 : mark_ == Mark::Lock ? QStringLiteral("lock")
                                                       : QStringLiteral("expand_more");
        const QRectF r(inner.right() - icon, inner.center().y() - icon / 2, icon, icon);
        AppIcons::paint(p, r, markIcon, mark_ == Mark::Check ? accent : Palette::textSecondary());
        inner.setRight(r.left() - Spacing::md);
    }
    if (!icon_.isEmpty() && !centred_) {
        AppIcons::paint(p, QRectF(inner.left(), inner.center().y() - icon / 2, icon, icon), icon_, content);
        inner.setLeft(inner.left() + icon + Spacing::md);
    }
    const QFont labelFont = AppTextStyles::bodyMedium().withWeight(selected_ ? 700 : 500).font();
    const Qt::Alignment align = centred_ ? Qt::AlignHCenter : Qt::AlignLeft;
    // Icon, gap and label are centred together as one block. With an icon of 24, a gap of 8 and a
    // label 60 wide, the block is 92 wide and starts 46 left of the box's centre. The label is
    // measured in the font it is drawn with, weight included, or it would sit off centre.
    if (centred_ && !icon_.isEmpty()) {
        const QFontMetricsF fm(labelFont);
        const double w = icon + Spacing::sm + fm.horizontalAdvance(label_);
        const double x = box.center().x() - w / 2;
        AppIcons::paint(p, QRectF(x, inner.center().y() - icon / 2, icon, icon), icon_, content);
        inner.setLeft(x + icon + Spacing::sm);
    }
    if (value_.isEmpty()) {
        p.setFont(labelFont);
        p.setPen(content);
        // Horizontal centring applies just to a centred tile without an icon. With an icon,
        // `inner` already begins where the label belongs, and centring again would push it right.
        p.drawText(inner, (centred_ && icon_.isEmpty() ? align : Qt::AlignLeft) | Qt::AlignVCenter, label_);
        return;
    }
    const QFont small = AppTextStyles::bodySmall().font();
    const QFontMetricsF fmSmall(small), fmValue(labelFont);
    // The label becomes a small caption above the value, and the two are centred vertically as a
    // block: heights of 14 and 18 with a gap of 2 make 34, so the caption starts 17 above the
    // middle.
    const double total = fmSmall.height() + Spacing::xxs + fmValue.height();
    const double top = inner.center().y() - total / 2;
    p.setFont(small);
    p.setPen(Palette::textSecondary());
    p.drawText(QRectF(inner.left(), top, inner.width(), fmSmall.height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
    p.setFont(labelFont);
    p.setPen(Palette::textPrimary());
    p.drawText(QRectF(inner.left(), top + fmSmall.height() + Spacing::xxs, inner.width(), fmValue.height()),
               Qt::AlignLeft | Qt::AlignVCenter, value_);
}

// ---------------------------------------------------------------- dots

PageDots::PageDots(int count, int current, QWidget* parent)
    : QWidget(parent), count_(count), current_(current), previous_(current), move_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("pageDots"));
    move_->setDuration(moveMs);
    // An ease-out curve: the dots move fast at first and settle slowly.
    move_->setEasingCurve(Motion::cubic(0, 0, 0.58, 1));
    // The same animation serves every page change and just runs from 0 to 1; previous_ and
    // current_ say which dots it applies to.
    move_->setStartValue(0.0);
    move_->setEndValue(1.0);
    connect(move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
}

void PageDots::setCurrent(int current) {
    if (current == current_) return;
    // start() does nothing on a running animation, so it is stopped first to let a quick second
    // page change begin at 0.
    move_->stop();
    previous_ = current_;
    current_ = current;
    // With reduced motion the dots jump straight to their final look.
    if (Motion::reduced()) {
        progress_ = 1;
        update();
        return;
    }
    progress_ = 0;
    move_->start();
    update();
}

// How active a dot looks, from 0 to 1. At a progress of 0.25 the old dot has 0.75, the new one
// 0.25 and the others 0. Before the first change previous_ equals current_, so that dot stays at 1
// whatever the progress is.
double PageDots::dotAccent(int index) const {
    const double was = index == previous_ ? 1 : 0;
    const double is = index == current_ ? 1 : 0;
    return was + (is - was) * progress_;
}

// With a plain size of 8 and an active width of 24, an accent of 0.25 gives 8 + 16 * 0.25 = 12.
double PageDots::dotWidth(int index) const {
    return SetupMetrics::dotSize + (SetupMetrics::activeDotWidth - SetupMetrics::dotSize) * dotAccent(index);
}

// Room for one active dot, the remaining plain ones and a margin on both sides of each. The old
// and new dots' accents add up to 1, so this width also holds halfway through a move.
QSize PageDots::sizeHint() const {
    return {(count_ - 1) * SetupMetrics::dotSize + SetupMetrics::activeDotWidth + count_ * 2 * SetupMetrics::dotMargin,
            SetupMetrics::dotSize};
}

void PageDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    double total = 0;
    // Sums the current widths first, so the row can be centred in the widget.
    for (int i = 0; i < count_; ++i) total += dotWidth(i) + 2 * SetupMetrics::dotMargin;
    double x = (width() - total) / 2.0;
    const double y = (height() - SetupMetrics::dotSize) / 2.0;
    const QColor on = Palette::primary(), off = Palette::border();
    for (int i = 0; i < count_; ++i) {
        const double w = dotWidth(i);
        const double t = dotAccent(i);
        x += SetupMetrics::dotMargin;
        // Colour follows the same accent as width, so the two change in step.
        p.setBrush(lerpColor(off, on, t));
        p.drawRoundedRect(QRectF(x, y, w, SetupMetrics::dotSize), SetupMetrics::dotSize / 2.0,
                          SetupMetrics::dotSize / 2.0);
        x += w + SetupMetrics::dotMargin;
    }
}

// ---------------------------------------------------------------- switch

SetupSwitch::SetupSwitch(bool on, std::function<void(bool)> onChange, QWidget* parent)
    : AppSwitch(on, std::move(onChange), parent) {
    setObjectName(QStringLiteral("setupSwitch"));
}

// ---------------------------------------------------------------- logo

SetupAppLogo::SetupAppLogo(bool dark, QWidget* parent) : QWidget(parent), dark_(dark) {
    setObjectName(dark ? QStringLiteral("setupLogoDark") : QStringLiteral("setupLogoLight"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is fixed while the width follows the page; the picture is fitted into that space
    // when painted.
    setFixedHeight(SetupMetrics::logoMaxSide);
}

QSize SetupAppLogo::sizeHint() const { return {SetupMetrics::logoMaxSide, SetupMetrics::logoMaxSide}; }

void SetupAppLogo::paintEvent(QPaintEvent*) {
    // Read once per look: the wizard redraws its pages on every answer.
    static const QImage darkLogo = uiAssetImage(QStringLiteral("app_logo.png"));
    // Both pictures are loaded at the first paint of whichever logo comes first, and are then
    // shared by all logos.
    static const QImage lightLogo = uiAssetImage(QStringLiteral("app_logo_2.png"));
    const QImage& logo = dark_ ? darkLogo : lightLogo;
    // A picture that could not be loaded leaves the space blank.
    if (logo.isNull()) return;
    // The logo must fit a square limited by the height and by a share of the width. With a height
    // of 120, a width of 200 and a share of 0.5, the side is 100, and a 400 by 200 picture is
    // drawn at 100 by 50.
    const double room = std::min<double>(height(), width() * SetupMetrics::logoWidthShare);
    const QSizeF fitted = QSizeF(logo.size()).scaled(room, room, Qt::KeepAspectRatio);
    const QRectF box((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(box, logo);
}

// ---------------------------------------------------------------- pieces

QWidget* setupText(const QString& text, const TextStyle& style, const QColor& color, Qt::Alignment align,
                   QWidget* parent) {
    // Without a parent the label belongs to the caller until a layout installed on a widget adopts
    // it.
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setAlignment(align);
    applyTextStyle(l, style.withColor(color));
    return l;
}

namespace {

class FieldBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::border(), SetupMetrics::borderWidth));
        p.setBrush(Palette::surface());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), SetupMetrics::tileRadius,
                          SetupMetrics::tileRadius);
    }
};

}  // namespace

// The box becomes the parent of `control` and deletes it with itself, so the caller may keep using
// the pointer just as long as the box lives.
QWidget* setupFieldBox(const QString& label, QWidget* control, QWidget* parent) {
    auto* box = new FieldBox(parent);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
    lay->setSpacing(Spacing::xs);
    lay->addWidget(setupText(label, AppTextStyles::bodySmall(), Palette::textSecondary(), Qt::AlignLeft, box));
    control->setParent(box);
    lay->addWidget(control);
    return box;
}

QLineEdit* setupTextField(const QString& value, std::function<void(const QString&)> onChange, QWidget* parent) {
    auto* edit = new QLineEdit(value, parent);
    StyleSheets::applyBareTextInput(edit);
    applyTextStyle(edit, AppTextStyles::bodyLarge().withColor(Palette::textPrimary()));
    // textEdited fires for the user's typing and not for setText(), so filling the field from code
    // does not call onChange.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [onChange](const QString& t) {
        if (onChange) onChange(t);
    });
    return edit;
}

// The right half is selected exactly when the left is not, so one of the two is marked at any
// time. A tap just runs its callback; nothing here moves the selection, so the caller has to show
// the new state.
QWidget* setupSegmentRow(const QString& label, const QString& leftText, bool leftSelected, std::function<void()> onLeft,
                         const QString& rightText, std::function<void()> onRight, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* lay = new QVBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(Spacing::sm);
    lay->addWidget(setupText(label, AppTextStyles::bodySmall(), Palette::textSecondary(), Qt::AlignLeft, row));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(Spacing::sm);
    auto* left = new SetupTile(leftText, QString(), leftSelected, std::move(onLeft), row);
    auto* right = new SetupTile(rightText, QString(), !leftSelected, std::move(onRight), row);
    for (SetupTile* t : {left, right}) {
        // Clears the check of the selected half, which would otherwise take room from its centred
        // text. The equal stretch below gives both halves the same share of the row.
        t->setMark(SetupTile::Mark::None);
        t->setCentred(true);
        t->setFixedHeight(SetupMetrics::segmentHeight);
        buttons->addWidget(t, 1);
    }
    lay->addLayout(buttons);
    return row;
}

}  // namespace qw
