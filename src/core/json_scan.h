#pragma once
// Reading JSON text as a stream of parts instead of a tree, for columns read
// on every row of a list where only a few fields are wanted. The syntax rules
// are those of Json::parse: text that it refuses is refused here too.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <limits>

#include "core/json.h"

namespace qw {

// One scalar of the text. A text is only valid during the call that hands it over.
struct JsonScalar {
    enum Kind { null, flag, whole, bigWhole, real, text };
    Kind kind = null;
    bool on = false;      // flag
    qint64 i = 0;         // whole: every integer that fits 64 signed bits
    std::uint64_t u = 0;  // bigWhole: from 2^63 up to 2^64 - 1
    double d = 0;         // real: with a fraction or exponent, or an integer beyond 64 bits
    QStringView s = {};   // text

    static JsonScalar ofNull() { return {}; }
    static JsonScalar ofFlag(bool v) {
        JsonScalar x{flag};
        x.on = v;
        return x;
    }
    static JsonScalar ofWhole(qint64 v) {
        JsonScalar x{whole};
        x.i = v;
        return x;
    }
    // A non-negative integer: whole while it fits 64 signed bits.
    static JsonScalar ofUnsigned(std::uint64_t v) {
        if (v <= std::uint64_t(std::numeric_limits<qint64>::max())) return ofWhole(qint64(v));
        JsonScalar x{bigWhole};
        x.u = v;
        return x;
    }
    static JsonScalar ofReal(double v) {
        JsonScalar x{real};
        x.d = v;
        return x;
    }
    static JsonScalar ofText(QStringView v) {
        JsonScalar x{text};
        x.s = v;
        return x;
    }

    bool isNumber() const { return kind == whole || kind == bigWhole || kind == real; }
    double number() const { return kind == whole ? double(i) : kind == bigWhole ? double(u) : d; }
    // The value as the library's tree holds it (for the text form of a non-text scalar).
    Json toJson() const;
};

// Receives the parts of a text in order; returning false stops the pass.
class JsonEventSink {
public:
    virtual ~JsonEventSink() = default;
    virtual bool scalar(const JsonScalar& value) = 0;
    virtual bool start(bool object) = 0;  // a map (object) or a list begins
    virtual bool key(QStringView key) = 0;
    virtual bool end() = 0;  // the innermost map or list ends
};

enum class JsonScan {
    complete,   // the text is JSON and the sink took all of it
    stopped,    // the text is not JSON, or the sink stopped
    undecided,  // a case the quick scan leaves to the library (the sink saw part of the text)
};

// The quick scan over the UTF-16 text.
JsonScan scanJsonQuickly(const QString& text, JsonEventSink& sink);
// The same through the library's own event parser on the UTF-8 text; never undecided.
JsonScan scanJsonWithLibrary(const QString& text, JsonEventSink& sink);

// True when the text is JSON and the sink took all of it. When the quick scan
// cannot vouch for its answer, the library reads the text again into a fresh sink.
template <class Sink> bool readJsonText(const QString& text, Sink& sink) {
    const JsonScan quick = scanJsonQuickly(text, sink);
    if (quick != JsonScan::undecided) return quick == JsonScan::complete;
    sink = Sink{};
    return scanJsonWithLibrary(text, sink) == JsonScan::complete;
}

}  // namespace qw
