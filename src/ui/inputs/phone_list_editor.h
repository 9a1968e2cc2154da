#pragma once
// The main phone row and up to a limit of further phone rows of the client form.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "data/extra_phones.h"
#include "ui/painted_control.h"
#include "ui/style/palette.h"

class QLineEdit;
class QVariantAnimation;
class QVBoxLayout;

namespace qw {

class PhoneNumberField;

// Shakes its child sideways once on request: three swings fading out over 380 ms.
class ShakeWrapper : public QWidget {
    Q_OBJECT
public:
    explicit ShakeWrapper(QWidget* child, QWidget* parent = nullptr);
    void shake();
    // The sideways offset now, and the one at animation value t.
    double offset() const;
    static double offsetAt(double t);
    QWidget* child() const { return child_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    void place();
    QWidget* child_;
    QVariantAnimation* anim_;
};

// The square add and remove buttons in front of a phone box. Its action runs whether or not it
// looks enabled (a disabled add button explains why instead of doing nothing).
class PhoneRowButton : public PaintedControl {
    Q_OBJECT
public:
    PhoneRowButton(QString tooltip, QString icon, const ColorRole& color, std::function<void()> onPressed,
                   QWidget* parent = nullptr);
    void setLookEnabled(bool enabled);
    bool lookEnabled() const { return enabled_; }
    // Rotation of the icon in whole turns, animated.
    void setTurns(double turns);
    double turns() const { return turns_; }
    void setScale(double scale);
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString icon_;
    ColorRole color_;
    bool enabled_ = true;
    double turns_ = 0;
    double scale_ = 1;
    QVariantAnimation* turn_;
    QVariantAnimation* fade_;
};

struct PhoneListEditorOptions {
    // Receives the add button and returns the main phone row (a phone field with it in front).
    std::function<QWidget*(QWidget* addButton)> mainFieldBuilder;
    std::function<QLineEdit*()> mainPhoneInput;  // the main number's input (text and focus)
    std::function<QString()> mainPhone;          // as last reported by its field
    std::function<QString()> mainCountryCode;
    std::function<void(const QList<ExtraPhone>&)> onChanged;
    QList<ExtraPhone> initialPhones;
    int maxPhones = 3;
};

class PhoneListEditor : public QWidget {
    Q_OBJECT
public:
    struct PhoneEntry {
        int id = 0;
        QString phone;
        QString countryCode;
        bool removed = false;
        QVariantAnimation* anim = nullptr;
        PhoneNumberField* field = nullptr;
        ShakeWrapper* shaker = nullptr;
        QWidget* row = nullptr;
        PhoneRowButton* removeButton = nullptr;
    };

    explicit PhoneListEditor(PhoneListEditorOptions options, QWidget* parent = nullptr);
    ~PhoneListEditor() override;

    QList<ExtraPhone> collectPhones() const;
    bool isAtLimit() const;
    bool canAdd() const;
    void addRow();
    void removeRow(int entryId);
    bool isDuplicatePhone(const PhoneEntry& entry) const;

    const std::vector<std::unique_ptr<PhoneEntry>>& entries() const { return entries_; }
    PhoneRowButton* addButton() const { return addButton_; }
    ShakeWrapper* mainShaker() const { return mainShaker_; }

private:
    PhoneEntry* makeEntry(const QString& phone, const QString& countryCode, bool animate);
    void notifyChanged();
    void shakeAndFocus(ShakeWrapper* shaker, QWidget* focus);
    void refreshAddButton();
    void applyRowAnimation(PhoneEntry* entry);
    void disposeControllers(int entryId);
    PhoneEntry* entry(int id) const;

    PhoneListEditorOptions options_;
    QVBoxLayout* column_;
    PhoneRowButton* addButton_;
    ShakeWrapper* mainShaker_;
    std::vector<std::unique_ptr<PhoneEntry>> entries_;
    int counter_ = 0;
    double addTurns_ = 0;
    bool mainEmpty_ = true;
};

}  // namespace qw
