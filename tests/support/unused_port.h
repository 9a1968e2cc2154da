#pragma once
// A loopback port that nothing listens on: it was free a moment ago, so a connection to it is
// refused at once.
#include <QHostAddress>
#include <QTcpServer>

namespace qw::test {

inline quint16 unusedLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace qw::test
