/*
 * Builds the widgets that show history: a tile for one entry, a draggable sheet listing many, and
 * a section that shows the first entry and can open that sheet. Entries reach the section through
 * setEntries, directly or from a stream, and each call rebuilds its body; until the first call it
 * shows a spinner. A tile takes its icon, colour and title from the styles, looked up by entry
 * type, with fallbacks for unknown types. Built with details it shows them in place; built
 * without, a tap opens them in a sheet of their own.
 */
#include "ui/history/history_tile.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/history/history_text.h"
#include "ui/painted_control.h"
#include "ui/sheet_drag_handle.h"
#include "ui/sheets/draggable_sheet.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/history_metrics.h"
#include "ui/style/palette.h"
#include "ui/style/style_sheets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qw {

namespace HM = HistoryMetrics;

namespace {

// Opacity of the box behind an icon, which is filled with the icon's own colour.
constexpr double iconTint = 0.12;
const char* const kEditNoteIcon = "edit_note";
const char* const kHistoryIcon = "history";

// One line of text in a colour role, cut with an ellipsis when it does not fit.
class ElidedLine : public QWidget {
public:
    // The text and style are moved into block_, so the body must read them from there and not from
    // the parameters.
    ElidedLine(QString text, TextStyle style, const ColorRole& color, QWidget* parent)
        : QWidget(parent), block_{std::move(text), std::move(style), 1}, color_(color) {
        // With an ignored width the layout may make the line narrower than its text. Otherwise a
        // long name or address would widen the whole tile instead of being cut.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(int(std::ceil(block_.style.lineHeightPx())));
        setAccessibleName(block_.text);
    }
    QString text() const { return block_.text; }
    QSize sizeHint() const override { return QSize(int(std::ceil(block_.naturalWidth())), height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The role is asked for its colour at each paint, so a repaint is enough to pick up a
        // changed colour.
        block_.paint(p, QRectF(rect()), color_(), Qt::AlignLeft, layoutDirection());
    }

private:
    TextBlock block_;
    ColorRole color_;
};

// Icons take a role rather than a colour, so the entry's colour is given for both of the role's
// values.
ColorRole fixedRole(const QColor& c) { return ColorRole{"historyEntry", c, c}; }

// Returns the widget and hands its layout out through the pointer. With a null parent the caller
// must pass the widget on to an owner.
QWidget* column(QWidget* parent, QVBoxLayout** out, QMargins margins = {}, int spacing = 0) {
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(margins);
    l->setSpacing(spacing);
    *out = l;
    return w;
}

IconView* iconBox(const QString& icon, const QColor& color, int iconSize, int pad, int radius, QWidget* parent) {
    auto* v = new IconView(icon, iconSize, fixedRole(color), parent);
    // The padding counts on both sides: an icon of 20 with a pad of 8 gives a box of 36.
    v->setBox(iconSize + 2 * pad, fixedRole(withAlpha(color, iconTint)), radius);
    return v;
}

SheetOptions historySheetOptions() {
    SheetOptions o;
    o.topRadius = HM::sheetRadius;
    o.backgroundRole = Palette::background;
    // Lets the sheet take the full height available; how far it opens is set by the limits each
    // draggable body is built with.
    o.maxHeightFactor = 1.0;
    // The body follows the pointer itself.
    o.enableDrag = false;
    return o;
}

QScrollArea* sheetScroll(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    // The content follows the width of the viewport, which lets long texts wrap and makes a
    // horizontal scroll bar needless.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleSheets::applySheetScrollList(scroll);
    // The scroll area takes ownership of the content, which is why callers can build it without a
    // parent.
    scroll->setWidget(content);
    return scroll;
}

}  // namespace

// --- HistoryEntryTile ---

QString historyUserDisplayName(const HistoryEntry& e) {
    // An empty user name counts as missing, so the name is then derived from the email; with
    // neither, the result is empty and callers leave the line out.
    const QString name = e.userName.value_or(QString());
    return name.isEmpty() && e.userEmail ? displayNameFromEmail(*e.userEmail) : name;
}

HistoryTileLook HistoryTileLook::cappedNoteWithPerson() { return {HM::cappedNoteLines, true, {}}; }

// Delegates with a default look, so both constructors share one path for building the card.
HistoryEntryTile::HistoryEntryTile(HistoryEntry entry, HistoryEntryStyles styles, HistoryDescribe describe,
                                   bool showDetails, QWidget* parent)
    : HistoryEntryTile(std::move(entry), std::move(styles), std::move(describe), showDetails, HistoryTileLook{},
                       parent) {}

HistoryEntryTile::HistoryEntryTile(HistoryEntry entry, HistoryEntryStyles styles, HistoryDescribe describe,
                                   bool showDetails, HistoryTileLook look, QWidget* parent)
    : QWidget(parent),
      entry_(std::move(entry)),
      styles_(std::move(styles)),
      describe_(std::move(describe)),
      showDetails_(showDetails),
      look_(look) {
    // The members must be set before this point: color() reads entry_ and styles_, and
    // buildContent() also uses describe_, showDetails_ and look_. The content is built once, so
    // later changes to those members would not show.
    SurfaceCard::Options o;
    o.accentColor = color();
    o.padding = HM::tilePadding;
    o.cornerRadius = HM::tileRadius;
    o.lift.scale = HM::hoverScale;
    o.lift.liftMs = HM::hoverMs;
    o.lift.boxMs = HM::boxMs;
    o.lift.restShadows = cardShadows;
    o.lift.liftedShadows = subtleCardShadows;
    o.lift.focusDropsLift = false;
    // A tile that already shows its note gets no tap action, since the sheet would only repeat it.
    if (!showDetails_) o.onTap = [this] { openDetailsSheet(); };
    card_ = new SurfaceCard(buildContent(), o, this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(card_);
}

QString HistoryEntryTile::noteText(const QString& note) const {
    // A formatter given by the screen replaces the general one completely; it is not tried first
    // with a fallback.
    return describe_ ? describe_(note) : describeHistoryText(note);
}

std::optional<QString> HistoryEntryTile::actorLineOf(const HistoryEntry& e) {
    // No value means that neither column is set. For an empty name and "ada.king@x" the line reads
    // "Ada King - ada.king@x"; if both are present but empty, it is an empty text.
    if (!e.userName && !e.userEmail) return std::nullopt;
    QString name = e.userName.value_or(QString());
    if (name.isEmpty() && e.userEmail) name = displayNameFromEmail(*e.userEmail);
    QStringList parts;
    if (!name.isEmpty()) parts << name;
    if (e.userEmail && !e.userEmail->isEmpty()) parts << *e.userEmail;
    return parts.join(QStringLiteral(" - "));
}

std::optional<QString> HistoryEntryTile::actorLine() const { return actorLineOf(entry_); }

QString HistoryEntryTile::icon() const {
    const auto it = styles_.constFind(entry_.type);
    // Types without a style still get a tile, with the edit-note icon, the primary colour and the
    // raw type as title.
    return it != styles_.constEnd() ? it->icon : QString::fromLatin1(kEditNoteIcon);
}

QColor HistoryEntryTile::color() const {
    const auto it = styles_.constFind(entry_.type);
    // A style may leave its colour unset; an invalid colour falls back to the primary one just as
    // an unknown type does.
    return it != styles_.constEnd() && it->color.isValid() ? it->color : Palette::primary();
}

QString HistoryEntryTile::title() const {
    const auto it = styles_.constFind(entry_.type);
    // This takes precedence over title when a style sets both, and it receives an empty text when
    // the entry has no note.
    if (it != styles_.constEnd() && it->titleFromNote) return it->titleFromNote(entry_.details.value_or(QString()));
    if (it == styles_.constEnd() || !it->title) return entry_.type;
    // The figures of a kind live in the row's details column; the note is free text.
    return it->title(entry_.detailsObject.value_or(Json()));
}

QString HistoryEntryTile::describedDetails() const {
    const QString details = entry_.details.value_or(QString());
    // Returning early keeps the formatter from being called with an empty note.
    return details.isEmpty() ? QString() : noteText(details);
}

QWidget* HistoryEntryTile::buildContent() {
    QVBoxLayout* col;
    // Built without a parent because the constructor hands the result to the card.
    QWidget* content = column(nullptr, &col);

    auto* row = new QWidget(content);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(HM::iconGap);
    h->addWidget(iconBox(icon(), color(), HM::icon, HM::iconPad, HM::iconBoxRadius, row), 0, Qt::AlignTop);
    QVBoxLayout* texts;
    QWidget* textCol = column(row, &texts);
    texts->addWidget(new AppText(title(), AppTextStyles::bodySmall().withWeight(600), 0, textCol));
    texts->addSpacing(HM::titleGap);
    texts->addWidget(new AppText(compactHistoryTimestamp(entry_.createdAt), AppTextStyles::caption(), 0, textCol));
    // The actor line under the timestamp and the person line at the bottom exclude each other, so
    // the user is named once.
    if (const auto actor = actorLine(); actor && !look_.personLine) {
        auto* line = new ElidedLine(*actor, AppTextStyles::hint(), Palette::textSecondary, textCol);
        line->setObjectName(QStringLiteral("historyActor"));
        texts->addWidget(line);
    }
    h->addWidget(textCol, 1);
    col->addWidget(row);

    const QString described = describedDetails();
    // The check is on the described text, not the stored note, so a formatter that returns nothing
    // also removes the box.
    if (showDetails_ && !described.isEmpty()) {
        col->addSpacing(HM::detailsGap);
        auto* box = new CardFrame(Palette::background, Palette::background, HM::detailsRadius, content);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(HM::detailsPad, HM::detailsPad, HM::detailsPad, HM::detailsPad);
        details_ = new AppText(described, AppTextStyles::bodySmall(), look_.noteMaxLines, box);
        inner->addWidget(details_);
        col->addWidget(box);
    }
    // Added whether or not details are shown; the function may return null, and then no gap is
    // left either.
    if (QWidget* block = look_.belowNote ? look_.belowNote(content) : nullptr) {
        col->addSpacing(HM::detailsGap);
        col->addWidget(block);
    }
    // The person line uses the name only, without the address that actorLine adds.
    const QString author = historyUserDisplayName(entry_);
    if (look_.personLine && !author.isEmpty()) {
        col->addSpacing(HM::personGap);
        person_ = new QWidget(content);
        auto* line = new QHBoxLayout(person_);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(HM::personIconGap);
        line->addWidget(new IconView(QStringLiteral("person"), HM::personIcon, Palette::textSecondary, person_));
        auto* name = new ElidedLine(author, AppTextStyles::hint(), Palette::textSecondary, person_);
        name->setObjectName(QStringLiteral("historyPerson"));
        line->addWidget(name, 1);
        col->addWidget(person_);
    }
    return content;
}

void HistoryEntryTile::openDetailsSheet() {
    // The texts and colours are worked out now and copied into the builder, which uses nothing of
    // the tile itself. The sheet therefore keeps showing the entry as it was at the tap.
    const QString iconName = icon();
    const QColor accent = color();
    const QString titleText = title();
    const QString details = describedDetails();
    const QString stamp = compactHistoryTimestamp(entry_.createdAt);
    // The sheet names the user without the email, unlike the tile's actor line.
    const QString actor = historyUserDisplayName(entry_);

    auto builder = [=](BottomSheet&) -> QWidget* {
        auto* body = new DraggableSheetBody({HM::detailsOpen, HM::detailsMin, HM::detailsMax});
        QVBoxLayout* top;
        QWidget* header = column(body, &top);
        top->addWidget(new SheetDragHandle(DragHandleStyles::history(), header));
        auto* row = new QWidget(header);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(HM::sheetSide, HM::sheetHeaderV, HM::sheetSide, HM::sheetHeaderV);
        h->setSpacing(HM::sheetIconGap);
        h->addWidget(iconBox(iconName, accent, HM::sheetIcon, HM::sheetIconPad, HM::sheetIconRadius, row), 0,
                     Qt::AlignTop);
        QVBoxLayout* texts;
        QWidget* textCol = column(row, &texts);
        texts->addWidget(new AppText(titleText, AppTextStyles::titleMedium(), 0, textCol));
        texts->addSpacing(HM::sheetTitleGap);
        texts->addWidget(new AppText(stamp, AppTextStyles::caption(), 0, textCol));
        if (!actor.isEmpty()) {
            texts->addSpacing(HM::sheetActorGap);
            auto* line = new ElidedLine(actor, AppTextStyles::hint(), Palette::textSecondary, textCol);
            line->setObjectName(QStringLiteral("historyActor"));
            texts->addWidget(line);
        }
        h->addWidget(textCol, 1);
        top->addWidget(row);
        top->addSpacing(HM::sheetHeaderToDivider);
        top->addWidget(makeSheetDivider(header));
        body->addHeader(header);

        QVBoxLayout* inner;
        QWidget* content = column(nullptr, &inner,
                                  QMargins(HM::sheetBodySide, HM::sheetBodyTop, HM::sheetBodySide, HM::sheetBodySide));
        // Without a note the title is repeated in the secondary colour, so the body of the sheet
        // is never blank.
        auto* text = details.isEmpty()
                         ? new AppText(titleText, AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 0)
                         : new AppText(details, AppTextStyles::bodySmall(), 0);
        text->setObjectName(QStringLiteral("historyDetailsText"));
        inner->addWidget(text);
        // Takes up the spare height so that a short text stays at the top.
        inner->addStretch(1);
        body->setBody(sheetScroll(content, body));
        return body;
    };
    detach(showAppBottomSheet(builder, this, historySheetOptions()), this, QStringLiteral("HistoryEntryTile"));
    // The sheet is looked up right after the call, without waiting for its result; the signal is
    // sent only when one is found.
    if (BottomSheet* sheet = topSheet(this)) emit detailsSheetOpened(sheet);
}

// --- HistoryEntryList ---

HistoryEntryList::HistoryEntryList(Options options, QWidget* parent)
    : DraggableSheetBody({HM::listOpen, HM::listMin, HM::listMax}, parent) {
    DraggableSheetBody* body = this;

    QVBoxLayout* top;
    QWidget* header = column(body, &top);
    top->addWidget(new SheetDragHandle(DragHandleStyles::history(), header));
    auto* title = new AppText(translate(options.titleKey), AppTextStyles::titleLarge(), 1, header);
    top->addWidget(title, 0, Qt::AlignHCenter);
    top->addSpacing(HM::listTitleBelow);
    top->addWidget(makeSheetDivider(header));
    body->addHeader(header);

    // An empty list gets its own body and returns early, so rows_ stays empty and no scroll area
    // is made.
    if (options.entries.isEmpty()) {
        auto* box = new QWidget(body);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(HM::emptyPad, HM::emptyPad, HM::emptyPad, HM::emptyPad);
        empty_ = new AppText(translate(options.emptyKey),
                             AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 0, box);
        empty_->setAlignment(Qt::AlignCenter);
        // The label holds a colour already resolved from the palette, so it must be set again when
        // the theme changes. The QPointer covers a callback that runs after the label is gone.
        followTheme(empty_, [t = QPointer<AppText>(empty_)] {
            if (t) t->setStyle(AppTextStyles::bodySmall().withColor(Palette::textSecondary()));
        });
        l->addWidget(empty_, 0, Qt::AlignHCenter | Qt::AlignTop);
        l->addStretch(1);
        body->setBody(box);
        return;
    }
    QVBoxLayout* list;
    QWidget* content =
        column(nullptr, &list, QMargins(HM::sheetBodySide, HM::sheetBodyTop, HM::sheetBodySide, HM::sheetBodySide),
               HM::listRowGap);
    for (const HistoryEntry& e : options.entries) {
        // The second argument asks for a row with its details, the same meaning as the tile's
        // showDetails; the section passes false for its single row.
        QWidget* row = options.itemBuilder ? options.itemBuilder(e, true)
                                           : new HistoryEntryTile(e, options.styles, options.describe, true);
        // An item builder may return null to leave an entry out; such entries are missing from
        // rows_ too, so its indexes need not match those of the entries.
        if (!row) continue;
        list->addWidget(row);
        rows_ << row;
    }
    list->addStretch(1);
    body->setBody(sheetScroll(content, body));
}

void HistoryEntryList::show(Options options, QWidget* context) {
    // The builder owns its copy of the options, so the caller's may go away before the sheet is
    // built.
    auto builder = [options = std::move(options)](BottomSheet&) -> QWidget* { return new HistoryEntryList(options); };
    detach(showAppBottomSheet(builder, context, historySheetOptions()), context, QStringLiteral("HistoryEntryList"));
}

// --- RecentHistorySection ---

RecentHistorySection::RecentHistorySection(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* header = new QWidget(this);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(HM::sectionSide, 0, HM::sectionSide, 0);
    h->addWidget(new AppText(translate(options_.titleKey), AppTextStyles::titleMedium(), 1, header), 1);
    h->addWidget(
        new AppText(translate(QStringLiteral("common_ui.last_activity")), AppTextStyles::caption(), 1, header));
    lay->addWidget(header);
    lay->addSpacing(HM::sectionHeaderGap);
    body_ = new QWidget(this);
    auto* b = new QVBoxLayout(body_);
    b->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(body_);
    // Must come last, because rebuild places its content in body_ and uses its layout. No entries
    // are set yet, so the first result is the spinner.
    rebuild();
}

const QList<HistoryEntry>& RecentHistorySection::entries() const {
    // A reference is returned, so the loading state needs a list that outlives the call; callers
    // cannot tell loading from empty here.
    static const QList<HistoryEntry> none;
    return entries_ ? *entries_ : none;
}

void RecentHistorySection::setEntries(const std::optional<QList<HistoryEntry>>& entries) {
    // A missing list is stored as an empty one, so any call ends the loading state for good: the
    // empty text appears, not the spinner.
    entries_ = entries.value_or(QList<HistoryEntry>());
    rebuild();
}

void RecentHistorySection::rebuild() {
    // Deleting the content also deletes the widgets inside it, so the three pointers below are
    // cleared before any branch can return; each branch sets only those it creates.
    if (content_) delete content_;
    latest_ = nullptr;
    empty_ = nullptr;
    button_ = nullptr;
    QVBoxLayout* col;
    content_ = column(body_, &col);
    body_->layout()->addWidget(content_);

    if (!entries_) {
        col->addWidget(new SpinnerView(DisplayMetrics::loadingMoreSide, DisplayMetrics::spinnerStroke, content_), 0,
                       Qt::AlignCenter);
        return;
    }
    if (entries_->isEmpty()) {
        auto* box = new CardFrame(Palette::surface, Palette::border, HM::emptyBoxRadius, content_);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(HM::emptyBoxPad, HM::emptyBoxPad, HM::emptyBoxPad, HM::emptyBoxPad);
        empty_ = new AppText(translate(options_.emptyKey),
                             AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 0, box);
        empty_->setAlignment(Qt::AlignCenter);
        followTheme(empty_, [t = QPointer<AppText>(empty_)] {
            if (t) t->setStyle(AppTextStyles::bodySmall().withColor(Palette::textSecondary()));
        });
        l->addWidget(empty_);
        // In line with the tiles, which keep room around them for their lift.
        col->setContentsMargins(DisplayMetrics::liftRoom, DisplayMetrics::liftRoom, DisplayMetrics::liftRoom,
                                DisplayMetrics::liftRoom);
        col->addWidget(box);
        return;
    }
    // Nothing is sorted here: the first entry is shown as the latest, so the list must arrive with
    // the newest entry in front.
    const HistoryEntry& first = entries_->first();
    // Here false asks for the short form; the default tile then opens its details on tap.
    latest_ = options_.itemBuilder ? options_.itemBuilder(first, false)
                                   : new HistoryEntryTile(first, options_.styles, options_.describe, false);
    if (latest_) col->addWidget(latest_);
    // With one entry the tile already shows the whole history; from two on, the button leads to
    // the rest. It appears even when the item builder returned no tile.
    if (entries_->size() > 1) {
        col->addSpacing(HM::sectionButtonGap);
        button_ = new AppButton(
            translate(QStringLiteral("inventory.view_full_history")), [this] { openFullHistory(); },
            ButtonVariant::ghost, ButtonSize::medium, content_);
        button_->setIcon(QString::fromLatin1(kHistoryIcon));
        col->addWidget(button_);
    }
}

void RecentHistorySection::openFullHistory() {
    HistoryEntryList::Options o;
    // The sheet gets its own copy of the list, so entries that arrive while it is open change the
    // section but not the sheet.
    o.entries = entries();
    o.titleKey = options_.sheetTitleKey;
    o.emptyKey = options_.emptyKey;
    o.styles = options_.styles;
    o.itemBuilder = options_.itemBuilder;
    o.describe = options_.describe;
    HistoryEntryList::show(std::move(o), this);
}

void followHistoryStream(RecentHistorySection* section, ListStream<HistoryEntry>& stream, const QString& logTag) {
    // The stream may deliver after the section has been destroyed; the QPointer is null by then
    // and the update is dropped.
    QPointer<RecentHistorySection> history(section);
    stream.listen(
        [history](const std::vector<HistoryEntry>& entries) {
            if (history) history->setEntries(QList<HistoryEntry>(entries.begin(), entries.end()));
        },
        [logTag](std::exception_ptr e) { debugLog(logTag + errorText(e)); });
}

}  // namespace qw
