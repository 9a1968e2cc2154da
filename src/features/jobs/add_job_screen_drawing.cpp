/*
 * Builds the widgets of the job form and redraws them from the form's values. buildForm lays out
 * the sections, filling the text fields from values already held, then hands over to refresh. Taps
 * and typing change the members (status_, links_, pricing_, chosenTitle_), and the refresh methods
 * copy those members back to the widgets, so the members decide what is shown. saveButton_ is the
 * gate: it is created after the other parts, and until it exists the refresh methods that check it
 * return without touching a widget. The lock state is read again on each redraw and decides which
 * handlers, clear buttons and steppers are offered. Stock lines and rate choosers are thrown away
 * and rebuilt on each pricing refresh, because their figures and line indexes change.
 */
#include "features/jobs/add_job_screen.h"
#include "features/jobs/add_job_screen_parts.h"

#include "core/translations.h"
#include "features/jobs/job_form_blocks.h"
#include "features/jobs/job_form_save.h"
#include "features/jobs/job_status_tile.h"
#include "features/jobs/job_unit_field.h"
#include "features/payments/payment_sheet_parts.h"
#include "features/records/job_row.h"
#include "features/records/refund_figures.h"
#include "settings/settings_service.h"
#include "settings/tax_rates.h"
#include "ui/amount_input_filter.h"
#include "ui/app_colors.h"
#include "ui/app_switch.h"
#include "ui/box_layouts.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/date_picker.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/form_text_field.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/job_form_style.h"
#include "ui/tappable_surface.h"

#include <QStackedLayout>

namespace qw {

namespace M = JobFormMetrics;
using add_job::itemNumber;
using add_job::stockPicker;
using add_job::textOrNone;
using add_job::tx;

namespace {

// The value is what a tap passes to choosePaymentMethod and what refreshPricing compares with
// pricing_.paymentMethod; labelKey is only looked up for display. Changing a value therefore
// changes which stored method lights up its chip.
struct PaymentOption {
    const char* value;
    const char* labelKey;
};
// The order here is the order of the chips on the form.
const PaymentOption kPaymentOptions[] = {
    {"CASH", "jobs.payment_cash"},
    {"CARD", "jobs.payment_card"},
    {"TRANSFER", "jobs.payment_transfer"},
};

// A tappable row: icon, a caption over its value, and an optional trailing part.
TappableSurface* pickRow(const QString& icon, const QString& label, AppText** value, QWidget* trailing) {
    // The caller receives the value text through the out parameter and sets its content later; the
    // tap handler also starts empty. The icon and chevron are not returned but given object names,
    // which setPickRowMuted and refreshLinks look up, so renaming them would silently stop those
    // redraws from reaching them.
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    h->setSpacing(Spacing::md);
    auto* iconView = new IconView(icon, IconSize::lg, Palette::primary, row);
    iconView->setObjectName(QStringLiteral("linkIcon"));
    iconView->setBox(M::linkIconBox, tinted(Palette::primary, M::statusTint), Radius::card);
    h->addWidget(iconView);
    auto* texts = new QWidget(row);
    auto* v = bareColumn(texts, Spacing::xxs);
    v->addWidget(new AppText(label, AppTextStyles::caption(), 1, texts));
    *value = new AppText(QString(), AppTextStyles::bodyLarge().withWeight(700), 2, texts);
    v->addWidget(*value);
    h->addWidget(texts, 1);
    // The trailing widget sits before the chevron. For the linked records it is the clear button,
    // and refreshLinks decides which of the two is seen.
    if (trailing) h->addWidget(trailing);
    auto* chevron = new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textSecondary, row);
    chevron->setObjectName(QStringLiteral("linkChevron"));
    h->addWidget(chevron);
    auto* surface = new TappableSurface(row, {}, {}, Radius::control);
    surface->setBackground(Palette::background(), Palette::border());
    return surface;
}

// Fades a whole widget with everything in it. Qt lets a widget own a single graphics effect and
// deletes the old one when another is set, so repeated calls do not pile up, and passing null
// removes the fade. A null widget is ignored.
void setDimmed(QWidget* w, bool dimmed) {
    if (!w) return;
    if (!dimmed) {
        w->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(M::lockedOpacity);
    w->setGraphicsEffect(effect);
}

// A date or time tile of a locked form: only its ground fades; the icon and the value stay
// opaque in the muted colour so they remain readable.
void setPickRowMuted(TappableSurface* row, AppText* value, bool muted) {
    // Alpha goes into the two colours instead of an opacity effect on the row, since an effect
    // would fade the icon and text as well.
    row->setBackground(muted ? withAlpha(Palette::background(), M::lockedOpacity) : Palette::background(),
                       muted ? withAlpha(Palette::border(), M::lockedOpacity) : Palette::border());
    if (auto* icon = row->findChild<IconView*>(QStringLiteral("linkIcon"))) {
        icon->setColor(muted ? Palette::textMuted : Palette::primary);
        icon->setBox(M::linkIconBox, tinted(muted ? Palette::textMuted : Palette::primary, M::statusTint),
                     Radius::card);
    }
    value->setStyle(muted ? AppTextStyles::bodyLarge().withColor(Palette::textMuted()) : AppTextStyles::bodyLarge());
}

// Empties a layout so it can be filled again. Widgets go through deleteLater because the caller is
// often a tap handler of a button inside the very row being removed, and an immediate delete would
// destroy that button while its handler still runs. The layout item has no such deferral and is
// deleted by hand, because takeAt passes its ownership to the caller. Only widgets held directly
// are removed, not those of a nested layout.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
}

}  // namespace

// ---- drawing ----

void AddJobScreenState::buildForm() {
    built_ = true;
    // Taken once here: it decides the layout (tax tiles, place of the pricing section, save
    // label), which the refresh methods do not rearrange later.
    const bool editing = isEdit();

    // Lock notice.
    lockBanner_ =
        new CardFrame(tinted(Palette::warning, M::lockTint), tinted(Palette::warning, M::lockTint), Radius::card);
    lockBanner_->setObjectName(QStringLiteral("jobLockBanner"));
    {
        auto* h = new QHBoxLayout(lockBanner_);
        h->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
        h->setSpacing(Spacing::md);
        h->addWidget(new IconView(QStringLiteral("warning"), IconSize::lg, Palette::warning, lockBanner_), 0,
                     Qt::AlignTop);
        auto* texts = new QWidget(lockBanner_);
        auto* v = bareColumn(texts, Spacing::xs);
        lockTitle_ = new AppText(QString(), AppTextStyles::bodyMediumStrong().withColor(Palette::warningText()), 0);
        lockHint_ = new AppText(QString(), AppTextStyles::bodySmall().withColor(Palette::warningText()), 0);
        v->addWidget(lockTitle_);
        v->addWidget(lockHint_);
        // The button is built for every form, and refresh shows it only when the banner offers an
        // unlock. The coroutine is detached because a tap handler cannot wait for it.
        auto* unlock = new AppButton(
            tx("payments.unlock_confirm"), [this] { detach(unlockFromBanner(), this, QStringLiteral("[add_job]")); },
            ButtonVariant::ghost, ButtonSize::small);
        unlock->setIcon(QStringLiteral("lock_open"));
        unlockLink_ = unlock;
        v->addWidget(unlock, 0, Qt::AlignLeft);
        h->addWidget(texts, 1);
    }

    // Status choice (edits only).
    {
        auto* row = new QWidget;
        auto* h = bareRow(row, M::statusTileGap);
        // The tiles get no tap handler here; refreshStatus gives each one its handler, or an empty
        // one, from the job's current rules.
        for (const QString& status : jobFormStatusOptions()) {
            auto* tile = new JobStatusTile(status);
            statusTiles_ << tile;
            h->addWidget(tile, 1);
        }
        statusSection_ = new DetailSection(tx("jobs.milestone"), QStringLiteral("flag"), {row});
        statusSection_->setVisible(editing);
    }

    // Job information: quick titles, the title (typed or chosen) and the description.
    quickTitleBlock_ = new QWidget;
    {
        auto* v = bareColumn(quickTitleBlock_, Spacing::sm);
        v->addWidget(new AppText(tx("jobs.quick_select"), AppTextStyles::caption(), 1, quickTitleBlock_));
        auto* chips = new QWidget(quickTitleBlock_);
        // This column holds a single box with all the chips, so refreshQuickTitles can replace the
        // whole set by clearing one layout.
        quickTitleWrap_ = bareColumn(chips, 0);
        v->addWidget(chips);
    }
    {
        FormTextFieldOptions o;
        o.label = tx("jobs.title");
        o.hint = tx("jobs.title_hint");
        o.prefixIcon = QStringLiteral("title");
        o.validator = [this](const QString& text) { return validateTitle(text); };
        title_ = new FormTextField(o);
        title_->setObjectName(QStringLiteral("jobTitleField"));
        // The loaded text is kept in a member because an edit's job is read before this field
        // exists.
        title_->setText(loadedTitleText_);
    }
    // Stands in for the title field when a quick title is chosen. Both are always in the section,
    // and refreshQuickTitles shows exactly one of them.
    chosenTitleCard_ = new CardFrame(tinted(Palette::primary, M::statusTint), Palette::primary, Radius::card);
    {
        auto* h = new QHBoxLayout(chosenTitleCard_);
        h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
        h->setSpacing(Spacing::md);
        h->addWidget(new IconView(QStringLiteral("check_circle"), IconSize::xl, Palette::primary, chosenTitleCard_));
        auto* texts = new QWidget(chosenTitleCard_);
        auto* v = bareColumn(texts, Spacing::xxs);
        v->addWidget(new AppText(tx("jobs.title"), AppTextStyles::caption(), 1, texts));
        chosenTitleText_ = new AppText(QString(), AppTextStyles::bodyMediumStrong(), 2, texts);
        v->addWidget(chosenTitleText_);
        h->addWidget(texts, 1);
        // Half of what the icon leaves of the button size goes to each side, so icon and both
        // sides add up to clearButton.
        chosenTitleClear_ = new IconButtonBox(
            QStringLiteral("close"), IconSize::md, Palette::textSecondary, transparentRole(), Radius::sm,
            (M::clearButton - IconSize::md) / 2, [this] { clearQuickTitle(); }, chosenTitleCard_);
        h->addWidget(chosenTitleClear_);
    }
    {
        FormTextFieldOptions o;
        o.label = labelWithOptional(tx("jobs.description"));
        o.hint = tx("jobs.description_hint");
        o.prefixIcon = QStringLiteral("description");
        o.maxLines = 3;
        description_ = new FormTextField(o);
        description_->setText(loadedDescription_);
    }
    auto* info = new DetailSection(tx("jobs.job_info"), QStringLiteral("work"),
                                   {quickTitleBlock_, chosenTitleCard_, title_, description_});
    info->setObjectName(QStringLiteral("jobInfoSection"));

    // Schedule.
    auto* dates = new QWidget;
    {
        auto* h = bareRow(dates, M::rowGap);
        // Both tiles are built without a handler or a text; refresh supplies them, so locking the
        // form later needs no rebuild.
        dateRow_ = pickRow(QStringLiteral("calendar_today"), tx("common.date"), &dateValue_, nullptr);
        dateRow_->setObjectName(QStringLiteral("jobDateRow"));
        timeRow_ = pickRow(QStringLiteral("schedule"), tx("common_ui.time"), &timeValue_, nullptr);
        timeRow_->setObjectName(QStringLiteral("jobTimeRow"));
        h->addWidget(dateRow_, 1);
        h->addWidget(timeRow_, 1);
    }
    auto* schedule = new DetailSection(tx("jobs.schedule"), QStringLiteral("calendar_month"), {dates});
    schedule->setObjectName(QStringLiteral("jobScheduleSection"));

    // Pricing: used stock, the typed amount with its rate, the summary and the tax switch.
    auto* stockHeader = new QWidget;
    {
        auto* h = new QHBoxLayout(stockHeader);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new AppText(tx("jobs.inventory_used"), AppTextStyles::bodyMediumStrong(), 1, stockHeader), 1);
        // The handler stays empty until refreshPricing has checked the lock and whether there is a
        // stock picker to open.
        addItem_ = new AppButton(tx("jobs.add_item"), {}, ButtonVariant::ghost, ButtonSize::small, stockHeader);
        addItem_->setIcon(QStringLiteral("add_circle"));
        addItem_->setObjectName(QStringLiteral("jobAddItem"));
        h->addWidget(addItem_);
    }
    stockRows_ = new QWidget;
    stockRowsLayout_ = bareColumn(stockRows_, Spacing::sm);
    {
        FormTextFieldOptions o;
        o.label = tx("jobs.manual_cost");
        o.hint = QStringLiteral("0.00");
        o.prefixIcon = QStringLiteral("build");
        o.keyboard = FieldKeyboard::decimal;
        o.inputFilter = amountInputFilter(this);
        o.onChanged = [this](const QString& text) {
            // The text is stored before the gate below, so the pricing holds it even during the
            // fill. After the gate, a keystroke first settles the rate for the typed amount and
            // only then redraws, because the rate chooser shows that rate. The redraw never writes
            // back into this field, so typing does not trigger itself or move the cursor.
            pricing_.manualCostText = text;
            // The fill while the form is drawn is no edit.
            if (!saveButton_) return;
            pricing_.resolveManualCostTaxRate();
            refreshPricing();
        };
        manualCost_ = new FormTextField(o);
        manualCost_->setObjectName(QStringLiteral("jobManualCost"));
        // saveButton_ is still null at this point, which is how the handler above tells this fill
        // from typing. Creating the save button earlier would make a loaded amount look like an
        // edit.
        manualCost_->setText(pricing_.manualCostText);
    }
    manualRateBox_ = new QWidget;
    manualRateWrap_ = bareColumn(manualRateBox_, 0);
    auto* summary = new CardFrame(Palette::background, Palette::border, Radius::card);
    {
        auto* v = bareColumn(summary, Spacing::sm);
        summary->layout()->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
        // A row after a divider takes the divider with it when it hides.
        const auto line = [summary, v](const QString& label, const ColorRole& color, bool strong, bool divided) {
            auto* row = new QWidget(summary);
            auto* col = bareColumn(row, Spacing::sm);
            if (divided) col->addWidget(makeCardDivider(row));
            auto* h = new QHBoxLayout;
            col->addLayout(h);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(
                new AppText(label, strong ? AppTextStyles::bodyMediumStrong() : AppTextStyles::bodyMedium(), 1, row),
                1);
            auto* value = new AppText(
                QString(),
                (strong ? AppTextStyles::titleMedium() : AppTextStyles::bodyMediumStrong()).withColor(color()), 1, row);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            h->addWidget(value);
            v->addWidget(row);
            return std::pair<QWidget*, AppText*>(row, value);
        };
        stockCostValue_ = line(tx("jobs.stock_cost"), Palette::danger, false, false).second;
        markupValue_ = line(tx("jobs.stock_markup"), Palette::success, false, false).second;
        auto tax = line(tx("jobs.tax_amount"), Palette::primary, false, true);
        taxRow_ = tax.first;
        taxAmountValue_ = tax.second;
        priceValue_ = line(tx("jobs.price"), Palette::primary, true, true).second;
        priceValue_->setObjectName(QStringLiteral("jobPrice"));
    }
    auto* taxCard = new QWidget;
    {
        auto* h = new QHBoxLayout(taxCard);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new AppText(tx("jobs.apply_tax"), AppTextStyles::bodyMedium(), 1, taxCard), 1);
        // A tap goes through setApplyTax, and refreshPricing then sets the switch from
        // pricing_.applyTax, so the switch follows the pricing and holds no state of its own.
        applyTax_ = new AppSwitch(
            pricing_.applyTax, [this](bool on) { setApplyTax(on); }, taxCard);
        applyTax_->setObjectName(QStringLiteral("jobApplyTax"));
        h->addWidget(applyTax_);
    }
    auto* pricing = new DetailSection(tx("jobs.pricing"), QStringLiteral("payments"),
                                      {stockHeader, stockRows_, manualCost_, manualRateBox_, summary, taxCard});
    pricing->setObjectName(QStringLiteral("jobPricingSection"));

    // Tax figures of an edited job.
    QWidget* taxSection = nullptr;
    // A new job gets no tiles, so taxRateTile_ and taxAmountTile_ stay null there. refreshPricing
    // tests the first pointer before it writes to either.
    if (editing) {
        auto* tiles = new QWidget;
        auto* h = bareRow(tiles, M::rowGap);
        const auto tile = [tiles, h](const QString& icon, const QString& label) {
            auto* t = new CardFrame(Palette::background, Palette::border, Radius::card, tiles);
            auto* v = bareColumn(t, Spacing::xs);
            t->layout()->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
            v->addWidget(new IconView(icon, IconSize::lg, Palette::primary, t));
            v->addWidget(new AppText(label, AppTextStyles::caption(), 1, t));
            // Up to four lines, since the text can be a phrase about several rates and not just
            // one number.
            auto* value = new AppText(QString(), AppTextStyles::bodyMediumStrong(), 4, t);
            v->addWidget(value);
            h->addWidget(t, 1);
            return value;
        };
        taxRateTile_ = tile(QStringLiteral("percent"), tx("jobs.tax_rate"));
        taxAmountTile_ = tile(QStringLiteral("calculate"), tx("jobs.tax_amount"));
        taxSection = new DetailSection(tx("jobs.tax_section"), QStringLiteral("receipt"), {tiles});
    }

    // Payment method.
    auto* methods = new QWidget;
    {
        auto* wrap = new WrapLayout(M::chipGap, methods);
        // The stored value travels with each chip as the "method" property; refreshPricing reads
        // it back to mark the selected one, so the chips need no parallel list of values.
        for (const PaymentOption& option : kPaymentOptions) {
            const QString value = QString::fromLatin1(option.value);
            auto* chip = new OptionChip(tx(option.labelKey), false, [this, value] { choosePaymentMethod(value); });
            chip->setIcon(paymentMethodIcon(value));
            chip->setProperty("method", value);
            chip->setObjectName(QStringLiteral("jobPayment_") + value);
            paymentChips_ << chip;
            wrap->addWidget(chip);
        }
    }
    // Icon and message share one widget so that both hide together when there is no error.
    paymentErrorLine_ = new QWidget;
    {
        paymentErrorLine_->setObjectName(QStringLiteral("jobPaymentErrorLine"));
        auto* h = new QHBoxLayout(paymentErrorLine_);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(defaultFieldStyle().errorIconGap);
        const int icon = defaultFieldStyle().errorIcon;
        h->addWidget(new IconView(QStringLiteral("error_outline"), icon, Palette::danger, paymentErrorLine_), 0,
                     Qt::AlignTop);
        paymentError_ =
            new AppText(QString(), AppTextStyles::bodySmall().withColor(Palette::danger()), 0, paymentErrorLine_);
        h->addWidget(paymentError_, 1);
    }
    paymentSection_ =
        new DetailSection(tx("common.payment_method"), QStringLiteral("payment"), {methods, paymentErrorLine_});
    paymentSection_->setObjectName(QStringLiteral("jobPaymentSection"));

    // Linked records.
    const auto clearButton = [this](std::function<void()> onTap) {
        return new IconButtonBox(QStringLiteral("close"), IconSize::md, Palette::textSecondary, transparentRole(),
                                 Radius::sm, (M::clearButton - IconSize::md) / 2, std::move(onTap));
    };
    clientClear_ = clearButton([this] { clearClient(); });
    vehicleClear_ = clearButton([this] { clearVehicle(); });
    propertyClear_ = clearButton([this] { clearProperty(); });
    clientRow_ = pickRow(QStringLiteral("person"), tx("common.client"), &clientValue_, clientClear_);
    clientRow_->setObjectName(QStringLiteral("jobClientRow"));
    vehicleRow_ = pickRow(QStringLiteral("directions_car"), tx("common.vehicle"), &vehicleValue_, vehicleClear_);
    vehicleRow_->setObjectName(QStringLiteral("jobVehicleRow"));
    propertyRow_ = pickRow(QStringLiteral("home"), tx("common.property"), &propertyValue_, propertyClear_);
    propertyRow_->setObjectName(QStringLiteral("jobPropertyRow"));
    {
        JobUnitFieldOptions o;
        o.label = labelWithOptional(tx("jobs.unit"));
        o.hint = tx("jobs.unit_search_hint");
        // The names are read from links_ when the field asks, not copied now, so units loaded
        // after the form was drawn are found without rebuilding the field.
        o.units = [this] { return links_.propertyUnits; };
        // Typing goes straight into links_ with no redraw, because no other part of the form shows
        // the unit text.
        o.onChanged = [this](const QString& text) { links_.unitText = text; };
        unit_ = new JobUnitField(o);
        unit_->setObjectName(QStringLiteral("jobUnitField"));
        unit_->field()->setText(links_.unitText);
    }
    auto* linkRows = new QWidget;
    {
        auto* v = bareColumn(linkRows, M::rowGap);
        for (QWidget* w : std::initializer_list<QWidget*>{clientRow_, vehicleRow_, propertyRow_, unit_})
            v->addWidget(w);
    }
    auto* linked = new DetailSection(tx("jobs.linked_records"), QStringLiteral("link"), {linkRows});
    linked->setObjectName(QStringLiteral("jobLinkedSection"));

    // Notes.
    {
        FormTextFieldOptions o;
        o.label = QStringLiteral("(") + tx("common.optional") + QStringLiteral(")");
        o.hint = tx("jobs.notes_hint");
        o.maxLines = 4;
        notes_ = new FormTextField(o);
        notes_->setObjectName(QStringLiteral("jobNotesField"));
        notes_->setText(loadedNotes_);
    }
    auto* notes = new DetailSection(tx("common.notes"), QStringLiteral("note"), {notes_});

    // Photos and PDFs: new ones stay bytes until the save uploads them.
    FormAttachmentStrip::Options ao =
        FormAttachmentStrip::Options::forRecord(QStringLiteral("job"), QStringLiteral("jobs"));
    ao.onAddImage = [this] { detach(addImages(), this, QStringLiteral("[add_job]")); };
    ao.onAddFile = [this] { detach(addPdfs(), this, QStringLiteral("[add_job]")); };
    // A stored file's name comes from its address and position. Anything else is named by position
    // alone: index 0 gives "job_pdf_1.pdf" and index 2 gives "job_pdf_3.pdf", so the numbers of
    // later files move down when an earlier one is removed.
    ao.fileName = [this](FormAttachmentStrip::Kind kind, int index, const QString& url) {
        if (kind == FormAttachmentStrip::Kind::storedFile) return jobPdfDisplayName(url, index);
        return QStringLiteral("job_pdf_%1.pdf").arg(index + 1);
    };
    ao.onOpenStoredFile = [this](int index, const QString& url) {
        detach(openExistingPdf(url, index), this, QStringLiteral("[add_job]"));
    };
    ao.onRemove = [this](FormAttachmentStrip::Kind kind, int index) { removeAttachment(kind, index); };
    attachments_ = new FormAttachmentStrip(ao);
    attachments_->setObjectName(QStringLiteral("jobAttachments"));
    auto* files = new DetailSection(tx("jobs.attachments"), QStringLiteral("attach_file"), {attachments_});

    // Two columns, then (for an edit) the pricing under both, then the save button.
    QList<QWidget*> sections{
        lockBanner_,     statusSection_, info,  schedule, editing ? taxSection : pricing, new JobFormColumnBreak,
        paymentSection_, linked,         notes, files};
    // Sections before the break widget belong to the first column, those after it to the second.
    // The fifth place holds the tax figures for an edit and the pricing for a new job, so
    // taxSection is never put in the list while null.
    auto* columns = new JobFormColumns(sections, M::sectionGap);

    // Must stay after every other part is created. Once this pointer is set, the refresh methods
    // no longer return early and use the other widget pointers without checking them.
    saveButton_ = new AppButton(
        editing ? tx("common.save") : tx("jobs.create_job"),
        [this] { detach(save(), this, QStringLiteral("AddJobScreenState")); }, ButtonVariant::primary,
        ButtonSize::large);
    saveButton_->setIcon(editing ? QStringLiteral("check") : QStringLiteral("work"));
    saveButton_->setObjectName(QStringLiteral("jobFormSave"));
    saveButton_->setFullWidth(true);

    const auto gap = [](int height) {
        auto* g = new QWidget;
        g->setFixedHeight(height);
        return g;
    };
    QList<QWidget*> parts{columns};
    // The only place an edit's pricing section is added, since its slot in the columns went to the
    // tax figures. A new job already has it there and must not get it twice.
    if (editing) parts << gap(Spacing::lg) << makeCardDivider() << gap(Spacing::lg) << pricing;
    parts << gap(Spacing::xxxl) << saveButton_ << gap(Spacing::xxxl);
    CenteredScrollBodyOptions so;
    so.padding = QMargins(M::pad, M::pad, M::pad, M::pad);
    so.maxWidth = M::maxWidth;
    auto* body = new CenteredScrollBody(parts, so);
    scroll_ = body;
    stack_->addWidget(body);
    // Runs before the body is shown, so the form first appears with its values, lock state and
    // hidden rows already in place.
    refresh();
    showBody();
}

// Redraws everything that depends on the form's values or its lock. Call it after a change that
// can alter the lock, such as a status change; for a change to prices or links alone, the narrower
// refresh method is enough.
void AddJobScreenState::refresh() {
    // An edit has no widgets while its job loads, so a call in that time has nothing to draw and
    // would meet null pointers below.
    if (!saveButton_) return;
    const bool locked = isLocked();
    const std::optional<JobLockBanner> banner = jobLockBanner(isEdit(), jobCaps());
    lockBanner_->setVisible(banner.has_value());
    // Without a banner the old texts stay in place, which does not matter because the card is
    // hidden.
    if (banner) {
        lockTitle_->setText(translate(banner->titleKey));
        lockHint_->setText(translate(banner->hintKey));
        unlockLink_->setVisible(banner->offersUnlock);
    }
    // Notes and new attachments have a looser rule than the other fields: a payment lock leaves
    // them open. Unlocked gives true, locked with paymentLock_ gives true, and locked for another
    // reason gives false.
    const bool notesOpen = !locked || paymentLock_;
    title_->setFieldEnabled(!locked);
    description_->setFieldEnabled(!locked);
    notes_->setFieldEnabled(notesOpen);
    attachments_->setAddEnabled(notesOpen);
    manualCost_->setFieldEnabled(!locked);
    applyTax_->setEnabled(!locked);
    unit_->field()->setFieldEnabled(!locked);
    for (OptionChip* chip : paymentChips_) chip->setEnabled(!locked);
    // The chips' shared parent is dimmed once, so the whole group fades as one instead of chip by
    // chip.
    if (!paymentChips_.isEmpty()) setDimmed(paymentChips_.first()->parentWidget(), locked);
    // Makes the tap handler for one of the two tiles; the flag is copied into it and chooses
    // between pickTime and pickDate.
    const auto dateTap = [this](bool time) {
        return [this, time] { detach(time ? pickTime() : pickDate(), this, QStringLiteral("[add_job]")); };
    };
    // An empty function takes the tap away from a locked tile. Both branches are spelled as
    // std::function because a lambda and an empty handler have no common type for the conditional.
    dateRow_->setOnTap(locked ? std::function<void()>() : std::function<void()>(dateTap(false)));
    timeRow_->setOnTap(locked ? std::function<void()>() : std::function<void()>(dateTap(true)));
    setPickRowMuted(dateRow_, dateValue_, locked);
    setPickRowMuted(timeRow_, timeValue_, locked);
    dateValue_->setText(formatShortDate(Instant::local(date_.year(), date_.month(), date_.day())));
    timeValue_->setText(formatTimeOfDay(time_));
    refreshStatus();
    refreshQuickTitles();
    refreshLinks();
    // Also rebuilds the stock lines as its last step, so they pick up a changed lock from here
    // without a call of their own.
    refreshPricing();
}

void AddJobScreenState::refreshStatus() {
    if (!saveButton_) return;
    for (JobStatusTile* tile : statusTiles_) {
        const QString status = tile->status();
        tile->setSelected(status_ == status);
        // Selection and availability are separate: the tile of the current status stays marked
        // whether or not it can be tapped. A tile that cannot be chosen gets an empty handler and
        // is faded.
        const bool enabled = statusOptionEnabled(status);
        tile->setOnTap(enabled ? std::function<void()>([this, status] {
            detach(chooseStatus(status), this, QStringLiteral("[add_job]"));
        })
                               : std::function<void()>());
        setDimmed(tile, !enabled);
    }
}

// Any outcome other than disabled leaves the tile tappable. The rule is asked with the job's
// current capabilities and status, so the answer can change after each status change.
bool AddJobScreenState::statusOptionEnabled(const QString& status) const {
    return jobStatusChoice(jobCaps(), status_, status) != JobStatusChoice::disabled;
}

void AddJobScreenState::refreshQuickTitles() {
    if (!saveButton_) return;
    const bool locked = isLocked();
    const QStringList offered =
        offeredQuickTitles(quickTitles_, chosenTitle_, [this](const QString& m) { return moduleOn(m); });
    // The titles on screen are read back from the chips' "title" property, which holds the raw
    // title and not the label drawn from it.
    QStringList shown;
    for (const OptionChip* chip : titleChips_) shown << chip->property("title").toString();
    // Compares content and order: offering A, B while A, B is shown only updates the marks,
    // whereas B, A or a third title rebuilds the set. With no chosen title the comparison is false
    // for each chip, so none is marked.
    if (offered == shown) {
        // The same chips stay, so a changed choice fades instead of jumping.
        for (OptionChip* chip : titleChips_) chip->setSelected(chosenTitle_ == chip->property("title").toString());
    } else {
        clearLayout(quickTitleWrap_);
        // Has to go with the clearing above: the chips are about to be deleted, and this list
        // would otherwise keep pointers to them.
        titleChips_.clear();
        auto* box = new QWidget;
        auto* wrap = new WrapLayout(M::chipGap, box);
        for (const QString& title : offered) {
            // The lock is asked again at the tap, because it may have changed since the chip was
            // drawn.
            auto* chip = new OptionChip(labelOrUnknown(title), chosenTitle_ == title, [this, title] {
                if (!isLocked()) chooseQuickTitle(title);
            });
            chip->setChoiceStyle(ChoiceChipStyles::quickTitle());
            chip->setProperty("title", title);
            titleChips_ << chip;
            wrap->addWidget(chip);
        }
        quickTitleWrap_->addWidget(box);
    }
    quickTitleBlock_->setVisible(!offered.isEmpty());
    // Disabling the block disables the chips in it too, as Qt passes the state on to child
    // widgets.
    quickTitleBlock_->setEnabled(!locked);
    setDimmed(quickTitleBlock_, locked);
    const bool chosen = chosenTitle_.has_value();
    // The typed field and the chosen card are mutually exclusive, so the form never shows two
    // titles at once.
    title_->setVisible(!chosen);
    chosenTitleCard_->setVisible(chosen);
    if (chosen) chosenTitleText_->setText(labelOrUnknown(chosenTitle_));
    chosenTitleClear_->setVisible(!locked);
}

void AddJobScreenState::refreshLinks() {
    if (!saveButton_) return;
    const bool locked = isLocked();
    // A tile with a value (and usable) takes the accent; an empty usable one stays neutral; one
    // that cannot be used is faded and asks for a client first.
    const auto show = [](TappableSurface* tile, AppText* value, const std::optional<QString>& text,
                         const char* placeholder, bool enabled) {
        // An empty label counts as no value, so the placeholder appears instead of a blank row.
        const bool set = text && !text->isEmpty();
        value->setText(set ? *text : tx(enabled ? placeholder : "jobs.select_client_first"));
        const TextStyle bold = AppTextStyles::bodyLarge().withWeight(700);
        value->setStyle(set ? bold : bold.withColor(Palette::textSecondary()));
        // Needs both a value and the right to change it: a locked form with a client set shows the
        // name in bold, but with the neutral border and faded.
        const bool accent = set && enabled;
        tile->setBackground(Palette::background(), accent ? Palette::primary() : Palette::border());
        // The chevron gives way to the clear button, which refreshLinks shows in the same place
        // for a record that is set and may be changed.
        if (auto* chevron = tile->findChild<IconView*>(QStringLiteral("linkChevron"))) chevron->setVisible(!accent);
        if (auto* icon = tile->findChild<IconView*>(QStringLiteral("linkIcon"))) {
            icon->setColor(accent ? Palette::primary : Palette::textSecondary);
            icon->setBox(M::linkIconBox, accent ? tinted(Palette::primary, M::statusTint) : Palette::raised,
                         Radius::card);
        }
        setDimmed(tile, !enabled);
    };
    const bool clientOn = !locked;
    // Beyond the lock, the links themselves decide whether a vehicle or property can be picked; a
    // row that fails this is faded and loses its tap.
    const bool vehicleOn = !locked && links_.canPickVehicle();
    const bool propertyOn = !locked && links_.canPickProperty();
    // A label is shown only while its link exists, so a name left in links_ without a linked
    // record does not appear as if it were chosen.
    show(clientRow_, clientValue_, links_.hasClient() ? links_.clientName : std::nullopt, "jobs.select_client",
         clientOn);
    show(vehicleRow_, vehicleValue_, links_.vehicleId ? links_.vehicleLabel : std::nullopt, "jobs.select_vehicle",
         vehicleOn);
    show(propertyRow_, propertyValue_, links_.propertyId ? links_.propertyLabel : std::nullopt, "jobs.select_property",
         propertyOn);
    // Takes the coroutine as a member pointer, so the three rows share one way of starting and
    // detaching it. A row that is not enabled gets an empty handler.
    const auto tap = [this](bool enabled, QCoro::Task<void> (AddJobScreenState::*action)()) {
        return enabled ? std::function<void()>(
                             [this, action] { detach((this->*action)(), this, QStringLiteral("[add_job]")); })
                       : std::function<void()>();
    };
    clientRow_->setOnTap(tap(clientOn, &AddJobScreenState::selectClient));
    vehicleRow_->setOnTap(tap(vehicleOn, &AddJobScreenState::selectVehicle));
    propertyRow_->setOnTap(tap(propertyOn, &AddJobScreenState::selectProperty));
    clientClear_->setVisible(clientOn && links_.hasClient());
    vehicleClear_->setVisible(vehicleOn && links_.vehicleId.has_value());
    propertyClear_->setVisible(propertyOn && links_.propertyId.has_value());
    // A module that is switched off hides its row only when nothing is linked; an existing link
    // stays visible on the job.
    vehicleRow_->setVisible(moduleOn(QStringLiteral("vehicles")) || links_.vehicleId);
    propertyRow_->setVisible(moduleOn(QStringLiteral("properties")) || links_.propertyId);
    // Needs a linked property that has at least one unit name. The names can arrive after the
    // property is set, so the field appears on the refresh that follows their loading.
    unit_->setVisible(links_.propertyId && !links_.propertyUnits.isEmpty());
}

// Copies the pricing to the widgets, and is the call to make after any change to pricing_. It
// leaves the manual cost field alone, as that field is the source of its own text.
void AddJobScreenState::refreshPricing() {
    if (!saveButton_) return;
    const bool locked = isLocked();
    // Read afresh on each call, so a changed money format shows on the next redraw.
    const InvoiceSettings money = SettingsService::instance().invoiceSettings();
    stockCostValue_->setText(money.formatMoney(pricing_.stockCost()));
    markupValue_->setText(money.formatMoney(pricing_.stockMarkup()));
    taxRow_->setVisible(pricing_.applyTax);
    taxAmountValue_->setText(money.formatMoney(pricing_.shownTaxAmount()));
    priceValue_->setText(money.formatMoney(pricing_.shownPrice()));
    applyTax_->setOn(pricing_.applyTax);
    // Needs an unlocked form and a picker, either the one passed in with the form or the
    // registered stock picker. With neither, the button has no action.
    addItem_->setOnPressed(
        locked || !(deps_.pick || stockPicker()) ? std::function<void()>() : std::function<void()>([this] {
            detach(addStockItem(), this, QStringLiteral("[add_job]"));
        }));

    const double manual = pricing_.manualCost();
    // The typed amount has a rate only when tax applies and the amount is above zero; an amount of
    // 0 hides the chooser.
    manualRateBox_->setVisible(pricing_.applyTax && manual > 0);
    // Cleared on every call, even when nothing replaces it, because the chips carry tax amounts
    // worked out for the previous value.
    clearLayout(manualRateWrap_);
    if (pricing_.applyTax && manual > 0)
        manualRateWrap_->addWidget(taxRateChooser(pricing_.manualCostTaxRate, manual, [this](double rate) {
            // Sets the rate of the typed amount only; each stock line has a chooser and a rate of
            // its own.
            if (!isLocked()) setManualCostTaxRate(rate);
        }));

    if (taxRateTile_) {
        QString rateText = QStringLiteral("-");
        if (pricing_.applyTax) {
            // Collects the distinct rates in use. Two lines at 21 with no typed amount leave one
            // rate, which is shown as it is; add a typed amount at 10 and there are two, so the
            // tile says the rates vary. With tax off, or with no line and no typed amount, the
            // dash stays.
            QList<double> rates;
            const auto note = [&rates](double r) {
                // Rates closer than 0.0001 count as the same, so rounding noise in a stored double
                // does not make one rate look like two.
                for (double known : rates)
                    if (std::abs(known - r) < 0.0001) return;
                rates << r;
            };
            for (const Json& item : pricing_.usedItems) note(itemNumber(item, "tax_rate"));
            // A typed amount without a chosen rate counts as taxed at 0, which is a rate of its
            // own next to the lines' rates.
            if (manual > 0) note(pricing_.manualCostTaxRate.value_or(0));
            if (rates.size() == 1) rateText = SettingsService::instance().formatTaxRate(rates.first());
            if (rates.size() > 1) rateText = tx("jobs.various_rates");
        }
        taxRateTile_->setText(rateText);
        // With tax off this tile stays visible and shows zero, unlike the summary's tax row, which
        // hides.
        taxAmountTile_->setText(money.formatMoney(pricing_.applyTax ? pricing_.shownTaxAmount() : 0));
    }

    for (OptionChip* chip : paymentChips_)
        chip->setSelected(chip->property("method").toString() == pricing_.paymentMethod);
    // The message lives in pricing_, so it disappears on the next redraw after the pricing drops
    // it.
    paymentErrorLine_->setVisible(pricing_.paymentMethodError.has_value());
    paymentError_->setText(pricing_.paymentMethodError.value_or(QString()));
    refreshStockRows();
}

// Returns a box without a parent; the caller must put it into a layout, which then takes it over.
// It only reports a tap through the callback and changes nothing itself, so the caller has to
// store the rate and redraw.
QWidget* AddJobScreenState::taxRateChooser(std::optional<double> current, double amount,
                                           std::function<void(double)> choose) const {
    const bool locked = isLocked();
    const InvoiceSettings money = SettingsService::instance().invoiceSettings();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("jobTaxRateChooser"));
    auto* v = bareColumn(box, Spacing::sm);
    auto* head = new QWidget(box);
    auto* h = bareRow(head, Spacing::sm);
    h->addWidget(new IconView(QStringLiteral("percent"), IconSize::md, Palette::primary, head));
    h->addWidget(new AppText(tx("invoices.tax_rate"), AppTextStyles::caption(), 1, head), 1);
    v->addWidget(head);
    auto* chips = new QWidget(box);
    auto* wrap = new WrapLayout(M::chipGap, chips);
    // The current rate is merged in, so a job keeps showing a rate that the user has since removed
    // from the settings.
    std::vector<double> extra;
    if (current) extra.push_back(*current);
    // A user without rates of their own is offered the default ones, so the chooser is not left
    // with the current rate alone.
    const std::vector<double> base = pricing_.userTaxRates.empty() ? defaultTaxRates() : pricing_.userTaxRates;
    const TaxMode mode = taxModeFromString(pricing_.taxMode);
    for (double rate : mergeTaxRates(base, extra)) {
        // Shows the rate and the tax it gives on this amount under the job's tax mode. The label
        // is fixed text, which is why the chooser is rebuilt when the amount or mode changes.
        const QString label = money.formatPercentNumber(rate) + QStringLiteral(" (") +
                              money.formatMoney(taxPortion(mode, amount, rate)) + QStringLiteral(")");
        // Compared with a tolerance: a stored 21.00005 still marks the chip for 21. Without a
        // current rate no chip is marked.
        const bool selected = current && std::abs(*current - rate) < 0.0001;
        // The callback is copied into each chip, because the chips outlive this call.
        auto* chip = new OptionChip(label, selected, [choose, rate] { choose(rate); });
        chip->setProperty("rate", rate);
        chip->setEnabled(!locked);
        wrap->addWidget(chip);
    }
    v->addWidget(chips);
    return box;
}

QWidget* AddJobScreenState::usedItemRow(int line) {
    const bool locked = isLocked();
    const InvoiceSettings money = SettingsService::instance().invoiceSettings();
    // A reference into the list, fit for use only while the row is being built; the handlers must
    // not capture it, as a removal moves or destroys the items.
    const Json& item = pricing_.usedItems[size_t(line)];
    // Cuts off any fraction, so a stored 2.7 is shown and priced here as 2.
    const auto q = qint64(itemNumber(item, "quantity"));
    const double cost = itemNumber(item, "cost_per_item");
    // A line without a numeric price is sold at cost, which makes its markup zero.
    const double price = item.contains("price") && item["price"].is_number() ? itemNumber(item, "price") : cost;

    auto* row = new CardFrame(Palette::background, Palette::border, Radius::card);
    row->setObjectName(QStringLiteral("jobUsedItem"));
    auto* v = bareColumn(row, Spacing::sm);
    row->layout()->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);

    // Name with the unit figures; the line's figure (quantity times price, no second price)
    // and the remove button on the right.
    auto* top = new QWidget(row);
    auto* th = bareRow(top, Spacing::sm);
    auto* texts = new QWidget(top);
    auto* tv = bareColumn(texts, Spacing::xxs);
    tv->addWidget(new AppText(textOrNone(item, "name").value_or(QString()), AppTextStyles::bodyMediumStrong(), 2));
    tv->addWidget(new AppText(tx("common.cost") + QStringLiteral(": ") + money.formatMoney(cost) +
                                  QStringLiteral("   ") + tx("common.price") + QStringLiteral(": ") +
                                  money.formatMoney(price),
                              AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 2));
    // Shown only for a gain, per unit and not for the whole line: cost 10 and price 12 show 2,
    // while a price of 10 or 8 adds no row.
    if (price - cost > 0) {
        auto* markup = new AppText(tx("jobs.stock_markup") + QStringLiteral(": ") + money.formatMoney(price - cost),
                                   AppTextStyles::bodySmall().withColor(Palette::success()), 1);
        markup->setObjectName(QStringLiteral("jobItemMarkup"));
        tv->addWidget(markup);
    }
    th->addWidget(texts, 1);
    auto* side = new QWidget(top);
    auto* sv = bareColumn(side, Spacing::xs);
    // Rounded after multiplying, not before: 3 at 3.333 make 9.999, which becomes 10 with two
    // decimals.
    auto* total = new AppText(money.formatMoney(roundTo(double(q) * price, pricing_.decimals)),
                              AppTextStyles::bodyMediumStrong().withColor(Palette::primary()), 1, side);
    total->setObjectName(QStringLiteral("jobItemTotal"));
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sv->addWidget(total);
    // A locked form has no remove button at all, whereas the steppers below stay visible but
    // greyed.
    if (!locked) {
        auto* remove = new IconButtonBox(
            QStringLiteral("remove_circle_outline"), IconSize::md, Palette::danger, transparentRole(), Radius::sm,
            (M::stepButton - IconSize::md) / 2,
            [this, line] {
                // The redraw discards the row this button sits in. The button lives on until
                // control returns to the event loop, because clearLayout defers the deletion.
                pricing_.removeItem(line);
                refreshPricing();
            },
            side);
        remove->setObjectName(QStringLiteral("jobItemRemove"));
        sv->addWidget(remove, 0, Qt::AlignRight);
    }
    th->addWidget(side, 0, Qt::AlignTop);
    v->addWidget(top);

    auto* divider = new CardFrame(Palette::border, Palette::border, 0, row);
    divider->setFixedHeight(1);
    v->addWidget(divider);

    // Quantity steppers: minus stops at 1, plus at the line's limit.
    auto* steps = new QWidget(row);
    auto* sh = bareRow(steps, Spacing::sm);
    sh->addWidget(
        new AppText(tx("common.qty"), AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 1, steps), 1);
    // Builds one stepper button. When the limit or the lock forbids the step, it keeps its place
    // but turns grey and gets an empty handler, so the row does not change its layout.
    const auto step = [this, steps, line, locked](const QString& icon, const char* name, int delta, bool can,
                                                  const ColorRole& color) {
        const bool on = can && !locked;
        auto* b = new IconButtonBox(icon, IconSize::md, on ? color : Palette::disabledText,
                                    tinted(on ? color : Palette::disabledText, M::statusTint), Radius::sm,
                                    (M::stepButton - IconSize::md) / 2,
                                    on ? std::function<void()>([this, line, delta] {
                                        // No limit is checked here: the button only has this
                                        // handler if the step was allowed when drawn, and the
                                        // redraw right after works out both limits again. From 2,
                                        // a tap on minus gives 1 and the new row's minus is grey.
                                        pricing_.stepQuantity(line, delta);
                                        refreshPricing();
                                    })
                                       : std::function<void()>(),
                                    steps);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    sh->addWidget(step(QStringLiteral("remove"), "jobItemMinus", -1, pricing_.canDecrease(line), Palette::danger));
    auto* qty = new AppText(QString::number(q), AppTextStyles::bodyMediumStrong(), 1, steps);
    qty->setObjectName(QStringLiteral("jobItemQuantity"));
    qty->setAlignment(Qt::AlignCenter);
    // Keeps the buttons from shifting when the number gets wider, as from 9 to 10.
    qty->setMinimumWidth(M::stepButton);
    sh->addWidget(qty);
    sh->addWidget(step(QStringLiteral("add"), "jobItemPlus", 1, pricing_.canIncrease(line), Palette::primary));
    v->addWidget(steps);

    // The line's own rate while tax applies.
    if (pricing_.applyTax) {
        // A line without a numeric rate passes none, so its chooser marks no chip; a stored 0 is a
        // rate and is passed on.
        const auto rate = item.contains("tax_rate") && item["tax_rate"].is_number()
                              ? std::optional<double>(itemNumber(item, "tax_rate"))
                              : std::nullopt;
        // The amount is quantity times price without the rounding used for the line's total, so
        // each chip's tax is worked out on the exact figure.
        v->addWidget(taxRateChooser(rate, double(q) * price, [this, line](double chosen) {
            if (isLocked()) return;
            pricing_.setLineTaxRate(line, chosen);
            refreshPricing();
        }));
    }
    return row;
}

void AddJobScreenState::refreshStockRows() {
    // All rows are rebuilt, not only the changed one, since each handler holds its line's index
    // and each row its own copy of the lock and limits.
    clearLayout(stockRowsLayout_);
    for (int i = 0; i < int(pricing_.usedItems.size()); ++i) stockRowsLayout_->addWidget(usedItemRow(i));
    // Hidden when empty, so the section leaves no gap between its header and the manual cost.
    stockRows_->setVisible(!pricing_.usedItems.empty());
}

}  // namespace qw
