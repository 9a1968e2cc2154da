#pragma once
// A plain GET with a time-out, for file downloads that must not carry our
// backend headers. Network failures throw; HTTP statuses are returned.
#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>

namespace qw {

struct HttpGetResult {
    int status = 0;
    QByteArray body;
};

using HttpGetter = std::function<QCoro::Task<HttpGetResult>(QString url, std::chrono::milliseconds timeout)>;

// The shared default: one QNetworkAccessManager of the UI thread.
QCoro::Task<HttpGetResult> plainHttpGet(QString url, std::chrono::milliseconds timeout);

}  // namespace qw
