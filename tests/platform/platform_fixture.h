#pragma once
// The stand-in backend plus helpers to publish app_config rows and files.
#include "backend/backend_fixture.h"
#include "core/log.h"

#include <QCoroTimer>

namespace qw::testing {

class PlatformFixture : public BackendFixture {
public:
    void SetUp() override {
        BackendFixture::SetUp();
        qw::log::setSink([this](const QString& l) { logLines << l; });
    }
    void TearDown() override {
        qw::log::setSink({});
        BackendFixture::TearDown();
    }

    void setConfig(const QString& key, const QString& value) {
        server->store().insert(QStringLiteral("app_config"), dev::Caller{QStringLiteral("service_role"), {}},
                               Json{{"key", key.toStdString()}, {"value", value.toStdString()}}, true);
    }
    // Stores a file in a public bucket; returns its plain-http address on the stand-in.
    QString publishFile(const QString& path, const QByteArray& bytes) {
        BackendClient svc(BackendConfig{server->url(), server->serviceKey()}, std::make_shared<MemorySessionStore>());
        svc.setAutoRefresh(false);
        UploadOptions o;
        o.upsert = true;
        run(svc.upload(QStringLiteral("job-files"), path, bytes, o));
        return server->url() + QStringLiteral("/storage/v1/object/public/job-files/") + path;
    }
    bool logged(const QString& part) const {
        for (const QString& l : logLines)
            if (l.contains(part)) return true;
        return false;
    }
    // Lets queued work (timers of 0 ms, replies) run for a while.
    void spin(int ms) { QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(ms))); }

    QStringList logLines;
};

}  // namespace qw::testing
