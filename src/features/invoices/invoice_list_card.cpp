/*
 * Turns an invoice and the invoice settings into ready display texts and colours, then lays them
 * out as a tappable card. invoiceListCardFacts() makes the decisions about badges, fallbacks and
 * the overdue mark, and the InvoiceListCard constructor only places its results. The facts are
 * worked out once, at construction, so a changed invoice needs a new card; invoiceRowUnchanged()
 * tells whether the old one will still do.
 */
#include "features/invoices/invoice_list_card.h"

#include "core/translations.h"
#include "features/records/invoice_status_color.h"
#include "ui/app_text_styles.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/marquee_text.h"
#include "ui/style/list_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qw {

namespace {
// The dates under the total are small beside their caption text.
constexpr int kStripIcon = 11;
}  // namespace

QString invoiceStatusIcon(const QString& status) {
    // The table is built on the first call and then reused. Its keys must be lower case, because
    // the status is lowered before the lookup: "Paid" finds "paid" and gives check_circle.
    static const QHash<QString, QString> icons = {
        {QStringLiteral("draft"), QStringLiteral("edit_note")},
        {QStringLiteral("sent"), QStringLiteral("send")},
        {QStringLiteral("paid"), QStringLiteral("check_circle")},
        {QStringLiteral("overdue"), QStringLiteral("warning")},
        {QStringLiteral("cancelled"), QStringLiteral("cancel")},
        {QStringLiteral("refunded"), QStringLiteral("undo")},
        {QStringLiteral("pending"), QStringLiteral("hourglass_empty")},
        {QStringLiteral("converted"), QStringLiteral("swap_horiz")},
    };
    return icons.value(status.toLower(), QStringLiteral("receipt_long"));
}

std::optional<QString> formatOptionalDate(const std::optional<Instant>& date) {
    if (!date) return std::nullopt;
    // The instant is converted to local time before it is formatted, so the day shown is the
    // user's, which near midnight can differ from the UTC day.
    return formatShortDate(date->toLocal());
}

// A field newly drawn by the card has to be compared here too, or a row could keep showing its old
// value. Only the two records are compared: settings and language also shape the card's texts, but
// a change in them is not noticed here.
bool invoiceRowUnchanged(const Invoice& a, const Invoice& b) {
    return a.id == b.id && a.updatedAt == b.updatedAt && a.invoiceNo == b.invoiceNo && a.status == b.status &&
           a.documentType == b.documentType && a.clientName == b.clientName && a.total == b.total &&
           a.currencyCode == b.currencyCode && a.currencySymbol == b.currencySymbol && a.invoiceDate == b.invoiceDate &&
           a.dueDate == b.dueDate && a.paymentMethod == b.paymentMethod;
}

InvoiceListCardFacts invoiceListCardFacts(const Invoice& invoice, const InvoiceSettings& settings) {
    // For a type other than receipt or credit note, badgeText stays empty and badgeColor stays
    // unset; the card tests the text before it uses the colour.
    InvoiceListCardFacts f;
    f.numberText = QLatin1Char('#') + (invoice.invoiceNo.isEmpty() ? QStringLiteral("-") : invoice.invoiceNo);
    if (invoice.documentType == QLatin1String("receipt")) {
        f.badgeText = translate(QStringLiteral("invoices.receipt_badge"));
        f.badgeColor = Palette::brandViolet();
    } else if (invoice.documentType == QLatin1String("credit_note")) {
        f.badgeText = translate(QStringLiteral("invoices.credit_note"));
        f.badgeColor = Palette::warning();
    }
    f.statusText = translate(invoiceStatusLabel(invoice.status));
    // invoiceStatusColor() returns something that is called to get the colour. The call happens
    // here, so the facts hold a fixed colour rather than a palette role.
    f.statusColor = invoiceStatusColor(invoice.status)();
    f.statusIcon = invoiceStatusIcon(invoice.status);
    f.clientText = invoice.clientName.isEmpty() ? translate(QStringLiteral("common.unknown")) : invoice.clientName;
    f.totalText = settings.withCurrency(invoice.currencyCode, invoice.currencySymbol).formatMoney(invoice.total);
    // value_or() always yields an instant, so the optional that comes back has a value and can be
    // dereferenced. An invoice without an invoice date shows the day it was created.
    f.dateText = *formatOptionalDate(invoice.invoiceDate.value_or(invoice.createdAt));
    f.dueText = formatOptionalDate(invoice.dueDate).value_or(QString());
    // Overdue follows the status alone and no date is compared: a "sent" invoice whose due date
    // has passed is not marked.
    f.dueOverdue = invoice.status.toLower() == QLatin1String("overdue");
    return f;
}

// The facts are computed from the member invoice_, since the parameter has already been moved
// from. The settings are used during construction only and no reference to them is kept.
InvoiceListCard::InvoiceListCard(Invoice invoice, const InvoiceSettings& settings, std::function<void()> onTap,
                                 QWidget* parent)
    : QWidget(parent), invoice_(std::move(invoice)) {
    setObjectName(QStringLiteral("invoiceListCard"));
    facts_ = invoiceListCardFacts(invoice_, settings);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ListMetrics::rowCardGap);

    auto* top = new QHBoxLayout();
    top->setSpacing(Spacing::md);
    top->addWidget(new GradientIconTile(facts_.statusIcon, facts_.statusColor, GradientIconTile::regular, content), 0,
                   Qt::AlignVCenter);
    auto* middle = new QVBoxLayout();
    middle->setSpacing(ListMetrics::rowCardLineGap);
    auto* numberLine = new QHBoxLayout();
    numberLine->setSpacing(Spacing::sm);
    auto* number = new MarqueeText(facts_.numberText, AppTextStyles::bodyMedium().withWeight(QFont::Bold), content);
    number->setObjectName(QStringLiteral("invoiceCardNumber"));
    // The number has the only stretch in this line, so it takes the width left over by the badge
    // and the status pill, which keep their own size.
    numberLine->addWidget(number, 1, Qt::AlignVCenter);
    if (!facts_.badgeText.isEmpty()) {
        auto* badge = new StatusPill(facts_.badgeText, facts_.badgeColor, QString(), content);
        badge->setObjectName(QStringLiteral("invoiceCardType"));
        numberLine->addWidget(badge, 0, Qt::AlignVCenter);
    }
    auto* status = new StatusPill(facts_.statusText, facts_.statusColor, QString(), content);
    status->setObjectName(QStringLiteral("invoiceCardStatus"));
    numberLine->addWidget(status, 0, Qt::AlignVCenter);
    middle->addLayout(numberLine);
    middle->addWidget(new IconTextLine(QStringLiteral("person_outline"), facts_.clientText, content));
    top->addLayout(middle, 1);
    column->addLayout(top);

    auto* strip = new QWidget;
    auto* sr = new QHBoxLayout(strip);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->setSpacing(Spacing::xsPlus);
    auto* total =
        new AppText(facts_.totalText,
                    AppTextStyles::titleMedium().withWeight(QFont::ExtraBold).withColor(Palette::success()), 1, strip);
    total->setObjectName(QStringLiteral("invoiceCardTotal"));
    sr->addWidget(total, 0, Qt::AlignVCenter);
    // The stretch keeps the total at the left and pushes the dates to the right edge.
    sr->addStretch(1);
    const TextStyle grey = AppTextStyles::caption().withColor(Palette::textSecondary());
    sr->addWidget(new IconView(QStringLiteral("calendar_today"), kStripIcon, Palette::textSecondary, strip), 0,
                  Qt::AlignVCenter);
    auto* date = new AppText(facts_.dateText, grey, 1, strip);
    date->setObjectName(QStringLiteral("invoiceCardDate"));
    sr->addWidget(date, 0, Qt::AlignVCenter);
    // Without a due date neither the icon nor the text is created, so the invoice date ends the
    // strip.
    if (!facts_.dueText.isEmpty()) {
        // Icon and text share one role so that they turn red together. The icon is given the role
        // itself, the text the colour that the role returns now.
        const ColorRole& dueColour = facts_.dueOverdue ? Palette::danger : Palette::textSecondary;
        sr->addSpacing(Spacing::sm);
        sr->addWidget(new IconView(QStringLiteral("event"), kStripIcon, dueColour, strip), 0, Qt::AlignVCenter);
        auto* due = new AppText(facts_.dueText, AppTextStyles::caption().withColor(dueColour()), 1, strip);
        due->setObjectName(QStringLiteral("invoiceCardDue"));
        sr->addWidget(due, 0, Qt::AlignVCenter);
    }
    column->addWidget(new InfoPanel(
        {strip}, QMargins(Spacing::smPlus, ListMetrics::rowPanelPadV, Spacing::smPlus, ListMetrics::rowPanelPadV)));
    // When the card is taller than its content, the extra height collects below the panel instead
    // of spreading the rows apart.
    column->addStretch(1);

    SurfaceCard::Options o;
    // The accent uses the same status colour as the icon tile and the status pill.
    o.accentColor = facts_.statusColor;
    o.onTap = std::move(onTap);
    o.padding = ListMetrics::rowCardPadding;
    o.cornerRadius = Radius::panel;
    o.expandChild = true;
    // The card fills this widget through a layout without margins, so the outer widget adds no
    // space of its own around it.
    auto* card = new SurfaceCard(content, o, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(card);
}

}  // namespace qw
