#pragma once
// While a payment runs on the card terminal the person behind the counter watches the
// terminal, not the program: this sheet says in one line what the terminal waits for and
// offers one cancel that sends the abort. It cannot be dismissed, and it closes by itself
// when the payment attempt ends.
#include "core/enums.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace qw {

class AppButton;
class AppText;
class PaymentProvider;
struct ColorRole;

// How a terminal state is shown: its text key, icon, and whether it is a problem (amber).
struct TerminalStatusLook {
    QString key;
    QString icon;
    bool problem = false;
};
// None counts as "please wait".
TerminalStatusLook terminalStatusLook(std::optional<ZvtAraDurum> status);

// The emblem: a turning ring in the status colour around the status icon.
class TerminalStatusEmblem : public QWidget {
    Q_OBJECT
public:
    explicit TerminalStatusEmblem(QWidget* parent = nullptr);
    void setLook(const TerminalStatusLook& look);
    const TerminalStatusLook& look() const { return look_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TerminalStatusLook look_;
    QVariantAnimation* turn_;
};

class TerminalProgressSheet : public QWidget {
    Q_OBJECT
public:
    explicit TerminalProgressSheet(QWidget* parent = nullptr);

    bool cancelSent() const { return cancelSent_; }
    // Sends the abort to the running payment (once); the sheet stays until the attempt ends.
    void cancel();

    TerminalStatusEmblem* emblem() const { return emblem_; }
    AppText* statusText() const { return status_; }
    AppText* removeCardLine() const { return removeCard_; }
    AppText* cancelHint() const { return cancelHint_; }
    AppButton* cancelButton() const { return cancelButton_; }

private:
    void refresh();

    bool cancelSent_ = false;
    TerminalStatusEmblem* emblem_;
    AppText* status_;
    AppText* removeCard_;
    AppText* cancelHint_;
    AppButton* cancelButton_;
};

// Opens the sheet over the context's window unless one is open already.
void openTerminalProgressSheet(QWidget* context);
// Takes the open sheet out of its slot and closes it while it is shown.
void closeTerminalProgressSheet();
// The open sheet, or none; only tests look at it.
TerminalProgressSheet* openTerminalProgressForTest();
// Opens the sheet when the provider is the card terminal; nothing for any other provider.
void showTerminalProgressIfTerminal(QWidget* context, PaymentProvider* provider);

}  // namespace qw
