#pragma once
// The vault's tests: the stand-in and the engine of SyncFixture with this device's
// vault key, a repository over the fixture's database, and for screens a window with
// an overlay layer and a driven animation clock.
#include "backend/network_errors.h"
#include "features/vault/vault_repo.h"
#include "platform/local_attachment_cache.h"
#include "support/qt_printers.h"
#include "support/refusing_attachment_cache.h"
#include "sync/encrypt_service.h"
#include "sync/sync_fixture.h"
#include "ui/ui_test_support.h"

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>

namespace qw::synctest {

// A text value of a map; empty when absent or not a text.
inline QString textAt(const Json& map, const char* key) {
    return map.is_object() && map.contains(key) && map[key].is_string()
               ? QString::fromStdString(map[key].get<std::string>())
               : QString();
}

// The process has one key holder; a test of two devices switches it per device.
inline void useVaultKey(char fill) { EncryptService::instance().setKey(QByteArray(EncryptService::kKeyBytes, fill)); }

// `plain` sealed under the key of 'elsewhere' in a form the key of 'here' cannot open:
// CBC without a tag lets about one wrong key in 256 end on valid padding.
inline QString sealedElsewhere(const QString& plain, char elsewhere, char here) {
    EncryptService there, mine;
    there.setKey(QByteArray(EncryptService::kKeyBytes, elsewhere));
    mine.setKey(QByteArray(EncryptService::kKeyBytes, here));
    for (;;) {
        const QString sealed = *there.encrypt(plain);
        if (!mine.decrypt(sealed)) return sealed;
    }
}

class VaultFixture : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        EncryptService::resetInstance();
        useKey('k');
    }
    void TearDown() override {
        EncryptService::resetInstance();
        SyncFixture::TearDown();
    }
    static void useKey(char fill) { useVaultKey(fill); }

    VaultRepo repoFor(BackendClient* backend, std::function<QString(const QString&)> translate = {}) {
        FeatureRepo::Deps d;
        d.client = backend;
        d.database = db.get();
        d.translate = std::move(translate);
        VaultRepo r(d);
        r.setSyncEngine(&engine());
        return r;
    }
    QString cell(const QString& sql, const SqlParams& params = {}) {
        const SqlResult r = query(sql, params);
        return r.isEmpty() ? QStringLiteral("<none>") : r.at(0, 0).toText();
    }
};

class VaultScreenFixture : public VaultFixture {
protected:
    void SetUp() override {
        VaultFixture::SetUp();
        ThemeService::resetInstance();
        clock = std::make_unique<test::AnimClock>();
        window = std::make_unique<QWidget>();
        window->resize(1300, 900);
        new QVBoxLayout(window.get());
        OverlayHost::setRoot(OverlayHost::install(window.get()));
        // The entry page primes local copies of its attachments in the background.
        attachments = std::make_unique<test::RefusingAttachmentCache>();
        ASSERT_TRUE(attachments->valid());
        window->show();
    }
    void TearDown() override {
        window.reset();
        test::AnimClock::flushDeletes();
        clock.reset();
        attachments.reset();
        VaultFixture::TearDown();
    }
    void settle(int frames = 4) {
        for (int i = 0; i < frames; ++i) {
            pumpEvents(2);
            clock->advance(16);
        }
    }

    std::unique_ptr<test::RefusingAttachmentCache> attachments;
    std::unique_ptr<test::AnimClock> clock;
    std::unique_ptr<QWidget> window;
};

}  // namespace qw::synctest
