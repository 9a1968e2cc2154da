// The attachments strip of details screens and the picker bar of forms.
#include "backend/network_errors.h"
#include "features/attachments/attachment_section.h"
#include "features/attachments/attachment_tile.h"
#include "platform/local_attachment_cache.h"
#include "platform/local_copy_image.h"
#include "support/signal_wait.h"
#include "support/wait_until.h"
#include "ui/app_button.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"
#include "ui/ui_text.h"

#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <stdexcept>

namespace qw {
namespace {

// A closed loopback port: a tile's image request is refused at once, with no name lookup.
const QString kStore = "http://127.0.0.1:1/storage/v1/object/public/attachments/";

// The section finds its photo viewer, file opener and cache through static hooks, so this fixture
// installs its own and has to remove them again. A hook left in place would hold a pointer to a
// fixture that is gone when the next test runs.
class AttachmentSectionTest : public test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The tiles keep copies through this cache; here every download fails at once and is not retried
        // later, so none is still running when the test ends.
        cache = std::make_unique<LocalAttachmentCache>(dir.path() + "/attachments");
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is therefore kept in the task and comes out where the task is awaited, not at
        // the call.
        cache->setHttpGetter([](QString url, std::chrono::milliseconds) -> QCoro::Task<HttpGetResult> {
            throw NetworkException(QNetworkReply::ConnectionRefusedError, QStringLiteral("no file server here"), url);
            co_return HttpGetResult{};
        });
        cache->setSleeper([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
        LocalAttachmentCache::setInstance(cache.get());
        // This collection is shared by the whole process, so it is emptied before and after each
        // test; otherwise one test could see local files noted by another.
        attachmentLocalFiles().clear();
        AttachmentSection::setPhotoViewerForTesting(
            [this](QWidget*, QString source, QString name) { viewed << source + " as " + name; });
    }
    void TearDown() override {
        AttachmentSection::setPhotoViewerForTesting({});
        AttachmentSection::setFileOpenerForTesting({});
        if (auto* toast = currentToastEntry()) toast->dismiss();
        // A photo tile asks for its image over the network; each has its answer before the tiles go.
        EXPECT_TRUE(test::waitUntil([this] {
            // The tiles are looked up under the window, so this wait has to come before the base
            // TearDown. Sections a test deleted itself are no longer found, and with no tiles left
            // the wait ends at once.
            for (const AttachmentTile* t : window->findChildren<AttachmentTile*>())
                if (t->view() == AttachmentTile::View::placeholder) return false;
            return true;
        })) << "a tile's image request never answered";
        UiFixture::TearDown();
        // The shared pointer is cleared before the cache is destroyed, so that it never names a
        // dead object.
        LocalAttachmentCache::setInstance(nullptr);
        cache.reset();
        attachmentLocalFiles().clear();
    }
    // The window becomes the owner of the section; a test may still delete it earlier, since a Qt
    // child takes itself off its parent. The fixed width of 400 is what makes long lists overflow
    // in the scrolling tests.
    AttachmentSection* make(QStringList photos, QStringList files, QString name = "Ford Transit") {
        auto* s = new AttachmentSection(std::move(photos), std::move(files), std::move(name), window.get());
        s->resize(400, s->sizeHint().height());
        s->show();
        clock->settle();
        return s;
    }
    // The click has to go to the tappable surface inside the item, as that is the widget which
    // handles it.
    static void tap(AttachmentSectionItem* item) { test::mouseClick(item->findChild<TappableSurface*>()); }
    QString toastText() const {
        auto* toast = currentToastEntry();
        return toast ? toast->message() : QString();
    }

    QStringList viewed;
    QTemporaryDir dir;
    std::unique_ptr<LocalAttachmentCache> cache;
};

// The ending is judged without the query and without regard to case, so "Invoice.PDF?x=1" is a PDF
// while "scan.pdf.zip" is not. The label is what follows the double underscore, or the last path
// part when there is none, as for "order.pdf".
TEST_F(AttachmentSectionTest, PhotosComeFirstAndAFileIsAPdfOnlyWhenItsAddressEndsSo) {
    AttachmentSection* s =
        make({kStore + "p_1__front.jpg"}, {kStore + "f_1__Invoice.PDF?x=1", kStore + "f_2__scan.pdf.zip",
                                           kStore + "f_3__notes.txt", "/home/shop/offline/order.pdf"});
    struct Tile {
        QString icon;
        QColor tint;
        bool photo;
        QString label;
    };
    const QList<Tile> expected{{"image", Palette::primary(), true, ""},
                               {"picture_as_pdf", Palette::danger(), false, "Invoice.PDF"},
                               {"insert_drive_file", Palette::primary(), false, "scan.pdf.zip"},
                               {"insert_drive_file", Palette::primary(), false, "notes.txt"},
                               {"picture_as_pdf", Palette::danger(), false, "order.pdf"}};
    // This must stop the test on a mismatch, because the loop below indexes the items by the
    // expected count.
    ASSERT_EQ(s->items().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& o = s->items()[i]->options();
        EXPECT_EQ(o.icon, expected[i].icon);
        EXPECT_EQ(o.tint, expected[i].tint);
        EXPECT_EQ(o.photo.has_value(), expected[i].photo);
        EXPECT_EQ(o.label.value_or(""), expected[i].label);
    }
}

// The name after the double underscore is percent-decoded and wins over the record name. Without
// one, the trimmed record name gets ".jpg", and a blank record name ends in "photo.jpg". A stored
// name of just ".." counts as none, so "p_1__.." with "Ford" gives "Ford.jpg".
TEST(AttachmentDownloadName, StoredNameElseTheRecordNameElsePhoto) {
    struct Case {
        QString photo;
        QString record;
        QString name;
    };
    for (const Case& c :
         {Case{kStore + "p_1__front%20door.jpg", "Ford", "front door.jpg"}, Case{kStore + "p_1.jpg", "  ", "photo.jpg"},
          Case{"/home/shop/photos/IMG_1.jpg", "", "photo.jpg"}, Case{kStore + "p_1.jpg", "  BMW 320d ", "BMW 320d.jpg"},
          // A stored name that decodes to folders keeps only its last part.
          Case{kStore + "p_1__..%2F..%2F.bashrc", "Ford", ".bashrc"}, Case{kStore + "p_1__..", "Ford", "Ford.jpg"}}) {
        SCOPED_TRACE(c.photo.toStdString());
        EXPECT_EQ(AttachmentSection::photoDownloadName(c.photo, c.record), c.name);
    }
}

// The record name is a single blank, so the first photo has no name to take and falls to
// "photo.jpg", while the second uses its stored "rear.jpg".
TEST_F(AttachmentSectionTest, TappingAPhotoOpensTheViewerWithItsDownloadName) {
    AttachmentSection* s = make({kStore + "p_1.jpg", kStore + "p_2__rear.jpg"}, {}, " ");
    tap(s->items()[0]);
    tap(s->items()[1]);
    EXPECT_EQ(viewed, (QStringList{kStore + "p_1.jpg as photo.jpg", kStore + "p_2__rear.jpg as rear.jpg"}));
}

// An opener that answers false and one that throws must look the same to the user: both give the
// common error text. Only an answer of true stays silent.
TEST_F(AttachmentSectionTest, AFileThatCannotBeOpenedGivesTheErrorToast) {
    struct Case {
        bool throws;
        bool opened;
        bool toast;
    };
    for (const Case& c : {Case{false, true, false}, Case{false, false, true}, Case{true, false, true}}) {
        SCOPED_TRACE(testing::Message() << "throws " << c.throws << " opened " << c.opened);
        QStringList asked;
        // The opener stays installed after this pass but writes to a local of it, so the tap has
        // to be fully handled before the pass ends; the settle below sees to that.
        AttachmentSection::setFileOpenerForTesting(
            [&, c](QString url, QPointer<QWidget>, QString name) -> QCoro::Task<bool> {
                asked << url + " | " + name;
                if (c.throws) throw std::runtime_error("no viewer");
                co_return c.opened;
            });
        AttachmentSection* s = make({}, {kStore + "f_1__Invoice.pdf"});
        tap(s->items()[0]);
        clock->settle();
        EXPECT_EQ(asked, QStringList{kStore + "f_1__Invoice.pdf | Invoice.pdf"});
        EXPECT_EQ(toastText(), c.toast ? uiText("common.error") : QString());
        // The current toast is shared by all passes: one left up would be read by the next pass as
        // its own.
        if (auto* toast = currentToastEntry()) toast->dismiss();
        clock->advance(1000);
        delete s;
    }
}

// No opener is installed here, so the tap takes the real path through the cache. The bound is
// 1,048,576 bytes and the answer has one byte more, the smallest size that must be refused;
// nothing of it may be kept as a local copy.
TEST_F(AttachmentSectionTest, AFileAboveTheDownloadBoundIsToldAsTooLarge) {
    LocalAttachmentCache small(dir.path() + "/small", 1024 * 1024);
    small.setHttpGetter([](QString, std::chrono::milliseconds) -> QCoro::Task<HttpGetResult> {
        co_return HttpGetResult{200, QByteArray(1024 * 1024 + 1, 'x')};
    });
    LocalAttachmentCache::setInstance(&small);
    // Locals are destroyed in reverse order, so this guard puts the fixture's cache back before
    // the small one goes, also when the ASSERT below leaves the test early.
    const auto restore = qScopeGuard([this] { LocalAttachmentCache::setInstance(cache.get()); });
    AttachmentSection* s = make({}, {kStore + "f_1__Big.pdf"});
    tap(s->items()[0]);
    ASSERT_TRUE(test::waitUntil([this] { return !toastText().isEmpty(); }));
    EXPECT_EQ(toastText(), "This file is too large to download (more than 1 MB).");
    EXPECT_FALSE(small.hasLocalCopy(kStore + "f_1__Big.pdf"));
    delete s;
}

// The opener is suspended on the gate while the section is deleted, and then answers false, which
// gives a toast for a living section. Resuming must neither touch the deleted section nor show
// anything.
TEST_F(AttachmentSectionTest, NoToastWhenTheScreenClosedBeforeTheOpenerAnswered) {
    QObject gate;
    AttachmentSection::setFileOpenerForTesting([&](QString, QPointer<QWidget>, QString) -> QCoro::Task<bool> {
        co_await test::nextEmission(&gate, &QObject::objectNameChanged);
        co_return false;
    });
    AttachmentSection* s = make({}, {kStore + "f_1__Invoice.pdf"});
    tap(s->items()[0]);
    delete s;
    // The signal is emitted only when the name really changes; the gate starts unnamed, so this
    // one call wakes the opener.
    gate.setObjectName("answer");
    clock->settle();
    EXPECT_EQ(currentToastEntry(), nullptr);
}

// With nothing to show no strip is built at all, so strip() is null and has to be checked by
// callers that may have empty lists.
TEST_F(AttachmentSectionTest, EmptyListsTakeNoSpaceAndManyTilesScrollSideways) {
    AttachmentSection* empty = make({}, {});
    EXPECT_EQ(empty->sizeHint(), QSize(0, 0));
    EXPECT_TRUE(empty->items().isEmpty());
    EXPECT_EQ(empty->strip(), nullptr);

    AttachmentSection* one = make({}, {kStore + "f_1__a.pdf"});
    QStringList twenty;
    // One arg() call replaces both places of %1, so 7 gives "f_7__doc7.pdf".
    for (int i = 0; i < 20; ++i) twenty << kStore + QString("f_%1__doc%1.pdf").arg(i);
    AttachmentSection* many = make({}, twenty);
    EXPECT_EQ(many->sizeHint().height(), one->sizeHint().height());
    EXPECT_GT(many->strip()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(many->strip()->verticalScrollBar()->maximum(), 0);
}

TEST_F(AttachmentSectionTest, TilesKeepTheHeadersRoomFromTheCardsEdges) {
    QStringList files;
    for (int i = 0; i < 8; ++i) files << kStore + QString("f_%1__doc%1.pdf").arg(i);
    AttachmentSection* s = make({kStore + "p_1__door.jpg"}, files);
    QWidget* view = s->strip()->viewport();
    // The position is taken relative to the viewport and so changes with scrolling; it has to be
    // asked again after the scroll bar moves, as is done for the last tile.
    auto inView = [&](QWidget* tile) { return QRect(tile->mapTo(view, QPoint(0, 0)), tile->size()); };
    const QRect first = inView(s->items().first());
    EXPECT_EQ(first.left(), 16);
    EXPECT_EQ(first.top(), 16);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: a tile of height
    // 100 at top 16 has bottom 115, and in a view of 132 that leaves 132 - 1 - 115 = 16.
    EXPECT_EQ(view->height() - 1 - first.bottom(), 16);
    s->strip()->horizontalScrollBar()->setValue(s->strip()->horizontalScrollBar()->maximum());
    EXPECT_EQ(view->width() - 1 - inView(s->items().last()).right(), 16) << "the last one, scrolled to the end";
}

// The labels appear from a width of exactly 240 on. Only the image action is set, so the file
// button must be inactive at every width, labelled or not.
TEST_F(AttachmentSectionTest, PickerBarShowsIconsOnlyBelow240AndDisablesAButtonWithoutAction) {
    struct Case {
        int width;
        bool compact;
    };
    for (const Case& c : {Case{239, true}, Case{240, false}, Case{600, false}}) {
        SCOPED_TRACE(c.width);
        AttachmentPickerBar::Options o;
        o.onAddImage = [] {};
        o.imageLabel = "Add image";
        o.fileLabel = "Add PDF";
        AttachmentPickerBar bar(o, window.get());
        bar.resize(c.width, bar.sizeHint().height());
        bar.show();
        clock->settle();
        EXPECT_EQ(bar.compact(), c.compact);
        EXPECT_EQ(bar.imageButton()->label(), c.compact ? "" : "Add image");
        EXPECT_EQ(bar.fileButton()->label(), c.compact ? "" : "Add PDF");
        EXPECT_TRUE(bar.imageButton()->isActive());
        EXPECT_FALSE(bar.fileButton()->isActive());
        // Equal shares with 8 px between them.
        EXPECT_EQ(bar.fileButton()->x() - bar.imageButton()->geometry().right() - 1, 8);
        // An odd remainder cannot be halved: if 231 px are left for both buttons, one gets 115 and
        // the other 116.
        EXPECT_LE(std::abs(bar.imageButton()->width() - bar.fileButton()->width()), 1);
    }
}

// A row that gives the bar just its size hint must not push it under the 240 px at which the
// labels go. The bar is never shown or resized here, so it must also start out with its labels.
TEST_F(AttachmentSectionTest, PickerBarInAnOpenRowAsksForRoomForItsLabels) {
    AttachmentPickerBar::Options o;
    o.imageLabel = "Add image";
    o.fileLabel = "Add PDF";
    AttachmentPickerBar bar(o);
    EXPECT_GE(bar.sizeHint().width(), 240);
    EXPECT_FALSE(bar.compact());
}

}  // namespace
}  // namespace qw
