#pragma once
// The vehicle screens offscreen over the real tables and the in-process stand-in: a window with
// its overlay layer, the animation clock moved by hand, and the vehicle repository of this
// database and client.
#include "features/vehicles/vehicle_repo.h"
#include "platform/file_picker.h"
#include "sync/sync_fixture.h"
#include "ui/theme_service.h"
#include "ui/ui_test_support.h"

#include "ui/app_router.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qw::test {

class VehicleUiTest : public synctest::SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        ThemeService::resetInstance();
        clock = std::make_unique<AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(1300, 1000);
        layout = new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        window->show();
    }
    void TearDown() override {
        FilePicker::setInstance(nullptr);
        router.reset();
        window.reset();
        AnimClock::flushDeletes();
        clock.reset();
        SyncFixture::TearDown();
    }
    FeatureRepo::Deps repoDeps() {
        FeatureRepo::Deps d;
        d.client = client.get();
        d.database = db.get();
        return d;
    }
    VehicleRepo repo() {
        VehicleRepo r(repoDeps());
        r.setSyncEngine(&engine());
        return r;
    }
    // A vehicle row of the signed-in user (Ford Focus), with further columns.
    void addVehicle(const QString& id, const QString& columns = {}, const SqlParams& values = {}) {
        SqlParams params{id, userId};
        QString marks;
        for (const SqlValue& v : values) {
            params.push_back(v);
            marks += QStringLiteral(", ?");
        }
        exec(QStringLiteral("INSERT INTO vehicles (id, user_id, make, model, updated_at") + columns +
                 QStringLiteral(") VALUES (?, ?, 'Ford', 'Focus', '2026-01-01T00:00:00Z'") + marks +
                 QStringLiteral(")"),
             params);
    }
    // A page stack in the window with a router whose first page is a plain "home".
    void withRouter() {
        stack = new QStackedWidget(window.get());
        layout->addWidget(stack);
        router = std::make_unique<AppRouter>(stack);
        router->addRoute(QStringLiteral("/"), [](const RouteMatch&) { return new QLabel(QStringLiteral("home")); });
        router->go(QStringLiteral("/"));
    }
    // Events and animation frames for `frames` frames.
    void settle(int frames = 4) {
        for (int i = 0; i < frames; ++i) {
            synctest::pumpEvents(2);
            clock->advance(16);
        }
    }

    std::unique_ptr<AnimClock> clock;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    QStackedWidget* stack = nullptr;
    std::unique_ptr<AppRouter> router;
};

}  // namespace qw::test
