#pragma once
// The TV repository over the in-process stand-in: a signed-in owner, raw rows
// written as the backend holds them, objects in "tv-images", and the lists a
// live stream delivered.
#include "devbackend/dev_tv.h"
#include "features/tv/tv_repo.h"
#include "features_fixture.h"
#include "support/await_task.h"
#include "support/wait_until.h"

#include <QUrl>
#include <memory>

namespace qw::test {

// Every list a stream delivered, in order; the stream ends with the collector.
template <class T> struct Lists {
    explicit Lists(ListStream<T> s) : stream(std::move(s)) {
        stream.listen([this](const std::vector<T>& rows) { lists.push_back(rows); },
                      [this](std::exception_ptr e) { error = e; });
    }
    const std::vector<T>& last() const { return lists.back(); }
    ListStream<T> stream;
    std::vector<std::vector<T>> lists;
    std::exception_ptr error;
};

class TvTest : public FeaturesTest {
protected:
    void SetUp() override {
        FeaturesTest::SetUp();
        userId = signIn();
        repo = std::make_unique<TvRepo>(deps());
    }

    // A row as the backend stores it, owned by the signed-in user unless it says otherwise.
    void putRow(const QString& table, Json row) {
        if (!row.contains("user_id")) row["user_id"] = userId.toStdString();
        server->store().insert(table, dev::Caller{QStringLiteral("service_role"), QString()}, Json::array({row}));
    }
    std::vector<Json> rows(const QString& table, const QString& column = {}, const QString& value = {}) {
        std::vector<dev::Condition> where;
        if (!column.isEmpty()) {
            dev::Condition c;
            c.column = column;
            c.op = QStringLiteral("eq");
            c.value = value;
            where.push_back(c);
        }
        return server->store().select(table, dev::Caller{QStringLiteral("service_role"), QString()}, where);
    }
    QString display(const QString& id, const QString& name = QStringLiteral("Front window")) {
        putRow("tv_displays", Json{{"id", id.toStdString()}, {"name", name.toStdString()}, {"code", "AB12CD"}});
        return id;
    }
    QString slide(const QString& id, const QString& displayId, qint64 order, std::optional<QString> image = {}) {
        Json row{{"id", id.toStdString()},  {"display_id", displayId.toStdString()},
                 {"slide_type", "product"}, {"title", id.toStdString()},
                 {"sort_order", order},     {"is_active", true}};
        if (image) row["image_url"] = image->toStdString();
        putRow("tv_slides", row);
        return id;
    }

    // Stores an object under `path` in "tv-images" and gives its public URL.
    QString image(const QString& path) {
        await(client->upload(QStringLiteral("tv-images"), path, QByteArray("png-bytes")));
        return client->publicUrl(QStringLiteral("tv-images"), path);
    }
    bool imageExists(const QString& path) {
        try {
            await(client->download(QStringLiteral("tv-images"), path));
            return true;
        } catch (...) {
            return false;
        }
    }
    QString mine(const QString& name) const { return userId + QLatin1Char('/') + name; }

    QString userId;
    std::unique_ptr<TvRepo> repo;
};

}  // namespace qw::test
