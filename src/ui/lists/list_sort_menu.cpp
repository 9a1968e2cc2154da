/*
 * Offers a choice of sort orders through a dropdown whose closed face is painted here. The face's
 * state is shared between the menu and the paint callback, and refreshFace brings it up to date. A
 * pick runs from the dropdown through choose and setCurrent to the owner's callback, while
 * setCurrent called directly changes the selection without calling the owner.
 */
#include "ui/lists/list_sort_menu.h"

#include "ui/style/list_metrics.h"

#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/inputs/app_dropdown.h"
#include "ui/paint_util.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace qw {

namespace {
QList<AppDropdownItem> sortMenuItemsOf(const QList<ListSortEntry>& entries) {
    QList<AppDropdownItem> items;
    for (const ListSortEntry& e : entries) {
        AppDropdownItem item;
        item.value = e.value;
        item.label = uiText(e.labelKey);
        items << item;
    }
    return items;
}
}  // namespace

ListSortMenu::ListSortMenu(QList<ListSortEntry> entries, QVariant current,
                           std::function<void(const QVariant&)> onChosen, QWidget* parent)
    : QWidget(parent),
      entries_(std::move(entries)),
      current_(std::move(current)),
      onChosen_(std::move(onChosen)),
      face_(std::make_shared<Face>()) {
    face_->label = label();
    AppDropdownOptions o;
    o.items = sortMenuItemsOf(entries_);
    o.selected = current_;
    o.plain = true;
    o.onSelected = [this](const QVariant& v) { choose(v); };
    // The callback holds the shared face rather than a copy of its label, so later changes show at
    // the next repaint.
    o.header = [face = face_](QPainter& p, const QRectF& rect, double) {
        const double icon = IconSize::lg;
        // Without a label the icon is centred: 24 px in a 40 px wide rect starts 8 px in.
        const double left = face->withLabel ? rect.left() : rect.center().x() - icon / 2;
        AppIcons::paint(p, QRectF(left, rect.center().y() - icon / 2, icon, icon), QStringLiteral("sort"),
                        Palette::textSecondary());
        if (!face->withLabel) return;
        const QRectF text(rect.left() + icon + Spacing::sm, rect.top(), rect.width() - icon - Spacing::sm,
                          rect.height());
        const TextStyle style = AppTextStyles::labelLarge();
        // Limited to one line of the width left beside the icon; an empty label may yield no line
        // to draw.
        const WrappedText w = wrapText(face->label, style.font(), text.width(), 1, style.lineHeightPx());
        p.setFont(style.font());
        p.setPen(Palette::textPrimary());
        if (!w.lines.isEmpty()) p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, w.lines.first());
    };
    dropdown_ = new AppDropdown(std::move(o), this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(dropdown_);
}

ListSortMenu::~ListSortMenu() = default;

ListSortMenu* ListSortMenu::inListHeader(QList<ListSortEntry> entries, QVariant current,
                                         std::function<void(const QVariant&)> onChosen, const QString& objectName,
                                         QWidget* parent) {
    auto* menu = new ListSortMenu(std::move(entries), std::move(current), std::move(onChosen), parent);
    menu->setObjectName(objectName);
    menu->setFixedWidth(ListMetrics::listSortMenuWidth);
    return menu;
}

ListSortMenu* ListSortMenu::iconOnly(QList<ListSortEntry> entries, QVariant current,
                                     std::function<void(const QVariant&)> onChosen, QWidget* parent) {
    auto* menu = new ListSortMenu(std::move(entries), std::move(current), std::move(onChosen), parent);
    // The constructor built the face with its label, so the flag is switched afterwards and
    // refreshFace then sets the tooltip and accessible name.
    menu->face_->withLabel = false;
    // As wide as the header is high, which makes the face square.
    menu->setFixedWidth(menu->dropdown_->headerHeight());
    menu->refreshFace();
    return menu;
}

void ListSortMenu::refreshFace() {
    face_->label = label();
    // Without a label on it the order is said by the tooltip.
    if (!face_->withLabel) {
        setToolTip(face_->label);
        setAccessibleName(face_->label);
    }
    // The dropdown paints the face, so it is the widget that needs the repaint.
    dropdown_->update();
}

void ListSortMenu::setFaceKey(const QString& key) {
    faceKey_ = key;
    refreshFace();
}

// A face key overrides the chosen entry's label until it is set empty again. A current value that
// matches no entry gives an empty label.
QString ListSortMenu::label() const {
    if (!faceKey_.isEmpty()) return uiText(faceKey_);
    for (const ListSortEntry& e : entries_)
        if (e.value == current_) return uiText(e.labelKey);
    return {};
}

void ListSortMenu::setCurrent(const QVariant& value) {
    if (value == current_) return;
    current_ = value;
    dropdown_->setSelected(current_);
    refreshFace();
    update();
}

void ListSortMenu::choose(const QVariant& value) {
    setCurrent(value);
    // Called even when the current entry is picked again, and only after the menu already shows
    // the new choice.
    if (onChosen_) onChosen_(value);
}

QSize ListSortMenu::sizeHint() const { return dropdown_->sizeHint(); }

}  // namespace qw
