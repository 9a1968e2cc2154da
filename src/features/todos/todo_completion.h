#pragma once
// The handshake between a todo's done action and its row: the action names the todo whose
// done animation should play and waits until that row has finished it, at most 1.2 s.
#include "ui/lists/animated_row_reveal.h"

#include <QCoroTask>
#include <QString>

namespace qw {

// The todo whose done animation is to play now (its id, or an invalid value for none), with
// the one pending completion that the playing row finishes. One per process.
PulseSignal& completingTodoId();

// Releases an earlier waiter, plays the animation on the row of this todo and returns when
// the row has finished it, or after 1.2 s, whichever comes first. Never fails.
QCoro::Task<void> completeRowAnimation(QString todoId);

}  // namespace qw
