#pragma once
#include "features/attachments/attachment_section.h"
#include "features/framework/record_form_loading.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace qw {

class FilePicker;

// A form's photos and files in one sideways strip: existing photos, new photos,
// existing files, new files, each with its remove button; a hint box (its text
// the given key) while there is none.
class VaultAttachmentStrip : public QWidget {
    Q_OBJECT
public:
    struct Item {
        enum class Kind { storedPhoto, newPhoto, storedFile, newFile } kind;
        int index = 0;  // in its own list
    };
    VaultAttachmentStrip(std::function<void(Item)> onOpen, std::function<void(Item)> onRemove,
                         QWidget* parent = nullptr, QString emptyKey = QStringLiteral("vault.no_attachments"));
    void show(const FormAttachments& attachments);
    QList<QWidget*> tiles() const { return tiles_; }
    QWidget* emptyBox() const { return empty_; }

private:
    std::function<void(Item)> onOpen_;
    std::function<void(Item)> onRemove_;
    QString emptyKey_;
    QWidget* content_ = nullptr;
    QWidget* empty_ = nullptr;
    QList<QWidget*> tiles_;
};

// What the forms with a strip share: dropping one of its items from the lists, showing one
// of its photos, and the add-image action (the gallery pick, or `picker`, pictures of more
// than `maxBytes` left out, the rest through the compressor and handed to `add`; then
// "vault.image_too_large" for what was left out and "vault.images_added" while the form
// holds new photos; a failure is logged and shown by showPickError).
void removeStripItem(FormAttachments& attachments, VaultAttachmentStrip::Item item);
// False for a file: the form opens those itself.
bool openStripPhoto(QWidget* form, const FormAttachments& attachments, VaultAttachmentStrip::Item item,
                    const QString& downloadName);
// A form's attachments card: the optional mark, the add bar (named `barName`), a gap and the
// strip showing `emptyKey` while there is nothing.
struct StripCard {
    AttachmentPickerBar* bar = nullptr;
    VaultAttachmentStrip* strip = nullptr;
    QWidget* card = nullptr;
};
StripCard buildStripCard(const QString& title, const AttachmentPickerBar::Options& bar, const QString& barName,
                         std::function<void(VaultAttachmentStrip::Item)> onOpen,
                         std::function<void(VaultAttachmentStrip::Item)> onRemove,
                         const QString& emptyKey = QStringLiteral("vault.no_attachments"));

QCoro::Task<void> pickStripPhotos(QWidget* form, FilePicker* picker, int maxWidth, qint64 maxBytes,
                                  std::function<void(const QList<QByteArray>&)> add,
                                  std::function<bool()> holdsNewPhotos);

}  // namespace qw
