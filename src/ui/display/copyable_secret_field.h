#pragma once
#include <QWidget>
#include <functional>
#include <optional>

class QPauseAnimation;
class QVariantAnimation;

namespace qw {

class AppText;
class IconButtonBox;

struct CopyableSecretFieldOptions {
    QString icon;
    QString label;
    // What to show: the caller passes bullets while a secret is hidden.
    QString value;
    bool secret = false;
    bool revealed = false;
    // Length of the countdown ring while revealed; none shows no ring.
    std::optional<int> autoHideMs;
    std::function<void()> onToggleReveal;
    // The caller copies the clear value.
    std::function<void()> onCopy;
};

// One labelled value of a secure note with a copy button and, for secrets, a reveal button. The
// field holds no secret: the caller passes what to show and tracks the revealed flag.
class CopyableSecretField : public QWidget {
    Q_OBJECT
public:
    explicit CopyableSecretField(CopyableSecretFieldOptions options, QWidget* parent = nullptr);
    ~CopyableSecretField() override;
    void setOptions(CopyableSecretFieldOptions options);
    const CopyableSecretFieldOptions& options() const { return options_; }

    bool masked() const { return options_.secret && !options_.revealed; }
    bool copied() const { return copied_; }
    // The copy button's action.
    void copy();

    // For tests and the gallery: the running pieces.
    bool shineRunning() const;
    double shineValue() const;
    // Countdown ring value (1 full .. 0 empty); none while no ring shows.
    std::optional<double> countdown() const;
    QWidget* revealButton() const;
    QWidget* copyButton() const;
    QString shownValue() const;
    double swapProgress() const;

private:
    class ValueView;
    void syncReveal();
    void applyOptions(const CopyableSecretFieldOptions& old);
    void refreshCopyLook();

    CopyableSecretFieldOptions options_;
    AppText* label_;
    ValueView* value_;
    IconButtonBox* reveal_;
    IconButtonBox* copy_;
    bool copied_ = false;
    QPauseAnimation* copiedReset_;  // an animation, so it follows the animation clock
    QVariantAnimation* shine_;
    QVariantAnimation* countdown_;
    QVariantAnimation* copyFill_;
    QVariantAnimation* copyIcon_;
};

}  // namespace qw
