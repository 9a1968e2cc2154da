#include "features/clients/client_list.h"

#include "core/timer.h"
#include "core/translations.h"
#include "features/clients/client_cross_search.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/motion.h"
#include "ui/style/list_metrics.h"
#include "ui/style/palette.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

namespace {
ClientDetailOpener& openerSlot() {
    static ClientDetailOpener opener;
    return opener;
}
}  // namespace

std::optional<QString> ClientListQuery::search() const {
    if (searchText.trimmed().isEmpty()) return std::nullopt;
    return searchText;
}

RelevanceDescriptor clientRelevanceLabels(const Client& c) {
    QStringList secondary;
    for (const QString& phone : c.allPhones())
        if (!phone.isEmpty()) secondary << phone;
    if (!c.company.isEmpty()) secondary << c.company;
    RelevanceDescriptor d;
    d.title = c.name;
    d.subtitle = secondary.join(QStringLiteral(" · "));
    d.date = (c.updatedAt ? *c.updatedAt : c.createdAt).toQDateTime();
    return d;
}

std::unique_ptr<PagedListController<Client>> clientListControllerFor(const ClientListQuery& query,
                                                                     const ClientRepo& repo, QObject* parent) {
    // The repository is copied: the controller may outlive the caller's reference.
    auto loader = [query, repo](qint64 limit) {
        return searchableListStream<Client>(query.searchText, &clientRelevanceLabels, limit, [query, repo](qint64 l) {
            return repo.watchClients(l, query.search(), query.sort);
        });
    };
    return std::make_unique<PagedListController<Client>>(std::move(loader), parent);
}

std::vector<Client> clientsWithStats(const std::vector<Client>& rows, const ClientStatsMap& stats) {
    std::vector<Client> out;
    out.reserve(rows.size());
    for (const Client& c : rows) {
        const auto it = stats.constFind(c.id);
        out.push_back(it == stats.constEnd() ? c : c.withStats(it->jobs, it->revenue));
    }
    return out;
}

ClientListEmptyKind clientListEmptyKind(const ClientListQuery& query) {
    return query.search() ? ClientListEmptyKind::noResults : ClientListEmptyKind::clientsEmptyState;
}

QWidget* makeClientNoResultsView(QWidget* parent) {
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(ListMetrics::noResultsGap);
    auto* icon = new QLabel(view);
    icon->setObjectName(QStringLiteral("noResultsIcon"));
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("search_off"), ListMetrics::noResultsIcon, Palette::textMuted(),
                                     view->devicePixelRatioF()));
    icon->setFixedSize(ListMetrics::noResultsIcon, ListMetrics::noResultsIcon);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* text = new AppText(translate(QStringLiteral("common.no_results")), AppTextStyles::titleMedium(), 0, view);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    return view;
}

QCoro::Task<bool> confirmClientDelete(QWidget* context, Client client,
                                      std::function<void(const Client&)> deleteClientFromList) {
    ConfirmOptions options;
    options.confirmLabel = translate(QStringLiteral("common.delete"));
    options.showCancel = true;
    options.cancelLabel = translate(QStringLiteral("common.cancel"));
    QCoro::Task<std::optional<bool>> sheet =
        showConfirmSheet(context, translateArgs(QStringLiteral("clients.delete_confirm"), {client.name}),
                         translate(QStringLiteral("common.delete")), options);
    const std::optional<bool> answer = co_await std::move(sheet);
    if (answer != true) co_return false;
    QTimer::singleShot(0, [client = std::move(client), deleteClientFromList = std::move(deleteClientFromList)] {
        if (deleteClientFromList) deleteClientFromList(client);
    });
    co_return true;
}

void setClientDetailOpener(ClientDetailOpener opener) { openerSlot() = std::move(opener); }

bool openClientDetail(QWidget* context, const QString& clientId) {
    if (!openerSlot()) return false;
    openerSlot()(context, clientId);
    return true;
}

namespace {
// The close timer of one choice lives as long as its screen.
class SelectionCloseTimer : public QObject {
public:
    SelectionCloseTimer(QWidget* screen, std::unique_ptr<Timer> timer) : QObject(screen), timer_(std::move(timer)) {}
    Timer& timer() { return *timer_; }

private:
    std::unique_ptr<Timer> timer_;
};
}  // namespace

void returnChosenClient(QWidget* screen, AppRouter& router, const Client& client, TimerSource& timers) {
    if (QWidget* focused = screen->focusWidget()) focused->clearFocus();
    auto* holder = new SelectionCloseTimer(screen, timers.create());
    const QVariant result = QVariant::fromValue(clientSelectionResult(client));
    holder->timer().start(std::chrono::milliseconds(ListMetrics::selectionCloseMs),
                          [page = QPointer<QWidget>(screen), nav = QPointer<AppRouter>(&router),
                           self = QPointer<SelectionCloseTimer>(holder), result] {
                              if (self) self->deleteLater();
                              if (!page || !nav || nav->currentPage() != page || !nav->canPop()) return;
                              nav->pop(result);
                          });
}

ClientCountProvider::ClientCountProvider(const ClientRepo& repo, QObject* parent) : QObject(parent), repo_(repo) {}

void ClientCountProvider::setQuery(const ClientListQuery& query) {
    if (query_ == query) return;
    query_ = query;
    stream_ = repo_.watchCount(query.search());
    // A failure keeps the last count on screen.
    stream_.listen([this](const std::vector<qint64>& counts) {
        const qint64 n = counts.empty() ? 0 : counts.front();
        if (n == count_) return;
        count_ = n;
        emit countChanged(n);
    });
}

ClientCountChip::ClientCountChip(ClientCountProvider* provider, QWidget* parent)
    : QWidget(parent),
      label_(new AppText({}, AppTextStyles::bodyMediumStrong(), 2, this)),
      animation_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    animation_->setDuration(ListMetrics::countCardMs);
    animation_->setEasingCurve(Motion::easeOutCubic());
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        updateGeometry();
        update();
    });
    connect(provider, &ClientCountProvider::countChanged, this, [this](qint64 n) { show(n); });
    connect(&Translations::instance(), &Translations::languageChanged, this, [this] { show(shown_); });
    show(provider->count());
    progress_ = shown_ > 0 ? 1.0 : 0.0;
}

QString ClientCountChip::text() const {
    return translate(QStringLiteral("menu.clients")) + QStringLiteral(": ") + QString::number(shown_);
}

void ClientCountChip::show(qint64 count) {
    shown_ = count;
    label_->setText(text());
    const double target = count > 0 ? 1.0 : 0.0;
    if (target == progress_ && animation_->state() != QAbstractAnimation::Running) {
        updateGeometry();
        return;
    }
    animation_->stop();
    animation_->setStartValue(progress_);
    animation_->setEndValue(target);
    animation_->start();
}

QSize ClientCountChip::naturalSize() const {
    const int textLeft = ListMetrics::countCardPadH + ListMetrics::countCardIcon + ListMetrics::countCardGap;
    const QSize t = label_->sizeHint();
    return {textLeft + t.width() + ListMetrics::countCardPadH,
            std::max(t.height(), ListMetrics::countCardIcon) + 2 * ListMetrics::countCardPadV};
}

QSize ClientCountChip::sizeHint() const {
    const QSize full = naturalSize();
    return {progress_ > 0 ? full.width() : 0, int(full.height() * progress_ + 0.5)};
}

void ClientCountChip::paintEvent(QPaintEvent*) {
    const QSize full = naturalSize();
    label_->setGeometry(ListMetrics::countCardPadH + ListMetrics::countCardIcon + ListMetrics::countCardGap,
                        (full.height() - label_->sizeHint().height()) / 2,
                        width() - ListMetrics::countCardPadH * 2 - ListMetrics::countCardIcon -
                            ListMetrics::countCardGap,
                        label_->sizeHint().height());
    label_->setVisible(height() >= full.height());
    if (height() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Anchored at the top: the card is cut from below while it grows or shrinks.
    p.setClipRect(rect());
    p.setPen(QPen(Palette::border(), 1));
    p.setBrush(Palette::surface());
    p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1.0, full.height() - 1.0), ListMetrics::countCardRadius,
                      ListMetrics::countCardRadius);
    p.drawPixmap(ListMetrics::countCardPadH, (full.height() - ListMetrics::countCardIcon) / 2,
                 AppIcons::pixmap(QStringLiteral("people"), ListMetrics::countCardIcon, Palette::textSecondary(),
                                  devicePixelRatioF()));
}

}  // namespace qw
