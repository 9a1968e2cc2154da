// The slide and theme editors: their checks, payloads, layouts and colour rules as tables;
// the slide image and the logo on generated pictures; and, over the stand-in, edits that
// meet another device's changes (a field each, the same field, a deleted slide), saved
// templates, and a theme whose logo is uploaded but never saved.
#include "core/translations.h"
#include "features/sync/conflict_dialog.h"
#include "features/tv/tv_option_controls.h"
#include "features/tv/tv_slide_editor.h"
#include "features/tv/tv_slide_form.h"
#include "features/tv/tv_theme.h"
#include "features/tv/tv_theme_editor.h"
#include "platform/file_picker.h"
#include "support/clock_scope.h"
#include "support/photo_bytes.h"
#include "support/toast_probe.h"
#include "tv_fixture.h"
#include "ui/app_button.h"
#include "ui/app_switch.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/overlay_host.h"
#include "ui/theme_service.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QImageReader>
#include <QLineEdit>
#include <QTimeZone>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qw {
namespace {

using test::await;
using test::waitUntil;

// Tests the TV editors in two layers. The plain tests feed tables of values to the rule functions
// for checks, payloads, images, colours and merging. The fixture tests open real editor pages in a
// window, with a repository over an in-process server, a fake file picker and a stepped animation
// clock. An edit usually runs this way: a page takes a snapshot of the row, the store may be
// changed behind its back, input is set, save() is started and tracked, any sheet is answered, and
// the stored row is read back. A save that asks a question stays suspended until its sheet is
// answered, so such tests must not wait for it first.
QString en(const char* key) { return translate(QString::fromLatin1(key)); }

using test::shownToast;

// The pixel format decides whether the picture has an alpha channel at all; the alpha of 90 makes
// the first kind visibly translucent.
QImage filled(int w, int h, bool alpha) {
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(10, 120, 200, 90) : QColor(10, 120, 200));
    return image;
}

// Decodes bytes and can report the format found in the content itself, whatever a file name
// claims. Bytes that are no picture give a null image.
QImage decoded(const QByteArray& bytes, QByteArray* format = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked before reading, while the buffer still stands at its start.
    if (format) *format = reader.format();
    return reader.read();
}

// ---- pure rules ----

TEST(TvSlideForm, ChecksComeInOrderAndEachKindHasItsRequirement) {
    // Sets the three values each case varies; all others keep the form's defaults.
    const auto values = [](TvSlideType type, QString title, QString duration) {
        TvSlideFormValues v;
        v.type = type;
        v.title = title;
        v.duration = duration;
        return v;
    };
    struct Case {
        const char* name;
        TvSlideFormValues v;
        std::optional<QString> error;
    };
    TvSlideFormValues qrWithData = values(TvSlideType::qr, "", "8");
    qrWithData.qrData = "https://example.com";
    TvSlideFormValues gridOfTwo = values(TvSlideType::productGrid, "", "8");
    gridOfTwo.gridProducts = {Json{{"name", "A"}}, Json{{"name", "B"}}};
    // Copied from the valid grid and cut to one product, so the count is the only difference and
    // two is shown to be the least.
    TvSlideFormValues gridOfOne = gridOfTwo;
    gridOfOne.gridProducts.pop_back();
    // An address needs both a scheme and a dot in its host. Surrounding spaces are trimmed before
    // the check.
    TvSlideFormValues noScheme = values(TvSlideType::product, "Key", "8");
    noScheme.imageUrl = "example.com/a.png";
    TvSlideFormValues noDot = values(TvSlideType::product, "Key", "8");
    noDot.imageUrl = "http://localhost/a.png";
    TvSlideFormValues goodUrl = values(TvSlideType::product, "Key", "8");
    goodUrl.imageUrl = " https://cdn.example.com/a.png ";
    // A missing title wins over a bad duration.
    TvSlideFormValues both = values(TvSlideType::service, "  ", "2");
    // The duration must be a number from 3 to 60, both ends included, so 2 and 61 fail. A QR slide
    // needs its data and a grid its products, and neither then needs a title. The expected error
    // is a translation key, not a shown text.
    const std::vector<Case> cases = {
        {"duration 2", values(TvSlideType::product, "Key", "2"), "tv.duration_range_error"},
        {"duration 61", values(TvSlideType::product, "Key", "61"), "tv.duration_range_error"},
        {"duration letters", values(TvSlideType::product, "Key", "ten"), "tv.duration_range_error"},
        {"duration 3", values(TvSlideType::product, "Key", "3"), std::nullopt},
        {"duration 60", values(TvSlideType::product, "Key", "60"), std::nullopt},
        {"blank title", values(TvSlideType::vibe, " ", "8"), "common.fill_required"},
        {"qr without data", values(TvSlideType::qr, "Scan", "8"), "common.fill_required"},
        {"qr with data, no title", qrWithData, std::nullopt},
        {"grid of one", gridOfOne, "common.fill_required"},
        {"grid of two, no title", gridOfTwo, std::nullopt},
        {"url without scheme", noScheme, "tv.invalid_image_url"},
        {"url host without dot", noDot, "tv.invalid_image_url"},
        {"url trimmed", goodUrl, std::nullopt},
        {"title before duration", both, "common.fill_required"},
    };
    for (const Case& c : cases) EXPECT_EQ(tvSlideCheck(c.v), c.error) << c.name;
}

TEST(TvSlideForm, PayloadsLeaveDefaultsOutAndCarryEachKindsKeys) {
    TvSlideFormValues v;
    v.type = TvSlideType::product;
    v.inventoryItemName = "Remote";
    // Layout, alignment and accent are still at their defaults and so are absent; the currency
    // symbol is written even here.
    EXPECT_EQ(tvSlidePayloadFields(v, "€"), (Json{{"currency_symbol", "€"}, {"inventory_name", "Remote"}}));
    // A template of a product never names the stock item.
    EXPECT_EQ(tvSlidePayloadFields(v, "€", true), (Json{{"currency_symbol", "€"}}));

    v.type = TvSlideType::jobExample;
    v.layout = "card";
    v.textAlign = "center";
    v.accentColor = "#10B981";
    v.vehicleMake = " VW ";
    const Json job = tvSlidePayloadFields(v, "$");
    // A job example writes its own keys even when they are empty, and trims them: " VW " is stored
    // as "VW", while the untouched model and service become empty strings.
    EXPECT_EQ(job.dump(), Json({{"layout", "card"},
                                {"text_align", "center"},
                                {"accent_color", "#10B981"},
                                {"currency_symbol", "$"},
                                {"vehicle_make", "VW"},
                                {"vehicle_model", ""},
                                {"service_name", ""}})
                              .dump());

    v = {};
    v.type = TvSlideType::campaign;
    v.campaignEndDate = QDateTime(QDate(2027, 1, 31), QTime(18, 30), QTimeZone::utc());
    // The end date is stored as UTC text with milliseconds.
    EXPECT_EQ(tvSlidePayloadFields(v, "$")["campaign_end_date"], "2027-01-31T18:30:00.000Z");

    // Durations of a template: any text gives a stored number.
    for (const auto& [typed, stored] : {std::pair{"abc", 8}, {"90", 60}, {"1", 3}, {" 12 ", 12}}) {
        v.duration = typed;
        EXPECT_EQ(tvSlideDuration(v), stored) << typed;
    }
    v.price = "";
    EXPECT_EQ(tvSlidePrice(v), std::nullopt);
    // An emptied price is sent as an explicit null. Leaving the key out would keep the old price
    // in the row.
    EXPECT_TRUE(tvSlideUpdateMap(v, "$")["price"].is_null());
    EXPECT_EQ(formatCampaignEndDate(QDateTime(QDate(2027, 3, 4), QTime(5, 6))), "04.03.2027  05:06");
}

TEST(TvSlideForm, LayoutsPerKindAndTheCustomAccentInput) {
    const auto values = [](TvSlideType type) {
        QStringList out;
        for (const TvLayoutChoice& c : TvLayoutOptionsSection::layoutsForType(type)) out << c.value;
        return out;
    };
    // The order counts too, as these are the choices in the order they are offered.
    EXPECT_EQ(values(TvSlideType::productGrid), (QStringList{"grid_2x2", "row_horizontal", "row_with_featured"}));
    EXPECT_EQ(values(TvSlideType::statusMessage), (QStringList{"centered", "text_only"}));
    EXPECT_EQ(values(TvSlideType::vibe), (QStringList{"centered", "text_only"}));
    EXPECT_EQ(values(TvSlideType::qr), (QStringList{"centered", "image_left", "image_right", "card"}));
    // The countdown comes last for a campaign, and the kinds checked below do not offer it.
    EXPECT_EQ(values(TvSlideType::campaign).last(), "countdown");
    EXPECT_EQ(values(TvSlideType::service).size(), 11);
    for (TvSlideType t : {TvSlideType::product, TvSlideType::jobExample, TvSlideType::customMessage})
        EXPECT_FALSE(values(t).contains("countdown"));

    // Six or eight hex digits are accepted, with or without the hash, and come back in upper case
    // with it. Five or seven digits, a non-hex letter or nothing give no value.
    const std::vector<std::pair<const char*, std::optional<QString>>> typed = {
        {"ff5733", "#FF5733"},    {" #ff5733 ", "#FF5733"}, {"11223344", "#11223344"},  {"ff573", std::nullopt},
        {"ff57g3", std::nullopt}, {"", std::nullopt},       {"#1234567", std::nullopt},
    };
    for (const auto& [text, accent] : typed) EXPECT_EQ(tvCustomAccent(text), accent) << text;
    EXPECT_EQ(tvAccentChoices().size(), 12u);
}

TEST(TvSlideImages, AlphaStaysPngPhotosBecomeJpegWideOnesShrink) {
    // Transparency keeps the picture a PNG, since JPEG has no alpha channel; at 300 pixels wide it
    // is not resized.
    const CompressedSlideImage clear = compressSlideImage(test::encodeImage(filled(300, 200, true)));
    QByteArray format;
    EXPECT_TRUE(clear.png);
    EXPECT_EQ(decoded(clear.bytes, &format).size(), QSize(300, 200));
    EXPECT_EQ(format, "png");

    // The width limit is 2560: 4000 shrinks by 0.64, and the height follows from 1000 to 640.
    const CompressedSlideImage wide = compressSlideImage(test::encodeImage(filled(4000, 1000, false), "JPEG"));
    EXPECT_FALSE(wide.png);
    EXPECT_EQ(decoded(wide.bytes, &format).size(), QSize(2560, 640));
    EXPECT_EQ(format, "jpeg");
    // Exactly at the limit nothing shrinks.
    EXPECT_EQ(decoded(compressSlideImage(test::encodeImage(filled(2560, 100, false))).bytes).width(), 2560);

    // Empty bytes are how a failed decode is reported; nothing is thrown.
    EXPECT_TRUE(compressSlideImage("not an image at all").bytes.isEmpty());
    EXPECT_EQ(tvSlideImageName(1700000000123, true), "slide_1700000000123.png");
    EXPECT_EQ(tvSlideImageName(5, false), "slide_5.jpg");

    // Logos have a lower limit of 2048, a factor of 0.512 here, and come out as PNG even when they
    // went in as JPEG.
    EXPECT_EQ(decoded(normaliseLogoImage(test::encodeImage(filled(4000, 1000, false), "JPEG")), &format).size(),
              QSize(2048, 512));
    EXPECT_EQ(format, "png");
    EXPECT_EQ(decoded(normaliseLogoImage(test::encodeImage(filled(1000, 300, false), "JPEG"))).width(), 1000);
    EXPECT_TRUE(normaliseLogoImage("nope").isEmpty());
}

TEST(TvThemeRules, StartingValuesClampAndSavedSizesRound) {
    // An empty theme gives the default of every setting.
    const TvThemeValues empty = tvThemeInitialValues(Json::object());
    EXPECT_EQ(empty.layout, "classic");
    EXPECT_EQ(empty.clockSize, 20);
    EXPECT_EQ(empty.statusBarTextSize, 18);
    EXPECT_EQ(empty.logoHeight, 48);
    EXPECT_TRUE(empty.showClock && empty.showLogo);
    EXPECT_FALSE(empty.logoUrl);

    // Each value tests one reading rule: 40 is above the clock's maximum and becomes 32, 13.6
    // rounds to 14, and a size given as text counts as missing and takes the default. A layout
    // name that is not known is kept as it stands.
    const Json stored{{"clock_size", 40},      {"status_bar_text_size", 13.6}, {"logo_height", "60"},
                      {"show_clock", "false"}, {"show_logo", false},           {"text_color", "a1b2c3"},
                      {"layout", "retro"}};
    TvThemeValues v = tvThemeInitialValues(stored);
    EXPECT_EQ(v.clockSize, 32);
    EXPECT_EQ(v.statusBarTextSize, 14);
    EXPECT_EQ(v.logoHeight, 48);  // text is no size
    EXPECT_TRUE(v.showClock);     // only a boolean false hides
    EXPECT_FALSE(v.showLogo);
    EXPECT_EQ(v.layout, "retro");

    v.clockSize = 20.5;
    InvoiceSettings money;
    const Json written = tvThemeToWrite(v, "HH:mm", "dd.MM.yyyy", money);
    // A half rounds up, so 20.5 is written as 21.
    EXPECT_EQ(written["clock_size"], 21);
    EXPECT_EQ(written["text_color"], "a1b2c3");  // passes the rule, written as stored
    // Colours and logo that were never set are left out instead of being written as empty values.
    EXPECT_FALSE(written.contains("bg_color_start"));
    EXPECT_FALSE(written.contains("logo_url"));
    // The time, date and money formats travel with every written theme.
    for (const char* key : {"time_format", "date_format", "currency_symbol", "currency_position", "decimal_separator",
                            "thousands_separator", "decimal_places"})
        EXPECT_TRUE(written.contains(key)) << key;

    EXPECT_TRUE(tvThemeColorsValid(v));
    // Eight digits are a valid accent on a slide but not a valid theme colour.
    v.cardColor = "#11223344";
    EXPECT_FALSE(tvThemeColorsValid(v));
}

TEST(TvThemeRules, ColourTextsPresetsAndPickerOutput) {
    EXPECT_EQ(parseHexColor(" #0a0f1a "), QColor(0x0A, 0x0F, 0x1A));
    EXPECT_EQ(parseHexColor("11223344"), std::nullopt);
    EXPECT_EQ(parseHexColor("#12345G"), std::nullopt);
    // A channel of 0.5 is 127.5 out of 255 and rounds to 128, which is hex 80.
    EXPECT_EQ(tvPickerColorText(QColor::fromRgbF(1, 0.5, 0)), "#FF8000");
    EXPECT_EQ(tvPickerColorText(QColor(10, 15, 26)), "#0A0F1A");
    EXPECT_EQ(tvThemeColorPresets().size(), 12u);
    EXPECT_EQ(tvThemeCustomColor("ff5733"), "#FF5733");
    // Two different answers: an empty string clears the colour, while no value means the text is
    // not usable yet and nothing should change.
    EXPECT_EQ(tvThemeCustomColor("  "), QString());  // emptied: no colour
    EXPECT_EQ(tvThemeCustomColor("#FF573"), std::nullopt);
    EXPECT_EQ(tvThemeCustomColor("11223344"), std::nullopt);
    // The version query is no part of the stored object's address, so it is removed; an address
    // without one passes unchanged.
    EXPECT_EQ(stripUrlQuery("https://x.test/logo.png?v=12"), "https://x.test/logo.png");
    EXPECT_EQ(stripUrlQuery("https://x.test/logo.png"), "https://x.test/logo.png");
}

TEST(TvThemeRules, MergesKeepTheOtherDevicesKeysAndAskAboutShared) {
    // Changed here: card colour; elsewhere: clock size. Both kept, nothing asked.
    const Json base{{"clock_size", 20}, {"layout", "classic"}};
    Json mine = base;
    mine["card_color"] = "#111827";
    const Json theirs{{"clock_size", 24}, {"layout", "classic"}, {"extra", 1}};
    // A three-way merge: each side is compared with the base, and a key conflicts only when both
    // changed it to different values. Here mine adds the card colour and theirs moves the clock
    // size from 20 to 24, so both changes stay.
    PayloadMergeResult merge = mergeTvPayload(base, mine, theirs);
    EXPECT_TRUE(merge.conflicts.isEmpty());
    EXPECT_EQ(merge.merged, (Json{{"clock_size", 24}, {"layout", "classic"}, {"extra", 1}, {"card_color", "#111827"}}));

    // Without clock_size in the base, the 20 written here is a change that meets the 24.
    mine = Json{{"clock_size", 20}, {"layout", "modern"}};
    merge = mergeTvPayload(Json{{"layout", "classic"}}, mine, Json{{"clock_size", 24}, {"layout", "minimal"}});
    // Both keys were changed on both sides to different values, so both are reported, and the
    // order of the report is checked too.
    EXPECT_EQ(merge.conflicts, (QStringList{"layout", "clock_size"}));
    // Taking the other side replaces the conflicting keys in the merged result with the remote
    // values.
    const Json theirsTaken = applyRemoteConflictValues(merge, Json{{"clock_size", 24}, {"layout", "minimal"}});
    EXPECT_EQ(theirsTaken["layout"], "minimal");
    EXPECT_EQ(theirsTaken["clock_size"], 24);
}

TEST(TvSlideForm, TheComparedRowHoldsEveryColumnInTableOrder) {
    // What the three-way check of an edit sees: a column lost here would never count as changed.
    const Json stored{{"id", "s1"},
                      {"user_id", "u1"},
                      {"display_id", "d1"},
                      {"slide_type", "job_example"},
                      {"title", "Remote start"},
                      {"subtitle", "Fitted today"},
                      {"price", 129.5},
                      {"image_url", "https://cdn.example.com/a.jpg"},
                      {"inventory_item_id", "inv-3"},
                      {"sort_order", 2},
                      {"duration_seconds", 12},
                      {"is_active", false},
                      {"payload", Json{{"vehicle_make", "Ford"}}},
                      {"created_at", "2029-01-01T08:00:00.000Z"},
                      {"updated_at", "2029-01-02T09:30:15.250Z"}};
    const Json row = TvSlide::fromRow(stored).toRow();
    // Comparing the printed text is stricter than comparing values: 2 and 2.0 are equal as JSON
    // numbers but print differently.
    EXPECT_EQ(row.dump(), stored.dump());

    // Missing optional columns come back as explicit nulls, and a missing kind is read as a
    // product.
    const Json bare = TvSlide::fromRow(Json{{"id", "s2"}, {"updated_at", "2029-01-02T09:30:15.250Z"}}).toRow();
    EXPECT_TRUE(bare["price"].is_null());
    EXPECT_TRUE(bare["image_url"].is_null());
    EXPECT_TRUE(bare["inventory_item_id"].is_null());
    EXPECT_EQ(bare["slide_type"], "product");
}

// ---- over the stand-in ----

class Picker : public FilePicker {
public:
    // No bytes and no size act as a user who cancels. A size set by hand overrides the real
    // length, so a test can claim a huge file without allocating it.
    QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int>) override {
        ++picks;
        if (bytes.isEmpty() && size == 0) co_return {};
        co_return QList<PickedFile>{PickedFile{"p", "/tmp/p", size ? size : bytes.size(), bytes}};
    }
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override { co_return {}; }
    QByteArray bytes;
    qint64 size = 0;
    int picks = 0;
};

class TvEditorTest : public test::TvTest {
protected:
    // The base set-up comes first because the repository and the server come from it. The overlay
    // host needs the window, and the pages need both.
    void SetUp() override {
        TvTest::SetUp();
        ThemeService::resetInstance();
        clock = std::make_unique<test::AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
        FilePicker::setInstance(&picker);
        display(QStringLiteral("d1"));
    }
    // Pages go before the window: they are its children, so destroying the window first would
    // delete them and their unique pointers would then delete them again.
    void TearDown() override {
        FilePicker::setInstance(nullptr);
        pages.clear();
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        TvTest::TearDown();
    }
    // The layout makes the page a child of the window, but the list of pages owns it. The returned
    // pointer stays valid until the tear-down.
    template <class P> P* place(P* page) {
        window->layout()->addWidget(page);
        page->show();
        pages.push_back(std::unique_ptr<QWidget>(page));
        return page;
    }
    // Opens an editor on display d1, for a new slide when none is given. Closing is recorded in
    // the fixture instead of leaving a page.
    TvSlideEditor* editor(std::optional<TvSlide> slide, TvSlideType type = TvSlideType::product) {
        TvSlideEditorDeps d;
        d.repo = repo.get();
        d.close = [this](std::optional<TvSlide> s) {
            closed = true;
            result = std::move(s);
        };
        // Reads the stock item at the time of the call, so a test can change it between two picks.
        // No item stands for a cancelled pick.
        d.pickStock = [this](QWidget*) -> QCoro::Task<std::optional<Json>> { co_return stockItem; };
        d.currencySymbol = [] { return QStringLiteral("€"); };
        return place(new TvSlideEditor("d1", std::move(slide), type, Json::object(), d));
    }
    TvThemeEditor* themeEditor(Json theme) {
        TvThemeEditorDeps d;
        d.repo = repo.get();
        d.close = [this](bool saved) {
            closed = true;
            themeSaved = saved;
        };
        return place(new TvThemeEditor("d1", std::move(theme), d));
    }
    // The slide as stored now, read the way the display page reads it.
    TvSlide stored(const QString& id) {
        // Exactly one row is expected; if there is none, the failure is reported and an empty
        // slide is returned, so the test does not read past the end.
        const std::vector<Json> found = rows("tv_slides", "id", id);
        EXPECT_EQ(found.size(), 1u);
        return TvSlide::fromRow(found.empty() ? Json::object() : found.front());
    }
    // Another device's write, stamped a moment later.
    void elsewhere(const QString& table, const QString& id, Json patch) {
        // Each call uses the next day, from 2030-01-01 on, so every write carries a new stamp
        // later than the 2029 one of a seeded slide. That is how a changed row can be told from an
        // untouched one.
        patch["updated_at"] =
            QStringLiteral("2030-01-%1T00:00:00.000Z").arg(++stamps, 2, 10, QLatin1Char('0')).toStdString();
        dev::Condition c;
        c.column = "id";
        c.op = "eq";
        c.value = id;
        server->store().update(table, dev::Caller{QStringLiteral("service_role"), QString()}, {c}, patch);
    }
    QString seedSlide(Json extra) {
        Json row{{"id", "s1"},
                 {"display_id", "d1"},
                 {"slide_type", "product"},
                 {"title", "Old title"},
                 {"subtitle", "Sub"},
                 {"price", 12.5},
                 {"sort_order", 0},
                 {"duration_seconds", 8},
                 {"is_active", true},
                 {"payload", Json::object()},
                 {"updated_at", "2029-01-01T00:00:00.000Z"}};
        // Extra keys replace the defaults or are added to them.
        for (auto it = extra.begin(); it != extra.end(); ++it) row[it.key()] = it.value();
        putRow("tv_slides", row);
        return "s1";
    }
    // Null both when no sheet is open and when the top sheet is of another kind.
    ConflictSheetView* conflictView() {
        BottomSheet* sheet = topSheet(window.get());
        return sheet ? sheet->findChild<ConflictSheetView*>() : nullptr;
    }
    // Waits for the conflict sheet and takes this device's values or the other's.
    QStringList answerConflict(bool mine) {
        QStringList labels;
        if (!waitUntil([&] { return conflictView() != nullptr; })) return labels;
        // Lets the sheet finish sliding in before it is clicked.
        clock->advance(300);
        // The labels are copied before the click, as the answer closes the sheet.
        for (const auto& row : conflictView()->content().rows) labels << row.labelKey;
        BottomSheet* sheet = topSheet(window.get());
        test::mouseClick(sheet->findChild<AppButton*>(mine ? "useThisDevice" : "useOtherDevice"));
        clock->advance(300);
        // Keeping this device's values overwrites the other's, so it takes a second sheet to
        // confirm.
        if (mine) {
            BottomSheet* confirm = topSheet(window.get());
            test::mouseClick(confirm->findChild<AppButton*>("primaryAction"));
        }
        // Time for the sheets to slide out, so that the suspended save can go on.
        clock->advance(600);
        return labels;
    }
    // For saves that ask nothing; one that opens a sheet would never be done here and has to be
    // tracked by the test itself.
    void saveAndWait(TvSlideEditor* e) {
        auto saving = test::track(e->save());
        ASSERT_TRUE(waitUntil([&] { return saving->done; }));
    }

    Picker picker;
    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
    std::vector<std::unique_ptr<QWidget>> pages;
    std::optional<Json> stockItem;
    bool closed = false;
    std::optional<TvSlide> result;
    bool themeSaved = false;
    int stamps = 0;
};

TEST_F(TvEditorTest, ANewProductSlideNamesItsStockItemAndStartsAtTheTop) {
    // The keys are those of a stock row, not of a slide: the selling price becomes the slide's
    // price and the name its title.
    stockItem = Json{{"id", "inv-7"}, {"name", "Flip key"}, {"sellingPrice", 45}, {"imageUrl", ""}};
    TvSlideEditor* e = editor(std::nullopt);
    auto picking = test::track(e->pickProduct());
    ASSERT_TRUE(waitUntil([&] { return picking->done; }));
    EXPECT_EQ(e->values().title, "Flip key");
    EXPECT_TRUE(e->values().imageUrl.isEmpty());  // an empty photo leaves the field alone
    e->setInput("subtitle", "  With two buttons ");
    e->setLayout("card");
    saveAndWait(e);
    ASSERT_TRUE(closed && result);
    EXPECT_EQ(shownToast(), en("tv.slide_added"));
    const TvSlide saved = stored(result->id);
    EXPECT_EQ(saved.inventoryItemId, "inv-7");
    EXPECT_EQ(saved.subtitle, "With two buttons");
    EXPECT_EQ(saved.price, 45);
    // Only what was chosen is in the payload: the card layout is there, the untouched alignment
    // and accent are not. The item's name travels along beside its id column.
    EXPECT_EQ(saved.payload, (Json{{"layout", "card"}, {"currency_symbol", "€"}, {"inventory_name", "Flip key"}}));
}

TEST_F(TvEditorTest, TheTypeFormsFollowTheKindAndItsChoices) {
    // Widgets are looked up anew for each check, since the card adds and drops them as the choices
    // change.
    const auto in = [](TvSlideEditor* e, const char* name) { return e->typeCard()->findChild<QWidget*>(name); };
    const auto count = [&](TvSlideEditor* e) {
        auto* text = e->typeCard()->findChild<AppText*>("tv_grid_count");
        return text ? text->text() : QString();
    };

    // A grid counts up to four; the add button and the hint go once they no longer apply.
    TvSlideEditor* grid = editor(std::nullopt, TvSlideType::productGrid);
    grid->setInput("title", "Best sellers");
    EXPECT_EQ(count(grid), "0/4");
    EXPECT_TRUE(in(grid, "tv_grid_add") && in(grid, "tv_grid_min"));
    stockItem = Json{{"id", "inv-1"}, {"name", "Blade"}, {"sellingPrice", 9.5}};
    // Five attempts for four places: the last one is refused with a toast, and the count stays at
    // 4.
    for (int i = 0; i < 5; ++i) {
        auto adding = test::track(grid->addGridProduct());
        ASSERT_TRUE(waitUntil([&] { return adding->done; }));
    }
    EXPECT_EQ(shownToast(), en("tv.grid_max_products"));
    EXPECT_EQ(count(grid), "4/4");
    EXPECT_EQ(in(grid, "tv_grid_add"), nullptr);
    EXPECT_EQ(in(grid, "tv_grid_min"), nullptr);
    // A stock item without a photo gives an explicit null, so each grid product has the same three
    // keys.
    EXPECT_EQ(grid->values().gridProducts.front(), (Json{{"name", "Blade"}, {"price", 9.5}, {"image_url", nullptr}}));

    // Leaving grid mode keeps the typed title and the products for a way back.
    test::mouseClick(grid->typeCard()->findChild<AppSwitch*>("tv_grid_mode"));
    // The switch turns the grid into a single product slide, whose form has its own pick button.
    ASSERT_TRUE(waitUntil([&] { return grid->values().type == TvSlideType::product; }));
    EXPECT_NE(in(grid, "tv_pick_product"), nullptr);
    EXPECT_EQ(grid->typeCard()->findChild<FormTextField*>("tv_input_title")->text(), "Best sellers");
    EXPECT_EQ(grid->values().gridProducts.size(), 4u);

    // A stock item without a price leaves the typed one; its photo becomes the image card.
    TvSlideEditor* product = editor(std::nullopt);
    // The comma is kept as typed; the field holds text, not a parsed number.
    product->setInput("price", "19,90");
    stockItem = Json{{"id", "inv-2"}, {"name", "Shell"}, {"imageUrl", "https://cdn.example.com/s.png"}};
    auto picking = test::track(product->pickProduct());
    ASSERT_TRUE(waitUntil([&] { return picking->done; }));
    EXPECT_EQ(product->values().price, "19,90");
    EXPECT_NE(in(product, "tv_image_card"), nullptr);
    EXPECT_EQ(in(product, "tv_input_image_url"), nullptr);

    // A typed address stays a field while it is typed and becomes the card when typing ends.
    product->setInput("image_url", "");
    auto* url = product->typeCard()->findChild<FormTextField*>("tv_input_image_url");
    ASSERT_NE(url, nullptr);
    // Setting the text updates the value at once but does not count as the end of typing. The
    // finishing signal is therefore sent by hand, and only it may swap the field for the card.
    url->input()->setText("https://cdn.example.com/k.png");
    EXPECT_EQ(product->values().imageUrl, "https://cdn.example.com/k.png");
    EXPECT_EQ(in(product, "tv_image_card"), nullptr);
    emit url->input()->editingFinished();
    EXPECT_TRUE(waitUntil([&] { return in(product, "tv_image_card") != nullptr; }));

    // The end date belongs to the countdown layout only; a vibe slide has nothing to fill in.
    TvSlideEditor* campaign = editor(std::nullopt, TvSlideType::campaign);
    EXPECT_EQ(in(campaign, "tv_campaign_end"), nullptr);
    campaign->setLayout("countdown");
    EXPECT_NE(in(campaign, "tv_campaign_end"), nullptr);
    TvSlideEditor* vibe = editor(std::nullopt, TvSlideType::vibe);
    // A vibe slide has neither text fields nor an image to upload.
    EXPECT_TRUE(vibe->typeCard()->findChildren<FormTextField*>().isEmpty());
    EXPECT_EQ(vibe->uploadButton(), nullptr);
}

TEST_F(TvEditorTest, AnUnchangedRowTakesTheWholeEditAndAClearedPriceNullsIt) {
    // The editor keeps this stored slide as the base for its comparison when saving.
    TvSlideEditor* e = editor(stored(seedSlide(Json{{"inventory_item_id", "inv-1"}})));
    e->setInput("price", "");
    e->setInput("title", "New title");
    saveAndWait(e);
    EXPECT_EQ(shownToast(), en("tv.slide_updated"));
    const Json row = rows("tv_slides", "id", "s1").front();
    EXPECT_TRUE(row["price"].is_null());
    EXPECT_EQ(row["title"], "New title");
    EXPECT_EQ(row["payload"], (Json{{"currency_symbol", "€"}}));
    EXPECT_EQ(row["inventory_item_id"], "inv-1");  // an edit never changes the stock link
    EXPECT_TRUE(closed && result && result->id == "s1");
}

TEST_F(TvEditorTest, ChangesOnBothDevicesAreMergedOrPutToTheUser) {
    // Another device changed the price, this one the title: only the title goes, no question.
    {
        TvSlideEditor* e = editor(stored(seedSlide({})));
        // Written after the editor took its snapshot, so the page still holds the price of 12.5.
        elsewhere("tv_slides", "s1", Json{{"price", 99}});
        e->setInput("title", "Mine");
        saveAndWait(e);
        EXPECT_EQ(conflictView(), nullptr);
        const Json row = rows("tv_slides", "id", "s1").front();
        EXPECT_EQ(row["title"], "Mine");
        // Had the save sent its whole form, the old 12.5 would have come back over the 99.
        EXPECT_EQ(row["price"], 99);
    }
    // Both changed the title: the other device's title is taken when the user says so.
    {
        // Carries on with the row the first part left, which is now the new base.
        TvSlideEditor* e = editor(stored("s1"));
        elsewhere("tv_slides", "s1", Json{{"title", "Theirs"}});
        e->setInput("title", "Mine again");
        e->setInput("subtitle", "Only here");
        // Tracked without waiting: the save stays suspended until the sheet below is answered.
        auto saving = test::track(e->save());
        // Only the title is asked about. The subtitle was changed here alone, so it is written
        // even though the user takes the other device's side.
        EXPECT_EQ(answerConflict(false), (QStringList{"tv.field_title"}));
        ASSERT_TRUE(waitUntil([&] { return saving->done; }));
        const Json row = rows("tv_slides", "id", "s1").front();
        EXPECT_EQ(row["title"], "Theirs");
        EXPECT_EQ(row["subtitle"], "Only here");
    }
    // Both changed the QR content: it is listed as slide content; keeping this device's wins.
    {
        // Turned into a QR slide before the editor opens, so this address is the base that both
        // sides then change.
        elsewhere("tv_slides", "s1", Json{{"slide_type", "qr"}, {"payload", Json{{"qr_data", "https://a.test"}}}});
        TvSlideEditor* e = editor(stored("s1"));
        elsewhere("tv_slides", "s1", Json{{"payload", Json{{"qr_data", "https://theirs.test"}}}});
        e->setInput("qr_data", "https://mine.test");
        auto saving = test::track(e->save());
        // The payload key has no field label of its own and is listed under the general one for
        // content.
        EXPECT_EQ(answerConflict(true), (QStringList{"sync.conflict_tv_content"}));
        ASSERT_TRUE(waitUntil([&] { return saving->done; }));
        EXPECT_EQ(rows("tv_slides", "id", "s1").front()["payload"]["qr_data"], "https://mine.test");
    }
}

TEST_F(TvEditorTest, AnEditOfASlideDeletedElsewhereIsReportedAndWritesNothing) {
    TvSlideEditor* e = editor(stored(seedSlide({})));
    // Deleted after the page was opened, so the editor still believes the row exists.
    await(repo->deleteSlide("s1"));
    e->setInput("title", "Too late");
    saveAndWait(e);
    EXPECT_EQ(shownToast(), en("tv.slide_gone"));
    // The edit must not bring the slide back as a new row. The page stays open, so what was typed
    // is not lost.
    EXPECT_TRUE(rows("tv_slides").empty());
    EXPECT_FALSE(closed);
    EXPECT_FALSE(e->saving());

    // The repository itself refuses an update that matched nothing.
    TvRepo::SlideChanges changes;
    changes.title = "x";
    // Without this error an update that matched no row would look like a success.
    EXPECT_THROW(await(repo->updateSlide("s1", changes)), TvSlideGoneError);
}

TEST_F(TvEditorTest, SlideImagesAreCheckedCompressedAndUploaded) {
    TvSlideEditor* e = editor(std::nullopt, TvSlideType::service);
    // The claimed 70 MB comes with a single byte that is no picture. The toast about the size
    // shows that the size is checked before any decoding.
    picker.size = 70'000'000;
    picker.bytes = "x";
    auto picking = test::track(e->pickImage());
    ASSERT_TRUE(waitUntil([&] { return picking->done; }));
    EXPECT_EQ(shownToast(), en("inventory.image_too_large"));
    EXPECT_FALSE(e->uploading());
    // After a refusal the button must work again, or the user could not try another picture.
    EXPECT_TRUE(e->uploadButton()->isActive());

    // Zero makes the picker report the true length, so this file passes the size check and fails
    // at decoding.
    picker.size = 0;
    picker.bytes = "this is text, not a picture";
    picking = test::track(e->pickImage());
    ASSERT_TRUE(waitUntil([&] { return picking->done; }));
    EXPECT_EQ(shownToast(), en("tv.image_decode_error"));
    EXPECT_TRUE(e->values().imageUrl.isEmpty());
    EXPECT_TRUE(e->uploadButton()->isActive());

    picker.bytes = test::encodeImage(filled(40, 30, true));
    picking = test::track(e->pickImage());
    ASSERT_TRUE(waitUntil([&] { return picking->done; }));
    EXPECT_EQ(shownToast(), en("tv.image_uploaded"));
    const QString url = e->values().imageUrl;
    // Uploads go into the user's own folder. The name ends in png because the picture has
    // transparency.
    EXPECT_TRUE(url.contains(QStringLiteral("/") + userId + QStringLiteral("/slide_"))) << url.toStdString();
    EXPECT_TRUE(url.endsWith(".png"));
    // A finished upload shows the image card, as a picked stock photo does, and the address field
    // goes.
    EXPECT_NE(e->typeCard()->findChild<QWidget*>("tv_image_card"), nullptr);
    EXPECT_EQ(e->typeCard()->findChild<QWidget*>("tv_input_image_url"), nullptr);
}

TEST_F(TvEditorTest, ATemplateIsNamedInItsSheetAndSkipsTheSlideChecks) {
    stockItem = Json{{"id", "inv-7"}, {"name", "Flip key"}};
    TvSlideEditor* e = editor(std::nullopt);
    auto picking = test::track(e->pickProduct());
    ASSERT_TRUE(waitUntil([&] { return picking->done; }));
    // As a slide, this form would be refused twice, for the empty title and for the 90 seconds.
    // The template takes both and stores the duration as 60.
    e->setInput("title", "");  // a template may have no title
    e->setInput("duration", "90");
    // Stays suspended until the name sheet is confirmed, so it is only waited for further down.
    auto saving = test::track(e->saveAsTemplate());
    ASSERT_TRUE(waitUntil([&] { return topSheet(window.get()) != nullptr; }));
    clock->advance(300);
    BottomSheet* sheet = topSheet(window.get());
    auto* name = sheet->findChild<FormTextField*>("tv_template_name");
    auto* save = sheet->findChild<AppButton*>("primaryAction");
    ASSERT_TRUE(name && save);
    // The name is measured after trimming: one letter is too short and keeps the button off.
    name->setText(" A");
    EXPECT_FALSE(save->isActive());
    name->setText("  Key offer  ");
    EXPECT_TRUE(save->isActive());
    test::mouseClick(save);
    clock->advance(400);
    ASSERT_TRUE(waitUntil([&] { return saving->done; }));
    EXPECT_EQ(shownToast(), en("tv.template_saved"));
    const std::vector<Json> saved = rows("tv_slide_templates");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["name"], "Key offer");
    EXPECT_EQ(saved[0]["duration_seconds"], 60);
    // Neither the stock item's name nor its id goes into a template, although the editor had
    // picked one.
    EXPECT_EQ(saved[0]["payload"], (Json{{"currency_symbol", "€"}}));
    EXPECT_FALSE(saved[0].contains("inventory_item_id"));
    // Saving a template is a side step; the slide itself is still being edited.
    EXPECT_FALSE(closed);
}

TEST_F(TvEditorTest, TheLayoutSectionOffersTheKindsLayoutsAndReportsChoices) {
    TvSlideEditor* e = editor(std::nullopt, TvSlideType::statusMessage);
    TvLayoutOptionsSection* s = e->layoutSection();
    ASSERT_EQ(s->layoutChips().size(), 2);
    for (TvOptionChip* chip : s->layoutChips()) EXPECT_FALSE(chip->isSelected());  // image_left is not offered
    s->layoutChips()[1]->tap();
    EXPECT_EQ(e->values().layout, "text_only");
    // The section is asked for again after the tap, so the check sees what the editor shows now.
    EXPECT_TRUE(e->layoutSection()->layoutChips()[1]->isSelected());

    e->layoutSection()->customInput()->setText("10b981");
    EXPECT_EQ(e->values().accentColor, "#10B981");
    EXPECT_TRUE(e->layoutSection()->swatches()[3]->isSelected());  // the green preset
    e->layoutSection()->customInput()->setText("");
    EXPECT_EQ(e->values().accentColor, "#10B981");  // emptying the input keeps the accent
    // The first swatch stands for no accent: it clears the value and the typed text together.
    e->layoutSection()->swatches()[0]->tap();
    EXPECT_EQ(e->values().accentColor, "");
    EXPECT_EQ(e->layoutSection()->customInput()->text(), "");
}

TEST_F(TvEditorTest, TheThemeMergesWithTheStoredThemeAndAsksAboutSharedKeys) {
    // The stored theme has a key, kept, that the page below is not given; it has to survive the
    // save.
    putRow("tv_displays", Json{{"id", "d2"},
                               {"name", "Back"},
                               {"code", "ZZ11ZZ"},
                               {"theme", Json{{"layout", "classic"}, {"kept", "x"}, {"text_color", "a1b2c3"}}}});
    TvThemeEditorDeps d;
    d.repo = repo.get();
    d.close = [this](bool saved) { themeSaved = saved; };
    auto* t = place(new TvThemeEditor("d2", Json{{"layout", "classic"}, {"text_color", "a1b2c3"}}, d));
    // Replaces the whole theme column, so the keys that stay the same are written again.
    elsewhere("tv_displays", "d2",
              Json{{"theme", Json{{"layout", "minimal"}, {"kept", "x"}, {"text_color", "a1b2c3"}}}});
    // Changed on both sides, modern here and minimal there, so the user is asked. The card colour
    // set next is changed only here.
    t->setLayoutValue("modern");
    t->choosePreset(4, "#111827");
    auto saving = test::track(t->save());
    // Whatever key clashes inside the theme, the sheet lists the theme as one entry.
    EXPECT_EQ(answerConflict(false), (QStringList{"tv.theme"}));
    ASSERT_TRUE(waitUntil([&] { return saving->done; }));
    EXPECT_TRUE(themeSaved);
    const Json theme = rows("tv_displays", "id", "d2").front()["theme"];
    EXPECT_EQ(theme["layout"], "minimal");
    EXPECT_EQ(theme["card_color"], "#111827");
    EXPECT_EQ(theme["text_color"], "a1b2c3");
    EXPECT_EQ(theme["kept"], "x");
    // The save writes every size, so a default that was never stored is now in the row.
    EXPECT_EQ(theme["clock_size"], 20);
}

TEST_F(TvEditorTest, AnInvalidColourStopsTheSaveAndTypedColoursFollowTheRules) {
    // The stored colour has eight digits, which the theme rule refuses even though the user typed
    // nothing.
    TvThemeEditor* t = themeEditor(Json{{"card_color", "11223344"}});
    auto saving = test::track(t->save());
    ASSERT_TRUE(waitUntil([&] { return saving->done; }));
    EXPECT_EQ(shownToast(), en("tv.invalid_hex_color"));
    EXPECT_FALSE(t->saving());

    t->typeColor(0, "#FF573");  // partial: nothing changes
    EXPECT_EQ(t->colorText(0), "");
    // The first preset stands for no colour, so it is the selected one while the row is empty.
    EXPECT_TRUE(t->presetSwatches(0)[0]->isSelected());
    t->typeColor(0, "10b981");
    EXPECT_EQ(t->colorText(0), "#10B981");
    EXPECT_TRUE(t->presetSwatches(0)[7]->isSelected());
    // A preset also fills the text input, so both ways of choosing show the same colour.
    t->choosePreset(0, "#2563EB");
    EXPECT_EQ(t->colorInput(0)->text(), "#2563EB");
}

TEST_F(TvEditorTest, AnUnsavedLogoNeverReplacesTheStoredOneAndLeavesWithThePage) {
    // The address carries a version query, while the object's path in storage has none.
    const QString oldLogo = image(mine("logo_d1.png")) + "?v=1";
    putRow(
        "tv_displays",
        Json{{"id", "d3"}, {"name", "Side"}, {"code", "QQ22QQ"}, {"theme", Json{{"logo_url", oldLogo.toStdString()}}}});
    TvThemeEditorDeps d;
    d.repo = repo.get();
    d.close = [this](bool saved) {
        closed = true;
        themeSaved = saved;
    };
    auto* t = place(new TvThemeEditor("d3", Json{{"logo_url", oldLogo.toStdString()}}, d));
    EXPECT_NE(t->logoRow()->findChild<QWidget*>("tv_logo_shown"), nullptr);
    picker.bytes = test::encodeImage(filled(4000, 1000, false), "JPEG");
    auto uploading = test::track(t->pickAndUploadLogo());
    ASSERT_TRUE(waitUntil([&] { return uploading->done; }));
    ASSERT_EQ(t->unsavedUploads().size(), 1);
    const QString fresh = *t->values().logoUrl;
    // The query has to come off before the address can be matched to a path in the user's folder.
    const std::optional<QString> freshPath = repo->ownTvImagePath(stripUrlQuery(fresh));
    ASSERT_TRUE(freshPath);
    // The upload gets a name of its own. Under the old name it would overwrite the picture the
    // display is showing before anything was saved.
    EXPECT_NE(*freshPath, mine("logo_d1.png"));
    EXPECT_TRUE(fresh.contains("?v="));
    EXPECT_TRUE(imageExists(*freshPath));
    // Downloaded again to prove that the reduced picture was stored: 4000 by 1000 becomes 2048 by
    // 512.
    EXPECT_EQ(decoded(await(client->download("tv-images", *freshPath))).size(), QSize(2048, 512));
    EXPECT_TRUE(imageExists(mine("logo_d1.png")));  // what the TV shows is untouched

    // Leaving closes the page at once and removes the unsaved upload afterwards, so the removal
    // has to be waited for.
    t->leave();
    EXPECT_TRUE(closed && !themeSaved);
    ASSERT_TRUE(waitUntil([&] { return !imageExists(*freshPath); }));
    EXPECT_TRUE(imageExists(mine("logo_d1.png")));
    EXPECT_EQ(rows("tv_displays", "id", "d3").front()["theme"]["logo_url"], oldLogo.toStdString());
}

TEST_F(TvEditorTest, ASavedLogoReplacesTheOldObjectOnlyAfterTheWrite) {
    const QString oldLogo = image(mine("logo_d1.png")) + "?v=1";
    putRow(
        "tv_displays",
        Json{{"id", "d4"}, {"name", "Door"}, {"code", "WW33WW"}, {"theme", Json{{"logo_url", oldLogo.toStdString()}}}});
    TvThemeEditorDeps d;
    d.repo = repo.get();
    d.close = [this](bool saved) { themeSaved = saved; };
    auto* t = place(new TvThemeEditor("d4", Json{{"logo_url", oldLogo.toStdString()}}, d));
    picker.bytes = test::encodeImage(filled(50, 50, true));
    auto uploading = test::track(t->pickAndUploadLogo());
    ASSERT_TRUE(waitUntil([&] { return uploading->done; }));
    const QString fresh = *t->values().logoUrl;

    // A failed write keeps both objects and the stored theme.
    dev::Fault refuse;
    refuse.pathContains = QStringLiteral("tv_displays");
    refuse.method = QStringLiteral("PATCH");
    refuse.status = 500;
    server->injectFault(refuse);
    auto saving = test::track(t->save());
    ASSERT_TRUE(waitUntil([&] { return saving->done; }));
    EXPECT_EQ(shownToast(), en("tv.theme_save_failed"));
    EXPECT_TRUE(imageExists(mine("logo_d1.png")));

    server->clearFaults();
    // The same page saves again, so the failed attempt must have left the new logo in its values
    // and the page ready for use.
    saving = test::track(t->save());
    ASSERT_TRUE(waitUntil([&] { return saving->done; }));
    EXPECT_TRUE(themeSaved);
    EXPECT_EQ(rows("tv_displays", "id", "d4").front()["theme"]["logo_url"], fresh.toStdString());
    // The old object goes only now that the row points to the new one. Removed earlier, a failed
    // write would leave the stored theme with an address that leads nowhere.
    EXPECT_FALSE(imageExists(mine("logo_d1.png")));
    EXPECT_TRUE(imageExists(*repo->ownTvImagePath(stripUrlQuery(fresh))));
}

TEST_F(TvEditorTest, ALogoThatLandsAfterThePageWasLeftLeavesStorage) {
    // The object's name is built from the clock, so a fixed time lets the test work out the path
    // beforehand.
    test::ClockScope fixed(Instant::utc(2030, 5, 6, 7, 8, 9));
    // Shared with the hook below, which needs the page that is open at the time; a QPointer turns
    // null if that page is deleted.
    QPointer<TvThemeEditor> page;
    bool leaveMidway = false;
    TvThemeEditorDeps d;
    d.repo = repo.get();
    d.close = [this](bool saved) {
        closed = true;
        themeSaved = saved;
    };
    // The user goes back while the picture is still being prepared.
    d.normaliseLogo = [&page, &leaveMidway](QByteArray bytes) -> QCoro::Task<QByteArray> {
        if (leaveMidway && page) page->leave();
        co_return normaliseLogoImage(bytes);
    };
    picker.bytes = test::encodeImage(filled(60, 40, true));
    // Worked out anew on each call, so after the clock moves on it gives the second upload's path.
    const auto objectPath = [this] { return mine(tvLogoObjectName("d5", Clock::nowUtc().millisSinceEpoch())); };

    page = place(new TvThemeEditor("d5", Json::object(), d));
    auto uploading = test::track(page->pickAndUploadLogo());
    ASSERT_TRUE(waitUntil([&] { return uploading->done; }));
    EXPECT_TRUE(imageExists(objectPath()));  // an open page keeps its upload until save or back
    EXPECT_EQ(page->unsavedUploads().size(), 1);

    // One second later the second upload has its own name, so the final check cannot mistake the
    // first page's logo for it.
    Clock::advanceForTesting(std::chrono::seconds(1));
    leaveMidway = true;
    closed = false;
    page = place(new TvThemeEditor("d5", Json::object(), d));
    uploading = test::track(page->pickAndUploadLogo());
    ASSERT_TRUE(waitUntil([&] { return uploading->done; }));
    EXPECT_TRUE(closed && !themeSaved);
    // The page has gone, so the late upload must not be kept as a pending one or put into the
    // values; it is removed from storage right after it lands.
    EXPECT_TRUE(page->unsavedUploads().isEmpty());
    EXPECT_FALSE(page->values().logoUrl);
    EXPECT_TRUE(waitUntil([&] { return !imageExists(objectPath()); }));
}

}  // namespace
}  // namespace qw
