#pragma once
// A value built from some tables, kept until the database reports a write to one of them.
// Readers take the revision before they start reading and store with it, so a write that
// lands while they read leaves nothing kept.
#include "data/app_database.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace qw {

template <typename T> class TableWriteCache {
public:
    explicit TableWriteCache(QSet<QString> tables) : state_(std::make_shared<State>()) {
        state_->tables = std::move(tables);
    }
    ~TableWriteCache() { QObject::disconnect(state_->watch); }
    TableWriteCache(const TableWriteCache&) = delete;
    TableWriteCache& operator=(const TableWriteCache&) = delete;

    // The count of the database's writes to the watched tables seen so far (from the first
    // call on, per database).
    quint64 revision(AppDatabase& db) {
        watch(db);
        return state_->revision;
    }

    std::optional<T> find(AppDatabase& db, const QString& key) {
        watch(db);
        if (!state_->value || state_->key != key || state_->builtAt != state_->revision) return std::nullopt;
        return *state_->value;
    }

    // Kept only while no write came after the revision the build started at.
    void store(AppDatabase& db, const QString& key, quint64 builtAt, T value) {
        watch(db);
        ++state_->builds;
        if (builtAt != state_->revision) return;
        state_->key = key;
        state_->builtAt = builtAt;
        state_->value = std::move(value);
    }

    void clear() {
        state_->value.reset();
        state_->key.clear();
    }

    int builds() const { return state_->builds; }

private:
    struct State {
        QSet<QString> tables;
        QPointer<AppDatabase> db;
        QMetaObject::Connection watch;
        quint64 revision = 0;
        QString key;
        quint64 builtAt = 0;
        std::optional<T> value;
        int builds = 0;
    };

    void watch(AppDatabase& db) {
        // A database replaced (even at the same address) starts again from nothing.
        if (state_->db == &db) return;
        QObject::disconnect(state_->watch);
        state_->db = &db;
        clear();
        ++state_->revision;
        std::weak_ptr<State> weak = state_;
        state_->watch = QObject::connect(&db, &AppDatabase::tablesUpdated, &db, [weak](const QSet<QString>& tables) {
            const auto s = weak.lock();
            if (s && tables.intersects(s->tables)) ++s->revision;
        });
    }

    std::shared_ptr<State> state_;
};

}  // namespace qw
