/*
 * Builds and runs the form for creating or editing an inbound order, along with the sheet that
 * asks for the quantity and cost of a stock item. Values live in form_, which most handlers change
 * before calling refresh() to redraw the header, chips, lines and lock state from it; the text
 * fields are the exception and are copied into form_ by pullFields(). The constructor wires the
 * hooks of state_, builds the widgets and starts load(), which swaps the spinner for the content
 * once the fields are filled. Saving runs through state_, which calls back through those hooks for
 * validation, questions, toasts and closing. Work after a suspension first checks that the screen
 * still exists, because it can be closed while a read, sheet or picker is pending.
 */
#include "features/inbound/inbound_order_form_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/translations.h"
#include "features/forms/record_form_fields.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/record_form_loading.h"
#include "features/inbound/inbound_manual_item_screen.h"
#include "features/inbound/inbound_manual_line.h"
#include "features/inbound/inbound_order_number.h"
#include "features/inbound/inbound_orders_screen.h"
#include "features/inbound/inbound_screen_kit.h"
#include "features/inbound/inbound_status.h"
#include "features/inventory/stock_form_pieces.h"
#include "features/lists/record_pickers.h"
#include "features/records/record_titles.h"
#include "settings/settings_service.h"
#include "settings/tax_rates.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/column_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/date_picker.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/display/tile_pieces.h"
#include "ui/form_text_field.h"
#include "ui/inputs/purchase_basis_editor.h"
#include "ui/painted_control.h"
#include "ui/photos/cutout_offer.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/display_metrics.h"
#include "ui/style/inbound_style.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include "core/timestamps.h"
#include <QCoroTimer>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace qw {

namespace IM = InboundMetrics;
namespace IP = InboundPalette;

namespace {

// Wraps a literal key, so call sites can pass plain C strings to translate().
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

using inbound::clearBox;
QVBoxLayout* vcolumn(QWidget* w, int spacing = 0) { return inbound::column(w, spacing); }

// A small square button with a tinted fill and an icon in the primary colour.
IconButtonBox* tintedIconButton(const QString& icon, std::function<void()> onTap, QWidget* parent = nullptr) {
    // The padding is half of what the icon leaves free, so icon plus padding on both sides fills
    // the square fixed below. Change the side or the icon size and the padding follows.
    auto* b = new IconButtonBox(icon, IconSize::sm, Palette::primary, IP::stepperFill, IM::stepperRadius,
                                (IM::stepperSide - IconSize::sm) / 2, std::move(onTap), parent);
    b->setFixedSize(IM::stepperSide, IM::stepperSide);
    return b;
}

}  // namespace

// Returns a reference to a palette role, not a finished colour, so callers can either call it for
// the current colour or hand the role on. "pending", an empty status and an unknown one share the
// last return.
const ColorRole& inboundFormStatusColor(const QString& status) {
    if (status == QLatin1String("in_transit")) return IP::formInTransit;
    if (status == QLatin1String("delivered")) return IP::formDelivered;
    if (status == QLatin1String("cancelled")) return IP::formCancelled;
    return IP::formPending;
}

namespace {

// A status chip: the status icon and label, in the status colour on its tint while chosen.
class StatusChoiceChip : public PaintedControl {
public:
    // label_ is built from status_, not from the parameter, which has been moved from by then.
    // This relies on status_ being declared before label_, since members are initialised in
    // declaration order.
    StatusChoiceChip(QString status, bool selected, std::function<void()> onTap, QWidget* parent = nullptr)
        : PaintedControl(parent),
          status_(std::move(status)),
          selected_(selected),
          label_{inboundStatusLabel(status_), AppTextStyles::labelMedium(), 1} {
        setOnTap(std::move(onTap));
        setFixedHeight(IM::chipHeight);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // Padding on both sides, icon, gap and label text. The extra 1 makes up for the fraction
        // that the cast to int cuts off, so a sum of 80.6 becomes 81 and not 80.
        return {int(IM::chipPadH * 2 + IM::chipIcon + Spacing::xsPlus + label_.naturalWidth() + 1), IM::chipHeight};
    }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::control); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is looked up at each paint, so a repaint uses whatever the role gives at that
        // moment.
        const QColor colour = inboundFormStatusColor(status_)();
        const QColor content = selected_ ? colour : Palette::textSecondary();
        const double border = selected_ ? IM::chipBorderSelected : 1;
        p.setPen(QPen(selected_ ? colour : Palette::border(), border));
        p.setBrush(selected_ ? withAlpha(colour, IM::pillFillAlpha) : Palette::background());
        // A pen is drawn centred on its path, so the rectangle is pulled in by half the border
        // width to keep the stroke inside the box. A border of 1 moves each edge in by 0.5.
        p.drawRoundedRect(box.adjusted(border / 2, border / 2, -border / 2, -border / 2), Radius::control,
                          Radius::control);
        const double iconTop = box.center().y() - IM::chipIcon / 2.0;
        AppIcons::paint(p, QRectF(box.left() + IM::chipPadH, iconTop, IM::chipIcon, IM::chipIcon),
                        inboundStatusIcon(status_), content);
        const double x = box.left() + IM::chipPadH + IM::chipIcon + Spacing::xsPlus;
        // A copy takes the weight for the current choice, which leaves label_ as it was measured
        // in sizeHint().
        TextBlock label = label_;
        label.style = AppTextStyles::labelMedium().withWeight(selected_ ? 600 : 500);
        const double h = label.height(box.right() - x);
        label.paint(p, QRectF(x, box.center().y() - h / 2, box.right() - x, h), content);
    }

private:
    QString status_;
    bool selected_;
    TextBlock label_;
};

}  // namespace

// ---------------------------------------------------------------- stock

InboundStockDefaults inboundStockDefaults(const std::optional<InventoryItem>& item, double pickedCost,
                                          const QString& defaultBasis, const std::vector<double>& taxRates,
                                          int decimalPlaces) {
    // Starting values for the stock sheet. The stored item's own basis and rate win; an empty
    // basis or a missing rate falls back to the defaults passed in, and without an item both do.
    // The picked cost is converted for "gross" alone, and basis and rate are set first because
    // that conversion depends on them.
    InboundStockDefaults d;
    d.basis = item && !item->purchaseBasis.isEmpty() ? item->purchaseBasis : defaultBasis;
    d.rate = item && item->purchaseTaxRate ? *item->purchaseTaxRate : firstValueOrZero(taxRates);
    // Stock costs are net.
    d.cost = d.basis == QLatin1String("gross") ? grossFromNet(decimalPlaces, d.rate, pickedCost) : pickedCost;
    return d;
}

// Reads the quantity typed in the sheet and falls back to 1 when it can't be used. " 12 " gives 12
// and "0" stays 0, while an empty text, "abc", "2.5", "-3" and a number too large for 64 bits each
// give 1.
qint64 inboundPickedQuantity(const QString& text) {
    bool ok = false;
    const qint64 q = text.trimmed().toLongLong(&ok);
    return ok && q >= 0 ? q : 1;
}

// Shows the item with fields for quantity, cost and basis, and returns what was entered, or
// nothing when the sheet is cancelled, dismissed or torn down. item and start are taken by value
// so that they live in the coroutine's frame while the sheet is open.
QCoro::Task<std::optional<InboundStockEntry>> showInboundStockSheet(QWidget* screen, InventoryItem item,
                                                                    InboundStockEntry start) {
    auto* content = new QWidget;
    auto* v = vcolumn(content, Spacing::md);
    auto* head = new CardFrame(Palette::background, Palette::border, Radius::card, content);
    auto* hh = new QHBoxLayout(head);
    hh->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    hh->setSpacing(Spacing::md);
    hh->addWidget(new IconView(QStringLiteral("inventory_2"), IconSize::lg, Palette::primary, head));
    auto* names = new QWidget(head);
    auto* nv = vcolumn(names, Spacing::xxs);
    nv->addWidget(new AppText(item.name, AppTextStyles::bodyMediumStrong(), 2, names));
    if (!item.sku.isEmpty())
        nv->addWidget(new AppText(QStringLiteral("SKU: ") + item.sku, AppTextStyles::caption(), 1));
    hh->addWidget(names, 1);
    // Stock of zero or below takes the cancelled colour, any positive stock the delivered one.
    hh->addWidget(new StatusPill(QString::number(item.quantity) + QLatin1Char(' ') + tx("inbound.in_stock"),
                                 item.quantity > 0 ? IP::delivered() : IP::cancelled()));
    v->addWidget(head);
    auto* quantity = inbound::quantityField(content);
    quantity->setObjectName(QStringLiteral("inboundStockQuantity"));
    auto* cost = inbound::unitCostField(start.costText, content);
    cost->setObjectName(QStringLiteral("inboundStockCost"));
    auto* row = new QHBoxLayout();
    row->setSpacing(Spacing::md);
    row->addWidget(quantity, 1);
    row->addWidget(cost, 2);
    v->addLayout(row);
    // Shared with the basis editor's callback, which keeps its own reference. The entry therefore
    // stays valid for that callback even if the widget outlives this coroutine.
    auto entry = std::make_shared<InboundStockEntry>(start);
    // No rate at all is shown as no chip chosen, not as a "0 %" chip.
    const std::optional<double> shownRate = entry->rate > 0 ? std::optional<double>(entry->rate) : std::nullopt;
    auto* basis =
        entryBasisEditor(cost, entry->basis, shownRate, [entry](const QString& b, std::optional<double> rate) {
            entry->basis = b;
            // The reverse of shownRate above: no chip chosen is stored as a rate of 0.
            entry->rate = rate.value_or(0.0);
        });
    basis->setObjectName(QStringLiteral("inboundStockBasis"));
    v->addWidget(basis);
    // Tells after the wait whether the sheet's content still exists. quantity and cost are raw
    // pointers to fields inside it, so they may be read only while keep is set.
    QPointer<QWidget> keep(content);
    ConfirmOptions options;
    options.content = content;
    options.confirmLabel = tx("common.confirm");
    options.showCancel = true;
    QCoro::Task<std::optional<bool>> sheet = showConfirmSheet(screen, QString(), tx("inbound.quantity_cost"), options);
    const std::optional<bool> answer = co_await std::move(sheet);
    // A sheet closed without an answer counts as a refusal. keep is tested before the fields are
    // touched.
    if (!answer.value_or(false) || !keep) co_return std::nullopt;
    // Basis and rate have been kept up to date by the callback; the two texts are read here, once
    // the user has confirmed, so edits made up to that moment count.
    entry->quantityText = quantity->text();
    entry->costText = cost->text();
    co_return *entry;
}

// ---------------------------------------------------------------- screen

QList<TourStepRow> inboundAddTourRows() {
    namespace K = InboundFormTourKeys;
    using S = TourShape;
    using D = TourSide;
    // The second value of each row is also the object name that buildContent() gives to a widget:
    // a field, a row, the lines section or the save button. A row added here needs a widget
    // carrying the same key.
    return {
        {QStringLiteral("order"), K::order, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("supplier"), K::supplier, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("tracking"), K::tracking, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("carrier"), K::carrier, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("expectedDate"), K::expectedDate, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("status"), K::status, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("items"), K::items, S::RoundedRect, D::Bottom, true},
        {QStringLiteral("notes"), K::notes, S::RoundedRect, D::Bottom, false},
        {QStringLiteral("save"), K::save, S::RoundedRect, D::Top, false},
    };
}

// The title is chosen from the orderId parameter in the base initialiser, which runs before the
// parameter is moved into orderId_. state_ and tour_ read deps_, so deps_ has to be declared
// before them. state_ starts without hooks, because those need the finished object to point at.
InboundOrderFormScreen::InboundOrderFormScreen(std::optional<QString> orderId, InboundFormDeps deps, AppRouter* router,
                                               QWidget* parent)
    : AppScaffold(tx(orderId ? "inbound.edit_order" : "inbound.add_order"), new QWidget, parent),
      orderId_(std::move(orderId)),
      deps_(std::move(deps)),
      router_(router),
      state_(deps_.repo, {}),
      tour_(kInboundAddTour, inboundAddTourRows(), deps_.tour) {
    setObjectName(QStringLiteral("inboundOrderFormScreen"));
    // Set before buildContent(), which picks the save button's caption and icon from form_.editing
    // and does so once.
    form_.editing = orderId_.has_value();
    form_.orderId = orderId_;
    // The hooks are stored in state_ and can be called from pending work, so they hold a guarded
    // pointer and check it instead of capturing this.
    QPointer<InboundOrderFormScreen> self(this);
    InboundOrderFormState::Hooks hooks;
    hooks.validate = [self] {
        if (!self) return false;
        // Checks what is in the fields now, not what form_ held before. A number made of spaces
        // alone is refused, and a valid one clears an earlier error text.
        self->pullFields();
        const bool valid = !self->form_.orderNumber.trimmed().isEmpty();
        self->number_->setErrorText(valid ? QString() : tx("inbound.order_number_required"));
        return valid;
    };
    // The arguments arrive as translation keys and are taken by value, so they survive the
    // suspension. self is read before the wait and not after it: the captures of a coroutine
    // lambda live in the lambda object, not in the coroutine's frame.
    hooks.askConfirmation = [self](QString title, QString message, QString confirm) -> QCoro::Task<bool> {
        if (!self) co_return false;
        if (self->deps_.confirm) {
            QCoro::Task<bool> asked =
                self->deps_.confirm(self, translate(title), translate(message), translate(confirm));
            co_return co_await std::move(asked);
        }
        ConfirmOptions o;
        o.confirmLabel = translate(confirm);
        o.showCancel = true;
        // showConfirmSheet takes the message before the title, the reverse of this hook's own
        // order. A sheet dismissed without an answer becomes false.
        QCoro::Task<std::optional<bool>> sheet = showConfirmSheet(self, translate(message), translate(title), o);
        co_return (co_await std::move(sheet)).value_or(false);
    };
    hooks.errorToast = [self](QString key) {
        if (self) showErrorToast(self, translate(key));
    };
    hooks.successToast = [self](QString key) {
        if (self) showSuccessToast(self, translate(key));
    };
    hooks.isOpen = [self] { return self && self->isOpen(); };
    hooks.close = [self] {
        if (self) self->closeForm();
    };
    // Uses the injected wait when there is one, otherwise a real timer. As in askConfirmation,
    // self is not read after the suspension.
    hooks.wait = [self](std::chrono::milliseconds pause) -> QCoro::Task<void> {
        if (self && self->deps_.wait) {
            QCoro::Task<void> w = self->deps_.wait(pause);
            co_await std::move(w);
            co_return;
        }
        co_await QCoro::sleepFor(pause);
    };
    // The money format is read at each call, while the date pattern below is fixed when the form
    // is created.
    hooks.money = [](double amount) { return SettingsService::instance().invoiceSettings().formatMoney(amount); };
    hooks.datePattern = SettingsService::instance().dateFormat();
    // Replaces the hookless state from the initialiser list. This has to happen before load() and
    // before a save can start, since both work with state_.
    state_ = InboundOrderFormState(deps_.repo, std::move(hooks));

    saveAction_ = new FormSaveAction([this] { detach(save(), this, QStringLiteral("InboundForm")); });
    saveAction_->setToolTip(tx("common.save"));
    setActions({saveAction_});

    // Two pages share the body: the spinner, and the content that buildContent() adds. load() and
    // save() switch between them.
    stack_ = new QStackedLayout(body());
    spinner_ = new QWidget(body());
    auto* sl = new QVBoxLayout(spinner_);
    sl->addWidget(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke, spinner_), 0, Qt::AlignCenter);
    stack_->addWidget(spinner_);
    buildContent();
    stack_->setCurrentWidget(spinner_);
    // Before the load: an order deleted while it is read is noticed too.
    armGuard();
    // A QCoro task starts running at the call and goes on to its first real suspension, so the
    // widgets that load() fills must already exist here.
    detach(load(), this, QStringLiteral("InboundForm"));
}

InboundOrderFormScreen::~InboundOrderFormScreen() {
    // A QPointer to this screen is cleared later, in the base class destructor. closed_ marks the
    // form as finished before that, while its members are being torn down.
    closed_ = true;
    if (guard_) guard_->release();
}

// Watches the edited order for deletion. A new order has no record to watch, and without a router
// there is no route to give the guard, so in both cases guard_ stays null and save() tests for
// that.
void InboundOrderFormScreen::armGuard() {
    if (!orderId_ || !router_) return;
    // An order deleted elsewhere is never kept as a new one: the notice, then the form closes.
    EditFormHooks hooks;
    // Gives the guard the live value of state_.busy, which load() sets while it reads an existing
    // order.
    hooks.busy = [this] { return state_.busy; };
    guard_ = new EditFormRecordGuard(this, pageRoute(this, router_), hooks);
    guard_->watchEditedRecord<InboundOrder>(recordKey(QStringLiteral("inbound_orders"), *orderId_),
                                            deps_.repo.watchOrder(*orderId_),
                                            [](const InboundOrder& o) { return recordTitle(o); });
}

// Pushes the form as a page and finishes when the pushed route's task does; the value it yields is
// dropped. The id is captured by value, so the page builder doesn't depend on this coroutine's
// frame.
QCoro::Task<void> InboundOrderFormScreen::open(AppRouter& router, std::optional<QString> orderId) {
    QCoro::Task<std::optional<QVariant>> pushed = router.pushRoute(appPageRoute(
        [orderId](AppRouter& r) -> QWidget* { return new InboundOrderFormScreen(orderId, InboundFormDeps{}, &r); }));
    co_await std::move(pushed);
}

// Here, in decimalPlaces() and in now(), a function set in deps_ wins over the application-wide
// source. The form asks through these methods, so one replacement reaches the defaults,
// conversions and dates that use them.
QString InboundOrderFormScreen::defaultBasis() const {
    if (deps_.defaultBasis) return deps_.defaultBasis();
    return SettingsService::instance().purchaseBasis();
}

int InboundOrderFormScreen::decimalPlaces() const {
    return deps_.decimalPlaces ? deps_.decimalPlaces() : currentDecimalPlaces();
}

QDateTime InboundOrderFormScreen::now() const { return deps_.now ? deps_.now() : Clock::now().toQDateTime(); }

// Gives null when content_ isn't a scroll area, so callers test the result.
QScrollArea* InboundOrderFormScreen::scrollArea() const { return qobject_cast<QScrollArea*>(content_); }

// Reads the order to edit, or fetches the next free number for a new one, then fills the fields
// and shows the content. The catch block doesn't end the method: when the number lookup fails, the
// user gets an error toast and a form in which the number can be typed by hand.
QCoro::Task<void> InboundOrderFormScreen::load() {
    QPointer<InboundOrderFormScreen> self(this);
    try {
        if (orderId_) {
            // save() refuses to run while this is set. It is cleared on success below and in the
            // catch block, as a flag left on would block saving for good.
            state_.busy = true;
            QCoro::Task<std::optional<InboundOrder>> read = deps_.repo.getOrder(*orderId_);
            const std::optional<InboundOrder> order = co_await std::move(read);
            // self must be tested first: closed_ is a member, and reading it through a deleted
            // screen would be invalid. The same pair of checks follows the other waits.
            if (!self || closed_) co_return;
            state_.busy = false;
            if (order) form_.load(*order);
        } else {
            QCoro::Task<QString> next = nextInboundOrderNumber(deps_.repo.database(), deps_.repo.currentUserId(),
                                                               now().date(), SettingsService::instance().dateFormat());
            const QString number = co_await std::move(next);
            if (!self || closed_) co_return;
            // A number the form already holds is kept; the fetched one fills an empty place.
            if (form_.orderNumber.isEmpty()) form_.orderNumber = number;
        }
    } catch (...) {
        debugLog(QStringLiteral("[InboundForm] load: ") + errorText(std::current_exception()));
        if (!self || closed_) co_return;
        state_.busy = false;
        showErrorToast(self, tx("common.error"));
    }
    // The texts are written into the fields here and not in refresh(), so a redraw doesn't
    // overwrite what the user is typing.
    number_->setText(form_.orderNumber);
    supplier_->setText(form_.supplier);
    tracking_->setText(form_.trackingNumber);
    customCarrier_->setText(form_.customCarrier);
    notes_->setText(form_.notes);
    // Has to come before refresh(), which returns at once while ready_ is false. save() waits for
    // the same flag.
    ready_ = true;
    refresh();
    stack_->setCurrentWidget(content_);
    // After the form's first frame, for a new order only.
    QTimer::singleShot(0, this, [self] {
        if (self) self->maybeStartTour();
    });
}

// Hands the tour the editing flag and a callback that closes the form. closed_ is tested now and
// again in the callback, which can run much later.
void InboundOrderFormScreen::maybeStartTour() {
    if (closed_) return;
    QPointer<InboundOrderFormScreen> self(this);
    tour_.maybeStartTour(this, form_.editing, [self] {
        if (self && !self->closed_) self->closeForm();
    });
}

// An injected close wins. Otherwise the page is popped only while it is the router's current one,
// so a call made when another page lies on top doesn't remove that page.
void InboundOrderFormScreen::closeForm() {
    if (deps_.close)
        deps_.close();
    else if (router_ && router_->currentPage() == this)
        router_->popWithoutValue();
}

// Copies the five text fields into form_ as typed, without trimming. Carrier choice, date, status
// and lines need no copying, because their handlers write to form_ directly. Call this before
// reading form_.values().
void InboundOrderFormScreen::pullFields() {
    form_.orderNumber = number_->text();
    form_.supplier = supplier_->text();
    form_.trackingNumber = tracking_->text();
    form_.customCarrier = customCarrier_->text();
    form_.notes = notes_->text();
}

// Runs once and lays out the fixed parts. header_, carrierRow_, dateTile_, statusRow_ and
// linesBox_ are left as empty holders with a layout, which the rebuild methods clear and refill.
// The text fields are not rebuilt, so they keep their text and cursor across a refresh.
void InboundOrderFormScreen::buildContent() {
    auto* column = new QWidget;
    auto* v = vcolumn(column, IM::sectionGap);
    header_ = new QWidget(column);
    // Constructing a layout with a widget installs it there, so header_->layout() is set from here
    // on; rebuildHeader() relies on it. dateTile_ below works the same way.
    new QVBoxLayout(header_);
    header_->layout()->setContentsMargins(0, 0, 0, 0);
    v->addWidget(header_);

    // Built for new and edited orders alike, since a change of status can lock or unlock the form
    // while it is open. applyLock() decides whether it shows.
    lockBanner_ = new CardFrame(IP::lockFill, IP::lockFill, Radius::card, column);
    lockBanner_->setObjectName(QStringLiteral("inboundLockBanner"));
    auto* lb = new QHBoxLayout(lockBanner_);
    lb->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
    lb->setSpacing(Spacing::md);
    lb->addWidget(new IconView(QStringLiteral("warning"), IconSize::lg, IP::pending, lockBanner_), 0, Qt::AlignTop);
    auto* lt = new QWidget(lockBanner_);
    auto* ltv = vcolumn(lt, Spacing::xxs);
    ltv->addWidget(new AppText(tx("inbound.delivered_order_locked"),
                               AppTextStyles::bodyMediumStrong().withColor(IP::pending()), 0, lt));
    ltv->addWidget(
        new AppText(tx("inbound.change_status_to_edit"), AppTextStyles::bodySmall().withColor(IP::pending()), 0, lt));
    lb->addWidget(lt, 1);
    v->addWidget(lockBanner_);

    // Order information.
    number_ = recordTextField(tx("inbound.order_number"), QStringLiteral("INB-20250101-001"), QStringLiteral("tag"));
    number_->setObjectName(InboundFormTourKeys::order);
    supplier_ = recordTextField(labelWithOptional(tx("inbound.supplier")), tx("inbound.supplier_hint"),
                                QStringLiteral("business"));
    supplier_->setObjectName(InboundFormTourKeys::supplier);
    auto* info = new QWidget;
    auto* iv = vcolumn(info, Spacing::md);
    iv->addWidget(number_);
    iv->addWidget(supplier_);

    statusRow_ = new QWidget;
    statusRow_->setObjectName(InboundFormTourKeys::status);
    auto* sr = new QHBoxLayout(statusRow_);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->setSpacing(Spacing::sm);

    notes_ = recordTextField(labelWithOptional(tx("common.notes")), tx("inbound.notes_hint"), QString(), 4);
    notes_->setObjectName(InboundFormTourKeys::notes);

    // Shipping.
    tracking_ = recordTextField(labelWithOptional(tx("inbound.tracking_number")), tx("inbound.tracking_hint"),
                                QStringLiteral("qr_code"));
    tracking_->setObjectName(InboundFormTourKeys::tracking);
    auto* shipping = new QWidget;
    auto* shv = vcolumn(shipping, Spacing::md);
    shv->addWidget(tracking_);
    shv->addWidget(new AppText(tx("inbound.carrier"), AppTextStyles::caption(), 1, shipping));
    carrierRow_ = new QWidget(shipping);
    carrierRow_->setObjectName(InboundFormTourKeys::carrier);
    auto* cr = new QHBoxLayout(carrierRow_);
    cr->setContentsMargins(0, 0, 0, 0);
    cr->setSpacing(Spacing::sm);
    shv->addWidget(carrierRow_);
    FormTextFieldOptions cco;
    cco.label = tx("inbound.custom_carrier_name");
    cco.hint = tx("inbound.enter_carrier_name");
    // Stays in the layout and is shown by rebuildChips() while form_.customCarrierMode is set.
    customCarrier_ = new FormTextField(cco, shipping);
    customCarrier_->setObjectName(QStringLiteral("inboundCustomCarrier"));
    shv->addWidget(customCarrier_);
    dateTile_ = new QWidget(shipping);
    dateTile_->setObjectName(InboundFormTourKeys::expectedDate);
    new QVBoxLayout(dateTile_);
    dateTile_->layout()->setContentsMargins(0, 0, 0, 0);
    shv->addWidget(dateTile_);

    // Lines.
    auto* lines = new QWidget;
    auto* lv = vcolumn(lines, Spacing::sm);
    linesBox_ = new QWidget(lines);
    // Installs the column that rebuildLines() adds its cards to through linesBox_->layout().
    vcolumn(linesBox_, Spacing::sm);
    lv->addWidget(linesBox_);
    auto* fromStock = new AppButton(
        tx("inbound.add_from_inventory"), [this] { detach(addFromStock(), this, QStringLiteral("InboundForm")); },
        ButtonVariant::primary, ButtonSize::medium, lines);
    fromStock->setIcon(QStringLiteral("inventory_2"));
    fromStock->setFullWidth(true);
    fromStock->setObjectName(QStringLiteral("inboundAddFromStock"));
    stock_ = fromStock;
    lv->addWidget(stock_);
    auto* manual = new AppButton(
        tx("inbound.add_manual"), [this] { detach(addManualLine(), this, QStringLiteral("InboundForm")); },
        ButtonVariant::outline, ButtonSize::medium, lines);
    manual->setIcon(QStringLiteral("edit"));
    manual->setFullWidth(true);
    manual->setObjectName(QStringLiteral("inboundAddManual"));
    manual_ = manual;
    lv->addWidget(manual_);
    // Takes the place of the two add buttons: applyLock() shows either this note or the buttons.
    lockedNote_ = new QWidget(lines);
    auto* ln = new QHBoxLayout(lockedNote_);
    ln->setContentsMargins(0, 0, 0, 0);
    ln->addWidget(new IconView(QStringLiteral("lock"), IconSize::md, IP::pending, lockedNote_));
    ln->addWidget(new AppText(tx("inbound.locked_order_warning"),
                              AppTextStyles::bodyMediumStrong().withColor(IP::pending()), 0, lockedNote_),
                  1);
    lv->addWidget(lockedNote_);

    auto* shippingCard = new DetailSection(tx("inbound.shipping_info"), QStringLiteral("local_shipping"), {shipping});
    auto* items = new DetailSection(tx("inbound.order_items"), QStringLiteral("inventory_2"), {lines});
    items->setObjectName(InboundFormTourKeys::items);
    // ColumnBreak divides the list: shipping and lines come before it; order information, status
    // and notes come after it.
    v->addWidget(new TwoColumnFormLayout(
        true,
        {shippingCard, new FixedSpacer(IM::sectionGap), items, new ColumnBreak,
         new DetailSection(tx("inbound.order_info"), QStringLiteral("receipt"), {info}),
         new FixedSpacer(IM::sectionGap), new DetailSection(tx("common.status"), QStringLiteral("sync"), {statusRow_}),
         new FixedSpacer(IM::sectionGap), new DetailSection(tx("common.notes"), QStringLiteral("note"), {notes_})},
        IM::detailColumnGap, false, column));

    saveButton_ = new AppButton(
        tx(form_.editing ? "common.save" : "inbound.create_order"),
        [this] { detach(save(), this, QStringLiteral("InboundForm")); }, ButtonVariant::primary, ButtonSize::large,
        column);
    saveButton_->setIcon(form_.editing ? QStringLiteral("check_circle") : QStringLiteral("local_shipping"));
    saveButton_->setFullWidth(true);
    saveButton_->setObjectName(InboundFormTourKeys::save);
    // The column already puts sectionGap between its widgets, so only the difference is added. The
    // gap above the button then comes to deleteGap, equal to the space below it.
    v->addSpacing(IM::deleteGap - IM::sectionGap);
    v->addWidget(saveButton_);
    v->addSpacing(IM::deleteGap);

    CenteredScrollBodyOptions o;
    o.padding = QMargins(IM::formPad, IM::formPad, IM::formPad, IM::formPad);
    o.maxWidth = IM::detailMaxWidth;
    // Added as the second page; the spinner stays in front until load() is done.
    content_ = new CenteredScrollBody({column}, o, body());
    stack_->addWidget(content_);
}

// Redraws what depends on form_ and belongs after each change to it. Before ready_ is set it does
// nothing, so half-loaded values don't show. Chips and line buttons are built anew, so a tapped
// one is replaced while its own handler is still running; such a handler should not use its widget
// afterwards.
void InboundOrderFormScreen::refresh() {
    if (!ready_) return;
    rebuildHeader();
    rebuildChips();
    rebuildLines();
    applyLock();
    saveAction_->setSaving(state_.busy);
    saveButton_->setLoading(state_.busy);
}

// Rebuilds the status icon with its glow and the pills for status, total quantity and total cost.
// Settings are read again each time, so the amount follows the current money format.
void InboundOrderFormScreen::rebuildHeader() {
    clearBox(header_);
    auto* box = new QWidget;
    auto* v = vcolumn(box, Spacing::md);
    // A status without a rank is displayed as "pending". form_.selectedStatus itself is left
    // alone, so displaying it doesn't change what would be saved.
    const QString status =
        inboundStatusRank(form_.selectedStatus) < 0 ? QStringLiteral("pending") : form_.selectedStatus;
    const QColor colour = inboundFormStatusColor(status)();
    auto* icon = new IconView(inboundStatusIcon(status), IM::formHeaderIcon, inboundFormStatusColor(status), box);
    const ColorRole& role = inboundFormStatusColor(status);
    // The dark and light colours are faded separately, so the tint has a value for either theme.
    // The glow below takes a plain colour, resolved when the header is rebuilt.
    const ColorRole tint{"inboundFormHeaderTint", withAlpha(role.dark, IM::pillFillAlpha),
                         withAlpha(role.light, IM::pillFillAlpha)};
    icon->setBox(IM::formHeaderBox, tint, Radius::panel);
    icon->setObjectName(QStringLiteral("inboundFormStatusBox"));
    auto* glow = new QGraphicsDropShadowEffect(icon);
    glow->setBlurRadius(IM::formHeaderGlowBlur);
    glow->setOffset(0, IM::formHeaderGlowOffset);
    glow->setColor(withAlpha(colour, IM::formHeaderGlow));
    icon->setGraphicsEffect(glow);
    v->addWidget(icon, 0, Qt::AlignHCenter);
    auto* chips = new QHBoxLayout();
    chips->setSpacing(Spacing::sm);
    chips->addStretch(1);
    chips->addWidget(new StatusPill(inboundStatusLabel(status), colour));
    chips->addWidget(new StatusPill(QString::number(form_.totalQuantity()) + QLatin1Char(' ') + tx("inbound.items"),
                                    Palette::textSecondary()));
    chips->addWidget(new StatusPill(SettingsService::instance().invoiceSettings().formatMoney(form_.totalCost()),
                                    Palette::primary()));
    chips->addStretch(1);
    v->addLayout(chips);
    header_->layout()->addWidget(box);
}

// Rebuilds the carrier chips, the date tile and the status chips. On a locked order the carrier
// chips and the tile get an empty function in place of a handler, so they still show their value
// but have no action.
void InboundOrderFormScreen::rebuildChips() {
    const bool editable = form_.editable();
    // Carriers.
    clearBox(carrierRow_);
    // The old chips are gone from the row, so the list must drop its pointers to them before new
    // ones are added. statusChips_ is treated the same way.
    carrierChips_.clear();
    for (const QString& name : inboundCarriers()) {
        // Only the caption is translated. Comparison, object name and the value passed to
        // selectCarrier() keep the untranslated name, so the choice doesn't depend on the
        // language.
        const QString label = name == kOtherCarrier ? tx("inbound.carrier_other") : name;
        auto* chip = new OptionChip(label, form_.carrier == name,
                                    editable ? std::function<void()>([this, name] { selectCarrier(name); })
                                             : std::function<void()>());
        chip->setObjectName(QStringLiteral("inboundCarrier_") + name);
        carrierChips_ << chip;
        carrierRow_->layout()->addWidget(chip);
    }
    static_cast<QHBoxLayout*>(carrierRow_->layout())->addStretch(1);
    customCarrier_->setVisible(form_.customCarrierMode);

    // Expected date.
    clearBox(dateTile_);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    h->setSpacing(Spacing::md);
    h->addWidget(new IconView(QStringLiteral("calendar_today"), IconSize::lg,
                              editable ? Palette::primary : Palette::textSecondary, row));
    auto* texts = new QWidget(row);
    auto* tv = vcolumn(texts, Spacing::xxs);
    tv->addWidget(new AppText(tx("inbound.expected_date"), AppTextStyles::caption(), 1, texts));
    auto* value = new AppText(form_.expectedDate ? formatShortDate(*form_.expectedDate) : tx("inbound.select_date"),
                              AppTextStyles::bodyMediumStrong(), 1, texts);
    value->setObjectName(QStringLiteral("inboundExpectedValue"));
    tv->addWidget(value);
    h->addWidget(texts, 1);
    // The clear button exists only when there is a date to remove and the order can be edited. It
    // resets form_ directly, and the refresh then takes the button away again.
    if (form_.expectedDate && editable) {
        auto* clear = new IconButtonBox(QStringLiteral("close"), IconSize::md, Palette::textSecondary, Palette::raised,
                                        Radius::sm, Spacing::xs, [this] {
                                            form_.expectedDate.reset();
                                            refresh();
                                        });
        clear->setObjectName(QStringLiteral("inboundClearDate"));
        h->addWidget(clear);
    }
    auto* tile = new TappableSurface(
        row,
        editable ? std::function<void()>([this] { detach(pickExpectedDate(), this, QStringLiteral("InboundForm")); })
                 : std::function<void()>(),
        {}, Radius::card);
    tile->setBackground(Palette::background(), Palette::border());
    tile->setObjectName(QStringLiteral("inboundDateTile"));
    dateTile_->layout()->addWidget(tile);

    // Status: usable also on a locked order.
    clearBox(statusRow_);
    statusChips_.clear();
    for (const QString& status : form_.statusOptions()) {
        auto* chip =
            new StatusChoiceChip(status, form_.selectedStatus == status, [this, status] { selectStatus(status); });
        chip->setObjectName(QStringLiteral("inboundStatusChip_") + status);
        statusChips_ << chip;
        statusRow_->layout()->addWidget(chip);
    }
    static_cast<QHBoxLayout*>(statusRow_->layout())->addStretch(1);
}

// Rebuilds the cards for the lines, the total and the basis row. The line buttons capture the
// line's position, and the steppers its quantity too, as they are now. A change to the lines must
// therefore be followed by a refresh, or a later tap would act on an old position or amount.
void InboundOrderFormScreen::rebuildLines() {
    clearBox(linesBox_);
    const bool editable = form_.editable();
    // One copy of the settings serves the whole build, so line costs and total are formatted
    // alike.
    const InvoiceSettings money = SettingsService::instance().invoiceSettings();
    const auto& lines = form_.lines();
    if (lines.empty()) {
        auto* empty = new CardFrame(Palette::background, Palette::border, Radius::card);
        auto* ev = new QVBoxLayout(empty);
        ev->setContentsMargins(Spacing::lg, Spacing::xl, Spacing::lg, Spacing::xl);
        auto* inbox = new IconView(QStringLiteral("inbox"), IconSize::hero, Palette::textMuted, empty);
        inbox->setObjectName(QStringLiteral("inboundNoLinesIcon"));
        ev->addWidget(inbox, 0, Qt::AlignHCenter);
        auto* t = new AppText(tx("inbound.no_items_yet"), AppTextStyles::bodyMediumSecondary(), 0, empty);
        t->setAlignment(Qt::AlignHCenter);
        ev->addWidget(t);
        empty->setObjectName(QStringLiteral("inboundNoLines"));
        linesBox_->layout()->addWidget(empty);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const InboundItemDraft& line = *lines[i];
        auto* row = new CardFrame(Palette::background, Palette::border, Radius::card);
        row->setObjectName(QStringLiteral("inboundFormLine"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(Spacing::md, Spacing::smPlus, Spacing::md, Spacing::smPlus);
        h->setSpacing(Spacing::md);
        auto* texts = new QWidget(row);
        auto* tv = vcolumn(texts, Spacing::xxs);
        tv->addWidget(new AppText(line.name, AppTextStyles::bodyMediumStrong(), 1, texts));
        if (line.sku && !line.sku->isEmpty())
            tv->addWidget(new AppText(QStringLiteral("SKU: ") + *line.sku, AppTextStyles::caption(), 1, texts));
        // Unit cost, quantity and their product: a unit cost of 2.5 and a quantity of 4 give an
        // amount of 10.
        auto* cost =
            new AppText(money.formatMoney(line.unitCost) + QStringLiteral(" x ") + QString::number(line.quantity) +
                            QStringLiteral(" = ") + money.formatMoney(line.unitCost * double(line.quantity)),
                        AppTextStyles::caption().withColor(Palette::primary()), 1, texts);
        cost->setObjectName(QStringLiteral("inboundLineCost"));
        tv->addWidget(cost);
        h->addWidget(texts, 1);
        auto* qty = new AppText(QString::number(line.quantity), AppTextStyles::bodyMediumStrong(), 1, row);
        qty->setAlignment(Qt::AlignCenter);
        // For the line at position 2 with a quantity of 5, minus calls changeQuantity(2, 4) and
        // plus calls changeQuantity(2, 6). A locked line gets no buttons but a lock icon, and the
        // whole card is faded.
        if (editable) {
            auto* minus =
                tintedIconButton(QStringLiteral("remove"), [this, i, q = line.quantity] { changeQuantity(i, q - 1); });
            minus->setObjectName(QStringLiteral("inboundLineMinus"));
            auto* plus =
                tintedIconButton(QStringLiteral("add"), [this, i, q = line.quantity] { changeQuantity(i, q + 1); });
            plus->setObjectName(QStringLiteral("inboundLinePlus"));
            h->addWidget(minus, 0, Qt::AlignVCenter);
            auto* qcol = new QWidget(row);
            auto* qv = vcolumn(qcol, 0);
            qv->addWidget(qty);
            // The link icon marks a line tied to a stock record. addFromStock() sets that id when
            // the picked entry has one.
            if (line.inventoryId && !line.inventoryId->isEmpty())
                qv->addWidget(new IconView(QStringLiteral("link"), IconSize::xs, IP::delivered, qcol), 0,
                              Qt::AlignHCenter);
            h->addWidget(qcol, 0, Qt::AlignVCenter);
            h->addWidget(plus, 0, Qt::AlignVCenter);
            auto* remove = new IconButtonBox(
                QStringLiteral("delete"), IconSize::md, IP::cancelled, IP::deleteFill, Radius::sm, Spacing::xsPlus,
                [this, i] { removeLine(i); }, row);
            remove->setObjectName(QStringLiteral("inboundLineDelete"));
            h->addWidget(remove, 0, Qt::AlignVCenter);
        } else {
            h->addWidget(qty, 0, Qt::AlignVCenter);
            h->addWidget(new IconView(QStringLiteral("lock"), IconSize::md, Palette::textSecondary, row), 0,
                         Qt::AlignVCenter);
            // The effect sits on the row, so it fades the card together with the texts and icons
            // inside it.
            auto* fade = new QGraphicsOpacityEffect(row);
            fade->setOpacity(IM::lockedLineOpacity);
            row->setGraphicsEffect(fade);
        }
        linesBox_->layout()->addWidget(row);
    }
    if (!lines.empty()) {
        auto* totals = new CardFrame(Palette::raised, Palette::border, Radius::card);
        auto* th = new QHBoxLayout(totals);
        th->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
        th->addWidget(new AppText(tx("inbound.total"), AppTextStyles::bodyMediumStrong(), 1, totals), 1);
        total_ = new AppText(money.formatMoney(form_.totalCost()) + QStringLiteral(" (") +
                                 QString::number(form_.totalQuantity()) + QLatin1Char(' ') + tx("inbound.items") +
                                 QLatin1Char(')'),
                             AppTextStyles::bodyMediumStrong().withColor(Palette::primary()), 1, totals);
        total_->setObjectName(QStringLiteral("inboundFormTotal"));
        th->addWidget(total_);
        linesBox_->layout()->addWidget(totals);
    } else {
        // The previous label went with clearBox(), so the pointer is reset rather than left
        // pointing at a removed widget. basisRow_ needs no such step, as it is assigned on each
        // build.
        total_ = nullptr;
    }
    // The order's basis, switched by a tap while editable.
    auto* basis = new QWidget;
    auto* bh = new QHBoxLayout(basis);
    bh->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
    bh->addWidget(new AppText(tx("inbound.order_basis_label"), AppTextStyles::caption(), 1, basis), 1);
    // The basis value completes the translation key: "gross" gives
    // "settings.purchase_basis_gross". A new basis value needs a text under the matching key.
    auto* label = new AppText(translate(QStringLiteral("settings.purchase_basis_") + form_.orderBasis(defaultBasis())),
                              AppTextStyles::bodyMediumStrong(), 1, basis);
    label->setObjectName(QStringLiteral("inboundBasisLabel"));
    bh->addWidget(label);
    if (editable) bh->addWidget(new IconView(QStringLiteral("swap_horiz"), IconSize::md, Palette::primary, basis));
    auto* surface = new TappableSurface(
        basis, editable ? std::function<void()>([this] { switchOrderBasis(); }) : std::function<void()>(), {},
        Radius::control);
    surface->setObjectName(QStringLiteral("inboundBasisRow"));
    basisRow_ = surface;
    linesBox_->layout()->addWidget(surface);
}

// Locked text fields stay visible but can't be edited, while the add buttons disappear. The status
// chips are left out on purpose, as they must keep working on a locked order.
void InboundOrderFormScreen::applyLock() {
    const bool editable = form_.editable();
    lockBanner_->setVisible(!editable);
    for (FormTextField* f : {number_, supplier_, tracking_, customCarrier_, notes_}) f->setFieldEnabled(editable);
    manual_->setVisible(editable);
    stock_->setVisible(editable);
    lockedNote_->setVisible(!editable);
}

// ---------------------------------------------------------------- operations

void InboundOrderFormScreen::addLine(InboundItemDraft line) {
    // Read before the line goes in, so the toast names the basis the order had when the line was
    // added. The line itself is moved from in the next call and must not be used after it.
    const QString target = form_.orderBasis(defaultBasis());
    const bool converted = form_.addLine(std::move(line), defaultBasis(), decimalPlaces());
    refresh();
    // When the line's cost was converted, the user is told which basis it was aligned to, because
    // the amount shown may differ from the one typed. Otherwise a plain confirmation is enough.
    if (converted)
        showInfoToast(this, translateArgs(QStringLiteral("inbound.basis_aligned_note"),
                                          {translate(QStringLiteral("settings.purchase_basis_") + target)}));
    else
        showSuccessToast(this, tx("inbound.item_added"));
}

// index is a position in form_.lines(). The lock is tested here as well as when the buttons are
// built, so the rule holds whoever calls; removeLine(), switchOrderBasis() and selectCarrier() do
// the same.
void InboundOrderFormScreen::changeQuantity(size_t index, qint64 quantity) {
    if (!form_.editable()) return;
    form_.changeQuantity(index, quantity);
    refresh();
}

void InboundOrderFormScreen::removeLine(size_t index) {
    if (!form_.editable()) return;
    form_.removeLine(index);
    refresh();
}

void InboundOrderFormScreen::switchOrderBasis() {
    if (!form_.editable()) return;
    // The default basis and the number of decimals come from the form's own accessors, so the
    // switch uses the same values as addLine().
    form_.switchOrderBasis(defaultBasis(), decimalPlaces());
    refresh();
}

void InboundOrderFormScreen::selectCarrier(const QString& name) {
    if (!form_.editable()) return;
    form_.selectCarrier(name);
    // The custom name belongs to the earlier choice. Left in the field, it would be copied back
    // into form_.customCarrier by the next pullFields().
    customCarrier_->setText(QString());
    refresh();
}

// Has no lock test, unlike the other handlers, since changing the status is the way out of a
// locked order. The refresh reads form_.editable() again, so banner, fields and line buttons
// follow at once.
void InboundOrderFormScreen::selectStatus(const QString& status) {
    form_.selectedStatus = status;
    refresh();
}

// Offers the range from now to 365 days ahead. With no date stored the picker opens three days
// from now.
QCoro::Task<void> InboundOrderFormScreen::pickExpectedDate() {
    if (!form_.editable()) co_return;
    QPointer<InboundOrderFormScreen> self(this);
    const QDateTime first = now();
    const QDateTime last = first.addDays(365);
    // A stored date in the past opens the picker at today.
    QDateTime initial = form_.expectedDate ? form_.expectedDate->toLocal().toQDateTime() : first.addDays(3);
    // first carries the time of day, so a date stored for earlier today is moved up to now as
    // well. At the other end, a date 400 days ahead is brought back to day 365. The picker is thus
    // given an initial value within its range.
    if (initial < first) initial = first;
    if (initial > last) initial = last;
    QCoro::Task<std::optional<QDateTime>> pick =
        deps_.pickDate ? deps_.pickDate(this, first, initial, last) : showAppDatePicker(this, first, initial, last);
    const std::optional<QDateTime> picked = co_await std::move(pick);
    if (!self || closed_ || !picked) co_return;
    const std::optional<Instant> day = Instant::fromQDateTime(*picked);
    // A picked value that can't be turned into an Instant leaves the stored date as it was.
    if (!day) co_return;
    form_.expectedDate = day;
    refresh();
}

// Gets a typed line from the injected function or from the manual item page, checks it against
// stock and adds it. With neither a function nor a router, line stays empty and nothing happens.
QCoro::Task<void> InboundOrderFormScreen::addManualLine() {
    if (!form_.editable()) co_return;
    QPointer<InboundOrderFormScreen> self(this);
    std::optional<InboundItemDraft> line;
    if (deps_.manualLine) {
        QCoro::Task<std::optional<InboundItemDraft>> ask = deps_.manualLine(this);
        line = co_await std::move(ask);
    } else if (router_) {
        ManualItemDeps page;
        page.stock = deps_.repo.inventory();
        page.offerCutout = offerBackgroundCutout;
        QCoro::Task<std::optional<InboundItemDraft>> ask = ManualInboundItemScreen::open(*router_, std::move(page));
        line = co_await std::move(ask);
    }
    if (!self || closed_ || !line) co_return;
    // A product stock already holds is added from stock, not typed in again.
    bool duplicate = false;
    try {
        QCoro::Task<bool> check = isDuplicateInventoryItem(deps_.repo.inventory(), line->name, line->sku);
        duplicate = co_await std::move(check);
    } catch (...) {
        debugLog(QStringLiteral("BUG-11: Duplicate check error: ") + errorText(std::current_exception()));
        // When the check fails the line is not added, because it is unknown whether stock already
        // holds the product. The toast tells the user why nothing appeared.
        if (self && !closed_) showErrorToast(self, tx("inbound.duplicate_check_failed"));
        co_return;
    }
    if (!self || closed_) co_return;
    if (duplicate) {
        ConfirmOptions o;
        // This sheet only informs: its answer isn't used, so it is detached and the coroutine ends
        // without waiting for it.
        detach(showConfirmSheet(this, tx("inbound.duplicate_item_message"), tx("inbound.duplicate_item_title"), o),
               this, QStringLiteral("InboundForm"));
        duplicateShown_ = true;
        co_return;
    }
    addLine(std::move(*line));
}

// Runs in steps: pick a stock entry, read its full record, work out starting values, ask for
// quantity and cost, then build the line. Leaving the picker or the sheet ends it with the order
// unchanged.
QCoro::Task<void> InboundOrderFormScreen::addFromStock() {
    if (!form_.editable()) co_return;
    QPointer<InboundOrderFormScreen> self(this);
    const InventoryRepo stock = deps_.repo.inventory();
    std::optional<QVariantMap> picked;
    if (deps_.pickStock) {
        QCoro::Task<std::optional<QVariantMap>> pick = deps_.pickStock(this);
        picked = co_await std::move(pick);
    } else if (router_) {
        // An order may bring in what has run out.
        RecordPickArgs args;
        args.allowOutOfStock = true;
        args.repo = stock;
        QCoro::Task<std::optional<QVariantMap>> pick = pickRecord(RecordPickKind::stock, *router_, args);
        picked = co_await std::move(pick);
    }
    if (!self || closed_ || !picked) co_return;
    // Refers to picked, which lives in the coroutine's frame, so the map and the two helpers below
    // stay usable after later waits. A missing key reads as an empty text or as 0.
    const QVariantMap& map = *picked;
    const auto text = [&map](const char* key) { return map.value(QString::fromLatin1(key)).toString(); };
    const auto number = [&map](const char* key) { return map.value(QString::fromLatin1(key)).toDouble(); };
    const QString id = text("id");
    std::optional<InventoryItem> item;
    if (!id.isEmpty()) {
        try {
            QCoro::Task<std::optional<InventoryItem>> read = stock.getItemById(id);
            item = co_await std::move(read);
        } catch (...) {
            // A failed read isn't fatal. item stays empty, the settings supply basis and rate, and
            // the line still gets its name, SKU and prices from the picked entry.
            debugLog(QStringLiteral("[InboundForm] stock item: ") + errorText(std::current_exception()));
        }
    }
    if (!self || closed_) co_return;
    const InboundStockDefaults d = inboundStockDefaults(item, number("costPrice"), defaultBasis(),
                                                        SettingsService::instance().taxRates(), decimalPlaces());
    // The sheet names the stored item and shows the stock the page was picked at.
    InventoryItem shown = item.value_or(InventoryItem{});
    // Replaces the quantity of the stored record with the one from the picked entry.
    shown.quantity = map.value(QStringLiteral("currentQty")).toLongLong();
    InboundStockEntry start;
    // The cost goes into the sheet as formatted text and is parsed back from text below, so the
    // line gets what the user saw or typed.
    start.costText = SettingsService::instance().invoiceSettings().formatNumber(d.cost);
    start.basis = d.basis;
    start.rate = d.rate;
    QCoro::Task<std::optional<InboundStockEntry>> ask =
        deps_.quantityCost ? deps_.quantityCost(this, shown, start) : showInboundStockSheet(this, shown, start);
    const std::optional<InboundStockEntry> typed = co_await std::move(ask);
    if (!self || closed_ || !typed) co_return;
    InboundItemDraft line;
    // The id is left unset when the picker gave none, so the line counts as not linked to stock;
    // sku below follows the same pattern.
    if (!id.isEmpty()) line.inventoryId = id;
    line.name = text("name");
    if (const QString sku = text("sku"); !sku.isEmpty()) line.sku = sku;
    // An unusable quantity becomes 1 here, while a typed 0 is kept.
    line.quantity = inboundPickedQuantity(typed->quantityText);
    line.unitCost = parseAmountOrZero(typed->costText);
    line.price = number("sellingPrice");
    // These fields are taken from the stored record, so without one they keep the draft's
    // defaults.
    if (item) {
        line.imageUrl = item->imageUrl;
        line.category = item->category;
        line.subcategory = item->subcategory;
        line.location = item->location;
    }
    // The cost was typed in the sheet's basis; adding the line aligns it to the order's.
    line.purchaseBasis = typed->basis;
    line.purchaseTaxRate = typed->rate;
    addLine(std::move(line));
}

// Both the action in the bar and the button at the bottom lead here. The test of busy stops a
// second tap from starting another save, and ready_ keeps a form that is still loading from being
// saved.
QCoro::Task<void> InboundOrderFormScreen::save() {
    if (state_.busy || !ready_) co_return;
    // The order is gone: the notice is about to close the form, nothing is written.
    if (guard_ && (guard_->deletionPending() || guard_->deletionHandled())) co_return;
    QPointer<InboundOrderFormScreen> self(this);
    // The fields must be copied into form_ before values() is taken, otherwise the latest typing
    // would be missing from what is saved.
    pullFields();
    state_.values = form_.values();
    saveAction_->setSaving(true);
    saveButton_->setLoading(true);
    // The call already runs the save up to its first suspension, so state_.busy can be looked at
    // on the next line, before the wait. Awaiting it directly would leave no point at which to
    // bring up the spinner.
    QCoro::Task<void> run = state_.save();
    // An edit is not changed while it is written: the body waits behind the progress ring.
    if (state_.busy && form_.editing) stack_->setCurrentWidget(spinner_);
    co_await std::move(run);
    // The save can close the form through the close hook, so the screen may be gone by now.
    if (!self || closed_) co_return;
    // Brings the fields back if the spinner replaced them, so a form that stays open can be
    // corrected and saved again. For a new order the content was in front all along.
    stack_->setCurrentWidget(content_);
    saveAction_->setSaving(state_.busy);
    saveButton_->setLoading(state_.busy);
    // The order number is the one field the validate hook can mark, so it is the only target to
    // scroll to.
    if (!state_.busy && state_.orderNumberInvalid) {
        // After the next frame: the error line has its height by then.
        scrollTarget_ = number_;
        QTimer::singleShot(0, this, [self] {
            if (self && self->scrollArea()) scrollToFormError(self->scrollArea(), self->number_);
        });
    }
}

}  // namespace qw
