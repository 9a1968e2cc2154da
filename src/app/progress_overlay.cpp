/*
 * Covers its parent with a veil and paints a card with an icon, a title, an optional description,
 * a progress bar and a percentage. There are no child widgets: the setters store keys and counts
 * and ask for a repaint, and paintEvent works out the texts and the whole layout anew each time.
 * An event filter on the parent keeps the veil at the parent's size. Counts are stored as given,
 * and limits are applied only where they are read.
 */
#include "app/progress_overlay.h"

#include "core/translations.h"
#include "settings/settings_service.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/shell_metrics.h"
#include "ui/theme_service.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace qw {

namespace SM = ShellMetrics;

// The result is not limited: 3 of 2 gives 1.5, so both users in this file clamp it. A total below
// 1 never reaches the division.
double overlayProgress(int done, int total) { return total < 1 ? 0.0 : double(done) / double(total); }

int overlayPercent(int done, int total) {
    // Rounding down keeps 100 for work that is really complete: 199 of 200 is 99.5 and shows as
    // 99. The clamp turns 3 of 2, which is 150, into 100, and a negative count into 0.
    return std::clamp(int(std::floor(overlayProgress(done, total) * 100.0)), 0, 100);
}

ProgressOverlay::ProgressOverlay(QWidget* parent) : QWidget(parent) {
    // Qt then does not erase the area first, so the veil is painted over what the parent shows
    // beneath.
    setAttribute(Qt::WA_NoSystemBackground);
    // Over everything: it swallows the pointer while shown.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // The parent is used at once, so it must not be null. A child is not told when its parent is
    // resized, hence the filter.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    // This lifts the overlay above the siblings that exist now; one raised later would cover it.
    raise();
}

bool ProgressOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // False lets the parent go on to handle its own resize.
    return false;
}

void ProgressOverlay::setTexts(const std::optional<QString>& titleKey, const std::optional<QString>& descriptionKey) {
    titleKey_ = titleKey;
    descriptionKey_ = descriptionKey;
    update();
}

void ProgressOverlay::setProgress(int done, int total) {
    done_ = done;
    total_ = total;
    update();
}

QString ProgressOverlay::titleText() const {
    return translate(titleKey_.value_or(QStringLiteral("common.migrating_data")));
}

QString ProgressOverlay::descriptionText() const {
    // Only a missing key takes the default. A key that is present but empty passes through
    // value_or and yields no text, which makes paintEvent drop the line and its gap.
    const QString key = descriptionKey_.value_or(QStringLiteral("common.migration_description"));
    return key.isEmpty() ? QString() : translate(key);
}

QString ProgressOverlay::percentText() const {
    return SettingsService::instance().formatPercent(QString::number(overlayPercent(done_, total_)));
}

void ProgressOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Palette::progressVeil());
    const bool dark = ThemeService::instance().isDark();
    const QColor surface = Palette::surface.forMode(dark);
    const QColor text = Palette::onSurface.forMode(dark);
    const QColor secondary = Palette::onSurfaceSecondary.forMode(dark);

    const int pad = SM::progressCardPadding;
    // The card keeps its full width until the window is too narrow for it and both margins. With a
    // margin of 20, say, a window of 300 leaves at most 260.
    const int cardWidth = std::min(width() - 2 * SM::progressCardMargin, SM::progressCardWidth);
    const int inner = cardWidth - 2 * pad;
    const TextStyle titleStyle = AppTextStyles::titleLarge();
    const TextStyle bodyStyle = AppTextStyles::bodyMedium();
    const QString title = titleText();
    const QString description = descriptionText();
    const QFontMetrics tm(titleStyle.font());
    const QFontMetrics bm(bodyStyle.font());
    // Measured with the same font, width and flags as the drawText call below; if these differ,
    // the text no longer fits the height reserved for it. The 1000 is only room to wrap in.
    const int titleH = tm.boundingRect(QRect(0, 0, inner, 1000), Qt::TextWordWrap | Qt::AlignHCenter, title).height();
    const int descH =
        description.isEmpty()
            ? 0
            : SM::progressTitleToText +
                  bm.boundingRect(QRect(0, 0, inner, 1000), Qt::TextWordWrap | Qt::AlignHCenter, description).height();
    // This sum lists the same parts in the same order as the steps of y below, so a gap added in
    // one place must be added in the other.
    const int height = pad + SM::progressIcon + SM::progressIconToTitle + titleH + descH + SM::progressTextToTrack +
                       SM::progressTrackHeight + SM::progressTrackToPercent + SM::progressPercentHeight + pad;
    // The local height hides the widget's own method, hence this->height().
    const QRect card((width() - cardWidth) / 2, (this->height() - height) / 2, cardWidth, height);

    QPainterPath path;
    path.addRoundedRect(QRectF(card), Radius::panel, Radius::panel);
    // The shadow is the card's own shape moved down and is filled first, so the card hides all but
    // the shifted edge.
    p.fillPath(path.translated(0, SM::progressShadowOffset), Palette::progressShadow());
    p.fillPath(path, surface);

    int y = card.top() + pad;
    AppIcons::paint(p, QRectF(card.center().x() - SM::progressIcon / 2, y, SM::progressIcon, SM::progressIcon),
                    QStringLiteral("sync"), Palette::info());
    y += SM::progressIcon + SM::progressIconToTitle;
    p.setFont(titleStyle.font());
    p.setPen(text);
    p.drawText(QRect(card.left() + pad, y, inner, titleH), Qt::TextWordWrap | Qt::AlignHCenter, title);
    y += titleH;
    if (!description.isEmpty()) {
        y += SM::progressTitleToText;
        p.setFont(bodyStyle.font());
        p.setPen(secondary);
        // descH includes the gap above the text, which y has already passed.
        const int textH = descH - SM::progressTitleToText;
        p.drawText(QRect(card.left() + pad, y, inner, textH), Qt::TextWordWrap | Qt::AlignHCenter, description);
        y += textH;
    }
    y += SM::progressTextToTrack;
    const QRectF track(card.left() + pad, y, inner, SM::progressTrackHeight);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, SM::progressTrackRadius, SM::progressTrackRadius);
    p.fillPath(trackPath, Palette::border.forMode(dark));
    // The bar uses the exact fraction, not the rounded percentage: 1 of 4 on a track of 200 is 50
    // wide, and 5 of 4 stops at the full 200.
    const double value = std::clamp(overlayProgress(done_, total_), 0.0, 1.0);
    if (value > 0) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(track.left(), track.top(), track.width() * value, track.height()),
                           SM::progressTrackRadius, SM::progressTrackRadius);
        p.fillPath(bar, Palette::primary());
    }
    y += SM::progressTrackHeight + SM::progressTrackToPercent;
    p.setFont(AppTextStyles::bodySmall().font());
    p.setPen(secondary);
    p.drawText(QRect(card.left() + pad, y, inner, SM::progressPercentHeight), Qt::AlignHCenter | Qt::AlignVCenter,
               percentText());
}

}  // namespace qw
