/*
 * Shows the payment account tile in the settings and runs connecting, verifying and disconnecting
 * the account behind it. Connection rows from a stream and an availability check together decide
 * whether the section is visible, and redraw() turns that state into widgets. Connecting leaves
 * for an outside browser; the result comes back through PaymentReturnChannel, while regaining
 * focus triggers a pull of the rows. The work runs in detached coroutines that can outlive the
 * widget, so a QPointer is tested after most waits before members are touched.
 */
#include "features/payment_collection/payment_provider_section.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/payment_collection/payment_flow_ui.h"
#include "features/payment_collection/payment_recovery.h"
#include "features/payments/payment_gate.h"
#include "platform/desktop_opener.h"
#include "settings/currency_lock.h"
#include "sync/initial_sync.h"
#include "ui/app_icons.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/payment_palette.h"
#include "ui/style/settings_metrics.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace qw {

namespace {

const QString kTag = QStringLiteral("[PaymentSettings] ");

// The section's note: white text and an information icon on a gold-to-orange fill.
class ProviderInfoBox : public QWidget {
public:
    explicit ProviderInfoBox(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("paymentSectionInfo"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
        row->setSpacing(Spacing::sm);
        // An empty child that only reserves space in the layout; paintEvent draws the icon at its
        // geometry, on the box itself.
        icon_ = new QWidget(this);
        icon_->setFixedSize(IconSize::md, IconSize::md);
        row->addWidget(icon_, 0, Qt::AlignTop);
        auto* text = new AppText(translate(QStringLiteral("payments.section_info")),
                                 AppTextStyles::bodySmall().withColor(Qt::white), 0, this);
        text->setObjectName(QStringLiteral("paymentSectionInfoText"));
        row->addWidget(text, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Built on every paint from the current rectangle, so the gradient runs corner to corner
        // at any size.
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, PaymentPalette::infoFrom());
        g.setColorAt(1, PaymentPalette::infoTo());
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), Radius::card, Radius::card);
        AppIcons::paint(p, QRectF(icon_->geometry()), QStringLiteral("info"), Qt::white);
    }

private:
    QWidget* icon_;
};

}  // namespace

// Maps the returned status to a translation key. The comparison is exact and case-sensitive, and a
// missing or unknown status gives no key, which the caller takes as nothing to announce.
std::optional<QString> connectReturnMessageKey(const PaymentReturnMap& map) {
    const QString status = map.value(QStringLiteral("status"));
    if (status == u"connected") return QStringLiteral("payments.connected_success");
    if (status == u"denied") return QStringLiteral("payments.connect_denied");
    if (status == u"error") return QStringLiteral("payments.connect_failed");
    return std::nullopt;
}

// Joins the account name and currency, leaving out whichever is absent or empty. Name "Studio
// North" with currency "EUR" gives "Studio North · EUR"; the currency alone gives "EUR"; with
// neither, the general connected text is used, so the tile still has a subtitle.
QString connectedSubtitle(const PaymentConnectionsTableData& row) {
    QStringList parts;
    if (!row.accountName.value_or(QString()).isEmpty()) parts << *row.accountName;
    if (!row.accountCurrency.value_or(QString()).isEmpty()) parts << *row.accountCurrency;
    if (parts.isEmpty()) return translate(QStringLiteral("payments.connected"));
    return parts.join(QStringLiteral(" · "));
}

// Accepts only a strictly parsed http or https URL that names a host. A file URL fails on its
// scheme, and an https URL without a host fails on the last test.
bool isOpenableAuthorizationUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == u"https" || scheme == u"http") && !parsed.host().isEmpty();
}

PaymentProviderSection::PaymentProviderSection(PaymentRepo repository, Deps deps, QWidget* parent)
    : QWidget(parent), repository_(std::move(repository)), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("paymentProviderSection"));
    // Dependencies the caller left empty get the program's own services. This must come before the
    // first refresh and the stream, since the coroutines they start call these functions without
    // testing for empty.
    if (!deps_.pullConnections) deps_.pullConnections = [] { return InitialSync::instance().pullPaymentConnections(); };
    if (!deps_.recoverSilently) deps_.recoverSilently = [] { return PaymentRecovery::run(JobRepo::instance(), true); };
    if (!deps_.readConnection) deps_.readConnection = [repo = repository_] { return repo.getConnection(); };
    if (!deps_.isEnabled) deps_.isEnabled = [] { return PaymentGate::instance().isEnabled(QStringLiteral("sumup")); };
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    // No rows have arrived at this point, so this first call hides the section.
    redraw();

    QPointer<PaymentProviderSection> self(this);
    detach(refreshConnection(), this, kTag);
    connect(&PaymentReturnChannel::instance(), &PaymentReturnChannel::connectionResultChanged, this,
            [self](const PaymentReturnMap&) {
                if (self) detach(self->handleConnectReturn(), self, kTag);
            });
    stream_ = loadPaymentConnections(repository_);
    stream_.listen([self](const std::vector<PaymentConnectionsTableData>& rows) {
        if (!self) return;
        // The rows are stored before redraw(), which reads them through connected() and
        // providerRow(). An empty list still counts as loaded, so the tile can then appear as not
        // connected.
        self->connections_ = rows;
        self->redraw();
        detach(self->refreshConnection(), self, kTag);
        PaymentRepo repo = self->repository_;
        // The currency lock reads the row through its own repository copy instead of the section's
        // members, so the reading does not depend on this widget.
        detach(applyCurrencyLock([repo]() -> QCoro::Task<std::optional<PaymentConnectionInfo>> {
                   QCoro::Task<std::optional<PaymentConnectionsTableData>> reading = repo.getConnection();
                   const std::optional<PaymentConnectionsTableData> row = co_await std::move(reading);
                   if (!row) co_return std::nullopt;
                   co_return PaymentConnectionInfo{row->status, row->accountCurrency};
               }),
               self, kTag);
    });
    // Every activation of the application lands here; onResumed() ignores those that do not follow
    // a connect attempt.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [self](Qt::ApplicationState state) {
            if (self && state == Qt::ApplicationActive) detach(self->onResumed(), self, kTag);
        });
    // A return that arrived while the settings were closed.
    QTimer::singleShot(0, this, [self] {
        if (self) detach(self->handleConnectReturn(), self, kTag);
    });
}

// Stops the stream from delivering further rows to a section that is going away.
PaymentProviderSection::~PaymentProviderSection() { stream_.cancel(); }

// Returns a copy of the matching row; if several match, the last one wins. No value can mean that
// the rows are not loaded yet or that none matches, so redraw() tests connections_ separately.
std::optional<PaymentConnectionsTableData> PaymentProviderSection::providerRow() const {
    std::optional<PaymentConnectionsTableData> found;
    if (!connections_) return found;
    for (const PaymentConnectionsTableData& row : *connections_)
        if (row.provider == u"sumup") found = row;
    return found;
}

bool PaymentProviderSection::connected() const {
    const std::optional<PaymentConnectionsTableData> row = providerRow();
    return row && row->status == u"connected";
}

// Asks whether the provider is available and redraws with the answer. If the question throws,
// available_ keeps its previous value.
QCoro::Task<void> PaymentProviderSection::refreshConnection() {
    QPointer<PaymentProviderSection> self(this);
    ++running_;
    // Lowers the running count on every way out, including an exception or an outdated answer,
    // unless the section is already gone.
    auto done = qScopeGuard([self] {
        if (self) --self->running_;
    });
    // The reads run on when the section goes away meanwhile: they keep their own copies.
    const PaymentRepo repo = repository_;
    QCoro::Task<bool> asking = PaymentGate::instance().isProviderAvailable(repo);
    // Example: refresh A takes ticket 1 and refresh B ticket 2. B's answer is applied; when A
    // resumes, 1 no longer equals 2 and its answer is dropped, whichever of them finished first.
    const quint64 ticket = ++refreshTicket_;
    const bool available = co_await std::move(asking);
    // Refreshes overlap (a row arriving starts one while another still reads): the answer of
    // an older one must not undo a newer one's.
    if (!self || ticket != self->refreshTicket_) co_return;
    available_ = available;
    // Counts applied answers only; outdated ones have already left above.
    ++refreshes_;
    redraw();
}

// Reached from both the change signal and the deferred call in the constructor. Whichever comes
// first takes the result, and the other finds none and returns.
QCoro::Task<void> PaymentProviderSection::handleConnectReturn() {
    PaymentReturnChannel& holder = PaymentReturnChannel::instance();
    const std::optional<PaymentReturnMap> map = holder.connectionResult();
    if (!map) co_return;
    // The map was copied out above, so it stays readable after the clearing. Clearing comes before
    // any wait, so a second call cannot announce the same return while this one is suspended.
    holder.clearConnectionResult();  // a return is handled once
    const std::optional<QString> key = connectReturnMessageKey(*map);
    if (!key) co_return;
    if (map->value(QStringLiteral("status")) == u"connected") {
        QCoro::Task<void> verifying = verifyConnection(*key);
        co_await std::move(verifying);
        co_return;
    }
    PaymentFlowUi::instance().errorToast(this, translate(*key));
    QCoro::Task<void> refreshing = refreshConnection();
    co_await std::move(refreshing);
}

// The returned status alone is not taken as proof: the rows are pulled first, and success is
// announced only if the stored row then says "connected".
QCoro::Task<void> PaymentProviderSection::verifyConnection(QString messageKey) {
    QPointer<PaymentProviderSection> self(this);
    QCoro::Task<void> pulling = pull();
    co_await std::move(pulling);
    if (!self) co_return;
    // A row nobody could read is not announced as connected: the tile turns connected
    // without a toast once the row arrives through sync.
    bool confirmed = false;
    // A local copy keeps the function alive while its coroutine is suspended, even if the section
    // and its deps_ are destroyed meanwhile.
    const auto read = deps_.readConnection;
    try {
        QCoro::Task<std::optional<PaymentConnectionsTableData>> reading = read();
        // Read directly from the repository, because the stream may not have delivered the pulled
        // row to connections_ yet.
        const std::optional<PaymentConnectionsTableData> row = co_await std::move(reading);
        confirmed = row && row->status == u"connected";
    } catch (...) {
        // A failed read leaves confirmed false, so it ends in the same warning as a row that is
        // absent or not connected.
        debugLog(kTag + QStringLiteral("bağlantı doğrulaması düştü: ") + errorText(std::current_exception()));
    }
    if (!self) co_return;
    if (confirmed)
        PaymentFlowUi::instance().successToast(this, translate(messageKey));
    else
        PaymentFlowUi::instance().warningToast(this, translate(QStringLiteral("payments.connect_not_confirmed")));
}

QCoro::Task<void> PaymentProviderSection::onTileTap() {
    if (busy_) co_return;
    QPointer<PaymentProviderSection> self(this);
    // Taken before the wait, so the action matches what the tile showed when it was tapped, even
    // if a row arrives meanwhile.
    const bool isConnected = connected();
    const std::function<QCoro::Task<bool>()> isEnabled = deps_.isEnabled;
    QCoro::Task<bool> asking = isEnabled();
    const bool enabled = co_await std::move(asking);
    if (!self) co_return;
    if (!enabled) {
        const PaymentQuestion q =
            paymentQuestion(QStringLiteral("payments.section_title"),
                            QStringLiteral("payments.temporarily_unavailable"), QStringLiteral("common.ok"), false);
        QCoro::Task<bool> telling = PaymentFlowUi::instance().ask(this, q);
        // The sheet has a single button and its answer is ignored; it only informs.
        co_await std::move(telling);
        co_return;
    }
    if (isConnected) {
        QCoro::Task<void> asking2 = confirmDisconnect();
        co_await std::move(asking2);
    } else {
        QCoro::Task<void> connecting = connectAccount();
        co_await std::move(connecting);
    }
}

// Changing the flag also changes the look string in redraw(), so the tile is rebuilt with or
// without its tap handler.
void PaymentProviderSection::setBusy(bool busy) {
    busy_ = busy;
    redraw();
}

QCoro::Task<void> PaymentProviderSection::connectAccount() {
    QPointer<PaymentProviderSection> self(this);
    setBusy(true);
    // Ends the busy state on every exit: a refused address, a failed launch, an exception or
    // success. The tile is therefore usable again while the user is still in the browser.
    auto clear = qScopeGuard([self] {
        if (self) self->setBusy(false);
    });
    const PaymentRepo repo = repository_;
    QCoro::Task<std::optional<QString>> asking = repo.authorizeUrl();
    const std::optional<QString> url = co_await std::move(asking);
    if (!self) co_return;
    // Only a web address goes to the browser; anything else the function answered is refused.
    if (!url || !isOpenableAuthorizationUrl(*url)) {
        if (url) debugLog(kTag + QStringLiteral("refused authorization address: ") + *url);
        PaymentFlowUi::instance().errorToast(this, translate(QStringLiteral("payments.connect_failed")));
        co_return;
    }
    // Set before the launch, since onResumed() does nothing without it and the application may
    // lose and regain focus as soon as the browser opens.
    awaitingReturn_ = true;
    if (!DesktopOpener::instance().openUrlIn(QUrl(*url), UrlLaunchMode::externalApplication))
        PaymentFlowUi::instance().errorToast(this, translate(QStringLiteral("payments.connect_failed")));
}

QCoro::Task<void> PaymentProviderSection::confirmDisconnect() {
    QPointer<PaymentProviderSection> self(this);
    const PaymentQuestion q =
        paymentQuestion(QStringLiteral("payments.disconnect_title"), QStringLiteral("payments.disconnect_confirm"),
                        QStringLiteral("payments.disconnect"));
    QCoro::Task<bool> asking = PaymentFlowUi::instance().ask(this, q);
    const bool confirmed = co_await std::move(asking);
    // Dismissing the sheet counts as a no, so the account stays connected.
    if (!self || !confirmed) co_return;
    QCoro::Task<void> disconnecting = disconnectAccount();
    co_await std::move(disconnecting);
}

QCoro::Task<void> PaymentProviderSection::disconnectAccount() {
    QPointer<PaymentProviderSection> self(this);
    setBusy(true);
    // Card payments still waiting for the card-reader app are settled while the account is
    // still connected.
    const std::function<QCoro::Task<void>()> recover = deps_.recoverSilently;
    try {
        QCoro::Task<void> recovering = recover();
        co_await std::move(recovering);
    } catch (...) {
        // A failed recovery is only logged and does not stop the disconnect.
        debugLog(kTag + QStringLiteral("recovery before disconnect: ") + errorText(std::current_exception()));
    }
    const PaymentRepo repo = repository_;
    QCoro::Task<bool> disconnecting = repo.disconnect();
    const bool ok = co_await std::move(disconnecting);
    if (!self) co_return;
    // Cleared before the toast, so the tile already accepts taps again when the outcome is shown.
    setBusy(false);
    if (ok)
        PaymentFlowUi::instance().successToast(this, translate(QStringLiteral("payments.disconnected")));
    else
        PaymentFlowUi::instance().errorToast(this, translate(QStringLiteral("common.error")));
}

QCoro::Task<void> PaymentProviderSection::onResumed() {
    if (!awaitingReturn_) co_return;
    // Cleared before the wait, so another activation during the pull does not start a second one.
    // One connect attempt leads to at most one pull from here.
    awaitingReturn_ = false;
    QCoro::Task<void> pulling = pull();
    co_await std::move(pulling);
}

// Fetches the connection rows and then refreshes availability. Errors from the fetch are logged
// and not passed on, so callers can carry on to their own checks afterwards.
QCoro::Task<void> PaymentProviderSection::pull() {
    QPointer<PaymentProviderSection> self(this);
    const std::function<QCoro::Task<void>()> pullConnections = deps_.pullConnections;
    try {
        QCoro::Task<void> pulling = pullConnections();
        co_await std::move(pulling);
    } catch (...) {
        debugLog(kTag + QStringLiteral("pull failed: ") + errorText(std::current_exception()));
    }
    // Whether the pull succeeded or not.
    if (!self) co_return;
    QCoro::Task<void> refreshing = refreshConnection();
    co_await std::move(refreshing);
}

// Rebuilds the card when its content changed and otherwise only updates visibility. It emits
// redrawn on every path, including when nothing was rebuilt.
void PaymentProviderSection::redraw() {
    const bool shown = available_ && connections_.has_value();
    // The tile stays while nothing it shows changed, so a tap is not lost to a redraw.
    QString look;
    // The string stands for everything variable on the tile. A connected account might give
    // "Studio North · EUR", and "Studio North · EUR|busy" during work; an unconnected one gives an
    // empty string or "|busy". Anything new that the tile displays must be added here, or its
    // change will not cause a rebuild.
    if (shown)
        look = (connected() ? connectedSubtitle(*providerRow()) : QString()) +
               (busy_ ? QStringLiteral("|busy") : QString());
    // The card test matters because an idle, unconnected tile has an empty look, the same as a
    // hidden section; without it the first card would never be built.
    if (card_ && look == look_) {
        setVisible(shown);
        emit redrawn();
        return;
    }
    look_ = look;
    if (card_) {
        // Deletion is deferred because this can run inside the old tile's own tap handler, through
        // onTileTap() and setBusy(). Hiding it first keeps the old card from showing beside the
        // new one until the event loop deletes it.
        card_->hide();
        card_->deleteLater();
        // These point into the old card, so they are cleared with it and stay null if the section
        // is now hidden.
        card_ = nullptr;
        tile_ = nullptr;
        subtitle_ = nullptr;
    }
    trailingIcon_.clear();
    setVisible(shown);
    if (!shown) {
        emit redrawn();
        return;
    }
    const bool isConnected = connected();
    SettingsTileOptions o;
    o.icon = QStringLiteral("credit_card");
    o.title = QStringLiteral("SumUp");
    const QString subtitle = isConnected ? connectedSubtitle(*providerRow())
                                         // "payments.not_connected" already reads as the card route's block reason.
                                         : translate(QStringLiteral("payments.account_not_connected"));
    subtitle_ = new AppText(subtitle, AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 2);
    subtitle_->setObjectName(QStringLiteral("paymentProviderSubtitle"));
    // The colour is fixed when the style is made, so it is set again when the theme changes.
    followTheme(subtitle_,
                [s = subtitle_] { s->setStyle(AppTextStyles::bodySmall().withColor(Palette::textSecondary())); });
    o.subtitleView = subtitle_;
    if (isConnected) {
        o.trailing = new IconView(QStringLiteral("check_circle"), IconSize::md, PaymentPalette::paid);
        trailingIcon_ = QStringLiteral("check_circle");
    } else {
        trailingIcon_ = QStringLiteral("chevron_right");
    }
    QPointer<PaymentProviderSection> self(this);
    // A busy tile gets no tap handler; the test in onTileTap() also stops a tap that still gets
    // through.
    if (!busy_)
        o.onTap = [self] {
            if (self) detach(self->onTileTap(), self, kTag);
        };
    tile_ = new SettingsTile(o);
    tile_->setObjectName(QStringLiteral("paymentProviderTile"));
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, SettingsMetrics::cardPadding);
    v->setSpacing(Spacing::md);
    v->addWidget(tile_);
    auto* info = new ProviderInfoBox(inner);
    auto* infoRow = new QHBoxLayout;
    infoRow->setContentsMargins(SettingsMetrics::cardPadding, 0, SettingsMetrics::cardPadding, 0);
    infoRow->addWidget(info);
    v->addLayout(infoRow);
    card_ = new DetailSectionCard(translate(QStringLiteral("payments.section_title")), QStringLiteral("point_of_sale"),
                                  {inner}, this);
    column_->addWidget(card_);
    emit redrawn();
}

}  // namespace qw
