/*
 * Builds the buttons, tiles and cards of the quick-add pages and the searchable list of its
 * pickers. Each painted control registers its tap action and lays out child widgets in its
 * constructor, while its box is drawn in paintBox() with the corner radius that boxRadius() also
 * reports. The menu tile and the continue card paint their icon themselves instead of using a
 * child, so their layout margins and their painting must reserve the same space. The picker list
 * keeps its rows in a separate layout that is emptied without touching the search field.
 */
#include "features/forms/quick_form_controls.h"

#include "core/translations.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/lists/search_input.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/sheet_metrics.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace SM = SheetMetrics;

namespace {

// The one-unit pen is centred on the path, so the rectangle is pulled in by half a unit to keep
// the line inside the box. A box from 0 to 100 is drawn from 0.5 to 99.5, and the stroke then
// covers exactly 0 to 100. Without hover there is no fill, and what lies behind shows through.
void paintOutline(QPainter& p, const QRectF& box, double radius, bool hovered) {
    p.setPen(QPen(Palette::border(), 1));
    p.setBrush(hovered ? QBrush(Palette::raised()) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// Centred across the box, with the top given by the caller: for a side of 40 in a box from 0 to
// 100, the tile runs from 30 to 70.
QRectF iconTileRect(const QRectF& box, double top) {
    const double side = SM::quickMenuIconTile;
    return QRectF(box.center().x() - side / 2, top, side, side);
}

}  // namespace

QuickAddChoiceButton::QuickAddChoiceButton(const QString& icon, const QString& label, std::function<void()> onTap,
                                           QWidget* parent)
    : PaintedControl(parent) {
    setOnTap(std::move(onTap));
    setAccessibleName(label);
    // This is a floor, not a fixed height: the Minimum policy below lets the button grow taller,
    // for instance when its label wraps.
    setMinimumHeight(SM::quickChoiceHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(SM::quickChoicePadH, Spacing::md, SM::quickChoicePadH, Spacing::md);
    h->setSpacing(Spacing::smPlus);
    // Equal stretches here and after the label keep icon and label centred as a pair.
    h->addStretch(1);
    h->addWidget(new IconView(icon, SM::quickChoiceIcon, Palette::onAccent, this));
    label_ = new AppText(label, AppTextStyles::buttonLabel().withColor(Palette::onAccent()), 2, this);
    label_->setLineBreaks(LineBreaks::betweenWords);
    h->addWidget(label_);
    h->addStretch(1);
}

CornerRadii QuickAddChoiceButton::boxRadius() const { return CornerRadii::all(SM::quickChoiceRadius); }

// There is no outline, so the fill can take the whole box without the half-unit inset that a
// stroke needs.
void QuickAddChoiceButton::paintBox(QPainter& p, const QRectF& box) {
    p.setPen(Qt::NoPen);
    p.setBrush(brandGradient(box));
    p.drawRoundedRect(box, SM::quickChoiceRadius, SM::quickChoiceRadius);
}

// The highlight changes only the content, its colours and its alignment; the painted box is the
// same either way. Both branches must set label_, which has no initial value and is handed out by
// label().
QuickAddLaterButton::QuickAddLaterButton(const QString& icon, const QString& label, std::function<void()> onTap,
                                         bool highlight, QWidget* parent)
    : PaintedControl(parent) {
    setOnTap(std::move(onTap));
    setAccessibleName(label);
    // Makes Qt repaint the widget when the pointer enters or leaves. paintBox() reads underMouse()
    // only while painting, so without a repaint the hover fill could stay out of date.
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(SM::quickChoiceHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(SM::quickChoicePadH, Spacing::md, SM::quickChoicePadH, Spacing::md);
    h->setSpacing(Spacing::smPlus);
    if (highlight) {
        h->addStretch(1);
        h->addWidget(new GradientIcon(icon, SM::quickChoiceIcon, this));
        label_ = new AppText(label, AppTextStyles::buttonLabel().withColor(Palette::primary()), 2, this);
        label_->setLineBreaks(LineBreaks::betweenWords);
        h->addWidget(label_);
        h->addStretch(1);
    } else {
        h->addWidget(new IconView(icon, SM::quickChoiceIcon, Palette::textMuted, this));
        label_ = new AppText(label, AppTextStyles::buttonLabel().withColor(Palette::textMuted()), 2, this);
        label_->setLineBreaks(LineBreaks::betweenWords);
        // The stretch gives the label all the width the icon leaves, which keeps both at the left
        // edge.
        h->addWidget(label_, 1);
    }
}

CornerRadii QuickAddLaterButton::boxRadius() const { return CornerRadii::all(SM::quickChoiceRadius); }

void QuickAddLaterButton::paintBox(QPainter& p, const QRectF& box) {
    paintOutline(p, box, SM::quickChoiceRadius, underMouse());
}

QuickMenuTile::QuickMenuTile(const QString& icon, const QString& label, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), icon_(icon) {
    setOnTap(std::move(onTap));
    setAccessibleName(label);
    setAttribute(Qt::WA_Hover);
    // A fixed height keeps the tiles of a row equal, whether their labels take one line or more.
    setFixedHeight(SM::quickMenuTileHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* v = new QVBoxLayout(this);
    // The top margin leaves room for the icon tile drawn in paintBox(). With a top pad of 12, a
    // tile of 40 and a gap of 8, the label starts at 60. A change to the tile's position or size
    // there has to be made here too.
    v->setContentsMargins(Spacing::sm, SM::quickMenuTilePadTop + SM::quickMenuIconTile + Spacing::sm, Spacing::sm,
                          Spacing::sm);
    label_ = new AppText(label, AppTextStyles::bodyMediumStrong(), 2, this);
    label_->setLineBreaks(LineBreaks::betweenWords);
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    v->addWidget(label_);
    // Takes up the spare height below, so a short label stays right under the icon.
    v->addStretch(1);
}

CornerRadii QuickMenuTile::boxRadius() const { return CornerRadii::all(SM::quickMenuTileRadius); }

// Painted from back to front: outline and hover fill, then the glowing tile, then the icon over
// it.
void QuickMenuTile::paintBox(QPainter& p, const QRectF& box) {
    paintOutline(p, box, SM::quickMenuTileRadius, underMouse());
    const QRectF tile = iconTileRect(box, box.top() + SM::quickMenuTilePadTop);
    paintGlowTile(p, tile, SM::quickMenuIconTileRadius);
    const double icon = SM::quickMenuIcon;
    // Half the icon's size is taken off the tile's centre to get its top left corner. An icon of
    // 24 in a tile of 40 has 8 on every side.
    paintGradientIcon(p, QRectF(tile.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), icon_);
}

QuickContinueCard::QuickContinueCard(const QString& icon, const QString& recordLabel, std::function<void()> onTap,
                                     QWidget* parent)
    : PaintedControl(parent), icon_(icon) {
    setObjectName(QStringLiteral("quickContinueCard"));
    setOnTap(std::move(onTap));
    setAttribute(Qt::WA_Hover);
    auto* h = new QHBoxLayout(this);
    // The left margin covers the painted tile and a gap on both sides of it. With a tile of 40 and
    // a gap of 12, the tile spans 12 to 52 and the texts begin at 64, matching the position used
    // in paintBox().
    h->setContentsMargins(SM::quickMenuIconTile + 2 * Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    h->setSpacing(Spacing::md);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(SM::tileSubtitleGap);
    texts->addWidget(
        new AppText(translate(QStringLiteral("quick_add.continue_flow")), AppTextStyles::bodyMediumStrong(), 1, this));
    record_ = new AppText(recordLabel, AppTextStyles::mutedBodyStyle(), 2, this);
    texts->addWidget(record_);
    // The stretch goes to the texts, which pushes the chevron to the right edge.
    h->addLayout(texts, 1);
    h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::xl, Palette::textMuted, this));
    // Assistive tools are given the record's label, which tells more than the fixed title above
    // it.
    setAccessibleName(recordLabel);
}

CornerRadii QuickContinueCard::boxRadius() const { return CornerRadii::all(SM::quickMenuTileRadius); }

void QuickContinueCard::paintBox(QPainter& p, const QRectF& box) {
    paintOutline(p, box, SM::quickMenuTileRadius, underMouse());
    const double side = SM::quickMenuIconTile;
    const QRectF tile(box.left() + Spacing::md, box.center().y() - side / 2, side, side);
    paintGlowTile(p, tile, SM::quickMenuIconTileRadius);
    const double icon = SM::quickMenuIcon;
    paintGradientIcon(p, QRectF(tile.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), icon_);
}

// ---------------------------------------------------------------------------

QuickPickerList::QuickPickerList(std::function<void(const QString&)> onQuery, QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(SM::quickChoiceGap);
    SearchInput::Options o;
    o.onChanged = onQuery;
    // Clearing the field is reported as an empty query. The callback is captured by value because
    // the constructor's parameter is gone by the time the user clears, and it may be empty, hence
    // the check.
    o.onClear = [onQuery] {
        if (onQuery) onQuery(QString());
    };
    search_ = new SearchInput(o, this);
    v->addWidget(search_);
    // The rows get a host of their own, so that clearRows() can empty their layout completely
    // while the search field stays in the outer one.
    auto* host = new QWidget(this);
    rows_ = new QVBoxLayout(host);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(SM::quickPickerRowGap);
    v->addWidget(host);
}

void QuickPickerList::clearRows() {
    // takeAt(0) hands over the item and moves the others up, so index 0 is right each time and a
    // null ends the loop. The layout no longer owns the item, which is why it is deleted here.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        // Deferred, because the rows may be cleared from within a row's own tap handler, and the
        // row must outlive that call.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
}

// Goes by the layout rather than the host's children, so rows already cleared but still waiting
// for deletion are left out.
QList<QWidget*> QuickPickerList::rowWidgetsForTest() const {
    QList<QWidget*> out;
    for (int i = 0; i < rows_->count(); ++i)
        if (QWidget* w = rows_->itemAt(i)->widget()) out << w;
    return out;
}

}  // namespace qw
