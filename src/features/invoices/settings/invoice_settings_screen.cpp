/*
 * Builds the seven settings tabs from one form state and writes them back as one InvoiceSettings
 * record. Loading copies the stored record into loaded_ and form_; fields, switches and chips then
 * write only to form_, so a tab can be rebuilt at any time without losing what was typed.
 * Previews, samples and saving combine loaded_ with form_ through the docsettings functions. The
 * next-number suggestions arrive later and are refreshed when the invoices table changes.
 * Coroutines that touch the widgets after a wait test a QPointer first. The outer screen supplies
 * the header and moves the tab strip out of the scrolling part.
 */
#include "features/invoices/settings/invoice_settings_screen.h"

#include "backend/supabase_call.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/languages.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "data/table_watch.h"
#include "features/documents/invoice_pdf.h"
#include "features/forms/form_helpers.h"
#include "features/framework/spark_field_registry.h"
#include "features/invoices/invoice_detail_rules.h"
#include "features/invoices/invoice_logo.h"
#include "features/invoices/invoice_repo.h"
#include "features/onboarding/tour_runner.h"
#include "features/onboarding/tour_service.h"
#include "features/records/document_numbering.h"
#include "platform/file_picker.h"
#include "platform/printing/printer_service.h"
#include "platform/printing/receipt_hooks.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/app_switch.h"
#include "ui/attachment_picking.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/date_choices.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/layout_helpers.h"
#include "ui/motion.h"
#include "ui/notice_banner.h"
#include "ui/pdf_preview_screen.h"
#include "ui/print_outcome_toast.h"
#include "ui/printing/printers_section.h"
#include "ui/sample_document_menu_item.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/document_settings_style.h"
#include "ui/style/palette.h"
#include "ui/tab_controller.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include "core/timestamps.h"
#include <QDateTime>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

namespace DM = DocumentSettingsMetrics;
using namespace docsettings;

namespace {

QString tx(const QString& key) { return translate(key); }
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The order is the tab index used throughout: buildTab's switch, the tour's rows, the jumps to 0
// (company) and 3 (numbering) when a save is refused, and the save button's name on tab 6. Moving
// a tab means changing all of these together.
const char* const kTabKeys[] = {"invoices.settings_company",   "invoices.settings_tax",    "invoices.settings_payment",
                                "invoices.settings_numbering", "invoices.settings_labels", "invoices.settings_units",
                                "invoices.settings_appearance"};

// Keys whose switch shows or hides fields of its tab.
bool togglesFields(const QString& key) {
    return key == u"show_signature_line" || key == u"show_reverse_charge" || key == u"show_exemption_reason" ||
           key == u"receipt_cash_separate_series";
}
// Texts the number and money previews read.
bool feedsPreview(const QString& key) {
    // Matches on parts of the key, so a new text field with such a key updates the previews
    // without being listed. Switches and chips do not pass through here; setValue has its own test
    // for them.
    return key.contains(QLatin1String("prefix")) || key.contains(QLatin1String("suffix")) ||
           key.startsWith(QLatin1String("next_")) || key.endsWith(QLatin1String("_padding")) ||
           key.endsWith(QLatin1String("_separator"));
}

// The tab strip: the chosen label bold in the accent over the indicator.
class SettingsTabBar : public QWidget {
public:
    // A tap only changes the TabController. The look follows from indexChanged, so a tab chosen by
    // code, as by the tour, an anchor or a refused save, is marked the same way as a tapped one.
    SettingsTabBar(TabController* tabs, QWidget* parent = nullptr) : QWidget(parent), tabs_(tabs) {
        setObjectName(QStringLiteral("invoiceSettingsTabBar"));
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(Spacing::sm, 0, Spacing::sm, 0);
        h->setSpacing(0);
        for (int i = 0; i < InvoiceSettingsScreenState::kTabCount; ++i) {
            auto* label = new AppText(tx(kTabKeys[i]), AppTextStyles::bodyMedium(), 1);
            labels_ << label;
            auto* holder = new QWidget;
            auto* hl = new QHBoxLayout(holder);
            hl->setContentsMargins(DM::tabPadH, DM::tabPadV, DM::tabPadH, DM::tabPadV);
            hl->addWidget(label);
            auto* tab = new TappableSurface(
                holder, [tabs, i] { tabs->setIndex(i); }, {}, 0, this);
            tab->setObjectName(QStringLiteral("invoiceSettingsTab%1").arg(i));
            buttons_ << tab;
            h->addWidget(tab);
        }
        h->addStretch(1);
        connect(tabs, &TabController::indexChanged, this, [this] { restyle(); });
        restyle();
    }
    const QList<QWidget*>& buttons() const { return buttons_; }
    void restyle() {
        for (int i = 0; i < labels_.size(); ++i) {
            const bool on = i == tabs_->index();
            labels_[i]->setStyle(AppTextStyles::bodyMedium()
                                     .withWeight(on ? 700 : 500)
                                     .withColor(on ? Palette::primary() : Palette::textSecondary()));
        }
        // The indicator is painted, not a widget, so a tab change needs a repaint of the strip as
        // well as new label styles.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Palette::surface());
        p.fillRect(QRect(0, height() - Layout::hairline, width(), Layout::hairline), Palette::border());
        const int i = tabs_->index();
        if (i >= 0 && i < buttons_.size()) {
            // The indicator takes its place and width from the laid-out button, so it follows
            // labels of different lengths and a label that widens when it turns bold.
            const QRect t = buttons_[i]->geometry();
            p.fillRect(QRect(t.left(), height() - DM::tabIndicator, t.width(), DM::tabIndicator), Palette::primary());
        }
    }

private:
    TabController* tabs_;
    QList<AppText*> labels_;
    QList<QWidget*> buttons_;
};

}  // namespace

// ---- frame ----

InvoiceSettingsScreenState::InvoiceSettingsScreenState(int initialTab, std::optional<QString> anchor,
                                                       InvoiceSettingsDeps deps, QWidget* parent)
    : QWidget(parent),
      deps_(std::move(deps)),
      initialTab_(documentSettingsTab(initialTab)),
      anchor_(std::move(anchor)) {
    setObjectName(QStringLiteral("invoiceSettingsScreen"));
    // Each dependency the caller left empty gets its working default here, before load() runs and
    // calls them. nextNumber, runTour, showSample and close get none in this class: they are
    // tested where they are used.
    if (!deps_.invoices) deps_.invoices = &InvoiceRepo::instance();
    if (!deps_.receiptsEnabled) deps_.receiptsEnabled = [] { return receiptsEnabled(); };
    if (!deps_.userId) deps_.userId = [] { return currentUserId(); };
    if (!deps_.today) deps_.today = [] { return Clock::now().date(); };
    if (!deps_.tourActive) deps_.tourActive = [] { return isTourActive(kTourId); };
    if (!deps_.askText)
        deps_.askText = [](QWidget* context, QString title, QString message, QString label, QString placeholder,
                           QString text, QString note) -> QCoro::Task<std::optional<QString>> {
            FormTextFieldOptions o;
            o.label = label;
            o.placeholder = placeholder;
            auto* content = new QWidget;
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(Spacing::xs);
            auto* field = new FormTextField(o, content);
            field->setText(text);
            column->addWidget(field);
            if (!note.isEmpty()) {
                auto* small =
                    new AppText(note, AppTextStyles::caption().withColor(Palette::textSecondary()), 0, content);
                small->setObjectName(QStringLiteral("askTextNote"));
                column->addWidget(small);
            }
            // The sheet shows the content widget and may destroy it when it closes, so the field
            // is watched and the answer is none if it has gone. A dismissed sheet and a cancel
            // give none as well, while an emptied field saved gives the empty text.
            QPointer<FormTextField> guard(field);
            ConfirmOptions options;
            options.content = content;
            options.confirmLabel = tx("common.save");
            options.showCancel = true;
            const std::optional<bool> ok = co_await showConfirmSheet(context, message, title, options);
            if (!ok || !*ok || !guard) co_return std::nullopt;
            co_return guard->text();
        };
    if (!deps_.confirm)
        deps_.confirm = [](QWidget* context, QString title, QString message) -> QCoro::Task<bool> {
            ConfirmOptions options;
            options.confirmLabel = title;
            options.showCancel = true;
            const std::optional<bool> ok = co_await showConfirmSheet(context, message, title, options);
            co_return ok&&* ok;
        };
    tabs_ = new TabController(kTabCount, this);
    // Set before the strip is built and before indexChanged is connected, so the first styling
    // already shows the requested tab. buildTabs applies the same index to the stack.
    tabs_->setIndex(initialTab_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new SettingsTabBar(tabs_);
    tabButtons_ = bar->buttons();
    auto* barScroll = new QScrollArea;
    barScroll->setWidget(bar);
    barScroll->setWidgetResizable(true);
    barScroll->setFrameShape(QFrame::NoFrame);
    barScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    barScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area gets the strip's own height, so the strip can only move sideways when the
    // labels are wider than the window.
    barScroll->setFixedHeight(bar->sizeHint().height());
    tabBar_ = barScroll;
    column->addWidget(barScroll);
    auto* spinner = new SpinnerView(DM::spinner, Layout::focusRingWidth);
    spinner->setObjectName(QStringLiteral("invoiceSettingsLoading"));
    column->addWidget(spinner, 1, Qt::AlignCenter);

    // The strip exists before the pages do; a change made earlier is kept in tabs_ and picked up
    // by buildTabs.
    connect(tabs_, &TabController::indexChanged, this, [this](int i) {
        if (stack_) stack_->setCurrentIndex(i);
    });

    // Must exist before load(), which starts the first refresh. The four functions give the
    // refresher a series' stored number, the next free number, the text now in the field and a way
    // to show a suggestion.
    refresher_ = std::make_unique<NextNumberRefresher>(
        NextNumberInputs{[this](const QString& series) { return QString::number(loaded_.numberSeries(series).next); },
                         [repo = deps_.invoices, next = deps_.nextNumber](NumberSeries series) -> QCoro::Task<QString> {
                             std::optional<QString> named;
                             // Only the cash series is passed by name; the other series are
                             // identified by their document type alone.
                             if (series.key == u"receipt_cash") named = series.key;
                             if (next) {
                                 QCoro::Task<qint64> reading = next(series.documentType, named);
                                 co_return QString::number(co_await std::move(reading));
                             }
                             QCoro::Task<qint64> reading = repo->nextNumber(series.documentType, named);
                             co_return QString::number(co_await std::move(reading));
                         },
                         [this](const QString& series) { return text(nextNumberKey(series)); },
                         [this](const QString& series, const QString& shown) {
                             const QString key = nextNumberKey(series);
                             // The suggestion is recorded as the loaded text so that it does not
                             // count as an edit. With 5 stored and 8 suggested, a save that leaves
                             // the 8 untouched keeps 5 in the record, while typing 9 stores 9.
                             form_.loadedNextNumberText[key] = shown;
                             setText(key, shown);
                         }});

    // The watch is an extra: when it cannot be set up, the screen still loads and saves, and only
    // the refresh after a change to the invoices table is missing.
    try {
        watch_ = deps_.invoices->database().watchTables({QStringLiteral("invoices")}).release();
        watch_->setParent(this);
        connect(watch_, &TableWatch::changed, this, [this] {
            // During loading a change needs no refresh of its own, because load() starts one at
            // its end.
            if (!loading_) detach(refreshNextNumbers(), this, QStringLiteral("InvoiceSettings"));
        });
        watch_->listen();
    } catch (...) {
        debugLog(QStringLiteral("[InvoiceSettings] no table watch: ") + errorText(std::current_exception()));
    }
    // Comes last because load() has no wait in it: the task runs straight through and builds the
    // tabs before this constructor returns, so tabs_, tabBar_, the spinner row and refresher_ must
    // all be in place.
    detach(load(), this, QStringLiteral("InvoiceSettings"));
}

InvoiceSettingsScreenState::~InvoiceSettingsScreenState() {
    // The pointer is null when setting up the watch failed.
    if (watch_) watch_->cancel();
}

int InvoiceSettingsScreenState::currentTab() const { return tabs_->index(); }
void InvoiceSettingsScreenState::setCurrentTab(int index) { tabs_->setIndex(index); }

QCoro::Task<void> InvoiceSettingsScreenState::load() {
    SettingsService& settings = SettingsService::instance();
    loaded_ = settings.invoiceSettings();
    form_ = formFromSettings(loaded_);
    noticeAcknowledged_ = settings.noticeFlag(QStringLiteral("fiscal_notice_acked"));
    tourActive_ = deps_.tourActive();
    // Done before buildTabs, because placeholders and the money preview use texts in the document
    // language, which can differ from the language of the app.
    loadScreenDocumentStrings(settings.invoiceLanguage());
    loading_ = false;
    buildTabs();
    emit loaded();
    // The next free numbers follow when they are read; the tour and the anchor do not wait for them.
    detach(refreshNextNumbers(), this, QStringLiteral("InvoiceSettings"));
    // Waits for the next turn of the event loop, when the constructors are through and the outer
    // screen has moved the tab strip to its final place, since the tour points at the strip and
    // its buttons.
    QTimer::singleShot(0, this, [this] { maybeStartTour(); });
    if (anchor_ && !anchor_->isEmpty())
        QTimer::singleShot(DM::anchorDelayMs, this, [this] {
            if (anchor_) focusField(*anchor_);
        });
    co_return;
}

QWidget* InvoiceSettingsScreenState::takeTabBar() {
    // The strip leaves this layout, but tabBar_ keeps pointing at it: it is still enabled and
    // disabled from here after the outer screen has taken it. The caller has to put it into a
    // layout of its own.
    layout()->removeWidget(tabBar_);
    return tabBar_;
}

void InvoiceSettingsScreenState::buildTabs() {
    // Runs once, from load(). Later changes replace single pages through rebuildTab and leave the
    // stack and the gate standing.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The spinner is the last row (the screen may have taken the tab strip above it).
    if (QLayoutItem* item = column->takeAt(column->count() - 1)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    stack_ = new QStackedWidget;
    for (int i = 0; i < kTabCount; ++i) stack_->addWidget(buildTab(i));
    stack_->setCurrentIndex(tabs_->index());
    // The tour shows no notice.
    gate_ = new FiscalNoticeGate(
        stack_,
        [self = QPointer<InvoiceSettingsScreenState>(this)] {
            if (self) self->onActivated();
        },
        !tourActive_);
    gate_->setObjectName(QStringLiteral("invoiceSettingsNotice"));
    column->addWidget(gate_, 1);
    // The gate covers only the stack, and the strip lies outside it, so the strip has to be
    // blocked separately until the notice is acknowledged. During the tour no notice is shown and
    // the strip stays usable.
    tabBar_->setEnabled(noticeAcknowledged_ || tourActive_);
    updatePreviews();
}

QWidget* InvoiceSettingsScreenState::buildTab(int index) {
    // The builders read building_ to tag their fields, sections and chips with the tab they belong
    // to, so it must be set before any of them is called.
    building_ = index;
    QList<QWidget*> children;
    switch (index) {
    case 0: children = companyTab(); break;
    case 1: children = taxTab(); break;
    case 2: children = paymentTab(); break;
    case 3: children = numberingTab(); break;
    case 4: children = labelsTab(); break;
    case 5: children = unitsTab(); break;
    default: children = appearanceTab(); break;
    }
    return tabPage(children, index);
}

// Replaces one page with a freshly built one, for changes that add or remove fields. Typed texts
// survive because textField fills each new field from form_.texts. The old page is read from
// pages_ first, since buildTab overwrites that entry.
void InvoiceSettingsScreenState::rebuildTab(int index) {
    if (!stack_) return;
    QScrollArea* old = pages_.value(index);
    const int scrolled = old ? old->verticalScrollBar()->value() : 0;
    // The tab's old fields must go before the new ones are built: the new ones use the same keys
    // and the same tab number, so clearing afterwards would drop them too. It also stops
    // saveSettings from checking a field that is no longer shown. Entries whose widget has gone
    // are cleared on the way.
    for (auto it = fields_.begin(); it != fields_.end();)
        it = (!*it || (*it)->property("tab").toInt() == index) ? fields_.erase(it) : std::next(it);
    QWidget* page = buildTab(index);
    // The new page goes in at the old one's index, which pushes the old one up by one until it is
    // removed. For tab 3 the new page is 3 and the old one 4 for a moment. Both steps can shift
    // the stack's current page, so the index is set again from tabs_ below.
    stack_->insertWidget(index, page);
    if (old) {
        stack_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    stack_->setCurrentIndex(tabs_->index());
    // The new page has no scroll range until it has been laid out, and a value set now would be
    // cut to that range. The timer is bound to the page, so it is dropped if the page is destroyed
    // first.
    QTimer::singleShot(0, page, [p = pages_.value(index), scrolled] {
        if (p) p->verticalScrollBar()->setValue(scrolled);
    });
    updatePreviews();
}

// ---- builders ----

QWidget* InvoiceSettingsScreenState::section(const QString& icon, const QString& titleKey,
                                             const QList<QWidget*>& children) {
    const QString title = tx(titleKey);
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(DM::rowPadding, DM::rowPadding, DM::rowPadding, DM::rowPadding);
    v->setSpacing(DM::fieldGap);
    // Null entries are allowed, so a tab can pass a field that does not apply as null and get no
    // gap for it.
    for (QWidget* c : children)
        if (c) v->addWidget(c);
    auto* card = new DetailSectionCard(title, icon, {body});
    card->setObjectName(QStringLiteral("section:") + titleKey);
    sectionAnchors_.insert(title, card);
    // The children are built before this call, so their labels have already been added to the
    // registry as pending when the section is closed. The id holds the tab number and title, as in
    // "invoice:3:Numbers" for a section titled "Numbers" on tab 3.
    SparkFieldRegistry::instance().flushSection(title, QStringLiteral("invoice:%1:").arg(building_) + title);
    return card;
}

void InvoiceSettingsScreenState::collectFieldLabel(const QString& label) {
    SparkFieldRegistry::instance().addPendingLabel(label);
}

void InvoiceSettingsScreenState::registerField(const QString& labelKey, const QString& section, QWidget* element) {
    const QString label = tx(labelKey);
    collectFieldLabel(label);
    // A label that occurs in several sections needs the section in front: "Prefix" in a section
    // "Receipts" becomes "Receipts#Prefix". Without it, the later field would take the earlier
    // one's entry. Since anchors are translated texts, they change with the language of the app.
    const QString anchor = section.isEmpty() ? label : section + u'#' + label;
    fieldAnchors_.insert(anchor, element);
    // rebuildTab finds the fields to drop, and saveSettings the fields of the shown tab, through
    // this property.
    element->setProperty("tab", building_);
    element->setProperty("fieldAnchor", anchor);
}

FormTextField* InvoiceSettingsScreenState::textField(const QString& labelKey, const QString& key, const QString& icon,
                                                     FieldOptions options) {
    FormTextFieldOptions o;
    o.label = tx(labelKey);
    o.prefixIcon = icon;
    o.placeholder = options.docHintKey.isEmpty() ? options.hint : documentText(options.docHintKey);
    o.maxLines = options.lines;
    o.keyboard = options.lines > 1 ? FieldKeyboard::multiline : options.keyboard;
    if (options.validator) {
        // The form's checks answer with a message key; the field shows text, so the key is
        // translated here.
        o.validator = [check = options.validator](const QString& t) -> std::optional<QString> {
            const std::optional<QString> k = check(t);
            if (!k) return std::nullopt;
            return tx(*k);
        };
    }
    auto* f = new FormTextField(o);
    f->setObjectName(QStringLiteral("field:") + key);
    // Filled before textChanged is connected, so building a field never counts as an edit.
    f->setText(form_.texts.value(key));
    connect(f, &FormTextField::textChanged, this, [this, key](const QString& t) {
        // Ends the round trip of setText, which stores the text first and then sets the field: the
        // field's signal finds the same text and does not update the previews a second time.
        if (form_.texts.value(key) == t) return;
        form_.texts[key] = t;
        if (feedsPreview(key)) updatePreviews();
    });
    fields_.insert(key, f);
    registerField(labelKey, options.section, f);
    return f;
}

QWidget* InvoiceSettingsScreenState::pair(QWidget* left, QWidget* right) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(DM::pairGap);
    h->addWidget(left, 1, Qt::AlignTop);
    h->addWidget(right, 1, Qt::AlignTop);
    return row;
}

QWidget* InvoiceSettingsScreenState::switchRow(const QString& titleKey, const QString& descKey, const QString& key,
                                               const QString& section) {
    auto* card = new CardFrame(Palette::surface, Palette::border, DM::rowRadius);
    card->setObjectName(QStringLiteral("switch:") + key);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(DM::rowPadding, DM::rowPadding, DM::rowPadding, DM::rowPadding);
    h->setSpacing(DM::fieldGap);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    texts->addWidget(new AppText(tx(titleKey), AppTextStyles::bodyMediumStrong(), 2));
    const QString desc = descKey.isEmpty() ? QString() : tx(descKey);
    // A text equal to its own key means there is no translation for it; the row then shows only
    // its title.
    if (!desc.isEmpty() && desc != descKey)
        texts->addWidget(new AppText(desc, AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 3));
    h->addLayout(texts, 1);
    const Json v = value(key);
    // A stored value that is missing or not a boolean shows as off.
    auto* sw = new AppSwitch(v.is_boolean() && v.get<bool>(), [this, key](bool on) {
        setValue(key, on);
        if (togglesFields(key)) {
            const int tab = building_;
            QTimer::singleShot(0, this, [this, tab] { rebuildTab(tab); });
        }
    });
    sw->setObjectName(QStringLiteral("switch"));
    h->addWidget(sw, 0, Qt::AlignVCenter);
    registerField(titleKey, section, card);
    return card;
}

// With inPlace the tap only moves the selection inside the box. Without it the whole tab is
// rebuilt, for choices on which other fields of the tab depend.
QWidget* InvoiceSettingsScreenState::chips(const QList<std::pair<QString, Json>>& options, const QString& key,
                                           bool inPlace) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("chips:") + key);
    auto* wrap = new WrapLayout(DM::chipGap, box);
    wrap->setContentsMargins(0, 0, 0, 0);
    const Json current = value(key);
    for (const auto& [label, v] : options) {
        auto* chip = new OptionChip(label, current == v, {});
        // The tab number is captured when the chip is made, because building_ moves on as the
        // other tabs are built.
        chip->setOnTap([this, key, v = v, tab = building_, inPlace, box, chip] {
            setValue(key, v);
            if (!inPlace) {
                // The rebuild waits for the event loop, so the chip is not replaced while its own
                // tap is still being handled.
                QTimer::singleShot(0, this, [this, tab] { rebuildTab(tab); });
                return;
            }
            for (OptionChip* c : box->findChildren<OptionChip*>(Qt::FindDirectChildrenOnly)) c->setSelected(c == chip);
        });
        if (inPlace) chip->setSelectionFade(DM::chipFadeMs);
        wrap->addWidget(chip);
    }
    return box;
}

QWidget* InvoiceSettingsScreenState::helpText(const QString& key) {
    return new AppText(tx(key), AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 0);
}

QWidget* InvoiceSettingsScreenState::infoBox(const QString& key) {
    auto* card = new CardFrame(Palette::surface, Palette::info, DM::rowRadius);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(DM::rowPadding, DM::rowPadding, DM::rowPadding, DM::rowPadding);
    h->setSpacing(Spacing::sm);
    h->addWidget(new IconView(QStringLiteral("info"), IconSize::md, Palette::info), 0, Qt::AlignTop);
    h->addWidget(new AppText(tx(key), AppTextStyles::bodySmall(), 0), 1);
    return card;
}

QWidget* InvoiceSettingsScreenState::tabPage(QList<QWidget*> children, int index) {
    auto* save = new AppButton(
        tx("common.save"), [this] { detach(saveSettings(), this, QStringLiteral("InvoiceSettings")); },
        ButtonVariant::primary, ButtonSize::large);
    save->setFullWidth(true);
    // A page rebuilt during a save gets a button that is already busy, like those on the other
    // tabs.
    save->setLoading(saving_);
    // The tour's last step looks for its target under the name invoiceSettingsSave, so only the
    // button of tab 6 carries it. With the same name on each page the tour could find a button on
    // a hidden one.
    save->setObjectName(index == 6 ? QStringLiteral("invoiceSettingsSave") : QStringLiteral("saveButton"));
    saveButtons_.insert(index, save);
    QList<QWidget*> column;
    for (int i = 0; i < children.size(); ++i) {
        // The gap is added in front of each child but the first, and null children are passed over
        // before that, so a left-out section leaves no double gap.
        if (!children[i]) continue;
        if (!column.isEmpty()) {
            auto* gap = new QWidget;
            gap->setFixedHeight(DM::sectionGap);
            column << gap;
        }
        column << children[i];
    }
    auto* before = new QWidget;
    before->setFixedHeight(DM::saveGap);
    auto* after = new QWidget;
    after->setFixedHeight(DM::saveGap);
    column << before << save << after;
    CenteredScrollBodyOptions o;
    o.padding = QMargins(DM::pagePadding, DM::pagePadding, DM::pagePadding, DM::pagePadding);
    o.maxWidth = DM::pageMaxWidth;
    auto* page = new CenteredScrollBody(column, o);
    page->setObjectName(QStringLiteral("invoiceSettingsPage%1").arg(index));
    while (pages_.size() <= index) pages_ << nullptr;
    pages_[index] = page;
    return page;
}

// ---- form values ----

void InvoiceSettingsScreenState::setText(const QString& key, const QString& t) {
    // The form is written even when the key has no field at the moment, for instance on a tab that
    // now hides it; the text then appears when the field is built again.
    form_.texts[key] = t;
    if (FormTextField* f = field(key); f && f->text() != t) f->setText(t);
    if (feedsPreview(key)) updatePreviews();
}

// An edit wins over the loaded record, and a key known to neither gives null. Callers therefore
// test the type before reading a value as boolean or text.
Json InvoiceSettingsScreenState::value(const QString& key) const {
    const std::string k = key.toStdString();
    if (form_.values.contains(k)) return form_.values[k];
    const Json stored = loaded_.toJson();
    return stored.contains(k) ? stored[k] : Json(nullptr);
}

void InvoiceSettingsScreenState::setValue(const QString& key, Json v) {
    form_.values[key.toStdString()] = std::move(v);
    // These choices change a number or money preview without passing through a text field, so
    // feedsPreview never sees them. A new choice that affects a preview has to be added here.
    if (key.endsWith(QLatin1String("_number_format")) || key.endsWith(QLatin1String("_position")) ||
        key == u"decimal_places")
        updatePreviews();
}

FormTextField* InvoiceSettingsScreenState::field(const QString& key) const {
    const auto it = fields_.constFind(key);
    // Null both for an unknown key and for a field whose widget has been destroyed.
    return it == fields_.constEnd() ? nullptr : it->data();
}

bool InvoiceSettingsScreenState::receiptsOn() const { return deps_.receiptsEnabled(); }

void InvoiceSettingsScreenState::toast(void (*show)(QWidget*, const QString&), const QString& key) {
    show(this, tx(key));
}

docsettings::MoneyPreview InvoiceSettingsScreenState::moneyPreview() const {
    const QString stored = loaded_.taxLabel;
    // A tax label of the company's own is used as it stands. Only a blank one is replaced by the
    // word for tax from resolver_, once that exists.
    QString caption = stored;
    if (resolver_ && stored.trimmed().isEmpty()) caption = resolver_->text(QStringLiteral("tax"));
    const SettingsService& s = SettingsService::instance();
    return docsettings::moneyPreview(loaded_, form_, s.currencyCode(), s.currencySymbol(), caption);
}

// Can be called at any time: labels not built yet or already destroyed are passed over.
void InvoiceSettingsScreenState::updatePreviews() {
    const QDate today = deps_.today();
    for (auto it = previews_.begin(); it != previews_.end(); ++it)
        if (it.value()) it.value()->setText(seriesPreview(loaded_, form_, it.key(), today));
    // The four labels are filled by position, so the tab that creates them has to add them as
    // service, tax caption, tax and total. With any other count the money preview is left alone.
    if (moneyTexts_.size() == 4) {
        const docsettings::MoneyPreview m = moneyPreview();
        const QStringList texts{m.service, m.taxCaption, m.tax, m.total};
        for (int i = 0; i < 4; ++i)
            if (moneyTexts_[i]) moneyTexts_[i]->setText(texts[i]);
    }
}

// ---- saving ----

QCoro::Task<std::optional<QString>> InvoiceSettingsScreenState::validateNextNumber(QString kind, QString format,
                                                                                   qint64 next, QString prefix,
                                                                                   QString suffix) {
    try {
        // Looks only at the numbers held locally. If they cannot be read, the catch below logs it
        // and the number is accepted, so a failed read does not block saving.
        const QStringList numbers = co_await deps_.invoices->usedNumbersLocally(kind);
        const QDate today = deps_.today();
        // The counter restarts with each period, so only numbers of the current one count. With
        // prefix "INV-" in August 2026, yearly gives "INV-2026-", monthly gives "INV-202608-", and
        // any other format compares under the bare prefix.
        QString period = prefix;
        if (format == u"yearly")
            period = prefix + QString::number(today.year()) + u'-';
        else if (format == u"monthly")
            period = prefix + today.toString(QStringLiteral("yyyyMM")) + u'-';
        // Counted as the series counts when it numbers: digits of the suffix are not the counter.
        if (numbering::highestUsedNumber(numbers, period, suffix) >= next) co_return tx("invoices.next_number_too_low");
    } catch (...) {
        debugLog(QStringLiteral("[InvoiceSettings] numbers not read: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<void> InvoiceSettingsScreenState::saveSettings() {
    if (saving_ || loading_) co_return;
    QPointer<InvoiceSettingsScreenState> self(this);
    // The fields of the shown tab show their own messages.
    bool valid = true;
    // The loop does not stop at the first refusal, so each refused field of the shown tab shows
    // its message at once. Fields of other tabs are not validated here; what must hold for them is
    // checked below.
    for (const QPointer<FormTextField>& f : fields_)
        if (f && f->options().validator && f->property("tab").toInt() == currentTab() && f->validate()) valid = false;
    if (!valid) co_return;
    // The name may be missing while another tab is shown, so the screen moves to the company tab
    // before it gives the message.
    if (text(QStringLiteral("company_name")).trimmed().isEmpty()) {
        setCurrentTab(0);
        toast(showErrorToast, QStringLiteral("invoices.company_name_required"));
        co_return;
    }
    const auto numberingFailure = [this](const QString& message) {
        setCurrentTab(3);
        showErrorToast(this, message);
    };
    QHash<QString, qint64> next;
    // Checked from the form's texts, not the widgets, so a bad number is found whichever tab is
    // shown. The first refusal ends the save, in the order prefix, next number, padding.
    for (const QString& kind : {QStringLiteral("invoice"), QStringLiteral("credit_note")}) {
        std::optional<QString> refusal = validatePrefixField(text(prefixKey(kind)));
        if (!refusal) refusal = validateNextNumberField(text(nextNumberKey(kind)));
        if (!refusal) refusal = validatePaddingField(text(paddingKey(kind)));
        if (refusal) {
            numberingFailure(tx(*refusal));
            co_return;
        }
        // Reading the value without a test relies on validateNextNumberField having refused any
        // text that parseWholeNumber cannot read.
        next[kind] = *parseWholeNumber(text(nextNumberKey(kind)));
    }
    const auto format = [this](const QString& kind) { return formValueText(value(formatKey(kind))); };
    for (const QString& kind : {QStringLiteral("invoice"), QStringLiteral("credit_note")}) {
        const std::optional<QString> low =
            co_await validateNextNumber(kind, format(kind), next[kind], text(prefixKey(kind)), text(suffixKey(kind)));
        // The screen can be closed during each of these waits, so its members are not touched
        // again before this test.
        if (!self) co_return;
        if (low) {
            numberingFailure(*low);
            co_return;
        }
    }
    // Receipt series are checked only while receipts are on, and more mildly: an unreadable next
    // number counts as 1 instead of being refused for its form.
    if (receiptsOn()) {
        const qint64 receiptNext = parseWholeNumber(text(nextNumberKey("receipt"))).value_or(1);
        std::optional<QString> low =
            co_await validateNextNumber(QStringLiteral("receipt"), format("receipt"), receiptNext,
                                        text(prefixKey("receipt")), text(suffixKey("receipt")));
        if (!self) co_return;
        const Json cash = value(QStringLiteral("receipt_cash_separate_series"));
        // The cash series counts separately only when its switch is on, and it is not checked once
        // the receipt series has been refused.
        if (!low && cash.is_boolean() && cash.get<bool>()) {
            const qint64 cashNext = parseWholeNumber(text(nextNumberKey("receipt_cash"))).value_or(1);
            QString cashPrefix = text(prefixKey("receipt_cash"));
            // A blank cash prefix is checked as "POS-", the same prefix the number preview uses,
            // so the check looks at the numbers the series will really give.
            if (cashPrefix.trimmed().isEmpty()) cashPrefix = QStringLiteral("POS-");
            // Cash receipts are stored among the receipts, hence the kind "receipt", and the
            // prefix keeps the two series apart. The format is fixed to sequential, so no year or
            // month is added.
            low = co_await validateNextNumber(QStringLiteral("receipt"), QStringLiteral("sequential"), cashNext,
                                              cashPrefix, text(suffixKey("receipt_cash")));
            if (!self) co_return;
        }
        if (low) {
            numberingFailure(*low);
            co_return;
        }
    }
    saving_ = true;
    // Each tab has its own save button, so all of them turn busy, not only the one tapped.
    for (const QPointer<QWidget>& b : saveButtons_)
        if (auto* button = qobject_cast<AppButton*>(b.data())) button->setLoading(true);
    SettingsService& settings = SettingsService::instance();
    // Built before the wait, so edits made while the record is being stored are not part of it.
    // They stay in form_ for the next save.
    const InvoiceSettings record =
        settingsFromForm(loaded_, form_, next[QStringLiteral("credit_note")], next[QStringLiteral("invoice")],
                         settings.currencyCode(), settings.currencySymbol());
    try {
        co_await settings.saveInvoiceSettings(record);
        // Closing the screen during the wait only skips the message and the signal; the store call
        // has already been made.
        if (self) {
            // Replaced only after the store succeeded. After a failure loaded_ still holds the
            // earlier record and form_ the edits, so the user can save again.
            loaded_ = record;
            toast(showSuccessToast, QStringLiteral("invoices.settings_saved"));
            emit saved();
        }
    } catch (...) {
        debugLog(QStringLiteral("Save invoice settings error: ") + errorText(std::current_exception()));
        if (self) toast(showErrorToast, QStringLiteral("common.error"));
    }
    if (!self) co_return;
    // Reached after success and failure alike, because the catch above does not rethrow; otherwise
    // a failed save would leave the buttons busy.
    saving_ = false;
    for (const QPointer<QWidget>& b : saveButtons_)
        if (auto* button = qobject_cast<AppButton*>(b.data())) button->setLoading(false);
}

QCoro::Task<void> InvoiceSettingsScreenState::refreshNextNumbers() {
    QCoro::Task<void> run = refresher_->refresh(QPointer<QObject>(this));
    co_await std::move(run);
}

// ---- samples ----

PdfPreviewScreen* sampleDocumentPreview(QByteArray pdf, const Json& document) {
    // Only a document with a receipt width gets a page of that width and the receipt resolution;
    // any other uses the preview's normal page.
    const std::optional<int> width = receiptPreviewWidth(document);
    if (!width) return PdfPreviewScreen::sample(std::move(pdf));
    return PdfPreviewScreen::sample(std::move(pdf), double(*width), receiptPreviewDpi);
}

InvoiceSettings InvoiceSettingsScreenState::sampleSettings() const {
    const SettingsService& s = SettingsService::instance();
    // An untouched suggestion keeps the stored next number, as a save would.
    return settingsFromForm(loaded_, form_, parseWholeNumber(text(nextNumberKey("credit_note"))).value_or(1),
                            parseWholeNumber(text(nextNumberKey("invoice"))).value_or(1), s.currencyCode(),
                            s.currencySymbol());
}

QCoro::Task<void> InvoiceSettingsScreenState::openSampleDocument(QString kind) {
    QPointer<InvoiceSettingsScreenState> self(this);
    try {
        // Takes the form as it stands, so the sample shows edits that have not been saved.
        const InvoiceSettings settings = sampleSettings();
        const Json doc = buildSampleDocument(kind, settings, SettingsService::instance().invoiceLanguage());
        const QByteArray pdf = co_await InvoicePdf::buildDocument(doc, settings);
        if (!self) co_return;
        const bool receipt = doc.value("document_type", std::string()) == "receipt";
        if (receipt) {
            // A receipt goes to the printer first. No outcome leads straight to the preview; the
            // outcome ulasilamadi is reported and then followed by the preview; any other outcome
            // is reported and ends here.
            const std::optional<PrintOutcome> outcome = co_await PrinterService::instance().printReceipt(pdf);
            if (!self) co_return;
            if (outcome) {
                showPrintOutcome(this, *outcome);
                if (*outcome != PrintOutcome::ulasilamadi) co_return;
            }
        }
        if (deps_.showSample) {
            co_await deps_.showSample(this, pdf, receipt);
        } else if (AppRouter* router = rootNavigatorKey().router) {
            // The route's builder holds its own copies of the PDF and the document, so it does not
            // depend on this screen while the preview is open.
            co_await router->pushRoute(
                appPageRoute([pdf, doc](AppRouter&) { return sampleDocumentPreview(pdf, doc); }));
        }
    } catch (...) {
        debugLog(QStringLiteral("[InvoiceSettings] örnek belge üretilemedi: ") + errorText(std::current_exception()));
        if (self) toast(showErrorToast, QStringLiteral("common.error"));
    }
}

// ---- anchors and tour ----

bool InvoiceSettingsScreenState::focusField(const QString& anchor) {
    // A rebuilt tab leaves entries behind for fields it no longer shows. Only those whose widget
    // still exists are offered to the search.
    QHash<QString, QWidget*> fields, sections;
    for (auto it = fieldAnchors_.constBegin(); it != fieldAnchors_.constEnd(); ++it)
        if (it.value()) fields.insert(it.key(), it.value());
    for (auto it = sectionAnchors_.constBegin(); it != sectionAnchors_.constEnd(); ++it)
        if (it.value()) sections.insert(it.key(), it.value());
    const std::optional<QWidget*> target =
        findAnchorTarget<QWidget*>(anchor, fields, sections, [](const QString& k) { return translate(k); });
    if (!target) return false;
    QScrollArea* scroll = nullptr;
    // Climbs from the target to the page that holds it. The test against pages_ passes over a
    // scroll area nested inside a page, and the page's position there is also its tab index.
    for (QWidget* w = *target; w; w = w->parentWidget())
        if ((scroll = qobject_cast<QScrollArea*>(w)) && pages_.contains(scroll)) break;
    if (!scroll) return false;
    setCurrentTab(int(pages_.indexOf(scroll)));
    // The page may just have been shown for the first time. Handling the waiting layout requests
    // now gives the target its real position and the scroll bar its real range before both are
    // read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = scroll->verticalScrollBar();
    const int top = (*target)->mapTo(scroll->widget(), QPoint(0, 0)).y();
    // Places the target a fixed share of the viewport below its top edge. With a share of 0.25, a
    // viewport of 600 and the target at 900, the bar goes to 900 - 150 = 750. Targets near either
    // end are held to the bar's range.
    const int wanted =
        std::clamp(int(top - scroll->viewport()->height() * DM::anchorAlignment), bar->minimum(), bar->maximum());
    auto* anim = new QVariantAnimation(scroll);
    anim->setDuration(DM::anchorScrollMs);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The usual ease-in-out curve: slow at both ends, faster in the middle.
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    anim->setEasingCurve(curve);
    anim->setStartValue(bar->value());
    anim->setEndValue(wanted);
    connect(anim, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    return true;
}

// The gate calls this once the acknowledgement is stored. The tour start was put off while the
// notice was unanswered, so it is tried again here.
void InvoiceSettingsScreenState::onActivated() {
    noticeAcknowledged_ = true;
    tabBar_->setEnabled(true);
    maybeStartTour();
}

void InvoiceSettingsScreenState::maybeStartTour() {
    // Called from load()'s timer and from onActivated, so the flag keeps a second call from
    // starting the tour twice.
    if (tourStarted_ || loading_) return;
    // Returns before tourStarted_ is set, which leaves the start open for the call that follows
    // the acknowledgement.
    if (!noticeAcknowledged_ && !tourActive_) return;
    tourStarted_ = true;
    // Asks again instead of using tourActive_, which holds the answer from loading time; the tour
    // may have ended or begun since.
    if (!deps_.tourActive()) return;
    struct Row {
        const char* key;
        int tab;
    };
    // Each row is one step and the tab to show for it. Its key also forms the text keys, so "tax"
    // reads onboarding.invoice.tax_title and onboarding.invoice.tax_body.
    const Row rows[] = {{"tabs", 0},   {"company", 0}, {"tax", 1},        {"payment", 2}, {"numbering", 3},
                        {"labels", 4}, {"units", 5},   {"appearance", 6}, {"save", 6}};
    QList<TourStep> steps;
    for (const Row& r : rows) {
        TourStep s;
        s.key = QString::fromLatin1(r.key);
        const QString name = QStringLiteral("onboarding.invoice.") + s.key;
        s.titleKey = name + QStringLiteral("_title");
        s.bodyKey = name + QStringLiteral("_body");
        s.tabIndex = r.tab;
        if (s.key == u"tabs")
            s.target = QStringLiteral("invoiceSettingsTabBar");
        else if (s.key == u"save") {
            s.target = QStringLiteral("invoiceSettingsSave");
            s.side = TourSide::Top;
        } else
            s.target = QStringLiteral("invoiceSettingsTab%1").arg(r.tab);
        steps << s;
    }
    QPointer<InvoiceSettingsScreenState> self(this);
    const auto showTab = [self](int tab) {
        if (self) self->setCurrentTab(tab);
    };
    // If the screen has gone by the time the tour ends, there is nothing left to close.
    const auto ended = [self, close = deps_.close] {
        if (!self) return;
        if (close) close();
    };
    if (deps_.runTour) {
        // A runner passed in by the caller replaces the built-in tour completely, including the
        // hooks and the delay below.
        deps_.runTour(this, steps, showTab, ended);
        return;
    }
    ScreenTourHooks hooks = addScreenTourHooks(window() ? static_cast<QWidget*>(this) : this, kTourId, ended);
    hooks.onShowTab = [self](int tab, std::function<void()> done) {
        if (self) self->setCurrentTab(tab);
        // The new page needs a moment before its widgets can be pointed at. The timer is not bound
        // to the screen, so done runs even if the screen has gone and the tour is not left
        // waiting.
        QTimer::singleShot(DM::tourTabSettleMs, [done = std::move(done)] { done(); });
    };
    runScreenTour(this, kTourId, steps, true, hooks);
}

// ---- screen ----

InvoiceSettingsScreen::InvoiceSettingsScreen(int initialTab, std::optional<QString> anchor, InvoiceSettingsDeps deps,
                                             QWidget* parent)
    : AppScaffold(tx("invoices.invoice_settings"), new QWidget, parent) {
    setObjectName(QStringLiteral("invoiceSettingsPage"));
    // Has to be set before deps is moved into the state below. It closes this outer screen, which
    // the state itself does not know.
    if (!deps.close)
        deps.close = [self = QPointer<InvoiceSettingsScreen>(this)] {
            if (self) self->goBack();
        };
    // The tabs are already built when this returns, because the state loads inside its
    // constructor. Only then is the strip taken out of it.
    state_ = new InvoiceSettingsScreenState(initialTab, std::move(anchor), std::move(deps), body());
    auto* v = new QVBoxLayout(body());
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(state_);
    // The tab strip stays fixed under the header while a tab scrolls.
    setBottomBar(state_->takeTabBar());
}

}  // namespace qw
