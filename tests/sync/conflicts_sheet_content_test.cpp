// What the conflict, renumbering and duplicate-invoice sheets show.
#include "sync/conflicts/conflict_sheet_content.h"

#include "core/translations.h"

#include "support/literals.h"
#include <gtest/gtest.h>

namespace qw {
namespace {

// Builds a field spec that belongs to no table, so a value kind can be tested without looking up
// an entity. The column matters to a test only where it is passed in.
ConflictFieldSpec spec(CakismaAlanTuru kind, const char* column = "c") {
    ConflictFieldSpec s;
    s.column = column;
    s.labelKey = "x.label";
    s.kind = kind;
    return s;
}

// Labels with visible markers, so a test sees which helper ran.
ConflictValueLabels markedLabels() {
    // Starts from the current labels and replaces five helpers, so those not replaced still give
    // the application's own text.
    ConflictValueLabels l = ConflictValueLabels::current();
    l.humanizeKey = [](const QString& t) { return "H(" + t + ")"; };
    l.formatMoney = [](double v) { return "$" + QString::number(v, 'f', 2); };
    l.formatTaxRate = [](double v) { return "%" + QString::number(v); };
    l.todoPriorityLabel = [](int p) { return "P" + QString::number(p); };
    l.jobStatusLabel = [](const QString& t) { return "S(" + t + ")"; };
    return l;
}

TEST(ConflictValueDisplay, FormatsEachKind) {
    // Expected words come from the same translations as the code under test, so the cases don't
    // depend on the wording of one language.
    const ConflictValueLabels labels = markedLabels();
    const QString empty = translate("sync.conflict_empty");
    const QString yes = translate("common.yes");
    const QString no = translate("common.no");
    using K = CakismaAlanTuru;
    // j("18") parses to a number while Json("18") would be text, and the cases use both on
    // purpose. Money given as " 12.5 " is trimmed and read as a number, giving $12.50, but "n/a"
    // is shown as it is. Priority 2.7 is cut to 2, not rounded. Of five items, four are named and
    // the rest become "+1"; a quantity shows when it is 2 but not when it is 1.0 or unreadable,
    // and an item without a name falls back to its description or product name.
    struct Case {
        const char* name;
        K kind;
        Json value;
        QString shown;
    } cases[] = {
        {"null", K::para, Json(), empty},
        {"blank", K::metin, Json("  "), empty},
        {"[] text", K::kalemler, Json("[]"), empty},
        {"[] inside spaces is plain text", K::metin, Json(" [] "), "[]"},
        {"empty list", K::dosyaListesi, Json::array(), empty},
        {"money text number", K::para, Json(" 12.5 "), "$12.50"},
        {"money not a number", K::para, Json("n/a"), "n/a"},
        {"percent", K::yuzde, j("18"), "%18"},
        {"number 3.0", K::sayi, j("3.0"), "3"},
        {"number 2.25", K::sayi, j("2.25"), "2.25"},
        {"yes/no true", K::evetHayir, Json(true), yes},
        {"yes/no 1", K::evetHayir, j("1"), yes},
        {"yes/no TrUe", K::evetHayir, Json("TrUe"), yes},
        {"yes/no 2", K::evetHayir, j("2"), no},
        {"yes/no text", K::evetHayir, Json("yes"), no},
        {"yes/no false", K::evetHayir, Json(false), no},
        {"recurrence without translation", K::yineleme, Json("Fortnightly"), "Fortnightly"},
        {"key humanised", K::anahtar, Json(" key_word "), "H(key_word)"},
        {"priority", K::oncelik, j("2.7"), "P2"},
        {"job status", K::isDurumu, Json("DONE"), "S(DONE)"},
        {"five named items", K::kalemler,
         j(R"([{"name":"a"},{"name":"b","quantity":2},{"description":"c"},{"product_name":"d"},{"name":"e"}])"),
         "H(a), H(b) ×2, H(c), H(d) +1"},
        {"unnamed items", K::kalemler, Json(R"([{"quantity":2},{"x":1}])"),
         translateArgs("sync.conflict_items", {"2"})},
        {"quantity one and unreadable", K::kalemler, j(R"([{"name":"a","quantity":1.0},{"name":"b","quantity":"?"}])"),
         "H(a), H(b)"},
        {"text list", K::metinListesi, Json(R"([" a ", "", "b"])"), "a, b"},
        {"text list not JSON", K::metinListesi, Json("plain"), "plain"},
        {"phones", K::telefonListesi, j(R"([{"phone":"1"},{"phone":"1"},{"phone":"2"}])"), "1, 2"},
        {"file list counts non-blank", K::dosyaListesi, j(R"(["a", " ", "b"])"), "2"},
        {"file list of blanks", K::dosyaListesi, j(R"([" ", ""])"), empty},
        {"one file", K::dosya, Json("https://x/storage/v1/object/public/b/u/photo.png?t=1"), "photo.png"},
        {"date unreadable", K::tarih, Json("someday"), "someday"},
    };
    // Goes through the whole table even after a mismatch; the printed name tells which case
    // failed.
    for (const auto& c : cases) EXPECT_EQ(formatConflictValue(spec(c.kind), c.value, labels), c.shown) << c.name;
}

TEST(ConflictValueDisplay, SecretsAreMaskedUntilRevealed) {
    // Applicable but not auto-kept, with no value on the other device, so one row covers both a
    // masked side and an empty one.
    const ConflictFieldDiff diff{spec(CakismaAlanTuru::gizli, "password"), Json("hunter2"), Json(), true, false};
    const ConflictFieldRow hidden = buildConflictFieldRow(diff);
    EXPECT_TRUE(hidden.secret);
    EXPECT_EQ(hidden.thisDevice.value, kMaskedSecret);
    EXPECT_EQ(hidden.otherDevice.value, translate("sync.conflict_empty"));  // empty stays readable
    // withRevealed() returns another row and leaves this one masked. The clear text stays inside
    // the row, which is how it can be shown and masked again without rebuilding it from the diff.
    const ConflictFieldRow shown = hidden.withRevealed(true);
    EXPECT_EQ(shown.thisDevice.value, "hunter2");
    EXPECT_EQ(shown.withRevealed(false).thisDevice.value, kMaskedSecret);
    EXPECT_FALSE(hidden.lockNote);

    // A locked file field: the path is trimmed before it becomes the image address, and a blank
    // value gives no image at all. Not being applicable is what produces the lock note that the
    // secret row lacked.
    const ConflictFieldDiff file{spec(CakismaAlanTuru::dosya, "image_url"), Json(" u/a.png "), Json(""), false, false};
    const ConflictFieldRow row = buildConflictFieldRow(file);
    EXPECT_EQ(row.thisDevice.imageUrl, QString("u/a.png"));
    EXPECT_FALSE(row.otherDevice.imageUrl);
    ASSERT_TRUE(row.lockNote);
    EXPECT_EQ(row.lockNote->textKey, "sync.conflict_locked_field");
    EXPECT_TRUE(row.lockNote->compact);
    // The boundary is inclusive: cards sit side by side from a width of 440.
    EXPECT_FALSE(conflictCardsSideBySide(439));
    EXPECT_TRUE(conflictCardsSideBySide(440));
}

TEST(ConflictSheet, DerivedFlagsCounterAndTimes) {
    // Only the remote side has an updated_at, so this device's time is missing in the bodies built
    // below.
    SyncConflict c;
    c.table = "invoices";
    c.recordId = "i";
    c.remote = j(R"({"invoice_no":" INV-3 ","updated_at":"2024-05-01T10:00:00Z"})");
    const auto* inv = conflictEntitySpec("invoices");
    // Four kinds of diff to combine: a question, the same field locked, a locked status and a
    // field kept without asking.
    const ConflictFieldDiff notesAsk{*inv->field("notes"), Json("a"), Json("b"), true, false};
    const ConflictFieldDiff notesLocked{*inv->field("notes"), Json("a"), Json("b"), false, false};
    const ConflictFieldDiff statusLocked{*inv->field("status"), Json("draft"), Json("paid"), false, false};
    const ConflictFieldDiff totalKept{*inv->field("total"), Json(1), Json(2), true, true};

    // Second conflict of five. The question makes the sheet ask, and the auto-kept total makes it
    // partial although it isn't listed.
    const auto asking = buildConflictSheetBody(c, {notesAsk, totalKept}, 2, 5);
    EXPECT_FALSE(asking.infoOnly);
    EXPECT_TRUE(asking.partial);
    EXPECT_EQ(asking.diffs.size(), 1u);  // auto-kept fields are not shown
    EXPECT_EQ(asking.counter, (TextKey{"sync.conflict_counter", {"2", "5"}}));
    EXPECT_EQ(asking.bodyKeys, QStringList({"sync.conflict_body"}));
    EXPECT_FALSE(asking.thisDeviceTime);
    ASSERT_TRUE(asking.otherDeviceTime);
    EXPECT_TRUE(asking.showVersionCards);
    ASSERT_EQ(asking.versionCards.size(), 2u);  // this device first, even without its time
    EXPECT_TRUE(asking.versionCards[0].isThisDevice);
    EXPECT_FALSE(asking.versionCards[0].time);
    EXPECT_EQ(asking.versionCards[1].time, asking.otherDeviceTime);
    EXPECT_FALSE(asking.nothingApplicableNote);
    EXPECT_EQ(asking.recordLabel, "INV-3");
    EXPECT_EQ(asking.titleKey, "sync.conflict_type_invoices");

    // The one visible field is locked, so the sheet merely informs. With a single conflict, 1 of
    // 1, there is no counter.
    const auto info = buildConflictSheetBody(c, {notesLocked}, 1, 1);
    EXPECT_TRUE(info.infoOnly);
    EXPECT_TRUE(info.showNothingApplicable);
    ASSERT_TRUE(info.nothingApplicableNote);
    EXPECT_FALSE(info.nothingApplicableNote->compact);
    EXPECT_FALSE(info.counter);
    EXPECT_EQ(info.bodyKeys, QStringList({"sync.conflict_info_body"}));

    // The auto-kept total means that something from this device does survive, so the "nothing
    // applicable" note would be untrue; a second body line says so instead.
    const auto infoPartial = buildConflictSheetBody(c, {notesLocked, totalKept}, 1, 1);
    EXPECT_FALSE(infoPartial.showNothingApplicable);
    EXPECT_EQ(infoPartial.bodyKeys, QStringList({"sync.conflict_info_body", "sync.conflict_info_partial"}));

    // Only a fixed column differs: nothing to explain as "cannot be kept".
    EXPECT_FALSE(buildConflictSheetBody(c, {statusLocked}, 1, 1).showNothingApplicable);

    // No value means that no choice is being applied. true means that this device's version is:
    // both buttons are disabled, so a second tap can't start another choice, and just the chosen
    // one shows as busy.
    EXPECT_TRUE(conflictActionState(std::nullopt).useThisEnabled);
    const ConflictActionState chosen = conflictActionState(true);
    EXPECT_FALSE(chosen.useThisEnabled || chosen.useOtherEnabled);
    EXPECT_TRUE(chosen.useThisBusy);
    EXPECT_FALSE(chosen.useOtherBusy);
}

TEST(ConflictSheet, RecordLabels) {
    // The separator appears when both parts exist; an address alone stands without it. A title of
    // spaces counts as missing, so the expense falls back to its vendor, and a table without a
    // label rule gives an empty string.
    EXPECT_EQ(conflictRecordLabel("properties", j(R"({"name":"Villa","address":"1 Road"})")), "Villa - 1 Road");
    EXPECT_EQ(conflictRecordLabel("properties", j(R"({"address":"1 Road"})")), "1 Road");
    EXPECT_EQ(conflictRecordLabel("expenses", j(R"({"title":"  ","vendor":"Shop"})")), "Shop");
    EXPECT_EQ(conflictRecordLabel("tv_slides", j(R"({"title":"x"})")), "");
    ConflictValueLabels labels = ConflictValueLabels::current();
    labels.vehicleLabel = [](const QString& make, const QString& model, const QString& plate, const QString& year) {
        return make + "|" + model + "|" + plate + "|" + year;
    };
    EXPECT_EQ(
        conflictRecordLabel("vehicles", j(R"({"make":"VW","model":"Golf","license_plate":"AB1","year":2019})"), labels),
        "VW|Golf|AB1|2019");
}

TEST(RenumberSheet, SelectionOutcomesAndApplyButton) {
    const auto mine = RenumberDocumentSummary::fromMap(j(R"({"document_type":"receipt","sent_date":"2024-01-01"})"));
    const auto theirs = RenumberDocumentSummary::fromMap(j(R"({"document_type":"invoice","sent_date":"2024-01-01"})"));
    // The document passed first is this device's, reached as card(true); the other is card(false).
    // The last argument says whether the device is online.
    RenumberSheetState state("INV-7", "INV-9", mine, theirs, true);
    EXPECT_EQ(state.bodyText(), (TextKey{"sync.renumber_choose_body", {"INV-7", "INV-9"}}));
    // Nothing is chosen in advance: until choose() succeeds, the cards show no outcome and apply
    // stays off.
    EXPECT_FALSE(state.applyEnabled());
    EXPECT_FALSE(state.card(true).outcome);
    EXPECT_EQ(documentKindLabel(state.card(true).document), translate("pos.receipt"));
    EXPECT_EQ(renumberStatusLabel(state.card(true).document), translate("sync.renumber_sold"));  // sold wins over sent
    EXPECT_EQ(renumberStatusLabel(state.card(false).document), translate("invoices.status_sent"));
    EXPECT_EQ(documentKindLabel(state.card(false).document), translate("invoices.invoice"));

    // choose() reports whether the choice was accepted. Choosing this device's document lets it
    // keep INV-7 and gives INV-9 to the other; choosing the other swaps the outcomes.
    ASSERT_TRUE(state.choose(true));
    EXPECT_TRUE(state.applyEnabled());
    EXPECT_TRUE(state.card(true).selected);
    EXPECT_EQ(state.card(true).outcome, (TextKey{"sync.renumber_keeps", {"INV-7"}}));
    EXPECT_EQ(state.card(false).outcome, (TextKey{"sync.renumber_becomes", {"INV-9"}}));
    ASSERT_TRUE(state.choose(false));
    EXPECT_TRUE(state.card(false).keepsNumber);
    EXPECT_EQ(state.card(true).outcome, (TextKey{"sync.renumber_becomes", {"INV-9"}}));

    state.setBusy(true);
    EXPECT_FALSE(state.choose(true));
    // The refused call leaves the earlier choice in place. The selection is an optional bool, so
    // false here means that the other document is selected, not that nothing is.
    EXPECT_EQ(state.selection(), false);
    EXPECT_FALSE(state.applyEnabled());

    // Offline the sheet can be read but not used: a choice is refused and apply stays disabled.
    RenumberSheetState offline("1", "2", mine, theirs, false);
    EXPECT_TRUE(offline.showOfflineLine());
    EXPECT_FALSE(offline.card(true).tappable);
    EXPECT_FALSE(offline.choose(true));
    EXPECT_FALSE(offline.applyEnabled());

    const auto credit = RenumberDocumentSummary::fromMap(j(R"({"document_type":"credit_note"})"));
    EXPECT_EQ(documentKindLabel(credit), translate("pos.refund_action"));
    // This credit note carries no sent date and isn't a receipt, so there is no status to name,
    // and the label is absent rather than empty.
    EXPECT_FALSE(renumberStatusLabel(credit));
}

TEST(DuplicateJobSheet, BodyLayoutAndOpenableTiles) {
    // The pill needs a sent_date to be present, not readable as a date: "x" is enough. The second
    // argument, false for b, is what makes its tile impossible to open.
    const auto a = DuplicateInvoiceSummary::fromMap(j(R"({"id":"a","sent_date":"x"})"));
    const auto b = DuplicateInvoiceSummary::fromMap(j(R"({"id":"b"})"), false);
    const auto two = buildDuplicateJobSheetBody({a, b}, 440);
    EXPECT_EQ(two.bodyKey, "sync.duplicate_job_body_two");
    EXPECT_TRUE(two.sideBySide);
    EXPECT_TRUE(two.tiles[0].tappable);
    EXPECT_TRUE(two.tiles[0].showSentPill);
    EXPECT_FALSE(two.tiles[1].tappable);
    EXPECT_FALSE(buildDuplicateJobSheetBody({a, b}, 439).sideBySide);
    // Three invoices are stacked even at a width of 2000, because the side-by-side layout is for
    // exactly two.
    const auto three = buildDuplicateJobSheetBody({a, b, a}, 2000);
    EXPECT_EQ(three.bodyKey, "sync.duplicate_job_body_many");
    EXPECT_FALSE(three.sideBySide);
    EXPECT_EQ(duplicateInvoiceRoute("a"), "/invoices/a");
}

}  // namespace
}  // namespace qw
