#pragma once
// A live list of backend rows: the whole list is read when listened to, again
// after each row change that realtime reports for the table and filter, and
// after every (re)join of the channel, so a change made while the socket was
// down is not missed. Reads run one at a time under supabaseCall's time-out;
// changes that come during a read give one more read after it.
//
// A failed read or a channel error ends the stream with that error.
#include "backend/backend_client.h"
#include "data/queries/list_stream.h"

#include <QString>
#include <functional>

namespace qw {

struct RemoteLiveQuery {
    BackendClient* client = nullptr;
    QString table;
    // The realtime filter, such as "user_id=eq.<id>"; empty = every visible row.
    QString filter;
    // One read of the whole list (a JSON array of rows); it may run twice after a token refresh.
    std::function<QCoro::Task<Json>()> read;
    // Puts each list in the order it is delivered in; unset keeps the backend's order.
    std::function<void(std::vector<Json>&)> arrange;
};

ListStream<Json> remoteLiveList(RemoteLiveQuery query);

}  // namespace qw
