#pragma once
// Readable failure messages for Qt texts in GoogleTest output (found by
// argument-dependent lookup, so in the global namespace like QString).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.left(200).toStdString() << (s.size() > 200 ? "...\"" : "\"");
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < l.size(); ++i) {
        if (i) *os << ", ";
        PrintTo(l[i], os);
    }
    *os << '}';
}
// Bytes as C-escaped text: raw HTTP shows its line breaks.
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << '"';
    for (const char c : b.left(200)) {
        if (c == '\r')
            *os << "\\r";
        else if (c == '\n')
            *os << "\\n";
        else if (c >= 0x20 && c < 0x7f)
            *os << c;
        else
            *os << "\\x"
                << "0123456789abcdef"[(c >> 4) & 0xf] << "0123456789abcdef"[c & 0xf];
    }
    *os << (b.size() > 200 ? "...\"" : "\"");
}
inline void PrintTo(const QList<QByteArray>& l, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < l.size(); ++i) {
        if (i) *os << ", ";
        PrintTo(l[i], os);
    }
    *os << '}';
}
