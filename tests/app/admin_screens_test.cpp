// The administrators' pages over services whose answers the test releases: stale answers of
// the error list, the group page's writes, answering feedback and reviewing suggestions.
#include "app/admin/admin_errors_screen.h"
#include "app/admin/admin_feedback_screen.h"
#include "app/admin/admin_pieces.h"
#include "core/translations.h"
#include "support/time_zone_scope.h"
#include "support/wait_until.h"
#include "ui/app_button.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/ui_assets.h"

#include <QCoroTimer>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>
#include <map>

namespace qw {
namespace {

using test::waitUntil;

// A call that waits until the test answers it.
struct Held {
    bool answered = false;
    bool fails = false;
    // May be called before anyone waits: waitFor then returns, or throws if fail is set, without
    // sleeping at all.
    void answer(bool fail = false) {
        fails = fail;
        answered = true;
    }
};

// Polls in steps of 2 ms and gives control back to the event loop in between, so several calls can
// stay open while the test decides their order. The Held must outlive the wait.
QCoro::Task<void> waitFor(Held* h) {
    while (!h->answered) co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    if (h->fails) throw std::runtime_error("backend unreachable");
}

// The error type repeats the fingerprint, so a row's title on the screen tells which group it
// belongs to.
AdminErrorGroup groupNamed(const char* fingerprint, const char* status = "open") {
    return AdminErrorGroup::fromJson(
        Json{{"fingerprint", fingerprint}, {"status", status}, {"error_type", fingerprint}});
}

// Keeps each list request open until the test answers it, in whatever order it likes, which is how
// late answers are staged. Writes and samples complete at once unless failWrites, writeHold or
// failEvents says otherwise.
class FakeErrors : public AdminErrorService {
public:
    struct Call {
        QString status;
        std::unique_ptr<Held> held = std::make_unique<Held>();
        std::vector<AdminErrorGroup> answer;
    };
    // Held by pointer so that each Call keeps its address: a waiting listGroups uses its own
    // across the co_await while newer requests make the vector grow.
    std::vector<std::unique_ptr<Call>> calls;
    QStringList writes;
    bool failWrites = false;
    Held* writeHold = nullptr;  // set: status changes wait for it
    bool failEvents = false;
    std::vector<AdminErrorEvent> events;
    QCoro::Task<std::vector<AdminErrorGroup>> listGroups(QString status) override {
        calls.push_back(std::make_unique<Call>());
        Call* c = calls.back().get();
        c->status = status;
        co_await waitFor(c->held.get());
        // A copy: GCC 12 moves a member named in co_return.
        std::vector<AdminErrorGroup> answer = c->answer;
        co_return answer;
    }
    QCoro::Task<void> setStatus(AdminErrorGroup g, QString status) override {
        // A refused change throws before it is recorded and a held one is recorded after its
        // release, so writes lists only changes that went through.
        if (failWrites) throw std::runtime_error("refused");
        if (writeHold) co_await waitFor(writeHold);
        writes << g.fingerprint + ":" + status;
    }
    QCoro::Task<void> deleteGroup(QString fingerprint) override {
        writes << fingerprint + ":deleted";
        co_return;
    }
    QCoro::Task<std::vector<AdminErrorEvent>> listEvents(QString) override {
        if (failEvents) throw std::runtime_error("samples unreachable");
        // Returning a copy leaves events filled for the next page that asks.
        std::vector<AdminErrorEvent> copy = events;
        co_return copy;
    }
};

// Answers at once. Both list calls raise loads, so a test can tell a reload from a change made
// only on the screen, and writes records the id and action of each call that went through.
class FakeFeedback : public AdminFeedbackService {
public:
    std::vector<AdminFeedbackItem> items;
    std::vector<AdminSuggestion> suggestions;
    QStringList writes;
    int loads = 0;
    bool failDeletes = false;
    QCoro::Task<std::vector<AdminFeedbackItem>> listFeedback() override {
        ++loads;
        std::vector<AdminFeedbackItem> copy = items;
        co_return copy;
    }
    QCoro::Task<void> reply(QString id, QString text) override {
        writes << id + ":reply:" + text;
        co_return;
    }
    QCoro::Task<void> deleteFeedback(QString id) override {
        // Only the deletion of feedback can be refused; deleteSuggestion does not look at
        // failDeletes.
        if (failDeletes) throw std::runtime_error("refused");
        writes << id + ":deleted";
        co_return;
    }
    QCoro::Task<std::vector<AdminSuggestion>> listPendingSuggestions() override {
        ++loads;
        std::vector<AdminSuggestion> copy = suggestions;
        co_return copy;
    }
    QCoro::Task<void> approveSuggestion(QString id) override {
        writes << id + ":approved";
        co_return;
    }
    QCoro::Task<void> rejectSuggestion(QString id) override {
        writes << id + ":rejected";
        co_return;
    }
    QCoro::Task<void> deleteSuggestion(QString id) override {
        writes << id + ":deleted";
        co_return;
    }
};

class AdminScreensTest : public ::testing::Test {
protected:
    // Answers from the fixture's fields everything the pages ask of the app around them. The
    // fields are read when a call is made, not when deps() is, so a test can change an answer
    // between two calls on the same page.
    AdminPagesDeps deps() {
        AdminPagesDeps d;
        d.errors = &errors;
        d.feedback = &feedback;
        d.pushPage = [this](std::function<QWidget*()> make) -> QCoro::Task<std::optional<QVariant>> {
            // The new page stays alive in pushed until the next push, so its type can be checked.
            // The push itself ends at once with pushResult, as if the page had been closed with
            // that value.
            pushed.reset(make());
            std::optional<QVariant> result = pushResult;
            co_return result;
        };
        d.closePage = [this](QWidget*, QVariant v) { closedWith << v; };
        d.confirm = [this](QWidget*, QString message, QString title,
                           ConfirmOptions) -> QCoro::Task<std::optional<bool>> {
            asked << title + "|" + message;
            std::optional<bool> answer = confirmAnswer;
            co_return answer;
        };
        d.replySheet = [this](QWidget*, QString, QString) -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> text = replyText;
            co_return text;
        };
        return d;
    }
    // Reads the titles from the row widgets instead of the screen's data, so the test sees what is
    // really displayed.
    static QStringList titlesOf(QWidget* screen) {
        QStringList out;
        for (auto* row : screen->findChildren<ErrorReportRow*>())
            if (auto* t = row->findChild<AppText*>("errorTitle")) out << t->text();
        return out;
    }

    // Pages hold raw pointers to these two services and must be destroyed before them. That holds
    // for pushed, which is declared later, and for pages that are locals of a test.
    FakeErrors errors;
    FakeFeedback feedback;
    std::unique_ptr<QWidget> pushed;
    std::optional<QVariant> pushResult;
    QList<QVariant> closedWith;
    QStringList asked;
    std::optional<bool> confirmAnswer = true;
    // No value means that the reply sheet was cancelled.
    std::optional<QString> replyText;
};

TEST_F(AdminScreensTest, OnlyTheLatestLoadOfTheSelectedStatusIsShown) {
    // Constructing the screen already sends the first request, calls[0]; the two changes of status
    // add calls[1] and calls[2].
    AdminErrorsScreen screen(deps());
    ASSERT_EQ(errors.calls.size(), 1u);
    screen.selectStatus("resolved");
    screen.selectStatus("open");
    screen.selectStatus("open");  // the selected chip: nothing
    ASSERT_EQ(errors.calls.size(), 3u);
    EXPECT_EQ(errors.calls[1]->status, "resolved");
    // Answers arrive in the reverse order of the requests. calls[0] asked for the same status that
    // is selected now, so comparing the status alone would let it through; the screen has to know
    // which load is the latest.
    errors.calls[2]->answer = {groupNamed("fresh")};
    errors.calls[2]->held->answer();
    errors.calls[1]->answer = {groupNamed("resolved-one", "resolved")};
    errors.calls[1]->held->answer();
    errors.calls[0]->answer = {groupNamed("stale")};
    errors.calls[0]->held->answer();
    ASSERT_TRUE(waitUntil([&] { return screen.groups().has_value(); }));
    // The condition never holds, so this only keeps the event loop running until the limit, giving
    // both outdated answers time to arrive and to replace the list if they could.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(titlesOf(&screen), QStringList{"fresh"}) << "the first open answer came last and is dropped";

    // A failed load shows its own text; an empty answer the empty notice.
    screen.selectStatus("ignored");
    errors.calls.back()->held->answer(true);
    ASSERT_TRUE(waitUntil([&] { return screen.listBody()->view() == StatefulListBody::View::error; }));
    // The task runs up to its list request before load() returns, so calls.back() below is already
    // the new request and not the failed one.
    auto reload = screen.load();
    errors.calls.back()->held->answer();
    QCoro::waitFor(std::move(reload));
    EXPECT_EQ(screen.listBody()->view(), StatefulListBody::View::empty);
}

TEST_F(AdminScreensTest, AGroupPageThatChangedSomethingReloadsTheList) {
    AdminErrorsScreen screen(deps());
    errors.calls[0]->answer = {groupNamed("g1")};
    errors.calls[0]->held->answer();
    ASSERT_TRUE(waitUntil([&] { return screen.groups().has_value(); }));
    // Without a result from the page no list request may follow. With true there must be exactly
    // one more, and the test has to answer it before the opening can finish.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        const size_t before = errors.calls.size();
        pushResult = changed ? std::optional<QVariant>(true) : std::nullopt;
        auto opening = screen.openGroup(screen.groups()->front());
        if (changed) {
            ASSERT_TRUE(waitUntil([&] { return errors.calls.size() == before + 1; }));
            errors.calls.back()->answer = {groupNamed("g1")};
            errors.calls.back()->held->answer();
        }
        QCoro::waitFor(std::move(opening));
        EXPECT_EQ(errors.calls.size(), before + (changed ? 1 : 0));
        EXPECT_TRUE(qobject_cast<AdminErrorGroupDetail*>(pushed.get()));
    }
}

TEST_F(AdminScreensTest, TheGroupPageChangesTheStatusOrDeletesAndCloses) {
    {
        // Each block has a page of its own, but writes and closedWith add up across the blocks. An
        // open group offers to be resolved, and one with another status, such as the ignored g2
        // below, offers to be reopened.
        AdminErrorGroupDetail page(groupNamed("g1"), deps());
        EXPECT_TRUE(page.findChild<AppButton*>("markResolved"));
        EXPECT_FALSE(page.findChild<AppButton*>("reopen"));
        QCoro::waitFor(page.changeStatus("resolved"));
        EXPECT_EQ(errors.writes, QStringList{"g1:resolved"});
        ASSERT_EQ(closedWith.size(), 1);
        // The page closes with true, the same result that makes the list reload after openGroup.
        EXPECT_TRUE(closedWith[0].toBool());
    }
    {
        errors.failWrites = true;
        AdminErrorGroupDetail page(groupNamed("g2", "ignored"), deps());
        EXPECT_TRUE(page.findChild<AppButton*>("reopen"));
        QCoro::waitFor(page.changeStatus("open"));
        EXPECT_FALSE(page.busy()) << "a refusal leaves the page usable";
        // Still the one entry from the first block: a refused change must not close the page.
        EXPECT_EQ(closedWith.size(), 1);
    }
    {
        // The first question is answered with no and the second with yes, so there is one deletion
        // and closedWith goes from 1 to 2. failWrites is still set, but the fake's deleteGroup
        // does not look at it.
        AdminErrorGroupDetail page(groupNamed("g3"), deps());
        confirmAnswer = false;
        QCoro::waitFor(page.confirmDelete());
        confirmAnswer = true;
        QCoro::waitFor(page.confirmDelete());
        EXPECT_EQ(errors.writes.last(), "g3:deleted");
        EXPECT_EQ(errors.writes.count("g3:deleted"), 1) << "the cancelled question deleted nothing";
        EXPECT_EQ(closedWith.size(), 2);
    }
}

TEST_F(AdminScreensTest, KindIconsExistAndAnEmptyListShowsABug) {
    // An icon name without its file draws nothing.
    const auto iconsIn = [](QWidget* w) {
        QStringList out;
        if (w)
            for (IconView* i : w->findChildren<IconView*>()) out << i->icon();
        return out;
    };
    // A kind the page does not know, like something_new, must still get an icon and falls back to
    // error_outline.
    const struct {
        const char* kind;
        const char* icon;
    } kinds[] = {{"toolkit", "developer_board"},
                 {"platform", "error_outline"},
                 {"zone", "error_outline"},
                 {"native_crash", "warning"},
                 {"hang", "hourglass_empty"},
                 {"unexpected_exit", "power_settings_new"},
                 {"js", "language"},
                 {"something_new", "error_outline"}};
    for (const auto& k : kinds) {
        AdminErrorGroup g = groupNamed("g");
        g.kind = k.kind;
        ErrorReportRow row(g, {});
        EXPECT_EQ(iconsIn(&row), QStringList{k.icon}) << k.kind;
        EXPECT_TRUE(QFile::exists(uiAssetPath(QStringLiteral("icons/%1.svg").arg(k.icon)))) << k.icon;
    }
    // Not part of the table above, because no kind uses it; the empty list at the end does.
    EXPECT_TRUE(QFile::exists(uiAssetPath(QStringLiteral("icons/bug_report.svg"))));

    AdminErrorsScreen screen(deps());
    // Its answer was never filled, so the list comes back without groups.
    errors.calls[0]->held->answer();
    ASSERT_TRUE(waitUntil([&] { return screen.listBody()->view() == StatefulListBody::View::empty; }));
    EXPECT_EQ(iconsIn(screen.findChild<QWidget*>("listEmpty")), QStringList{"bug_report"});
}

TEST_F(AdminScreensTest, FactLinesOfGroupsAndSamples) {
    // Built with the formatter itself, so this test is about which facts appear and in what order;
    // the date format is checked in DisplayTexts. Local time on both sides keeps the text the same
    // in any time zone.
    const QString at = formatAdminDateTime(Instant::local(2025, 3, 5, 9, 7));
    const struct {
        const char* name;
        std::optional<QString> os, device, version;
        std::optional<qint64> build;
        std::optional<QString> mode;
        QString shown;
    } samples[] = {
        {"release builds say nothing of their mode", QString("Ubuntu 24.04"), std::nullopt, QString("1.4.2"), 57,
         QString("release"), at + " · linux · Ubuntu 24.04 · 1.4.2+57"},
        {"a debug build says so", std::nullopt, std::nullopt, QString("1.4.2"), std::nullopt, QString("debug"),
         at + " · linux · 1.4.2 · debug"},
        {"a device model when known", std::nullopt, QString("ThinkPad X1"), std::nullopt, 57, std::nullopt,
         at + " · linux · ThinkPad X1"},
    };
    // A missing fact leaves no empty place between the dots. In the last sample build 57 is
    // dropped because there is no version to attach it to.
    for (const auto& s : samples) {
        AdminErrorEvent e;
        e.occurredAt = Instant::local(2025, 3, 5, 9, 7);
        e.platform = "linux";
        e.osVersion = s.os;
        e.deviceModel = s.device;
        e.appVersion = s.version;
        e.buildNumber = s.build;
        e.buildMode = s.mode;
        EXPECT_EQ(ErrorSampleCard::factsText(e), s.shown) << s.name;
    }

    // The group page names a version range only when the first version differs from the last.
    const QString noLastSeen = translate("admin.errors_last_seen", {{"time", ""}});
    const struct {
        std::optional<QString> first, last;
        QString range;
    } ranges[] = {{QString("1.2.0"), QString("1.3.0"), "1.2.0 … 1.3.0"},
                  {QString("1.3.0"), QString("1.3.0"), ""},
                  {std::nullopt, QString("1.3.0"), ""}};
    for (const auto& r : ranges) {
        AdminErrorGroup g = groupNamed("g");
        g.firstVersion = r.first;
        g.lastVersion = r.last;
        AdminErrorGroupDetail page(g, deps());
        const auto* facts = page.findChild<AppText*>("groupFacts");
        ASSERT_TRUE(facts);
        // One check for all rows: 1.2.0 and 1.3.0 must give a range, while equal versions or an
        // unknown first one must leave no range mark anywhere in the text.
        EXPECT_EQ(facts->text().contains(" … "), !r.range.isEmpty()) << facts->text().toStdString();
        if (!r.range.isEmpty()) {
            EXPECT_TRUE(facts->text().endsWith(r.range)) << facts->text().toStdString();
        }
        EXPECT_TRUE(facts->text().contains(noLastSeen)) << "an unknown last sighting keeps its label";
    }
}

TEST_F(AdminScreensTest, TheGroupPageIsBusyDuringAChangeAndShowsItsSamplesOrTheirError) {
    // Outlives the page, since it is declared first; the pending change polls it through
    // writeHold.
    Held hold;
    errors.writeHold = &hold;
    AdminErrorEvent sample;
    sample.message = "Drawer motor stalled";
    sample.stack = "qw::Drawer::open()+0x10";
    errors.events = {sample, sample};
    AdminErrorGroupDetail page(groupNamed("g1"), deps());
    // The fake answers without suspending, so the samples are there as soon as the constructor
    // returns and no wait is needed.
    EXPECT_EQ(page.findChildren<ErrorSampleCard*>().size(), 2);

    // Runs as far as the held write and stops there, which keeps the page busy until
    // hold.answer().
    auto change = page.changeStatus("ignored");
    ASSERT_TRUE(page.busy());
    for (const char* action : {"markResolved", "ignore", "groupDelete"}) {
        auto* button = page.findChild<AppButton*>(action);
        ASSERT_TRUE(button) << action;
        EXPECT_FALSE(button->isEnabled()) << action;
    }
    QCoro::waitFor(page.changeStatus("resolved"));  // while busy: nothing sent
    // Returns at once as well, and the empty asked shows that a busy page does not even put the
    // question.
    QCoro::waitFor(page.confirmDelete());
    EXPECT_TRUE(asked.isEmpty());
    hold.answer();
    QCoro::waitFor(std::move(change));
    // Only the first change was sent; the one for resolved, made while the page was busy, was not
    // kept for later either.
    EXPECT_EQ(errors.writes, QStringList{"g1:ignored"});

    errors.failEvents = true;
    AdminErrorGroupDetail failing(groupNamed("g2"), deps());
    const auto* error = failing.findChild<AppText*>("samplesError");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->text().contains("samples unreachable")) << error->text().toStdString();
    EXPECT_TRUE(failing.findChildren<ErrorSampleCard*>().isEmpty());

    // Failed samples do not block the actions: the deletion still asks, and the question is
    // recorded as title, bar and message.
    QCoro::waitFor(failing.confirmDelete());
    EXPECT_EQ(asked,
              QStringList{translate("admin.delete_confirm_title") + "|" + translate("admin.errors_delete_confirm")});
}

TEST_F(AdminScreensTest, DisplayTexts) {
    EXPECT_EQ(formatAdminDateTime(Instant::local(2025, 3, 5, 9, 7)), "05.03.2025 09:07");
    EXPECT_EQ(formatAdminDateTime(std::nullopt), "");
    const struct {
        const char* type;
        const char* kind;
        QString title;
    } titles[] = {
        {"StateError", "toolkit", "StateError"},
        {"Donma", "hang", translate("admin.errors_kind_hang")},
        {"minified:Xy", "js", translate("admin.errors_kind_js")},
        {"", "something_new", "something_new"},
    };
    // A readable error type is the title itself. A hang, a minified name or an empty type falls
    // back to the kind: to its translated label if there is one, otherwise to the raw kind, as
    // with something_new.
    for (const auto& t : titles) {
        AdminErrorGroup g;
        g.errorType = t.type;
        g.kind = t.kind;
        EXPECT_EQ(errorGroupTitle(g), t.title) << t.type;
    }
    EXPECT_EQ(errorKindIcon("something_new"), "error_outline");
    // A path without a label of its own comes back unchanged, so the reviewer still sees which
    // field is meant; a known path must come back as something else.
    EXPECT_EQ(suggestionFieldLabel("key.no_such_field"), "key.no_such_field");
    EXPECT_NE(suggestionFieldLabel("key.chip"), "key.chip");
    // A null value is shown as a dash, a list is joined with commas, and a number becomes plain
    // text.
    EXPECT_EQ(suggestionValueText(Json()), "-");
    EXPECT_EQ(suggestionValueText(Json::array({"eu", "us"})), "eu, us");
    EXPECT_EQ(suggestionValueText(Json(48)), "48");

    AdminErrorGroup g = groupNamed("g");
    g.lastVersion = "1.3.0";
    g.platforms = {"linux"};
    const QString noBuild = ErrorReportRow::factsText(g);
    EXPECT_TRUE(noBuild.contains("1.3.0") && !noBuild.contains("1.3.0+")) << noBuild.toStdString();
    // The build is attached to the version with a plus sign, 1.3.0+41, so it disappears together
    // with the version below.
    g.lastBuild = 41;
    EXPECT_TRUE(ErrorReportRow::factsText(g).contains("1.3.0+41"));
    g.lastVersion.reset();
    EXPECT_FALSE(ErrorReportRow::factsText(g).contains("41")) << "no version, no build";
}

TEST_F(AdminScreensTest, AnswersReloadAndDeletionsDropTheCard) {
    AdminFeedbackItem a;
    a.id = "a";
    a.message = "Printer jams";
    a.senderId = "user-1";
    a.name = "Ann";
    // b keeps the name Ann from the copy and gets an e-mail on top, so its sender line shows that
    // the address wins over the name.
    AdminFeedbackItem b = a;
    b.id = "b";
    b.email = "bob@example.com";
    feedback.items = {a, b};
    AdminFeedbackScreen screen(deps());
    ASSERT_TRUE(waitUntil([&] { return screen.items().has_value(); }));
    EXPECT_EQ(AdminFeedbackCard::senderLine(a), "Ann");
    EXPECT_EQ(AdminFeedbackCard::senderLine(b), "bob@example.com");
    // Taken after the first load, so the checks below count only loads that an action caused.
    const int loads = feedback.loads;

    replyText.reset();  // the sheet cancelled
    // An answer has to pass the sheet and then the question. Each is cancelled once, and neither
    // try may write anything.
    QCoro::waitFor(screen.replyTo(a));
    replyText = "Fixed";
    confirmAnswer = false;  // the question cancelled
    QCoro::waitFor(screen.replyTo(a));
    EXPECT_TRUE(feedback.writes.isEmpty());
    confirmAnswer = true;
    QCoro::waitFor(screen.replyTo(a));
    EXPECT_EQ(feedback.writes, QStringList{"a:reply:Fixed"});
    EXPECT_EQ(feedback.loads, loads + 1) << "an answer loads the list again";
    EXPECT_TRUE(screen.busyIds().isEmpty());

    // The card is taken off the screen's own list, which leaves one item without asking the
    // service again.
    QCoro::waitFor(screen.confirmDelete(b));
    EXPECT_EQ(feedback.loads, loads + 1) << "a deletion does not reload";
    ASSERT_EQ(screen.items()->size(), 1u);
    EXPECT_EQ(screen.findChildren<AdminFeedbackCard*>().size(), 1);

    feedback.failDeletes = true;
    asked.clear();
    QCoro::waitFor(screen.confirmDelete(a));
    EXPECT_EQ(screen.items()->size(), 1u) << "a refused deletion keeps the card";
    // Two entries for one deletion: the question itself and then the error, which is shown through
    // the same confirm call.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].startsWith(translate("common.error"))) << "the error is shown in a sheet";
    EXPECT_TRUE(screen.busyIds().isEmpty());
}

TEST_F(AdminScreensTest, ReviewedSuggestionsLeaveTheList) {
    AdminSuggestion fix;
    fix.id = "s1";
    fix.fieldPath = "key.chip";
    fix.action = "correct";
    fix.oldValue = "ID46";
    fix.suggestedValue = "ID48";
    fix.senderId = "user-1";
    // Copied from fix, so added and photos still carry the old value ID46. If a card shows none,
    // that is due to the sort of suggestion and not to missing data.
    AdminSuggestion added = fix;
    added.id = "s2";
    added.fieldPath = "__new_vehicle__";
    added.action = "new_vehicle";
    AdminSuggestion photos = fix;
    photos.id = "s3";
    photos.fieldPath = "images";
    photos.action = "something_else";
    feedback.suggestions = {fix, added, photos};
    AdminSuggestionsScreen screen(deps());
    ASSERT_TRUE(waitUntil([&] { return screen.items().has_value(); }));
    const auto cards = screen.findChildren<AdminSuggestionCard*>();
    // The cards are addressed by position below, which relies on their being created in the order
    // of the suggestions.
    ASSERT_EQ(cards.size(), 3);
    EXPECT_TRUE(cards[0]->findChild<AppText*>("fieldPath") && cards[0]->findChild<QWidget*>("oldValue"));
    EXPECT_FALSE(cards[1]->findChild<AppText*>("fieldPath")) << "a new vehicle shows no raw path";
    EXPECT_FALSE(cards[1]->findChild<QWidget*>("oldValue"));
    EXPECT_FALSE(cards[2]->findChild<AppText*>("fieldPath")) << "photos show no raw path";
    EXPECT_TRUE(cards[2]->findChild<QWidget*>("oldValue"));
    // An action the card does not know, here something_else, gets the confirm badge.
    EXPECT_EQ(cards[2]->findChild<AppText*>("badgeText")->text(), translate("admin.action_confirm"));

    // confirmAnswer is true by default, so each of the three questions is accepted and its write
    // goes out.
    QCoro::waitFor(screen.confirmApprove("s1"));
    QCoro::waitFor(screen.confirmReject("s2"));
    QCoro::waitFor(screen.confirmDelete("s3"));
    EXPECT_EQ(feedback.writes, (QStringList{"s1:approved", "s2:rejected", "s3:deleted"}));
    EXPECT_TRUE(screen.items()->empty());
    // Still only the first load: each reviewed suggestion was taken off the list on the screen,
    // and once the last one had gone the body switched to its empty view.
    EXPECT_EQ(feedback.loads, 1) << "no reload";
    EXPECT_EQ(screen.listBody()->view(), StatefulListBody::View::empty);
}

}  // namespace
}  // namespace qw
