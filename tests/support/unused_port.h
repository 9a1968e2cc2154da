#pragma once
// Loopback ports that nothing listens on, so a connection to them is refused at once.
#include <QHostAddress>
#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace qw::test {

// Free a moment ago: another process may take it meanwhile.
inline quint16 unusedLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Refuses every connection while this object lives: the port is bound but never listened on,
// so no other test running at the same time can take it (a freed port can be).
class RefusingLoopbackPort {
public:
    RefusingLoopbackPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no loopback port to hold");
        port_ = ntohs(address.sin_port);
    }
    ~RefusingLoopbackPort() { ::close(fd_); }
    RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
    RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;

    quint16 port() const { return port_; }

private:
    int fd_;
    quint16 port_ = 0;
};

}  // namespace qw::test
