/*
 * Builds action sheets and the small measures that sheets and cards share. showActionSheet hands
 * showAppBottomSheet a builder, which calls makeActionSheetContent for the header and rows. A row
 * tap comes back as an index, which is stored before the sheet is told to close. The item's own
 * action is looked up from that index once the awaited sheet has ended.
 */
#include "ui/layout_helpers.h"

#include "core/json.h"
#include "platform/printing/receipt_hooks.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/overlay_host.h"
#include "ui/style/bottom_sheet_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace qw {

// The two are compared, not added: a value of 16 over an inset of 34 gives 34. Without an overlay
// host the inset counts as 0 and value is returned unless it is negative.
int bottomInsetAtLeast(QWidget* context, int value) {
    const OverlayHost* host = OverlayHost::of(context);
    return std::max(value, host ? host->safeInsets().bottom() : 0);
}

QMargins sheetPadding(QWidget* context, int horizontal, int top, int bottom) {
    return QMargins(horizontal, top, horizontal, bottomInsetAtLeast(context, bottom));
}

BoxShadow lightCardShadow() { return {AppColors::shadowColor(), QPointF(0, 2), 4, 0}; }

std::optional<int> receiptPreviewWidth(const Json& row) {
    if (isReceiptDocument(row)) return 320;
    return std::nullopt;
}

// An explicit color wins even on a destructive item. It reaches the icon box only; the row's title
// follows the destructive flag alone.
QColor actionSheetAccent(const ActionSheetItem& item) {
    if (item.color) return *item.color;
    return (item.destructive ? Palette::danger : Palette::primary)();
}

namespace {
// A rounded box filled with the accent at 12 % holding an icon.
class IconBox : public QWidget {
public:
    IconBox(QString icon, QColor accent, int box, int iconSize, int padding, QWidget* parent)
        : QWidget(parent), icon_(std::move(icon)), accent_(accent), iconSize_(iconSize) {
        // A positive box fixes the side outright. With box 0 the side grows from the icon: an icon
        // of 24 with padding 8 gives 40.
        setFixedSize(box > 0 ? box : iconSize + 2 * padding, box > 0 ? box : iconSize + 2 * padding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(accent_, 0.12));
        p.drawRoundedRect(rect(), Radius::card, Radius::card);
        // Dividing by 2.0 keeps half pixels, so an odd remainder still centres: a 23 icon in a 40
        // box starts at 8.5.
        const QRectF r(QPointF((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0),
                       QSizeF(iconSize_, iconSize_));
        AppIcons::paint(p, r, icon_, accent_);
    }

private:
    QString icon_;
    QColor accent_;
    int iconSize_;
};

QLabel* textLabel(const QString& text, const TextStyle& style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Plain text keeps labels that contain markup characters from being read as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    applyTextStyle(l, style);
    return l;
}
}  // namespace

// The returned widget has no parent, so the caller must take it over. Each item's leading widget
// is reparented into its row and from then on lives and dies with this content.
QWidget* makeActionSheetContent(const QList<ActionSheetItem>& items, const ActionSheetHeader& header, QWidget* context,
                                std::function<void(int)> onRowTapped) {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("actionSheet"));
    auto* col = new QVBoxLayout(root);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(sheetDragHandle(root));
    // The title decides whether there is a header at all: without one, the header's icon and
    // subtitle are ignored and no divider is drawn.
    if (header.title.isEmpty()) {
        col->addSpacing(BottomSheetMetrics::headerTop);
    } else {
        auto* row = new QWidget(root);
        row->setObjectName(QStringLiteral("actionSheetHeader"));
        auto* hl = new QHBoxLayout(row);
        hl->setContentsMargins(BottomSheetMetrics::actionHeaderPadH, BottomSheetMetrics::headerTop,
                               BottomSheetMetrics::actionHeaderPadH, BottomSheetMetrics::actionHeaderBottom);
        hl->setSpacing(BottomSheetMetrics::headerGap);
        if (!header.icon.isEmpty())
            hl->addWidget(new IconBox(header.icon, Palette::primary(), 0, BottomSheetMetrics::headerIcon,
                                      BottomSheetMetrics::actionHeaderIconPad, row));
        auto* texts = new QWidget(row);
        auto* tl = new QVBoxLayout(texts);
        tl->setContentsMargins(0, 0, 0, 0);
        tl->setSpacing(BottomSheetMetrics::titleGap);
        tl->addWidget(textLabel(header.title, AppTextStyles::titleMedium(), texts));
        if (!header.subtitle.isEmpty()) tl->addWidget(textLabel(header.subtitle, AppTextStyles::caption(), texts));
        hl->addWidget(texts, 1);
        col->addWidget(row);
        auto* divider = makeSheetDivider(root);
        divider->setObjectName(QStringLiteral("sheetDivider"));
        col->addWidget(divider);
    }
    const bool dark = ThemeService::instance().isDark();
    for (int i = 0; i < items.size(); ++i) {
        const ActionSheetItem& item = items[i];
        const QColor accent = actionSheetAccent(item);
        auto* content = new QWidget();
        auto* hl = new QHBoxLayout(content);
        hl->setContentsMargins(BottomSheetMetrics::actionRowPadH, BottomSheetMetrics::actionRowPadV,
                               BottomSheetMetrics::actionRowPadH, BottomSheetMetrics::actionRowPadV);
        hl->setSpacing(BottomSheetMetrics::headerGap);
        QWidget* lead = item.leading ? item.leading
                                     : new IconBox(item.icon, accent, BottomSheetMetrics::actionLeadBox,
                                                   BottomSheetMetrics::rowIcon, 0, content);
        lead->setParent(content);
        hl->addWidget(lead);
        auto* texts = new QWidget(content);
        auto* tl = new QVBoxLayout(texts);
        tl->setContentsMargins(0, 0, 0, 0);
        tl->setSpacing(0);
        const QColor titleColor = (item.destructive ? Palette::danger : Palette::textPrimary).forMode(dark);
        auto* title = textLabel(item.label, AppTextStyles::bodyMediumStrong().withColor(titleColor), texts);
        title->setObjectName(QStringLiteral("actionTitle"));
        tl->addWidget(title);
        if (!item.subtitle.isEmpty()) tl->addWidget(textLabel(item.subtitle, AppTextStyles::caption(), texts));
        hl->addWidget(texts, 1);
        // The callback and the index are captured by value, because the tap comes long after this
        // loop and its references are gone.
        auto* surface = new TappableSurface(
            content, [onRowTapped, i] { onRowTapped(i); }, {}, BottomSheetMetrics::actionRowRadius, root);
        surface->setObjectName(QStringLiteral("actionRow"));
        // The resolved colors are also stored as properties, so they can be read from the row
        // without painting it.
        surface->setProperty("accent", accent);
        surface->setProperty("titleColor", titleColor);
        // Rows span the sheet's width; the focus ring is drawn inside the row.
        col->addWidget(surface);
    }
    col->addSpacing(bottomInsetAtLeast(context, BottomSheetMetrics::actionBottomAtLeast));
    return root;
}

// The arguments are taken by value because the coroutine suspends while the sheet is open, and
// references to a caller's temporaries would not last until the action runs.
QCoro::Task<void> showActionSheet(QList<ActionSheetItem> items, QWidget* context, ActionSheetHeader header) {
    // Shared between this coroutine and the tap callbacks. It stays -1 when the sheet is dismissed
    // without a choice, and then no action runs.
    auto chosen = std::make_shared<int>(-1);
    auto builder = [items, header, context, chosen](BottomSheet& sheet) -> QWidget* {
        // Guards the tap callback, which may be held longer than the sheet exists.
        QPointer<BottomSheet> self(&sheet);
        return makeActionSheetContent(items, header, context, [self, chosen](int index) {
            // A second tap during the closing animation is dropped, so the first choice stands.
            if (!self || self->isClosing()) return;
            *chosen = index;
            self->closeWithoutValue();
        });
    };
    co_await showAppBottomSheet(builder, context);
    // The sheet has closed; now the action runs.
    if (*chosen >= 0 && *chosen < items.size() && items[*chosen].onTap) items[*chosen].onTap();
}

}  // namespace qw
