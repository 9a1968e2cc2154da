/*
 * Builds the pages of the invoice settings screen as lists of section cards and runs the dialogs
 * opened from them. A page method reads the form through value() while it builds its widgets, and
 * an edit goes back through setValue() under the same string key. Where an edit changes which
 * widgets a page needs, the handler writes the value first and then calls rebuildTab with that
 * page's number, so the new widgets read the new value. The dialogs are coroutines that can
 * outlive the screen, so they hold a QPointer to it and check it after waiting. Hints and unit
 * names come from resolver_, which has to be refilled when the document language changes.
 */
#include "features/invoices/settings/invoice_settings_screen.h"

#include "backend/supabase_call.h"
#include "core/translations.h"
#include "features/invoices/invoice_detail_rules.h"
#include "features/invoices/invoice_repo.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/attachment_picking.h"
#include "ui/bottom_sheet.h"
#include "ui/date_choices.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/motion.h"
#include "ui/printing/printers_section.h"
#include "ui/sample_document_menu_item.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/document_settings_style.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QLabel>
#include <QMouseEvent>

namespace qw {

namespace DM = DocumentSettingsMetrics;
using namespace docsettings;

namespace {

QString tx(const QString& key) { return translate(key); }
// Lets plain literals be passed as keys; they are read as Latin-1, so a key written this way has
// to stay within that range.
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

const QStringList& fontFamilies() {
    // Built on the first call and shared afterwards. fontFamilyChips uses each name both as the
    // caption and as the stored font_family value, so changing a spelling here also changes which
    // saved choices still match.
    static const QStringList f{"Roboto",  "Open Sans", "Lato",   "Montserrat",
                               "Poppins", "Raleway",   "Nunito", "Noto Sans"};
    return f;
}
// A square of a colour: the row's swatch, or a preset that can be chosen. A preset's choice
// fades in and out: the white border and check, and a glow of its own colour around it.
class ColorSwatch : public QWidget {
public:
    // An empty onTap gives a plain swatch: the constructor returns early, so it gets no hand
    // cursor, glow or animation, and glow_ and fade_ stay null. The other methods test those
    // pointers for that reason. A swatch created as selected starts at amount 1 at once, without
    // fading in.
    ColorSwatch(QColor color, int side, int radius, bool selected, std::function<void()> onTap,
                QWidget* parent = nullptr)
        : QWidget(parent),
          color_(color),
          radius_(radius),
          selected_(selected),
          amount_(selected ? 1 : 0),
          onTap_(std::move(onTap)) {
        setFixedSize(side, side);
        // Mirrors amount_ as a dynamic property, so the state can be read through QObject although
        // this class is local to the file.
        setProperty("selection", amount_);
        if (!onTap_) return;
        setCursor(Qt::PointingHandCursor);
        glow_ = new QGraphicsDropShadowEffect(this);
        glow_->setBlurRadius(DM::swatchGlowBlur);
        glow_->setOffset(0, 0);
        setGraphicsEffect(glow_);
        fade_ = new QVariantAnimation(this);
        // With reduced motion the duration is 0, so start() goes straight to the end value and
        // still passes through applyAmount.
        fade_->setDuration(Motion::reduced() ? 0 : DM::swatchFadeMs);
        connect(fade_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { applyAmount(v.toDouble()); });
        // Replaces the effect's default shadow colour before the first paint. At amount 0 the
        // alpha is 0, so an unselected preset shows no glow.
        applyAmount(amount_);
    }
    bool selected() const { return selected_; }
    void setColor(QColor color) {
        // The glow is made from color_ as well, so the current amount is applied again to recolour
        // it and repaint; the selection itself does not change.
        color_ = color;
        applyAmount(amount_);
    }
    void setSelected(bool selected) {
        // Returning on an unchanged state lets a caller run this over a whole row of swatches
        // while just those that change start to fade.
        if (selected == selected_) return;
        selected_ = selected;
        if (!fade_) return applyAmount(selected ? 1 : 0);
        fade_->stop();
        // The fade starts from the amount now on screen, not from 0 or 1. A swatch deselected
        // while it is at 0.6 fades from 0.6 to 0, so a quick second choice does not make it jump.
        fade_->setStartValue(amount_);
        fade_->setEndValue(selected ? 1.0 : 0.0);
        fade_->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The square is inset by one pixel on each side to leave room for the border stroke, which
        // is drawn centred on the outline and would otherwise be cut off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(lerpColor(Palette::border(), Palette::onAccent(), amount_), DM::swatchBorder));
        p.setBrush(color_);
        p.drawRoundedRect(r, radius_, radius_);
        if (amount_ > 0) {
            p.setPen(QPen(withAlpha(Palette::onAccent(), amount_), DM::swatchBorder));
            const QPointF c = r.center();
            // The check is sized in sixths of the square. For an inset width of 30, u is 5, and
            // the line runs from 7.5 left of the centre, through 2 left and 5 down, to 8 right and
            // 5 up. drawPolyline does not fill, so the colour brush still set on the painter has
            // no effect here.
            const double u = r.width() / 6;
            p.drawPolyline(
                QPolygonF{{c.x() - 1.5 * u, c.y()}, {c.x() - 0.4 * u, c.y() + u}, {c.x() + 1.6 * u, c.y() - u}});
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        // The choice is made on press, not on release, and other mouse buttons do nothing. The
        // base handler is not called, so the press stays accepted and does not travel on to the
        // parent widget.
        if (onTap_ && e->button() == Qt::LeftButton) onTap_();
    }

private:
    // The one place where the amount changes after construction, so the property, the glow and the
    // painted border and check stay in step. The animation calls it for each value it produces.
    void applyAmount(double amount) {
        amount_ = amount;
        setProperty("selection", amount);
        if (glow_) glow_->setColor(withAlpha(color_, DM::swatchGlowAlpha * amount));
        update();
    }

    QColor color_;
    int radius_;
    // The target state, which changes at once in setSelected, while amount_ follows it during the
    // fade.
    bool selected_;
    // How far the choice is shown, from 0 for unselected to 1 for selected. Border colour, check
    // opacity and glow strength are all derived from it.
    double amount_;
    std::function<void()> onTap_;
    // Null on a swatch without onTap_, as is fade_. The widget is the parent of both objects, so
    // they are deleted with it.
    QGraphicsDropShadowEffect* glow_ = nullptr;
    QVariantAnimation* fade_ = nullptr;
};
// The document languages by their own names; the code itself for one not listed.
QString languageDisplayName(const QString& code) {
    // The names are matched to supportedLanguageCodes() by position, so the two lists must keep
    // the same order: a language added in the middle of one needs its entry at the same index in
    // the other, or the names after it shift by one.
    static const QHash<QString, QString> names = [] {
        const QStringList n = {"English",    "Türkçe",      "العربية",   "Български",      "Čeština",  "Dansk",
                               "Deutsch",    "Ελληνικά",    "Español",   "Eesti",          "Suomi",    "Français",
                               "Hrvatski",   "Magyar",      "Italiano",  "Lietuvių",       "Latviešu", "Nederlands",
                               "Norsk",      "Polski",      "Português", "Português (BR)", "Română",   "Русский",
                               "Slovenčina", "Slovenščina", "Svenska",   "日本語"};
        QHash<QString, QString> out;
        const QStringList& codes = supportedLanguageCodes();
        // Stops at the end of the shorter list. A code beyond the last name gets no entry and is
        // then shown as the code itself.
        for (int i = 0; i < codes.size() && i < n.size(); ++i) out.insert(codes[i], n[i]);
        return out;
    }();
    return names.value(code, code);
}
// The logo in its box once loaded; the placeholder stays while it loads or when it cannot be shown.
QCoro::Task<void> showLogoImage(QPointer<QLabel> image, QPointer<QWidget> placeholder, QString url) {
    // The arguments are taken by value, the widgets as QPointers, because the page can be rebuilt
    // or closed while the image loads and this coroutine goes on after its caller has returned.
    const std::optional<QImage> img = co_await loadDocumentLogo(url);
    // Either the label has been deleted or no image came back. In the second case the label stays
    // hidden and the placeholder visible.
    if (!image || !img) co_return;
    // Scaled to fit inside the square box with its proportions kept: a logo of 400 by 200 fills
    // the full width and half the height. Smaller images are enlarged in the same way.
    image->setPixmap(
        QPixmap::fromImage(img->scaled(DM::logoBox, DM::logoBox, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    image->show();
    if (placeholder) placeholder->hide();
}

}  // namespace

// ---- tabs ----

QList<QWidget*> InvoiceSettingsScreenState::companyTab() {
    // The logo handlers redraw this page with rebuildTab(0), so it has to stay the first tab, or
    // those calls have to change with it.
    QWidget* logo = section(QStringLiteral("image"), QStringLiteral("invoices.company_logo"), {logoCard()});
    FieldOptions required;
    // A validator answers with a translation key for the message, not with finished text, and
    // nullopt means the text is accepted. Three spaces trim to an empty string and are refused
    // like an empty field. The legal name gets no such check.
    required.validator = [](const QString& t) -> std::optional<QString> {
        if (t.trimmed().isEmpty()) return QStringLiteral("invoices.company_name_required");
        return std::nullopt;
    };
    QWidget* company = section(QStringLiteral("business"), QStringLiteral("invoices.settings_company"),
                               {textField("invoices.company_name", "company_name", "business", required),
                                textField("invoices.legal_name", "company_legal_name", "badge")});
    QWidget* address =
        section(QStringLiteral("location_on"), QStringLiteral("common.address"),
                {textField("common.address", "address", "location_on"),
                 pair(textField("invoices.city", "city", "apartment"), textField("invoices.state", "state", "map")),
                 pair(textField("invoices.postal_code", "postal_code", "tag"),
                      textField("invoices.country", "country", "public"))});
    FieldOptions mail, phone, web;
    mail.keyboard = FieldKeyboard::email;
    phone.keyboard = FieldKeyboard::phone;
    web.keyboard = FieldKeyboard::url;
    QWidget* contact =
        section(QStringLiteral("contact_phone"), QStringLiteral("invoices.contact"),
                {textField("common.email", "email", "email", mail), textField("common.phone", "phone", "phone", phone),
                 textField("invoices.website", "website", "language", web)});
    return {logo, company, address, contact};
}

QList<QWidget*> InvoiceSettingsScreenState::taxTab() {
    // docHintKey names a string of the printed document, such as tax_id, and not a screen caption
    // with an invoices. prefix. The label for the additional identifier is given no hint.
    const auto hinted = [](const char* key) {
        FieldOptions o;
        o.docHintKey = QString::fromLatin1(key);
        return o;
    };
    QWidget* ids = section(
        QStringLiteral("badge"), QStringLiteral("invoices.tax_identifiers"),
        {pair(textField("invoices.tax_id_label", "tax_id_label", "local_offer", hinted("tax_id")),
              textField("invoices.tax_id_number", "tax_id_number", "tag")),
         pair(textField("invoices.reg_label", "company_registration_label", "local_offer", hinted("registration_no")),
              textField("invoices.reg_number", "company_registration_number", "tag")),
         pair(textField("invoices.additional_id_label", "additional_id_label", "local_offer"),
              textField("invoices.additional_id_number", "additional_id_number", "tag"))});
    QWidget* tax =
        section(QStringLiteral("percent"), QStringLiteral("invoices.tax_settings"),
                {textField("invoices.tax_label", "tax_label", "local_offer", hinted("tax")),
                 switchRow("invoices.tax_breakdown_title", "invoices.tax_breakdown_help", "show_tax_breakdown"),
                 switchRow("invoices.tax_show_zero_title", "invoices.tax_show_zero_help", "show_zero_tax_rate")});
    return {ids, tax, numberFormatSection()};
}

QWidget* InvoiceSettingsScreenState::numberFormatSection() {
    // The symbol is read while the page is built, so the captions below follow a change of
    // currency at the next rebuild.
    const QString symbol = SettingsService::instance().currencySymbol();
    // The captions show the result and the Json holds what is stored. With the symbol € they end
    // in (€100) for before and (100 €) for after.
    QWidget* currency =
        chips({{tx("invoices.before_amount") + QStringLiteral(" (") + symbol + QStringLiteral("100)"), Json("before")},
               {tx("invoices.after_amount") + QStringLiteral(" (100 ") + symbol + u')', Json("after")}},
              QStringLiteral("currency_position"));
    // The middle option uses a no-break space, so the number and its percent sign cannot be split
    // across two lines.
    QWidget* percent = chips({{QStringLiteral("20%"), Json("after")},
                              {QStringLiteral("20") + QChar(0x00A0) + u'%', Json("after_space")},
                              {QStringLiteral("%20"), Json("before")}},
                             QStringLiteral("percent_position"));
    // These are stored as JSON numbers, not as text: choosing the third chip stores 2 and not "2".
    QWidget* places = chips({{QStringLiteral("0"), Json(0)},
                             {QStringLiteral("1"), Json(1)},
                             {QStringLiteral("2"), Json(2)},
                             {QStringLiteral("3"), Json(3)}},
                            QStringLiteral("decimal_places"));
    const auto caption = [](const char* key) { return new AppText(tx(key), AppTextStyles::labelLarge(), 1); };
    // Each separator field shares a column with its help text because pair takes two widgets. This
    // keeps each help text under its own field.
    auto* decimal = new QWidget;
    auto* dv = new QVBoxLayout(decimal);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->addWidget(textField("invoices.decimal_separator", "decimal_separator", "more_horiz"));
    dv->addWidget(helpText("invoices.decimal_separator_help"));
    auto* thousands = new QWidget;
    auto* tv = new QVBoxLayout(thousands);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->addWidget(textField("invoices.thousands_separator", "thousands_separator", "more_horiz"));
    tv->addWidget(helpText("invoices.thousands_separator_help"));

    auto* preview = new CardFrame(Palette::surface, Palette::border, DM::rowRadius);
    preview->setObjectName(QStringLiteral("currencyPreview"));
    auto* pv = new QVBoxLayout(preview);
    pv->setContentsMargins(DM::rowPadding, DM::rowPadding, DM::rowPadding, DM::rowPadding);
    pv->setSpacing(Spacing::sm);
    auto* head = new QHBoxLayout;
    head->addWidget(new IconView(QStringLiteral("visibility"), IconSize::md, Palette::primary));
    head->addWidget(new AppText(tx("invoices.currency_preview"), AppTextStyles::labelLarge(), 1), 1);
    pv->addLayout(head);
    // A rebuild creates new labels, so the pointers from the previous build are dropped first. The
    // list then has a fixed order: service amount at 0, tax caption at 1, tax amount at 2, total
    // at 3. The labels start out empty, so code that fills them by index depends on this order.
    moneyTexts_.clear();
    // Adds one line to the preview and returns just the amount label, since the caption is already
    // held by the caller. The strong form is used for the total.
    const auto row = [&](AppText* left, bool strong) {
        auto* h = new QHBoxLayout;
        auto* amount = new AppText(
            QString(),
            strong ? AppTextStyles::bodyMediumStrong().withColor(Palette::primary()) : AppTextStyles::bodyMedium(), 1);
        amount->setAlignment(Qt::AlignRight);
        h->addWidget(left, 1);
        h->addWidget(amount);
        pv->addLayout(h);
        return amount;
    };
    // Created ahead of its row because this caption is filled in later like the amounts and so
    // needs its own place in moneyTexts_. The other captions are fixed when they are made.
    auto* taxCaption = new AppText(QString(), AppTextStyles::bodyMedium(), 1);
    moneyTexts_ << row(new AppText(tx("invoices.preview_repair_service"), AppTextStyles::bodyMedium(), 1), false);
    moneyTexts_ << taxCaption;
    moneyTexts_ << row(taxCaption, false);
    auto* divider = new CardFrame(Palette::border, Palette::border, 0);
    divider->setFixedHeight(Layout::hairline);
    pv->addWidget(divider);
    moneyTexts_ << row(new AppText(tx("invoices.lbl_total"), AppTextStyles::bodyMediumStrong(), 1), true);

    return section(QStringLiteral("tune"), QStringLiteral("invoices.number_format_settings"),
                   {infoBox("invoices.number_format_help"), caption("invoices.currency_position"), currency,
                    helpText("invoices.currency_position_help"), caption("invoices.percent_position"), percent,
                    helpText("invoices.percent_position_help"), pair(decimal, thousands),
                    caption("invoices.decimal_places"), places, helpText("invoices.decimal_places_help"), preview});
}

QList<QWidget*> InvoiceSettingsScreenState::paymentTab() {
    QWidget* terms =
        section(QStringLiteral("schedule"), QStringLiteral("invoices.payment_terms"), {paymentTermChips()});
    // Captions and storage keys differ here: the IBAN is kept under bank_account_number and the
    // BIC under bank_bic. Changing a key would leave saved values behind, while changing a caption
    // is harmless to them.
    QWidget* bank = section(QStringLiteral("account_balance"), QStringLiteral("invoices.bank_details"),
                            {textField("invoices.bank_name", "bank_name", "account_balance"),
                             textField("invoices.account_holder", "bank_account_holder", "person"),
                             textField("invoices.iban", "bank_account_number", "credit_card"),
                             textField("invoices.bic_swift", "bank_bic", "tag"),
                             textField("invoices.routing_number", "bank_routing_number", "swap_horiz")});
    FieldOptions lines3;
    lines3.lines = 3;
    QWidget* instructions =
        section(QStringLiteral("info"), QStringLiteral("invoices.payment_instructions"),
                {textField("invoices.payment_instructions", "payment_instructions", "notes", lines3)});
    return {terms, bank, instructions};
}

QWidget* InvoiceSettingsScreenState::paymentTermChips() {
    // The stored value is the bare number and the caption is made from it: 14 gives Json(14) and
    // "14" followed by the translated word for days. A new term needs just one more number in the
    // list.
    QList<std::pair<QString, Json>> options;
    for (const int d : {7, 14, 30, 45, 60, 90})
        options.append({QString::number(d) + u' ' + tx("invoices.days"), Json(d)});
    QWidget* c = chips(options, QStringLiteral("default_payment_term_days"));
    c->setObjectName(QStringLiteral("paymentTerms"));
    return c;
}

QWidget* InvoiceSettingsScreenState::formatChoice(const QString& kind) {
    // One set of choices serves the different number series; formatKey(kind) decides which setting
    // it writes. The stored words are independent of the translated captions.
    return chips({{tx("invoices.sequential"), Json("sequential")},
                  {tx("invoices.yearly"), Json("yearly")},
                  {tx("invoices.monthly"), Json("monthly")}},
                 formatKey(kind));
}

QWidget* InvoiceSettingsScreenState::previewCard(const QString& kind) {
    auto* card = new CardFrame(Palette::surface, Palette::border, DM::rowRadius);
    card->setObjectName(QStringLiteral("preview:") + kind);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(DM::rowPadding, DM::rowPadding, DM::rowPadding, DM::rowPadding);
    h->addWidget(
        new AppText(tx("invoices.preview"), AppTextStyles::bodyMedium().withColor(Palette::textSecondary()), 1), 1);
    auto* number =
        new AppText(QString(), AppTextStyles::titleMedium().withWeight(700).withColor(Palette::primary()), 1);
    number->setObjectName(QStringLiteral("previewNumber"));
    // The label is created empty and kept under its kind, so the number can be written into it
    // later without searching the page. The kind has to match the one used for the keys of that
    // series.
    previews_.insert(kind, number);
    h->addWidget(number);
    return card;
}

QList<QWidget*> InvoiceSettingsScreenState::numberingTab() {
    const auto prefixCheck = [](const QString& t) { return validatePrefixField(t); };
    const auto nextCheck = [](const QString& t) { return validateNextNumberField(t); };
    const auto padCheck = [](const QString& t) { return validatePaddingField(t); };
    // Builds the same rows for any series: the kind selects the form keys through prefixKey and
    // its siblings, and sectionKey names the card the fields sit in. It returns a plain list, so
    // the receipt series can append further rows before its section is made.
    const auto series = [&](const QString& kind, const char* sectionKey) {
        const QString sec = QString::fromLatin1(sectionKey);
        FieldOptions prefix, suffix, next, pad;
        // The captions are the same in each series, so the section is what tells one
        // "invoices.prefix" field from another by its place on the page.
        prefix.section = suffix.section = next.section = pad.section = sec;
        // Prefix, next number and padding are each checked by their own rule; the suffix is left
        // without a validator.
        prefix.validator = prefixCheck;
        next.validator = nextCheck;
        next.keyboard = pad.keyboard = FieldKeyboard::number;
        pad.validator = padCheck;
        QList<QWidget*> rows{pair(textField("invoices.prefix", prefixKey(kind), "edit_note", prefix),
                                  textField("invoices.suffix", suffixKey(kind), "edit_note", suffix)),
                             pair(textField("invoices.next_number", nextNumberKey(kind), "pin", next),
                                  textField("invoices.number_format", paddingKey(kind), "sort", pad)),
                             formatChoice(kind), previewCard(kind)};
        return rows;
    };
    QList<QWidget*> out{section(QStringLiteral("receipt_long"), QStringLiteral("invoices.invoice_numbering"),
                                series(QStringLiteral("invoice"), "invoices.invoice_numbering")),
                        section(QStringLiteral("undo"), QStringLiteral("invoices.credit_note_numbering"),
                                series(QStringLiteral("credit_note"), "invoices.credit_note_numbering"))};
    // The whole receipt section depends on receiptsOn(); without it the page ends after the credit
    // notes.
    if (receiptsOn()) {
        QList<QWidget*> rows = series(QStringLiteral("receipt"), "invoices.receipt_numbering");
        rows << switchRow("invoices.receipt_cash_series", "invoices.receipt_cash_series_desc",
                          "receipt_cash_separate_series", QStringLiteral("invoices.receipt_numbering"));
        const Json on = value(QStringLiteral("receipt_cash_separate_series"));
        // The type is tested before the value is taken, so a setting that is absent, null or not a
        // boolean counts as off instead of causing a failed conversion.
        if (on.is_boolean() && on.get<bool>()) {
            FieldOptions cash, cashNext;
            cash.section = cashNext.section = QStringLiteral("invoices.receipt_cash_series");
            cash.validator = prefixCheck;
            cashNext.validator = nextCheck;
            cashNext.keyboard = FieldKeyboard::number;
            FieldOptions cashSuffix;
            cashSuffix.section = cash.section;
            // The cash series gets its own prefix, suffix and next number, but no padding or
            // yearly and monthly choice. That is why these rows are written out here and not made
            // by series.
            rows << pair(textField("invoices.prefix", prefixKey("receipt_cash"), "edit_note", cash),
                         textField("invoices.suffix", suffixKey("receipt_cash"), "edit_note", cashSuffix))
                 << textField("invoices.next_number", nextNumberKey("receipt_cash"), "pin", cashNext)
                 << helpText("invoices.receipt_cash_numbering_help") << previewCard(QStringLiteral("receipt_cash"))
                 << switchRow("invoices.cash_receipt_show_not_fiscal", "invoices.cash_receipt_show_not_fiscal_desc",
                              "cash_receipt_show_not_fiscal");
        }
        out << section(QStringLiteral("point_of_sale"), QStringLiteral("invoices.receipt_numbering"), rows);
    }
    return out;
}

QList<QWidget*> InvoiceSettingsScreenState::labelsTab() {
    // One label that can be overridden: label is the screen caption's translation key, docKey the
    // document string used as the hint, and key the form key that stores the override. In the
    // entry for the date these are invoices.lbl_date, date and label_invoice_date.
    struct Caption {
        const char* label;
        const char* docKey;
        const char* key;
        // Optional, like help. Entries that end after three strings leave both null, and an entry
        // with a help text but no section has to write nullptr here to reach the next place, as
        // the tax percent entry does.
        const char* section = nullptr;
        const char* help = nullptr;
    };
    // Turns a table of captions into text fields in the same order, each followed by its help text
    // if it has one. The result can be longer than the table, so positions in it must not be taken
    // as table indexes.
    const auto fields = [&](std::initializer_list<Caption> captions) {
        QList<QWidget*> out;
        for (const Caption& c : captions) {
            FieldOptions o;
            o.docHintKey = QString::fromLatin1(c.docKey);
            if (c.section) o.section = QString::fromLatin1(c.section);
            out << textField(QString::fromLatin1(c.label), QString::fromLatin1(c.key), "local_offer", o);
            if (c.help) out << helpText(QString::fromLatin1(c.help));
        }
        return out;
    };
    QList<QWidget*> out;
    out << section(QStringLiteral("language"), QStringLiteral("invoices.doc_language"), {languageField()});
    out << section(QStringLiteral("local_offer"), QStringLiteral("invoices.custom_labels"),
                   fields({{"invoices.invoice_title", "invoice_title", "invoice_title"},
                           {"invoices.lbl_invoice_no", "invoice_no", "label_invoice_no"},
                           {"invoices.lbl_date", "date", "label_invoice_date"},
                           {"invoices.lbl_due_date", "due_date", "label_due_date"},
                           {"invoices.lbl_bill_to", "bill_to", "label_bill_to", "invoices.custom_labels"},
                           {"invoices.lbl_from", "from", "label_from"},
                           {"invoices.lbl_signature", "signature", "label_signature", "invoices.custom_labels"},
                           {"invoices.lbl_reverse_charge", "reverse_charge", "label_reverse_charge"},
                           {"invoices.lbl_exemption", "exemption", "label_exemption"},
                           {"invoices.lbl_description", "description", "label_description"},
                           {"invoices.lbl_quantity", "quantity", "label_quantity"},
                           {"invoices.lbl_unit_price", "unit_price", "label_unit_price"},
                           {"invoices.lbl_amount", "amount", "label_amount"},
                           {"common.subtotal", "subtotal", "label_subtotal"},
                           {"invoices.lbl_tax_percent", "tax_percent", "label_tax_percent", nullptr,
                            "invoices.lbl_tax_percent_help"},
                           {"invoices.lbl_discount", "discount", "label_discount"},
                           {"invoices.lbl_total", "total", "label_total"},
                           {"common.notes", "notes", "label_notes"},
                           {"invoices.lbl_terms", "terms", "label_terms", "invoices.custom_labels"},
                           {"invoices.lbl_thank_you", "thank_you", "label_thank_you"}}));
    out << section(QStringLiteral("payments"), QStringLiteral("invoices.payment_labels"),
                   fields({{"invoices.lbl_payment_info", "payment_info", "label_payment_info"},
                           {"invoices.lbl_bank", "bank", "label_bank"},
                           {"invoices.lbl_account_holder", "account_holder", "label_account_holder"},
                           {"invoices.lbl_iban", "iban", "label_iban"},
                           {"invoices.lbl_bic", "bic", "label_bic"},
                           {"invoices.lbl_routing", "routing", "label_routing"},
                           {"invoices.lbl_paid", "paid", "label_paid"},
                           {"invoices.lbl_paid_amount", "paid_amount", "label_paid_amount"},
                           {"invoices.lbl_balance_due", "balance_due", "label_balance_due"}}));
    out << section(QStringLiteral("directions_car"), QStringLiteral("invoices.vehicle_property_labels"),
                   fields({{"invoices.lbl_vehicle", "vehicle", "label_vehicle"},
                           {"invoices.lbl_property", "property", "label_property"}}));
    out << section(QStringLiteral("undo"), QStringLiteral("invoices.credit_note_labels"),
                   fields({{"invoices.credit_note_title_label", "credit_note_title", "credit_note_title"},
                           {"invoices.lbl_credit_note_no", "credit_note_no", "label_credit_note_no"}}));
    out << section(QStringLiteral("sell"), QStringLiteral("invoices.quote_labels"),
                   fields({{"invoices.lbl_quote_title", "quote_title", "quote_title"},
                           {"invoices.lbl_quote_no", "quote_no", "label_quote_no"},
                           {"invoices.lbl_quote_date", "quote_date", "label_quote_date"}}));
    // Called in exactly one of the two branches below, so these fields appear once: inside the
    // receipt section when receipts are on, and otherwise in a section of their own.
    const auto methods = [&] {
        return fields({{"invoices.lbl_payment_method", "payment_method", "label_payment_method"},
                       {"invoices.lbl_payment_cash", "payment_cash", "label_payment_cash"},
                       {"invoices.lbl_payment_card", "payment_card", "label_payment_card"},
                       {"invoices.lbl_payment_transfer", "payment_transfer", "label_payment_transfer"}});
    };
    if (receiptsOn()) {
        FieldOptions threshold;
        // The threshold is an amount and may have decimals, so it asks for the decimal keyboard
        // and not the whole-number one used for next numbers.
        threshold.keyboard = FieldKeyboard::decimal;
        QList<QWidget*> rows{
            switchRow("invoices.receipt_print_number", "invoices.receipt_print_number_desc", "receipt_print_number"),
            switchRow("invoices.receipt_show_not_fiscal", {}, "receipt_show_not_fiscal"),
            textField("invoices.receipt_invoice_threshold", "receipt_invoice_threshold", "payments", threshold),
            helpText("invoices.receipt_invoice_threshold_help")};
        rows << fields(
            {{"invoices.lbl_receipt_title", "receipt_title", "receipt_title"},
             {"invoices.lbl_receipt_refund_title", "receipt_refund_title", "receipt_refund_title"},
             {"invoices.lbl_receipt_client", "receipt_client", "label_receipt_client", "invoices.receipt_labels"},
             {"invoices.lbl_receipt_not_fiscal", "receipt_not_fiscal", "label_receipt_not_fiscal"}});
        rows << methods();
        out << section(QStringLiteral("receipt"), QStringLiteral("invoices.receipt_labels"), rows);
    } else {
        out << section(QStringLiteral("payments"), QStringLiteral("common.payment_method"), methods());
    }
    return out;
}

namespace {

// What documents print in without a choice of their own, as printing decides it: the app's
// language, English when none is set (never the system's).
QString followedAppLanguage() {
    // A missing setting, an empty one and one made of spaces are treated alike: "  " gives en,
    // while " de " gives de.
    const QString app = SettingsService::instance().appLanguage().value_or(QString()).trimmed();
    return app.isEmpty() ? QStringLiteral("en") : app;
}

}  // namespace

QWidget* InvoiceSettingsScreenState::languageField() {
    // An empty invoiceLanguage is a real state that means the app's language is followed. In that
    // case the row names the language currently in effect, so the user sees what documents will
    // print in.
    const QString chosen = loaded_.invoiceLanguage.trimmed();
    const QString appLanguage = followedAppLanguage();
    const QString shown = chosen.isEmpty() ? translate(QStringLiteral("invoices.doc_language_follow_app"),
                                                       {{QStringLiteral("language"), languageDisplayName(appLanguage)}})
                                           : languageDisplayName(chosen);
    auto* box = new CardFrame(Palette::surface, Palette::border, DM::rowRadius);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(DM::rowPadding, DM::rowPadding, DM::rowPadding, DM::rowPadding);
    h->addWidget(new IconView(QStringLiteral("language"), IconSize::md, Palette::primary));
    auto* value = new AppText(shown, AppTextStyles::bodyMedium(), 1);
    value->setObjectName(QStringLiteral("docLanguageValue"));
    h->addWidget(value, 1);
    h->addWidget(new IconView(QStringLiteral("expand_more"), IconSize::md, Palette::textSecondary));
    // The tap handler cannot wait for the sheet itself, so it hands the coroutine to detach and
    // returns.
    auto* tap =
        new TappableSurface(box, [this] { detach(chooseDocumentLanguage(), this, QStringLiteral("InvoiceSettings")); });
    tap->setObjectName(QStringLiteral("docLanguageField"));
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(tap);
    v->addWidget(helpText("invoices.doc_language_help"));
    registerField("invoices.doc_language", {}, column);
    return column;
}

QCoro::Task<void> InvoiceSettingsScreenState::chooseDocumentLanguage() {
    QPointer<InvoiceSettingsScreenState> self(this);
    // Read once before the sheet opens, so the language named in the follow row is the same one
    // whose strings are loaded if that row is picked.
    const QString appLanguage = followedAppLanguage();
    const QString current = loaded_.invoiceLanguage.trimmed();
    const QString followLabel = translate(QStringLiteral("invoices.doc_language_follow_app"),
                                          {{QStringLiteral("language"), languageDisplayName(appLanguage)}});
    // The empty string comes first and stands for following the app. It is a valid answer and
    // differs from nullopt, which means that nothing was picked.
    QStringList values{QString()};
    values << supportedLanguageCodes();
    auto picked = co_await showAppBottomSheetAs<QString>(
        [values, current, followLabel](BottomSheet& sheet) -> QWidget* {
            auto* list = new QWidget;
            auto* v = new QVBoxLayout(list);
            v->setContentsMargins(Layout::sheetSidePadding, Spacing::md, Layout::sheetSidePadding, Spacing::xl);
            v->addWidget(new AppText(tx("invoices.doc_language"), AppTextStyles::titleMedium().withWeight(700), 1));
            v->addWidget(new AppText(tx("invoices.doc_language_help"),
                                     AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 2));
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            auto* inner = new QWidget;
            auto* iv = new QVBoxLayout(inner);
            for (const QString& code : values) {
                // If the stored code is not in the list, no row is marked as current.
                const bool on = code == current;
                // Takes the part after the last hyphen, or the whole code if there is none: pt-BR
                // gives BR and de gives DE. The empty code would give an empty badge, so its row
                // shows an arrow instead.
                QString badge = code.section(u'-', -1).toUpper();
                auto* row = new QWidget;
                auto* rh = new QHBoxLayout(row);
                rh->setContentsMargins(Spacing::sm, Spacing::sm, Spacing::sm, Spacing::sm);
                rh->addWidget(new AppText(code.isEmpty() ? QStringLiteral("↻") : badge,
                                          AppTextStyles::labelLarge().withColor(Palette::primary()), 1));
                rh->addWidget(new AppText(code.isEmpty() ? followLabel : languageDisplayName(code),
                                          on ? AppTextStyles::bodyMediumStrong().withColor(Palette::primary())
                                             : AppTextStyles::bodyMedium(),
                                          2),
                              1);
                if (on) rh->addWidget(new IconView(QStringLiteral("check_circle"), IconSize::md, Palette::primary));
                // The sheet can be captured by reference because the row is part of that sheet's
                // content. The code is copied, since the loop variable refers to a list entry.
                auto* tap = new TappableSurface(row, [&sheet, code] { sheet.close(code); });
                tap->setObjectName(QStringLiteral("language:") + (code.isEmpty() ? QStringLiteral("follow") : code));
                iv->addWidget(tap);
            }
            scroll->setWidget(inner);
            v->addWidget(scroll, 1);
            return list;
        },
        this);
    // self is tested before any member is touched, because the screen may have been closed while
    // the sheet was open.
    if (!self || !picked) co_return;
    // The order matters: the resolver is built from loaded_, so the new language has to be in it
    // first, and the pages read the resolver, so they are rebuilt last.
    loaded_.invoiceLanguage = *picked;
    loadScreenDocumentStrings(picked->isEmpty() ? appLanguage : *picked);
    // Document strings show up on several pages as hints and unit names, so all of them are
    // rebuilt and not just the one with the language row.
    for (int i = 0; i < kTabCount; ++i) rebuildTab(i);
}

void InvoiceSettingsScreenState::loadScreenDocumentStrings(const QString& language) {
    // emplace throws away the former resolver and builds a new one from the present loaded_ and
    // the strings of the given language. Changes to loaded_ that should count have to be made
    // before this call.
    resolver_.emplace(loaded_, loadDocumentStrings(language));
}

QString InvoiceSettingsScreenState::documentText(const QString& key) const {
    // Before the first load there is no resolver, and the answer is an empty string instead of an
    // error.
    if (!resolver_) return {};
    return resolver_->text(key);
}

QList<QWidget*> InvoiceSettingsScreenState::unitsTab() {
    FieldOptions service;
    service.docHintKey = QStringLiteral("service");
    QWidget* serviceSection = section(QStringLiteral("handyman"), QStringLiteral("invoices.service_label"),
                                      {textField("invoices.service_label", "service_label", "local_offer", service)});
    QList<QWidget*> rows;
    // One row per unit in stored order. setUnits redraws this page with rebuildTab(5), so the two
    // have to agree on its position.
    for (const UnitConfig& u : units()) rows << unitRow(u);
    rows << infoBox("invoices.units_info");
    return {serviceSection, section(QStringLiteral("list"), QStringLiteral("invoices.units"), rows)};
}

std::vector<UnitConfig> InvoiceSettingsScreenState::units() const {
    std::vector<UnitConfig> out;
    // Read through value() at each call, so a change made by setUnits is part of the next result.
    // Anything but an array, such as null when no units are stored, gives an empty list.
    const Json list = value(QStringLiteral("unit_configs"));
    if (list.is_array())
        for (const Json& u : list) out.push_back(UnitConfig::fromJson(u));
    return out;
}

void InvoiceSettingsScreenState::setUnits(const std::vector<UnitConfig>& list) {
    // The full list is written back each time, not a single entry, so callers must start from the
    // complete units() result or the others are lost. The page is rebuilt after the value is set
    // because its rows are read from there.
    Json arr = Json::array();
    for (const UnitConfig& u : list) arr.push_back(u.toJson());
    setValue(QStringLiteral("unit_configs"), arr);
    rebuildTab(5);
}

QWidget* InvoiceSettingsScreenState::unitRow(const UnitConfig& unit) {
    auto* row = new CardFrame(Palette::surface, Palette::border, DM::rowRadius);
    row->setObjectName(QStringLiteral("unit:") + unit.id);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(DM::rowPadding, DM::rowPadding, DM::rowPadding, DM::rowPadding);
    h->setSpacing(DM::fieldGap);
    auto* badge = new CardFrame(Palette::raised, Palette::border, Radius::sm);
    badge->setFixedSize(DM::unitBadge, DM::unitBadge);
    auto* bl = new QVBoxLayout(badge);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(new AppText(unit.id, AppTextStyles::labelMedium(), 1), 0, Qt::AlignCenter);
    h->addWidget(badge);
    auto* texts = new QVBoxLayout;
    // With document strings loaded, the name is the one resolved in the document's language;
    // without them it falls back to unitDisplayName. The id is shown below in either case, so a
    // renamed unit can still be recognised.
    const QString name = resolver_ ? resolver_->unitLabel(unit.id, unit) : unitDisplayName(unit);
    auto* nameText = new AppText(name, AppTextStyles::bodyMediumStrong(), 1);
    nameText->setObjectName(QStringLiteral("unitName"));
    texts->addWidget(nameText);
    texts->addWidget(new AppText(unit.id, AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 1));
    h->addLayout(texts, 1);
    // The handler keeps its own copy of the unit, and the coroutine takes another by value, so
    // neither depends on the row, which a rebuild can replace.
    auto* edit = new IconButtonBox(
        QStringLiteral("edit"), IconSize::md, Palette::primary, Palette::raised, Radius::sm, Spacing::xs,
        [this, unit] { detach(editUnitLabel(unit), this, QStringLiteral("InvoiceSettings")); });
    edit->setObjectName(QStringLiteral("unitEdit"));
    h->addWidget(edit);
    // Fixed units get no delete button at all. deleteUnit still checks the rule for itself.
    if (!isFixedUnit(unit.id)) {
        auto* del = new IconButtonBox(
            QStringLiteral("delete"), IconSize::md, Palette::danger, Palette::raised, Radius::sm, Spacing::xs,
            [this, unit] { detach(deleteUnit(unit), this, QStringLiteral("InvoiceSettings")); });
        del->setObjectName(QStringLiteral("unitDelete"));
        h->addWidget(del);
    }
    return row;
}

QCoro::Task<void> InvoiceSettingsScreenState::editUnitLabel(UnitConfig unit) {
    QPointer<InvoiceSettingsScreenState> self(this);
    QString hint;
    // The hint depends on where the unit comes from. A built-in unit looks up the document string
    // "unit_" plus its id, so an id of kg would ask for unit_kg, and shows the bare id while no
    // strings are loaded. Another unit uses its name, or its id if the name is empty.
    if (isBuiltInUnit(unit.id))
        hint = resolver_ ? resolver_->text(QStringLiteral("unit_") + unit.id) : unit.id;
    else
        hint = unit.name.isEmpty() ? unit.id : unit.name;
    auto typed = co_await deps_.askText(this, tx("invoices.unit_label"), QString(), tx("invoices.unit_label"), hint,
                                        unit.label, QStringLiteral("ID: ") + unit.id);
    // No answer leaves the units as they are. An empty text is still an answer and is passed on to
    // renameUnit.
    if (!self || !typed) co_return;
    // The list is read again after the dialog closes, so the change is applied to the units as
    // they are now and not to a copy from before the wait.
    setUnits(renameUnit(units(), unit.id, *typed));
}

QCoro::Task<void> InvoiceSettingsScreenState::deleteUnit(UnitConfig unit) {
    QPointer<InvoiceSettingsScreenState> self(this);
    // The rule is decided before anything is asked: a fixed unit or the last remaining one is
    // refused with its own message, and the confirmation does not appear.
    const UnitDeletion rule = unitDeletion(units(), unit);
    if (rule == UnitDeletion::refusedFixed) {
        toast(showErrorToast, QStringLiteral("invoices.unit_cannot_delete"));
        co_return;
    }
    if (rule == UnitDeletion::refusedLast) {
        toast(showErrorToast, QStringLiteral("invoices.unit_cannot_delete_last"));
        co_return;
    }
    const QStringList args{unitDisplayName(unit)};
    const QString message = translateArgs(QStringLiteral("invoices.delete_unit_confirm"), args);
    const bool yes = co_await deps_.confirm(this, tx("common.delete"), message);
    if (!self || !yes) co_return;
    // Removal goes by id on a freshly read list, so other units changed while the question was
    // open keep their changes.
    setUnits(removeUnit(units(), unit.id));
}

QList<QWidget*> InvoiceSettingsScreenState::appearanceTab() {
    QList<QWidget*> out;
    QList<QWidget*> samples;
    const bool receipts = receiptsOn();
    for (const QString& kind : sampleKinds()) {
        // Matching by prefix drops plain receipts and any variant in one step: both receipt and
        // receipt_cash would be skipped when receipts are off.
        if (!receipts && kind.startsWith(QLatin1String("receipt"))) continue;
        auto* item = sampleDocumentMenuItem(
            kind.startsWith(QLatin1String("receipt")) ? QStringLiteral("receipt") : QStringLiteral("insert_drive_file"),
            tx(QStringLiteral("invoices.sample_") + kind), kind,
            [this](const QString& k) { detach(openSampleDocument(k), this, QStringLiteral("InvoiceSettings")); });
        item->setObjectName(QStringLiteral("sample:") + kind);
        samples << item;
    }
    out << section(QStringLiteral("visibility"), QStringLiteral("invoices.samples"), samples);
    // The list order is the order handed to the printer section. The role fis goes in the middle,
    // and just when receipts are on.
    QList<PrinterRole> roles{PrinterRole::belge};
    if (receipts) roles << PrinterRole::fis;
    roles << PrinterRole::etiket;
    out << section(QStringLiteral("print"), QStringLiteral("printing.printers"), {new PrintersSection(roles)});
    out << section(
        QStringLiteral("palette"), QStringLiteral("invoices.colors"),
        {colorRow("invoices.primary_color", "primary_color"), colorRow("invoices.secondary_color", "secondary_color")});
    // For this language the whole font section is left out of the page. Nothing is written to
    // font_family, so a stored choice is kept.
    if (SettingsService::instance().invoiceLanguage() != u"ja")
        out << section(QStringLiteral("edit_note"), QStringLiteral("invoices.font_family"), {fontFamilyChips()});
    // Decides whether a dependent field is built. A value that is missing or not a boolean counts
    // as off, and the answer is taken during the build, so a flipped switch takes effect on this
    // page at its next rebuild.
    const auto on = [this](const char* key) {
        const Json v = value(QString::fromLatin1(key));
        return v.is_boolean() && v.get<bool>();
    };
    QList<QWidget*> options{
        switchRow("invoices.show_logo", "invoices.show_logo_desc", "show_logo"),
        switchRow("invoices.show_vehicle", "invoices.show_vehicle_desc", "show_vehicle"),
        switchRow("invoices.show_property", "invoices.show_property_desc", "show_property"),
        switchRow("invoices.show_signature", "invoices.show_signature_desc", "show_signature_line")};
    // The field stands directly below its switch and before the remaining options, which is why
    // the list is extended step by step here and not written in one go. Leaving the field out does
    // not clear its stored text.
    if (on("show_signature_line")) {
        FieldOptions o;
        o.docHintKey = QStringLiteral("signature_line");
        o.section = QStringLiteral("invoices.options");
        options << textField("invoices.signature_label", "signature_label", "draw", o);
    }
    options << switchRow("invoices.include_pdf_notes", "invoices.include_pdf_notes_desc", "include_pdf_notes")
            << switchRow("invoices.bill_to_company_only", "invoices.bill_to_company_only_desc", "bill_to_company_only");
    out << section(QStringLiteral("tune"), QStringLiteral("invoices.options"), options);
    QList<QWidget*> legal{
        switchRow("invoices.require_client_tax", "invoices.require_client_tax_desc", "require_client_tax_id"),
        switchRow("invoices.reverse_charge", "invoices.reverse_charge_desc", "show_reverse_charge")};
    if (on("show_reverse_charge")) {
        FieldOptions o;
        o.lines = 2;
        o.docHintKey = QStringLiteral("reverse_charge_text");
        legal << textField("invoices.reverse_charge_text", "reverse_charge_text", "gavel", o);
    }
    legal << switchRow("invoices.show_exemption_reason", "invoices.show_exemption_reason_desc",
                       "show_exemption_reason");
    if (on("show_exemption_reason")) {
        FieldOptions o;
        o.lines = 2;
        legal << textField("invoices.exemption_reason_text", "exemption_reason_text", "gavel", o);
    }
    out << section(QStringLiteral("gavel"), QStringLiteral("invoices.legal_requirements"), legal);
    // The digit in each name is the number of text lines the field shows.
    FieldOptions l3, l4, l2;
    l3.lines = 3;
    l4.lines = 4;
    l4.section = QStringLiteral("invoices.footer_content");
    l2.lines = 2;
    out << section(QStringLiteral("notes"), QStringLiteral("invoices.footer_content"),
                   {textField("invoices.footer_note", "footer_note", "notes", l3),
                    textField("invoices.terms_conditions", "terms_and_conditions", "insert_drive_file", l4),
                    textField("invoices.thank_you_message", "thank_you_message", "star", l2)});
    return out;
}

QWidget* InvoiceSettingsScreenState::colorRow(const QString& labelKey, const QString& key) {
    // Builds one colour setting: the current swatch, the hex text that opens a dialog, and the row
    // of presets. Tapping a preset updates these widgets directly, while a typed colour goes
    // through editHexColor and a rebuild.
    const QString current = formValueText(value(key));
    auto* card = new CardFrame(Palette::surface, Palette::border, DM::rowRadius);
    card->setObjectName(QStringLiteral("color:") + key);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(DM::rowPadding, DM::rowPadding, DM::rowPadding, DM::rowPadding);
    v->setSpacing(DM::fieldGap);
    auto* top = new QHBoxLayout;
    // The empty handler makes this a display swatch, which follows the choice through setColor and
    // is never selected itself.
    auto* shown = new ColorSwatch(documentColor(current), DM::swatchSide, DM::swatchRadius, false, {});
    top->addWidget(shown);
    top->addWidget(new AppText(tx(labelKey), AppTextStyles::bodyMediumStrong(), 1), 1);
    auto* chipText = new AppText(current.toUpper(), monospaceTextStyle(), 1);
    chipText->setObjectName(QStringLiteral("hexText"));
    auto* chip = new TappableSurface(
        chipText, [this, key] { detach(editHexColor(key), this, QStringLiteral("InvoiceSettings")); });
    chip->setObjectName(QStringLiteral("hexChip"));
    top->addWidget(chip);
    v->addLayout(top);
    auto* presets = new QWidget;
    auto* wrap = new WrapLayout(DM::presetGap, presets);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const QString& preset : DocumentSettingsColors::presets()) {
        // Upper and lower case count as equal, so a stored #1a2b3c marks the preset #1A2B3C. A
        // typed colour that matches no preset leaves all of them unselected.
        const bool selected = preset.compare(current, Qt::CaseInsensitive) == 0;
        // The row changes in place, so the choice can fade from the old swatch to the new one.
        auto* s =
            new ColorSwatch(documentColor(preset), DM::presetSide, DM::swatchRadius, selected,
                            [this, key, preset, presets, shown, chipText] {
                                // The captured widgets all belong to the same card as the tapped
                                // swatch, so they exist as long as it can be tapped. Only the key
                                // and the preset have to be copied.
                                setValue(key, preset.toStdString());
                                shown->setColor(documentColor(preset));
                                chipText->setText(preset.toUpper());
                                // ColorSwatch has no Q_OBJECT macro, so findChildren cannot search
                                // for it by type; plain widgets are listed and narrowed with
                                // dynamic_cast. The tapped swatch is found by its object name,
                                // which therefore has to keep the form "preset:" plus the colour.
                                for (QWidget* w : presets->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                                    if (auto* swatch = dynamic_cast<ColorSwatch*>(w))
                                        swatch->setSelected(w->objectName() == QStringLiteral("preset:") + preset);
                            });
        s->setObjectName(QStringLiteral("preset:") + preset);
        wrap->addWidget(s);
    }
    v->addWidget(presets);
    registerField(labelKey, {}, card);
    return card;
}

QCoro::Task<void> InvoiceSettingsScreenState::editHexColor(QString key) {
    // The key is a by-value parameter, so it remains valid in the coroutine even if the row whose
    // tap started it is replaced during the wait.
    QPointer<InvoiceSettingsScreenState> self(this);
    auto typed = co_await deps_.askText(this, QString(), tx("invoices.hex_color"), QStringLiteral("Hex"),
                                        DocumentSettingsColors::hexExample, formValueText(value(key)), QString());
    if (!self || !typed) co_return;
    const std::optional<QString> accepted = acceptHexColor(*typed);
    // A text that is not a usable colour leaves the setting untouched and just shows the message.
    // The dialog has already closed by then.
    if (!accepted) {
        toast(showErrorToast, QStringLiteral("invoices.invalid_hex_color"));
        co_return;
    }
    setValue(key, accepted->toStdString());
    // The typed colour can change the swatch, the hex text and the marked preset together, so the
    // appearance page, number 6, is built anew.
    rebuildTab(6);
}

QWidget* InvoiceSettingsScreenState::fontFamilyChips() {
    QList<std::pair<QString, Json>> options;
    for (const QString& f : fontFamilies()) options.append({f, Json(f.toStdString())});
    QWidget* box = chips(options, QStringLiteral("font_family"), true);
    // chips() creates the chips itself, so their style is set afterwards. Searching direct
    // children alone leaves any nested widgets untouched.
    for (OptionChip* chip : box->findChildren<OptionChip*>(Qt::FindDirectChildrenOnly))
        chip->setChoiceStyle(ChoiceChipStyles::strongName());
    return box;
}

// ---- logo ----

QWidget* InvoiceSettingsScreenState::logoCard() {
    auto* card = new CardFrame(Palette::surface, Palette::border, DM::logoCardRadius);
    card->setObjectName(QStringLiteral("logoCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(DM::pagePadding, DM::pagePadding, DM::pagePadding, DM::pagePadding);
    v->setSpacing(DM::fieldGap);
    // An empty text means no logo. It decides two things below: whether an image is loaded at all
    // and whether the remove button is offered.
    const QString url = formValueText(value(QStringLiteral("logo_url")));
    auto* box = new CardFrame(Palette::raised, Palette::border, DM::logoRadius);
    box->setFixedSize(DM::logoBox, DM::logoBox);
    auto* bv = new QVBoxLayout(box);
    bv->setAlignment(Qt::AlignCenter);
    auto* placeholder = new QWidget;
    auto* pv = new QVBoxLayout(placeholder);
    pv->setAlignment(Qt::AlignCenter);
    pv->addWidget(new IconView(QStringLiteral("image"), DM::logoPlaceholderIcon, Palette::textMuted), 0,
                  Qt::AlignCenter);
    pv->addWidget(new AppText(tx("invoices.no_logo"), AppTextStyles::bodySmall().withColor(Palette::textMuted()), 1), 0,
                  Qt::AlignCenter);
    bv->addWidget(placeholder);
    if (!url.isEmpty()) {
        auto* image = new QLabel;
        image->setObjectName(QStringLiteral("logoImage"));
        image->setAlignment(Qt::AlignCenter);
        // Hidden from the start, so the placeholder has the box to itself until showLogoImage has
        // a picture and swaps the two.
        image->hide();
        bv->addWidget(image);
        detach(showLogoImage(image, placeholder, url), image, QStringLiteral("InvoiceSettings"));
    }
    v->addWidget(box, 0, Qt::AlignHCenter);
    auto* info =
        new AppText(tx("invoices.logo_info"), AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 0);
    info->setAlignment(Qt::AlignHCenter);
    v->addWidget(info);
    // While an upload runs, the spinner takes the place of both buttons, so this card offers no
    // way to start a second upload or remove the logo. pickAndUploadLogo has to clear the flag
    // before it rebuilds the page, or the buttons would not return.
    if (uploading_) {
        v->addWidget(new SpinnerView(DM::spinner, Layout::focusRingWidth), 0, Qt::AlignHCenter);
    } else {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(DM::fieldGap);
        buttons->addStretch(1);
        auto* upload = new AppButton(
            tx("invoices.upload_logo"),
            [this] { detach(showLogoSourceSheet(), this, QStringLiteral("InvoiceSettings")); }, ButtonVariant::outline,
            ButtonSize::small);
        upload->setObjectName(QStringLiteral("uploadLogo"));
        buttons->addWidget(upload);
        if (!url.isEmpty()) {
            auto* remove = new AppButton(
                tx("common.remove"),
                [this] {
                    // Removal stores null and not an empty string, the same form enterLogoUrl uses
                    // for a cleared address.
                    setValue(QStringLiteral("logo_url"), nullptr);
                    // The rebuild replaces this very button, whose click handler is still running.
                    // A timer of 0 ms puts it off until the event loop has control again, and
                    // passing this as context cancels it if the screen is gone by then.
                    QTimer::singleShot(0, this, [this] { rebuildTab(0); });
                },
                ButtonVariant::outline, ButtonSize::small);
            remove->setObjectName(QStringLiteral("removeLogo"));
            buttons->addWidget(remove);
        }
        buttons->addStretch(1);
        v->addLayout(buttons);
    }
    return card;
}

QCoro::Task<std::optional<QString>> chooseLogoSource(QWidget* context) {
    // Gives back gallery or url according to the tapped row, or nullopt if the sheet closes
    // without a choice.
    auto choice = co_await showAppBottomSheetAs<QString>(
        [](BottomSheet& sheet) -> QWidget* {
            auto* body = new QWidget;
            body->setObjectName(QStringLiteral("logoSourceSheet"));
            auto* v = new QVBoxLayout(body);
            v->setContentsMargins(DM::pagePadding, DM::pagePadding, DM::pagePadding, DM::pagePadding);
            v->setSpacing(DM::fieldGap);
            v->addWidget(
                new AppText(tx("invoices.select_logo_source"), AppTextStyles::titleMedium().withWeight(700), 1));
            // Makes one tappable row. The value is both the sheet's answer and the end of the
            // row's object name, and showLogoSourceSheet compares against the same word.
            const auto option = [&sheet](const char* title, const char* subtitle, const char* icon,
                                         const ColorRole& tint, const char* value) {
                auto* row = new QWidget;
                auto* h = new QHBoxLayout(row);
                h->setContentsMargins(Spacing::sm, Spacing::sm, Spacing::sm, Spacing::sm);
                h->setSpacing(DM::fieldGap);
                // The icon box has an empty handler of its own; the choice is made by the surface
                // around the whole row.
                h->addWidget(new IconButtonBox(QString::fromLatin1(icon), IconSize::xl, tint, Palette::raised,
                                               Radius::card, Spacing::sm, {}));
                auto* texts = new QVBoxLayout;
                texts->addWidget(new AppText(tx(title), AppTextStyles::bodyMediumStrong(), 1));
                texts->addWidget(
                    new AppText(tx(subtitle), AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 2));
                h->addLayout(texts, 1);
                // The value is copied into the handler as a QString named v, which hides the
                // layout of the same name inside the lambda.
                auto* tap = new TappableSurface(row, [&sheet, v = QString::fromLatin1(value)] { sheet.close(v); });
                tap->setObjectName(QStringLiteral("logoSource:") + QString::fromLatin1(value));
                return tap;
            };
            v->addWidget(option("common_ui.select_image", "invoices.from_gallery_desc", "add_photo_alternate",
                                Palette::primary, "gallery"));
            v->addWidget(option("invoices.from_url", "invoices.from_url_desc", "link", Palette::info, "url"));
            return body;
        },
        context);
    co_return choice;
}

QCoro::Task<void> InvoiceSettingsScreenState::showLogoSourceSheet() {
    QPointer<InvoiceSettingsScreenState> self(this);
    const std::optional<QString> choice = co_await chooseLogoSource(this);
    if (!self || !choice) co_return;
    // Just gallery is compared; the one other answer the sheet can give, url, takes the second
    // branch.
    if (*choice == u"gallery")
        co_await pickAndUploadLogo();
    else
        co_await enterLogoUrl();
}

QCoro::Task<void> InvoiceSettingsScreenState::pickAndUploadLogo() {
    QPointer<InvoiceSettingsScreenState> self(this);
    try {
        std::optional<std::pair<QString, QByteArray>> picked;
        // A picker supplied through deps_ takes precedence over the platform's file picker. Both
        // ways end in the same pair of file name and bytes.
        if (deps_.pickImage) {
            picked = co_await deps_.pickImage();
        } else {
            const QList<PickedFile> files = co_await FilePicker::instance().pickImages(false, std::nullopt);
            // Just the first file is used, and an empty list leaves picked unset, the same as a
            // cancelled choice.
            if (!files.isEmpty()) picked = std::make_pair(files.first().name, files.first().bytes);
        }
        // A cancelled choice, a file without content and a closed screen all end quietly here,
        // before the uploading state is set, so nothing has to be undone.
        if (!picked || picked->second.isEmpty() || !self) co_return;
        // Set only once there is something to upload, so the spinner does not show while the user
        // is still choosing. From here on, each way out that still has a screen must reset it and
        // rebuild page 0.
        uploading_ = true;
        rebuildTab(0);
        const std::optional<QString> user = deps_.userId();
        // An upload needs a user id. Without one the spinner has just been shown, so the flag is
        // taken back and the page redrawn before the message.
        if (!user || user->isEmpty()) {
            uploading_ = false;
            rebuildTab(0);
            toast(showErrorToast, QStringLiteral("common.error"));
            co_return;
        }
        QCoro::Task<std::optional<QString>> upload =
            deps_.invoices->uploadCompanyLogo(*user, picked->second, logoExtension(picked->first));
        const std::optional<QString> url = co_await std::move(upload);
        // If the screen closed during the upload, the new address is not entered into the form and
        // no message is shown.
        if (!self) co_return;
        uploading_ = false;
        // There are three outcomes: nullopt is a failure, an empty address shows the message about
        // a stuck file, and a real address is stored. In the first two cases logo_url keeps its
        // former value.
        if (!url) {
            rebuildTab(0);
            toast(showErrorToast, QStringLiteral("common.error"));
        } else if (url->isEmpty()) {
            rebuildTab(0);
            toast(showErrorToast, QStringLiteral("sync.stuck_file_title"));
        } else {
            // Stored before the rebuild, because logoCard reads logo_url while it is being built
            // and starts loading the picture from it.
            setValue(QStringLiteral("logo_url"), url->toStdString());
            rebuildTab(0);
            toast(showSuccessToast, QStringLiteral("invoices.upload_logo"));
        }
    } catch (...) {
        // Covers errors from the picker as well as from the upload, so uploading_ may still be
        // false here; clearing it again does no harm.
        const std::exception_ptr error = std::current_exception();
        debugLog(QStringLiteral("Logo upload error: ") + errorText(error));
        if (!self) co_return;
        uploading_ = false;
        rebuildTab(0);
        // The text is already translated, so it goes to showErrorToast directly, while toast() is
        // given keys elsewhere. If refusedFileMessage has no text for this error, the general
        // message is used.
        showErrorToast(this, refusedFileMessage(error).value_or(tx("common.error")));
    }
}

QCoro::Task<void> InvoiceSettingsScreenState::enterLogoUrl() {
    QPointer<InvoiceSettingsScreenState> self(this);
    const QString current = formValueText(value(QStringLiteral("logo_url"))).trimmed();
    // The present address is offered for editing just when isStorageLogoUrl accepts it; otherwise
    // the field starts empty.
    auto typed = co_await deps_.askText(this, QString(), tx("invoices.enter_logo_url"), tx("invoices.url"),
                                        QStringLiteral("https://..."), isStorageLogoUrl(current) ? current : QString(),
                                        QString());
    if (!self || !typed) co_return;
    // nullopt means the address was refused, and the logo stays as it is. An accepted but empty
    // address is different: it clears the logo.
    const std::optional<QString> accepted = acceptedLogoAddress(*typed);
    if (!accepted) {
        toast(showErrorToast, QStringLiteral("invoices.logo_url_invalid"));
        co_return;
    }
    // Both results are wrapped in Json because the two sides of the conditional need a common
    // type, and a null pointer and a std::string have none that fits.
    setValue(QStringLiteral("logo_url"), accepted->isEmpty() ? Json(nullptr) : Json(accepted->toStdString()));
    rebuildTab(0);
}

}  // namespace qw
