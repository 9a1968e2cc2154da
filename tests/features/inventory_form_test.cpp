// The stock item form over the real tables and the in-process stand-in, as a user: an item
// added offline with a photo (the URL arrives after reconnecting), a typed quantity applied
// against the stock at opening while another sale took units, a notes-only edit, a replaced
// photo leaving storage, the duplicate block, the checks and the live lines.
#include "core/timer.h"
#include "features/framework/deleted_elsewhere.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/record_form_loading.h"
#include "features/inventory/add_inventory_screen.h"
#include "features/inventory/stock_form_pieces.h"
#include "inventory_ui_fixture.h"
#include "platform/file_picker.h"
#include "record_guard_checks.h"
#include "settings/settings_service.h"
#include "sync/file_upload_service.h"
#include "tour_step_checks.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/photos/cutout_offer.h"
#include "ui/photos/photo_compressor.h"
#include "ui/sheets/info_sheet.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace qw {
namespace {

using namespace synctest;
using test::en;
using test::shownToast;

const QString kBucket = QStringLiteral("inventory-images");

class GivenPhoto : public FilePicker {
public:
    QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int>) override {
        if (bytes.isEmpty()) co_return {};
        co_return QList<PickedFile>{PickedFile{"p.png", "/tmp/p.png", size ? size : bytes.size(), bytes}};
    }
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override { co_return {}; }
    QByteArray bytes;
    qint64 size = 0;
};

QByteArray png(char fill) { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(32, fill); }

// What a live line of the form shows: its text and its icon.
QString lineText(const QWidget* line) { return line->findChild<AppText*>()->text(); }
QString lineIcon(const QWidget* line) { return line->findChild<IconView*>()->icon(); }

class InventoryFormTest : public test::InventoryUiTest {
protected:
    void SetUp() override {
        InventoryUiTest::SetUp();
        FilePicker::setInstance(&picker);
        // The photos go through as picked: the compression has its own tests.
        PhotoCompressor::compressAllOperation = [](QList<QByteArray> photos, PhotoCompressor::Progress,
                                                   PhotoCompressor::Skip, int maxWidth,
                                                   int quality) -> QCoro::Task<QList<QByteArray>> {
            EXPECT_EQ(maxWidth, 1200);
            EXPECT_EQ(quality, 85);
            co_return photos;
        };
    }
    void TearDown() override {
        PhotoCompressor::compressAllOperation = &PhotoCompressor::compressAll;
        FilePicker::setInstance(nullptr);
        InventoryUiTest::TearDown();
    }
    InventoryFormDeps formDeps() {
        InventoryFormDeps deps;
        deps.repo = repo();
        deps.close = [this] { ++closed; };
        deps.go = [this](const QString& l) { went << l; };
        deps.moduleOn = [this](const QString& m) { return !modulesOff.contains(m); };
        deps.tour = formTour.deps();
        return deps;
    }
    InventoryFormState* openForm(std::optional<QString> id = std::nullopt) {
        auto* form = new InventoryFormState(std::move(id), std::nullopt, formDeps());
        layout->addWidget(form);
        form->show();
        settle();
        EXPECT_TRUE(waitUntil([&] { return !form->busy(); }));
        settle();
        return form;
    }
    void type(FormTextField* f, const QString& text) { f->input() ? f->input()->setText(text) : f->setText(text); }
    void saveAndClose(InventoryFormState* form) {
        const int before = closed;
        auto saving = test::track(form->save());
        ASSERT_TRUE(waitUntil([&] { return saving->done; }));
        ASSERT_TRUE(waitUntil([&] { return closed > before; }, 3000))
            << shownToast().value_or("no toast").toStdString();
    }
    QString objectOf(const QString& url) {
        return inventoryImageObjectPath(url, userId).value_or(QStringLiteral("<none>"));
    }
    qint64 historyCount(const QString& id, const QString& type) {
        return query("SELECT COUNT(*) FROM inventory_history WHERE item_id = ? AND type = ?", {id, type})
            .at(0, 0)
            .toInteger();
    }

    GivenPhoto picker;
    int closed = 0;
    QStringList went;
    QStringList modulesOff;
    test::RecordedTour formTour;
};

TEST_F(InventoryFormTest, APickedPhotoGoesThroughTheBackgroundOffer) {
    // The form calls the offer as the app wires it; the offer's steps are scripted.
    const QByteArray cut = png('c');
    std::optional<bool> answer = true;
    std::optional<QByteArray> edited = cut;
    QList<QByteArray> offered;
    CutoutOfferSteps& steps = CutoutOfferSteps::current();
    steps.isAvailable = []() -> QCoro::Task<bool> { co_return true; };
    steps.hasTransparency = [](QByteArray) -> QCoro::Task<bool> { co_return false; };
    steps.warmUp = [] {};
    steps.ask = [&](QWidget*, QByteArray photo) -> QCoro::Task<std::optional<bool>> {
        offered << photo;
        co_return answer;
    };
    steps.openEditor = [&](QWidget*, QByteArray) -> QCoro::Task<std::optional<QByteArray>> { co_return edited; };
    const auto restore = qScopeGuard([] { CutoutOfferSteps::current() = CutoutOfferSteps::standard(); });

    const struct {
        const char* name;
        std::optional<bool> answer;
        std::optional<QByteArray> edited;
        std::optional<QByteArray> kept;
    } cases[] = {
        {"yes: the cut-out is kept", true, cut, cut},
        {"no: the photo as picked", false, cut, png('a')},
        {"the editor left without saving: no photo", true, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InventoryFormDeps deps;
        deps.repo = repo();
        deps.tour.isTourActive = [](const QString&) { return false; };
        deps.offerCutout = offerBackgroundCutout;
        auto* form = new InventoryFormState(std::nullopt, std::nullopt, deps);
        layout->addWidget(form);
        form->show();
        settle();
        answer = c.answer;
        edited = c.edited;
        offered.clear();
        picker.bytes = png('a');
        await(form->pickPhoto());
        EXPECT_EQ(offered, QList<QByteArray>{png('a')});
        EXPECT_EQ(form->pickedPhoto(), c.kept);
        delete form;
    }
}

TEST_F(InventoryFormTest, AnItemsRoundFromAnOfflinePhotoToAReplacedOne) {
    // Added offline with a photo: the row holds the local copy, its upload knows the item.
    state = ConnectivityState::offline;
    InventoryFormState* form = openForm();
    type(form->nameField(), "  Euro   cylinder  ");
    type(form->skuField(), " CYL-30 ");
    type(form->quantityField(), "10");
    type(form->costField(), "10");
    type(form->priceField(), "25");
    picker.bytes = png('a');
    await(form->pickPhoto());
    EXPECT_EQ(shownToast(), en("inventory.image_added"));
    EXPECT_TRUE(form->hasPhoto());
    saveAndClose(form);
    EXPECT_EQ(shownToast(), en("inventory.add_success"));
    const QString id = firstCell("SELECT id FROM inventory WHERE name = 'Euro   cylinder'");
    ASSERT_NE(id, "<none>") << "trimmed, inner spaces kept";
    EXPECT_EQ(stored(id)->searchName, "euro_cylinder");
    EXPECT_EQ(stored(id)->sku, "CYL-30");
    const QString local = stored(id)->imageUrl.value_or("");
    ASSERT_TRUE(local.startsWith('/')) << local.toStdString();
    EXPECT_EQ(firstCell("SELECT parent_id FROM file_upload_queue"), id);
    EXPECT_EQ(historyTypes(id), QStringList{"initial"});
    delete form;

    // Back online: the upload runs and the row holds the URL.
    state = ConnectivityState::online;
    await(FileUploadService::instance().drainQueue());
    drain();
    const QString firstUrl = stored(id)->imageUrl.value_or("");
    ASSERT_TRUE(firstUrl.startsWith("http")) << firstUrl.toStdString();
    EXPECT_TRUE(objectExists(kBucket, objectOf(firstUrl)));
    ASSERT_TRUE(serverRow("inventory", id));
    EXPECT_EQ(serverText(*serverRow("inventory", id), "image_url"), firstUrl);

    // The form opens at 10; meanwhile a sale elsewhere takes 3 (7 stored). Typing 12 adds the
    // 2 the user meant: 9.
    form = openForm(id);
    EXPECT_EQ(form->quantityField()->text(), "10");
    await(repo().deductStock(10, id, 3));
    type(form->quantityField(), "12");
    saveAndClose(form);
    EXPECT_EQ(stored(id)->quantity, 9);
    EXPECT_EQ(shownToast(), en("inventory.update_success"));
    EXPECT_EQ(historyCount(id, "edit"), 0) << "the quantity is a movement, not an edit";
    delete form;

    // Only the notes: one edit entry naming them, no movement, the cost as it was.
    const qint64 movements = historyCount(id, "add") + historyCount(id, "remove");
    form = openForm(id);
    type(form->notesField(), "Fits most doors");
    saveAndClose(form);
    EXPECT_EQ(historyCount(id, "edit"), 1);
    EXPECT_EQ(historyCount(id, "add") + historyCount(id, "remove"), movements);
    const QString note = firstCell("SELECT note FROM inventory_history WHERE item_id = ? AND type = 'edit'", {id});
    EXPECT_EQ(Json::parse(note.toStdString())["namedArgs"]["fields"], "inventory.field_notes");
    EXPECT_EQ(stored(id)->notes, "Fits most doors");
    EXPECT_EQ(stored(id)->quantity, 9);
    delete form;

    // A new photo replaces the old: the old object leaves storage, the entry says replaced.
    form = openForm(id);
    picker.bytes = png('b');
    await(form->pickPhoto());
    saveAndClose(form);
    const QString secondUrl = stored(id)->imageUrl.value_or("");
    ASSERT_TRUE(secondUrl.startsWith("http")) << secondUrl.toStdString();
    EXPECT_NE(secondUrl, firstUrl);
    EXPECT_TRUE(objectExists(kBucket, objectOf(secondUrl)));
    EXPECT_FALSE(objectExists(kBucket, objectOf(firstUrl)));
    EXPECT_EQ(firstCell("SELECT note FROM inventory_history WHERE item_id = ? AND type = 'photo_added'", {id}),
              "inventory.history_type_photo_changed");
    delete form;

    // Removing it records the removal.
    form = openForm(id);
    form->removePhoto();
    saveAndClose(form);
    EXPECT_FALSE(stored(id)->imageUrl.has_value());
    EXPECT_EQ(historyCount(id, "photo_removed"), 1);
    EXPECT_FALSE(objectExists(kBucket, objectOf(secondUrl)));
}

TEST_F(InventoryFormTest, QuantityEditsNeverGoBelowZeroAndAGrossCostStaysExact) {
    // 10 net shows as 12.00 gross at 20 %; left untouched the stored net cost is kept.
    const QString id = addItem({{"quantity", 5},
                                {"cost_price", 10.0},
                                {"purchase_basis", "gross"},
                                {"purchase_tax_rate", 20.0},
                                {"category", "inventory.cat_tools"},
                                {"price_2", 9.0}});
    InventoryFormState* form = openForm(id);
    EXPECT_EQ(form->costField()->text(), SettingsService::instance().invoiceSettings().formatNumber(12));
    EXPECT_DOUBLE_EQ(form->netCost(), 10);
    EXPECT_FALSE(form->tierPriceField()->isVisibleTo(form)) << "no second price outside automotive";
    // The stock fell to 2 elsewhere; the user types 0 from 5: only the 2 there are leave.
    await(repo().deductStock(5, id, 3));
    type(form->quantityField(), "0");
    saveAndClose(form);
    EXPECT_EQ(stored(id)->quantity, 0);
    EXPECT_DOUBLE_EQ(stored(id)->costPrice, 10);
    EXPECT_EQ(stored(id)->price2, std::nullopt) << "a tier price outside automotive is not kept";
    delete form;

    // Raising the quantity with a new cost restocks at the new net cost: the average follows.
    form = openForm(id);
    type(form->quantityField(), "4");
    type(form->costField(), "24");
    EXPECT_DOUBLE_EQ(form->netCost(), 20);
    saveAndClose(form);
    EXPECT_EQ(stored(id)->quantity, 4);
    EXPECT_DOUBLE_EQ(stored(id)->costPrice, 20);
    EXPECT_DOUBLE_EQ(
        query("SELECT unit_cost FROM inventory_history WHERE item_id = ? AND type = 'add'", {id}).at(0, 0).toReal(),
        20);
}

TEST_F(InventoryFormTest, ASavedNameIsTrimmedBeforeItsSearchNameIsFolded) {
    // The search name folds the name as stored, so blanks around the typed name must not
    // reach it as "_" at either end; runs of blanks inside still become one "_".
    const QString id = addItem({{"quantity", 1}, {"cost_price", 2.0}});
    InventoryFormState* form = openForm(id);
    type(form->nameField(), QStringLiteral("  Blank Key  HU66\t "));
    saveAndClose(form);
    ASSERT_TRUE(stored(id));
    EXPECT_EQ(stored(id)->name, "Blank Key  HU66");
    EXPECT_EQ(stored(id)->searchName, "blank_key_hu66");
    delete form;
}

TEST_F(InventoryFormTest, ChecksLinesAndTheDuplicateBlock) {
    const QString existing = addItem({{"name", "Padlock 40"}, {"sku", "PAD-40"}});
    InventoryFormState* form = openForm();
    // Nothing typed: the name's error, nothing written.
    auto saving = test::track(form->save());
    ASSERT_TRUE(waitUntil([&] { return saving->done; }));
    settle();
    EXPECT_TRUE(form->nameField()->hasError());
    EXPECT_TRUE(form->quantityField()->hasError());
    EXPECT_EQ(closed, 0);

    // The live lines.
    const struct {
        const char* quantity;
        const char* critical;
        QString stock;
        const char* icon;
    } lines[] = {
        {"0", "5", en("inventory.out_of_stock"), "error"},
        {"3", "5", en("inventory.low_stock") + " (3 / 5)", "warning"},
        {"6", "5", en("inventory.in_stock"), "check_circle"},
    };
    for (const auto& l : lines) {
        type(form->quantityField(), l.quantity);
        type(form->criticalField(), l.critical);
        EXPECT_EQ(lineText(form->stockLine()), l.stock) << l.quantity;
        EXPECT_EQ(lineIcon(form->stockLine()), l.icon) << l.quantity;
    }
    type(form->costField(), "");
    type(form->priceField(), "10");
    EXPECT_EQ(lineText(form->marginLine()), en("inventory.margin_no_cost"));
    EXPECT_EQ(lineIcon(form->marginLine()), "info");
    type(form->costField(), "5");
    type(form->priceField(), "0");
    EXPECT_EQ(lineIcon(form->marginLine()), "trending_down") << "a loss";
    EXPECT_EQ(form->marginLine()->color(), Palette::danger());
    form->chooseSalesTax(20);
    type(form->costField(), "60");
    type(form->priceField(), "100");
    EXPECT_EQ(lineText(form->marginLine()),
              en("inventory.margin_label") + "+" +
                  SettingsService::instance().invoiceSettings().formatMoney(100 / 1.2 - 60) + " (" +
                  SettingsService::instance().formatPercent("28") + ")");
    EXPECT_EQ(lineIcon(form->marginLine()), "trending_up");
    EXPECT_EQ(form->marginLine()->color(), Palette::success());
    form->chooseSalesTax(20);
    EXPECT_EQ(form->salesTaxRate(), std::nullopt) << "tapping the chosen rate clears it";

    // Automotive shows the second price; a category change clears the subcategory.
    form->chooseCategory("inventory.cat_automotive");
    EXPECT_TRUE(form->tierPriceField()->isVisibleTo(form));
    ASSERT_FALSE(form->subcategoryChips().isEmpty());
    form->chooseSubcategory("inventory.subcat_remotes");
    form->chooseCategory("inventory.cat_keys");
    EXPECT_EQ(form->subcategory(), std::nullopt);
    EXPECT_FALSE(form->tierPriceField()->isVisibleTo(form));

    // A SKU differing only in case is a duplicate: the block, and "open it" goes there.
    type(form->nameField(), "Another padlock");
    type(form->skuField(), "pad-40");
    auto blocked = test::track(form->save());
    settle(20);
    BottomSheet* s = sheet();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->findChild<QWidget*>("inventoryDuplicateSheet"));
    confirmSheet();
    ASSERT_TRUE(waitUntil([&] { return blocked->done; }));
    EXPECT_EQ(went, QStringList{"/inventory/" + existing});
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(firstCell("SELECT COUNT(*) FROM inventory"), "1");

    // A photo above 60 MiB is refused before anything is decoded.
    picker.bytes = png('c');
    picker.size = 62'914'561;
    await(form->pickPhoto());
    EXPECT_EQ(shownToast(), en("inventory.image_too_large"));
    EXPECT_FALSE(form->hasPhoto());
    picker.size = 62'914'560;
    await(form->pickPhoto());
    EXPECT_TRUE(form->hasPhoto());
}

// A field is checked as soon as the user has typed in it, not only when saving: its error shows
// while typing and goes once the text is corrected, also one that a failed save put there.
TEST_F(InventoryFormTest, FieldsAreCheckedAsTheUserTypes) {
    InventoryFormState* form = openForm();
    const struct {
        const char* what;
        FormTextField* field;
        const char* text;
        std::optional<QString> error;
    } cases[] = {
        {"quantity", form->quantityField(), "-1", en("inventory.invalid_qty")},
        {"quantity", form->quantityField(), "", en("inventory.qty_required")},
        {"quantity", form->quantityField(), "7", std::nullopt},
        {"critical", form->criticalField(), "-1", en("inventory.critical_qty_negative")},
        {"critical", form->criticalField(), "", std::nullopt},
        {"name", form->nameField(), "  ", en("inventory.name_required")},
        {"name", form->nameField(), "Key blank", std::nullopt},
    };
    for (const auto& c : cases) {
        type(c.field, c.text);
        settle();
        EXPECT_EQ(c.field->errorMessage().value_or("-").toStdString(), c.error.value_or("-").toStdString())
            << c.what << " '" << c.text << "'";
    }
    delete form;

    form = openForm();
    auto saving = test::track(form->save());
    ASSERT_TRUE(waitUntil([&] { return saving->done; }));
    settle();
    ASSERT_EQ(form->nameField()->errorMessage().value_or("-").toStdString(),
              en("inventory.name_required").toStdString());
    ASSERT_EQ(form->quantityField()->errorMessage().value_or("-").toStdString(),
              en("inventory.qty_required").toStdString());
    type(form->nameField(), "Key blank");
    settle();
    EXPECT_FALSE(form->nameField()->hasError()) << "corrected, no save needed";
    EXPECT_TRUE(form->quantityField()->hasError()) << "untouched since the save";
    EXPECT_EQ(closed, 0);
    delete form;
}

// Touching the cost field explains what the cost means: the product-cost info sheet, page 1 of 6.
// The chips are the user's own list: an emptied list offers no rate, an item keeps its own.
TEST_F(InventoryFormTest, AnEmptiedTaxRateListOffersOnlyTheItemsOwnRate) {
    await(SettingsService::instance().updateSetting(QStringLiteral("tax_rates"), Json::array()));
    InventoryFormState* form = openForm();
    EXPECT_TRUE(form->taxChips().isEmpty());
    EXPECT_EQ(form->salesTaxRate(), std::nullopt);
    delete form;
    form = openForm(addItem({{"tax_rate", 7.0}}));
    ASSERT_EQ(form->taxChips().size(), 1);
    EXPECT_EQ(form->taxChips()[0]->property("rate").toDouble(), 7.0);
    delete form;
}

// A change of the formatting settings or of the theme shows at once, with nothing typed: the
// margin under the new tax mode, the card titles and captions in the new theme's colours.
TEST_F(InventoryFormTest, TheFormFollowsTheSettingsAndTheTheme) {
    await(SettingsService::instance().updateSetting(QStringLiteral("tax_mode"), "exclusive"));
    InventoryFormState* form = openForm();
    if (form->salesTaxRate() != std::optional<double>(20)) form->chooseSalesTax(20);
    type(form->costField(), "60");
    type(form->priceField(), "100");
    const auto margin = [](double amount, const char* percent) {
        return en("inventory.margin_label") + "+" + SettingsService::instance().invoiceSettings().formatMoney(amount) +
               " (" + SettingsService::instance().formatPercent(percent) + ")";
    };
    EXPECT_EQ(lineText(form->marginLine()), margin(40, "40"));
    await(SettingsService::instance().updateSetting(QStringLiteral("tax_mode"), "inclusive"));
    settle();
    EXPECT_EQ(lineText(form->marginLine()), margin(100 / 1.2 - 60, "28"));

    ThemeService& theme = ThemeService::instance();
    const QColor oldPrimary = Palette::textPrimary();
    theme.setMode(theme.isDark() ? ThemeMode::light : ThemeMode::dark);
    settle();
    ASSERT_NE(Palette::textPrimary(), oldPrimary);
    const QList<DetailSection*> sections = form->findChildren<DetailSection*>();
    ASSERT_FALSE(sections.isEmpty());
    for (const DetailSection* section : sections)
        EXPECT_EQ(section->titleText()->style().color.value_or(QColor()), Palette::textPrimary())
            << section->titleText()->text().toStdString();
    const auto* caption = form->findChild<AppText*>(QStringLiteral("inventoryPosCaption"));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->style().color.value_or(QColor()), Palette::textSecondary());
}

// Saving an edit shows only the progress ring, which stays until the form goes; a save that
// fails brings the form back with what was typed. A new item keeps its form while it is saved.
TEST_F(InventoryFormTest, AnEditBeingSavedShowsOnlyTheProgressRing) {
    const QString id = addItem({{"cost_price", 4.0}});
    exec(QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON inventory BEGIN SELECT RAISE(ABORT, "
                        "'refused by the test'); END"));
    InventoryFormState* form = openForm(id);
    const auto formShown = [&] { return form->scroll()->isVisibleTo(form); };
    EXPECT_TRUE(formShown());
    type(form->nameField(), "Renamed cylinder");
    auto failing = test::track(form->save());
    EXPECT_TRUE(form->busy());
    EXPECT_FALSE(formShown()) << "only the progress ring while the edit is saved";
    ASSERT_TRUE(waitUntil([&] { return failing->done; }));
    settle();
    EXPECT_EQ(shownToast(), en("common.error"));
    EXPECT_TRUE(formShown());
    EXPECT_EQ(form->nameField()->text(), "Renamed cylinder");
    EXPECT_EQ(stored(id)->name, "Euro cylinder");

    exec(QStringLiteral("DROP TRIGGER refuse_update"));
    auto saving = test::track(form->save());
    EXPECT_FALSE(formShown());
    ASSERT_TRUE(waitUntil([&] { return saving->done; }));
    EXPECT_EQ(shownToast(), en("inventory.update_success"));
    EXPECT_FALSE(formShown()) << "saved: the ring stays until the form goes";
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }, 3000));
    EXPECT_EQ(stored(id)->name, "Renamed cylinder");
    delete form;

    InventoryFormState* fresh = openForm();
    type(fresh->nameField(), "Padlock 50");
    type(fresh->quantityField(), "2");
    type(fresh->costField(), "3");
    auto adding = test::track(fresh->save());
    EXPECT_TRUE(fresh->busy());
    EXPECT_TRUE(fresh->scroll()->isVisibleTo(fresh)) << "a new item keeps its form";
    ASSERT_TRUE(waitUntil([&] { return adding->done; }));
}

// The photo box grows from 80 to 160 when a photo comes and shrinks back when it goes, over
// 300 ms.
TEST_F(InventoryFormTest, ThePhotoBoxResizesOver300Ms) {
    InventoryFormState* form = openForm();
    EXPECT_EQ(form->photoBox()->width(), 80);
    form->setPickedPhoto(png('a'));
    clock->advance(150);
    EXPECT_GT(form->photoBox()->width(), 90);
    EXPECT_LT(form->photoBox()->width(), 150);
    clock->advance(170);
    EXPECT_EQ(form->photoBox()->width(), 160);
    form->removePhoto();
    clock->advance(320);
    EXPECT_EQ(form->photoBox()->width(), 80);
}

TEST_F(InventoryFormTest, TappingTheCostExplainsIt) {
    ASSERT_FALSE(SettingsService::instance().infoSheetsSilenced());
    InventoryFormState* form = openForm();
    EXPECT_FALSE(sheet());
    test::mouseClick(form->costField()->input());
    clock->advance(700);
    ASSERT_TRUE(sheet());
    auto* page = sheet()->findChild<InfoSheetPage*>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->counter()->text(), QStringLiteral("1 / 6"));
    EXPECT_EQ(page->title()->text(), translate(QStringLiteral("info_sheets.a1_title")));
}

TEST_F(InventoryFormTest, AnEmptyCostIsAskedAbout) {
    InventoryFormState* form = openForm();
    type(form->nameField(), "Key blank");
    type(form->quantityField(), "3");
    // "Enter cost": nothing written, the form stays.
    auto first = test::track(form->save());
    settle(20);
    ASSERT_TRUE(sheet());
    test::mouseClick(sheet()->findChild<QWidget*>("secondaryAction"));
    clock->advance(400);
    ASSERT_TRUE(waitUntil([&] { return first->done; }));
    EXPECT_EQ(firstCell("SELECT COUNT(*) FROM inventory"), "0");
    EXPECT_EQ(closed, 0);
    // "Save with 0".
    auto second = test::track(form->save());
    settle(20);
    confirmSheet();
    ASSERT_TRUE(waitUntil([&] { return second->done; }));
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }, 3000));
    EXPECT_EQ(query("SELECT cost_price FROM inventory").at(0, 0).toReal(), 0);
}

// The question's sheet lives in the window, not in the form: the form may go while it is open
// (its item deleted elsewhere, the route left). An answer given afterwards writes nothing.
TEST_F(InventoryFormTest, AnEmptyCostAnsweredAfterTheFormWentSavesNothing) {
    const QString id = addItem({{"cost_price", 4.5}});
    QPointer<InventoryFormState> form = openForm(id);
    type(form->nameField(), "Renamed cylinder");
    type(form->costField(), "");
    auto saving = test::track(form->save());
    settle(20);
    ASSERT_TRUE(sheet());
    delete form.data();
    settle();
    ASSERT_TRUE(sheet()) << "the question stays after its form went";
    confirmSheet();
    ASSERT_TRUE(waitUntil([&] { return saving->done; }));
    settle();
    EXPECT_EQ(stored(id)->name, "Euro cylinder");
    EXPECT_EQ(stored(id)->costPrice, 4.5);
    EXPECT_EQ(historyCount(id, "edit"), 0);
}

// An item deleted on another device while its form is open: keeping the input turns the form
// into one for a new item. Its photo comes back from the local copy (or is counted lost, and
// the form then holds no photo and no stored address), and the save adds a new item.
TEST_F(InventoryFormTest, ADeletedItemsInputIsKeptAsANewItem) {
    QTemporaryDir files;
    const QString local = files.filePath(QStringLiteral("item.png"));
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png('k'));
    }
    const struct {
        const char* name;
        QString imageUrl;
        std::optional<QByteArray> photo;
        int lost;
    } cases[] = {
        {"a local copy: the photo comes back", local, png('k'), 0},
        {"no local copy: no photo", QStringLiteral("https://files.example/inventory-images/u/gone.png"), std::nullopt,
         1},
    };
    const auto pause = [this] {
        clock->advance(500);
        settle();
    };
    state = ConnectivityState::offline;
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeletedRecordGuard::resetInstance();
        const QString name = QStringLiteral("Kept cylinder %1").arg(++round);
        const QString id = addItem({{"name", "Old cylinder"}, {"image_url", c.imageUrl.toStdString()}});
        auto* stack = new QStackedWidget(window.get());
        layout->addWidget(stack);
        auto router = std::make_unique<AppRouter>(stack);
        router->addRoute(QStringLiteral("/"), [](const RouteMatch&) { return new QLabel(QStringLiteral("home")); });
        router->go(QStringLiteral("/"));
        // The moved notice closes itself after a while: on this timeline, not the machine's.
        ManualTimerSource guardTimers;
        auto opened = test::track(router->pushRoute(appPageRoute([&](AppRouter& r) -> QWidget* {
            InventoryFormDeps deps;
            deps.repo = repo();
            deps.close = [this] { ++closed; };
            deps.tour.isTourActive = [](const QString&) { return false; };
            deps.timers = &guardTimers;
            return new AddInventoryScreen(id, std::nullopt, deps, &r);
        })));
        settle();
        auto* screen = qobject_cast<AddInventoryScreen*>(router->currentPage());
        ASSERT_TRUE(screen);
        QPointer<InventoryFormState> form = screen->form();
        ASSERT_TRUE(waitUntil([&] { return !form->busy() && form->nameField()->text() == "Old cylinder"; }));
        type(form->nameField(), name);

        exec("UPDATE inventory SET deleted_at = '2026-02-01T00:00:00Z' WHERE id = ?", {id});
        ASSERT_TRUE(test::answerTopSheet(window.get(), QStringLiteral("sync.deleted_editing_recreate"), pause));

        EXPECT_TRUE(window->findChildren<OverlayNoticeCard*>().isEmpty());
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->isEdit());
        EXPECT_EQ(form->pickedPhoto(), c.photo);
        EXPECT_FALSE(form->storedImageUrl().has_value());
        QStringList texts;
        EXPECT_TRUE(test::waitForSheetText(window.get(), deletedMovedBody(c.lost), &texts))
            << texts.join('|').toStdString();
        ASSERT_TRUE(sheet());
        sheet()->closeWithoutValue();
        pause();

        saveAndClose(form);
        EXPECT_EQ(shownToast(), en("inventory.add_success"));
        const QString added =
            firstCell(QStringLiteral("SELECT id FROM inventory WHERE name = '%1' AND deleted_at IS NULL").arg(name));
        ASSERT_NE(added, "<none>");
        EXPECT_NE(added, id);
        EXPECT_EQ(stored(added)->imageUrl.has_value(), c.photo.has_value());
        router.reset();
        test::AnimClock::flushDeletes();
        settle();
    }
}

TEST_F(InventoryFormTest, TheAddTourRunsOnceOverANewItemAndItsEndClosesTheForm) {
    formTour.on = true;
    // The photo action sits in the screen's bar, over the form.
    auto* screen = new AddInventoryScreen(std::nullopt, std::nullopt, formDeps());
    layout->addWidget(screen);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return !screen->form()->busy() && !formTour.steps.isEmpty(); }));
    settle();
    ASSERT_EQ(formTour.steps.size(), 1);
    EXPECT_EQ(test::checkedTourStepKeys(screen, formTour.steps.first()),
              (QStringList{"_intro", "photo", "category", "name", "sku", "quantity", "price", "taxRate", "location",
                           "pos", "notes", "save"}));
    formTour.close();
    EXPECT_EQ(closed, 1) << "the tour's end closes the form";

    openForm(addItem());
    EXPECT_EQ(formTour.steps.size(), 1) << "an edit has no tour";
    EXPECT_EQ(formTour.asked, QStringList{"inventory_add"});
}

}  // namespace
}  // namespace qw
