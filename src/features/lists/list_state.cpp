/*
 * Keeps a registry of living list states, which they join and leave by constructor and destructor,
 * so that resetAll() reaches each one.
 */
#include "features/lists/list_state.h"

#include <QList>

namespace qw {

namespace {
QList<ListStateBase*>& liveStates() {
    static QList<ListStateBase*> states;
    return states;
}
}  // namespace

ListStateBase::ListStateBase() { liveStates().push_back(this); }

ListStateBase::~ListStateBase() { liveStates().removeOne(this); }

void ListStateBase::resetAll() {
    // A copy, because reset() can emit changed() and a slot may create a state, altering the
    // registry during the loop.
    const QList<ListStateBase*> states = liveStates();
    for (ListStateBase* s : states) s->reset();
}

}  // namespace qw
