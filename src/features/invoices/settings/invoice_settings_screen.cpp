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
#include "features/invoices/document_numbering.h"
#include "features/invoices/invoice_detail_rules.h"
#include "features/invoices/invoice_logo.h"
#include "features/invoices/invoice_repo.h"
#include "features/onboarding/tour_runner.h"
#include "features/onboarding/tour_service.h"
#include "features/spark/spark_field_registry.h"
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

const char* const kTabKeys[] = {"invoices.settings_company",   "invoices.settings_tax",    "invoices.settings_payment",
                                "invoices.settings_numbering", "invoices.settings_labels", "invoices.settings_units",
                                "invoices.settings_appearance"};

const QStringList& fontFamilies() {
    static const QStringList f{"Roboto",  "Open Sans", "Lato",   "Montserrat",
                               "Poppins", "Raleway",   "Nunito", "Noto Sans"};
    return f;
}

// Keys whose switch shows or hides fields of its tab.
bool togglesFields(const QString& key) {
    return key == u"show_signature_line" || key == u"show_reverse_charge" || key == u"show_exemption_reason" ||
           key == u"receipt_cash_separate_series";
}
// Texts the number and money previews read.
bool feedsPreview(const QString& key) {
    return key.contains(QLatin1String("prefix")) || key.contains(QLatin1String("suffix")) ||
           key.startsWith(QLatin1String("next_")) || key.endsWith(QLatin1String("_padding")) ||
           key.endsWith(QLatin1String("_separator"));
}

// A square of a colour: the row's swatch, or a preset that can be chosen. A preset's choice
// fades in and out: the white border and check, and a glow of its own colour around it.
class ColorSwatch : public QWidget {
public:
    ColorSwatch(QColor color, int side, int radius, bool selected, std::function<void()> onTap,
                QWidget* parent = nullptr)
        : QWidget(parent),
          color_(color),
          radius_(radius),
          selected_(selected),
          amount_(selected ? 1 : 0),
          onTap_(std::move(onTap)) {
        setFixedSize(side, side);
        setProperty("selection", amount_);
        if (!onTap_) return;
        setCursor(Qt::PointingHandCursor);
        glow_ = new QGraphicsDropShadowEffect(this);
        glow_->setBlurRadius(DM::swatchGlowBlur);
        glow_->setOffset(0, 0);
        setGraphicsEffect(glow_);
        fade_ = new QVariantAnimation(this);
        fade_->setDuration(Motion::reduced() ? 0 : DM::swatchFadeMs);
        connect(fade_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { applyAmount(v.toDouble()); });
        applyAmount(amount_);
    }
    bool selected() const { return selected_; }
    void setColor(QColor color) {
        color_ = color;
        applyAmount(amount_);
    }
    void setSelected(bool selected) {
        if (selected == selected_) return;
        selected_ = selected;
        if (!fade_) return applyAmount(selected ? 1 : 0);
        fade_->stop();
        fade_->setStartValue(amount_);
        fade_->setEndValue(selected ? 1.0 : 0.0);
        fade_->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(lerpColor(Palette::border(), Palette::onAccent(), amount_), DM::swatchBorder));
        p.setBrush(color_);
        p.drawRoundedRect(r, radius_, radius_);
        if (amount_ > 0) {
            p.setPen(QPen(withAlpha(Palette::onAccent(), amount_), DM::swatchBorder));
            const QPointF c = r.center();
            const double u = r.width() / 6;
            p.drawPolyline(
                QPolygonF{{c.x() - 1.5 * u, c.y()}, {c.x() - 0.4 * u, c.y() + u}, {c.x() + 1.6 * u, c.y() - u}});
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (onTap_ && e->button() == Qt::LeftButton) onTap_();
    }

private:
    void applyAmount(double amount) {
        amount_ = amount;
        setProperty("selection", amount);
        if (glow_) glow_->setColor(withAlpha(color_, DM::swatchGlowAlpha * amount));
        update();
    }

    QColor color_;
    int radius_;
    bool selected_;
    double amount_;
    std::function<void()> onTap_;
    QGraphicsDropShadowEffect* glow_ = nullptr;
    QVariantAnimation* fade_ = nullptr;
};

// The tab strip: the chosen label bold in the accent over the indicator.
class SettingsTabBar : public QWidget {
public:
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
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Palette::surface());
        p.fillRect(QRect(0, height() - Layout::hairline, width(), Layout::hairline), Palette::border());
        const int i = tabs_->index();
        if (i >= 0 && i < buttons_.size()) {
            const QRect t = buttons_[i]->geometry();
            p.fillRect(QRect(t.left(), height() - DM::tabIndicator, t.width(), DM::tabIndicator), Palette::primary());
        }
    }

private:
    TabController* tabs_;
    QList<AppText*> labels_;
    QList<QWidget*> buttons_;
};

// The document languages by their own names; the code itself for one not listed.
QString languageDisplayName(const QString& code) {
    static const QHash<QString, QString> names = [] {
        const QStringList n = {"English",    "Türkçe",      "العربية",   "Български",      "Čeština",  "Dansk",
                               "Deutsch",    "Ελληνικά",    "Español",   "Eesti",          "Suomi",    "Français",
                               "Hrvatski",   "Magyar",      "Italiano",  "Lietuvių",       "Latviešu", "Nederlands",
                               "Norsk",      "Polski",      "Português", "Português (BR)", "Română",   "Русский",
                               "Slovenčina", "Slovenščina", "Svenska",   "日本語"};
        QHash<QString, QString> out;
        const QStringList& codes = supportedLanguageCodes();
        for (int i = 0; i < codes.size() && i < n.size(); ++i) out.insert(codes[i], n[i]);
        return out;
    }();
    return names.value(code, code);
}

// The logo in its box once loaded; the placeholder stays while it loads or when it cannot be shown.
QCoro::Task<void> showLogoImage(QPointer<QLabel> image, QPointer<QWidget> placeholder, QString url) {
    const std::optional<QImage> img = co_await loadDocumentLogo(url);
    if (!image || !img) co_return;
    image->setPixmap(
        QPixmap::fromImage(img->scaled(DM::logoBox, DM::logoBox, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    image->show();
    if (placeholder) placeholder->hide();
}

QString fromJsonText(const Json& v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString(); }

}  // namespace

// ---- frame ----

InvoiceSettingsScreenState::InvoiceSettingsScreenState(int initialTab, std::optional<QString> anchor,
                                                       InvoiceSettingsDeps deps, QWidget* parent)
    : QWidget(parent),
      deps_(std::move(deps)),
      initialTab_(documentSettingsTab(initialTab)),
      anchor_(std::move(anchor)) {
    setObjectName(QStringLiteral("invoiceSettingsScreen"));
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
    barScroll->setFixedHeight(bar->sizeHint().height());
    tabBar_ = barScroll;
    column->addWidget(barScroll);
    auto* spinner = new SpinnerView(DM::spinner, Layout::focusRingWidth);
    spinner->setObjectName(QStringLiteral("invoiceSettingsLoading"));
    column->addWidget(spinner, 1, Qt::AlignCenter);

    connect(tabs_, &TabController::indexChanged, this, [this](int i) {
        if (stack_) stack_->setCurrentIndex(i);
    });

    refresher_ = std::make_unique<NextNumberRefresher>(
        NextNumberInputs{[this](const QString& series) { return QString::number(loaded_.numberSeries(series).next); },
                         [repo = deps_.invoices, next = deps_.nextNumber](NumberSeries series) -> QCoro::Task<QString> {
                             std::optional<QString> named;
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
                             form_.loadedNextNumberText[key] = shown;
                             setText(key, shown);
                         }});

    try {
        watch_ = deps_.invoices->database().watchTables({QStringLiteral("invoices")}).release();
        watch_->setParent(this);
        connect(watch_, &TableWatch::changed, this, [this] {
            if (!loading_) detach(refreshNextNumbers(), this, QStringLiteral("InvoiceSettings"));
        });
        watch_->listen();
    } catch (...) {
        debugLog(QStringLiteral("[InvoiceSettings] no table watch: ") + errorText(std::current_exception()));
    }
    detach(load(), this, QStringLiteral("InvoiceSettings"));
}

InvoiceSettingsScreenState::~InvoiceSettingsScreenState() {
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
    loadScreenDocumentStrings(settings.invoiceLanguage());
    loading_ = false;
    buildTabs();
    emit loaded();
    // The next free numbers follow when they are read; the tour and the anchor do not wait for them.
    detach(refreshNextNumbers(), this, QStringLiteral("InvoiceSettings"));
    QTimer::singleShot(0, this, [this] { maybeStartTour(); });
    if (anchor_ && !anchor_->isEmpty())
        QTimer::singleShot(DM::anchorDelayMs, this, [this] {
            if (anchor_) focusField(*anchor_);
        });
    co_return;
}

QWidget* InvoiceSettingsScreenState::takeTabBar() {
    layout()->removeWidget(tabBar_);
    return tabBar_;
}

void InvoiceSettingsScreenState::buildTabs() {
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
    tabBar_->setEnabled(noticeAcknowledged_ || tourActive_);
    updatePreviews();
}

QWidget* InvoiceSettingsScreenState::buildTab(int index) {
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

void InvoiceSettingsScreenState::rebuildTab(int index) {
    if (!stack_) return;
    QScrollArea* old = pages_.value(index);
    const int scrolled = old ? old->verticalScrollBar()->value() : 0;
    for (auto it = fields_.begin(); it != fields_.end();)
        it = (!*it || (*it)->property("tab").toInt() == index) ? fields_.erase(it) : std::next(it);
    QWidget* page = buildTab(index);
    stack_->insertWidget(index, page);
    if (old) {
        stack_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    stack_->setCurrentIndex(tabs_->index());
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
    for (QWidget* c : children)
        if (c) v->addWidget(c);
    auto* card = new DetailSectionCard(title, icon, {body});
    card->setObjectName(QStringLiteral("section:") + titleKey);
    sectionAnchors_.insert(title, card);
    SparkFieldRegistry::instance().flushSection(title, QStringLiteral("invoice:%1:").arg(building_) + title);
    return card;
}

void InvoiceSettingsScreenState::collectFieldLabel(const QString& label) {
    SparkFieldRegistry::instance().addPendingLabel(label);
}

void InvoiceSettingsScreenState::registerField(const QString& labelKey, const QString& section, QWidget* element) {
    const QString label = tx(labelKey);
    collectFieldLabel(label);
    const QString anchor = section.isEmpty() ? label : section + u'#' + label;
    fieldAnchors_.insert(anchor, element);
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
        o.validator = [check = options.validator](const QString& t) -> std::optional<QString> {
            const std::optional<QString> k = check(t);
            if (!k) return std::nullopt;
            return tx(*k);
        };
    }
    auto* f = new FormTextField(o);
    f->setObjectName(QStringLiteral("field:") + key);
    f->setText(form_.texts.value(key));
    connect(f, &FormTextField::textChanged, this, [this, key](const QString& t) {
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
    if (!desc.isEmpty() && desc != descKey)
        texts->addWidget(new AppText(desc, AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 3));
    h->addLayout(texts, 1);
    const Json v = value(key);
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

QWidget* InvoiceSettingsScreenState::chips(const QList<std::pair<QString, Json>>& options, const QString& key,
                                           bool inPlace) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("chips:") + key);
    auto* wrap = new WrapLayout(DM::chipGap, box);
    wrap->setContentsMargins(0, 0, 0, 0);
    const Json current = value(key);
    for (const auto& [label, v] : options) {
        auto* chip = new OptionChip(label, current == v, {});
        chip->setOnTap([this, key, v = v, tab = building_, inPlace, box, chip] {
            setValue(key, v);
            if (!inPlace) {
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
    save->setLoading(saving_);
    save->setObjectName(index == 6 ? QStringLiteral("invoiceSettingsSave") : QStringLiteral("saveButton"));
    saveButtons_.insert(index, save);
    QList<QWidget*> column;
    for (int i = 0; i < children.size(); ++i) {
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

// ---- tabs ----

QList<QWidget*> InvoiceSettingsScreenState::companyTab() {
    QWidget* logo = section(QStringLiteral("image"), QStringLiteral("invoices.company_logo"), {logoCard()});
    FieldOptions required;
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
    const QString symbol = SettingsService::instance().currencySymbol();
    QWidget* currency =
        chips({{tx("invoices.before_amount") + QStringLiteral(" (") + symbol + QStringLiteral("100)"), Json("before")},
               {tx("invoices.after_amount") + QStringLiteral(" (100 ") + symbol + u')', Json("after")}},
              QStringLiteral("currency_position"));
    QWidget* percent = chips({{QStringLiteral("20%"), Json("after")},
                              {QStringLiteral("20") + QChar(0x00A0) + u'%', Json("after_space")},
                              {QStringLiteral("%20"), Json("before")}},
                             QStringLiteral("percent_position"));
    QWidget* places = chips({{QStringLiteral("0"), Json(0)},
                             {QStringLiteral("1"), Json(1)},
                             {QStringLiteral("2"), Json(2)},
                             {QStringLiteral("3"), Json(3)}},
                            QStringLiteral("decimal_places"));
    const auto caption = [](const char* key) { return new AppText(tx(key), AppTextStyles::labelLarge(), 1); };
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
    moneyTexts_.clear();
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
    QList<std::pair<QString, Json>> options;
    for (const int d : {7, 14, 30, 45, 60, 90})
        options.append({QString::number(d) + u' ' + tx("invoices.days"), Json(d)});
    QWidget* c = chips(options, QStringLiteral("default_payment_term_days"));
    c->setObjectName(QStringLiteral("paymentTerms"));
    return c;
}

QWidget* InvoiceSettingsScreenState::formatChoice(const QString& kind) {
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
    previews_.insert(kind, number);
    h->addWidget(number);
    return card;
}

QList<QWidget*> InvoiceSettingsScreenState::numberingTab() {
    const auto prefixCheck = [](const QString& t) { return validatePrefixField(t); };
    const auto nextCheck = [](const QString& t) { return validateNextNumberField(t); };
    const auto padCheck = [](const QString& t) { return validatePaddingField(t); };
    const auto series = [&](const QString& kind, const char* sectionKey) {
        const QString sec = QString::fromLatin1(sectionKey);
        FieldOptions prefix, suffix, next, pad;
        prefix.section = suffix.section = next.section = pad.section = sec;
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
    if (receiptsOn()) {
        QList<QWidget*> rows = series(QStringLiteral("receipt"), "invoices.receipt_numbering");
        rows << switchRow("invoices.receipt_cash_series", "invoices.receipt_cash_series_desc",
                          "receipt_cash_separate_series", QStringLiteral("invoices.receipt_numbering"));
        const Json on = value(QStringLiteral("receipt_cash_separate_series"));
        if (on.is_boolean() && on.get<bool>()) {
            FieldOptions cash, cashNext;
            cash.section = cashNext.section = QStringLiteral("invoices.receipt_cash_series");
            cash.validator = prefixCheck;
            cashNext.validator = nextCheck;
            cashNext.keyboard = FieldKeyboard::number;
            FieldOptions cashSuffix;
            cashSuffix.section = cash.section;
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
    struct Caption {
        const char* label;
        const char* docKey;
        const char* key;
        const char* section = nullptr;
        const char* help = nullptr;
    };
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
    const auto methods = [&] {
        return fields({{"invoices.lbl_payment_method", "payment_method", "label_payment_method"},
                       {"invoices.lbl_payment_cash", "payment_cash", "label_payment_cash"},
                       {"invoices.lbl_payment_card", "payment_card", "label_payment_card"},
                       {"invoices.lbl_payment_transfer", "payment_transfer", "label_payment_transfer"}});
    };
    if (receiptsOn()) {
        FieldOptions threshold;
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
    const QString app = SettingsService::instance().appLanguage().value_or(QString()).trimmed();
    return app.isEmpty() ? QStringLiteral("en") : app;
}

}  // namespace

QWidget* InvoiceSettingsScreenState::languageField() {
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
    const QString appLanguage = followedAppLanguage();
    const QString current = loaded_.invoiceLanguage.trimmed();
    const QString followLabel = translate(QStringLiteral("invoices.doc_language_follow_app"),
                                          {{QStringLiteral("language"), languageDisplayName(appLanguage)}});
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
                const bool on = code == current;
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
                auto* tap = new TappableSurface(row, [&sheet, code] { sheet.close(code); });
                tap->setObjectName(QStringLiteral("language:") + (code.isEmpty() ? QStringLiteral("follow") : code));
                iv->addWidget(tap);
            }
            scroll->setWidget(inner);
            v->addWidget(scroll, 1);
            return list;
        },
        this);
    if (!self || !picked) co_return;
    loaded_.invoiceLanguage = *picked;
    loadScreenDocumentStrings(picked->isEmpty() ? appLanguage : *picked);
    for (int i = 0; i < kTabCount; ++i) rebuildTab(i);
}

void InvoiceSettingsScreenState::loadScreenDocumentStrings(const QString& language) {
    resolver_.emplace(loaded_, loadDocumentStrings(language));
}

QString InvoiceSettingsScreenState::documentText(const QString& key) const {
    if (!resolver_) return {};
    return resolver_->text(key);
}

QList<QWidget*> InvoiceSettingsScreenState::unitsTab() {
    FieldOptions service;
    service.docHintKey = QStringLiteral("service");
    QWidget* serviceSection = section(QStringLiteral("handyman"), QStringLiteral("invoices.service_label"),
                                      {textField("invoices.service_label", "service_label", "local_offer", service)});
    QList<QWidget*> rows;
    for (const UnitConfig& u : units()) rows << unitRow(u);
    rows << infoBox("invoices.units_info");
    return {serviceSection, section(QStringLiteral("list"), QStringLiteral("invoices.units"), rows)};
}

std::vector<UnitConfig> InvoiceSettingsScreenState::units() const {
    std::vector<UnitConfig> out;
    const Json list = value(QStringLiteral("unit_configs"));
    if (list.is_array())
        for (const Json& u : list) out.push_back(UnitConfig::fromJson(u));
    return out;
}

void InvoiceSettingsScreenState::setUnits(const std::vector<UnitConfig>& list) {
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
    const QString name = resolver_ ? resolver_->unitLabel(unit.id, unit) : unitDisplayName(unit);
    auto* nameText = new AppText(name, AppTextStyles::bodyMediumStrong(), 1);
    nameText->setObjectName(QStringLiteral("unitName"));
    texts->addWidget(nameText);
    texts->addWidget(new AppText(unit.id, AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 1));
    h->addLayout(texts, 1);
    auto* edit = new IconButtonBox(
        QStringLiteral("edit"), IconSize::md, Palette::primary, Palette::raised, Radius::sm, Spacing::xs,
        [this, unit] { detach(editUnitLabel(unit), this, QStringLiteral("InvoiceSettings")); });
    edit->setObjectName(QStringLiteral("unitEdit"));
    h->addWidget(edit);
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
    if (isBuiltInUnit(unit.id))
        hint = resolver_ ? resolver_->text(QStringLiteral("unit_") + unit.id) : unit.id;
    else
        hint = unit.name.isEmpty() ? unit.id : unit.name;
    auto typed = co_await deps_.askText(this, tx("invoices.unit_label"), QString(), tx("invoices.unit_label"), hint,
                                        unit.label, QStringLiteral("ID: ") + unit.id);
    if (!self || !typed) co_return;
    setUnits(renameUnit(units(), unit.id, *typed));
}

QCoro::Task<void> InvoiceSettingsScreenState::deleteUnit(UnitConfig unit) {
    QPointer<InvoiceSettingsScreenState> self(this);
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
    setUnits(removeUnit(units(), unit.id));
}

QList<QWidget*> InvoiceSettingsScreenState::appearanceTab() {
    QList<QWidget*> out;
    QList<QWidget*> samples;
    const bool receipts = receiptsOn();
    for (const QString& kind : sampleKinds()) {
        if (!receipts && kind.startsWith(QLatin1String("receipt"))) continue;
        auto* item = sampleDocumentMenuItem(
            kind.startsWith(QLatin1String("receipt")) ? QStringLiteral("receipt") : QStringLiteral("insert_drive_file"),
            tx(QStringLiteral("invoices.sample_") + kind), kind,
            [this](const QString& k) { detach(openSampleDocument(k), this, QStringLiteral("InvoiceSettings")); });
        item->setObjectName(QStringLiteral("sample:") + kind);
        samples << item;
    }
    out << section(QStringLiteral("visibility"), QStringLiteral("invoices.samples"), samples);
    QList<PrinterRole> roles{PrinterRole::belge};
    if (receipts) roles << PrinterRole::fis;
    roles << PrinterRole::etiket;
    out << section(QStringLiteral("print"), QStringLiteral("printing.printers"), {new PrintersSection(roles)});
    out << section(
        QStringLiteral("palette"), QStringLiteral("invoices.colors"),
        {colorRow("invoices.primary_color", "primary_color"), colorRow("invoices.secondary_color", "secondary_color")});
    if (SettingsService::instance().invoiceLanguage() != u"ja")
        out << section(QStringLiteral("edit_note"), QStringLiteral("invoices.font_family"), {fontFamilyChips()});
    const auto on = [this](const char* key) {
        const Json v = value(QString::fromLatin1(key));
        return v.is_boolean() && v.get<bool>();
    };
    QList<QWidget*> options{
        switchRow("invoices.show_logo", "invoices.show_logo_desc", "show_logo"),
        switchRow("invoices.show_vehicle", "invoices.show_vehicle_desc", "show_vehicle"),
        switchRow("invoices.show_property", "invoices.show_property_desc", "show_property"),
        switchRow("invoices.show_signature", "invoices.show_signature_desc", "show_signature_line")};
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
    const QString current = fromJsonText(value(key));
    auto* card = new CardFrame(Palette::surface, Palette::border, DM::rowRadius);
    card->setObjectName(QStringLiteral("color:") + key);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(DM::rowPadding, DM::rowPadding, DM::rowPadding, DM::rowPadding);
    v->setSpacing(DM::fieldGap);
    auto* top = new QHBoxLayout;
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
        const bool selected = preset.compare(current, Qt::CaseInsensitive) == 0;
        // The row changes in place, so the choice can fade from the old swatch to the new one.
        auto* s =
            new ColorSwatch(documentColor(preset), DM::presetSide, DM::swatchRadius, selected,
                            [this, key, preset, presets, shown, chipText] {
                                setValue(key, preset.toStdString());
                                shown->setColor(documentColor(preset));
                                chipText->setText(preset.toUpper());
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
    QPointer<InvoiceSettingsScreenState> self(this);
    auto typed = co_await deps_.askText(this, QString(), tx("invoices.hex_color"), QStringLiteral("Hex"),
                                        DocumentSettingsColors::hexExample, fromJsonText(value(key)), QString());
    if (!self || !typed) co_return;
    const std::optional<QString> accepted = acceptHexColor(*typed);
    if (!accepted) {
        toast(showErrorToast, QStringLiteral("invoices.invalid_hex_color"));
        co_return;
    }
    setValue(key, accepted->toStdString());
    rebuildTab(6);
}

QWidget* InvoiceSettingsScreenState::fontFamilyChips() {
    QList<std::pair<QString, Json>> options;
    for (const QString& f : fontFamilies()) options.append({f, Json(f.toStdString())});
    QWidget* box = chips(options, QStringLiteral("font_family"), true);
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
    const QString url = fromJsonText(value(QStringLiteral("logo_url")));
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
        image->hide();
        bv->addWidget(image);
        detach(showLogoImage(image, placeholder, url), image, QStringLiteral("InvoiceSettings"));
    }
    v->addWidget(box, 0, Qt::AlignHCenter);
    auto* info =
        new AppText(tx("invoices.logo_info"), AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 0);
    info->setAlignment(Qt::AlignHCenter);
    v->addWidget(info);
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
                    setValue(QStringLiteral("logo_url"), nullptr);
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
    auto choice = co_await showAppBottomSheetAs<QString>(
        [](BottomSheet& sheet) -> QWidget* {
            auto* body = new QWidget;
            body->setObjectName(QStringLiteral("logoSourceSheet"));
            auto* v = new QVBoxLayout(body);
            v->setContentsMargins(DM::pagePadding, DM::pagePadding, DM::pagePadding, DM::pagePadding);
            v->setSpacing(DM::fieldGap);
            v->addWidget(
                new AppText(tx("invoices.select_logo_source"), AppTextStyles::titleMedium().withWeight(700), 1));
            const auto option = [&sheet](const char* title, const char* subtitle, const char* icon,
                                         const ColorRole& tint, const char* value) {
                auto* row = new QWidget;
                auto* h = new QHBoxLayout(row);
                h->setContentsMargins(Spacing::sm, Spacing::sm, Spacing::sm, Spacing::sm);
                h->setSpacing(DM::fieldGap);
                h->addWidget(new IconButtonBox(QString::fromLatin1(icon), IconSize::xl, tint, Palette::raised,
                                               Radius::card, Spacing::sm, {}));
                auto* texts = new QVBoxLayout;
                texts->addWidget(new AppText(tx(title), AppTextStyles::bodyMediumStrong(), 1));
                texts->addWidget(
                    new AppText(tx(subtitle), AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 2));
                h->addLayout(texts, 1);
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
    if (*choice == u"gallery")
        co_await pickAndUploadLogo();
    else
        co_await enterLogoUrl();
}

QCoro::Task<void> InvoiceSettingsScreenState::pickAndUploadLogo() {
    QPointer<InvoiceSettingsScreenState> self(this);
    try {
        std::optional<std::pair<QString, QByteArray>> picked;
        if (deps_.pickImage) {
            picked = co_await deps_.pickImage();
        } else {
            const QList<PickedFile> files = co_await FilePicker::instance().pickImages(false, std::nullopt);
            if (!files.isEmpty()) picked = std::make_pair(files.first().name, files.first().bytes);
        }
        if (!picked || picked->second.isEmpty() || !self) co_return;
        uploading_ = true;
        rebuildTab(0);
        const std::optional<QString> user = deps_.userId();
        if (!user || user->isEmpty()) {
            uploading_ = false;
            rebuildTab(0);
            toast(showErrorToast, QStringLiteral("common.error"));
            co_return;
        }
        QCoro::Task<std::optional<QString>> upload =
            deps_.invoices->uploadCompanyLogo(*user, picked->second, logoExtension(picked->first));
        const std::optional<QString> url = co_await std::move(upload);
        if (!self) co_return;
        uploading_ = false;
        if (!url) {
            rebuildTab(0);
            toast(showErrorToast, QStringLiteral("common.error"));
        } else if (url->isEmpty()) {
            rebuildTab(0);
            toast(showErrorToast, QStringLiteral("sync.stuck_file_title"));
        } else {
            setValue(QStringLiteral("logo_url"), url->toStdString());
            rebuildTab(0);
            toast(showSuccessToast, QStringLiteral("invoices.upload_logo"));
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        debugLog(QStringLiteral("Logo upload error: ") + errorText(error));
        if (!self) co_return;
        uploading_ = false;
        rebuildTab(0);
        showErrorToast(this, refusedFileMessage(error).value_or(tx("common.error")));
    }
}

QCoro::Task<void> InvoiceSettingsScreenState::enterLogoUrl() {
    QPointer<InvoiceSettingsScreenState> self(this);
    const QString current = fromJsonText(value(QStringLiteral("logo_url"))).trimmed();
    auto typed = co_await deps_.askText(this, QString(), tx("invoices.enter_logo_url"), tx("invoices.url"),
                                        QStringLiteral("https://..."), isStorageLogoUrl(current) ? current : QString(),
                                        QString());
    if (!self || !typed) co_return;
    const std::optional<QString> accepted = acceptedLogoAddress(*typed);
    if (!accepted) {
        toast(showErrorToast, QStringLiteral("invoices.logo_url_invalid"));
        co_return;
    }
    setValue(QStringLiteral("logo_url"), accepted->isEmpty() ? Json(nullptr) : Json(accepted->toStdString()));
    rebuildTab(0);
}

// ---- form values ----

void InvoiceSettingsScreenState::setText(const QString& key, const QString& t) {
    form_.texts[key] = t;
    if (FormTextField* f = field(key); f && f->text() != t) f->setText(t);
    if (feedsPreview(key)) updatePreviews();
}

Json InvoiceSettingsScreenState::value(const QString& key) const {
    const std::string k = key.toStdString();
    if (form_.values.contains(k)) return form_.values[k];
    const Json stored = loaded_.toJson();
    return stored.contains(k) ? stored[k] : Json(nullptr);
}

void InvoiceSettingsScreenState::setValue(const QString& key, Json v) {
    form_.values[key.toStdString()] = std::move(v);
    if (key.endsWith(QLatin1String("_number_format")) || key.endsWith(QLatin1String("_position")) ||
        key == u"decimal_places")
        updatePreviews();
}

FormTextField* InvoiceSettingsScreenState::field(const QString& key) const {
    const auto it = fields_.constFind(key);
    return it == fields_.constEnd() ? nullptr : it->data();
}

bool InvoiceSettingsScreenState::receiptsOn() const { return deps_.receiptsEnabled(); }

void InvoiceSettingsScreenState::toast(void (*show)(QWidget*, const QString&), const QString& key) {
    show(this, tx(key));
}

docsettings::MoneyPreview InvoiceSettingsScreenState::moneyPreview() const {
    const QString stored = loaded_.taxLabel;
    QString caption = stored;
    if (resolver_ && stored.trimmed().isEmpty()) caption = resolver_->text(QStringLiteral("tax"));
    const SettingsService& s = SettingsService::instance();
    return docsettings::moneyPreview(loaded_, form_, s.currencyCode(), s.currencySymbol(), caption);
}

void InvoiceSettingsScreenState::updatePreviews() {
    const QDate today = deps_.today();
    for (auto it = previews_.begin(); it != previews_.end(); ++it)
        if (it.value()) it.value()->setText(seriesPreview(loaded_, form_, it.key(), today));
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
        const QStringList numbers = co_await deps_.invoices->usedNumbersLocally(kind);
        const QDate today = deps_.today();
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
    for (const QPointer<FormTextField>& f : fields_)
        if (f && f->options().validator && f->property("tab").toInt() == currentTab() && f->validate()) valid = false;
    if (!valid) co_return;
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
    for (const QString& kind : {QStringLiteral("invoice"), QStringLiteral("credit_note")}) {
        std::optional<QString> refusal = validatePrefixField(text(prefixKey(kind)));
        if (!refusal) refusal = validateNextNumberField(text(nextNumberKey(kind)));
        if (!refusal) refusal = validatePaddingField(text(paddingKey(kind)));
        if (refusal) {
            numberingFailure(tx(*refusal));
            co_return;
        }
        next[kind] = *parseWholeNumber(text(nextNumberKey(kind)));
    }
    const auto format = [this](const QString& kind) { return fromJsonText(value(formatKey(kind))); };
    for (const QString& kind : {QStringLiteral("invoice"), QStringLiteral("credit_note")}) {
        const std::optional<QString> low =
            co_await validateNextNumber(kind, format(kind), next[kind], text(prefixKey(kind)), text(suffixKey(kind)));
        if (!self) co_return;
        if (low) {
            numberingFailure(*low);
            co_return;
        }
    }
    if (receiptsOn()) {
        const qint64 receiptNext = parseWholeNumber(text(nextNumberKey("receipt"))).value_or(1);
        std::optional<QString> low =
            co_await validateNextNumber(QStringLiteral("receipt"), format("receipt"), receiptNext,
                                        text(prefixKey("receipt")), text(suffixKey("receipt")));
        if (!self) co_return;
        const Json cash = value(QStringLiteral("receipt_cash_separate_series"));
        if (!low && cash.is_boolean() && cash.get<bool>()) {
            const qint64 cashNext = parseWholeNumber(text(nextNumberKey("receipt_cash"))).value_or(1);
            QString cashPrefix = text(prefixKey("receipt_cash"));
            if (cashPrefix.trimmed().isEmpty()) cashPrefix = QStringLiteral("POS-");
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
    for (const QPointer<QWidget>& b : saveButtons_)
        if (auto* button = qobject_cast<AppButton*>(b.data())) button->setLoading(true);
    SettingsService& settings = SettingsService::instance();
    const InvoiceSettings record =
        settingsFromForm(loaded_, form_, next[QStringLiteral("credit_note")], next[QStringLiteral("invoice")],
                         settings.currencyCode(), settings.currencySymbol());
    try {
        co_await settings.saveInvoiceSettings(record);
        if (self) {
            loaded_ = record;
            toast(showSuccessToast, QStringLiteral("invoices.settings_saved"));
            emit saved();
        }
    } catch (...) {
        debugLog(QStringLiteral("Save invoice settings error: ") + errorText(std::current_exception()));
        if (self) toast(showErrorToast, QStringLiteral("common.error"));
    }
    if (!self) co_return;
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
        const InvoiceSettings settings = sampleSettings();
        const Json doc = buildSampleDocument(kind, settings, SettingsService::instance().invoiceLanguage());
        const QByteArray pdf = co_await InvoicePdf::buildDocument(doc, settings);
        if (!self) co_return;
        const bool receipt = doc.value("document_type", std::string()) == "receipt";
        if (receipt) {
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
    QHash<QString, QWidget*> fields, sections;
    for (auto it = fieldAnchors_.constBegin(); it != fieldAnchors_.constEnd(); ++it)
        if (it.value()) fields.insert(it.key(), it.value());
    for (auto it = sectionAnchors_.constBegin(); it != sectionAnchors_.constEnd(); ++it)
        if (it.value()) sections.insert(it.key(), it.value());
    const std::optional<QWidget*> target =
        findAnchorTarget<QWidget*>(anchor, fields, sections, [](const QString& k) { return translate(k); });
    if (!target) return false;
    QScrollArea* scroll = nullptr;
    for (QWidget* w = *target; w; w = w->parentWidget())
        if ((scroll = qobject_cast<QScrollArea*>(w)) && pages_.contains(scroll)) break;
    if (!scroll) return false;
    setCurrentTab(int(pages_.indexOf(scroll)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = scroll->verticalScrollBar();
    const int top = (*target)->mapTo(scroll->widget(), QPoint(0, 0)).y();
    const int wanted =
        std::clamp(int(top - scroll->viewport()->height() * DM::anchorAlignment), bar->minimum(), bar->maximum());
    auto* anim = new QVariantAnimation(scroll);
    anim->setDuration(DM::anchorScrollMs);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    anim->setEasingCurve(curve);
    anim->setStartValue(bar->value());
    anim->setEndValue(wanted);
    connect(anim, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    return true;
}

void InvoiceSettingsScreenState::onActivated() {
    noticeAcknowledged_ = true;
    tabBar_->setEnabled(true);
    maybeStartTour();
}

void InvoiceSettingsScreenState::maybeStartTour() {
    if (tourStarted_ || loading_) return;
    if (!noticeAcknowledged_ && !tourActive_) return;
    tourStarted_ = true;
    if (!deps_.tourActive()) return;
    struct Row {
        const char* key;
        int tab;
    };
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
    const auto ended = [self, close = deps_.close] {
        if (!self) return;
        if (close) close();
    };
    if (deps_.runTour) {
        deps_.runTour(this, steps, showTab, ended);
        return;
    }
    ScreenTourHooks hooks = addScreenTourHooks(window() ? static_cast<QWidget*>(this) : this, kTourId, ended);
    hooks.onShowTab = [self](int tab, std::function<void()> done) {
        if (self) self->setCurrentTab(tab);
        QTimer::singleShot(DM::tourTabSettleMs, [done = std::move(done)] { done(); });
    };
    runScreenTour(this, kTourId, steps, true, hooks);
}

// ---- screen ----

InvoiceSettingsScreen::InvoiceSettingsScreen(int initialTab, std::optional<QString> anchor, InvoiceSettingsDeps deps,
                                             QWidget* parent)
    : AppScaffold(tx("invoices.invoice_settings"), new QWidget, parent) {
    setObjectName(QStringLiteral("invoiceSettingsPage"));
    if (!deps.close)
        deps.close = [self = QPointer<InvoiceSettingsScreen>(this)] {
            if (self) self->goBack();
        };
    state_ = new InvoiceSettingsScreenState(initialTab, std::move(anchor), std::move(deps), body());
    auto* v = new QVBoxLayout(body());
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(state_);
    // The tab strip stays fixed under the header while a tab scrolls.
    setBottomBar(state_->takeTabBar());
}

}  // namespace qw
