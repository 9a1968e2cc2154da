/*
 * Turns stored invoices and their payments into what the counter's sales history shows: filter
 * chips, rows, a day summary, an action menu and a details sheet. The functions in the first part
 * hold the rules and build no widgets; they take a document and return ids, labels, colours or
 * amounts. The widgets below call them while being constructed or painted and keep no link to a
 * database. A tap leaves a widget through the std::function it was given, and the two coroutines
 * at the end put the menu and the details in a bottom sheet and wait for it to close. Status and
 * document type are compared trimmed and in lower case throughout the rules.
 */
#include "features/pos/pos_history.h"

#include "core/money.h"
#include "core/translations.h"
#include "features/documents/document_format.h"
#include "features/invoices/invoice_detail_rules.h"
#include "features/invoices/invoice_list_card.h"
#include "features/lists/record_list_view.h"
#include "features/payments/payment_sheet_parts.h"
#include "features/payments/terminal/terminal_config.h"
#include "features/pos/pos_catalogue_widgets.h"
#include "features/pos/pos_dialogs.h"
#include "features/records/invoice_status_color.h"
#include "features/records/payment_text.h"
#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/bottom_sheet.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/style/pos_style.h"
#include "ui/style/style_sheets.h"
#include "ui/tappable_surface.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <set>

namespace qw {

namespace PM = PosMetrics;

namespace {

// fromLatin1 turns each byte into one character, so keys passed here have to be plain ASCII.
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The results are compared with lower-case literals, so " Paid " and "paid" take the same branch.
QString lowered(const QString& s) { return s.trimmed().toLower(); }

// The label is created without a parent; the caller has to put it in a layout, which then gives it
// an owner.
AppText* text(const QString& t, const TextStyle& style, const QColor& colour, int maxLines = 1) {
    return new AppText(t, style.withColor(colour), maxLines);
}

// The line is painted by filling its background, which needs autoFillBackground as well as the
// palette. The border colour is read once, when the divider is built.
QWidget* divider(QWidget* parent = nullptr) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(Layout::hairline);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, Palette::border());
    line->setPalette(p);
    return line;
}

// Wraps a widget that has no padding of its own, such as a divider, in vertical margins. The box
// owns the inner widget and has no parent until a layout takes it.
QWidget* spaced(QWidget* inner) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, Spacing::sm, 0, Spacing::sm);
    l->addWidget(inner);
    return box;
}

// A document without an invoice date falls back to its creation time, so a row and its details
// header show the same moment.
Instant documentInstant(const Invoice& d) { return d.invoiceDate.value_or(d.createdAt); }

}  // namespace

// ---------------------------------------------------------------- data

const QList<PosSaleFilter>& posSaleFilters() {
    // This order is also the order of the chips in PosHistoryFilterBar, which finds the filter of
    // a chip by its index here. The list is static, so the returned reference stays valid.
    static const QList<PosSaleFilter> filters = {PosSaleFilter::none,   PosSaleFilter::pending, PosSaleFilter::unpaid,
                                                 PosSaleFilter::refund, PosSaleFilter::cash,    PosSaleFilter::card};
    return filters;
}

// A second tap on the current filter clears it: with cash current, tapping cash gives none, while
// tapping card gives card.
PosSaleFilter posFilterAfterTap(PosSaleFilter current, PosSaleFilter tapped) {
    return tapped == current ? PosSaleFilter::none : tapped;
}

// Works out what is still owed and whether the sale is partly paid. With a total of 100 and 40
// paid, remaining is 60; with 110 paid, the difference of -10 becomes 0. For a total of zero or
// less, remaining keeps its default, so a refund never gets a balance from here.
PosSaleMoney posSaleMoneyOf(const Invoice& document, double paid, std::vector<JobPaymentsTableData> payments,
                            int decimals) {
    PosSaleMoney m;
    m.paid = paid;
    if (document.total > 0) {
        const double r = roundTo(document.total - paid, decimals);
        m.remaining = r > 0 ? r : 0.0;
    }
    m.payments = std::move(payments);
    // A document marked paid is never partial, even if its payments add up to less; remaining can
    // then still be above 0. The half unit added to paid keeps a tiny rounding shortfall from
    // counting as a partial payment.
    m.partial = lowered(document.status) != QLatin1String("paid") && paid > 0 &&
                paid + halfMoneyUnit(decimals) < document.total;
    return m;
}

// Decides which actions a document offers, in the order the menu lists them. "details" is in every
// result; each other id has its own condition. The ids are the contract with posSaleActionLook and
// with whoever receives the menu's choice, so a renamed id must change in all of them.
QStringList posSaleActionIds(const Invoice& d, const std::optional<PosSaleMoney>& money, bool providerPayments,
                             bool linkedInvoice) {
    const QString s = lowered(d.status);
    const QString k = lowered(d.documentType);
    const double t = d.total;
    const bool saleDocument = d.isSaleDocument();
    const bool pendingSale = s == QLatin1String("pending") && t > 0;
    const bool sentOrOverdue = s == QLatin1String("sent") || s == QLatin1String("overdue");
    QStringList ids;
    // Collecting needs known money with something left to pay. Without money there is no
    // "collect", even for a pending sale with a positive total.
    if (money && money->remaining > 0 && t > 0 && (s == QLatin1String("pending") || sentOrOverdue))
        ids << QStringLiteral("collect");
    ids << QStringLiteral("details");
    if (saleDocument && linkedInvoice) ids << QStringLiteral("view_invoice");
    // A cancelled document is not printed, and a sale document only when an invoice is linked to
    // it; documents that are not sale documents need no link.
    if (s != QLatin1String("cancelled") && !(saleDocument && !linkedInvoice)) ids << QStringLiteral("print");
    if (pendingSale) ids << QStringLiteral("check_pending");
    if (d.isOutstanding()) ids << QStringLiteral("mark_paid");
    if (d.isPaidNonNegative()) ids << QStringLiteral("refund");
    // Two ways lead to voiding: a paid receipt, or a sent or overdue document of whatever type,
    // both with a total of at least zero. A pending sale matches neither and gets "drop_pending"
    // instead, so the two never appear together.
    if ((k == QLatin1String("receipt") && s == QLatin1String("paid") && t >= 0) || (t >= 0 && sentOrOverdue))
        ids << QStringLiteral("void");
    if (pendingSale) ids << QStringLiteral("drop_pending");
    // A converted receipt offers this refund only when its internal notes hold some text; notes
    // made of spaces count as empty.
    if (k == QLatin1String("receipt") && s == QLatin1String("converted") && !d.internalNotes.trimmed().isEmpty())
        ids << QStringLiteral("invoice_refund");
    if (providerPayments && d.isPaidSale()) ids << QStringLiteral("clear_payment");
    if (d.isLiveInvoice()) ids << QStringLiteral("delete_invoice");
    if (d.isCancelledSale()) ids << QStringLiteral("restore");
    if (d.isVoidOrRefund()) ids << QStringLiteral("delete");
    return ids;
}

// Gives label key, icon name and colour for an id from posSaleActionIds. "void" and "drop_pending"
// share one look, as do "refund" and "invoice_refund", although the menu reports different ids for
// them.
PosSaleActionLook posSaleActionLook(const QString& id, const Invoice& document) {
    const QColor green = Palette::success(), amber = Palette::warning(), red = Palette::danger();
    if (id == QLatin1String("collect")) return {"payments.collect_button", "point_of_sale", green};
    if (id == QLatin1String("details")) return {"common_actions.details", "list", Palette::textPrimary()};
    if (id == QLatin1String("view_invoice")) return {"pos.view_invoice", "receipt", PosPalette::methodCard()};
    if (id == QLatin1String("print"))
        return {lowered(document.documentType) == QLatin1String("receipt") ? "pos.reprint" : "pos.reprint_invoice",
                "print", Palette::primary()};
    if (id == QLatin1String("check_pending")) return {"pos.check_pending", "sync", amber};
    if (id == QLatin1String("mark_paid")) return {"invoices.mark_paid", "check_circle", green};
    if (id == QLatin1String("refund") || id == QLatin1String("invoice_refund"))
        return {"pos.refund_action", "undo", amber};
    if (id == QLatin1String("void") || id == QLatin1String("drop_pending")) return {"pos.void_action", "cancel", red};
    if (id == QLatin1String("clear_payment")) return {"payments.clear_payment_action", "money_off", amber};
    if (id == QLatin1String("delete_invoice")) return {"pos.delete_invoice_action", "receipt", red};
    if (id == QLatin1String("restore")) return {"pos.restore_action", "settings_backup_restore", green};
    // An id without a branch above also ends here, so a new action needs its own branch or it will
    // look like a deletion.
    return {"common.delete", "delete", red};
}

// Builds the payment method's label and, for card providers, adds where it was paid. A row with no
// provider, or one not recognised here, keeps the bare method label.
QString paymentRowLabel(const JobPaymentsTableData& row) {
    QString label = paymentMethodLabel(row.method);
    const QString provider = row.provider.value_or(QString()).trimmed();
    if (provider == QLatin1String("sumup")) return label + QStringLiteral(" · SumUp");
    if (!provider.startsWith(QLatin1String("terminal_"))) return label;
    QString name;
    const std::optional<TerminalConfig>& config = TerminalState::instance().current();
    // The configured name is used only if the terminal is usable and its protocol is the one
    // stored in the row. A payment taken over another protocol must not carry the present
    // terminal's name, so it gets the default name.
    if (config && config->isUsable() && provider == QStringLiteral("terminal_") + memberName(config->protocol))
        name = config->name.trimmed();
    if (name.isEmpty()) name = tx("terminal.default_name");
    return label + QStringLiteral(" · ") + name;
}

// Confirmed is the normal case and gives an empty suffix. A status not listed here is returned
// untranslated and in its own spelling, so it stays visible.
QString paymentStatusSuffix(const QString& status) {
    const QString s = status.toLower();
    if (s == QLatin1String("pending")) return tx("payments.status_pending");
    if (s == QLatin1String("failed")) return tx("payments.status_failed");
    if (s == QLatin1String("refunded")) return tx("payments.status_refunded");
    if (s == QLatin1String("confirmed")) return QString();
    return status;
}

// Finds the one rate that can stand beside the tax amount. Lines at 19, 19 and 0 give 19, because
// lines without tax are left out; lines at 19 and 7 give nothing. The document's own rate counts
// only when no line has a rate above 0.
std::optional<double> posCommonTaxRate(const Invoice& document) {
    std::set<double> rates;
    for (const InvoiceLineItem& line : document.lineItems)
        if (line.taxRate > 0) rates.insert(line.taxRate);
    if (rates.size() == 1) return *rates.begin();
    if (rates.empty() && document.taxRate > 0) return document.taxRate;
    return std::nullopt;
}

// The order is document type, refund, status, and a row may show all three. A paid status adds no
// chip, so a paid receipt with a total of zero or more has none.
QList<PosRowChip> posHistoryRowChips(const Invoice& d) {
    const QString s = lowered(d.status);
    const bool refund = d.total < 0;
    QList<PosRowChip> chips;
    if (lowered(d.documentType) == QLatin1String("invoice"))
        chips << PosRowChip{PosRowChip::Kind::docType, tx("pos.doc_invoice"), PosPalette::methodCard()};
    if (refund) chips << PosRowChip{PosRowChip::Kind::refund, tx("pos.filter_refund"), Palette::warning()};
    if (s != QLatin1String("paid"))
        chips << PosRowChip{PosRowChip::Kind::status, translate(invoiceStatusLabel(s)), invoiceStatusColor(s)()};
    return chips;
}

// The client's name joins the number only when a client id is set too; a name without an id is not
// shown.
QString posHistoryRowTitle(const Invoice& d) {
    if (d.clientId && !d.clientId->trimmed().isEmpty() && !d.clientName.trimmed().isEmpty())
        return d.invoiceNo + QStringLiteral("  /  ") + d.clientName.trimmed();
    return d.invoiceNo;
}

// The sign is tested before the status, so a cancelled document with a negative total keeps the
// warning colour instead of the muted one.
QColor posHistoryTotalColour(const Invoice& d) {
    const QString s = lowered(d.status);
    if (d.total < 0) return Palette::warning();
    if (s == QLatin1String("cancelled") || s == QLatin1String("converted")) return Palette::textMuted();
    return Palette::primary();
}

// ---------------------------------------------------------------- pieces

PosDaySummary::PosDaySummary(QWidget* parent) : QWidget(parent) {
    // The fixed height policy makes layouts take the height from sizeHint, which depends on the
    // totals.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Counted sales make the day non-empty even when their amounts cancel out to 0. With a count of 0,
// a single currency with a total other than 0 is enough.
bool PosDayTotals::isEmpty() const {
    if (count != 0) return false;
    for (const PosCurrencyTotals& c : currencies)
        if (c.total != 0) return false;
    return true;
}

namespace {

// An amount in a currency of the day's sales, as the documents of that currency show it.
QString dayMoney(const PosCurrencyTotals& c, double amount) {
    return SettingsService::instance()
        .invoiceSettings()
        .withCurrency(c.currencyCode, c.currencySymbol)
        .formatMoney(amount);
}

}  // namespace

// Without totals, or with empty ones, the summary hides itself. updateGeometry is needed because
// sizeHint changes with totals_; without it a layout would go on using the cached size.
void PosDaySummary::setTotals(std::optional<PosDayTotals> totals) {
    totals_ = totals;
    updateGeometry();
    setVisible(totals_ && !totals_->isEmpty());
    update();
}

QString PosDaySummary::headline() const {
    if (!totals_) return {};
    return tx("common.today") + QStringLiteral("  ·  ") +
           translateArgs(QStringLiteral("pos.items"), {QString::number(totals_->count)});
}

// Currencies are listed side by side and never added together. One whose total is 0 is dropped
// unless it is the only one; if nothing is left, a zero in the counter's own format stands in.
QString PosDaySummary::totalText() const {
    if (!totals_) return {};
    QStringList shown;
    for (const PosCurrencyTotals& c : totals_->currencies)
        if (c.total != 0 || totals_->currencies.size() == 1) shown << dayMoney(c, c.total);
    return shown.isEmpty() ? posFormatMoney(0) : shown.join(QStringLiteral("  ·  "));
}

// Breaks the day down by way of payment, with the amounts of several currencies joined by " + ". A
// way of payment with 0 in every currency is left out, so the line can be empty.
QString PosDaySummary::partsLine() const {
    if (!totals_) return {};
    QStringList parts;
    // The pointer to member selects which field of each currency is read, so one lambda serves
    // cash, card and other.
    const auto part = [&](const char* labelKey, double PosCurrencyTotals::*amount) {
        QStringList inEach;
        for (const PosCurrencyTotals& c : totals_->currencies)
            if (c.*amount != 0) inEach << dayMoney(c, c.*amount);
        if (!inEach.isEmpty()) parts << tx(labelKey) + QLatin1Char(' ') + inEach.join(QStringLiteral(" + "));
    };
    part("jobs.payment_cash", &PosCurrencyTotals::cash);
    part("jobs.payment_card", &PosCurrencyTotals::card);
    // The `other` amounts appear under the transfer label.
    part("jobs.payment_transfer", &PosCurrencyTotals::other);
    return parts.join(QStringLiteral("   ·   "));
}

QSize PosDaySummary::sizeHint() const {
    // Uses the same test as the visibility in setTotals, so an empty summary asks for no space
    // either.
    if (!totals_ || totals_->isEmpty()) return {0, 0};
    return {PM::checkoutWidth, PM::payTileHeight};
}

void PosDaySummary::paintEvent(QPaintEvent*) {
    if (!totals_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the outline on pixel centres, where a thin stroke is drawn sharply
    // and is not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    posFillRounded(p, box, Radius::card, withAlpha(Palette::primary(), PM::noteFill),
                   withAlpha(Palette::primary(), PM::tintBorder));
    const QRectF inner = box.adjusted(Spacing::lg, Spacing::md, -Spacing::lg, -Spacing::md);
    const QFont big = AppTextStyles::titleLarge().withWeight(QFont::Bold).font();
    const QString total = totalText();
    // The total is measured first because it is shown in full; the headline gets what is left. In
    // an inner width of 300, a total 90 wide leaves 210 minus the gap, and a longer headline is
    // elided.
    const double totalWidth = QFontMetricsF(big).horizontalAdvance(total);
    p.setFont(big);
    p.setPen(Palette::primary());
    p.drawText(QRectF(inner.right() - totalWidth, inner.top(), totalWidth, inner.height() / 2),
               Qt::AlignRight | Qt::AlignVCenter, total);
    const QFont small = AppTextStyles::bodyMedium().font();
    p.setFont(small);
    p.setPen(Palette::textMuted());
    const QRectF head(inner.left(), inner.top(), inner.width() - totalWidth - Spacing::md, inner.height() / 2);
    p.drawText(head, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(small).elidedText(headline(), Qt::ElideRight, int(head.width())));
    p.drawText(QRectF(inner.left(), inner.center().y(), inner.width(), inner.height() / 2),
               Qt::AlignLeft | Qt::AlignVCenter, partsLine());
}

PosFilterChip::PosFilterChip(QString label, QColor colour, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), colour_(std::move(colour)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Measures with the same bold font that paintEvent sets. The two must change together, or the
// label no longer fits the fixed size.
QSize PosFilterChip::sizeHint() const {
    const QFontMetrics fm(AppTextStyles::bodySmall().withWeight(QFont::Bold).font());
    return {fm.horizontalAdvance(label_) + 2 * Spacing::sm, fm.height() + Spacing::xs};
}

void PosFilterChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    posFillRounded(p, QRectF(rect()), PM::historyChipRadius, withAlpha(colour_, PM::selectFill));
    p.setFont(AppTextStyles::bodySmall().withWeight(QFont::Bold).font());
    p.setPen(colour_);
    p.drawText(rect(), Qt::AlignCenter, label_);
}

// A type of its own for the document-type chip; it brings its colour along, the same one
// posHistoryRowChips gives for that kind.
PosDocTypeChip::PosDocTypeChip(QString label, QWidget* parent)
    : PosFilterChip(std::move(label), PosPalette::methodCard(), parent) {}

// Builds one chip per filter in a strip that scrolls sideways without showing scroll bars. The bar
// keeps the current filter itself and reports each tap through onChange.
PosHistoryFilterBar::PosHistoryFilterBar(PosSaleFilter current, std::function<void(PosSaleFilter)> onChange,
                                         QWidget* parent)
    : QWidget(parent), current_(current), onChange_(std::move(onChange)) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(PM::filterBarHeight);  // the chips and their focus ring
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::sm);
    for (const PosSaleFilter f : posSaleFilters()) {
        // The callback captures `this`, which is sound because the chips sit inside the bar and
        // are destroyed with it.
        auto* chip = new PosCategoryChip(
            translate(labelKey(f)), f == current_,
            [this, f] {
                // The next filter is worked out from current_ before setCurrent overwrites it, and
                // the chips are updated before the listener runs. Tapping "none" while it is
                // current gives none again, and onChange_ is still called.
                const PosSaleFilter next = posFilterAfterTap(current_, f);
                setCurrent(next);
                if (onChange_) onChange_(next);
            },
            strip);
        chips_ << chip;
        row->addWidget(chip);
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    outer->addWidget(scroll);
}

// Only moves the selection and does not call onChange_, so a caller can set the filter without
// starting another change. chips_ and posSaleFilters() must keep the same order and length for the
// shared index to hold.
void PosHistoryFilterBar::setCurrent(PosSaleFilter filter) {
    current_ = filter;
    const auto& filters = posSaleFilters();
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(filters[i] == current_);
}

// Lays out one sale: status icon on the left, title with time and payment method in the middle,
// chips and total on the right, all inside one tappable surface. Everything is read at
// construction, so a changed document needs a new row.
PosHistoryRow::PosHistoryRow(Invoice document, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), document_(std::move(document)) {
    setObjectName(QStringLiteral("posHistoryRow"));
    auto* inner = new QFrame;
    // This name has to match the id selector in the style sheet; the selector keeps the border on
    // the frame and off the labels inside it.
    inner->setObjectName(QStringLiteral("posHistoryRowBody"));
    // The row's card border, in the theme's border colour when it is built.
    inner->setStyleSheet(QStringLiteral("#posHistoryRowBody { border: 1px solid %1; border-radius: %2px; }")
                             .arg(Palette::border().name())
                             .arg(Radius::card));
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    row->setSpacing(Spacing::md);
    // From here on document_ is read, because the constructor parameter has been moved from.
    const QString s = lowered(document_.status);
    const QColor colour = invoiceStatusColor(s)();
    auto* lead = new QLabel(inner);
    lead->setFixedSize(PM::historyLead, PM::historyLead);
    lead->setAlignment(Qt::AlignCenter);
    lead->setAutoFillBackground(false);
    // HexArgb keeps the alpha in the colour's name; the plain name() would drop it and give a
    // solid block instead of a tint.
    lead->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")  // the status tint behind its icon
                            .arg(withAlpha(colour, PM::selectFill).name(QColor::HexArgb))
                            .arg(Radius::card));
    // A negative total takes the undo icon whatever the status, but the icon's colour still comes
    // from the status.
    lead->setPixmap(AppIcons::pixmap(document_.total < 0 ? QStringLiteral("undo") : invoiceStatusIcon(s), IconSize::xl,
                                     colour, devicePixelRatioF()));
    row->addWidget(lead);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(Spacing::xxs);
    title_ = text(posHistoryRowTitle(document_), AppTextStyles::bodyMediumStrong().withWeight(QFont::Bold),
                  Palette::textPrimary());
    middle->addWidget(title_);
    middle->addWidget(text(shortDateTimeText(documentInstant(document_)) + QStringLiteral("  ·  ") +
                               paymentMethodLabel(document_.paymentMethod),
                           AppTextStyles::bodySmall(), Palette::textMuted()));
    row->addLayout(middle, 1);
    auto* end = new QVBoxLayout;
    end->setSpacing(Spacing::xs);
    const QList<PosRowChip> chips = posHistoryRowChips(document_);
    if (!chips.isEmpty()) {
        auto* chipRow = new QHBoxLayout;
        chipRow->setSpacing(PM::historyChipGap);
        chipRow->addStretch(1);
        for (const PosRowChip& c : chips) {
            // The document-type chip sets its own colour, so c.colour is used only for the refund
            // and status chips.
            PosFilterChip* chip = c.kind == PosRowChip::Kind::docType ? new PosDocTypeChip(c.label, inner)
                                                                      : new PosFilterChip(c.label, c.colour, inner);
            chips_ << chip;
            chipRow->addWidget(chip);
        }
        end->addLayout(chipRow);
    }
    // Formatted in the document's own currency, which may differ from the one in the settings.
    total_ = text(document_.formatInDocumentCurrency(document_.total),
                  AppTextStyles::bodyMediumStrong().withWeight(QFont::Bold), posHistoryTotalColour(document_));
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    end->addWidget(total_);
    row->addLayout(end);
    auto* surface = new TappableSurface(inner, std::move(onTap), {}, Radius::card, this);
    surface->setObjectName(QStringLiteral("posHistoryRowCard"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(surface);
}

// The stretches above and below keep icon and message in the middle of whatever height the widget
// gets.
DocumentHistoryMessage::DocumentHistoryMessage(QString icon, QString message, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(Spacing::md);
    column->addStretch(1);
    auto* picture = new QLabel(this);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(AppIcons::pixmap(icon, IconSize::hero, Palette::textMuted(), devicePixelRatioF()));
    column->addWidget(picture);
    auto* words = text(message, AppTextStyles::bodyMedium(), Palette::textMuted(), 0);
    words->setAlignment(Qt::AlignCenter);
    column->addWidget(words);
    column->addStretch(1);
}

// The rows are handed over: adding them to the card's layout makes them its children, to be
// deleted with it. They are therefore passed in without a parent and cannot be used in two cards.
QWidget* posDetailsCard(const QList<QWidget*>& rows, QWidget* parent) {
    auto* card = new CardFrame(PosPalette::detailsCardFill, Palette::border, PM::detailsCardRadius, parent);
    card->setObjectName(QStringLiteral("posDetailsCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    column->setSpacing(Spacing::xs);
    for (QWidget* r : rows) column->addWidget(r);
    return card;
}

// The label takes the spare width and the value stays at the right edge. The row has no parent
// until the caller adds it to a layout or a card.
QWidget* posTotalsRow(const QString& label, const QString& value, const QColor& colour, const QString& suffix) {
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(Spacing::md);
    l->addWidget(text(suffix.isEmpty() ? label : label + QStringLiteral(" · ") + suffix, AppTextStyles::bodyMedium(),
                      Palette::textMuted()),
                 1);
    auto* v = text(value, AppTextStyles::bodyMediumStrong().withWeight(QFont::Bold), colour);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(v);
    return row;
}

// With a total of 100 and 40 paid on an unpaid document, the rows are total 100, paid 40 and
// balance due 60, then a divider and the single payments. The balance follows `partial`, not
// `remaining`, so a document with nothing paid shows no balance row.
PosSaleTotalsBlock::PosSaleTotalsBlock(const Invoice& d, const PosSaleMoney& money, QWidget* parent) : QWidget(parent) {
    QList<QWidget*> rows;
    auto add = [&](const QString& label, double amount, const QColor& colour, const QString& suffix = {}) {
        // labels_ records the text as shown, so this joining must stay the same as the one in
        // posTotalsRow.
        labels_ << (suffix.isEmpty() ? label : label + QStringLiteral(" · ") + suffix);
        rows << posTotalsRow(label, d.formatInDocumentCurrency(amount), colour, suffix);
    };
    add(tx("invoices.total"), d.total, Palette::textPrimary());
    if (money.paid > 0) add(tx("invoices.paid"), money.paid, Palette::success());
    if (money.partial) add(tx("invoices.lbl_balance_due"), money.remaining, Palette::warning());
    if (!money.payments.empty()) {
        rows << spaced(divider());
        for (const JobPaymentsTableData& row : money.payments) {
            // A confirmed payment needs no remark; one in another state is muted and carries its
            // status, so it does not read like money received.
            const bool confirmed = row.status == QLatin1String("confirmed");
            add(paymentRowLabel(row), row.amount, confirmed ? Palette::textSecondary() : Palette::textMuted(),
                confirmed ? QString() : paymentStatusSuffix(row.status));
        }
    }
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(posDetailsCard(rows));
}

// The text is trimmed and limited to six lines, which keeps long notes from pushing the actions
// out of the menu.
PosSaleNotes::PosSaleNotes(const QString& notes, QWidget* parent) : QWidget(parent) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(posDetailsCard({text(tx("common.notes"), AppTextStyles::bodySmall(), Palette::textMuted()),
                                 text(notes.trimmed(), AppTextStyles::bodyMedium(), Palette::textPrimary(), 6)}));
}

// Shows the totals when there are payments, the notes when they are not blank, and then one
// tappable row per id. The menu carries nothing out itself; it only passes the tapped id to
// `chosen`.
PosSaleActionsMenu::PosSaleActionsMenu(const Invoice& document, const std::optional<PosSaleMoney>& money,
                                       bool providerPayments, bool linkedInvoice, std::function<void(QString)> chosen,
                                       QWidget* parent)
    : QWidget(parent), ids_(posSaleActionIds(document, money, providerPayments, linkedInvoice)) {
    setObjectName(QStringLiteral("posSaleActionsMenu"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(PM::sheetPad, Spacing::sm, PM::sheetPad, PM::sheetPad);
    column->setSpacing(Spacing::sm);
    column->addWidget(sheetDragHandle(this), 0, Qt::AlignHCenter);
    if (money && money->hasPayments()) {
        totals_ = new PosSaleTotalsBlock(document, *money, this);
        column->addWidget(totals_);
    }
    if (!document.notes.trimmed().isEmpty()) column->addWidget(new PosSaleNotes(document.notes, this));
    for (const QString& id : ids_) {
        const PosSaleActionLook look = posSaleActionLook(id, document);
        auto* inner = new QWidget;
        auto* row = new QHBoxLayout(inner);
        row->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
        row->setSpacing(Spacing::md);
        auto* icon = new QLabel(inner);
        icon->setPixmap(AppIcons::pixmap(look.icon, IconSize::lg, look.colour, devicePixelRatioF()));
        row->addWidget(icon);
        row->addWidget(text(translate(look.labelKey), AppTextStyles::bodyMediumStrong(), Palette::textPrimary()), 1);
        // Each row keeps its own copy of the callback and of its id, since both must outlive this
        // constructor.
        auto* action = new TappableSurface(
            inner, [chosen, id] { chosen(id); }, {}, Radius::card, this);
        action->setObjectName(QStringLiteral("posSaleAction_") + id);
        column->addWidget(action);
    }
}

// Completes with the id of the tapped action, or with nothing when the sheet is dismissed. The
// document and the money are taken by value because the coroutine is suspended while the sheet is
// open, and references could dangle by then.
QCoro::Task<std::optional<QString>> showPosSaleActionsMenu(QWidget* context, Invoice document,
                                                           std::optional<PosSaleMoney> money, bool providerPayments,
                                                           bool linkedInvoice) {
    auto builder = [=](BottomSheet& sheet) -> QWidget* {
        // The tap handler holds the sheet through a QPointer, so a tap arriving after the sheet is
        // destroyed does nothing.
        QPointer<BottomSheet> s(&sheet);
        return new PosSaleActionsMenu(document, money, providerPayments, linkedInvoice, [s](QString id) {
            if (s) s->close(QVariant(id));
        });
    };
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(builder, context, posSheetOptions());
    const std::optional<QVariant> v = co_await std::move(showing);
    if (!v) co_return std::nullopt;
    co_return v->toString();
}

// The settings must already carry the document's currency, as PosSaleDetails arranges; the row
// formats the unit price and the line total with them as they are.
PosSaleLineRow::PosSaleLineRow(const InvoiceLineItem& line, const InvoiceSettings& settings, QWidget* parent)
    : QWidget(parent) {
    detail_ = formatQuantity(settings.decimalSeparator, line.quantity) + QLatin1Char(' ') + tx("common.qty") +
              QStringLiteral(" \u00D7 ") + settings.formatMoney(line.unitPrice);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::md);
    auto* left = new QVBoxLayout;
    left->setSpacing(Spacing::xxs);
    left->addWidget(
        text(line.description, AppTextStyles::bodySmall().withWeight(QFont::DemiBold), Palette::textPrimary(), 2));
    left->addWidget(text(detail_, AppTextStyles::bodySmall(), Palette::textMuted()));
    row->addLayout(left, 1);
    auto* total = text(settings.formatMoney(line.lineTotal), AppTextStyles::bodyMediumStrong().withWeight(QFont::Bold),
                       Palette::textPrimary());
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(total);
}

// Handle, number and date stay fixed at the top while the line items and totals scroll beneath
// them. Amounts use the settings' number format with the document's currency put in.
PosSaleDetails::PosSaleDetails(const Invoice& d, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("posSaleDetails"));
    const InvoiceSettings settings =
        SettingsService::instance().invoiceSettings().withCurrency(d.currencyCode, d.currencySymbol);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(PM::sheetPad, Spacing::sm, PM::sheetPad, PM::sheetPad);
    column->setSpacing(Spacing::md);
    column->addWidget(sheetDragHandle(this), 0, Qt::AlignHCenter);
    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::sm);
    header->addWidget(text(d.invoiceNo, AppTextStyles::titleMedium().withWeight(QFont::Bold), Palette::textPrimary()),
                      1);
    header->addWidget(text(shortDateTimeText(documentInstant(d)), AppTextStyles::bodyMedium(), Palette::textMuted()));
    column->addLayout(header);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleSheets::applySheetScrollList(scroll);
    auto* body = new QWidget;
    auto* b = new QVBoxLayout(body);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(Spacing::md);
    if (!d.lineItems.isEmpty()) {
        QList<QWidget*> rows;
        for (int i = 0; i < d.lineItems.size(); ++i) {
            // Dividers go between lines only, so three lines make five rows, while lines_ counts
            // just the three.
            if (i > 0) rows << spaced(divider());
            rows << new PosSaleLineRow(d.lineItems[i], settings);
            ++lines_;
        }
        b->addWidget(posDetailsCard(rows));
    }
    QList<QWidget*> totals;
    auto add = [&](const QString& label, double amount, const QColor& colour) {
        labels_ << label;
        totals << posTotalsRow(label, settings.formatMoney(amount), colour);
    };
    add(tx("common.subtotal"), d.subtotal, Palette::textMuted());
    // The discount is negated for display: 5 appears as -5 between subtotal and total. Discount
    // and tax are left out when they are 0.
    if (d.discount != 0) add(tx("invoices.discount"), -d.discount, Palette::textMuted());
    if (d.taxAmount != 0) {
        QString label = tx("invoices.tax");
        // The percentage is added only when one rate covers the taxed lines; with mixed rates the
        // label stays plain, since no single figure would be right.
        if (const std::optional<double> rate = posCommonTaxRate(d))
            label += QStringLiteral(" (") + settings.formatPercentNumber(*rate) + QLatin1Char(')');
        add(label, d.taxAmount, Palette::textMuted());
    }
    totals << spaced(divider());
    add(tx("invoices.total"), d.total, Palette::textPrimary());
    b->addWidget(posDetailsCard(totals));
    b->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

// The builder holds its own copy of the document, and the sheet's result is dropped because the
// details offer nothing to choose. The task finishes when the sheet closes.
QCoro::Task<void> showPosSaleDetails(QWidget* context, Invoice document) {
    auto builder = [document](BottomSheet&) -> QWidget* { return new PosSaleDetails(document); };
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(builder, context, posSheetOptions());
    co_await std::move(showing);
}

}  // namespace qw
