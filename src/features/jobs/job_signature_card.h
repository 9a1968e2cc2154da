#pragma once
// The signature block of a job's detail screen: the stored signature on white paper with the
// time it was signed and the sign-again and delete buttons, or an empty box with the capture
// button. The screen runs captureJobSignature / removeJobSignature from the taps and sets what
// is stored.
#include "core/timestamps.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QBoxLayout;

namespace qw {

class AppButton;
class AppText;
class AttachmentTile;
class CardFrame;

class JobSignatureCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onSign;
        std::function<void()> onRemove;
        // The signature was tapped (the photo viewer).
        std::function<void()> onOpen;
    };
    explicit JobSignatureCard(Options options, QWidget* parent = nullptr);

    // An empty address: no signature.
    void setSignature(const QString& address, std::optional<Instant> signedAt);
    // While a signature is stored the buttons wait.
    void setBusy(bool busy);

    bool hasSignature() const { return !address_.isEmpty(); }
    // The capture button without a signature, the sign-again button with one.
    AppButton* signButton() const;
    AppButton* removeButton() const { return remove_; }
    AttachmentTile* image() const { return image_; }
    AppText* caption() const;
    // Whether the sign-again and delete buttons stand one under the other.
    bool buttonsStacked() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void placeButtons();

    Options options_;
    QString address_;
    std::optional<Instant> signedAt_;
    bool busy_ = false;
    QWidget* signedBox_ = nullptr;
    QWidget* emptyBox_ = nullptr;
    CardFrame* paper_ = nullptr;
    AttachmentTile* image_ = nullptr;
    AppText* signedCaption_ = nullptr;
    AppText* emptyCaption_ = nullptr;
    QBoxLayout* buttons_ = nullptr;
    AppButton* resign_ = nullptr;
    AppButton* remove_ = nullptr;
    AppButton* capture_ = nullptr;
};

}  // namespace qw
