/*
 * Builds the views of the key helper page: the loading, offline, no-match and empty-filter states,
 * the header bar, the region filter and the result list. The status views share a centred column,
 * and their buttons run callbacks handed in by the caller. The filter bar reports a tapped code
 * through its callback, and setSelected() marks the chosen chip. The result list holds the records
 * and builds a card for each, in one column or in a grid, starting over when the window or its own
 * width calls for another arrangement.
 */
#include "features/vehicle_keys/key_helper_views.h"

#include "core/translations.h"
#include "features/vehicle_keys/key_pieces.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/display/app_text.h"
#include "ui/display/auto_scroll_row.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/style/component_styles.h"
#include "ui/style/vehicle_key_style.h"
#include "ui/tappable_surface.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qw {

namespace KM = VehicleKeyMetrics;
namespace KP = VehicleKeyPalette;

namespace {
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Adds only the upper stretch. The caller has to add a matching one after its last piece, or the
// content sinks to the bottom instead of standing in the middle.
QVBoxLayout* centredColumn(QWidget* w) {
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
    v->setSpacing(0);
    v->addStretch(1);
    return v;
}

// Also used for the button that clears the filter, so that one bears the refresh icon as well. The
// style is built on first use and shared by all these buttons.
QWidget* outlinedRetry(const QString& label, std::function<void()> action, QWidget* parent) {
    // Blue label and icon on a faint blue border, quieter than the shared outline.
    static const ButtonStyle style{transparentRole(), tinted(KP::accent, 0.08), tinted(KP::accent, 0.3), KP::accent,
                                   KP::accent};
    auto* b = new AppButton(label, std::move(action), ButtonVariant::outline, ButtonSize::medium, parent);
    b->setButtonStyle(style);
    b->setIcon(QStringLiteral("refresh"));
    return b;
}

// The icon, textGap below it the text, belowGap below that the optional piece under it.
QWidget* statusView(const QString& icon, int iconSize, const QString& text, QWidget* below, int textGap, int belowGap,
                    QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* v = centredColumn(w);
    v->addWidget(new IconView(icon, iconSize, Palette::textMuted, w), 0, Qt::AlignHCenter);
    v->addSpacing(textGap);
    auto* t = new AppText(text, AppTextStyles::bodyMediumSecondary(), 0, w);
    t->setObjectName(QStringLiteral("keyHelperStatusText"));
    // The text takes the full width of the column and centres its lines inside it. Aligning the
    // widget in the layout instead would hold it to its size hint.
    t->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    v->addWidget(t);
    // The piece arrives without a parent and is owned by this view from here on. Without a piece
    // its gap is left out too, so the icon and text stay centred.
    if (below) {
        v->addSpacing(belowGap);
        below->setParent(w);
        v->addWidget(below, 0, Qt::AlignHCenter);
    }
    v->addStretch(1);
    return w;
}

// A line of pieces: wrapping in the list, one auto-scrolling line in the grid.
QWidget* pieceLine(const QList<QWidget*>& pieces, bool grid, QWidget* parent) {
    // Starts without a parent because its place depends on the mode: in the grid it goes inside
    // the scrolling row, which takes the parent instead, while in the list it is itself the line
    // returned.
    auto* holder = new QWidget;
    // Grid cards have a fixed height, so a line that wrapped could outgrow its card; list cards
    // can grow with it.
    if (grid) {
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(KM::chipGap);
        for (QWidget* p : pieces) h->addWidget(p);
        h->addStretch(1);
        return new AutoScrollRow(holder, parent);
    }
    holder->setParent(parent);
    auto* wrap = new WrapLayout(KM::chipGap, holder);
    for (QWidget* p : pieces) wrap->addWidget(p);
    return holder;
}
}  // namespace

// Lays out its own column because a spinner stands where statusView() puts an icon; the closing
// stretch is therefore added here.
QWidget* makeKeyHelperLoading(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("keyHelperLoading"));
    auto* v = centredColumn(w);
    v->addWidget(new SpinnerView(IconSize::hero, KM::spinnerStroke, w), 0, Qt::AlignHCenter);
    v->addSpacing(Spacing::lg);
    auto* t = new AppText(tx("vehicles.helper_loading"), AppTextStyles::bodyMediumSecondary(), 0, w);
    t->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    v->addWidget(t);
    v->addStretch(1);
    return w;
}

// The button is created without a parent and statusView() adopts it. The object name goes on the
// whole view, not on the text, which has a name of its own.
QWidget* makeKeyHelperOffline(std::function<void()> retry, QWidget* parent) {
    QWidget* w =
        statusView(QStringLiteral("cloud_off"), KM::statusIcon, tx("vehicles.helper_offline"),
                   outlinedRetry(tx("common.retry"), std::move(retry), nullptr), Spacing::md, Spacing::md, parent);
    w->setObjectName(QStringLiteral("keyHelperOffline"));
    return w;
}

// The vehicle line takes the place that the other status views give to a button, so this view
// offers no action.
QWidget* makeKeyHelperNoMatch(const KeyHelperVehicle& vehicle, QWidget* parent) {
    auto* line = new AppText(keyHelperVehicleLine(vehicle), AppTextStyles::bodyMediumStrong(), 0);
    line->setObjectName(QStringLiteral("keyHelperVehicleLine"));
    line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QWidget* w = statusView(QStringLiteral("search_off"), KM::noMatchIcon, tx("vehicles.helper_no_match"), line,
                            Spacing::lg, Spacing::sm, parent);
    w->setObjectName(QStringLiteral("keyHelperNoMatch"));
    return w;
}

QWidget* makeKeyHelperFilterEmpty(std::function<void()> clear, QWidget* parent) {
    QWidget* w = statusView(QStringLiteral("filter_alt_off"), KM::statusIcon, tx("vehicles.helper_filter_empty"),
                            outlinedRetry(tx("vehicles.helper_filter_clear"), std::move(clear), nullptr), Spacing::md,
                            Spacing::md, parent);
    w->setObjectName(QStringLiteral("keyHelperFilterEmpty"));
    return w;
}

QWidget* makeKeyHelperHeader(const QString& text, QWidget* parent) {
    auto* bar = new CardFrame(KP::band, KP::band, 0, parent);
    bar->setObjectName(QStringLiteral("keyHelperHeader"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(KM::headerPadH, KM::headerPadV, KM::headerPadH, KM::headerPadV);
    auto* t = new AppText(text, AppTextStyles::bodyMedium().withWeight(600), 1, bar);
    t->setObjectName(QStringLiteral("keyHelperHeaderText"));
    // The stretch factor gives the text the full width between the paddings.
    h->addWidget(t, 1);
    return bar;
}

// ---- region filter ----

namespace {
KeyChoiceStyle regionChipStyle() {
    KeyChoiceStyle s;
    s.chosen = {keyTint(KP::accent, 0.12), keyTint(KP::accent, 0.4), KP::accent, 600};
    s.rest = {transparentRole(), Palette::border, Palette::textSecondary, 600};
    return s;
}
}  // namespace

RegionFilterChip::RegionFilterChip(QString label, bool selected, std::function<void()> onTap, QWidget* parent)
    : KeyChoicePill(std::move(label), regionChipStyle(), selected, std::move(onTap), parent) {
    surface()->setObjectName(QStringLiteral("regionChipSurface"));
}

// With fewer than two regions there is nothing to choose, so the bar hides and gives up its
// height. It then has no chips, and setSelected() does nothing. Otherwise a chip for all regions
// comes first, followed by the codes in the order given.
RegionFilterBar::RegionFilterBar(const QStringList& regions, const std::optional<QString>& selected,
                                 std::function<void(std::optional<QString>)> onSelect, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("regionFilterBar"));
    if (regions.size() < 2) {
        hide();
        setFixedHeight(0);
        return;
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Spacing::lg, Spacing::sm, Spacing::lg, Spacing::sm);
    auto* holder = new QWidget(this);
    auto* wrap = new WrapLayout(KM::regionChipGap, holder);
    // Chips and codes grow together, so the same index means the same chip in both lists. The tap
    // handler copies the callback and the code, since the constructor's arguments are gone by the
    // time of a tap.
    auto add = [&](const QString& label, bool on, std::optional<QString> code) {
        auto* chip = new RegionFilterChip(
            label, on, [onSelect, code] { onSelect(code); }, holder);
        chips_ << chip;
        codes_ << code;
        wrap->addWidget(chip);
    };
    // No code stands for all regions, so this chip is on when nothing is selected. In the loop
    // below an empty selection equals no code, which leaves the other chips off.
    add(tx("vehicles.helper_filter_all"), !selected, std::nullopt);
    for (const QString& r : regions) add(keyValueLabel(QStringLiteral("region"), r), selected == r, r);
    outer->addWidget(holder);
}

// Changes only the marking and does not run the callback, so it can be called from within that
// callback. An empty region marks the first chip; a code not on the bar leaves every chip
// unmarked.
void RegionFilterBar::setSelected(const std::optional<QString>& region) {
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(codes_[i] == region);
}

void RegionFilterBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Palette::surface());
    p.setPen(QPen(Palette::border(), 0.5));
    // A pen 0.5 wide centred 0.25 above the edge stays wholly inside the bar: at height 48 it
    // covers 47.5 to 48.
    p.drawLine(QPointF(0, height() - 0.25), QPointF(width(), height() - 0.25));
}

// ---- result card ----

KeyRecordCard::KeyRecordCard(VehicleKeyRecord record, std::function<void()> onTap, bool grid, QWidget* parent)
    : QWidget(parent), record_(std::move(record)) {
    setObjectName(QStringLiteral("keyRecordCard"));
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    // Only the first image is used. Without images the thumbnail gets nullopt and has just the key
    // type to go by.
    const QStringList images = imagesOf(record_);
    h->addWidget(new KeyImageThumbnail(images.isEmpty() ? std::nullopt : std::optional<QString>(images.first()),
                                       keyTypeOf(record_), KM::thumbSide, KM::thumbSide, KM::thumbRadius, row),
                 0, Qt::AlignVCenter);
    h->addSpacing(Spacing::md);
    auto* col = new QWidget(row);
    auto* v = new QVBoxLayout(col);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Together with the stretch at the end of the column this centres the texts vertically when
    // the card is taller than they need, as a fixed-height grid card can be.
    v->addStretch(1);
    auto* name = new AppText(keyNameOf(record_), AppTextStyles::bodyLarge().withWeight(700), 2, col);
    name->setObjectName(QStringLiteral("keyCardName"));
    v->addWidget(name);
    // The type line and its gap are added together, so a record without a type leaves no hole
    // under the name.
    if (const auto type = keyTypeTokenOf(record_)) {
        v->addSpacing(Spacing::xxs);
        auto* t = new AppText(keyValueLabel(QStringLiteral("key_type"), type),
                              AppTextStyles::caption().withColor(Palette::textSecondary()), 1, col);
        t->setObjectName(QStringLiteral("keyCardType"));
        v->addWidget(t);
    }
    v->addSpacing(Spacing::sm);
    // The order is fixed: chip, frequencies, batteries. Each kind has at most one pill, with
    // several values joined inside it, and a kind without values gets none.
    QList<QWidget*> specs;
    const Json& key = record_.section("key");
    if (const auto chip = trimmedTextOf(key, "chip"))
        specs << keyPill(QStringLiteral("sim_card"), *chip, keySpecChipStyle());
    QStringList freq;
    for (const KeyFrequency& f : frequenciesOf(record_)) freq << f.text();
    if (!freq.isEmpty())
        specs << keyPill(QStringLiteral("sensors"), freq.join(QStringLiteral(", ")), keySpecChipStyle());
    const QStringList batteries = batteriesOf(record_);
    if (!batteries.isEmpty())
        specs << keyPill(QStringLiteral("battery_full"), batteries.join(QStringLiteral(", ")), keySpecChipStyle());
    if (!specs.isEmpty()) {
        QWidget* line = pieceLine(specs, grid, col);
        line->setObjectName(QStringLiteral("keySpecChips"));
        v->addWidget(line);
    }
    v->addSpacing(Spacing::sm);
    QList<QWidget*> tags;
    const QStringList regions = record_.regions();
    // Shows the first regions up to the limit and counts the rest in one last tag. If the limit
    // were 3, five regions would give three tags and "+2", while exactly three would give no extra
    // tag.
    for (int i = 0; i < regions.size() && i < KM::regionTagsShown; ++i)
        tags << keyPill({}, keyValueLabel(QStringLiteral("region"), regions[i]), keyInfoTagStyle());
    if (regions.size() > KM::regionTagsShown)
        tags << keyPill({}, QStringLiteral("+") + QString::number(regions.size() - KM::regionTagsShown),
                        keyInfoTagStyle());
    // Unlike the line of specs, this one is added even when the record lists no regions.
    QWidget* tagLine = pieceLine(tags, grid, col);
    tagLine->setObjectName(QStringLiteral("keyRegionTags"));
    v->addWidget(tagLine);
    v->addStretch(1);
    h->addWidget(col, 1);
    h->addSpacing(Spacing::sm);
    h->addWidget(new IconView(QStringLiteral("chevron_right"), KM::chevron, Palette::textMuted, row), 0,
                 Qt::AlignVCenter);

    SurfaceCard::Options o;
    o.accentColor = KP::accent();
    o.onTap = std::move(onTap);
    o.padding = Spacing::md;
    o.cornerRadius = KM::cardRadius;
    o.expandChild = true;
    card_ = new SurfaceCard(row, o, this);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(card_);
    // Grid cards share one height so that the rows line up. In the list the height is left to the
    // content, which may wrap.
    if (grid) setFixedHeight(KM::cardHeight);
}

// ---- result list ----

KeyHelperResultList::KeyHelperResultList(std::vector<VehicleKeyRecord> records,
                                         std::function<void(const VehicleKeyRecord&)> open, QWidget* parent)
    : QWidget(parent), records_(std::move(records)), open_(std::move(open)) {
    setObjectName(QStringLiteral("keyHelperResults"));
    // The layout installs itself on the widget, and rebuild() reaches it through layout(), so it
    // has to exist before the first rebuild.
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    // This first build may go by a width that is not final; the show and resize handlers correct
    // it.
    rebuild();
}

// The mode depends on the width of the whole window, whereas the number of columns depends on the
// room inside the list.
bool KeyHelperResultList::gridFor(int windowWidth) { return windowWidth >= KM::gridFromWidth; }

int KeyHelperResultList::columnsFor(int availableWidth) {
    // Whole-number division counts the cards that fit, each with its gap. If the two made 400
    // together, 1000 would give 2 columns and 300 would give 0, raised to 1. That lower bound also
    // protects the divisions by columns_ in rebuild().
    return std::clamp(availableWidth / (KM::cardMaxWidth + KM::gridGap), 1, KM::gridMaxColumns);
}

// Before the list is placed in its final window this is the width of its topmost ancestor, or its
// own if it has no parent.
int KeyHelperResultList::windowWidth() const { return window() ? window()->width() : width(); }

// The list may have been built before it was put into its window, so the mode is checked again
// here. A change in columns alone is left to resizeEvent().
void KeyHelperResultList::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (gridFor(windowWidth()) != grid_) rebuild();
}

void KeyHelperResultList::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool grid = gridFor(windowWidth());
    const int cols = columnsFor(width() - 2 * KM::listPadding);
    // Columns count only in grid mode. In the list columns_ is 0 while columnsFor() gives at least
    // 1, so comparing them there would rebuild on every resize.
    if (grid != grid_ || (grid && cols != columns_)) rebuild();
}

// Replaces the whole content instead of moving cards about, so the new scroll area does not keep
// the old scroll position. Pointers taken from cards_ earlier must not be used afterwards.
void KeyHelperResultList::rebuild() {
    grid_ = gridFor(windowWidth());
    columns_ = grid_ ? columnsFor(width() - 2 * KM::listPadding) : 0;
    // The old content leaves the layout at once to make room for the new, but is deleted only
    // later, because a rebuild can run while events are still being handled.
    if (content_) {
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    // These pointers lead into the content just given up and would dangle once it is deleted.
    cards_.clear();
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("keyHelperResultsInner"));
    auto makeCard = [this](const VehicleKeyRecord& r, bool grid, QWidget* parent) {
        // The tap handler keeps its own copy of the record, so it does not depend on records_. The
        // open callback may be empty and is tested at the moment of the tap.
        auto* card = new KeyRecordCard(
            r,
            [this, r] {
                if (open_) open_(r);
            },
            grid, parent);
        cards_ << card;
        return card;
    };
    if (grid_) {
        auto* g = new QGridLayout(inner);
        g->setContentsMargins(KM::listPadding, KM::listPadding, KM::listPadding, KM::gridBottomPadding);
        g->setHorizontalSpacing(KM::gridGap);
        g->setVerticalSpacing(KM::gridGap);
        // Fills the grid row by row: with 3 columns the record at index 4 lands in row 1, column
        // 1.
        for (size_t i = 0; i < records_.size(); ++i)
            g->addWidget(makeCard(records_[i], true, inner), int(i) / columns_, int(i) % columns_, Qt::AlignTop);
        // Every column gets the same stretch, used or not, so a single card keeps its column's
        // width instead of spreading over the whole row.
        for (int c = 0; c < columns_; ++c) g->setColumnStretch(c, 1);
        // Rounds up to the first row after the cards, which takes the spare height. With 7 records
        // in 3 columns the cards fill rows 0 to 2 and row 3 stretches.
        g->setRowStretch(int((records_.size() + columns_ - 1) / columns_), 1);
    } else {
        auto* v = new QVBoxLayout(inner);
        v->setContentsMargins(KM::listPadding, KM::listPadding, KM::listPadding, KM::listPadding);
        v->setSpacing(KM::listGap);
        for (const auto& r : records_) v->addWidget(makeCard(r, false, inner));
        v->addStretch(1);
    }
    auto* scroll = new AppScrollArea(inner, Qt::Vertical, this);
    content_ = scroll;
    layout()->addWidget(scroll);
}

}  // namespace qw
