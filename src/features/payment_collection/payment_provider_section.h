#pragma once
// The settings' card-reader account section: one tile that connects the business's card-reader
// account (an authorization page of the backend opened in the browser, its return link, and
// the connection row the backend writes and the sync brings) and disconnects it again. The
// program never writes a connection row itself; it reads them and deletes its own copies.
#include "data/queries/list_stream.h"
#include "data/tables/payment_connections_table.h"
#include "features/payments/payment_repo.h"
#include "features/payments/payment_return_channel.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qw {

class AppText;
class SettingsTile;

// The toast key of a return link's "status": connected, denied or error; none otherwise.
std::optional<QString> connectReturnMessageKey(const PaymentReturnMap& map);
// The connected tile's subtitle: the account name and currency present, joined by " · ";
// "payments.connected" when neither is.
QString connectedSubtitle(const PaymentConnectionsTableData& row);
// Only a web address is handed to the browser.
bool isOpenableAuthorizationUrl(const QString& url);

struct PaymentProviderSectionDeps {
    // Pulls the user's connection rows from the backend (InitialSync's single-table pull
    // when unset).
    std::function<QCoro::Task<void>()> pullConnections;
    // The silent payment recovery run before disconnecting (PaymentRecovery::run when unset).
    std::function<QCoro::Task<void>()> recoverSilently;
    // Whether the card-reader app's remote switches are on (PaymentGate when unset).
    std::function<QCoro::Task<bool>()> isEnabled;
    // The read that confirms a connection after a return (the repository's when unset).
    std::function<QCoro::Task<std::optional<PaymentConnectionsTableData>>()> readConnection;
};

class PaymentProviderSection : public QWidget {
    Q_OBJECT
public:
    using Deps = PaymentProviderSectionDeps;

    explicit PaymentProviderSection(PaymentRepo repository = PaymentRepo(), Deps deps = {}, QWidget* parent = nullptr);
    ~PaymentProviderSection() override;

    bool available() const { return available_; }
    bool busy() const { return busy_; }
    bool awaitingReturn() const { return awaitingReturn_; }
    // How many times the availability was worked out (tests wait on it).
    int refreshes() const { return refreshes_; }
    bool refreshing() const { return running_ > 0; }
    const std::optional<std::vector<PaymentConnectionsTableData>>& connections() const { return connections_; }
    // The "sumup" row of the current list (the last when several are), and whether it is connected.
    std::optional<PaymentConnectionsTableData> providerRow() const;
    bool connected() const;

    QCoro::Task<void> refreshConnection();
    QCoro::Task<void> handleConnectReturn();
    QCoro::Task<void> verifyConnection(QString messageKey);
    QCoro::Task<void> onTileTap();
    QCoro::Task<void> connectAccount();
    QCoro::Task<void> confirmDisconnect();
    QCoro::Task<void> disconnectAccount();
    // The program came back to the foreground.
    QCoro::Task<void> onResumed();

    // Drawn parts (none while hidden).
    SettingsTile* tile() const { return tile_; }
    AppText* subtitle() const { return subtitle_; }
    QString trailingIcon() const { return trailingIcon_; }

    // Draws what is known now (also after the section moved to another parent).
    void redraw();

signals:
    void redrawn();

private:
    // Pulls the connection rows, then works out the availability again.
    QCoro::Task<void> pull();
    void setBusy(bool busy);

    PaymentRepo repository_;
    Deps deps_;
    bool available_ = false;
    bool busy_ = false;
    bool awaitingReturn_ = false;
    int refreshes_ = 0;
    int running_ = 0;
    // The latest refresh started: an earlier one that answers after it is dropped.
    quint64 refreshTicket_ = 0;
    std::optional<std::vector<PaymentConnectionsTableData>> connections_;
    ListStream<PaymentConnectionsTableData> stream_;

    QVBoxLayout* column_ = nullptr;
    QWidget* card_ = nullptr;
    SettingsTile* tile_ = nullptr;
    AppText* subtitle_ = nullptr;
    QString trailingIcon_;
    QString look_;
};

}  // namespace qw
