#pragma once
// The pieces of a record form's attachment strip: one tile per photo or file with its remove
// disc, and the box shown while the form holds none.
#include "ui/painted_control.h"

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

// The small white disc with a red cross that removes an attachment.
class AttachmentRemoveDisc : public PaintedControl {
    Q_OBJECT
public:
    AttachmentRemoveDisc(int side, int icon, std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    int icon_;
};

// A photo (a stored source, or new bytes) covering a tinted box, or a file's icon with its name
// (PDFs in red). A tap opens it; the disc at the top right removes it. `namePrefix` names the
// parts: <prefix>AttachmentTile, <prefix>RemoveDisc.
QWidget* formAttachmentTile(const std::optional<QString>& photoSource, const std::optional<QByteArray>& photoBytes,
                            const std::optional<QString>& fileName, std::function<void()> onOpen,
                            std::function<void()> onRemove, const QString& namePrefix);
// An attachment icon above the text, in a raised box.
QWidget* noAttachmentsBox(const QString& text, const QString& objectName);

}  // namespace qw
