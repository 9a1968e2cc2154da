#pragma once
// A receipt printer on a loopback port: it records every byte it receives, splits the stream
// into ESC/POS commands, answers paper status queries as scripted and turns the received
// raster bands back into an image.
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>

#include "support/unused_port.h"

namespace qw::testing {

class EscPosSink : public QObject {
public:
    // One scripted answer to a paper status query: the chunks sent one after another
    // (a few milliseconds apart); no chunks = no answer.
    using Reply = QList<QByteArray>;

    EscPosSink() {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                ++connections_;
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { take(s, s->readAll()); });
            }
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }

    bool listening() const { return server_.isListening(); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
    // Answers for the coming status queries (paper or printer), in order; once used up, queries go
    // unanswered.
    void script(std::deque<Reply> replies) { replies_ = std::move(replies); }

    QByteArray received() const { return received_; }
    int connections() const { return connections_; }
    // The commands in arrival order, by name: "status", "init", "align", "band", "feed", "cut",
    // "kick", or "?" for a byte that starts no known command.
    QStringList kinds() const {
        QStringList out;
        for (const auto& c : commands_) out << c.first;
        return out;
    }
    QList<QByteArray> commands(const QString& kind) const {
        QList<QByteArray> out;
        for (const auto& c : commands_)
            if (c.first == kind) out << c.second;
        return out;
    }
    // The received bands stacked as the printer would print them (white paper, black dots).
    QImage printedImage() const {
        int bytesPerRow = 0, rows = 0;
        for (const QByteArray& b : commands(QStringLiteral("band"))) {
            bytesPerRow = std::max(bytesPerRow, int(uchar(b[4]) | uchar(b[5]) << 8));
            rows += int(uchar(b[6]) | uchar(b[7]) << 8);
        }
        QImage image(bytesPerRow * 8, rows, QImage::Format_Grayscale8);
        image.fill(255);
        int y0 = 0;
        for (const QByteArray& b : commands(QStringLiteral("band"))) {
            const int x = uchar(b[4]) | uchar(b[5]) << 8, y = uchar(b[6]) | uchar(b[7]) << 8;
            for (int r = 0; r < y; ++r)
                for (int i = 0; i < x * 8; ++i)
                    if (uchar(b[8 + r * x + i / 8]) & (0x80 >> (i % 8))) image.scanLine(y0 + r)[i] = 0;
            y0 += y;
        }
        return image;
    }

private:
    void take(QTcpSocket* s, const QByteArray& bytes) {
        received_ += bytes;
        pending_ += bytes;
        while (!pending_.isEmpty()) {
            const int n = commandLength();
            if (n == 0) return;  // wait for the rest
            const QByteArray cmd = pending_.left(n);
            pending_.remove(0, n);
            const QString kind = kindOf(cmd);
            commands_.append({kind, cmd});
            if (kind == QStringLiteral("status")) answer(s);
        }
    }

    // Bytes of the command at the start of pending_, 0 when incomplete.
    int commandLength() const {
        const QByteArray& p = pending_;
        auto need = [&](int n) { return p.size() >= n ? n : 0; };
        const uchar a = uchar(p[0]);
        if (p.size() < 2) return a == 0x1B || a == 0x1D || a == 0x10 ? 0 : 1;
        const uchar b = uchar(p[1]);
        if (a == 0x1B && b == 0x40) return 2;
        if (a == 0x1B && (b == 0x61 || b == 0x64)) return need(3);
        if (a == 0x1B && b == 0x70) return need(5);
        if (a == 0x10 && b == 0x04) return need(3);
        if (a == 0x1D && b == 0x56) return need(4);
        if (a == 0x1D && b == 0x76) {
            if (p.size() < 8) return 0;
            const int x = uchar(p[4]) | uchar(p[5]) << 8, y = uchar(p[6]) | uchar(p[7]) << 8;
            return need(8 + x * y);
        }
        return 1;
    }

    static QString kindOf(const QByteArray& c) {
        const uchar a = uchar(c[0]), b = c.size() > 1 ? uchar(c[1]) : 0;
        if (a == 0x10 && b == 0x04) return QStringLiteral("status");
        if (a == 0x1B && b == 0x40) return QStringLiteral("init");
        if (a == 0x1B && b == 0x61) return QStringLiteral("align");
        if (a == 0x1B && b == 0x64) return QStringLiteral("feed");
        if (a == 0x1B && b == 0x70) return QStringLiteral("kick");
        if (a == 0x1D && b == 0x56) return QStringLiteral("cut");
        if (a == 0x1D && b == 0x76) return QStringLiteral("band");
        return QStringLiteral("?");
    }

    void answer(QTcpSocket* s) {
        if (replies_.empty()) return;
        const Reply reply = replies_.front();
        replies_.pop_front();
        int delay = 0;
        for (const QByteArray& chunk : reply) {
            QTimer::singleShot(delay, s, [s, chunk] {
                s->write(chunk);
                s->flush();
            });
            delay += 15;
        }
    }

    QTcpServer server_;
    QByteArray received_;
    QByteArray pending_;
    QList<QPair<QString, QByteArray>> commands_;
    std::deque<Reply> replies_;
    int connections_ = 0;
};

}  // namespace qw::testing
