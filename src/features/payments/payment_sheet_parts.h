#pragma once
// The controls the payment sheets are built from: the amount entry, the choice tiles, the
// method selector, the outcome sheet's buttons, amount field and drawn outcome mark, the
// link-check chip and the notice of a payment detached from its job. They hold no state of
// their own beyond what is said here; the sheet models own the texts and the selection.
#include "core/enums.h"
#include "ui/painted_control.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QVariantAnimation;

namespace qw {

class AppText;
class CollectSheetModel;
class OutcomeSheetModel;
class AmountCountUp;

// Only digits, the point and the comma stay, typed or pasted.
QString filterAmountText(const QString& text);
// The icon of a method code ("CASH", "CARD", "TRANSFER"); a generic one for anything else.
QString paymentMethodIcon(const QString& code);

// A single-line amount entry: centred title-size text in a filled, bordered box.
class AmountInputField : public QWidget {
    Q_OBJECT
public:
    AmountInputField(QString text, bool autofocus, std::function<void(QString)> onChange = {},
                     QWidget* parent = nullptr);
    QLineEdit* input() const { return edit_; }
    QString textForTest() const;
    void setText(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    QLineEdit* edit_;
    bool autofocus_;
    std::function<void(QString)> onChange_;
};

// The collect sheet's amount: focused when the sheet opens.
AmountInputField* makeCollectAmountField(CollectSheetModel* model, QWidget* parent = nullptr);

// Read-only text in a box that looks like the amount field.
class AmountDisplayBox : public QWidget {
    Q_OBJECT
public:
    explicit AmountDisplayBox(QString text, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};

struct PaymentChoiceOption {
    std::optional<PaymentMethod> method;
    QString label;
    std::optional<QString> hint;
    std::optional<QString> icon;
};

// A full-width row: icon, label, optional hint, chevron. The icon is the option's, else the
// method's, else a muted clock for an option with neither.
class PaymentChoiceTile : public PaintedControl {
    Q_OBJECT
public:
    PaymentChoiceTile(PaymentChoiceOption option, std::function<void()> onTap, QWidget* parent = nullptr);
    QString iconName() const;
    bool iconMuted() const;
    const PaymentChoiceOption& option() const { return option_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    QColor rippleColor() const override;

private:
    PaymentChoiceOption option_;
};

// One method of the selector: accent gradient when selected, subtle otherwise.
class PaymentMethodOption : public PaintedControl {
    Q_OBJECT
public:
    PaymentMethodOption(PaymentMethod method, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    PaymentMethod method() const { return method_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
    QColor rippleColor() const override;

private:
    PaymentMethod method_;
    bool selected_;
};

// CASH, CARD and TRANSFER side by side, bound to the model's selected method.
class PaymentMethodSelector : public QWidget {
    Q_OBJECT
public:
    explicit PaymentMethodSelector(OutcomeSheetModel* model, QWidget* parent = nullptr);
    QList<PaymentMethodOption*> options() const { return options_; }

private:
    void refresh();
    QPointer<OutcomeSheetModel> model_;
    QList<PaymentMethodOption*> options_;
};

// The paid-another-way amount: the entry, or the took-it-all count-up while it runs.
class OutcomeAmountField : public QWidget {
    Q_OBJECT
public:
    explicit OutcomeAmountField(OutcomeSheetModel* model, QWidget* parent = nullptr);
    AmountInputField* entry() const { return entry_; }
    AmountDisplayBox* figure() const { return figure_; }
    AmountCountUp* countUp() const { return countUp_; }

private:
    void refresh();
    QPointer<OutcomeSheetModel> model_;
    AmountInputField* entry_;
    AmountDisplayBox* figure_;
    AmountCountUp* countUp_;
};

// A full-width button of the outcome sheet: primary (accent gradient) or secondary; busy
// shows a ring and ignores taps; indented insets it on the leading side.
class OutcomeActionButton : public QWidget {
    Q_OBJECT
public:
    OutcomeActionButton(QString icon, QString label, std::function<void()> onTap, bool primary, bool busy = false,
                        bool indented = false, QWidget* parent = nullptr);
    QString label() const { return label_; }
    bool primary() const { return primary_; }
    bool busy() const { return busy_; }
    // Presses it as a tap would (nothing while busy).
    void tap();
    void setBusy(bool busy);
    QWidget* button() const { return button_; }

private:
    QString label_;
    std::function<void()> onTap_;
    bool primary_;
    bool busy_;
    QWidget* button_;
};

// The drawn mark of an outcome: a tick in a ring (success), a turning ring (processing) or a
// cross in a ring (failure), drawn on the animation clock; a sound plays once per sheet.
class OutcomeAnimation : public QWidget {
    Q_OBJECT
public:
    enum class Kind { success, processing, failed };
    // The kind of a known animation asset; none for any other.
    static std::optional<Kind> kindOf(const QString& asset);

    OutcomeAnimation(QString asset, bool loop, std::optional<QString> sound, OutcomeSheetModel* model,
                     QWidget* parent = nullptr);
    std::optional<Kind> kind() const { return kind_; }
    double progress() const;
    bool looping() const { return loop_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<Kind> kind_;
    bool loop_;
    QVariantAnimation* clock_;
};

// A small chip with a sync icon and "payments.link_check" in `color` on 16 % of it.
class LinkCheckChip : public PaintedControl {
    Q_OBJECT
public:
    LinkCheckChip(QColor color, bool busy, std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QColor color_;
    QString text_;
};

// The notice of a card payment detached from its job: amber while unverified, green once
// the provider found it.
class DetachedPaymentNotice : public QWidget {
    Q_OBJECT
public:
    // The body's translation key.
    static QString bodyKey(bool unverified, bool specific, bool withTime);

    DetachedPaymentNotice(QString amountText, QString timeText, bool unverified, bool specific,
                          std::function<void()> onNotReceived = {}, QWidget* parent = nullptr);
    AppText* title() const { return title_; }
    AppText* body() const { return body_; }
    QWidget* notReceivedButton() const { return notReceived_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor statusColor() const;
    bool unverified_;
    AppText* title_;
    AppText* body_;
    QWidget* notReceived_ = nullptr;
};

}  // namespace qw
