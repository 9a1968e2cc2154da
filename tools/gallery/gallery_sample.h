#pragma once
// A signed-in user (no server is ever asked) and a database in a temporary folder, for shots of
// pieces that read the local tables.
#include "backend/backend_client.h"
#include "data/app_database.h"
#include "features/records/feature_repo.h"

#include <QObject>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace qw::gallery {

class SampleDatabase {
public:
    // `fill` writes the sample rows on the database worker before the constructor returns.
    explicit SampleDatabase(const std::function<void(SqlConnection&)>& fill);
    FeatureRepo::Deps deps() const;
    static QString userId() { return QStringLiteral("gallery-user"); }
    // The time now and `days` from now, in the tables' UTC format.
    static QString utc(int days = 0);

private:
    QTemporaryDir dir_;
    std::unique_ptr<AppDatabase> db_;
    // Never deleted: most pages keep their sample in a static, and a client torn down at the
    // program's exit may run after the statics its teardown uses are gone.
    BackendClient* client_ = nullptr;
};

// A sample database kept by the page it is read on: given to the page after the pieces that
// read it, it is deleted after them.
class SampleHolder : public QObject {
public:
    explicit SampleHolder(const std::function<void(SqlConnection&)>& fill) : data(fill) {}
    SampleDatabase data;
};

// Lets the live pieces load from the worker and grow in.
void settleFor(int ms);

}  // namespace qw::gallery
