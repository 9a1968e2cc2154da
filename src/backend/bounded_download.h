#pragma once
// A download taken as it comes, up to a bound: into its file (memory does not grow with the file,
// and the file appears whole or not at all), or into memory for a reader that needs the bytes.
#include "core/errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>
#include <optional>
#include <utility>

namespace qw {

// The file is larger than the download may be. Text: "Download larger than <n> bytes".
class DownloadTooLargeError : public AppException {
public:
    // `seenBytes`: the length it announced, or what had come when it passed the bound (-1: not known).
    explicit DownloadTooLargeError(qint64 limitBytes, qint64 seenBytes = -1);
    qint64 limitBytes() const { return limitBytes_; }
    qint64 seenBytes() const { return seenBytes_; }

private:
    qint64 limitBytes_;
    qint64 seenBytes_;
};

// Where a bounded download goes. The bound is kept here; the kinds below keep the bytes.
class BoundedSink {
public:
    explicit BoundedSink(qint64 limitBytes) : limit_(limitBytes) {}
    virtual ~BoundedSink() = default;
    BoundedSink(const BoundedSink&) = delete;
    BoundedSink& operator=(const BoundedSink&) = delete;

    // The length the answer announces (none when it gives none): false when above the bound.
    bool announce(std::optional<qint64> length);
    // False once the bytes pass the bound, or when they cannot be kept.
    bool write(QByteArrayView piece);
    // Whether the bound is what stopped it.
    bool tooLarge() const { return tooLarge_; }
    qint64 written() const { return written_; }
    qint64 limitBytes() const { return limit_; }
    // The failure the bound gives (the announced length, or the bytes seen when it passed).
    DownloadTooLargeError tooLargeError() const { return DownloadTooLargeError(limit_, seen_); }
    // Why the bytes could not be kept, when that is what stopped it.
    virtual QString errorString() const { return {}; }

protected:
    virtual bool keep(QByteArrayView piece) = 0;
    // What was kept goes: the download is refused.
    virtual void drop() {}

private:
    qint64 limit_;
    qint64 written_ = 0;
    qint64 seen_ = -1;
    bool tooLarge_ = false;
};

class BoundedFileWriter : public BoundedSink {
public:
    BoundedFileWriter(const QString& path, qint64 limitBytes);
    // Puts the file in place; false, and nothing in place, when it cannot.
    bool commit();
    QString errorString() const override { return file_.errorString(); }

private:
    bool keep(QByteArrayView piece) override;
    void drop() override { file_.cancelWriting(); }
    bool open();

    QSaveFile file_;  // never committed: its temporary file goes with it
    bool opened_ = false;
};

class BoundedBuffer : public BoundedSink {
public:
    explicit BoundedBuffer(qint64 limitBytes) : BoundedSink(limitBytes) {}
    QByteArray take() { return std::exchange(bytes_, {}); }

private:
    bool keep(QByteArrayView piece) override {
        bytes_.append(piece);
        return true;
    }
    void drop() override { bytes_ = {}; }

    QByteArray bytes_;
};

}  // namespace qw
