/*
 * Builds the bottom sheets that change single settings and the header, tile and option-row widgets
 * they are made of. A choice sheet is described by a function that reads the current settings and
 * returns fresh `Choice` values; `runChoiceSheet` turns these into rows, and a tap awaits the
 * choice's `store`, whose empty result closes the sheet and whose text becomes an error toast. The
 * currency sheet first loads its list behind a progress ring, and the name sheet has a save
 * coroutine of its own. A write can outlive the sheet or the screen that started it, so both are
 * held in `QPointer`s and tested again after an await.
 */
#include "app/settings/settings_sheets.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/languages.h"
#include "core/log.h"
#include "core/translations.h"
#include "settings/currencies.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/style/palette.h"
#include "ui/style/settings_metrics.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace qw {

namespace SM = SettingsMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Replaces the colour's alpha instead of scaling it: 12 percent gives an alpha of 0.12 whatever
// `c` had before.
QColor tinted(const QColor& c, int percent) {
    QColor t = c;
    t.setAlphaF(percent / 100.0);
    return t;
}

// A rounded box holding an icon or a short text.
class OptionTile : public QWidget {
public:
    // A non-empty icon wins over the text, so callers pass one of the two and leave the other
    // empty; `iconSize` has no effect on a text tile.
    OptionTile(QString icon, QString text, bool selected, int side, int iconSize)
        : icon_(std::move(icon)), text_(std::move(text)), selected_(selected), iconSize_(iconSize) {
        setFixedSize(side, side);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), Radius::control, Radius::control);
        // Both colours are looked up while painting and not kept in the tile, so a repaint is
        // enough to take on a changed palette.
        const QColor fill = selected_ ? tinted(Palette::primary(), SM::headerTint) : Palette::raised();
        p.fillPath(box, fill);
        const QColor ink = selected_ ? Palette::primary() : Palette::textSecondary();
        if (!icon_.isEmpty()) {
            // Centres the icon's square in the box: an icon of 20 in a box of 40 starts at 10, 10.
            // The halves stay fractional because the rectangle is a `QRectF`.
            const QRectF r((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0, iconSize_, iconSize_);
            AppIcons::paint(p, r, icon_, ink);
            return;
        }
        p.setFont(AppTextStyles::labelLarge().withWeight(700).font());
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString icon_;
    QString text_;
    bool selected_;
    int iconSize_;
};

// The body of a choice sheet: drag handle, header, and the scrolling list the rows go into.
QWidget* choiceSheetBody(const QString& icon, const QString& title, const QString& subtitle, QVBoxLayout*& rows) {
    // `rows` is an output: it is pointed at the empty layout inside the scrolling list, so the
    // caller can fill it now or later while the sheet is already showing.
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(SM::sheetPadding, 0, SM::sheetPadding, SM::sheetPadding);
    v->setSpacing(Spacing::md);
    v->addWidget(sheetDragHandle(body), 0, Qt::AlignHCenter);
    v->addWidget(settingsSheetHeader(icon, title, subtitle));
    auto* list = new QWidget;
    rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The stretch of 1 gives the list the height left over by the handle and header, which
    // therefore stay in place while the rows scroll.
    v->addWidget(new AppScrollArea(list, Qt::Vertical), 1);
    return body;
}

// Puts dividers between rows but not before the first or after the last, so three rows get two
// dividers. It expects an empty layout, since the divider test looks at the index in `rows` and
// not at what the layout already holds.
void fillChoiceRows(QVBoxLayout* lv, const QList<QWidget*>& rows) {
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0) lv->addWidget(makeSheetDivider(lv->parentWidget()));
        lv->addWidget(rows[i]);
    }
    // Takes up spare height below the last row; without it a short list would be spread over the
    // whole viewport.
    lv->addStretch(1);
}

// One choice of a sheet: what its row shows and how it is stored.
struct Choice {
    // A new widget without an owner until `settingsOptionTile` lays it out in a row, so one
    // `Choice` can make one row and each call of a choices function has to create new widgets.
    QWidget* leading = nullptr;
    QString title;
    QString subtitle;
    int subtitleLines = 1;
    bool selected = false;
    // None when stored, else what the error toast says.
    std::function<QCoro::Task<std::optional<QString>>()> store;
};

// Turns the yes or no of a settings setter into the result `Choice::store` promises: true becomes
// none, false the general "could not save" text.
std::optional<QString> unlessStored(bool stored) {
    if (stored) return std::nullopt;
    return tx("errors.setting_save_failed");
}

// Shows the choices; a tap stores its choice and closes the sheet once stored, or keeps it
// open with the error toast when the settings could not be written. With `prepare` the sheet
// opens at once with a progress ring and shows the choices once it has completed.
QCoro::Task<void> runChoiceSheet(QWidget* screen, QString icon, QString title, QString subtitle,
                                 std::function<QList<Choice>()> choices, std::optional<double> share,
                                 std::function<QCoro::Task<void>()> prepare = {}) {
    // The settings page may be destroyed while the sheet is open or a write is running, so the
    // rows keep this guarded pointer and not `screen` itself.
    QPointer<QWidget> context(screen);
    SheetOptions o;
    // Without a share the sheet keeps the default height limit of `SheetOptions`; the tax mode and
    // purchase basis sheets with their two rows use that.
    if (share) o.maxHeightFactor = settingsSheetMaxHeight(*share);
    auto build = [icon, title, subtitle, choices, context, prepare](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> open(&sheet);
        // Calls `choices` when the rows are needed and not when the sheet is requested: at once
        // without `prepare`, otherwise after loading. The selected mark thus reflects the settings
        // at that moment.
        auto rows = [open, choices, context] {
            QList<QWidget*> out;
            for (Choice& c : choices()) {
                auto store = c.store;
                auto onTap = [open, store, context] {
                    // The coroutine lambda captures nothing and receives everything by value,
                    // because parameters are copied into the coroutine's frame while captures stay
                    // in the lambda object, which is gone once `onTap` returns. Holding `write` in
                    // the frame also keeps the captures of the `store` coroutine alive until it
                    // finishes.
                    auto run = [](QPointer<BottomSheet> sheet,
                                  std::function<QCoro::Task<std::optional<QString>>()> write,
                                  QPointer<QWidget> where) -> QCoro::Task<void> {
                        const std::optional<QString> failure = co_await write();
                        // The user can dismiss the sheet during the write. The write itself still
                        // completes, but a sheet that is gone or on its way out must not be closed
                        // a second time, and a failure is then not reported here.
                        if (!sheet || sheet->isClosing()) co_return;
                        if (!failure) {
                            sheet->close(true);
                            co_return;
                        }
                        // The toast is shown on the settings screen when that still exists, else
                        // on the sheet, which was just found to be open.
                        showErrorToast(where ? where.data() : sheet.data(), *failure);
                    };
                    // A tap handler cannot await, so the write runs detached, with the sheet as
                    // its context.
                    detach(run(open, store, context), open, QStringLiteral("Settings"));
                };
                out << settingsOptionTile(c.leading, onTap, c.selected, c.title, c.subtitle, c.subtitleLines);
            }
            return out;
        };
        // Set by `choiceSheetBody` through its reference parameter; it is not usable before that
        // call.
        QVBoxLayout* lv = nullptr;
        QWidget* body = choiceSheetBody(icon, title, subtitle, lv);
        if (!prepare) {
            fillChoiceRows(lv, rows());
            return body;
        }
        // The ring is a child of the list widget and takes the place of the rows until `fill`
        // swaps them in.
        auto* spinner = new SpinnerView(SM::listSpinnerSide, SM::listSpinnerStroke, lv->parentWidget());
        lv->addWidget(spinner, 1, Qt::AlignCenter);
        // Captures nothing for the same reason as the tap's coroutine: `load` has to live in the
        // frame, as the coroutine it starts reads its own captures after suspending.
        auto fill = [](QPointer<BottomSheet> sheet, QPointer<SpinnerView> ring, QVBoxLayout* list,
                       std::function<QCoro::Task<void>()> load,
                       std::function<QList<QWidget*>()> make) -> QCoro::Task<void> {
            co_await load();
            // `list` is a plain pointer and cannot be tested. The ring lives in the same list
            // widget, so a ring that still exists shows that the layout does too.
            if (!sheet || sheet->isClosing() || !ring) co_return;
            // `deleteLater` destroys the ring only on a later turn of the event loop, so it is
            // taken out of the layout and hidden first; otherwise it would share the list with the
            // new rows for a moment.
            list->removeWidget(ring);
            ring->hide();
            ring->deleteLater();
            fillChoiceRows(list, make());
        };
        // Started without waiting, so that `build` can return the body and the sheet opens with
        // the ring showing.
        detach(fill(open, spinner, lv, prepare, rows), open, QStringLiteral("Settings"));
        return body;
    };
    co_await showAppBottomSheet(build, screen, o);
}

}  // namespace

// ---------------------------------------------------------------- building blocks

QList<BoxShadow> primaryGlowShadow(double opacity) {
    // A single shadow, moved straight down with no sideways offset; callers vary just its opacity.
    return {{withAlpha(Palette::primary(), opacity), QPointF(0, SM::primaryGlowOffset), double(SM::primaryGlowBlur),
             double(SM::primaryGlowSpread)}};
}

// The header's icon tile is created as selected to get the tinted box and primary ink; nothing is
// being chosen here. An empty subtitle adds no text widget, so no gap is left under the title.
QWidget* settingsSheetHeader(const QString& icon, const QString& title, const QString& subtitle) {
    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("settingsSheetHeader"));
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Spacing::md);
    h->addWidget(new OptionTile(icon, {}, true, SM::headerIconBox, SM::headerIcon), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Spacing::xxs);
    texts->addWidget(new AppText(title, AppTextStyles::titleMedium().withWeight(700), 2, head));
    if (!subtitle.isEmpty())
        texts->addWidget(
            new AppText(subtitle, AppTextStyles::bodyMedium().withColor(Palette::textSecondary()), 2, head));
    h->addLayout(texts, 1);
    return head;
}

QWidget* settingsOptionIcon(const QString& icon, bool selected) {
    return new OptionTile(icon, {}, selected, SM::optionTileSide, SM::optionTileIcon);
}

QWidget* settingsOptionText(const QString& text, bool selected) {
    return new OptionTile({}, text, selected, SM::optionTileSide, SM::optionTileIcon);
}

// Takes over `leading`, which may be null for a row without a tile. Selection is fixed when the
// row is built and shows in the title colour, the check mark and the background, so a changed
// selection needs a new row.
QWidget* settingsOptionTile(QWidget* leading, std::function<void()> onTap, bool selected, const QString& title,
                            const QString& subtitle, int subtitleLines) {
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(SM::optionRowPadH, SM::optionRowPadV, SM::optionRowPadH, SM::optionRowPadV);
    h->setSpacing(Spacing::md);
    if (leading) h->addWidget(leading, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Spacing::xxs);
    TextStyle titleStyle = AppTextStyles::bodyMediumStrong();
    if (selected) titleStyle = titleStyle.withColor(Palette::primary());
    auto* titleText = new AppText(title, titleStyle, 2, inner);
    titleText->setObjectName(QStringLiteral("optionTitle"));
    texts->addWidget(titleText);
    if (!subtitle.isEmpty())
        texts->addWidget(new AppText(subtitle, AppTextStyles::bodySmall().withColor(Palette::textSecondary()),
                                     subtitleLines, inner));
    h->addLayout(texts, 1);
    if (selected) {
        // `Palette::primary` is handed over as a function and not as a colour, unlike in the title
        // style above, which holds the colour read at this moment.
        auto* mark = new IconView(QStringLiteral("check_circle"), IconSize::lg, Palette::primary, inner);
        mark->setObjectName(QStringLiteral("optionSelected"));
        h->addWidget(mark, 0, Qt::AlignVCenter);
    }
    auto* surface = new TappableSurface(inner, std::move(onTap), {}, Radius::card);
    surface->setObjectName(QStringLiteral("settingsOption"));
    // The selection and title are also set as properties, so a row can be identified from outside
    // without searching its child widgets.
    surface->setProperty("selected", selected);
    surface->setProperty("optionTitle", title);
    if (selected) surface->setBackground(tinted(Palette::primary(), SM::optionTint));
    return surface;
}

// The share is a fraction of the available height and is kept within 0 and 1: 0.8 stays 0.8, while
// 1.2 becomes 1.
double settingsSheetMaxHeight(double share) { return std::clamp(share, 0.0, 1.0); }

const QList<DateTimeFormatChoice>& dateTimeFormatChoices() {
    // Three date patterns, each with a 24-hour and a 12-hour time. The examples are fixed texts
    // for one moment, 4 December 2024 at 14:30, and are not produced from the patterns, so a
    // changed pattern needs its example changed by hand.
    static const QList<DateTimeFormatChoice> list = {
        {"dd/MM/yyyy", "HH:mm", "settings.format_dd_mm_yyyy_24h", "04/12/2024, 14:30"},
        {"dd/MM/yyyy", "h:mm a", "settings.format_dd_mm_yyyy_12h", "04/12/2024, 2:30 PM"},
        {"MM/dd/yyyy", "HH:mm", "settings.format_mm_dd_yyyy_24h", "12/04/2024, 14:30"},
        {"MM/dd/yyyy", "h:mm a", "settings.format_mm_dd_yyyy_12h", "12/04/2024, 2:30 PM"},
        {"yyyy-MM-dd", "HH:mm", "settings.format_yyyy_mm_dd_24h", "2024-12-04, 14:30"},
        {"yyyy-MM-dd", "h:mm a", "settings.format_yyyy_mm_dd_12h", "2024-12-04, 2:30 PM"},
    };
    return list;
}

const QList<LanguageChoice>& languageChoices() {
    // Built once, on the first call, and shared by later callers through the returned reference.
    static const QList<LanguageChoice> list = [] {
        // `names` and `codes` are matched by position, 28 in each, so a language has to be added
        // or removed at the same index in both. The loop runs over `codes`, and a shorter `names`
        // would be read past its end.
        const QStringList names = {
            "English",        "Türkçe",   "العربية",  "Български",  "Čeština",     "Dansk",    "Deutsch",
            "Ελληνικά",       "Español",  "Eesti",    "Suomi",      "Français",    "Hrvatski", "Magyar",
            "Italiano",       "Lietuvių", "Latviešu", "Nederlands", "Norsk",       "Polski",   "Português",
            "Português (BR)", "Română",   "Русский",  "Slovenčina", "Slovenščina", "Svenska",  "日本語",
        };
        const QStringList codes = {"en", "tr",    "ar", "bg", "cs", "da", "de", "el", "es", "et",
                                   "fi", "fr",    "hr", "hu", "it", "lt", "lv", "nl", "no", "pl",
                                   "pt", "pt-BR", "ro", "ru", "sk", "sl", "sv", "ja"};
        QList<LanguageChoice> out;
        for (int i = 0; i < codes.size(); ++i) {
            const QString& code = codes[i];
            const int dash = code.indexOf(QLatin1Char('-'));
            // The badge is the region when the code has one, else the language: "pt-BR" has its
            // dash at index 2 and gives "BR", while "en" gives "EN". This keeps the two Portuguese
            // rows apart.
            out << LanguageChoice{code, names[i], (dash >= 0 ? code.mid(dash + 1) : code).toUpper()};
        }
        return out;
    }();
    return list;
}

// ---------------------------------------------------------------- the sheets

QCoro::Task<void> showDateTimeSheet(QWidget* screen) {
    auto choices = [] {
        SettingsService& settings = SettingsService::instance();
        QList<Choice> out;
        for (const DateTimeFormatChoice& f : dateTimeFormatChoices()) {
            // A row is marked when both patterns match: stored "MM/dd/yyyy" with "HH:mm" marks the
            // third row alone. A stored pair that is not in the list leaves the sheet without a
            // mark.
            const bool marked = settings.dateFormat() == f.datePattern && settings.timeFormat() == f.timePattern;
            Choice c;
            c.leading = settingsOptionIcon(QStringLiteral("event"), marked);
            c.title = translate(f.nameKey);
            c.subtitle = f.example;
            c.selected = marked;
            c.store = [f]() -> QCoro::Task<std::optional<QString>> {
                SettingsService& s = SettingsService::instance();
                // One choice covers two settings that are written one after the other; the time
                // pattern is not attempted when the date pattern could not be stored.
                const bool date = co_await s.setDateFormat(f.datePattern);
                if (!date) co_return unlessStored(false);
                co_return unlessStored(co_await s.setTimeFormat(f.timePattern));
            };
            out << c;
        }
        return out;
    };
    co_await runChoiceSheet(screen, QStringLiteral("calendar_month"), tx("settings.select_date_time_format"),
                            tx("settings.date_time_format"), choices, 0.8);
}

namespace {

// A sheet of two stored words: each row's title and description are the key prefix with the
// word (and "_desc").
struct WordChoice {
    QString word;
    QString icon;
};
// The words are both the stored values and the ends of translation keys: "settings.tax_mode_" with
// "inclusive" reads "settings.tax_mode_inclusive" and "settings.tax_mode_inclusive_desc". A new
// word therefore needs both texts.
std::function<QList<Choice>()> wordChoices(QString keyPrefix, QList<WordChoice> words, std::function<QString()> current,
                                           std::function<QCoro::Task<std::optional<QString>>(QString)> store) {
    // Copies the parameters, since the returned function is called after `wordChoices` itself has
    // returned.
    return [=] {
        QList<Choice> out;
        for (const WordChoice& w : words) {
            const bool marked = current() == w.word;
            Choice c;
            c.leading = settingsOptionIcon(w.icon, marked);
            c.title = translate(keyPrefix + w.word);
            c.subtitle = translate(keyPrefix + w.word + QStringLiteral("_desc"));
            c.subtitleLines = 2;
            c.selected = marked;
            // Binds the word to its row, which turns the shared one-argument `store` into the
            // argument-free form that `Choice` expects.
            c.store = [store, word = w.word] { return store(word); };
            out << c;
        }
        return out;
    };
}

}  // namespace

QCoro::Task<void> showTaxModeSheet(QWidget* screen) {
    auto choices = wordChoices(
        QStringLiteral("settings.tax_mode_"),
        {{QStringLiteral("inclusive"), QStringLiteral("percent")},
         {QStringLiteral("exclusive"), QStringLiteral("add_circle_outline")}},
        [] { return SettingsService::instance().taxMode(); },
        [](QString mode) -> QCoro::Task<std::optional<QString>> {
            // `setTaxMode` reports failure as false, without a cause, so the toast can show just
            // the general text.
            co_return unlessStored(co_await SettingsService::instance().setTaxMode(mode));
        });
    co_await runChoiceSheet(screen, QStringLiteral("percent"), tx("settings.tax_mode_title"),
                            tx("settings.tax_mode_subtitle"), choices, std::nullopt);
}

QCoro::Task<void> showPurchaseBasisSheet(QWidget* screen) {
    auto choices = wordChoices(
        QStringLiteral("settings.purchase_basis_"),
        {{QStringLiteral("net"), QStringLiteral("check_circle")},
         {QStringLiteral("gross"), QStringLiteral("remove_circle_outline")}},
        [] { return SettingsService::instance().purchaseBasis(); },
        [](QString basis) -> QCoro::Task<std::optional<QString>> {
            // This setter passes its failure on, so the toast can say what went wrong.
            try {
                co_await SettingsService::instance().setPurchaseBasis(basis);
            } catch (...) {
                co_return errorMessageFor(std::current_exception(), QStringLiteral("errors.setting_save_failed"));
            }
            co_return std::nullopt;
        });
    co_await runChoiceSheet(screen, QStringLiteral("shopping_cart"), tx("settings.purchase_basis_title"),
                            tx("settings.purchase_basis_subtitle"), choices, std::nullopt);
}

QCoro::Task<void> showCurrencySheet(QWidget* screen, std::optional<QString> lockedCurrency,
                                    std::function<QCoro::Task<std::vector<CurrencyEntry>>()> loadList) {
    // A locked currency ends the call here: a message naming it is shown in place of the list,
    // nothing is loaded and nothing can be stored.
    if (lockedCurrency) {
        ConfirmOptions o;
        o.confirmLabel = tx("common.ok");
        const QString message = translateArgs(QStringLiteral("payments.currency_locked"), QStringList{*lockedCurrency});
        const QString title = tx("settings.currency");
        co_await showConfirmSheet(screen, message, title, o);
        co_return;
    }
    // Shared by the two lambdas below: `prepare` fills the vector and `choices` reads it
    // afterwards. The shared pointer keeps it alive for as long as either lambda exists.
    auto entries = std::make_shared<std::vector<CurrencyEntry>>();
    auto prepare = [entries, load = std::move(loadList)]() -> QCoro::Task<void> {
        // Awaiting a conditional expression destroys its task twice here: it gets a name first.
        QCoro::Task<std::vector<CurrencyEntry>> loading = load ? load() : SettingsService::loadCurrencies();
        *entries = co_await std::move(loading);
    };
    auto choices = [entries] {
        const QString current = SettingsService::instance().currencySymbol();
        QList<Choice> out;
        for (const CurrencyEntry& e : *entries) {
            const bool marked = e.symbol == current;
            Choice c;
            c.leading = settingsOptionText(e.symbol, marked);
            // The built-in list names its entries by key, the asset file in plain words.
            c.title = e.name.startsWith(QLatin1String("settings.currency_")) ? translate(e.name) : e.name;
            c.subtitle = e.code;
            c.selected = marked;
            c.store = [e]() -> QCoro::Task<std::optional<QString>> {
                // An entry without a code is stored with none and not with an empty string.
                // Symbol, code and decimals go into one call, so they belong to the same entry.
                co_return unlessStored(co_await SettingsService::instance().setCurrency(
                    e.symbol, e.code.isEmpty() ? std::nullopt : std::optional<QString>(e.code), e.decimals));
            };
            out << c;
        }
        return out;
    };
    const QString title = tx("settings.select_currency");
    const QString subtitle = tx("settings.currency");
    co_await runChoiceSheet(screen, QStringLiteral("payments"), title, subtitle, choices, 0.7, prepare);
}

QCoro::Task<void> showLanguageSheet(QWidget* screen) {
    QPointer<QWidget> context(screen);
    auto choices = [context] {
        // The current language is parsed and turned back into a tag, so that it is compared in the
        // same form as the codes of the list, such as "pt-BR".
        const QString active = languageTagOf(parseLocaleTag(currentLanguage()));
        QList<Choice> out;
        for (const LanguageChoice& l : languageChoices()) {
            const bool marked = l.code == active;
            Choice c;
            c.leading = settingsOptionText(l.badge, marked);
            c.title = l.nativeName;
            c.selected = marked;
            c.store = [code = l.code, context]() -> QCoro::Task<std::optional<QString>> {
                // Qt's default locale is switched before the translations, so whatever reacts to
                // the language change already formats with the new locale. "pt-BR" is passed as
                // "pt_BR", the form `QLocale` uses for names.
                QLocale::setDefault(QLocale(QString(code).replace(QLatin1Char('-'), QLatin1Char('_'))));
                if (!context) co_return std::nullopt;
                Translations::instance().setLanguage(code);
                // The account's copy is written after the sheet has closed.
                auto store = [](QString language, QPointer<QWidget> where) -> QCoro::Task<void> {
                    const bool stored = co_await SettingsService::instance().setLanguage(language);
                    if (!stored && where) showErrorToast(where, tx("errors.setting_save_failed"));
                };
                // Saving does not hold up the sheet: the language is already in use, and the
                // result below closes the sheet without knowing how the write ends. A later
                // failure is reported on the screen if it still exists, and the chosen language
                // stays active.
                detach(store(code, context), context, QStringLiteral("Settings"));
                co_return std::nullopt;
            };
            out << c;
        }
        return out;
    };
    co_await runChoiceSheet(screen, QStringLiteral("language"), tx("settings.select_language"), tx("settings.language"),
                            choices, 0.7);
}

// Writes two log lines for one failure. The prefix has to bring its own separator, as in "Update
// profile error: ", because the error text is appended directly.
void logSettingsFailure(const QString& prefix, const QString& error) {
    debugLog(QStringLiteral("[Settings] ") + prefix + error);
    // C++ exceptions carry no trace; the line is kept so log readers find the pair.
    debugLog(QStringLiteral("[Settings] Stack trace: (not available)"));
}

namespace {

// The name sheet's save: stores the name and closes with it, or keeps the sheet open to retry.
QCoro::Task<void> saveProfileName(QPointer<BottomSheet> sheet, QPointer<FormTextField> input,
                                  QPointer<AppButton> saveButton) {
    // The save button's handler has tested the three pointers, and a QCoro task runs at once up to
    // its first suspension, so they can be used untested until the await below.
    const QString name = input->text();
    saveButton->setLoading(true);
    // Locks the field so that the visible text stays the one being stored.
    input->setEnabled(false);
    // Keeps the exception past the handler, so that one test of the sheet covers success and
    // failure before any widget is touched.
    std::exception_ptr failure;
    try {
        co_await SettingsService::instance().setFullName(name);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!sheet || sheet->isClosing()) co_return;
    if (!failure) {
        // The trimmed name becomes the sheet's result: " Ann " closes it with "Ann". The setter
        // above was given the text as typed.
        sheet->close(name.trimmed());
        co_return;
    }
    logSettingsFailure(QStringLiteral("Update profile error: "), errorText(failure));
    // Undoes the lock set before the write, so the user can correct the name or press save again.
    if (saveButton) saveButton->setLoading(false);
    if (input) input->setEnabled(true);
    showErrorToast(sheet, tx("common.error"));
}

}  // namespace

// The result is the value the sheet is closed with, which `saveProfileName` supplies after a
// successful write. The caller thus gets a name that has already been stored and has no saving
// left to do.
QCoro::Task<std::optional<QString>> showEditProfileSheet(QWidget* screen, QString currentName) {
    auto build = [currentName](BottomSheet& sheet) -> QWidget* {
        QPointer<BottomSheet> open(&sheet);
        auto* body = new QWidget;
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(SM::sheetPadding, 0, SM::sheetPadding, SM::sheetPadding);
        v->setSpacing(Spacing::lg);
        v->addWidget(sheetDragHandle(body), 0, Qt::AlignHCenter);
        v->addWidget(new AppText(tx("settings.edit_profile"), AppTextStyles::titleMedium().withWeight(700), 1, body));
        FormTextFieldOptions fo;
        fo.label = tx("settings.full_name");
        fo.maxLength = SM::profileNameMaxLength;
        fo.autofocus = true;
        auto* field = new FormTextField(fo, body);
        field->setObjectName(QStringLiteral("profileNameField"));
        field->setText(currentName);
        v->addWidget(field);
        auto* save = new AppButton(tx("common.save"));
        save->setObjectName(QStringLiteral("profileSave"));
        QPointer<FormTextField> nameField(field);
        QPointer<AppButton> button(save);
        // The handler belongs to a button inside the sheet, so it holds guarded pointers and does
        // nothing once one of the three widgets is gone. `saveProfileName` relies on this test for
        // its first lines.
        save->setOnPressed([open, nameField, button] {
            if (!open || !nameField || !button) return;
            detach(saveProfileName(open, nameField, button), open, QStringLiteral("Settings"));
        });
        v->addWidget(save);
        return body;
    };
    co_return co_await showAppBottomSheetAs<QString>(build, screen);
}

}  // namespace qw
