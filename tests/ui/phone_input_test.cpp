/*
 * Drives the phone inputs through a fixture window and a test clock, from the pure text helpers up
 * to whole widgets. The text tests fix how numbers are trimmed, stripped of a dial code and
 * reduced to comparable digits; the field and list tests then depend on those rules for
 * validation, country choice and duplicate detection. Widgets report through callbacks that append
 * to or overwrite members of the fixture, so a test acts on a widget, moves the clock and reads
 * those members. Opening the country menu and growing or shrinking a row take clock time, while
 * closing the menu and reporting a changed value happen at once. The checks before and after each
 * clock step rely on that difference.
 */
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>
#include <vector>

#include "settings/settings_service.h"
#include "ui/display/app_text.h"
#include "ui/focus_ring.h"
#include "ui/haptics.h"
#include "ui/inputs/phone_list_editor.h"
#include "ui/inputs/phone_number_field.h"
#include "ui/inputs/phone_text.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_text.h"
#include "ui_test_support.h"

using namespace qw;

namespace {

// Looks the country up by ISO code and hands back the table's own entry. A code that is not in the
// table throws, so a typo fails the test instead of comparing against some other country.
const PhoneCountry& country(const QString& iso) {
    for (const PhoneCountry& c : phoneCountries())
        if (c.isoCode == iso) return c;
    throw std::runtime_error("no such country");
}

// Keeps the order of the list, so the result can be searched for single codes as well as compared
// as a whole.
QStringList isoCodes(const QList<const PhoneCountry*>& list) {
    QStringList out;
    for (const PhoneCountry* c : list) out << c->isoCode;
    return out;
}

// The name a country row of the menu shows between its flag and dial code; empty while the row
// is not built.
QString shownRowName(QListWidget* list, int row) {
    // item() gives null for a row outside the list and itemWidget() gives null for a row without a
    // widget; both end in an empty name instead of a crash.
    QWidget* w = list->item(row) ? list->itemWidget(list->item(row)) : nullptr;
    const QList<AppText*> texts = w ? w->findChildren<AppText*>() : QList<AppText*>();
    // A built row holds three texts in the order flag, name, dial code, so index 1 is the name.
    // Any other count means the row has a different make-up and gives the empty string.
    return texts.size() == 3 ? texts[1]->text() : QString();
}

}  // namespace

// Each listed letter becomes exactly one plain letter and case is kept, but the two forms of eth
// part ways: small ð becomes e, capital Ð becomes D. The row with ß, ı, ş and ğ must come back
// untouched; the menu search below depends on that for its Turkish names.
TEST(PhoneText, FoldsOnlyTheListedAccents) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Åland", "Aland"}, {"ÕÖØ òð Ð", "OOO oe D"}, {"Ÿÿýžš", "Yyyzs"}, {"ß ı ş ğ", "ß ı ş ğ"}, {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(foldLatinAccents(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Outer blanks go first, then a single plus, then the country's code if the rest starts with it. "
// +49 30 1234 " becomes "49 30 1234" and, without 49, "30 1234". "+1 555" loses just its plus for
// DE, because 1 is not that country's code.
TEST(PhoneText, StripDialCode) {
    const struct {
        const char* number;
        const char* iso;
        const char* out;
    } cases[] = {
        {" +49 30 1234 ", "DE", "30 1234"}, {"4930", "DE", "30"}, {"+0123", "DE", "0123"},
        {"++49 1", "DE", "+49 1"},  // one plus only
        {"+1 555", "DE", "1 555"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripDialCode(QString::fromUtf8(c.number), country(c.iso)), QString::fromUtf8(c.out)) << c.number;
}

// Two spellings are the same number when their canonical digits match. "+49 0170 123-4567" has the
// digits 4901701234567; the zero right after the code 49 is dropped, which leaves 491701234567.
TEST(PhoneText, IdentityIgnoresNotationAndATrunkZero) {
    const QString plain = canonicalPhone(QStringLiteral("+491701234567"), QStringLiteral("DE"));
    EXPECT_EQ(plain, QStringLiteral("491701234567"));
    EXPECT_EQ(canonicalPhone(QStringLiteral("+49 0170 123-4567"), QStringLiteral("DE")), plain);
    // With no country given, the code has to be found from the number itself, and the bracketed
    // trunk zero must still go.
    EXPECT_EQ(canonicalPhone(QStringLiteral("+49 (0)170 1234567"), QString()), plain);
    // The national digits equal those of the German number, so the code 44 alone keeps the two
    // apart.
    EXPECT_NE(canonicalPhone(QStringLiteral("+44 1701234567"), QStringLiteral("GB")), plain);
    // Nothing fits: the bare digits.
    EXPECT_EQ(canonicalPhone(QStringLiteral("+0 0123"), QString()), QStringLiteral("00123"));
    // Brackets, blanks and signs count as no number at all. The field and the list editor treat
    // such input as empty.
    EXPECT_TRUE(hasNoDigits(QStringLiteral("( ) -+")));
}

namespace {

// Fixture for a single phone field. Fields go into a column in the fixture's window, and what they
// report is collected in `changes` and `countries`, in the order it arrives.
class PhoneFieldTest : public test::UiFixture {
public:
    // The base set-up has to come first because the column is laid into its window. The settings
    // singleton is reset so that the default country does not depend on an earlier test.
    void SetUp() override {
        test::UiFixture::SetUp();
        SettingsService::resetInstance();
        col = new QVBoxLayout(window.get());
    }
    void TearDown() override {
        test::UiFixture::TearDown();
        SettingsService::resetInstance();
    }
    // Takes the options by value so that gaps can be filled in. A callback set by the test is kept
    // and then nothing is recorded for it; the language is overwritten in any case, so country
    // names can be compared in English. The window owns the field. The stretch below it keeps the
    // layout from spreading the field over the whole height.
    PhoneNumberField* make(PhoneNumberFieldOptions o) {
        o.languageCode = QStringLiteral("en");
        if (!o.onChanged) o.onChanged = [this](const QString& t) { changes << t; };
        if (!o.onCountryChanged) o.onCountryChanged = [this](const QString& iso) { countries << iso; };
        auto* f = new PhoneNumberField(o, window.get());
        col->addWidget(f);
        col->addStretch(1);
        clock->settle();
        return f;
    }
    QVBoxLayout* col = nullptr;
    QStringList changes, countries;
};

}  // namespace

TEST_F(PhoneFieldTest, ComposesValidatesAndReports) {
    // One field per case. `reported` is compared only when something is typed, so cases that rely
    // on the initial number leave it empty.
    struct Case {
        const char* name;
        std::optional<QString> initialCountry;
        std::optional<QString> initialPhone;
        QString typed;  // replaces the input's text when not null
        bool required;
        QString iso;
        QString full;
        QString reported;  // last value handed to onChanged
        QString error;     // key of the validation error, empty: none
    };
    // The full number is a plus, the dial code and the input without its blanks; brackets and
    // dashes stay, so "(415) 555-0134" gives "+1(415)555-0134". The length check includes the dial
    // code: 1 and seven digits make eight and fail, 1 and nine digits make ten and pass. Input
    // without digits is reported as an empty string when the field is optional, but as "+1()" when
    // it is required.
    const Case cases[] = {
        {"no initial country: the default US",
         {},
         {},
         "(415) 555-0134",
         true,
         "US",
         "+1(415)555-0134",
         "+1(415)555-0134",
         ""},
        {"initial international number wins over the country",
         "US",
         "+44 20 7946 0000",
         {},
         true,
         "GB",
         "+442079460000",
         "",
         ""},
        {"unknown initial country: the first entry",
         "ZZ",
         {},
         "0123456789",
         true,
         phoneCountries().front().isoCode,
         "+" + phoneCountries().front().dialCode + "0123456789",
         "+" + phoneCountries().front().dialCode + "0123456789",
         ""},
        {"optional with only brackets and spaces", "US", {}, "( ) ", false, "US", "+1()", "", ""},
        {"required with only brackets and spaces", "US", {}, "( ) ", true, "US", "+1()", "+1()", "auth.phone_invalid"},
        {"one-digit dial code and seven digits: eight",
         "US",
         {},
         "555 0134",
         true,
         "US",
         "+15550134",
         "+15550134",
         "auth.phone_invalid"},
        {"ten digits with the dial code pass", "US", {}, "555 012 345", true, "US", "+1555012345", "+1555012345", ""},
        {"raw international number stays as typed", {}, "+0 123 456 7890", {}, true, "US", "+01234567890", "", ""},
        {"caller's check runs last", "DE", {}, "30 1234 5678", true, "DE", "+493012345678", "+493012345678", "caller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by all cases. Without the clearing, last() could return a value
        // reported by the previous field.
        changes.clear();
        PhoneNumberFieldOptions o;
        o.initialCountryCode = c.initialCountry;
        o.initialPhone = c.initialPhone;
        o.isRequired = c.required;
        // Answers for +49 numbers and passes everything else. The DE number is long enough for the
        // built-in checks, so its error shows that the caller's check is still asked after they
        // pass.
        o.validator = [](const QString& v) -> std::optional<QString> {
            if (v.startsWith(QLatin1String("+49"))) return QStringLiteral("caller");
            return std::nullopt;
        };
        PhoneNumberField* f = make(o);
        // A case written with {} has a null string and leaves the initial number in place. An
        // empty literal would not be null and would clear the input.
        if (!c.typed.isNull()) f->input()->setText(c.typed);
        EXPECT_EQ(f->selectedCountry().isoCode, c.iso);
        EXPECT_EQ(f->fullNumber(), c.full);
        if (!c.typed.isNull()) {
            // Stops the test here when nothing was reported, since last() must not be called on an
            // empty list.
            ASSERT_FALSE(changes.isEmpty());
            EXPECT_EQ(changes.last(), c.reported);
        }
        const bool ok = f->validateField();
        EXPECT_EQ(ok, c.error.isEmpty());
        if (!c.error.isEmpty()) {
            // The validator's "caller" is finished text, while the other errors are keys that have
            // to go through uiText() before they can be compared.
            const QString expected = c.error == "caller" ? c.error : uiText(c.error);
            EXPECT_EQ(f->error().value_or(QString()), expected);
        }
        // Removes the field from the window and its layout, so the next case does not share the
        // column with it.
        delete f;
    }
}

// A missing or blank value is answered with "required" before its length is looked at. "+1 23" has
// three digits and fails as invalid; "+1 234 567 890" has ten and passes. The default options thus
// describe a required field.
TEST_F(PhoneFieldTest, ValidationOrder) {
    PhoneNumberField* f = make({});
    EXPECT_EQ(f->validate(std::nullopt), uiText(QStringLiteral("common.required")));
    EXPECT_EQ(f->validate(QStringLiteral("  ")), uiText(QStringLiteral("common.required")));
    EXPECT_EQ(f->validate(QStringLiteral("+1 23")), uiText(QStringLiteral("auth.phone_invalid")));
    EXPECT_EQ(f->validate(QStringLiteral("+1 234 567 890")), std::nullopt);
}

TEST_F(PhoneFieldTest, AShownErrorStaysWhileTypingUntilTheFormChecksAgain) {
    PhoneNumberFieldOptions o;
    o.initialCountryCode = QStringLiteral("US");
    PhoneNumberField* f = make(o);
    f->input()->setText(QStringLiteral("555"));
    ASSERT_FALSE(f->validateField());
    const QString invalid = uiText(QStringLiteral("auth.phone_invalid"));
    f->input()->setFocus();
    // setText() left the cursor at the end, so the keys are appended: 1, 555 and 0123456 make
    // +15550123456.
    QTest::keyClicks(f->input(), QStringLiteral("0123456"));
    EXPECT_EQ(changes.last(), QStringLiteral("+15550123456"));
    // The number is already valid at this point. The error stays because no check has run since,
    // and the next validateField() clears it.
    EXPECT_EQ(f->error().value_or(QString()), invalid);
    EXPECT_TRUE(f->validateField());
    EXPECT_FALSE(f->error().has_value());
}

TEST_F(PhoneFieldTest, InputDropsLetters) {
    PhoneNumberField* f = make({});
    f->input()->setFocus();
    // Sent key by key, as a user would type it. The letters vanish, while digits, the plus,
    // brackets, the dash and blanks pass, including the trailing blank left by the dropped x.
    QTest::keyClicks(f->input(), QStringLiteral("+1a2b (3)-4 x"));
    EXPECT_EQ(f->input()->text(), QStringLiteral("+12 (3)-4 "));
}

// A query is matched against names, with accents folded, and against dial codes, with or without a
// plus. Turkish names match although the menu is in English: "birleşik" finds the Emirates, the
// United Kingdom and the United States.
TEST_F(PhoneFieldTest, MenuSearch) {
    PhoneNumberField* f = make({});
    struct Case {
        const char* query;
        QStringList includes;
        QStringList excludes;
    } cases[] = {
        {"ITALY", {"IT"}, {"DE"}},
        {"aland", {"AX"}, {"IT"}},
        {"birleşik", {"AE", "GB", "US"}, {}},
        {"birlesik", {}, {"AE", "GB", "US"}},  // s with cedilla is not folded
        {"+39", {"IT", "VA"}, {"DE", "US"}},
        {"39", {"IT", "VA"}, {"DE"}},
        {"united ", {"US", "GB"}, {"IT"}},
        {"italy ", {}, {"IT"}},  // the blank is not trimmed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // Works on the field without opening the menu; menuCountries() gives the filtered list
        // straight away.
        f->filterCountries(QString::fromUtf8(c.query));
        const QStringList got = isoCodes(f->menuCountries());
        for (const QString& iso : c.includes) EXPECT_TRUE(got.contains(iso)) << iso.toStdString();
        for (const QString& iso : c.excludes) EXPECT_FALSE(got.contains(iso)) << iso.toStdString();
    }
    // A dial-code query lists exactly the countries whose code holds the digits.
    f->filterCountries(QStringLiteral("+39"));
    for (const PhoneCountry* c : f->menuCountries()) EXPECT_TRUE(c->dialCode.contains(QStringLiteral("39")));
    // An empty query lifts the filter, so the order is checked below over the whole table.
    f->filterCountries(QString());
    EXPECT_EQ(f->menuCountries().size(), int(phoneCountries().size()));
    // Sorted by the name in the menu's language.
    for (int i = 1; i < f->menuCountries().size(); ++i)
        EXPECT_LE(f->menuCountries()[i - 1]->localizedName("en"), f->menuCountries()[i]->localizedName("en"));
}

TEST_F(PhoneFieldTest, CountryMenuOpensClosesAndChooses) {
    // Covers x 600 to 699 and y 900 to 949, so the point (650, 920) used below lies on it. Without
    // the menu, a click there would land on this widget.
    auto* beneath = new QWidget(window.get());
    beneath->setGeometry(600, 900, 100, 50);
    beneath->show();
    PhoneNumberFieldOptions o;
    o.initialPhone = QStringLiteral("+0 123");  // matches no dial code
    PhoneNumberField* f = make(o);
    ASSERT_TRUE(f->isRawInternational());
    // The blank is dropped but the plus is kept, since no country's code could be split off.
    EXPECT_EQ(f->input()->text(), QStringLiteral("+0123"));

    // Opens after the frame, under the box and as wide as it.
    test::mouseClick(f->countryButton());
    // The click merely schedules the menu. It exists once the clock has settled.
    EXPECT_EQ(f->countryMenu(), nullptr);
    clock->settle();
    CountryCodeMenu* menu = f->countryMenu();
    ASSERT_NE(menu, nullptr);
    const QPoint boxBottom = f->box()->mapTo(window.get(), QPoint(0, f->box()->height()));
    // The panel hangs 4 px below the box and is 320 px high. Its position is relative to the menu,
    // which can be compared with window coordinates because the menu starts at the window's
    // corner.
    EXPECT_EQ(menu->panel()->geometry(), QRect(boxBottom + QPoint(0, 4), QSize(f->box()->width(), 320)));
    EXPECT_EQ(menu->list()->count(), int(phoneCountries().size()));

    // The catcher lies over everything else, so a click outside reaches it, not the widget
    // beneath, and closes the menu.
    EXPECT_EQ(window->childAt(650, 920), menu);
    test::mouseClick(menu, QPointF(650, 920));
    EXPECT_EQ(f->countryMenu(), nullptr);
    // Closing by a click outside is no choice, so no country may have been reported.
    EXPECT_TRUE(countries.isEmpty());

    // Typing in the search filters; choosing closes, reports the code and strips the raw plus.
    f->toggleCountryMenu();
    clock->settle();
    // The earlier menu is closed, so its pointer must not be used again; every opening needs a new
    // lookup.
    menu = f->countryMenu();
    ASSERT_NE(menu, nullptr);
    menu->search()->setText(QStringLiteral("germany"));
    // The list follows the search text at once; no clock step is needed between the two.
    ASSERT_EQ(menu->list()->count(), 1);
    EXPECT_EQ(shownRowName(menu->list(), 0), QStringLiteral("Germany"));
    // Emits the list's own signal in place of a mouse click. Real clicks on a row are tested
    // further down.
    emit menu->list()->itemClicked(menu->list()->item(0));
    clock->settle();
    EXPECT_EQ(f->countryMenu(), nullptr);
    EXPECT_EQ(countries, QStringList{"DE"});
    // A chosen country ends the raw state: "+0123" loses its plus, and 49 goes in front of the
    // remaining 0123.
    EXPECT_FALSE(f->isRawInternational());
    EXPECT_EQ(f->input()->text(), QStringLiteral("0123"));
    EXPECT_EQ(f->fullNumber(), QStringLiteral("+490123"));
    // Choosing a country changes the full number, so onChanged reports it along with the country
    // callback.
    EXPECT_EQ(changes.last(), QStringLiteral("+490123"));

    // The button toggles.
    f->toggleCountryMenu();
    clock->settle();
    EXPECT_NE(f->countryMenu(), nullptr);
    f->toggleCountryMenu();
    // Closing needs no clock step, unlike opening.
    EXPECT_EQ(f->countryMenu(), nullptr);
}

// Each row shows the flag, the name and "+dial" in the accent colour; a long name ends in an
// ellipsis. The rows let clicks through to the list, so a click or Enter on a row picks it.
TEST_F(PhoneFieldTest, CountryRowsShowFlagNameAndDialCodeAndPickTheCountry) {
    // Narrow enough that a long country name does not fit beside the flag and the code.
    window->resize(360, 700);
    PhoneNumberField* f = make({});
    f->toggleCountryMenu();
    clock->settle();
    CountryCodeMenu* menu = f->countryMenu();
    ASSERT_NE(menu, nullptr);
    // Returns a row's texts as they are laid out at their present width, with a bar between lines,
    // so a wrapped text can be told from a single line. A row without a widget gives an empty
    // list. The lambda holds the menu pointer and is valid only while that menu is open.
    const auto texts = [menu](int row) {
        QStringList out;
        if (QWidget* w = menu->list()->itemWidget(menu->list()->item(row)))
            for (AppText* t : w->findChildren<AppText*>()) out << t->linesAt(t->width()).join('|');
        return out;
    };
    menu->search()->setText(QStringLiteral("germany"));
    clock->settle();
    ASSERT_EQ(menu->list()->count(), 1);
    EXPECT_EQ(texts(0), (QStringList{country("DE").flag, "Germany", "+49"}));

    // The dial code is drawn in the accent colour at the row's end.
    QWidget* row = menu->list()->itemWidget(menu->list()->item(0));
    ASSERT_TRUE(row);
    const QImage shot = row->grab().toImage();
    const QColor accent = Palette::primary();
    // Looks for one pixel near the accent in the columns from fromX up to, but not including, toX.
    // The three channel differences may add up to 59, which leaves room for smoothed glyph edges.
    const auto accentIn = [&shot, &accent](int fromX, int toX) {
        for (int x = fromX; x < toX; ++x)
            for (int y = 0; y < shot.height(); ++y) {
                const QColor px = shot.pixelColor(x, y);
                if (std::abs(px.red() - accent.red()) + std::abs(px.green() - accent.green()) +
                        std::abs(px.blue() - accent.blue()) <
                    60)
                    return true;
            }
        return false;
    };
    // Both bounds are fractions of the image width, so they hold at any pixel ratio of the grabbed
    // image.
    EXPECT_TRUE(accentIn(shot.width() * 3 / 4, shot.width()));
    EXPECT_FALSE(accentIn(0, shot.width() * 3 / 4)) << "flag and name keep the text colour";

    // A name too long for the row keeps to one line ending in an ellipsis; the code stays whole.
    menu->search()->setText(QStringLiteral("south georgia"));
    clock->settle();
    ASSERT_EQ(menu->list()->count(), 1);
    const QStringList longRow = texts(0);
    ASSERT_EQ(longRow.size(), 3);
    const QString fullName = country("GS").localizedName("en");
    // The ellipsis may be one character or three dots. Once it is cut off, the rest must be a
    // shorter beginning of the full name: "South Geo…" would leave "South Geo".
    QString shown = longRow[1];
    EXPECT_FALSE(shown.contains('|')) << "one line";
    ASSERT_TRUE(shown.endsWith(QChar(0x2026)) || shown.endsWith(QLatin1String("..."))) << shown.toStdString();
    while (shown.endsWith(QChar(0x2026)) || shown.endsWith('.')) shown.chop(1);
    EXPECT_LT(shown.size(), fullName.size());
    EXPECT_TRUE(fullName.startsWith(shown)) << shown.toStdString();
    EXPECT_EQ(longRow[2], "+" + country("GS").dialCode);

    // Every country gets its row once it scrolls into view.
    menu->search()->setText(QString());
    clock->settle();
    QListWidget* list = menu->list();
    list->scrollToBottom();
    clock->settle();
    const int last = list->count() - 1;
    // value(1) gives an empty string when the last row has not been built, so the comparison fails
    // instead of reading past the end. The item itself carries the name as its text, which makes
    // it the reference for the drawn row.
    EXPECT_EQ(texts(last).value(1), list->item(last)->text());

    // A click on a row reaches the list beneath its texts and picks the country.
    menu->search()->setText(QStringLiteral("ital"));
    clock->settle();
    ASSERT_EQ(list->count(), 1);
    // The rectangle is in viewport coordinates, so the point is mapped from the viewport and the
    // click is sent there.
    const QPoint centre = list->visualItemRect(list->item(0)).center();
    EXPECT_EQ(window->childAt(list->viewport()->mapTo(window.get(), centre)), list->viewport());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    clock->settle();
    EXPECT_EQ(f->countryMenu(), nullptr);
    EXPECT_EQ(f->selectedCountry().isoCode, "IT");

    // By keyboard: the second row, then Enter.
    f->toggleCountryMenu();
    clock->settle();
    // Picking Italy closed the menu, so both the menu and its list have to be fetched again.
    menu = f->countryMenu();
    ASSERT_NE(menu, nullptr);
    list = menu->list();
    list->setFocus();
    // A fixed starting row makes the Down key land on row 1, whichever country was current when
    // the menu opened.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Down);
    // Read before Enter, because Enter closes the menu and its rows go with it.
    const QString second = shownRowName(list, 1);
    QTest::keyClick(list, Qt::Key_Return);
    clock->settle();
    EXPECT_EQ(f->countryMenu(), nullptr);
    EXPECT_EQ(f->selectedCountry().localizedName("en"), second);
}

// The menu's search box is dense: 10 px above and below the text line, 12 px before the search
// icon, instead of the form field's full-height icon slot.
TEST_F(PhoneFieldTest, TheCountrySearchBoxIsDense) {
    PhoneNumberField* f = make({});
    f->toggleCountryMenu();
    clock->settle();
    CountryCodeMenu* menu = f->countryMenu();
    ASSERT_NE(menu, nullptr);
    QLineEdit* search = menu->search();
    QWidget* box = search->parentWidget();
    // The measurements below hold for this box alone. If the search input gets another parent, the
    // test stops here.
    ASSERT_EQ(box->objectName(), QStringLiteral("fieldBox"));
    // The widget is taller than the box it paints, by the room for the glow above and below.
    const int painted = box->height() - Layout::fieldGlowTop - Layout::fieldGlowBottom;
    EXPECT_EQ(painted, search->height() + 2 * 10);
    // The icon (20 px) starts 12 px into the painted box, the text 8 px after it.
    EXPECT_EQ(search->x() - Layout::fieldSideInset, 12 + 20 + 8);
    f->toggleCountryMenu();
}

// The country button takes keyboard focus; a ring then goes round its content (the flag, the
// dial code and the arrow), and not after a pointer focus.
TEST_F(PhoneFieldTest, CountryButtonShowsARingRoundItsContentUnderKeyboardFocus) {
    PhoneNumberField* f = make({});
    TappableSurface* button = f->countryButton();
    window->activateWindow();
    // The focus mode is shared by the whole process. It starts as touch here and is set back to
    // touch at the end, and a skipped test leaves it so too.
    FocusHighlight::instance().setMode(FocusHighlight::Mode::touch);
    button->setFocus(Qt::MouseFocusReason);
    if (!button->hasFocus()) GTEST_SKIP() << "the platform gives no focus to this window";
    // Samples the leftmost pixel at half height, where a ring round the content crosses the edge
    // of the button.
    const auto leftEdge = [button] {
        const QImage shot = button->grab().toImage();
        return shot.pixelColor(0, shot.height() / 2).rgb();
    };
    clock->advance(200);
    EXPECT_NE(leftEdge(), Palette::primary().rgb()) << "pointer focus: no ring";
    // The focus itself does not move; changing the mode is enough to bring the ring up.
    FocusHighlight::instance().setMode(FocusHighlight::Mode::keyboard);
    clock->advance(200);
    EXPECT_EQ(leftEdge(), Palette::primary().rgb()) << "keyboard focus: the accent line on the content's edge";
    EXPECT_DOUBLE_EQ(button->focusRing()->value(), 0.0) << "the button's own ring stays off";
    // The mode is still keyboard, so it is the lost focus that takes the ring away.
    button->clearFocus();
    clock->advance(200);
    EXPECT_NE(leftEdge(), Palette::primary().rgb());
    FocusHighlight::instance().setMode(FocusHighlight::Mode::touch);
}

// After the reset in SetUp() the service answers US, the value a field falls back on when it is
// given no initial country.
TEST_F(PhoneFieldTest, DefaultCountryComesFromTheSettings) {
    EXPECT_EQ(SettingsService::instance().defaultPhoneCountryCode(), QStringLiteral("US"));
}

namespace {

// Adds a list editor with its main field to the fixture. `mainReported` and `mainIso` play the
// part of the surrounding form: the main field writes them and the editor reads them through
// callbacks.
class PhoneListTest : public PhoneFieldTest {
public:
    void SetUp() override {
        PhoneFieldTest::SetUp();
        Haptics::setSink([this](Haptics::Kind k) { haptics.push_back(k); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it is taken out before anything else is torn down.
        Haptics::setSink({});
        PhoneFieldTest::TearDown();
    }
    std::vector<Haptics::Kind> haptics;
    // Builds an editor whose main field is German. The text is set after construction so that
    // onChanged runs and fills `mainReported`: "170 1234567" arrives as +491701234567.
    PhoneListEditor* makeEditor(QList<ExtraPhone> initial, QString mainText = QStringLiteral("170 1234567")) {
        PhoneListEditorOptions o;
        o.mainFieldBuilder = [this, mainText](QWidget* add) {
            PhoneNumberFieldOptions fo;
            fo.initialCountryCode = QStringLiteral("DE");
            // The editor hands in its add button, and the main field shows it at its front.
            fo.leading = add;
            fo.onChanged = [this](const QString& t) { mainReported = t; };
            fo.onCountryChanged = [this](const QString& iso) { mainIso = iso; };
            mainField = new PhoneNumberField(fo);
            mainField->input()->setText(mainText);
            return mainField;
        };
        // The main field does not exist while the options are being filled in. These callbacks
        // look the members up when called, which also lets a test change `mainIso` after the
        // editor is built.
        o.mainPhoneInput = [this] { return mainField->input(); };
        o.mainPhone = [this] { return mainReported; };
        o.mainCountryCode = [this] { return mainIso; };
        o.onChanged = [this](const QList<ExtraPhone>& l) { lists << l; };
        o.initialPhones = std::move(initial);
        auto* editor = new PhoneListEditor(o, window.get());
        col->addWidget(editor);
        col->addStretch(1);
        clock->settle();
        return editor;
    }
    PhoneNumberField* mainField = nullptr;
    QString mainReported;
    QString mainIso = QStringLiteral("DE");
    QList<QList<ExtraPhone>> lists;
};

}  // namespace

TEST_F(PhoneListTest, AddingStopsAtTheLimitWithAToast) {
    // Two extra numbers and the main one make three, the limit named in the message.
    PhoneListEditor* e = makeEditor({{"+44 20 7946 0000", "GB"}, {"+33 1 23 45 67 89", "FR"}});
    ASSERT_EQ(e->entries().size(), 2u);
    EXPECT_TRUE(e->isAtLimit());
    // The button looks disabled but still takes the click, since the toast has to come from
    // somewhere.
    EXPECT_FALSE(e->addButton()->lookEnabled());
    test::mouseClick(e->addButton());
    EXPECT_EQ(e->entries().size(), 2u);
    ASSERT_NE(currentToastEntry(), nullptr);
    EXPECT_EQ(currentToastEntry()->message(), translateArgs(QStringLiteral("clients.phone_limit"), {"3"}));
    EXPECT_TRUE(currentToastEntry()->message().contains(QLatin1Char('3')));
    EXPECT_TRUE(haptics.empty()) << "the toast explains; nothing is felt";
}

TEST_F(PhoneListTest, InitialRowsAppearAtOnceAndNewRowsTakeTheMainCountry) {
    PhoneListEditor* e = makeEditor({{"+44 20 7946 0000", "GB"}});
    // Read without moving the clock: a row that exists from the start has its full height and does
    // not grow in. 12 px are the gap above the field, so more than that means the field has room.
    const int initialHeight = e->entries()[0]->row->height();
    EXPECT_GT(initialHeight, 12);
    // Changed after the editor was built, so the new row can be AT only if the country is asked
    // for at the moment of adding.
    mainIso = QStringLiteral("AT");
    EXPECT_TRUE(e->canAdd());
    test::mouseClick(e->addButton());
    ASSERT_EQ(e->entries().size(), 2u);
    const auto& added = e->entries()[1];
    EXPECT_EQ(added->countryCode, QStringLiteral("AT"));
    EXPECT_EQ(added->field->selectedCountry().isoCode, QStringLiteral("AT"));
    EXPECT_EQ(added->row->height(), 0);  // grows in
    clock->advance(300);
    EXPECT_EQ(added->row->height(), initialHeight);
    // The focus is required only while the window is active; some platforms do not activate a test
    // window.
    EXPECT_TRUE(added->field->input()->hasFocus() || QApplication::activeWindow() != window.get());
    EXPECT_DOUBLE_EQ(e->addButton()->turns(), 0.25);
    EXPECT_EQ(haptics, std::vector<Haptics::Kind>{Haptics::Kind::light});
    // The new row is empty: adding again shakes and focuses it instead.
    EXPECT_FALSE(e->canAdd());
}

TEST_F(PhoneListTest, EmptyMainPhoneIsShakenAndFocusedInstead) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        // The value is captured by copy, so the source can still answer after this iteration has
        // ended.
        Motion::setReducedSource([reduced] { return reduced; });
        haptics.clear();
        PhoneListEditor* e = makeEditor({}, QString());
        test::mouseClick(e->addButton());
        // The offset passes through zero between two swings, so it is read at a moment inside a
        // swing.
        clock->advance(48);
        EXPECT_TRUE(e->entries().empty());
        EXPECT_EQ(haptics, std::vector<Haptics::Kind>{Haptics::Kind::medium}) << "felt with or without the shake";
        if (reduced)
            EXPECT_EQ(e->mainShaker()->offset(), 0.0);
        else
            EXPECT_NE(e->mainShaker()->offset(), 0.0);
        // Compares two truth values: the main input has the focus exactly when the window is
        // active.
        EXPECT_EQ(QApplication::focusWidget() == mainField->input(), QApplication::activeWindow() == window.get());
        clock->advance(400);
        EXPECT_EQ(e->mainShaker()->offset(), 0.0);
        delete e;
    }
}

// The checked points fit 8 * (1 - t) * sin(6 * pi * t), with t running from 0 to 1. At t = 1/12
// that is 8 * 11/12, about 7.3; at 9/12 it is 8 * 3/12, which is 2.
TEST_F(PhoneListTest, ShakeSwingsThreeTimesAndFades) {
    EXPECT_EQ(ShakeWrapper::offsetAt(0), 0);
    EXPECT_EQ(ShakeWrapper::offsetAt(1), 0);
    EXPECT_NEAR(ShakeWrapper::offsetAt(1.0 / 12), 8 * (1 - 1.0 / 12), 1e-9);  // first peak
    EXPECT_NEAR(ShakeWrapper::offsetAt(1.0 / 6), 0, 1e-9);
    EXPECT_LT(std::abs(ShakeWrapper::offsetAt(9.0 / 12)), std::abs(ShakeWrapper::offsetAt(1.0 / 12)));
}

TEST_F(PhoneListTest, RemovingReportsAtOnceAndEmptyRowsAreLeftOut) {
    PhoneListEditor* e = makeEditor({{"+44 20 7946 0000", "GB"}});
    test::mouseClick(e->addButton());
    clock->advance(300);
    auto& added = e->entries()[1];
    // The second row now has text but no digits, so the reported list holds the first number
    // alone.
    added->field->input()->setText(QStringLiteral("( )"));
    ASSERT_FALSE(lists.isEmpty());
    EXPECT_EQ(lists.last(), (QList<ExtraPhone>{{"+44 20 7946 0000", "GB"}}));
    // Rows are removed by id, not by position, because a leaving row stays in entries() until its
    // exit is over.
    const int first = e->entries()[0]->id;
    e->removeRow(first);
    EXPECT_TRUE(lists.last().isEmpty());  // before the row has gone
    EXPECT_EQ(e->entries().size(), 2u);
    clock->advance(400);
    test::AnimClock::flushDeletes();
    EXPECT_EQ(e->entries().size(), 1u);
}

TEST_F(PhoneListTest, ARemovedRowIsMostlyGoneHalfwayThroughItsExit) {
    PhoneListEditor* e = makeEditor({{"+44 20 7946 0000", "GB"}});
    const int full = e->entries()[0]->row->height();
    e->removeRow(e->entries()[0]->id);
    // 160 of 280 ms leave 0.43 of the run, and 0.43 cubed is about 0.08. A linear exit would still
    // show 43 percent of the height and fail the limit of 20 percent.
    clock->advance(160);  // a little past half of the 280 ms exit
    const int half = e->entries()[0]->row->height();
    // The ease-in cubic curve runs backwards: about a tenth of the height is left here.
    EXPECT_GT(half, 0);
    EXPECT_LT(half, full * 0.2);
    // 160 and 200 ms add up to 360, beyond the end of the exit.
    clock->advance(200);
    test::AnimClock::flushDeletes();
    EXPECT_TRUE(e->entries().empty());
}

// The new row takes the main country DE. "0170 1234567" becomes +4901701234567, and without the
// trunk zero it equals the main number 491701234567. "( )" has no digits and is neither a
// duplicate nor an error, so an extra row may stay empty.
TEST_F(PhoneListTest, DuplicateOfTheMainPhoneWithATrunkZero) {
    PhoneListEditor* e = makeEditor({});
    ASSERT_EQ(mainReported, QStringLiteral("+491701234567"));
    test::mouseClick(e->addButton());
    clock->advance(300);
    PhoneNumberField* row = e->entries()[0]->field;
    struct Case {
        const char* typed;
        bool duplicate;
    } cases[] = {{"0170 1234567", true}, {"170 123 4567", true}, {"171 1234567", false}, {"( )", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        row->input()->setText(QString::fromUtf8(c.typed));
        row->validateField();
        EXPECT_EQ(row->error() == uiText(QStringLiteral("clients.phone_duplicate")), c.duplicate);
        // The row makes room for the error line (or gives it back).
        clock->settle();
        // The row's height is the 12 px gap plus what the field asks for, with or without its
        // error line.
        EXPECT_EQ(e->entries()[0]->row->height(), 12 + row->sizeHint().height());
        if (!c.duplicate) {
            EXPECT_FALSE(row->error().has_value());
        }
    }
}
