/*
 * Walks a JSON text and reports it to a JsonEventSink as start, key, scalar and end events,
 * without building a tree. One walker reads the UTF-16 text in place; the other converts it to
 * UTF-8 and lets the nlohmann parser drive the same sink. The quick walker answers undecided where
 * it leaves the outcome to the library. By then the sink has received the events before that
 * point, so a second scan into the same sink would repeat them. A sink that returns false ends
 * either walk as stopped.
 */
#include "core/json_scan.h"

#include <charconv>
#include <limits>
#include <string_view>
#include <vector>

namespace qw {

// Signed, unsigned and real numbers each keep their own JSON kind, so 2 and 2.0 stay distinct. A
// text is copied into UTF-8, so the result no longer depends on the characters the scalar views.
Json JsonScalar::toJson() const {
    switch (kind) {
    case null: return Json(nullptr);
    case flag: return Json(on);
    case whole: return Json(i);
    case bigWhole: return Json(u);
    case real: return Json(d);
    case text: return Json(s.toString().toStdString());
    }
    return Json();
}

namespace {

// A recursive-descent walk kept flat with an explicit stack of open containers.
class QuickScanner {
public:
    // Keeps pointers into the text and a reference to the sink, so both must outlive the scanner.
    QuickScanner(const QString& text, JsonEventSink& sink)
        : p_(text.constData()), end_(text.constData() + text.size()), sink_(sink) {}

    // After value() returns true, the next thing is a comma, a closing bracket or the end of the
    // text. For [1,{"a":2}] the first value() reports the start and 1; the comma leads to a second
    // one reporting the inner start, the key and 2; then each closing bracket pops one level and
    // reports its end.
    JsonScan run() {
        // A byte order mark is allowed at the very start, as the library allows it.
        if (p_ != end_ && p_->unicode() == 0xFEFF) ++p_;
        if (!value()) return result_;
        while (true) {
            skipSpace();
            // With nothing open the outermost value is finished and only white space may follow,
            // so "1 2" is stopped although 1 was already reported.
            if (open_.empty()) return p_ == end_ ? JsonScan::complete : JsonScan::stopped;
            if (p_ == end_) return JsonScan::stopped;
            const char16_t c = p_->unicode();
            ++p_;
            if (c == u',') {
                // In a map a comma must be followed by a key, in a list by a value, so a trailing
                // comma fails in both.
                if (open_.back() && !key()) return result_;
                if (!value()) return result_;
            } else if (c == (open_.back() ? u'}' : u']')) {
                open_.pop_back();
                if (!sink_.end()) return JsonScan::stopped;
            } else {
                return JsonScan::stopped;
            }
        }
    }

private:
    void skipSpace() {
        while (p_ != end_ && (*p_ == u' ' || *p_ == u'\n' || *p_ == u'\r' || *p_ == u'\t')) ++p_;
    }

    // Returns false so that callers can fail and return in one expression. When a helper has
    // already failed, its false must be passed on as it is: a second call without an argument
    // would turn undecided into stopped.
    bool fail(JsonScan why = JsonScan::stopped) {
        result_ = why;
        return false;
    }

    // One value; an opened container leaves its first member (if any) read, the
    // rest to run().
    bool value() {
        // Loops instead of calling itself: [[[1]]] puts three entries on open_ and uses no more
        // call stack than [1].
        while (true) {
            skipSpace();
            if (p_ == end_) return fail();
            const char16_t c = p_->unicode();
            if (c == u'{' || c == u'[') {
                ++p_;
                const bool object = c == u'{';
                if (!sink_.start(object)) return fail();
                open_.push_back(object);
                skipSpace();
                // An empty container is closed here, because going on would demand a key or a
                // value where the closing bracket stands.
                if (p_ != end_ && p_->unicode() == (object ? u'}' : u']')) {
                    ++p_;
                    open_.pop_back();
                    return sink_.end() || fail();
                }
                if (object && !key()) return false;
                continue;  // the first member's value
            }
            if (c == u'"') {
                QStringView text;
                if (!string(text)) return false;
                return sink_.scalar(JsonScalar::ofText(text)) || fail();
            }
            if (c == u'-' || (c >= u'0' && c <= u'9')) return number();
            // Only the word itself is matched, so "truex" reports true first and then stops in
            // run() at the x.
            if (literal(u"true")) return sink_.scalar(JsonScalar::ofFlag(true)) || fail();
            if (literal(u"false")) return sink_.scalar(JsonScalar::ofFlag(false)) || fail();
            if (literal(u"null")) return sink_.scalar(JsonScalar::ofNull()) || fail();
            return fail();
        }
    }

    // A member's key and its colon.
    bool key() {
        skipSpace();
        if (p_ == end_ || *p_ != u'"') return fail();
        QStringView k;
        if (!string(k)) return false;
        // The view may point into buffer_, which the next text with an escape overwrites; a sink
        // that keeps the key has to copy it.
        if (!sink_.key(k)) return fail();
        skipSpace();
        if (p_ == end_ || *p_ != u':') return fail();
        ++p_;
        return true;
    }

    // Moves p_ only on a full match, so the words can be tried one after another from the same
    // position.
    bool literal(std::u16string_view word) {
        if (end_ - p_ < qsizetype(word.size())) return false;
        for (std::size_t k = 0; k < word.size(); ++k)
            if (p_[k].unicode() != word[k]) return false;
        p_ += word.size();
        return true;
    }

    static int hexDigit(char16_t c) {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    }

    // Four hex digits after "\u".
    bool hex4(char16_t& unit) {
        if (end_ - p_ < 4) return false;
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const int d = hexDigit(p_[k].unicode());
            if (d < 0) return false;
            v = v * 16 + unsigned(d);
        }
        p_ += 4;
        unit = char16_t(v);
        return true;
    }

    // A quoted text from its opening quote. Without escapes the result views
    // the source; otherwise it views buffer_, valid until the next text.
    bool string(QStringView& out) {
        ++p_;
        const QChar* start = p_;
        bool escaped = false;
        while (true) {
            if (p_ == end_) return fail();
            const char16_t c = p_->unicode();
            if (c == u'"') break;
            // Raw control characters are refused inside a text; a tab, for example, has to be
            // written as \t.
            if (c < 0x20) return fail();
            if (c == u'\\') {
                if (!escaped) {
                    // The first escape ends the plain view of the source: what was read so far is
                    // copied, and from here on each character is appended. For ab\nc the buffer
                    // gets "ab", then the line feed, then "c".
                    buffer_.truncate(0);
                    buffer_.append(start, p_ - start);
                }
                escaped = true;
                if (!escape()) return false;
                // escape() has already moved past the whole sequence, so p_ must not advance
                // again.
                continue;
            }
            if (c == 0xFEFF && p_ == start) {
                // Qt's UTF-8 reading drops a byte order mark that starts a text,
                // which the library's texts go through: leave that to it.
                return fail(JsonScan::undecided);
            }
            if (QChar::isSurrogate(c)) {
                // A pair passes as it is; a lone half would be replaced on the way
                // to UTF-8, which the library then reads: leave that to it.
                if (!QChar::isHighSurrogate(c) || end_ - p_ < 2 || !p_[1].isLowSurrogate())
                    return fail(JsonScan::undecided);
                if (escaped) buffer_.append(p_, 2);
                p_ += 2;
                continue;
            }
            if (escaped) buffer_.append(*p_);
            ++p_;
        }
        out = escaped ? QStringView(buffer_) : QStringView(start, p_ - start);
        ++p_;
        return true;
    }

    // Enters with p_ on the backslash and appends the decoded character to buffer_, which string()
    // has already filled with the text before it.
    bool escape() {
        ++p_;
        if (p_ == end_) return fail();
        const char16_t c = p_->unicode();
        ++p_;
        switch (c) {
        case u'"': buffer_.append(QChar(u'"')); return true;
        case u'\\': buffer_.append(QChar(u'\\')); return true;
        case u'/': buffer_.append(QChar(u'/')); return true;
        case u'b': buffer_.append(QChar(u'\b')); return true;
        case u'f': buffer_.append(QChar(u'\f')); return true;
        case u'n': buffer_.append(QChar(u'\n')); return true;
        case u'r': buffer_.append(QChar(u'\r')); return true;
        case u't': buffer_.append(QChar(u'\t')); return true;
        case u'u': break;
        default: return fail();
        }
        char16_t unit;
        if (!hex4(unit)) return fail();
        // A low half may only come second. Unlike a lone half written raw, which is undecided, a
        // lone half written as an escape stops the scan.
        if (QChar::isLowSurrogate(unit)) return fail();
        if (QChar::isHighSurrogate(unit)) {
            // Must be followed by an escaped low half.
            char16_t low;
            if (end_ - p_ < 2 || *p_ != u'\\' || p_[1] != u'u') return fail();
            p_ += 2;
            if (!hex4(low) || !QChar::isLowSurrogate(low)) return fail();
            buffer_.append(QChar(unit));
            buffer_.append(QChar(low));
            return true;
        }
        buffer_.append(QChar(unit));
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number() {
        const QChar* start = p_;
        // Gives the number of digits passed, so that zero can be refused where at least one is
        // required, as in "1." or "1e".
        auto digits = [this] {
            const QChar* from = p_;
            while (p_ != end_ && *p_ >= u'0' && *p_ <= u'9') ++p_;
            return p_ - from;
        };
        bool integral = true;
        // value() calls this only on a minus sign or a digit, so reading the first character needs
        // no end check.
        if (*p_ == u'-') ++p_;
        if (p_ == end_) return fail();
        // Nothing more is read after a leading zero: "01" reports 0 and run() then stops at the 1.
        if (*p_ == u'0')
            ++p_;
        else if (digits() == 0)
            return fail();
        if (p_ != end_ && *p_ == u'.') {
            ++p_;
            integral = false;
            if (digits() == 0) return fail();
        }
        if (p_ != end_ && (*p_ == u'e' || *p_ == u'E')) {
            ++p_;
            integral = false;
            if (p_ != end_ && (*p_ == u'+' || *p_ == u'-')) ++p_;
            if (digits() == 0) return fail();
        }
        // Long numbers are rare; the library takes them.
        char token[64];
        const qsizetype n = p_ - start;
        // A token of 63 characters is still handled here, one of 64 is not.
        if (n >= qsizetype(sizeof token)) return fail(JsonScan::undecided);
        // The grammar above admitted only ASCII characters, so narrowing loses nothing. No
        // terminator is needed, since from_chars gets the end pointer.
        for (qsizetype k = 0; k < n; ++k) token[k] = char(start[k].unicode());
        const char* last = token + n;

        // A fraction or an exponent makes a number real even when its value is whole, so 1e2 skips
        // this part and becomes 100.0. 18446744073709551615 still fits unsigned; one more falls
        // through to the real below.
        if (integral) {
            // As the library does: signed 64 bits for a negative integer, unsigned
            // otherwise, and a real when it does not fit.
            qint64 i = 0;
            std::uint64_t u = 0;
            if (token[0] == '-' && std::from_chars(token, last, i).ec == std::errc())
                return sink_.scalar(JsonScalar::ofWhole(i)) || fail();
            if (token[0] != '-' && std::from_chars(token, last, u).ec == std::errc())
                return sink_.scalar(JsonScalar::ofUnsigned(u)) || fail();
        }
        // Out of range either way (an infinity is refused, a result that rounds
        // to zero accepted): the library decides.
        double d = 0;
        if (std::from_chars(token, last, d).ec != std::errc()) return fail(JsonScan::undecided);
        return sink_.scalar(JsonScalar::ofReal(d)) || fail();
    }

    // The next unread character; it is compared with end_ before being read, as the text may end
    // anywhere.
    const QChar* p_;
    const QChar* end_;
    JsonEventSink& sink_;
    std::vector<bool> open_;  // true: a map
    // Decoded form of the latest text that had an escape; shared by keys and values.
    QString buffer_;
    JsonScan result_ = JsonScan::stopped;
};

// The library's event parser feeding a sink.
class LibraryEvents {
public:
    using String = Json::string_t;
    // The methods below have the names and signatures that sax_parse calls; a false from the sink
    // is passed straight on and ends the parse.
    explicit LibraryEvents(JsonEventSink& sink) : sink_(sink) {}

    bool null() { return sink_.scalar(JsonScalar::ofNull()); }
    bool boolean(bool v) { return sink_.scalar(JsonScalar::ofFlag(v)); }
    bool number_integer(Json::number_integer_t v) { return sink_.scalar(JsonScalar::ofWhole(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return sink_.scalar(JsonScalar::ofUnsigned(v)); }
    bool number_float(Json::number_float_t v, const String&) { return sink_.scalar(JsonScalar::ofReal(v)); }
    bool string(String& v) {
        // A named local, because the scalar only views the text and it has to live until the sink
        // returns.
        const QString text = QString::fromStdString(v);
        return sink_.scalar(JsonScalar::ofText(text));
    }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return sink_.start(true); }
    bool start_array(std::size_t) { return sink_.start(false); }
    bool key(String& k) { return sink_.key(QString::fromStdString(k)); }
    bool end_object() { return sink_.end(); }
    bool end_array() { return sink_.end(); }
    // Returning false makes sax_parse report failure through its result instead of an exception.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    JsonEventSink& sink_;
};

}  // namespace

JsonScan scanJsonQuickly(const QString& text, JsonEventSink& sink) { return QuickScanner(text, sink).run(); }

JsonScan scanJsonWithLibrary(const QString& text, JsonEventSink& sink) {
    // Held in a local because the parser reads from its iterators throughout the call. The answer
    // here is only complete or stopped, and text after the outermost value counts as stopped.
    const QByteArray utf8 = text.toUtf8();
    LibraryEvents events(sink);
    return Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &events) ? JsonScan::complete : JsonScan::stopped;
}

}  // namespace qw
