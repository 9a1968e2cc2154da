#pragma once
// A module list body over its list state's query: the module's tiles, a tap on one opening its
// record and a long press asking to delete it; every change of the state that makes a new query
// shows that query's member.
#include "core/async.h"
#include "features/lists/module_list_body.h"
#include "features/lists/module_lists.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

class StuckRecordsProvider;

// The row a list's count card goes in, `top` above it; laid out before the folding box measures it.
QWidget* listCountHeader(int top);

template <class T, class Query, class Values, class Repo> class RecordListBody : public ModuleListBody<T> {
public:
    struct Deps {
        Repo repo = Repo::instance();
        ListState<Values>* state = nullptr;  // the process-wide one when unset
        // The process-wide one when unset.
        ListProvider<Query, T>* provider = nullptr;
        // Nothing when unset.
        std::function<void(const QString& id)> openDetail;
        // The shared delete sheet when unset.
        std::function<QCoro::Task<bool>(QWidget* context, DeleteConfirmation confirmation)> confirmDelete;
        // The process-wide stuck records when unset.
        StuckRecordsProvider* stuck = nullptr;
    };

    Query query() const { return query_; }
    // The long press: asks, then deletes through the list's delete action.
    virtual QCoro::Task<void> requestDelete(T record) = 0;

protected:
    // A record's tile with what its tap and its long press do.
    using TileOf = std::function<QWidget*(const T& record, std::function<void()> open, std::function<void()> remove)>;

    // `tag` names the detached deletes.
    RecordListBody(const ListBodyConfig& config, QWidget* header, Deps deps, TileOf tile, QString tag, QWidget* parent)
        : ModuleListBody<T>(
              config, header, [](const T& v) { return v.id; },
              [this, tile = std::move(tile), tag = std::move(tag)](const T& v, int) -> QWidget* {
                  QPointer<RecordListBody> self(this);
                  const QString id = v.id;
                  return tile(
                      v,
                      [self, id] {
                          if (self && self->deps_.openDetail) self->deps_.openDetail(id);
                      },
                      [self, v, tag] {
                          if (self) detach(self->requestDelete(v), self, tag);
                      });
              },
              parent),
          deps_(std::move(deps)) {}

    // Follows the state from here on, and once now; `sameContent` tells an unchanged record.
    void startFollowing(typename ModuleListBody<T>::View::SameContent sameContent, std::function<void()> follow) {
        if (deps_.stuck) this->view()->setStuckRecordsProvider(deps_.stuck);
        this->view()->setCreatedAtOf([](const T& v) { return std::optional<Instant>(v.createdAt); });
        this->view()->setSameContent(std::move(sameContent));
        QObject::connect(&state(), &ListStateBase::changed, this, follow);
        follow();
    }

    // Whether `next` differs from the query shown (always the first time); it becomes the query.
    bool takeQuery(const Query& next) {
        if (followed_ && next == query_) return false;
        followed_ = true;
        query_ = next;
        return true;
    }

    // Shows the current query's member from the deps' provider, else the process-wide one; the
    // key's parts tell one query's list from another's.
    void showQuery(ListProvider<Query, T>& (*processWide)(), const QStringList& keyParts, ListEmptySpec empty) {
        ListProvider<Query, T>& provider = deps_.provider ? *deps_.provider : processWide();
        this->show(provider.watch(query_), QVariant::fromValue(keyParts.join(QLatin1Char('\n'))), std::move(empty));
    }

    // Asks before a delete: true once confirmed while the list is still there.
    QCoro::Task<bool> confirmed(DeleteConfirmation confirmation) {
        const LifeGuard alive(this);
        QCoro::Task<bool> ask =
            deps_.confirmDelete ? deps_.confirmDelete(this, confirmation) : askDeleteConfirmation(this, confirmation);
        const bool yes = co_await std::move(ask);
        co_return alive&& yes;
    }

    ListState<Values>& state() const { return deps_.state ? *deps_.state : ListState<Values>::instance(); }

    Deps deps_;

private:
    Query query_;
    bool followed_ = false;
};

}  // namespace qw
