/*
 * Counts the form links and their submissions for a summary card, and shows the client of a link
 * as a small chip. The card keeps the latest rows of two repository streams; either stream or a
 * timer leads to refresh(), which counts anew and updates texts, pill and height, while
 * paintEvent() draws the background, icon and badge under the child widgets. The chip gets its
 * content from a LinkedClientView, which calls build() with the client it has found, and takes no
 * space until that client is loaded.
 */
#include "features/form_links/form_links.h"

#include "core/translations.h"
#include "features/clients/client_list.h"
#include "features/clients/linked_client_view.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/tile_pieces.h"
#include "ui/style/list_metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSet>
#include <QTimer>

namespace qw {

namespace {
// Links expire without any change in the streams, so the count is repeated every 30 s; an expired
// link can stay counted as active for about that long.
constexpr int kClockMs = 30000;
}

// Active links are neither used nor expired. Pending counts unprocessed submissions whose link is
// in the list, even if that link is used or expired. With links a (open), b (used) and c
// (expired), and unprocessed submissions for b and for an unlisted x, the result is total 3,
// active 1, pending 1.
FormLinksSummary summarizeFormLinks(const std::vector<FormLink>& links, const std::vector<FormSubmission>& submissions,
                                    const Instant& now) {
    FormLinksSummary s;
    s.total = int(links.size());
    QSet<QString> ids;
    for (const FormLink& l : links) {
        ids.insert(l.id);
        if (!l.isUsed && !l.isExpired(now)) ++s.active;
    }
    for (const FormSubmission& sub : submissions)
        if (!sub.isProcessed && ids.contains(sub.formLinkId)) ++s.pending;
    return s;
}

FormLinksSummaryCard::FormLinksSummaryCard(const FormLinkRepo& repo, std::function<Instant()> clock, QWidget* parent)
    : QWidget(parent), clock_(std::move(clock)), timer_(new QTimer(this)) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    row_ = new QWidget(this);
    outer->addWidget(row_);
    auto* row = new QHBoxLayout(row_);
    // The wide left margin keeps the text clear of the icon, which paintEvent() draws straight
    // onto the card.
    row->setContentsMargins(ListMetrics::summaryCardPad + ListMetrics::summaryIcon + ListMetrics::summaryGap,
                            ListMetrics::summaryCardPad, ListMetrics::summaryCardPad, ListMetrics::summaryCardPad);
    row->setSpacing(ListMetrics::summaryGap);
    active_ = new AppText({}, AppTextStyles::bodyMediumStrong().withWeight(ListMetrics::summaryTextWeight), 2, row_);
    row->addWidget(active_, 1);
    // The text's own size hint leaves out contents margins: the pad is the box's layout.
    badgeBox_ = new QWidget(row_);
    auto* box = new QHBoxLayout(badgeBox_);
    box->setContentsMargins(ListMetrics::summaryBadgePadH, ListMetrics::summaryBadgePadV, ListMetrics::summaryBadgePadH,
                            ListMetrics::summaryBadgePadV);
    badge_ = new AppText({}, AppTextStyles::caption().withWeight(ListMetrics::summaryTextWeight), 1, badgeBox_);
    box->addWidget(badge_);
    row->addWidget(badgeBox_, 0, Qt::AlignVCenter);

    // The listeners call refresh(), so they are attached only after the labels and boxes it writes
    // to exist.
    linksStream_ = repo.watchLinks();
    linksStream_.listen([this](const std::vector<FormLink>& rows) {
        links_ = rows;
        refresh();
    });
    submissionsStream_ = repo.watchSubmissions();
    submissionsStream_.listen([this](const std::vector<FormSubmission>& rows) {
        submissions_ = rows;
        refresh();
    });
    timer_->setInterval(kClockMs);
    connect(timer_, &QTimer::timeout, this, &FormLinksSummaryCard::refresh);
    timer_->start();
    // Sets the starting state: with no rows yet the content is hidden and the height is 0.
    refresh();
}

QString FormLinksSummaryCard::activeText() const {
    return translate(QStringLiteral("form_link.status_active")) + QStringLiteral(": ") +
           QString::number(summary_.active);
}

QString FormLinksSummaryCard::pendingText() const {
    // The empty text tells refresh() to show no pill.
    if (summary_.pending <= 0) return {};
    return translate(QStringLiteral("form_link.sub_pending")) + QLatin1Char(' ') + QString::number(summary_.pending);
}

QString FormLinksSummaryCard::badgeText() const {
    return translatePlural(QStringLiteral("common.item_count"), summary_.total);
}

// An empty card collapses to height 0 and does not show zero counts. Without a clock function the
// system clock is read.
void FormLinksSummaryCard::refresh() {
    summary_ = summarizeFormLinks(links_, submissions_, clock_ ? clock_() : Clock::now());
    const bool shown = summary_.total > 0;
    row_->setVisible(shown);
    setFixedHeight(shown ? row_->sizeHint().height() : 0);
    active_->setText(activeText());
    badge_->setText(badgeText());
    const QString pending = pendingText();
    // A pill is replaced, not edited, when its text changes; an equal text keeps the old one. When
    // pending falls to 0 the new text is empty, so the pill is deleted and none is made.
    if (pending_ && pending_->label()->text() != pending) {
        delete pending_;
        pending_ = nullptr;
    }
    if (!pending_ && !pending.isEmpty()) {
        pending_ = new StatusPill(pending, Palette::warning(), QStringLiteral("pending_actions"), row_);
        // Index 1 puts the pill between the active text at 0 and the badge.
        static_cast<QHBoxLayout*>(row_->layout())->insertWidget(1, pending_, 0, Qt::AlignVCenter);
    }
    update();
}

void FormLinksSummaryCard::paintEvent(QPaintEvent*) {
    if (summary_.total == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::border(), 1));
    p.setBrush(Palette::surface());
    // The half-pixel inset puts the 1-pixel border's centre on pixel centres, so it stays sharp
    // and inside the widget: a width of 100 is drawn from 0.5 to 99.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ListMetrics::summaryCardRadius,
                      ListMetrics::summaryCardRadius);
    p.drawPixmap(
        ListMetrics::summaryCardPad, (height() - ListMetrics::summaryIcon) / 2,
        AppIcons::pixmap(QStringLiteral("link"), ListMetrics::summaryIcon, Palette::info(), devicePixelRatioF()));
    // The badge box's geometry is relative to row_, while painting uses the card's coordinates,
    // hence the shift by the row's position.
    const QRect b = badgeBox_->geometry().translated(row_->pos());
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::raised());
    p.drawRoundedRect(QRectF(b), ListMetrics::summaryBadgeRadius, ListMetrics::summaryBadgeRadius);
}

// Starts at size 0 and grows in build(). With no client id it makes no view and stays empty for
// good, as setLink() does nothing without one.
LinkedClientChip::LinkedClientChip(const FormLink& link, const ClientRepo& repo, QWidget* parent)
    : QWidget(parent), clientId_(link.clientId.value_or(QString())) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedSize(0, 0);
    if (clientId_.isEmpty()) return;
    view_ = new LinkedClientView(
        clientId_, [this](const std::optional<Client>& client, bool loaded) { return build(client, loaded); }, this,
        repo);
    layout->addWidget(view_);
}

// Has three outcomes: not loaded gives no widget and size 0; a missing client or one with an empty
// name gives a muted pill that cannot be tapped; a named client gives a tappable pill.
QWidget* LinkedClientChip::build(const std::optional<Client>& client, bool loaded) {
    if (!loaded) {
        shown_ = Shown::nothing;
        text_.clear();
        setFixedSize(0, 0);
        return nullptr;
    }
    const bool gone = !client || client->name.isEmpty();
    shown_ = gone ? Shown::deleted : Shown::client;
    text_ = gone ? translate(QStringLiteral("form_link.client_deleted")) : client->name;
    auto* pill = new StatusPill(text_, gone ? Palette::textMuted() : Palette::info(), QStringLiteral("person"));
    QWidget* content = pill;
    if (!gone)
        content = new TappableSurface(
            pill, [this] { tap(); }, {}, ListMetrics::summaryBadgeRadius);
    // The chip is exactly its pill: the row it sits in leaves no gap for a missing one.
    setFixedSize(content->sizeHint());
    return content;
}

void LinkedClientChip::setLink(const FormLink& link) {
    const QString id = link.clientId.value_or(QString());
    if (!view_ || id.isEmpty()) return;  // the row makes a chip only for a link with a client
    // Both ids change together, because tap() opens clientId_ while the view displays the client
    // it was given.
    clientId_ = id;
    view_->setClientId(id);
}

void LinkedClientChip::tap() {
    if (shown_ != Shown::client) return;
    openClientDetail(this, clientId_);
}

}  // namespace qw
