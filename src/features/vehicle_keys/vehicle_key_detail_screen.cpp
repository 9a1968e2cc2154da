/*
 * Shows one vehicle key record: a summary panel with correction entry points, and four tabs of
 * which one page is built at a time. The screen keeps its state in a few fields (language, fetch
 * flag, chosen tab, wide or narrow) and rebuild() makes the whole content anew from them. A
 * language change goes through fetchFor, which shows a spinner while runFetch loads the texts, and
 * then rebuilds. Corrections travel from a tapped field to the KeyCorrectionScope on the holder,
 * which opens the sheet through openKeyFieldCorrection.
 */
#include "features/vehicle_keys/vehicle_key_detail_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/vehicle_keys/key_detail_blocks.h"
#include "features/vehicle_keys/key_detail_tabs.h"
#include "features/vehicle_keys/key_pieces.h"
#include "features/vehicle_keys/key_suggestion_sheets.h"
#include "features/vehicle_keys/vehicle_key_info.h"
#include "features/vehicle_keys/vehicle_key_suggestion.h"
#include "ui/app_button.h"
#include "ui/box_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/pinned_tab_bar_header.h"
#include "ui/style/vehicle_key_style.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qw {

namespace KM = VehicleKeyMetrics;
namespace KP = VehicleKeyPalette;

namespace {
const QString kTag = QStringLiteral("KeyDetail");
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The order here is the tab index. It has to agree with the cases of makeTab, the loop of four in
// KeyDetailTabBar and the clamp to 0..3 in setTab; a further tab means changing each of them.
const char* const kTabKeys[] = {"vehicles.helper_tab_programming", "vehicles.helper_tab_cutting",
                                "vehicles.helper_tab_decoding", "vehicles.helper_tab_fixing"};

// Index 0 has no case of its own: it falls to the default, as would an index out of range, and
// gives the programming page.
QWidget* makeTab(int index, const VehicleKeyRecord& record, QWidget* parent) {
    switch (index) {
    case 1: return makeKeyCuttingTab(record, parent);
    case 2: return makeKeyDecodingTab(record, parent);
    case 3: return makeKeyRepairTab(record, parent);
    default: return makeKeyProgrammingTab(record, parent);
    }
}

// The gallery with the suggest-photo pill over its top right corner.
class SummaryGallery : public QWidget {
public:
    SummaryGallery(const VehicleKeyRecord& record, int height, QWidget* parent) : QWidget(parent) {
        auto* v = bareColumn(this);
        gallery_ = new KeyImageGallery(record, height, this);
        v->addWidget(gallery_);
        KeyPillStyle s{KP::onPhoto};
        s.fillRole = KP::photoButton;
        s.borderRole = ColorRole{"keyPhotoButtonBorder", Qt::transparent, Qt::transparent};
        s.radius = Radius::panel;
        s.iconSize = IconSize::xs;
        s.textStyle = AppTextStyles::caption().withWeight(700);
        QWidget* pill = keyPill(QStringLiteral("add_photo_alternate"), tx("vehicle_key.suggest_photo"), s);
        auto* surface = new TappableSurface(pill, {}, {}, Radius::panel, this);
        surface->setObjectName(QStringLiteral("keySuggestPhoto"));
        // The tap handler needs the surface itself to find the scope, so it is set after
        // construction and holds a guarded pointer. Without a scope above the surface the tap does
        // nothing.
        QPointer<TappableSurface> at(surface);
        surface->setOnTap([at] {
            if (!at) return;
            if (KeyCorrectionScope* scope = findKeyCorrectionScope(at))
                detach(scope->open(at->window(), QStringLiteral("images")), at, kTag);
        });
        button_ = surface;
    }

protected:
    // The pill floats over the gallery outside the layout, so nothing else sizes or places it. In
    // a widget 400 wide, a pill 120 wide gets its left edge at 280 less Spacing::sm.
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        button_->adjustSize();
        button_->move(width() - button_->width() - Spacing::sm, Spacing::sm);
        button_->raise();
    }

private:
    KeyImageGallery* gallery_;
    QWidget* button_;
};

QWidget* factChip(const QString& icon, const QString& text) { return keyPill(icon, text, keyInfoChipStyle()); }
}  // namespace

// The record and the strings come by value because they must live in the coroutine until the sheet
// closes, which may be after the caller has gone. The path picks the field's spec from the
// catalogue, and that spec tells the sheet which field it edits.
QCoro::Task<void> openKeyFieldCorrection(QWidget* context, VehicleKeyRecord record, QString path,
                                         std::optional<QString> keyId, std::optional<QString> current) {
    const KeyFieldSpec spec = KeyFieldCatalogue::specFor(path);
    QCoro::Task<void> sheet = showSuggestCorrectionSheet(context, std::move(record), spec, current, keyId);
    co_await std::move(sheet);
}

// Explains how to suggest a correction. The sheet's answer is dropped, so confirming and
// dismissing have the same effect here.
QCoro::Task<void> showCorrectionHowTo(QWidget* context) {
    QCoro::Task<std::optional<bool>> sheet =
        showConfirmSheet(context, tx("vehicle_key.suggest_howto"), tx("vehicle_key.suggest_correction"));
    co_await std::move(sheet);
}

// Collects one line for each fact the record holds, each wrapped in a tap area that carries the
// field path to correct. The pieces are made without a parent and join the card's layout at the
// end. A record without facts yields null, so callers must test the result.
QWidget* makeKeyFactsCard(const VehicleKeyRecord& record, QWidget* parent) {
    QList<QWidget*> lines;
    const QString chip = chipLineOf(record);
    if (!chip.isEmpty()) lines << keyFieldTapArea(QStringLiteral("key.chip"), factChip(QStringLiteral("memory"), chip));
    // The test asks whether a value is present, not what it says, so a negative answer gets its
    // chip as well.
    if (const auto clone = cloneableOf(record))
        lines << keyFieldTapArea(
            QStringLiteral("key.cloneable"),
            factChip(QStringLiteral("content_copy"),
                     tx("vehicle_key.cloneable") + QStringLiteral(": ") + keyValueLabel(QStringLiteral("tri"), clone)));
    const auto freqs = frequenciesOf(record);
    // Each frequency has its own chip, but they share one tap area, because a correction concerns
    // the field as a whole.
    if (!freqs.empty()) {
        auto* w = new QWidget;
        auto* wrap = new WrapLayout(Spacing::sm, w);
        for (const KeyFrequency& f : freqs) wrap->addWidget(factChip(QStringLiteral("sensors"), f.text()));
        lines << keyFieldTapArea(QStringLiteral("key.frequencies"), w);
    }
    const QStringList batteries = batteriesOf(record);
    if (!batteries.isEmpty())
        lines << keyFieldTapArea(QStringLiteral("key.batteries"),
                                 factChip(QStringLiteral("battery_full"), batteries.join(QStringLiteral(", "))));
    if (const auto turn = turnDirectionOf(record)) {
        // The chip shows the key's own direction when it has one; corrections still go to the
        // left-hand-drive decoding field, the one the catalogue knows.
        const QString icon =
            *turn == QLatin1String("clockwise") ? QStringLiteral("rotate_right") : QStringLiteral("rotate_left");
        QWidget* chipW = factChip(icon, keyValueLabel(QStringLiteral("turn"), turn));
        // Keeps the icon's name on the chip as a property, where it can be read back without
        // knowing the pill's inner widgets.
        chipW->setProperty("turnIcon", icon);
        lines << keyFieldTapArea(QStringLiteral("decoding.turn_direction_lhd"), chipW);
    }
    if (lines.isEmpty()) return nullptr;
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("keyFactsCard"));
    auto* v = bareColumn(card, Spacing::sm);
    for (QWidget* l : lines) v->addWidget(l, 0, Qt::AlignLeft);
    return card;
}

QWidget* makeKeySummaryPanel(const VehicleKeyRecord& record, int galleryHeight, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("keySummaryPanel"));
    auto* v = bareColumn(w);
    v->addWidget(new SummaryGallery(record, galleryHeight, w));
    v->addSpacing(Spacing::md);
    auto* name = new AppText(keyNameOf(record), AppTextStyles::titleLarge().withWeight(700), 2, w);
    name->setObjectName(QStringLiteral("keySummaryName"));
    v->addWidget(name);
    v->addSpacing(Spacing::xxs);
    auto* line = new AppText(vehicleLineOf(record), AppTextStyles::caption().withColor(Palette::textSecondary()), 1, w);
    line->setObjectName(QStringLiteral("keySummaryVehicle"));
    v->addWidget(line);
    // The gap is added together with the card, so a record without facts leaves no double space.
    if (QWidget* facts = makeKeyFactsCard(record, w)) {
        v->addSpacing(Spacing::sm);
        v->addWidget(facts);
    }
    v->addSpacing(Spacing::sm);
    auto* tags = new QWidget;
    tags->setObjectName(QStringLiteral("keySummaryRegions"));
    auto* wrap = new WrapLayout(KM::chipGap, tags);
    const QStringList regions = record.regions();
    // Stops at whichever comes first, the end of the list or the panel's limit; regions past the
    // limit are not shown here.
    for (int i = 0; i < regions.size() && i < KM::regionTagsOnPanel; ++i)
        wrap->addWidget(keyPill({}, keyValueLabel(QStringLiteral("region"), regions[i]), keyInfoTagStyle()));
    v->addWidget(keyFieldTapArea(QStringLiteral("regions"), tags));
    v->addSpacing(Spacing::md);
    auto* howTo = new AppButton(
        tx("vehicle_key.suggest_correction"), [w] { detach(showCorrectionHowTo(w->window()), w, kTag); },
        ButtonVariant::ghost, ButtonSize::medium, w);
    howTo->setIcon(QStringLiteral("edit_note"));
    howTo->setIconSize(KM::howToIcon);
    howTo->setFullWidth(true);
    howTo->setObjectName(QStringLiteral("keySuggestCorrection"));
    v->addWidget(howTo);
    return w;
}

// ---- tab bar ----

namespace {
// The tabs in one line with the chosen one's indicator under it; it scrolls with them.
class KeyTabRow : public QWidget {
public:
    KeyTabRow(int current, QWidget* parent = nullptr) : QWidget(parent), current_(current) {}
    QList<QWidget*> tabs;

protected:
    // The tab's geometry is in the row's own coordinates, so the indicator lines up with the tab
    // at any scroll position. The range check covers a row whose tabs have not been handed over
    // yet.
    void paintEvent(QPaintEvent*) override {
        if (current_ < 0 || current_ >= tabs.size()) return;
        QPainter p(this);
        const QRect t = tabs[current_]->geometry();
        p.fillRect(QRect(t.left(), height() - KM::tabIndicator, t.width(), KM::tabIndicator), KP::accent());
    }

private:
    int current_;
};
}  // namespace

KeyDetailTabBar::KeyDetailTabBar(int current, std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), current_(current) {
    setObjectName(QStringLiteral("keyDetailTabBar"));
    auto* row = new KeyTabRow(current);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::sm, 0, Spacing::sm, 0);
    h->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        const bool on = i == current;
        auto* label = new AppText(tx(kTabKeys[i]),
                                  AppTextStyles::bodyMedium()
                                      .withWeight(on ? 700 : 500)
                                      .withColor(on ? KP::accent() : Palette::textSecondary()),
                                  1);
        auto* holder = new QWidget;
        auto* hl = new QHBoxLayout(holder);
        hl->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
        hl->addWidget(label);
        auto* tab = new TappableSurface(
            holder, [onSelect, i] { onSelect(i); }, {}, 0, row);
        tab->setObjectName(QStringLiteral("keyDetailTab"));
        // A tab keeps its label whole; a narrow pane scrolls the line instead.
        tab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        tabs_ << tab;
        h->addWidget(tab);
    }
    h->addStretch(1);
    // The row paints its indicator from this list, so it is handed over once the loop has filled
    // it.
    row->tabs = tabs_;
    strip_ = new AppScrollArea(row, Qt::Horizontal, this);
    strip_->setObjectName(QStringLiteral("keyDetailTabStrip"));
    // Dragged, wheeled or followed by the focus; no bar under the tabs.
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Taken after the tabs are in the layout; earlier, the size hint would not count their height.
    strip_->setFixedHeight(row->sizeHint().height());
    bareColumn(this)->addWidget(strip_);
}

void KeyDetailTabBar::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The bar is made anew for each choice: bring the chosen tab into view once laid out.
    QTimer::singleShot(0, this, [this] {
        if (current_ >= 0 && current_ < tabs_.size()) strip_->ensureWidgetVisible(tabs_[current_], 0, 0);
    });
}

void KeyDetailTabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Palette::surface());
    p.fillRect(QRect(0, height() - Layout::hairline, width(), Layout::hairline), Palette::border());
}

// ---- screen ----

VehicleKeyDetailScreen::VehicleKeyDetailScreen(VehicleKeyRecord record, QWidget* parent)
    : AppScaffold(keyNameOf(record), new QWidget, parent), record_(std::move(record)) {
    setObjectName(QStringLiteral("vehicleKeyDetailScreen"));
    holder_ = body();
    bareColumn(holder_);
    // Not a coroutine: the task gets its arguments by value and outlives this closure.
    scope_ = new KeyCorrectionScope(
        [self = QPointer<VehicleKeyDetailScreen>(this)](QWidget* context, QString path, std::optional<QString> keyId,
                                                        std::optional<QString> current) {
            // The copy moves into the task, so an open sheet keeps its record even if the screen
            // is destroyed meanwhile.
            VehicleKeyRecord record = self ? self->record_ : VehicleKeyRecord();
            return openKeyFieldCorrection(context, std::move(record), std::move(path), std::move(keyId),
                                          std::move(current));
        },
        holder_);
    // Several widgets take plain colours when they are built, such as the caption colours of the
    // summary, so a theme change needs new widgets and not just a repaint.
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { rebuild(); });
    connect(&Translations::instance(), &Translations::languageChanged, this,
            [this](const QString& code) { fetchFor(code); });
    fetchFor(currentLanguage());
}

// runFetch reads this flag after its await, next to the guarded pointer, before it touches the
// screen.
VehicleKeyDetailScreen::~VehicleKeyDetailScreen() { closed_ = true; }

bool VehicleKeyDetailScreen::wideFor(int windowWidth) { return windowWidth >= KM::wideFromWidth; }

int VehicleKeyDetailScreen::panelWidthFor(int windowWidth) {
    // The share of the window is cut to whole pixels and then held between the two limits;
    // std::clamp requires panelMin not to exceed panelMax.
    return std::clamp(int(windowWidth * KM::panelShare), KM::panelMin, KM::panelMax);
}

// For a screen that is not inside another widget, window() is the screen itself, so its own width
// decides the layout.
int VehicleKeyDetailScreen::windowWidth() const { return window() ? window()->width() : width(); }

// Compares normalised tags, so a change between two codes with the same tag neither fetches nor
// rebuilds. The fields are set before the fetch starts because runFetch clears fetching_, possibly
// without ever suspending; setting it afterwards could leave the spinner up for good.
void VehicleKeyDetailScreen::fetchFor(const QString& language) {
    const QString lang = languageTagOf(parseLocaleTag(language));
    if (language_ == lang) return;
    language_ = lang;
    fetching_ = true;
    rebuild();
    detach(runFetch(lang), this, kTag);
}

QCoro::Task<void> VehicleKeyDetailScreen::runFetch(QString language) {
    QPointer<VehicleKeyDetailScreen> self(this);
    // Numbers this fetch so that only the latest may end the spinner. If the language changes
    // during fetch 1, fetch 2 raises the counter; when fetch 1 returns, 1 no longer equals 2 and
    // it leaves without touching the screen.
    const int generation = ++fetchGeneration_;
    try {
        QCoro::Task<void> fetch = VehicleKeyText::instance().fetchTexts({record_.json()}, language);
        co_await std::move(fetch);
    } catch (const std::exception& e) {
        // The record shows with the texts there are.
        debugLog(QStringLiteral("[KeyDetail] texts: ") + errorText(e));
    }
    // The screen may have been destroyed during the await, so the pointer is tested before any
    // member is read.
    if (!self || self->closed_ || generation != self->fetchGeneration_) co_return;
    self->fetching_ = false;
    self->rebuild();
}

void VehicleKeyDetailScreen::setTab(int index) {
    if (index == tab_) return;
    // An index past the ends lands on the nearest tab: 7 becomes 3 and -1 becomes 0.
    tab_ = std::clamp(index, 0, 3);
    rebuild();
}

void VehicleKeyDetailScreen::showEvent(QShowEvent* e) {
    AppScaffold::showEvent(e);
    // The layout may have been chosen before the screen stood in its final window, so the width is
    // checked again on show. During a fetch this is skipped, since the rebuild at its end measures
    // the window anyway.
    if (!fetching_ && wideFor(windowWidth()) != wide_) rebuild();
}

void VehicleKeyDetailScreen::resizeEvent(QResizeEvent* e) {
    AppScaffold::resizeEvent(e);
    if (fetching_) return;
    // Crossing the wide limit needs the other layout. Within the wide one, a rebuild is needed
    // only when the panel's computed width changes, so resizing beyond its limits keeps the
    // widgets.
    if (wideFor(windowWidth()) != wide_ || (wide_ && panel_ && panel_->width() != panelWidthFor(windowWidth())))
        rebuild();
    // The pinned header lies over the scroll area outside any layout, so its width has to follow
    // the viewport by hand.
    if (pinnedHeader_ && scroll_)
        pinnedHeader_->setGeometry(0, 0, scroll_->viewport()->width(), pinnedHeader_->sizeHint().height());
}

// Replaces the whole content from the current fields. The old content is hidden at once but
// deleted later, because one of its own widgets may still be handling an event. The chosen tab
// survives, as it lives in tab_ and not in the widgets.
void VehicleKeyDetailScreen::rebuild() {
    if (content_) {
        holder_->layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    // These pointers lead into the old content, and a branch below sets only those its layout has.
    // Clearing them first lets resizeEvent tell by null which pieces exist.
    panel_ = page_ = nullptr;
    bar_ = pinnedBar_ = nullptr;
    pinnedHeader_ = nullptr;
    scroll_ = nullptr;
    auto* content = new QWidget(holder_);
    content_ = content;
    holder_->layout()->addWidget(content);
    if (fetching_) {
        auto* v = bareColumn(content);
        v->addWidget(new SpinnerView(IconSize::hero, KM::spinnerStroke, content), 0, Qt::AlignCenter);
        return;
    }
    wide_ = wideFor(windowWidth());
    // A tab is tapped inside the content that setTab replaces, so the change waits until the tap
    // handler has returned. Both steps check the screen, which may close in between.
    auto select = [self = QPointer<VehicleKeyDetailScreen>(this)](int i) {
        if (self)
            QTimer::singleShot(0, self, [self, i] {
                if (self) self->setTab(i);
            });
    };
    if (wide_) {
        auto* h = new QHBoxLayout(content);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        auto* panelInner = new QWidget;
        auto* pv = new QVBoxLayout(panelInner);
        pv->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
        pv->addWidget(makeKeySummaryPanel(record_, KM::galleryWide, panelInner));
        pv->addStretch(1);
        auto* panel = new AppScrollArea(panelInner, Qt::Vertical, content);
        panel->setObjectName(QStringLiteral("keyDetailPanel"));
        // The fixed width is what resizeEvent compares with panelWidthFor to notice that the
        // window has changed.
        panel->setFixedWidth(panelWidthFor(windowWidth()));
        panel_ = panel;
        h->addWidget(panel);
        auto* line = new CardFrame(Palette::border, Palette::border, 0, content);
        line->setFixedWidth(Layout::hairline);
        h->addWidget(line);
        auto* right = new QWidget(content);
        auto* rv = bareColumn(right);
        bar_ = new KeyDetailTabBar(tab_, select, right);
        rv->addWidget(bar_);
        page_ = makeTab(tab_, record_, nullptr);
        rv->addWidget(new AppScrollArea(page_, Qt::Vertical, right), 1);
        h->addWidget(right, 1);
        return;
    }
    // Narrow: the summary scrolls away with the page; the tab bar stays pinned once it reaches the top.
    auto* inner = new QWidget;
    auto* iv = bareColumn(inner);
    auto* band = new CardFrame(KP::band, KP::band, 0, inner);
    auto* bl = new QVBoxLayout(band);
    bl->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    bl->addWidget(makeKeySummaryPanel(record_, KM::galleryNarrow, band));
    iv->addWidget(band);
    bar_ = new KeyDetailTabBar(tab_, select, inner);
    iv->addWidget(bar_);
    page_ = makeTab(tab_, record_, inner);
    iv->addWidget(page_);
    iv->addStretch(1);
    auto* scroll = new AppScrollArea(inner, Qt::Vertical, content);
    scroll_ = scroll;
    bareColumn(content)->addWidget(scroll);
    // A second bar for the pinned place, since the first scrolls away with the page. Both take the
    // same tab and callback, and each choice rebuilds both, so they cannot show different tabs.
    pinnedBar_ = new KeyDetailTabBar(tab_, select);
    pinnedBar_->setObjectName(QStringLiteral("keyDetailPinnedTabBar"));
    pinnedHeader_ = new PinnedTabBarHeader(pinnedBar_, scroll);
    pinnedHeader_->hide();
    QPointer<PinnedTabBarHeader> pinned(pinnedHeader_);
    QPointer<KeyDetailTabBar> inline_(bar_);
    // The header is the connection's context, so the connection ends when a rebuild deletes it.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, pinnedHeader_,
            [pinned, inline_, scroll](int value) {
                if (!pinned || !inline_) return;
                pinned->setGeometry(0, 0, scroll->viewport()->width(), pinned->sizeHint().height());
                // The bar's y and the scroll value are both measured from the top of the scrolled
                // content. With the bar at 300, a value of 300 still shows the bar itself at the
                // top edge, and 301 brings in the pinned copy.
                pinned->setVisible(value > inline_->y());
                pinned->raise();
            });
}

}  // namespace qw
