/*
 * Builds the widgets of the invoice form once and afterwards copies the form's state into them.
 * buildForm() is the last big step of loading: it creates the cards, fields and buttons, connects
 * them to the state's methods, shows the page and ends with a first refresh(). From then on a
 * change goes into the members first, and refresh() or refreshTotals() carries it to the screen.
 * The line rows are not kept: refreshLines() throws them away and makes new ones from the current
 * lines. A credit note uses the same page with dates, discount and the main notes field locked.
 */
#include "features/invoices/create_invoice_screen.h"

#include "core/translations.h"
#include "features/documents/document_inputs.h"
#include "features/records/job_row.h"
#include "settings/settings_service.h"
#include "ui/amount_input_filter.h"
#include "ui/app_button.h"
#include "ui/app_icons.h"
#include "ui/box_layouts.h"
#include "ui/column_layouts.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/detail_tiles.h"
#include "ui/form_text_field.h"
#include "ui/inputs/app_dropdown.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/component_styles.h"
#include "ui/style/invoice_form_style.h"
#include "ui/tappable_surface.h"

#include <QApplication>
#include <QStackedLayout>

namespace qw {

namespace M = InvoiceFormMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// A row of the totals card: a label and its amount.
QWidget* totalsRow(AppText** label, AppText** value, const TextStyle& labelStyle, const TextStyle& valueStyle,
                   const QString& text) {
    // The label and value come back through the pointers so that refreshTotals() can fill them;
    // the value starts empty. Both are children of the row, so hiding the row hides them too.
    auto* row = new QWidget;
    auto* h = bareRow(row, Spacing::md);
    *label = new AppText(text, labelStyle, 1, row);
    *value = new AppText(QString(), valueStyle, 1, row);
    (*value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label takes all the stretch, which pushes the amount to the right edge of the card.
    h->addWidget(*label, 1);
    h->addWidget(*value);
    return row;
}

// An icon and a text on one line.
QWidget* iconLine(const QString& icon, AppText** text, const TextStyle& style) {
    // The text starts empty and is handed back through `text`. Hiding the returned row takes icon
    // and text away together, which is how refreshClientCard() drops a line that has nothing to
    // show.
    auto* row = new QWidget;
    auto* h = bareRow(row, Spacing::sm);
    h->addWidget(new IconView(icon, IconSize::md, Palette::textSecondary, row));
    *text = new AppText(QString(), style, 1, row);
    h->addWidget(*text, 1);
    return row;
}

}  // namespace

// ---- the page ----

void CreateInvoiceScreenState::buildForm() {
    // The loaders clear loading_ before they call this method, so an edit at this point is one
    // whose record was found. Locked fields, the second notes field and the buttons are chosen
    // here once; refresh() does not revisit those choices.
    const InvoiceFormMode m = mode();
    const bool credit = m == InvoiceFormMode::creditNote;

    // Client card.
    auto* client = new CardFrame(Palette::surface, Palette::border, Radius::card);
    // The tour finds its targets by these object names. A card, field or button renamed here must
    // be renamed in invoiceAddTourRows() as well, or its step points at nothing.
    client->setObjectName(QStringLiteral("invoiceClientCard"));
    client->setShadow(true);
    {
        auto* v = bareColumn(client, Spacing::sm);
        client->layout()->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
        auto* head = new QWidget(client);
        auto* h = bareRow(head, Spacing::md);
        auto* icon = new IconView(QStringLiteral("person"), IconSize::lg, Palette::primary, head);
        icon->setBox(M::lineIconBox, tinted(Palette::primary, M::iconTint), Radius::card);
        h->addWidget(icon);
        auto* texts = new QWidget(head);
        auto* tv = bareColumn(texts, Spacing::xxs);
        tv->addWidget(new AppText(tx("common.client"), AppTextStyles::caption(), 1, texts));
        clientNameText_ = new AppText(QString(), AppTextStyles::bodyLarge().withWeight(QFont::DemiBold), 2, texts);
        tv->addWidget(clientNameText_);
        clientCompanyText_ = new AppText(QString(), AppTextStyles::bodyMediumSecondary(), 1, texts);
        tv->addWidget(clientCompanyText_);
        h->addWidget(texts, 1);
        v->addWidget(head);
        jobRow_ = iconLine(QStringLiteral("work"), &jobTitleText_, AppTextStyles::bodyMedium());
        v->addWidget(jobRow_);
        taxIdRow_ = iconLine(QStringLiteral("badge"), &taxIdText_, AppTextStyles::bodyMedium());
        v->addWidget(taxIdRow_);
        jobPriceBox_ = new CardFrame(tinted(Palette::primary, M::rateBoxTint), tinted(Palette::primary, M::iconTint),
                                     Radius::control);
        auto* ph = bareRow(jobPriceBox_, Spacing::md);
        jobPriceBox_->layout()->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
        ph->addWidget(new AppText(tx("invoices.job_price"), AppTextStyles::bodyMedium(), 1, jobPriceBox_), 1);
        jobPriceText_ = new AppText(QString(), AppTextStyles::bodyMediumStrong(), 1, jobPriceBox_);
        ph->addWidget(jobPriceText_);
        v->addWidget(jobPriceBox_);
    }

    // Details: the number and the two dates.
    FormTextFieldOptions no;
    no.label = tx("invoices.invoice_no");
    no.prefixIcon = QStringLiteral("tag");
    // The number comes from the stored document or from allocateNumber() and cannot be typed.
    // numberText() still reads it back from this field once the field exists.
    no.readOnly = true;
    number_ = new FormTextField(no);
    number_->setObjectName(QStringLiteral("invoiceNumberField"));
    number_->setText(numberText_);
    auto* dates = new QWidget;
    {
        auto* h = bareRow(dates, M::rowGap);
        // Both dates must be valid, because the optional Instant is dereferenced without a test;
        // the constructor gives them values before anything is loaded. A credit note's tiles get
        // an empty tap handler, and pickDate() refuses that mode as well.
        const auto tile = [this, credit](const QString& label, const QDateTime& date, bool first) {
            std::function<void()> onTap;
            if (!credit)
                onTap = [this, first] { detach(pickDate(first), this, QStringLiteral("CreateInvoiceScreen")); };
            return new DateFieldTile(label, *Instant::fromQDateTime(date), onTap);
        };
        invoiceDateTile_ = tile(tx("invoices.invoice_date"), invoiceDate_, true);
        invoiceDateTile_->setObjectName(QStringLiteral("invoiceDateTile"));
        dueDateTile_ = tile(tx("invoices.due_date"), dueDate_, false);
        dueDateTile_->setObjectName(QStringLiteral("invoiceDueDateTile"));
        h->addWidget(invoiceDateTile_, 1);
        h->addWidget(dueDateTile_, 1);
    }
    auto* details = new DetailSection(tx("invoices.details"), QStringLiteral("info"), {number_, dates});
    details->setObjectName(QStringLiteral("invoiceDetailsCard"));

    // Discount with its type switch.
    auto* discountRowBox = new QWidget;
    {
        auto* h = bareRow(discountRowBox, M::rowGap);
        FormTextFieldOptions d;
        d.label = tx("invoices.discount");
        d.keyboard = FieldKeyboard::decimal;
        d.readOnly = credit;
        d.inputFilter = amountInputFilter(this);
        // setDiscountText() may refuse what was typed and put the previous text back, so the field
        // and discountText_ end up equal.
        d.onChanged = [this](const QString& text) { setDiscountText(text); };
        discount_ = new FormTextField(d);
        discount_->setObjectName(QStringLiteral("invoiceDiscountField"));
        discount_->setText(discountText_);
        h->addWidget(discount_, 1);
        auto* parts = new QWidget;
        auto* ph = bareRow(parts, Spacing::xs);
        // One half of the type switch. Its type is stored as the "discountType" property, which
        // refresh() compares with discountType_ to paint the chosen half. On a credit note the
        // halves are drawn but have no tap handler.
        const auto part = [this, credit, ph](const QString& label, const QString& type) {
            auto* text = new AppText(label, AppTextStyles::bodyMediumStrong(), 1);
            text->setAlignment(Qt::AlignCenter);
            auto* surface = new TappableSurface(
                text, credit ? std::function<void()>() : std::function<void()>([this, type] { setDiscountType(type); }),
                {}, Radius::control);
            surface->setObjectName(QStringLiteral("invoiceDiscount_") + type);
            surface->setProperty("discountType", type);
            surface->setMinimumSize(Spacing::xxxl + Spacing::md, Spacing::xxxl + Spacing::md);
            ph->addWidget(surface);
            discountParts_ << surface;
        };
        // "fixed" and "percent" are the values that discountType_ holds and that toInvoiceMap()
        // puts into the record, so they must not be translated. What the user sees is the currency
        // symbol or the percent sign.
        part(SettingsService::instance().currencySymbol(), QStringLiteral("fixed"));
        part(QStringLiteral("%"), QStringLiteral("percent"));
        h->addWidget(parts, 0, Qt::AlignBottom);
    }
    auto* discountCard = new DetailSection(tx("invoices.discount"), QStringLiteral("sell"), {discountRowBox});
    discountCard->setObjectName(QStringLiteral("invoiceDiscountCard"));

    // Totals.
    auto* totals = new CardFrame(Palette::surface, Palette::border, Radius::card);
    totals->setObjectName(QStringLiteral("invoiceTotalsCard"));
    totals->setShadow(true);
    {
        auto* v = bareColumn(totals, Spacing::sm);
        totals->layout()->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
        // Receives captions that do not change after this and are not needed again. The discount
        // caption is kept in discountLabel_ instead, because refreshTotals() adds the percentage
        // to it.
        AppText* label = nullptr;
        v->addWidget(totalsRow(&label, &subtotalValue_, AppTextStyles::bodyMediumSecondary(),
                               AppTextStyles::bodyMediumStrong(), tx("common.subtotal")));
        discountRow_ =
            totalsRow(&discountLabel_, &discountValue_, AppTextStyles::bodyMediumSecondary(),
                      AppTextStyles::bodyMediumStrong().withColor(Palette::danger()), tx("invoices.discount"));
        v->addWidget(discountRow_);
        taxRow_ = totalsRow(&label, &taxValue_, AppTextStyles::bodyMediumSecondary(), AppTextStyles::bodyMediumStrong(),
                            tx("invoices.tax"));
        v->addWidget(taxRow_);
        // A frame filled with the border colour and one pixel high serves as the rule above the
        // total.
        auto* divider = new CardFrame(Palette::border, Palette::border, 0, totals);
        divider->setFixedHeight(1);
        v->addWidget(divider);
        v->addWidget(totalsRow(&label, &totalValue_, AppTextStyles::titleMedium().withWeight(QFont::Bold),
                               AppTextStyles::headlineSmall().withWeight(QFont::Bold), tx("invoices.total")));
    }

    // Notes.
    QList<QWidget*> noteParts;
    FormTextFieldOptions n;
    n.label = tx("common.notes");
    n.hint = tx("invoices.notes_hint");
    // On a credit note this field shows the reference to the credited invoice and is locked. What
    // the user wants to add goes into extraNotes_, which save() returns as "note"; in the other
    // modes extraNotes_ is not created.
    n.maxLines = credit ? 2 : 3;
    n.readOnly = credit;
    n.capitalisation = FieldCapitalisation::sentences;
    notes_ = new FormTextField(n);
    notes_->setObjectName(QStringLiteral("invoiceNotesField"));
    notes_->setText(notesText_);
    noteParts << notes_;
    if (credit) {
        FormTextFieldOptions e;
        e.hint = tx("invoices.notes_hint");
        e.maxLines = 2;
        extraNotes_ = new FormTextField(e);
        extraNotes_->setObjectName(QStringLiteral("invoiceCreditNoteField"));
        noteParts << extraNotes_;
    }
    auto* notesBox = new QWidget;
    {
        auto* v = bareColumn(notesBox, M::rowGap);
        for (QWidget* w : noteParts) v->addWidget(w);
    }

    // The ColumnBreak divides the list: client and details stand in the first column, discount,
    // totals and notes in the second.
    auto* columns =
        new TwoColumnFormLayout(true,
                                {client, new FixedSpacer(M::sectionGap), details, new ColumnBreak, discountCard,
                                 new FixedSpacer(M::sectionGap), totals, new FixedSpacer(M::sectionGap), notesBox},
                                M::columnGap);

    // Line items header: the collapse control and the add action.
    auto* linesHeader = new QWidget;
    linesHeader->setObjectName(QStringLiteral("invoiceLinesHeader"));
    {
        auto* h = bareRow(linesHeader, Spacing::md);
        h->addWidget(new AppText(tx("invoices.line_items"), AppTextStyles::titleMedium().withWeight(QFont::Bold), 1),
                     1);
        auto* inner = new QWidget;
        auto* ih = bareRow(inner, Spacing::xs);
        inner->layout()->setContentsMargins(Spacing::sm, Spacing::xs, Spacing::sm, Spacing::xs);
        collapseIcon_ = new IconView(QStringLiteral("handyman"), IconSize::md, Palette::primary, inner);
        ih->addWidget(collapseIcon_);
        collapseLabel_ = new AppText(QString(), AppTextStyles::labelMedium().withColor(Palette::primary()), 1, inner);
        ih->addWidget(collapseLabel_);
        auto* collapse = new TappableSurface(
            inner,
            [this] {
                // Focus is taken from any input before the lines are replaced. The direction is
                // then decided from the state at the moment of the tap, so one control serves for
                // collapsing and for undoing.
                if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
                if (collapseState() == InvoiceCollapseOffer::undo)
                    undoCollapse();
                else
                    collapseToService();
            },
            {}, Radius::control);
        collapse->setObjectName(QStringLiteral("invoiceCollapse"));
        // Kept so that refresh() can hide the control when there is nothing to collapse or undo.
        // Its caption and icon are set there too, which is why the caption is created empty.
        collapseControl_ = collapse;
        h->addWidget(collapse);
        // A click handler cannot await, so the coroutine is started through detach() with this
        // form as its context. The date tiles, the line rows and the two buttons at the bottom do
        // the same.
        auto* add = new AppButton(
            tx("invoices.add_item"), [this] { detach(addLine(), this, QStringLiteral("CreateInvoiceScreen")); },
            ButtonVariant::ghost, ButtonSize::small);
        add->setIcon(QStringLiteral("add"));
        add->setObjectName(QStringLiteral("invoiceAddLine"));
        h->addWidget(add);
    }
    linesBox_ = new QWidget;
    linesBox_->setObjectName(QStringLiteral("invoiceLines"));
    linesLayout_ = bareColumn(linesBox_, M::rowGap);

    QList<QWidget*> parts{columns, linesHeader, linesBox_};
    auto* buttons = new QWidget;
    {
        auto* v = bareColumn(buttons, M::rowGap);
        // Without a preview button on a credit note, previewButton_ stays null there, and
        // setBusy() has to test it.
        if (!credit) {
            previewButton_ = new AppButton(
                tx("invoices.preview"), [this] { detach(preview(), this, QStringLiteral("CreateInvoiceScreen")); },
                ButtonVariant::outline, ButtonSize::large);
            previewButton_->setIcon(QStringLiteral("visibility"));
            previewButton_->setFullWidth(true);
            previewButton_->setObjectName(QStringLiteral("invoicePreview"));
            v->addWidget(previewButton_);
        }
        // One button, three meanings, all handled by save(): a credit note hands its lines back to
        // the opener, an edit updates the stored invoice, and a new document is created.
        const char* label =
            credit ? "common.continue" : (m == InvoiceFormMode::edit ? "common.save" : "invoices.create");
        saveButton_ = new AppButton(
            tx(label), [this] { detach(save(), this, QStringLiteral("CreateInvoiceScreen")); }, ButtonVariant::primary,
            ButtonSize::large);
        saveButton_->setIcon(credit ? QStringLiteral("arrow_forward")
                                    : (m == InvoiceFormMode::edit ? QStringLiteral("check") : QStringLiteral("send")));
        saveButton_->setFullWidth(true);
        saveButton_->setObjectName(QStringLiteral("invoiceSave"));
        v->addWidget(saveButton_);
    }
    auto* gap = new QWidget;
    gap->setFixedHeight(Spacing::lg);
    parts << gap << buttons;
    CenteredScrollBodyOptions so;
    so.padding = QMargins(M::pad, M::pad, M::pad, M::pad);
    so.maxWidth = M::maxWidth;
    auto* body = new CenteredScrollBody(parts, so);
    // The waiting page stays in the stack; making the body current is what replaces it on screen.
    stack_->addWidget(body);
    stack_->setCurrentWidget(body);
    // Has to be set after the widgets exist and before refresh(): refresh() uses most of them
    // without a null test and returns at once while this is false.
    built_ = true;
    refresh();
}

// Copies the state into the widgets. Before the page is built it does nothing; the values then
// appear when buildForm() calls it.
void CreateInvoiceScreenState::refresh() {
    if (!built_) return;
    refreshClientCard();
    invoiceDateTile_->setDate(*Instant::fromQDateTime(invoiceDate_));
    dueDateTile_->setDate(*Instant::fromQDateTime(dueDate_));
    if (number_->text() != numberText_) number_->setText(numberText_);
    for (TappableSurface* part : discountParts_) {
        const bool on = part->property("discountType").toString() == discountType_;
        part->setBackground(on ? Palette::primary() : Palette::background(),
                            on ? Palette::primary() : Palette::border());
        // The switch keeps no pointers to its captions, so each is looked up below its surface and
        // recoloured to stay readable on the filled or plain background.
        if (auto* text = part->findChild<AppText*>())
            text->setStyle(
                AppTextStyles::bodyMediumStrong().withColor(on ? Palette::onAccent() : Palette::textPrimary()));
    }
    // None hides the control, undo turns it into the way back, and the remaining value offers the
    // collapse. It is read on each refresh because adding, changing or removing a line can alter
    // the answer.
    const InvoiceCollapseOffer offer = collapseState();
    collapseControl_->setVisible(offer != InvoiceCollapseOffer::none);
    collapseLabel_->setText(offer == InvoiceCollapseOffer::undo ? tx("invoices.collapse_undo")
                                                                : tx("invoices.collapse_to_service"));
    collapseIcon_->setIcon(offer == InvoiceCollapseOffer::undo ? QStringLiteral("undo") : QStringLiteral("handyman"));
    refreshLines();
    refreshTotals();
}

// An empty value hides its line; the client name instead falls back to the "unknown" text. The
// price box needs an amount above 0. In an edit and on a credit note jobPrice_ holds the total of
// the stored document, as the loaders set it.
void CreateInvoiceScreenState::refreshClientCard() {
    clientNameText_->setText(clientName_.isEmpty() ? tx("common.unknown") : clientName_);
    clientCompanyText_->setText(clientCompany_);
    clientCompanyText_->setVisible(!clientCompany_.isEmpty());
    jobTitleText_->setText(labelOrUnknown(jobTitle_));
    jobRow_->setVisible(!jobTitle_.isEmpty());
    taxIdText_->setText(clientTaxId_);
    taxIdRow_->setVisible(!clientTaxId_.isEmpty());
    jobPriceText_->setText(formatAmount(jobPrice_));
    jobPriceBox_->setVisible(jobPrice_ > 0);
}

// Computes the figures afresh from the state and formats them. setDiscountText() calls this
// directly instead of refresh(), so typing a discount does not rebuild the line rows.
void CreateInvoiceScreenState::refreshTotals() {
    const InvoiceFormFigures f = figures();
    subtotalValue_->setText(formatAmount(f.subtotal));
    discountRow_->setVisible(f.discount > 0);
    QString label = tx("invoices.discount");
    // For a percentage the caption carries the rate and the value the money. With "10" typed on
    // lines worth 200, the 10 stands in brackets after the caption and the amount reads 20 with a
    // minus sign.
    if (discountType_ == QLatin1String("percent"))
        label += QStringLiteral(" (") +
                 SettingsService::instance().formatPercent(formatTrimmedNumber(parseAmountOrZero(discountText()), 4)) +
                 QLatin1Char(')');
    discountLabel_->setText(label);
    discountValue_->setText(QStringLiteral("-") + formatAmount(f.discount));
    // A credit note's tax is below 0; it is shown too, or the rows would not add up to the total.
    taxRow_->setVisible(f.tax < 0 || f.tax > 0);
    taxValue_->setText(formatAmount(f.tax));
    totalValue_->setText(formatAmount(f.total));
}

// Row handlers capture the position of their line, so rows made before a removal would point at
// the wrong one. Rebuilding after each change keeps positions and lines together.
void CreateInvoiceScreenState::refreshLines() {
    // A refresh can start from a tap inside one of these rows, so the widgets go through
    // deleteLater(). The layout item is no longer owned by the layout after takeAt() and is
    // deleted here.
    while (QLayoutItem* item = linesLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // With no lines a card with its own add button takes the place of the rows, and the code below
    // can count on at least one line.
    if (lines_.isEmpty()) {
        auto* empty = new CardFrame(Palette::surface, Palette::border, Radius::card);
        empty->setObjectName(QStringLiteral("invoiceNoLines"));
        auto* v = bareColumn(empty, Spacing::md);
        empty->layout()->setContentsMargins(M::emptyLinesPad, M::emptyLinesPad, M::emptyLinesPad, M::emptyLinesPad);
        v->addWidget(new IconView(QStringLiteral("receipt_long"), IconSize::xl, Palette::textMuted, empty), 0,
                     Qt::AlignHCenter);
        auto* text = new AppText(tx("invoices.no_items"), AppTextStyles::bodyMediumSecondary(), 2, empty);
        text->setAlignment(Qt::AlignHCenter);
        v->addWidget(text);
        auto* add = new AppButton(
            tx("invoices.add_item"), [this] { detach(addLine(), this, QStringLiteral("CreateInvoiceScreen")); },
            ButtonVariant::outline, ButtonSize::small, empty);
        add->setIcon(QStringLiteral("add"));
        v->addWidget(add, 0, Qt::AlignHCenter);
        linesLayout_->addWidget(empty);
        return;
    }
    const SettingsService& settings = SettingsService::instance();
    const InvoiceSettings invoiceSettings = settings.invoiceSettings();
    const DocumentLabelResolver units(invoiceSettings, loadDocumentStrings(currentLanguage()));
    // Capturing by reference works because this lambda runs only within the present call. The
    // handlers created inside it live longer, so they take the form pointer and the index by
    // value.
    const auto lineRow = [&](int index) -> QWidget* {
        const InvoiceFormLine& line = lines_[index];
        auto* inner = new QWidget;
        auto* h = bareRow(inner, Spacing::md);
        inner->layout()->setContentsMargins(Spacing::md, Spacing::md, Spacing::sm, Spacing::md);
        auto* icon = new IconView(QStringLiteral("inventory_2"), IconSize::md, Palette::primary, inner);
        icon->setBox(M::lineIconBox, tinted(Palette::primary, M::iconTint), Radius::control);
        h->addWidget(icon);
        auto* texts = new QWidget(inner);
        auto* tv = bareColumn(texts, Spacing::xxs);
        tv->addWidget(new AppText(line.description, AppTextStyles::bodyMediumStrong(), 1, texts));
        // A unit for which the resolver has no label is shown as it is stored.
        QString unit = units.unitLabel(line.unit);
        if (unit.isEmpty()) unit = line.unit;
        QStringList parts{formatTrimmedNumber(line.quantity, 1) + QLatin1Char(' ') + unit,
                          formatAmount(line.unitPrice)};
        // A rate of 0 is left out: a line taxed at 20 shows quantity, price and rate, an untaxed
        // one just quantity and price.
        if (line.taxRate > 0) parts << settings.formatTaxRate(line.taxRate);
        tv->addWidget(new AppText(parts.join(QStringLiteral("  •  ")), AppTextStyles::bodySmall(), 1, texts));
        h->addWidget(texts, 1);
        h->addWidget(new AppText(formatAmount(line.lineTotal), AppTextStyles::bodyMediumStrong(), 1, inner));
        AppDropdownOptions o;
        o.plain = true;
        o.items = {AppDropdownItem{QStringLiteral("edit"), tx("common.edit"), QStringLiteral("edit")},
                   AppDropdownItem{QStringLiteral("delete"), tx("common.delete"), QStringLiteral("delete"),
                                   Palette::danger, Palette::danger}};
        // The closed menu is drawn as a bare three-dot icon, a square of IconSize::md around the
        // centre of the header.
        o.header = [](QPainter& p, const QRectF& rect, double) {
            const QRectF box(rect.center().x() - IconSize::md / 2.0, rect.center().y() - IconSize::md / 2.0,
                             IconSize::md, IconSize::md);
            AppIcons::paint(p, box, QStringLiteral("more_vert"), Palette::textSecondary());
        };
        o.headerHeight = M::lineIconBox;
        QPointer<CreateInvoiceScreenState> self(this);
        o.onSelected = [self, index](const QVariant& value) {
            if (!self) return;
            // After the menu has closed, so the row it belongs to may be rebuilt.
            QTimer::singleShot(0, self, [self, index, action = value.toString()] {
                if (!self) return;
                // The menu has two entries, so whatever is not "delete" means edit. Both methods
                // check the index again, as lines_ may have changed since the row was made.
                if (action == QLatin1String("delete"))
                    self->removeLine(index);
                else
                    detach(self->editLine(index), self, QStringLiteral("CreateInvoiceScreen"));
            });
        };
        auto* menu = new AppDropdown(o, inner);
        menu->setObjectName(QStringLiteral("invoiceLineMenu"));
        menu->setFixedWidth(M::lineIconBox);
        h->addWidget(menu);
        auto* surface = new TappableSurface(
            inner, [this, index] { detach(editLine(index), this, QStringLiteral("CreateInvoiceScreen")); }, {},
            Radius::card);
        surface->setBackground(Palette::surface(), Palette::border());
        surface->setObjectName(QStringLiteral("invoiceLine_") + QString::number(index));
        return surface;
    };
    // Two lines share a row. Five lines give 0 and 1, 2 and 3, then 4 beside a stretch that keeps
    // it at half width. A single line is added without a pair and takes the full width.
    for (int i = 0; i < lines_.size(); i += 2) {
        if (lines_.size() < 2) {
            linesLayout_->addWidget(lineRow(i));
            break;
        }
        auto* pair = new QWidget;
        auto* h = bareRow(pair, M::rowGap);
        h->addWidget(lineRow(i), 1);
        if (i + 1 < lines_.size())
            h->addWidget(lineRow(i + 1), 1);
        else
            h->addStretch(1);
        linesLayout_->addWidget(pair);
    }
}

// Shows saving_ and previewing_ on the buttons, so callers change the flag first and then call
// this. The signal carries saving_ alone; a preview does not make the header's save action look
// busy.
void CreateInvoiceScreenState::setBusy() {
    if (saveButton_) saveButton_->setLoading(saving_);
    if (previewButton_) previewButton_->setLoading(previewing_);
    emit busyChanged(saving_);
}

}  // namespace qw
