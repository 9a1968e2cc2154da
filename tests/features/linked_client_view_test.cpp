#include "features_fixture.h"

#include "features/clients/linked_client_view.h"

namespace qw::test {
namespace {

class LinkedClientViewTest : public FeaturesTest {
protected:
    // Lets the change notifications through; record streams have no quiet period.
    void settle() {
        drainEvents();
        timers_.advance(0);
    }
    // What the builder was last given: the client's name (or "-") and whether loaded.
    struct Built {
        QString name;
        bool loaded = false;
    };
    LinkedClientView::Builder recorder() {
        return [this](const std::optional<Client>& client, bool loaded) {
            built.push_back({client ? client->name : QStringLiteral("-"), loaded});
            return new QWidget;
        };
    }
    std::vector<Built> built;
};

TEST_F(LinkedClientViewTest, FollowsTheClientAndResubscribesForANewId) {
    const QString me = signIn();
    insert("clients", {{"id", "c1"}, {"user_id", me}, {"name", "Ann Baker"}});
    insert("clients", {{"id", "c2"}, {"user_id", me}, {"name", "Ravi Patel"}});
    LinkedClientView view(QStringLiteral("c1"), recorder(), nullptr, ClientRepo(deps()));
    ASSERT_FALSE(built.empty());
    EXPECT_FALSE(view.loaded()) << "nothing is known before the first value";
    EXPECT_FALSE(built.back().loaded);
    ASSERT_TRUE(waitUntil([&] { return view.loaded(); }));
    ASSERT_TRUE(view.client());
    EXPECT_EQ(built.back().name, QStringLiteral("Ann Baker"));

    // A rename on another device shows; a delete there leaves it loaded with no client.
    db().executeBlocking(QStringLiteral("UPDATE clients SET name = 'Ann Baker-Cole' WHERE id = 'c1'"));
    settle();
    ASSERT_TRUE(waitUntil([&] { return view.client() && view.client()->name == QStringLiteral("Ann Baker-Cole"); }));
    db().executeBlocking(QStringLiteral("UPDATE clients SET deleted_at = '2024-07-01T00:00:00.000Z' WHERE id = 'c1'"));
    settle();
    ASSERT_TRUE(waitUntil([&] { return !view.client(); }));
    EXPECT_TRUE(view.loaded());
    EXPECT_EQ(built.back().name, QStringLiteral("-"));

    // The same id changes nothing; another id is not loaded until its first value.
    const size_t builds = built.size();
    view.setClientId(QStringLiteral("c1"));
    EXPECT_EQ(built.size(), builds);
    view.setClientId(QStringLiteral("c2"));
    EXPECT_FALSE(view.loaded());
    EXPECT_FALSE(built.back().loaded);
    ASSERT_TRUE(waitUntil([&] { return view.loaded(); }));
    EXPECT_EQ(built.back().name, QStringLiteral("Ravi Patel"));
    // The first client's row no longer reaches the view (a write to the table may make the new
    // watch answer again, with the same client).
    const size_t afterSwitch = built.size();
    db().executeBlocking(QStringLiteral("UPDATE clients SET deleted_at = NULL, name = 'Back' WHERE id = 'c1'"));
    settle();
    waitUntil([&] { return built.size() > afterSwitch; }, 300);
    for (size_t i = afterSwitch; i < built.size(); ++i) EXPECT_EQ(built[i].name, QStringLiteral("Ravi Patel"));
    EXPECT_EQ(view.client()->name, QStringLiteral("Ravi Patel"));
}

}  // namespace
}  // namespace qw::test
