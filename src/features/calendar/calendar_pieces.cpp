#include "features/calendar/calendar_pieces.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "data/table_watch.h"
#include "features/calendar/calendar_texts.h"
#include "features/todos/todo_linked_name.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/box_layouts.h"
#include "ui/date_picker.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/layout_helpers.h"
#include "ui/marquee_text.h"
#include "ui/painters.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/todo_style.h"
#include "ui/tappable_surface.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

namespace CM = CalendarMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Puts one colour in both places of a role, so a colour taken from an entry or a status can go to
// widgets that expect a ColorRole.
ColorRole fixedRole(const char* name, const QColor& c) { return ColorRole{name, c, c}; }

// Every field the sheet shows or acts on.
bool sameEntry(const CalendarEntry& a, const CalendarEntry& b) {
    // A field newly shown in the sheet has to be compared here as well; otherwise CalendarSheet
    // takes its change for no change and keeps the old content.
    return a.id == b.id && a.title == b.title && a.subtitle == b.subtitle && a.date == b.date && a.type == b.type &&
           a.status == b.status && a.color == b.color && a.sourceId == b.sourceId && a.clientName == b.clientName &&
           a.isForecast == b.isForecast;
}

// Midnight in local time stands for "no time given", so an entry really set to 00:00 shows no time
// either. The conversion comes first because midnight UTC is 02:00 in a zone two hours ahead.
// Seconds do not count.
bool hasTimeOfDay(const Instant& date) {
    const Instant local = date.toLocal();
    return local.hour() != 0 || local.minute() != 0;
}

// A filled rounded button in the entry's colour: an icon and a white label.
class ViewDetailsButton : public QWidget {
public:
    ViewDetailsButton(QColor color, std::function<void()> onTap, QWidget* parent = nullptr)
        : QWidget(parent), color_(color), onTap_(std::move(onTap)) {
        setFixedHeight(CM::viewButtonHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setObjectName(QStringLiteral("calendarViewDetails"));
        setAccessibleName(tx("calendar.view_details"));
    }
    // Mouse and keyboard both end here; with an empty callback the button does nothing.
    void click() {
        if (onTap_) onTap_();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawRoundedRect(QRectF(rect()), CM::viewButtonRadius, CM::viewButtonRadius);
        const TextStyle style = AppTextStyles::buttonLabel();
        const QString label = tx("calendar.view_details");
        // Icon, gap and label are centred as one group: a group 120 wide in a button of 300 starts
        // at x = 90.
        const double w = IconSize::md + Spacing::sm + QFontMetricsF(style.font()).horizontalAdvance(label);
        double x = (width() - w) / 2;
        AppIcons::paint(p, QRectF(x, (height() - IconSize::md) / 2.0, IconSize::md, IconSize::md),
                        QStringLiteral("open_in_new"), Palette::onAccent());
        x += IconSize::md + Spacing::sm;
        p.setFont(style.font());
        p.setPen(Palette::onAccent());
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
    // A press that is dragged off the button and released outside does nothing.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (rect().contains(e->position().toPoint())) click();
    }
    // Other keys go to QWidget, which leaves them unhandled so that they can reach the parent
    // widget.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)
            click();
        else
            QWidget::keyPressEvent(e);
    }

private:
    QColor color_;
    std::function<void()> onTap_;
};

// A pill of the entry colour with the kind's icon and label.
QWidget* kindBadge(const CalendarEntry& entry, QWidget* parent) {
    const CalendarKindLook& look = calendarKindLook(entry.type);
    auto* box = new CardFrame(fixedRole("calendarBadgeFill", withAlpha(entry.color, CM::badgeTint)),
                              fixedRole("calendarBadgeBorder", Qt::transparent), CM::tileHeight, parent);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(Spacing::md, Spacing::xs, Spacing::md, Spacing::xs);
    h->setSpacing(Spacing::xsPlus);
    h->addWidget(
        new IconView(QString::fromLatin1(look.icon), IconSize::sm, fixedRole("calendarBadgeIcon", entry.color), box));
    h->addWidget(new AppText(tx(look.kindKey), AppTextStyles::labelMedium().withColor(entry.color), 1, box));
    // Maximum keeps the pill from growing wider than its icon and label need.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

}  // namespace

// ---------------------------------------------------------------- IconLabelValueRow

IconLabelValueRow::IconLabelValueRow(const QString& icon, const QString& label, const QString& value,
                                     std::optional<QColor> valueColor, QWidget* parent)
    : QWidget(parent) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Spacing::smPlus);
    // Aligned to the top so that the icon stays beside the label when the value runs over several
    // lines.
    h->addWidget(new IconView(icon, IconSize::md, Palette::textSecondary, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(Spacing::xxs);
    column->addWidget(new AppText(label, AppTextStyles::overline().withColor(Palette::textSecondary()), 1, this));
    TextStyle style = AppTextStyles::bodyMediumSecondary();
    style = style.withColor(valueColor.value_or(Palette::textPrimary()));
    value_ = new AppText(value, style, 0, this);
    column->addWidget(value_);
    h->addLayout(column, 1);
}

// ---------------------------------------------------------------- CalendarEntryTile

QString calendarTileTime(const Instant& date) {
    // The dash fills the time column, so an entry without a time keeps the same layout as its
    // neighbours.
    if (!hasTimeOfDay(date)) return QStringLiteral("-");
    return formatTime(date.toLocal().toQDateTime());
}

// Lays out time, kind icon, texts, status and arrow from the start edge, leaving out the client
// line and the status chip when they have nothing to show. The texts are read once here, so a
// changed entry needs a new tile.
CalendarEntryTile::CalendarEntryTile(CalendarEntry entry, std::function<void(const CalendarEntry&)> onTap,
                                     QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), onTap_(std::move(onTap)), fade_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("calendarEntryTile"));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(CM::tileHeight);
    fade_->setDuration(CM::hoverMs);
    // hover_ runs between 0 and 1 and is the only thing the fade changes; paintEvent derives the
    // shadow, the border colour and the border width from it.
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hover_ = v.toDouble();
        update();
    });
    auto* h = new QHBoxLayout(this);
    // The start margin is as wide as the stripe that paintEvent draws, so the time does not cover
    // it.
    h->setContentsMargins(CM::stripeWidth, 0, Spacing::md, 0);
    h->setSpacing(0);
    // Small enough for "10:00" in the column.
    time_ = new AppText(calendarTileTime(entry_.date), AppTextStyles::caption().withWeight(700), 1, this);
    time_->setAlignment(Qt::AlignCenter);
    time_->setFixedWidth(CM::timeColumn);
    h->addWidget(time_, 0, Qt::AlignVCenter);
    auto* icon = new IconView(QString::fromLatin1(calendarKindLook(entry_.type).icon), CM::tileIcon,
                              fixedRole("calendarTileIcon", entry_.color), this);
    // The widget is given the size of the whole icon box, because paintEvent takes the area of the
    // gradient from its geometry.
    icon->setFixedSize(CM::iconBox, CM::iconBox);
    h->addWidget(icon);
    h->addSpacing(Spacing::md);
    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, Spacing::md, 0, Spacing::md);
    texts->setSpacing(Spacing::xxs);
    // Record texts are shown as plain text.
    // A long title scrolls sideways rather than losing its end.
    texts->addWidget(new MarqueeText(entry_.title, AppTextStyles::bodyMediumStrong().withWeight(600), this));
    // A name made only of spaces would leave an icon with nothing beside it, so it counts as none.
    if (entry_.clientName && !entry_.clientName->trimmed().isEmpty()) {
        auto* line = new QHBoxLayout();
        line->setSpacing(Spacing::xs);
        line->addWidget(new IconView(QStringLiteral("person_outline"), IconSize::xs, Palette::textSecondary, this));
        line->addWidget(new AppText(*entry_.clientName, AppTextStyles::caption(), 1, this), 1);
        texts->addLayout(line);
    }
    h->addLayout(texts, 1);
    if (entry_.status && !entry_.status->isEmpty()) {
        // The label is for reading, while the colour is looked up from the stored status, so a
        // translated label does not affect it. Without a status, status_ is left as it was and no
        // chip is made.
        status_ = calendarStatusLabel(*entry_.status);
        const QColor c = calendarStatusColor(*entry_.status);
        auto* chip = new CardFrame(fixedRole("calendarStatusFill", withAlpha(c, CM::statusTint)),
                                   fixedRole("calendarStatusBorder", Qt::transparent), CM::statusRadius, this);
        auto* ch = new QHBoxLayout(chip);
        ch->setContentsMargins(Spacing::sm, Spacing::xxs, Spacing::sm, Spacing::xxs);
        TextStyle st = AppTextStyles::caption().withWeight(700).withColor(c);
        st.letterSpacing = CM::statusSpacing;
        auto* label = new AppText(status_, st, 1, chip);
        label->setObjectName(QStringLiteral("calendarStatusChip"));
        ch->addWidget(label);
        h->addWidget(chip, 0, Qt::AlignVCenter);
        h->addSpacing(Spacing::sm);
    }
    h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textSecondary, this));
    // The icon box's gradient is painted by the tile under the icon.
    icon->setAttribute(Qt::WA_TranslucentBackground);
}

QSize CalendarEntryTile::sizeHint() const { return QSize(QWidget::sizeHint().width(), CM::tileHeight); }

// The order of painting matters: shadow, card, stripe and icon box come first, and the border
// last, so that it runs over the stripe's outer edge.
void CalendarEntryTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border is drawn centred on this edge, so half its width falls outside; the inset leaves
    // room for it within the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The two shadow lists are not blended: the stronger one takes over once the fade is past its
    // middle.
    const QList<BoxShadow> shadows = hover_ > 0.5 ? softCardShadows() : subtleCardShadows();
    for (const BoxShadow& s : shadows) paintBoxShadow(p, box, CM::tileRadius, s);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::surface());
    p.drawRoundedRect(box, CM::tileRadius, CM::tileRadius);
    // The stripe along the start edge, clipped to the card's corners.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(box, CM::tileRadius, CM::tileRadius);
    p.setClipPath(clip);
    p.fillRect(QRectF(box.left(), box.top(), CM::stripeWidth, box.height()), entry_.color);
    p.restore();
    // The icon box: the entry colour from 20 % to 8 %.
    if (auto* icon = findChild<IconView*>()) {
        const QRectF r = QRectF(icon->geometry());
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, withAlpha(entry_.color, CM::iconFrom));
        g.setColorAt(1, withAlpha(entry_.color, CM::iconTo));
        p.setBrush(g);
        p.drawRoundedRect(r, CM::iconBoxRadius, CM::iconBoxRadius);
    }
    const QColor rest = Palette::border();
    const QColor hot = withAlpha(entry_.color, CM::hoverBorderAlpha);
    const QColor border = hover_ > 0 ? lerpColor(rest, hot, hover_) : rest;
    p.setBrush(Qt::NoBrush);
    // The width follows the fade as the colour does: at hover_ 0.5 it is halfway between the
    // hairline and the full hover border.
    p.setPen(QPen(border, Layout::hairline + (CM::hoverBorder - Layout::hairline) * hover_));
    p.drawRoundedRect(box, CM::tileRadius, CM::tileRadius);
}

void CalendarEntryTile::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    hovered_ = true;
    fade_->stop();
    // Starting from the present value avoids a jump when the pointer turns back early: if it left
    // and hover_ has fallen to 0.4, the new fade runs from 0.4 to 1. leaveEvent does the same
    // towards 0.
    fade_->setStartValue(hover_);
    fade_->setEndValue(1.0);
    fade_->start();
}

void CalendarEntryTile::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    hovered_ = false;
    fade_->stop();
    fade_->setStartValue(hover_);
    fade_->setEndValue(0.0);
    fade_->start();
}

void CalendarEntryTile::mouseReleaseEvent(QMouseEvent* e) {
    // Only a left button released inside the tile counts. The callback receives a reference to the
    // tile's own entry, so code that may outlive the tile has to copy it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_(entry_);
}

void CalendarEntryTile::keyPressEvent(QKeyEvent* e) {
    // Without a callback these keys are not consumed and go on to the parent like the others.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap_) {
        onTap_(entry_);
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- CalendarDayEntryList

CalendarDayEntryList::CalendarDayEntryList(std::vector<CalendarEntry> entries,
                                           std::function<void(const CalendarEntry&)> onTap, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("calendarDayEntryList"));
    auto* v = bareColumn(this, CM::listGap);
    // An empty day gets a message in empty_ and returns early, so tiles_ stays empty; otherwise
    // only tiles_ is filled.
    if (entries.empty()) {
        v->setContentsMargins(CM::listSide, Spacing::xxxl, CM::listSide, Spacing::xxxl);
        empty_ = new QWidget(this);
        auto* ev = bareColumn(empty_, Spacing::md);
        const QColor grey = withAlpha(Palette::textSecondary(), CM::emptyIconAlpha);
        ev->addWidget(
            new IconView(QStringLiteral("event_available"), CM::emptyIcon, fixedRole("calendarEmpty", grey), empty_), 0,
            Qt::AlignHCenter);
        auto* text = new AppText(tx("calendar.no_events"), AppTextStyles::bodyMediumSecondary(), 0, empty_);
        text->setAlignment(Qt::AlignHCenter);
        ev->addWidget(text);
        v->addWidget(empty_);
        return;
    }
    v->setContentsMargins(CM::listSide, Spacing::sm, CM::listSide, Spacing::sm);
    for (CalendarEntry& e : entries) {
        // The vector was taken by value, so its entries can be moved out, while each tile gets its
        // own copy of the callback. Tiles follow the given order; sorting is up to the caller.
        auto* tile = new CalendarEntryTile(std::move(e), onTap, this);
        v->addWidget(tile);
        tiles_ << tile;
    }
}

// ---------------------------------------------------------------- CalendarLinkedRecordRow

const QStringList& CalendarLinkedRecordRow::watchedTables() {
    static const QStringList tables = {"todos",      "clients",        "jobs",      "invoices", "vehicles",
                                       "properties", "inbound_orders", "inventory", "expenses", "vault"};
    return tables;
}

CalendarLinkedRecordRow::CalendarLinkedRecordRow(QString todoId, Deps deps, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("calendarLinkedRecordRow"));
    box_ = bareColumn(this);
    TodoLinkedNameLoader::Deps ld;
    ld.repo = deps.repo;
    ld.resolve = deps.resolve;
    loader_ = new TodoLinkedNameLoader(std::move(todoId), ld, this);
    // Connected before the first load, so a name that is available at once is not missed.
    connect(loader_, &TodoLinkedNameLoader::nameChanged, this, [this] { show(); });
    // The load runs on its own and the constructor does not wait for it. The show() at the end
    // finds whatever name is there by then, and nameChanged draws the row again when another
    // arrives.
    detach(loader_->load(), this, QStringLiteral("CalendarSheet"));
    // A renamed or deleted record anywhere: the cache is emptied and the name read again.
    watch_ = deps.repo.database().watchTables(watchedTables());
    connect(watch_.get(), &TableWatch::changed, this, [this] {
        // The clearing has to come before the load, which could otherwise find the old name in the
        // cache. The resolver is a shared instance, so names cached for other users of it go too.
        LinkedRecordResolver::instance().clear();
        detach(loader_->load(), this, QStringLiteral("CalendarSheet"));
    });
    // Listening starts after the connection is made, so no change is reported without a receiver.
    watch_->listen();
    show();
}

CalendarLinkedRecordRow::~CalendarLinkedRecordRow() {
    // Ends what listen() began in the constructor, so the watch does not go on after the row is
    // gone.
    if (watch_) watch_->cancel();
}

// Draws the row from the loader's current name. It hides QWidget::show, so a call on this type
// rebuilds the content and does not change the widget's visibility.
void CalendarLinkedRecordRow::show() {
    // At once, so the row never shows two names.
    delete row_;
    // Cleared because the path for an empty name returns without a new row, and the next call
    // would then delete the same pointer twice.
    row_ = nullptr;
    if (loader_->name().isEmpty()) {
        // With no linked name, the row gives up its top margin too and has no content to take up
        // height.
        box_->setContentsMargins(0, 0, 0, 0);
        return;
    }
    box_->setContentsMargins(0, Spacing::smPlus, 0, 0);
    row_ = new IconLabelValueRow(QStringLiteral("link"), tx("todo.linked_record"), loader_->name(), std::nullopt, this);
    box_->addWidget(row_);
}

// ---------------------------------------------------------------- CalendarEntryDetail

CalendarEntryDetail::CalendarEntryDetail(const CalendarEntry& entry, std::function<void()> onViewDetails,
                                         CalendarLinkedRecordRow::Deps linkDeps, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("calendarEntryDetail"));
    auto* v = bareColumn(this, Spacing::sm);
    v->setContentsMargins(sheetPadding(this, Spacing::xxl, Spacing::xxl, Spacing::sm));
    v->addWidget(sheetDragHandle(this), 0, Qt::AlignHCenter);
    // The column already puts Spacing::sm between widgets, so the spacer adds only the difference
    // and the whole gap comes to Spacing::xl. The other subtractions in this constructor work the
    // same way.
    v->addSpacing(Spacing::xl - Spacing::sm);
    v->addWidget(kindBadge(entry, this), 0, Qt::AlignLeft);
    v->addSpacing(Spacing::lg - Spacing::sm);
    title_ = new AppText(entry.title, AppTextStyles::titleLarge().withWeight(700), 0, this);
    title_->setObjectName(QStringLiteral("calendarEntryTitle"));
    v->addWidget(title_);
    v->addSpacing(Spacing::lg - Spacing::sm);
    const QString tag = calendarLocaleTag();
    const Instant local = entry.date.toLocal();
    // Rows appear in the order of these calls. labels_ collects the translation keys and not the
    // translated words, so it reads the same in every language.
    auto row = [&](const char* icon, const char* label, const QString& value, std::optional<QColor> color = {}) {
        v->addWidget(new IconLabelValueRow(QString::fromLatin1(icon), tx(label), value, color, this));
        labels_ << QString::fromLatin1(label);
    };
    // The skeleton names the wanted parts (year, full month name, weekday and day); the locale tag
    // decides their order and wording.
    row("calendar_today", "calendar.date", formatDateSkeleton(local.date(), QStringLiteral("yMMMMEEEEd"), tag));
    if (hasTimeOfDay(entry.date)) row("schedule", "calendar.time", formatTime(local.toQDateTime()));
    if (entry.type == CalendarEventType::todo) {
        linked_ = new CalendarLinkedRecordRow(entry.sourceId, linkDeps, this);
        v->addWidget(linked_);
    }
    if (entry.clientName && !entry.clientName->trimmed().isEmpty())
        row("person_outline", "calendar.client", *entry.clientName);
    if (entry.status && !entry.status->isEmpty()) {
        v->addSpacing(Spacing::smPlus - Spacing::sm);
        row("info_outline", "calendar.status", calendarStatusLabel(*entry.status), calendarStatusColor(*entry.status));
    }
    if (entry.subtitle && !entry.subtitle->trimmed().isEmpty()) row("notes", "calendar.description", *entry.subtitle);
    v->addSpacing(Spacing::xxl - Spacing::sm);
    // The sourceId of a forecast is a forecast key and not a record id, so there is no record to
    // open. It gets a note in place of the button, and onViewDetails goes unused; one of info_ and
    // viewDetails_ is set, not both.
    if (entry.isForecast) {
        auto* box = new CardFrame(fixedRole("calendarInfoFill", withAlpha(entry.color, CM::infoFill)),
                                  fixedRole("calendarInfoBorder", withAlpha(entry.color, CM::infoBorder)),
                                  CM::infoRadius, this);
        box->setObjectName(QStringLiteral("calendarForecastInfo"));
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
        h->setSpacing(Spacing::sm);
        h->addWidget(
            new IconView(QStringLiteral("info_outline"), IconSize::sm, fixedRole("calendarInfoIcon", entry.color), box),
            0, Qt::AlignTop);
        h->addWidget(
            new AppText(tx("calendar.virtual_event_info"), AppTextStyles::bodySmall().withColor(entry.color), 0, box),
            1);
        info_ = box;
        v->addWidget(box);
    } else {
        viewDetails_ = new ViewDetailsButton(entry.color, std::move(onViewDetails), this);
        v->addWidget(viewDetails_);
    }
}

// ---------------------------------------------------------------- CalendarSheet

CalendarSheet::CalendarSheet(CalendarEntry entry, ListStream<CalendarEntry> feed,
                             std::function<void(const CalendarEntry&)> open, CalendarLinkedRecordRow::Deps linkDeps,
                             QWidget* parent)
    : QWidget(parent),
      entry_(std::move(entry)),
      feed_(std::move(feed)),
      open_(std::move(open)),
      linkDeps_(std::move(linkDeps)) {
    setObjectName(QStringLiteral("calendarSheet"));
    box_ = bareColumn(this);
    // The content is built before the feed is heard, so the sheet is complete even when the feed
    // is not valid or sends nothing. In the first case it simply stays as it was opened.
    rebuild();
    if (!feed_.isValid()) return;
    // The listener holds a guarded pointer and not this, so a list delivered after the sheet is
    // gone is ignored.
    QPointer<CalendarSheet> self(this);
    feed_.listen(
        [self](const std::vector<CalendarEntry>& list) {
            if (!self) return;
            // The entry is matched by id and kind. One that is no longer in the list matches
            // nothing, and the sheet then keeps the last content it had and does not close.
            for (const CalendarEntry& e : list)
                if (e.id == self->entry_.id && e.type == self->entry_.type) {
                    // The feed sends a whole list on any change; the same entry again keeps the
                    // content (and the linked row's name) as it is.
                    if (sameEntry(e, self->entry_)) return;
                    // Stored before the rebuild, because rebuild reads entry_ for the new content.
                    self->entry_ = e;
                    self->rebuild();
                    return;
                }
        },
        [](std::exception_ptr error) { debugLog(QStringLiteral("[CalendarSheet] canlı olay: ") + errorText(error)); });
}

CalendarSheet::~CalendarSheet() { feed_.cancel(); }

void CalendarSheet::rebuild() {
    // The old detail may be the source of the event being handled, so it is left to the event
    // loop; detail_ is pointed at its successor just below.
    if (detail_) detail_->deleteLater();
    QPointer<CalendarSheet> self(this);
    detail_ = new CalendarEntryDetail(
        entry_,
        [self] {
            // Reads entry_ at the moment of the tap and not a copy from the build, so the callback
            // gets the same data the sheet holds.
            if (self && self->open_) self->open_(self->entry_);
        },
        linkDeps_, this);
    box_->addWidget(detail_);
}

QCoro::Task<void> showCalendarEntrySheet(QWidget* context, CalendarEntry entry, ListStream<CalendarEntry> feed,
                                         std::function<void(const CalendarEntry&)> open) {
    // The stream is moved into the sheet, and the shared pointer lets the builder below stay
    // copyable while it carries the stream. The builder can serve only one sheet: a second call
    // would receive a stream that was already moved from.
    auto holder = std::make_shared<ListStream<CalendarEntry>>(std::move(feed));
    QPointer<QWidget> ctx(context);
    QCoro::Task<std::optional<QVariant>> shown = showAppBottomSheet(
        [entry, holder, open, ctx](BottomSheet& sheet) -> QWidget* {
            // The tap comes long after this builder has returned, and the sheet may be gone by
            // then, so it is held by a guarded pointer. The entry is still passed on in that case.
            QPointer<BottomSheet> s(&sheet);
            return new CalendarSheet(entry, std::move(*holder), [s, open](const CalendarEntry& e) {
                // The sheet closes first; the record's screen opens above the calendar.
                if (s) s->closeWithoutValue();
                if (open) open(e);
            });
        },
        context);
    // The caller's task ends when the sheet's own task does. Its result is dropped, because a tap
    // on the button has already been reported through open.
    co_await std::move(shown);
}

}  // namespace qw
