/*
 * Builds and runs the page of one in-store display: its settings cards, its list of slides, and
 * the sheets for adding and deleting them. TvDisplayStart reads the display and the live slides
 * and calls redraw, which copies the slides into slides_ and has rebuild refill the page. User
 * actions run as detached coroutines that write through TvRepo, and added, changed or deleted
 * slides appear once the live list brings them. A reorder is the exception: it changes slides_
 * first and hands the same order to the start-up, so both agree. After a wait a coroutine checks
 * its guarded pointer, and open() before a toast, since the page may have closed meanwhile.
 */
#include "features/tv/tv_display_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/invoice_settings.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/tv/tv_pieces.h"
#include "features/tv/tv_repo.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/inputs/app_dropdown.h"
#include "ui/screen_lifecycle.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/tv_style.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qw {

namespace TM = TvMetrics;
using namespace tvui;

namespace {

// A settings card of the display: icon square, title over a second line, and a trailing part.
QWidget* settingsCard(const QString& icon, const QString& title, QWidget* second, QWidget* trailing) {
    auto* card = new TintedBox(Palette::surface, Palette::border, Radius::panel);
    auto* row = hbox(card, Spacing::md);
    row->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
    row->addWidget(iconSquare(icon, Palette::primary, TM::iconBox, TM::iconBoxIcon));
    auto* texts = new QWidget;
    auto* tv = vbox(texts, Spacing::xxs);
    tv->addWidget(new AppText(title, AppTextStyles::titleMedium(), 1));
    tv->addWidget(second);
    row->addWidget(texts, 1);
    // The trailing part may be null, as for the code card; the second line is added untested and
    // must be a real widget. The stretch on the texts pushes the trailing part to the far edge.
    if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
    return card;
}

// Follows a drag that started on a row's handle: the row is drawn raised, and where the
// pointer is let go decides its new place among the rows.
class RowDrag : public QObject {
public:
    // The tile owns the drag, so the two go together. The mouse grab sends moves and the release
    // to the tile even when the pointer is outside it, and the filter sees them first. The rows
    // must be in display order and include the tile, because their indexes are what drop receives.
    RowDrag(TvSlideTile* tile, QList<QWidget*> rows, std::function<void(int from, int to)> drop)
        : QObject(tile), tile_(tile), rows_(std::move(rows)), drop_(std::move(drop)) {
        tile_->setRaised(true);
        tile_->grabMouse(Qt::ClosedHandCursor);
        tile_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Moves are swallowed so the tile does not act on them; other events pass through, and
        // only a release ends the drag.
        if (e->type() != QEvent::MouseButtonRelease) return e->type() == QEvent::MouseMove;
        const QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        // Grab, raised look and filter are undone before the drop is reported, so the tile is back
        // to normal when the list is refilled.
        tile_->releaseMouse();
        tile_->setRaised(false);
        tile_->removeEventFilter(this);
        const int from = int(rows_.indexOf(tile_));
        int to = 0;
        // The new index is the number of other rows whose middle lies above the pointer. Take four
        // rows 60 high from y 0, with middles at 30, 90, 150 and 210: the first row let go at 160
        // has passed 90 and 150, so it gets index 2. Leaving out the dragged row gives the index
        // after its removal, which is how onReorder inserts it.
        for (QWidget* row : rows_) {
            if (row == tile_) continue;
            const int middle = row->mapToGlobal(QPoint(0, row->height() / 2)).y();
            if (middle < at.y()) ++to;
        }
        // The callback runs from a copy, so it stays valid even if this object goes while it runs.
        auto drop = drop_;
        deleteLater();
        // A tile that is not among the rows gives -1, and a row let go at its own place has
        // nothing to save.
        if (from >= 0 && from != to && drop) drop(from, to);
        return true;
    }

private:
    TvSlideTile* tile_;
    QList<QWidget*> rows_;
    std::function<void(int, int)> drop_;
};

}  // namespace

// The title is translated here, while the name stays a key that the sheet translates when it draws
// the row. qrData goes into the QR preset alone.
std::vector<TvSlidePreset> tvSlidePresets(const QString& qrData) {
    const auto make = [](TvSlideType type, const char* icon, const ColorRole& color, const char* nameKey,
                         const char* titleKey, qint64 duration, Json payload) {
        return TvSlidePreset{type,     QString::fromLatin1(icon), color, QString::fromLatin1(nameKey), tx(titleKey),
                             duration, std::move(payload)};
    };
    return {
        make(TvSlideType::product, "inventory_2", Palette::primary, "tv.template_product", "tv.template_product_title",
             8, Json::object()),
        make(TvSlideType::campaign, "local_offer", Palette::brandViolet, "tv.template_campaign",
             "tv.template_campaign_title", 10, Json::object()),
        make(TvSlideType::service, "build", TvPalette::cyan, "tv.template_service", "tv.template_service_title", 8,
             Json::object()),
        make(TvSlideType::customMessage, "message", TvPalette::purple, "tv.template_welcome",
             "tv.template_welcome_title", 6, Json::object()),
        make(TvSlideType::qr, "qr_code", Palette::warning, "tv.template_contact_qr", "tv.template_qr_title", 10,
             Json{{"qr_data", qrData.toStdString()}}),
        make(TvSlideType::jobExample, "work", TvPalette::rose, "tv.template_job_example", "tv.template_job_title", 8,
             Json{{"vehicle_make", ""}, {"vehicle_model", ""}, {"service_name", ""}}),
    };
}

Json presetPrefill(const TvSlidePreset& preset) {
    // Works on a copy, and a payload that is not an object is replaced by an empty one, since a
    // key cannot be set on text or a number. The QR preset gives its qr_data plus a duration of
    // 10.
    Json prefill = preset.payload.is_object() ? preset.payload : Json::object();
    prefill["duration"] = preset.durationSeconds;
    return prefill;
}

// The list order is the order in the dropdown. Codes are matched as whole text, so "pt" and
// "pt-BR" are separate entries.
QList<std::pair<QString, QString>> tvDisplayLanguages() {
    static const QList<std::pair<QString, QString>> names = {
        {"en", "English"},    {"tr", "Türkçe"},
        {"ar", "العربية"},    {"bg", "Български"},
        {"cs", "Čeština"},    {"da", "Dansk"},
        {"de", "Deutsch"},    {"el", "Ελληνικά"},
        {"es", "Español"},    {"et", "Eesti"},
        {"fi", "Suomi"},      {"fr", "Français"},
        {"hr", "Hrvatski"},   {"hu", "Magyar"},
        {"it", "Italiano"},   {"lt", "Lietuvių"},
        {"lv", "Latviešu"},   {"nl", "Nederlands"},
        {"no", "Norsk"},      {"pl", "Polski"},
        {"pt", "Português"},  {"pt-BR", "Português (BR)"},
        {"ro", "Română"},     {"ru", "Русский"},
        {"sk", "Slovenčina"}, {"sl", "Slovenščina"},
        {"sv", "Svenska"},    {"ja", "日本語"},
    };
    return names;
}

// What the start-up reads, from the repository.
struct TvDisplayScreen::RepoSource : TvDisplayStart<TvDisplay, TvSlide>::Source {
    // Keeps a reference and not a copy, so the repository must outlive this source and the
    // start-up that reads through it.
    explicit RepoSource(const TvRepo& repo) : repo(repo) {}
    QCoro::Task<std::vector<TvDisplay>> displays() override { return repo.displays(); }
    ListStream<TvSlide> watchSlides(const QString& displayId) override {
        // The backend sends them by sort order descending; the page shows them ascending.
        return repo.watchSlides(displayId);
    }
    const TvRepo& repo;
};

TvDisplayScreen::TvDisplayScreen(QString displayId, TvDisplayScreenDeps deps, QWidget* parent)
    : AppScaffold(tx("tv.display_title"), new QWidget, parent),
      displayId_(std::move(displayId)),
      deps_(std::move(deps)) {
    setObjectName(QStringLiteral("tvDisplayScreen"));
    setOnBack([this] {
        if (deps_.go) deps_.go(QStringLiteral("/tv-management"));
    });
    lifecycle_ = ScreenLifecycle::attach(this, {}, deps_.timers);
    page_ = body();
    pageLayout_ = vbox(page_);

    auto* add = new AppButton(
        tx("tv.add_slide"), [this] { detach(showTemplateSheet(), this, QStringLiteral("TV")); }, ButtonVariant::primary,
        ButtonSize::large);
    add->setIcon(QStringLiteral("add"));
    add->setObjectName(QStringLiteral("tv_add_slide"));
    setFloatingAction(add);

    source_ = std::make_unique<RepoSource>(deps_.tv());
    // These callbacks belong to the start-up and hold a guarded pointer, so a late call after the
    // page has gone does nothing.
    QPointer<TvDisplayScreen> self(this);
    TvDisplayStart<TvDisplay, TvSlide>::Screen screen;
    screen.redraw = [self] {
        if (self) self->redraw();
    };
    screen.showErrorToast = [self](const QString& message) {
        if (self) showErrorToast(self, message);
    };
    screen.go = [self](const QString& location) {
        if (self && self->deps_.go) self->deps_.go(location);
    };
    start_ = std::make_unique<TvDisplayStart<TvDisplay, TvSlide>>(displayId_, *source_, screen);
    // Stops the start-up when the page is released, whether by the lifecycle or by the destructor.
    lifecycle_->onRelease([this] { start_->close(); });
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] {
        // Colours were picked while building: the page is made again.
        if (scroll_) {
            pageLayout_->removeWidget(scroll_);
            scroll_->hide();
            scroll_->deleteLater();
        }
        // The cards, the placeholder and the tiles sit inside the scroll body and go with it.
        // Their pointers must be dropped too, or rebuild would refill widgets that are about to be
        // deleted. With scroll_ null, rebuild makes the whole page again from slides_.
        scroll_ = nullptr;
        cards_ = nullptr;
        placeholder_ = nullptr;
        tiles_.clear();
        rebuild();
    });
    // The order matters: redraw ignores calls while the page is not open, rebuild reads the
    // start-up's state and shows the spinner while it loads, and start() comes last because it may
    // call redraw.
    lifecycle_->open();
    rebuild();
    start_->start();
}

// Released here, while the members still exist, because the release callback uses start_.
TvDisplayScreen::~TvDisplayScreen() { lifecycle_->release(); }

bool TvDisplayScreen::open() const { return lifecycle_ && lifecycle_->isOpen(); }

int TvDisplayScreen::activeCount() const {
    int n = 0;
    for (const TvSlide& s : slides_)
        if (s.isActive) ++n;
    return n;
}

void TvDisplayScreen::redraw() {
    if (!open()) return;
    // While a new order settles the page keeps its own; the start-up's list is older.
    if (!reordering()) slides_ = start_->state().slides;
    rebuild();
    // The "add" action opens the template sheet once, at the first redraw after loading. The flag
    // is set before the sheet starts, so redraws that arrive while it is open do not open another.
    if (!actionDone_ && !loading() && deps_.action == QLatin1String("add")) {
        actionDone_ = true;
        detach(showTemplateSheet(), this, QStringLiteral("TV"));
    }
}

// May run any number of times: it makes the spinner or the page when missing, and otherwise
// refills the cards, the count and the rows.
void TvDisplayScreen::rebuild() {
    const auto& state = start_->state();
    setTitle(display() ? display()->name : tx("tv.display_title"));
    if (state.loading) {
        // Repeated calls while loading keep the one spinner instead of stacking more. The return
        // below matters because the count and the list may not have been made yet.
        if (!content_) {
            content_ = new QWidget(page_);
            auto* v = vbox(content_);
            v->addWidget(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke, content_), 0, Qt::AlignCenter);
            pageLayout_->addWidget(content_);
        }
        return;
    }
    // The page is made once, so a live list keeps the scroll position; its parts are refilled.
    if (!scroll_) {
        // Loading is over, so the spinner makes room for the page. Clearing the pointer lets a
        // later loading phase make a new one.
        if (content_) {
            pageLayout_->removeWidget(content_);
            content_->hide();
            content_->deleteLater();
            content_ = nullptr;
        }
        auto* column = new QWidget;
        auto* v = vbox(column, Spacing::md);
        // This host and listHost_ keep their places in the column while their contents are
        // swapped, so refilled cards do not end up below the list.
        cardsHost_ = new QWidget;
        cardsLayout_ = vbox(cardsHost_);
        v->addWidget(cardsHost_);
        auto* heading = new QWidget;
        auto* h = hbox(heading, Spacing::sm);
        h->addWidget(new IconView(QStringLiteral("view_carousel"), IconSize::lg, Palette::brandViolet));
        h->addWidget(new AppText(tx("tv.slides_section"), AppTextStyles::titleMedium(), 1), 1);
        count_ = new AppText(QString(), AppTextStyles::caption(), 1);
        count_->setObjectName(QStringLiteral("tv_active_count"));
        h->addWidget(count_);
        v->addSpacing(Spacing::sm);
        v->addWidget(heading);
        listHost_ = new QWidget;
        listLayout_ = vbox(listHost_, Spacing::sm);
        v->addWidget(listHost_);
        v->addStretch(1);
        CenteredScrollBodyOptions so;
        so.padding = QMargins(TM::pagePadding, TM::pagePadding, TM::pagePadding, TM::pagePadding);
        so.maxWidth = TM::maxWidth;
        so.hasFloatingButton = true;
        so.onRefresh = [this]() { return reload(); };
        scroll_ = new CenteredScrollBody({column}, so, page_);
        pageLayout_->addWidget(scroll_);
    }
    // The cards are made anew each time because the language and the code are fixed into them when
    // they are built.
    if (cards_) {
        cardsLayout_->removeWidget(cards_);
        cards_->hide();
        cards_->deleteLater();
        cards_ = nullptr;
    }
    // Without a display the cards are left out, but the slides are still listed.
    if (display()) {
        cards_ = buildCards();
        cardsLayout_->addWidget(cards_);
    }
    count_->setText(QString::number(activeCount()) + QLatin1Char(' ') + tx("tv.active_count"));
    fillList();
}

// Brings the rows in line with slides_ while reusing the tile of each slide already shown, so a
// live update does not replace a row in use. Deleting a layout item leaves its widget alive; the
// tiles are then added again in the order of slides_.
void TvDisplayScreen::fillList() {
    while (QLayoutItem* item = listLayout_->takeAt(0)) delete item;
    if (placeholder_) {
        placeholder_->hide();
        placeholder_->deleteLater();
        placeholder_ = nullptr;
    }
    const InvoiceSettings money =
        deps_.invoiceSettings ? deps_.invoiceSettings() : SettingsService::instance().invoiceSettings();
    QHash<QString, TvSlideTile*> kept;
    QPointer<TvDisplayScreen> self(this);
    for (const TvSlide& slide : slides_) {
        // A slide without a price gets empty text, not a formatted zero.
        const QString price = slide.price ? money.formatMoney(*slide.price) : QString();
        TvSlideTile* tile = tiles_.value(slide.id);
        if (tile) {
            tile->setSlide(slide, price);
        } else {
            TvSlideTile::Actions a;
            // The row's slide as last received, not the one it was made with.
            a.edit = [self, id = slide.id] {
                if (!self) return;
                if (TvSlideTile* t = self->tiles_.value(id)) self->editSlide(t->slide());
            };
            a.toggle = [self](const TvSlide& shown) -> QCoro::Task<bool> {
                // The caller awaits a task even when the page has gone, so a small coroutine that
                // ends with false stands in. The value is a parameter because parameters are
                // copied into the coroutine, while a capture would go with the temporary lambda.
                if (!self) return [](bool b) -> QCoro::Task<bool> { co_return b; }(false);
                return self->toggleSlide(shown);
            };
            a.remove = [self, id = slide.id] {
                if (!self) return;
                // The slide is looked up at the tap and passed by value, so the question keeps its
                // slide even if the live list replaces slides_ meanwhile.
                for (const TvSlide& s : self->slides_)
                    if (s.id == id) detach(self->confirmDeleteSlide(s), self, QStringLiteral("TV"));
            };
            a.dragStart = [self](TvSlideTile* t, QPoint at) {
                if (self) self->dragTile(t, at);
            };
            tile = new TvSlideTile(slide, price, a, listHost_);
        }
        kept.insert(slide.id, tile);
        listLayout_->addWidget(tile);
        tile->show();
    }
    // Rows of slides that left the list go.
    for (auto it = tiles_.begin(); it != tiles_.end(); ++it)
        if (!kept.contains(it.key()) && it.value()) it.value()->deleteLater();
    // Swapped in last, because the loop above needs the old map to find rows that are no longer
    // listed. With tiles for slides 1, 2 and 3 and a new list of 3, 1, tile 2 is deleted and the
    // other two are kept in their new order.
    tiles_ = kept;
    if (slides_.empty()) {
        placeholder_ = new TvNoSlidesPlaceholder(listHost_);
        listLayout_->addWidget(placeholder_);
        placeholder_->show();
    }
}

QWidget* TvDisplayScreen::buildCards() {
    const TvDisplay& display = *this->display();
    auto* box = new QWidget;
    auto* v = vbox(box, Spacing::md);

    // A language that is not in the list is shown by its bare code.
    QString current = display.language;
    for (const auto& [code, name] : tvDisplayLanguages())
        if (code == display.language) current = name;
    AppDropdownOptions o;
    for (const auto& [code, name] : tvDisplayLanguages()) o.items.append(AppDropdownItem{code, name});
    o.selected = display.language;
    o.header = dropdownLabelHeader(current);
    QPointer<TvDisplayScreen> self(this);
    o.onSelected = [self](const QVariant& value) {
        // The choice can come long after the card was built, so the page and its display are both
        // checked again.
        if (!self || !self->display()) return;
        const QString code = value.toString();
        // The display's own language again: nothing to send.
        if (code == self->display()->language) return;
        detach(self->changeLanguage(code), self, QStringLiteral("TV"));
    };
    auto* dropdown = new AppDropdown(o);
    dropdown->setObjectName(QStringLiteral("tv_language"));
    dropdown->setFixedWidth(TM::languageMaxWidth + Spacing::xxxl);
    v->addWidget(settingsCard(QStringLiteral("language"), tx("tv.language"),
                              new AppText(tx("tv.language_desc"), AppTextStyles::bodyMediumSecondary(), 2), dropdown));

    TextStyle codeStyle = AppTextStyles::bodyMedium().withWeight(600);
    codeStyle.letterSpacing = TM::codeLetterSpacing;
    // Selectable: the code is read off this card and typed elsewhere.
    QLabel* code = selectableText(display.code, codeStyle);
    code->setObjectName(QStringLiteral("tv_display_code"));
    v->addWidget(settingsCard(QStringLiteral("qr_code"), tx("tv.display_code"), code, nullptr));

    auto* theme = settingsCard(QStringLiteral("palette"), tx("tv.theme"),
                               new AppText(tx("tv.theme_desc"), AppTextStyles::bodyMediumSecondary(), 2),
                               new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textSecondary));
    auto* themeTap = new TappableSurface(
        theme,
        [self] {
            if (self) self->openThemeEditor();
        },
        {}, Radius::panel);
    themeTap->setObjectName(QStringLiteral("tv_theme_card"));
    v->addWidget(themeTap);
    return box;
}

QCoro::Task<void> TvDisplayScreen::loadDisplay() { return start_->loadDisplay(); }

QCoro::Task<void> TvDisplayScreen::reload() {
    // The slides come from the live list; only the display is read again.
    QCoro::Task<void> loading = loadDisplay();
    co_await std::move(loading);
}

// Shows the new order at once, saves it, and puts the old one back if saving fails. The target
// index counts after the row is taken out: moving index 0 to 2 in 1, 2, 3, 4 leaves 2, 3, 4 and
// then gives 2, 3, 1, 4. Indexes out of range and a move to the same place are ignored.
QCoro::Task<void> TvDisplayScreen::onReorder(int from, int to) {
    const int n = int(slides_.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) co_return;
    QPointer<TvDisplayScreen> self(this);
    TvSlide moved = slides_[size_t(from)];
    slides_.erase(slides_.begin() + from);
    slides_.insert(slides_.begin() + to, moved);
    // redraw takes its slides from the start-up, so without this its next call outside a reorder
    // would bring back the old order.
    start_->setSlides(slides_);
    rebuild();
    // From here on redraw keeps the page's own order and ignores that of the incoming lists.
    start_->setReordering(true);
    // Each drag takes a new number. The settle timer of an earlier drag then finds a higher one
    // and leaves the flag alone, so a second drag within the wait keeps its own full settle time.
    const int generation = ++reorderGeneration_;
    QStringList ids;
    for (const TvSlide& s : slides_) ids << s.id;
    // The failure is only noted in the catch; slides_ may be touched again only after the check
    // that the page still exists.
    bool failed = false;
    try {
        QCoro::Task<void> saving = deps_.tv().reorderSlides(ids);
        co_await std::move(saving);
    } catch (...) {
        failed = true;
    }
    if (!self) co_return;
    // Undone only while the moved slide still stands at its new index. Another drag during the
    // save may have shifted it, and undoing by index would then move a different slide. In the
    // example, index 2 is taken out and put back at 0.
    if (failed && int(slides_.size()) > to && slides_[size_t(to)].id == moved.id) {
        slides_.erase(slides_.begin() + to);
        slides_.insert(slides_.begin() + from, moved);
        // The start-up gets the old order back even when the page is closed; drawing and the toast
        // need it open.
        start_->setSlides(slides_);
        if (open()) {
            rebuild();
            showErrorToast(this, tx("tv.reorder_error"));
        }
    }
    // The backend's own changes of the sort order arrive meanwhile and would undo the drag.
    lifecycle_->startTimer(std::chrono::milliseconds(TM::reorderSettleMs), [self, generation] {
        if (self && generation == self->reorderGeneration_) self->start_->setReordering(false);
    });
}

// Gives back whether the change was saved, for the tile that asked. slides_ is left alone: the new
// state comes with the live list.
QCoro::Task<bool> TvDisplayScreen::toggleSlide(TvSlide slide) {
    QPointer<TvDisplayScreen> self(this);
    try {
        TvRepo::SlideChanges changes;
        // The opposite of what the row showed when it was tapped, and the one field set in the
        // changes.
        changes.isActive = !slide.isActive;
        QCoro::Task<void> updating = deps_.tv().updateSlide(slide.id, changes);
        co_await std::move(updating);
        co_return true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self && open())
            showErrorToast(this, errorMessageFor(error, QStringLiteral("tv.slide_update_failed"),
                                                 QStringLiteral("tv.error_offline")));
    }
    co_return false;
}

QCoro::Task<void> TvDisplayScreen::confirmDeleteSlide(TvSlide slide) {
    QPointer<TvDisplayScreen> self(this);
    ConfirmOptions options;
    options.showCancel = true;
    options.confirmLabel = tx("common.delete");
    QCoro::Task<std::optional<bool>> asking = showConfirmSheet(
        this, translate(QStringLiteral("tv.delete_slide_confirm"), {{QStringLiteral("title"), slide.title}}),
        tx("tv.delete_slide_title"), options);
    const std::optional<bool> confirmed = co_await std::move(asking);
    // A dismissed sheet gives no value and counts as a refusal, just like false; only a clear yes
    // deletes.
    if (!self || confirmed != true) co_return;
    try {
        QCoro::Task<void> deleting = deps_.tv().deleteSlide(slide.id);
        co_await std::move(deleting);
        // The row is not removed here; it goes when the live list arrives without the slide.
        if (self && open()) showSuccessToast(this, tx("tv.slide_deleted"));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self && open())
            showErrorToast(this, errorMessageFor(error, QStringLiteral("tv.slide_delete_failed"),
                                                 QStringLiteral("tv.error_offline")));
    }
}

QCoro::Task<void> TvDisplayScreen::changeLanguage(QString language) {
    QPointer<TvDisplayScreen> self(this);
    try {
        QCoro::Task<void> changing = deps_.tv().updateDisplayLanguage(displayId_, language);
        co_await std::move(changing);
        if (!self || !open()) co_return;
        showSuccessToast(this, tx("tv.language_changed"));
        // The language belongs to the display, which the live slide list does not carry, so it is
        // read again for the card to show the new one.
        QCoro::Task<void> reloading = reload();
        co_await std::move(reloading);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self && open())
            showErrorToast(this, errorMessageFor(error, QStringLiteral("tv.language_change_failed"),
                                                 QStringLiteral("tv.error_offline")));
    }
}

void TvDisplayScreen::editorMissing() { showInfoToast(this, tx("tv.editor_unavailable")); }

void TvDisplayScreen::editSlide(const TvSlide& slide) {
    if (deps_.openSlideEditor)
        deps_.openSlideEditor(displayId_, slide, slide.type, Json::object());
    else
        editorMissing();
}

// Passes no slide, unlike editSlide, just the preset's type and its values as a prefill.
void TvDisplayScreen::openPresetEditor(const TvSlidePreset& preset) {
    if (deps_.openSlideEditor)
        deps_.openSlideEditor(displayId_, std::nullopt, preset.type, presetPrefill(preset));
    else
        editorMissing();
}

void TvDisplayScreen::openThemeEditor() {
    if (!display()) return;
    if (!deps_.openThemeEditor) {
        editorMissing();
        return;
    }
    // The page and the task are parameters and not captures: the coroutine keeps copies of its
    // parameters, while the lambda and its captures would be gone after this statement, long
    // before the editor closes.
    detach(
        [](QPointer<TvDisplayScreen> self, QCoro::Task<bool> editing) -> QCoro::Task<void> {
            const bool saved = co_await std::move(editing);
            // Leaving the editor without saving changes nothing, so the display is read again only
            // after a save.
            if (!self || !saved) co_return;
            QCoro::Task<void> reloading = self->reload();
            co_await std::move(reloading);
        }(this, deps_.openThemeEditor(displayId_, display()->theme)),
        this, QStringLiteral("TV"));
}

// The rows are gathered in the order of slides_, so the indexes RowDrag reports are the ones
// onReorder expects. The drag needs no owner here: the tile is its parent, and it deletes itself
// on release.
void TvDisplayScreen::dragTile(TvSlideTile* tile, QPoint) {
    QList<QWidget*> rows;
    for (const TvSlide& s : slides_)
        if (TvSlideTile* t = tiles_.value(s.id)) rows << t;
    QPointer<TvDisplayScreen> self(this);
    new RowDrag(tile, rows, [self](int from, int to) {
        if (self) detach(self->onReorder(from, to), self, QStringLiteral("TV"));
    });
}

QCoro::Task<void> TvDisplayScreen::addSlideFromTemplate(TvSlideTemplate saved) {
    if (!display()) co_return;
    QPointer<TvDisplayScreen> self(this);
    try {
        TvRepo::NewSlide slide;
        // Assigning through the shared base copies the slide content alone; whatever else the
        // template holds stays behind. The display is then set separately.
        static_cast<TvSlideContent&>(slide) = saved;
        slide.displayId = displayId_;
        QCoro::Task<TvSlide> adding = deps_.tv().addSlide(slide);
        // The slide that comes back is not added to slides_; its row appears through the live
        // list.
        co_await std::move(adding);
        if (self && open()) showSuccessToast(this, tx("tv.template_added"));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self && open())
            showErrorToast(this, errorMessageFor(error, QStringLiteral("tv.slide_add_failed"),
                                                 QStringLiteral("tv.error_offline")));
    }
}

namespace {

// The add-slide sheet's content: the presets, then the saved templates under their heading.
class TvTemplateSheet : public QWidget {
public:
    // The rows call these without testing them, so all three must be set: an empty std::function
    // throws when called.
    struct Actions {
        std::function<void(const TvSlidePreset&)> preset;
        std::function<void(const TvSlideTemplate&)> saved;
        std::function<void(const TvSlideTemplate&)> remove;
    };
    TvTemplateSheet(std::vector<TvSlidePreset> presets, std::vector<TvSlideTemplate> saved, Actions actions)
        : presets_(std::move(presets)), saved_(std::move(saved)), actions_(std::move(actions)) {
        setObjectName(QStringLiteral("tv_template_sheet"));
        layout_ = vbox(this);
        rebuild();
    }
    // Redraws from the shortened list; when the last template goes, its heading goes too. An
    // unknown id removes nothing.
    void drop(const QString& templateId) {
        std::erase_if(saved_, [&](const TvSlideTemplate& t) { return t.id == templateId; });
        rebuild();
    }
    const std::vector<TvSlideTemplate>& saved() const { return saved_; }

private:
    QWidget* row(const QString& icon, const ColorRole& color, const QString& name, const QString& title,
                 QWidget* trailing, std::function<void()> onTap, const QString& objectName) {
        auto* content = new QWidget;
        auto* h = hbox(content, Spacing::md);
        h->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
        h->addWidget(iconSquare(icon, color, TM::iconBox, TM::iconBoxIcon));
        auto* texts = new QWidget;
        auto* t = vbox(texts, Spacing::xxs);
        t->addWidget(new AppText(name, AppTextStyles::titleMedium(), 1));
        t->addWidget(new AppText(title, AppTextStyles::bodyMediumSecondary(), 1));
        h->addWidget(texts, 1);
        h->addWidget(trailing);
        auto* tap = new TappableSurface(content, std::move(onTap), {}, Radius::card);
        tap->setObjectName(objectName);
        return tap;
    }
    // Makes the whole content anew, scroll area included, so the list starts at the top again
    // after a template is dropped.
    void rebuild() {
        if (inner_) {
            layout_->removeWidget(inner_);
            inner_->hide();
            inner_->deleteLater();
        }
        inner_ = new QWidget(this);
        auto* v = vbox(inner_, Spacing::xs);
        v->setContentsMargins(Layout::sheetSidePadding, Spacing::md, Layout::sheetSidePadding, Spacing::lg);
        v->addWidget(sheetDragHandle(), 0, Qt::AlignHCenter);
        v->addWidget(new AppText(tx("tv.templates_title"), AppTextStyles::titleLarge(), 1));
        v->addWidget(new AppText(tx("tv.templates_subtitle"), AppTextStyles::bodyMediumSecondary(), 0));
        v->addSpacing(Spacing::sm);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->viewport()->setAutoFillBackground(false);
        auto* list = new QWidget;
        auto* l = vbox(list, Spacing::xs);
        // Each row captures its own copy of the preset, as the tap comes after the loop has ended.
        for (const TvSlidePreset& p : presets_)
            l->addWidget(row(
                p.icon, p.color, translate(p.nameKey), p.title,
                new IconView(QStringLiteral("add_circle"), IconSize::xl, p.color), [this, p] { actions_.preset(p); },
                QStringLiteral("tv_preset_") + tvSlideTypeStored(p.type)));
        if (!saved_.empty()) {
            auto* heading = new AppText(tx("tv.my_templates"), AppTextStyles::labelLarge(), 1);
            heading->setObjectName(QStringLiteral("tv_my_templates"));
            l->addSpacing(Spacing::md);
            l->addWidget(heading);
            for (const TvSlideTemplate& t : saved_) {
                // The cross is a tap surface of its own inside the row: it asks for removal, while
                // the row around it adds the slide.
                auto* cross = new TappableSurface(
                    new IconView(QStringLiteral("close"), IconSize::lg, Palette::textSecondary),
                    [this, t] { actions_.remove(t); }, {}, Radius::control);
                cross->setObjectName(QStringLiteral("tv_template_delete"));
                l->addWidget(row(
                    QStringLiteral("bookmark"), Palette::primary, t.name, t.title, cross,
                    [this, t] { actions_.saved(t); }, QStringLiteral("tv_template_") + t.id));
            }
        }
        // Keeps a short list at the top of the scroll area.
        l->addStretch(1);
        scroll->setWidget(list);
        v->addWidget(scroll, 1);
        layout_->addWidget(inner_);
    }

    std::vector<TvSlidePreset> presets_;
    std::vector<TvSlideTemplate> saved_;
    Actions actions_;
    QVBoxLayout* layout_;
    QWidget* inner_ = nullptr;
};

}  // namespace

QCoro::Task<void> TvDisplayScreen::confirmDeleteTemplate(TvSlideTemplate saved) {
    // The cast relies on templateSheet_ holding a TvTemplateSheet, as showTemplateSheet sets it;
    // another widget type there would break it. The pointer is null once the sheet has gone, and
    // then there is nothing to do.
    QPointer<TvTemplateSheet> sheet(static_cast<TvTemplateSheet*>(templateSheet_.data()));
    if (!sheet) co_return;
    QPointer<TvDisplayScreen> self(this);
    ConfirmOptions options;
    options.showCancel = true;
    options.confirmLabel = tx("common.delete");
    // Asked over the template sheet and not over the page, so the list is still there after the
    // answer.
    QCoro::Task<std::optional<bool>> asking =
        showConfirmSheet(sheet, tx("tv.delete_template_confirm"), tx("tv.delete_template_title"), options);
    const std::optional<bool> confirmed = co_await std::move(asking);
    // If the sheet went away during the question, the template is kept even after a yes.
    if (!self || confirmed != true || !sheet) co_return;
    try {
        QCoro::Task<void> deleting = deps_.tv().deleteTemplate(saved.id);
        co_await std::move(deleting);
        // The sheet was closed meanwhile: nothing more to show.
        if (!sheet) co_return;
        // The templates were read once, when the sheet was opened, so the deleted one has to be
        // taken out of its list by hand.
        sheet->drop(saved.id);
        if (self && open()) showSuccessToast(this, tx("tv.template_deleted"));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self && open())
            showErrorToast(this, errorMessageFor(error, QStringLiteral("tv.template_delete_failed"),
                                                 QStringLiteral("tv.error_offline")));
    }
}

QCoro::Task<void> TvDisplayScreen::showTemplateSheet() {
    QPointer<TvDisplayScreen> self(this);
    std::vector<TvSlideTemplate> saved;
    try {
        QCoro::Task<std::vector<TvSlideTemplate>> reading = deps_.tv().templates();
        saved = co_await std::move(reading);
    } catch (...) {
        // A failed read is only logged: saved stays empty and the sheet still offers the presets,
        // without the heading for saved templates.
        debugLog(QStringLiteral("[TV] Error loading templates: ") + errorText(std::current_exception()));
    }
    // Reading takes time, and the page may have closed before there was a sheet to show.
    if (!self || !open()) co_return;
    // Made at each opening, so the titles follow the language in use at that moment.
    std::vector<TvSlidePreset> presets = tvSlidePresets(deps_.qrData);
    SheetOptions options;
    options.maxHeightFactor = TM::templateSheetHeight;
    options.topRadius = TM::templateSheetRadius;
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(
        [self, presets, saved](BottomSheet& sheet) -> QWidget* {
            QPointer<BottomSheet> s(&sheet);
            TvTemplateSheet::Actions a;
            a.preset = [s, self](const TvSlidePreset& p) {
                // The sheet closes first, so the editor does not open with it still in the way.
                if (s) s->closeWithoutValue();
                if (self && self->display()) self->openPresetEditor(p);
            };
            a.saved = [s, self](const TvSlideTemplate& t) {
                if (s) s->closeWithoutValue();
                if (self) detach(self->addSlideFromTemplate(t), self, QStringLiteral("TV"));
            };
            // Leaves the sheet open, unlike the other two actions, because the confirmation and
            // the shortened list both need it.
            a.remove = [self](const TvSlideTemplate& t) {
                if (self) detach(self->confirmDeleteTemplate(t), self, QStringLiteral("TV"));
            };
            auto* content = new TvTemplateSheet(presets, saved, a);
            // Remembered so that confirmDeleteTemplate can reach the open sheet.
            if (self) self->templateSheet_ = content;
            // At least nine tenths of the allowed height, 720 for a limit of 800, so the sheet
            // does not shrink as templates are removed.
            content->setMinimumHeight(int(sheet.heightLimit() * 0.9));
            return content;
        },
        this, options);
    // The result is not used, because the choices act through the callbacks; waiting only makes
    // this task last until the sheet has closed.
    co_await std::move(showing);
}

}  // namespace qw
