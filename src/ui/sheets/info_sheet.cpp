/*
 * Builds a short series of explanatory pages per kind and shows them in a bottom sheet.
 * showInfoSheet opens page 1 in a QuickAddFlow; each Continue button pushes the next page onto
 * that flow, and the last page offers buttons that close it. Texts are found through keys put
 * together from the kind's letter and the page number. The page descriptions hold functions that
 * create their widgets, and these reach the flow through a guarded pointer.
 */
#include "ui/sheets/info_sheet.h"

#include "core/async.h"
#include "settings/settings_service.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/sheet_metrics.h"
#include "ui/theme_rebuilder.h"
#include "ui/ui_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace qw {

using namespace SheetMetrics;

// The letter is part of the translation keys and is also what silenceInfoSheet receives, so
// changing one affects both the texts and the stored choice.
QString keyLetter(InfoSheetKind kind) {
    switch (kind) {
    case InfoSheetKind::productCost: return QStringLiteral("a");
    case InfoSheetKind::expenseSwitches: return QStringLiteral("b");
    case InfoSheetKind::createExpense: return QStringLiteral("c");
    }
    return {};
}

QString iconName(InfoSheetKind kind) {
    switch (kind) {
    case InfoSheetKind::productCost: return QStringLiteral("shopping_cart");
    case InfoSheetKind::expenseSwitches: return QStringLiteral("receipt");
    case InfoSheetKind::createExpense: return QStringLiteral("add_card");
    }
    return {};
}

// Sets the total in the counter and decides which page is the last. Pages count from 1, and each
// number up to this one needs its own title and body text.
int pageCount(InfoSheetKind kind) {
    switch (kind) {
    case InfoSheetKind::productCost: return 6;
    case InfoSheetKind::expenseSwitches: return 4;
    case InfoSheetKind::createExpense: return 4;
    }
    return 0;
}

// The rest follows the letter without a separator: page 2 of createExpense has its title under
// info_sheets.c2_title.
static QString infoKey(InfoSheetKind kind, const QString& rest) {
    return QStringLiteral("info_sheets.") + keyLetter(kind) + rest;
}

QString titleKey(InfoSheetKind kind) { return infoKey(kind, QStringLiteral("_title")); }
QString subtitleKey(InfoSheetKind kind) { return infoKey(kind, QStringLiteral("_subtitle")); }

QString pageTitleKey(InfoSheetKind kind, int page) {
    return infoKey(kind, QString::number(page) + QStringLiteral("_title"));
}

QString pageBodyKey(InfoSheetKind kind, int page) {
    return infoKey(kind, QString::number(page) + QStringLiteral("_body"));
}

// The step starts at 1 and is shown as it is, so the second page of expenseSwitches reads "2 / 4".
InfoSheetPage::InfoSheetPage(InfoSheetKind kind, int step, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(infoSide, infoTop, infoSide, infoBottom);
    col->setSpacing(0);
    const QString count = QString::number(step) + QStringLiteral(" / ") + QString::number(pageCount(kind));
    counter_ = new AppText(count, AppTextStyles::caption().withColor(Palette::primary()), 0, this);
    col->addWidget(counter_);
    col->addSpacing(infoTitleGap);
    title_ = new AppText(uiText(pageTitleKey(kind, step)), AppTextStyles::titleMedium(), infoTitleLines, this);
    col->addWidget(title_);
    col->addSpacing(infoBodyGap);
    TextStyle bodyStyle = AppTextStyles::bodyMediumStrong().withColor(Palette::textSecondary());
    // Set on a local copy of the style, so other text in the same style keeps its line height.
    bodyStyle.lineHeight = bodyMessageLineHeight;
    body_ = new AppText(uiText(pageBodyKey(kind, step)), bodyStyle, infoBodyLines, this);
    col->addWidget(body_);
}

InfoSheetNeverAgainButton::InfoSheetNeverAgainButton(std::function<void()> onPressed, QWidget* parent)
    : PaintedControl(parent),
      label_(new AppText(uiText(QStringLiteral("info_sheets.btn_never_again")), labelStyle(), 1, this)) {
    setOnTap(std::move(onPressed));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The label is a separate widget, so the button takes over its text as its own name for screen
    // readers.
    setAccessibleName(label_->text());
    label_->setAlignment(Qt::AlignCenter);
    // Taps belong to the button, not to its label.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::md, 0, Spacing::md, 0);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    // The style holds a colour already looked up from the palette, so it has to be fetched again
    // when the theme changes.
    followThemeAndLanguage(this, [this] { label_->setStyle(labelStyle()); });
}

TextStyle InfoSheetNeverAgainButton::labelStyle() {
    return AppTextStyles::buttonLabelSmall().withColor(Palette::textSecondary());
}

// Adds the same side margins as the row layout, so the label fits on its one line at the preferred
// width.
QSize InfoSheetNeverAgainButton::sizeHint() const {
    return QSize(label_->sizeHint().width() + 2 * Spacing::md, ControlHeight::small);
}

CornerRadii InfoSheetNeverAgainButton::boxRadius() const { return CornerRadii::all(Radius::control); }
QColor InfoSheetNeverAgainButton::rippleColor() const { return Palette::frostFill(); }

// The label draws itself above the box.
void InfoSheetNeverAgainButton::paintBox(QPainter&, const QRectF&) {}

// Describes one page; the next is described when Continue is tapped, not in advance. For
// productCost, pages 1 to 5 return early with Continue, and page 6 gets the closing button and the
// never again button.
QuickAddPage infoSheetPageAt(InfoSheetKind kind, int step, QuickAddFlow* flow) {
    // The button callbacks keep this guarded pointer, which turns null when the flow is destroyed,
    // so a late tap does nothing.
    QPointer<QuickAddFlow> f(flow);
    QuickAddPage page;
    page.icon = iconName(kind);
    page.title = uiText(titleKey(kind));
    page.subtitle = uiText(subtitleKey(kind));
    page.hideClose = true;
    page.body = [kind, step] { return new InfoSheetPage(kind, step); };
    if (step < pageCount(kind)) {
        page.primary = [kind, step, f]() -> QWidget* {
            return new GradientPillButton(uiText(QStringLiteral("common.continue")), QStringLiteral("arrow_forward"),
                                          [kind, step, f] {
                                              if (f) f->push(infoSheetPageAt(kind, step + 1, f));
                                          });
        };
        return page;
    }
    page.primary = [f]() -> QWidget* {
        return new GradientPillButton(uiText(QStringLiteral("info_sheets.btn_ok")), QStringLiteral("check"), [f] {
            if (f) f->close();
        });
    };
    page.secondary = [kind, f]() -> QWidget* {
        return new InfoSheetNeverAgainButton([kind, f] {
            // Closes at once; the account write finishes on its own.
            detach(SettingsService::instance().silenceInfoSheet(keyLetter(kind)), &SettingsService::instance(),
                   QStringLiteral("InfoSheet"));
            if (f) f->close();
        });
    };
    return page;
}

// The silenced check takes no kind, so once it is true none of the three sheets opens.
QCoro::Task<void> showInfoSheet(QWidget* screen, InfoSheetKind kind) {
    if (SettingsService::instance().infoSheetsSilenced()) co_return;
    // The flow lives as long as the sheet is shown.
    auto flow = std::make_unique<QuickAddFlow>();
    // The pages and the sheet get a plain pointer to the flow, which this coroutine owns. Awaiting
    // the result keeps the flow alive until the sheet has finished; returning earlier would
    // destroy it under the open pages.
    QCoro::Task<std::optional<QVariant>> shown =
        showAnimatedBottomSheet(screen, infoSheetPageAt(kind, 1, flow.get()), false, flow.get());
    co_await std::move(shown);
}

}  // namespace qw
