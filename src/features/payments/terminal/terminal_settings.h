#pragma once
// Setting up the shop's one card terminal: the settings row that sums up the saved terminal
// and opens the dialog, and the dialog that edits, tests, saves and removes it.
#include "features/payments/terminal/terminal_config.h"

#include <QCoroTask>
#include <QMetaType>
#include <QString>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace qw {

class AppButton;
class AppSwitch;
class AppText;
class FormTextField;
class TappableSurface;

// The dialog's form as typed.
// The hint box of the terminal settings: an info icon and the set-up text on a light brand tint.
class TerminalSetupHint : public QWidget {
    Q_OBJECT
public:
    TerminalSetupHint(const QString& text, QWidget* parent = nullptr);
    AppText* text() const { return text_; }

private:
    AppText* text_;
};

struct TerminalSettingsDialogState {
    QString host;
    QString port = QString::number(TerminalConfig::kDefaultPort);
    QString password = QStringLiteral("000000");
    QString name;
    bool receiptOnDevice = true;
    bool defaultPos = true;
    bool defaultJob = true;
    bool latin1 = false;  // the terminal writes ISO-8859-1 instead of its default set
    std::optional<TerminalConfig> saved;
    bool testing = false;

    // The form of a saved terminal (its password with six digits).
    static TerminalSettingsDialogState from(const TerminalConfig& config);
    // None while the host is empty, the port is not 1 to 65535 or the password not 0 to
    // 999999 (an empty password is 0).
    std::optional<TerminalConfig> formConfig() const;
};

class TerminalSettingsDialog : public QWidget {
    Q_OBJECT
public:
    explicit TerminalSettingsDialog(QWidget* parent = nullptr);

    const TerminalSettingsDialogState& state() const { return state_; }
    bool loaded() const { return loaded_; }
    QCoro::Task<void> save();
    QCoro::Task<void> test();
    QCoro::Task<void> remove();

    FormTextField* hostField() const { return host_; }
    FormTextField* portField() const { return port_; }
    FormTextField* passwordField() const { return password_; }
    FormTextField* nameField() const { return name_; }
    AppSwitch* receiptSwitch() const { return receipt_; }
    AppSwitch* latin1Switch() const { return latin1_; }
    AppSwitch* posSwitch() const { return pos_; }
    AppSwitch* jobSwitch() const { return job_; }
    AppButton* testButton() const { return testButton_; }
    AppButton* saveButton() const { return saveButton_; }
    AppButton* removeButton() const { return removeButton_; }
    QWidget* notice() const { return notice_; }
    AppText* noDefaultLine() const { return noDefault_; }
    AppText* keyringNote() const { return keyringNote_; }

signals:
    void stateChanged();

private:
    QCoro::Task<void> load();
    void build();
    void fillFields();
    void readFields();
    void refresh();
    void refreshNotice();
    void close(std::optional<TerminalConfig> config);

    TerminalSettingsDialogState state_;
    bool loaded_ = false;
    bool filling_ = false;
    QVBoxLayout* noticeHolder_ = nullptr;
    QWidget* notice_ = nullptr;
    AppButton* removeButton_ = nullptr;
    FormTextField* host_ = nullptr;
    FormTextField* port_ = nullptr;
    FormTextField* password_ = nullptr;
    FormTextField* name_ = nullptr;
    AppText* keyringNote_ = nullptr;
    AppSwitch* receipt_ = nullptr;
    AppSwitch* latin1_ = nullptr;
    AppSwitch* pos_ = nullptr;
    AppSwitch* job_ = nullptr;
    AppText* noDefault_ = nullptr;
    AppButton* testButton_ = nullptr;
    AppButton* saveButton_ = nullptr;
    QWidget* scroll_ = nullptr;
};

// Opens the dialog in a bottom sheet; completes with the saved settings, or none after a
// removal or a dismissal.
QCoro::Task<std::optional<TerminalConfig>> showCardTerminalSettingsSheet(QWidget* context);

// One line summing up the saved terminal; a tap opens the dialog. It follows every save and
// removal.
class CardTerminalTile : public QWidget {
    Q_OBJECT
public:
    explicit CardTerminalTile(QWidget* parent = nullptr);
    QCoro::Task<void> onTap();
    TappableSurface* surface() const { return surface_; }

signals:
    void reloaded();

private:
    QCoro::Task<void> reload();
    void show(const std::optional<TerminalConfig>& config);
    void restyle();

    TappableSurface* surface_;
    AppText* title_;
    AppText* subtitle_;
};

// The settings page's card-payment section: its caption and the terminal row.
QWidget* makeTerminalSettingsSection(QWidget* parent = nullptr);

}  // namespace qw

Q_DECLARE_METATYPE(qw::TerminalConfig)
