/*
 * Shows a bottom sheet with a search field over a list of time zones and gives back the one
 * tapped. Typed text goes to ZoneList::setQuery, which builds its rows anew from the filtered
 * zones. A tap runs the choose callback, which closes the sheet with the zone as its value, and
 * the waiting coroutine turns that value back into text. No zone is saved here; that is left to
 * the caller.
 */
#include "features/tv/time_zone_picker.h"

#include "core/translations.h"
#include "features/tv/tv_time_zones.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/sheets/draggable_sheet.h"
#include "ui/style/tv_style.h"
#include "ui/tappable_surface.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace qw {

namespace {

// The list part, redrawn at once as the search text changes.
class ZoneList : public QWidget {
public:
    // The empty query fills the list before it is first shown, so it does not have to wait for
    // typing.
    ZoneList(QString current, std::function<void(const QString&)> choose)
        : current_(std::move(current)), choose_(std::move(choose)) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
        setQuery(QString());
    }
    void setQuery(const QString& query) {
        // The old rows leave the layout and are hidden at once, so they do not show beside the new
        // ones, but they are deleted only when control is back in the event loop.
        if (rows_) {
            layout_->removeWidget(rows_);
            rows_->hide();
            rows_->deleteLater();
        }
        rows_ = new QWidget(this);
        auto* v = new QVBoxLayout(rows_);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        for (const QString& zone : filterTvTimeZones(query)) {
            // Compared as exact text, so a current zone that is not in the filtered list leaves no
            // row marked.
            const bool chosen = zone == current_;
            auto* row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
            h->setSpacing(Spacing::md);
            h->addWidget(
                new IconView(chosen ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                             IconSize::lg, chosen ? Palette::primary : Palette::textMuted));
            auto* texts = new QWidget;
            auto* t = new QVBoxLayout(texts);
            t->setContentsMargins(0, 0, 0, 0);
            t->setSpacing(0);
            TextStyle label = AppTextStyles::bodyMedium();
            if (chosen) label = label.withWeight(600).withColor(Palette::primary());
            t->addWidget(new AppText(timeZoneLabel(zone), label, 1));
            t->addWidget(new AppText(zone, AppTextStyles::caption(), 1));
            h->addWidget(texts, 1);
            // The zone is captured by value because the tap comes long after this loop has ended.
            auto* tap = new TappableSurface(
                row, [this, zone] { choose_(zone); }, {}, Radius::control);
            tap->setObjectName(QStringLiteral("tv_zone_") + zone);
            v->addWidget(tap);
        }
        // Takes up the spare height, so a short search result stays at the top instead of
        // spreading out.
        v->addStretch(1);
        layout_->addWidget(rows_);
    }

private:
    QString current_;
    std::function<void(const QString&)> choose_;
    QVBoxLayout* layout_;
    QWidget* rows_ = nullptr;
};

}  // namespace

QCoro::Task<std::optional<QString>> showTimeZonePicker(QPointer<QWidget> context, QString current) {
    // The widget may have gone before the coroutine starts; that counts as nothing chosen.
    if (!context) co_return std::nullopt;
    SheetOptions options;
    // Full height: the body itself follows the pointer between its least and greatest share.
    options.maxHeightFactor = 1.0;
    options.enableDrag = false;
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(
        [current](BottomSheet& sheet) -> QWidget* {
            // The row callback outlives this builder, so it holds a guarded pointer: a tap after
            // the sheet has gone does nothing.
            QPointer<BottomSheet> s(&sheet);
            auto* body = new DraggableSheetBody(
                {TvMetrics::zonePickerStart, TvMetrics::zonePickerMin, TvMetrics::zonePickerMax});
            body->setObjectName(QStringLiteral("tv_zone_picker"));
            auto* header = new QWidget(body);
            auto* v = new QVBoxLayout(header);
            v->setContentsMargins(Layout::sheetSidePadding, Spacing::md, Layout::sheetSidePadding, Spacing::md);
            v->setSpacing(Spacing::md);
            v->addWidget(sheetDragHandle(), 0, Qt::AlignHCenter);
            v->addWidget(new AppText(translate(QStringLiteral("tv.timezone")), AppTextStyles::titleLarge(), 1));
            v->addWidget(makeSheetDivider());
            // Made before the search field, though it stands below it, because the field's
            // callback needs the list.
            auto* list = new ZoneList(current, [s](const QString& zone) {
                if (s) s->close(zone);
            });
            FormTextFieldOptions search;
            search.hint = translate(QStringLiteral("common.search"));
            search.prefixIcon = QStringLiteral("search");
            search.onChanged = [list](const QString& text) { list->setQuery(text); };
            auto* field = new FormTextField(search);
            field->setObjectName(QStringLiteral("tv_zone_search"));
            v->addWidget(field);
            body->addHeader(header);
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            // Without its own background the viewport lets the sheet's surface show behind the
            // rows.
            scroll->viewport()->setAutoFillBackground(false);
            scroll->setWidget(list);
            body->setBody(scroll);
            return body;
        },
        context, options);
    const std::optional<QVariant> chosen = co_await std::move(showing);
    // Closing the sheet without a choice carries no value. That and a value that is not
    // convertible to text both come back as none, so the caller can leave its zone as it is.
    if (!chosen || !chosen->canConvert<QString>()) co_return std::nullopt;
    co_return chosen->toString();
}

}  // namespace qw
