#pragma once
// A file picker that hands out what the test put in, for forms and sheets that pick photos
// and files.
#include "platform/file_picker.h"

#include <QCoroTask>
#include <QList>
#include <optional>

namespace qw::test {

class FakeFilePicker : public FilePicker {
public:
    QList<PickedFile> images;
    QList<PickedFile> files;
    QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int>) override { co_return images; }
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override { co_return files; }
    // A file of `size` bytes on disk; its bytes as read are `bytes` (a stand-in for big ones).
    static PickedFile file(const QString& name, qint64 size, QByteArray bytes) {
        return PickedFile{name, QStringLiteral("/picked/") + name, size, bytes};
    }
    static PickedFile file(const QString& name, QByteArray bytes) { return file(name, bytes.size(), bytes); }
};

}  // namespace qw::test
