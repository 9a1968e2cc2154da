// Which copy of an issued document to print: each row answers, dismissing
// answers nothing (and the caller prints nothing).
#include "core/translations.h"
#include "features/framework/document_copy_sheet.h"
#include "ui/bottom_sheet.h"
#include "ui/printing/printing_pieces.h"
#include "ui/ui_test_support.h"

namespace qw {
namespace {

// Opens the sheet afresh for each case, acts on it as a user would, and compares the answer that
// the tracked task finishes with. The fixture's clock is moved by hand, once after opening and
// once after the act.
class DocumentCopySheetTest : public test::UiFixture {};

TEST_F(DocumentCopySheetTest, EachRowAnswersAndDismissingGivesNone) {
    struct Case {
        const char* name;
        std::function<void(DocumentCopySheet*)> act;
        // True stands for the archived copy and false for the current one. No value means
        // dismissed, so a caller must not treat it like false.
        std::optional<bool> answer;
    };
    const Case cases[] = {
        {"the archived copy", [](DocumentCopySheet* s) { s->archiveTile()->tap(); }, true},
        {"the current copy", [](DocumentCopySheet* s) { s->currentTile()->tap(); }, false},
        {"dismissed", [](DocumentCopySheet* s) { enclosingSheet(s)->dismissByUser(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = test::track(askArchivedOrCurrentCopy(window.get()));
        clock->advance(400);
        BottomSheet* sheet = topSheet(window.get());
        ASSERT_TRUE(sheet);
        auto* content = qobject_cast<DocumentCopySheet*>(sheet->content());
        ASSERT_TRUE(content);
        EXPECT_EQ(content->archiveTile()->title(), translate("invoices.copy_archive"));
        EXPECT_EQ(content->currentTile()->title(), translate("invoices.copy_current"));
        c.act(content);
        clock->advance(400);
        // Checked before the value, since an unfinished task has no answer to compare.
        ASSERT_TRUE(out->done);
        EXPECT_EQ(out->value, c.answer);
    }
}

}  // namespace
}  // namespace qw
