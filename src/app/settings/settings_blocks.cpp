/*
 * Builds the cards and rows of the settings screen from the current settings, modules, sync state
 * and notification choices. Most rows pass through row() and titledRow(), which leave the section
 * id and title on the tile as properties; sectionCard() reads them back to register labels and
 * wraps the rows in a card. The widgets are snapshots: a value changed elsewhere shows when the
 * rows are built again, which some handlers ask for with scheduleRebuild(). Taps open sheets or
 * pages, and asynchronous work is started with detach() and bound to the screen. An empty callback
 * has a meaning throughout: a row without a tap, or a switch that is disabled.
 */
#include "app/settings/settings_screen.h"

#include "app/app_info.h"
#include "app/app_modules.h"
#include "app/app_wiring.h"
#include "app/settings/account_deletion.h"
#include "app/settings/licences_page.h"
#include "app/settings/list_editors.h"
#include "app/settings/settings_sheets.h"
#include "core/translations.h"
#include "features/framework/spark_field_registry.h"
#include "features/onboarding/module_tours.h"
#include "features/payment_collection/payment_provider_section.h"
#include "features/payments/terminal/terminal_settings.h"
#include "settings/admin_status.h"
#include "settings/app_modules.h"
#include "settings/currency_lock.h"
#include "settings/phone_countries.h"
#include "settings/settings_service.h"
#include "settings/user_settings_api.h"
#include "sync/realtime_feed.h"
#include "sync/sync_engine.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_switch.h"
#include "ui/date_picker.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/printing/printers_section.h"
#include "ui/style/settings_metrics.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace qw {

namespace SM = SettingsMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The object name that lets focus requests, the tour and the search find a section's widget.
QString anchorOf(const QString& sectionId) { return SettingsSectionKeys::keyFor(sectionId).value_or(QString()); }

// Types without an icon of their own fall to the general bell, so a new type still gets a row
// icon.
QString typeIcon(NotificationType type) {
    switch (type) {
    case NotificationType::invoiceOverdue: return QStringLiteral("receipt_long");
    case NotificationType::lowStock: return QStringLiteral("inventory_2");
    case NotificationType::formSubmission: return QStringLiteral("assignment_return");
    case NotificationType::calendarJobReminder: return QStringLiteral("work");
    case NotificationType::calendarTodoReminder: return QStringLiteral("task_alt");
    case NotificationType::calendarExpenseReminder: return QStringLiteral("payment");
    case NotificationType::calendarInboundReminder: return QStringLiteral("local_shipping");
    default: return QStringLiteral("notifications");
    }
}

// The profile card's initial on the brand gradient.
class ProfileAvatar : public QWidget {
public:
    // The letter is fixed here, so a changed name needs a new avatar. The name is trimmed first: "
    // ada" gives "A", and a blank name gives "U".
    explicit ProfileAvatar(const QString& name, QWidget* parent = nullptr) : QWidget(parent) {
        const QString trimmed = name.trimmed();
        letter_ = trimmed.isEmpty() ? QStringLiteral("U") : trimmed.left(1).toUpper();
        setFixedSize(SM::avatarSide, SM::avatarSide);
        setObjectName(QStringLiteral("profileAvatar"));
    }
    QString letter() const { return letter_; }

protected:
    // Colours are read from the palette at each paint, not kept, so a repaint after a change of
    // theme is enough to show the new gradient.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), SM::avatarRadius, SM::avatarRadius);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, Palette::primary());
        g.setColorAt(1, Palette::brandViolet());
        p.fillPath(path, g);
        QFont f = AppTextStyles::headlineSmall().font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(Palette::onAccent());
        p.drawText(rect(), Qt::AlignCenter, letter_);
    }

private:
    QString letter_;
};

}  // namespace

// ---------------------------------------------------------------- blocks and rows

QWidget* SettingsScreen::sectionCard(const QString& icon, const QString& titleKey, const QList<QWidget*>& rows) {
    // Expects rows that carry the properties set by titledRow(). A widget without them still
    // works: its property reads as an empty text, so it counts as a row without an anchor and is
    // recorded with an empty row title.
    const QString title = translate(titleKey);
    // Rows without an anchor of their own are found under the card's first anchored row.
    QString fallback;
    // A pass of its own, because a row without an anchor may stand before the first row that has
    // one and needs the fallback all the same.
    for (QWidget* r : rows) {
        const QString id = r->property("sectionId").toString();
        if (!id.isEmpty()) {
            fallback = id;
            break;
        }
    }
    SparkFieldRegistry& labels = SparkFieldRegistry::instance();
    for (QWidget* r : rows) {
        QString id = r->property("sectionId").toString();
        // With no anchored row in the whole card the labels go under "profile". The sync card is
        // such a case: its rows have empty ids, so they are recorded as "settings:profile".
        if (id.isEmpty()) id = fallback.isEmpty() ? QStringLiteral("profile") : fallback;
        labels.recordLabel(QStringLiteral("settings:") + id, title, r->property("rowTitle").toString());
    }
    auto* card = new DetailSectionCard(title, icon, rows);
    card->setObjectName(QStringLiteral("settingsCard"));
    return card;
}

// Takes a translation key for the title but a finished text for the subtitle; passing a key as the
// subtitle would show the key itself.
QWidget* SettingsScreen::row(const QString& id, const QString& icon, const QString& titleKey, const QString& subtitle,
                             std::function<void()> onTap, QWidget* trailing, bool destructive) {
    return titledRow(id, icon, translate(titleKey), subtitle, std::move(onTap), trailing, destructive);
}

// For titles that are already text, such as the sync fault's message or a title with a count
// filled in.
QWidget* SettingsScreen::titledRow(const QString& id, const QString& icon, const QString& title,
                                   const QString& subtitle, std::function<void()> onTap, QWidget* trailing,
                                   bool destructive) {
    SettingsTileOptions o;
    o.icon = icon;
    o.title = title;
    // Left unset rather than set to an empty text, so the tile can tell "no subtitle" from a
    // subtitle.
    if (!subtitle.isEmpty()) o.subtitle = subtitle;
    o.trailing = trailing;
    o.onTap = std::move(onTap);
    o.destructive = destructive;
    auto* tile = new SettingsTile(o);
    tile->setProperty("rowTitle", o.title);
    // A row without an id gets neither an object name nor a section id, so it cannot be found by
    // itself and sectionCard() files it under the fallback.
    if (!id.isEmpty()) {
        tile->setObjectName(anchorOf(id));
        tile->setProperty("sectionId", id);
    }
    return tile;
}

QWidget* SettingsScreen::settingSwitch(bool value, std::function<void(bool)> onChange) {
    // Read before the callback is moved into the switch; afterwards onChange may be empty and the
    // test would say nothing. An empty callback is how a caller asks for a switch that shows its
    // value but cannot be changed.
    const bool enabled = bool(onChange);
    auto* s = new AppSwitch(value, std::move(onChange));
    s->setEnabled(enabled);
    return s;
}

// The pointer moves one number, hover_, between 0 (away) and 1 (over), and the colours follow from
// it. The animation is a child of the button, so it ends with the button and its handler cannot
// run on a destroyed one.
HoverEditButton::HoverEditButton(const QString& icon, std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent), icon_(icon), fade_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setOnTap(std::move(onTap));
    fade_->setDuration(SM::editButtonHoverMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hover_ = v.toDouble();
        update();
    });
    followTheme(this);
}

QSize HoverEditButton::sizeHint() const { return QSize(SM::editButtonSide, SM::editButtonSide); }

// Both colours blend along the same hover_: at 0 the box is the raised colour with a primary icon,
// at 1 the background colour with a secondary icon, and at 0.5 each is halfway between.
QColor HoverEditButton::fill() const { return lerpColor(Palette::raised(), Palette::background(), hover_); }

QColor HoverEditButton::iconColor() const { return lerpColor(Palette::primary(), Palette::textSecondary(), hover_); }

CornerRadii HoverEditButton::boxRadius() const { return CornerRadii::all(SM::editButtonRadius); }

void HoverEditButton::paintBox(QPainter& p, const QRectF& box) {
    // A 1 pixel pen is drawn half to each side of its line. Moved in by 0.5, the line of a box
    // from 0 to 40 runs at 0.5 and 39.5, so the border fills exactly the pixels 0 to 1 and 39 to
    // 40 and nothing is cut off at the edge.
    p.setRenderHint(QPainter::Antialiasing);
    // The border's pixel sits inside the box.
    const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Palette::border(), 1));
    p.setBrush(fill());
    p.drawRoundedRect(inner, SM::editButtonRadius, SM::editButtonRadius);
    // Centred by taking half the icon's side from the box's centre: with a 40 box and a 20 icon
    // the corner is at 10, 10. The division is by 2.0 so that an odd side keeps its half pixel.
    const QRectF icon(box.center() - QPointF(SM::editButtonIcon / 2.0, SM::editButtonIcon / 2.0),
                      QSizeF(SM::editButtonIcon, SM::editButtonIcon));
    AppIcons::paint(p, icon, icon_, iconColor(), layoutDirection());
}

void HoverEditButton::enterEvent(QEnterEvent* event) {
    // The base class sees the event first, here and on leaving, so its own handling stays in step
    // with the fade.
    PaintedControl::enterEvent(event);
    fadeTo(1);
}

void HoverEditButton::leaveEvent(QEvent* event) {
    PaintedControl::leaveEvent(event);
    fadeTo(0);
}

void HoverEditButton::fadeTo(double end) {
    // Starts from where the fade stands, not from the far end: a pointer that leaves at 0.4 fades
    // from 0.4 to 0 without a jump. The duration is the same for such a shorter way.
    fade_->stop();
    fade_->setStartValue(hover_);
    fade_->setEndValue(end);
    fade_->start();
}

// Shows displayName_ and email_ as they are now; the card does not follow them, so it has to be
// built again after an edit.
QWidget* SettingsScreen::buildProfileCard() {
    auto* card = new CardFrame(Palette::surface, Palette::border, Radius::panel);
    card->setObjectName(anchorOf(QStringLiteral("profile")));
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(SM::cardPadding, SM::cardPadding, SM::cardPadding, SM::cardPadding);
    h->setSpacing(SM::avatarGap);
    auto* avatar = new ProfileAvatar(displayName_, card);
    new CastShadow(
        avatar, [] { return primaryGlowShadow(SM::avatarGlowAlpha); }, SM::avatarRadius);
    h->addWidget(avatar, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(SM::nameToEmail);
    auto* name = new AppText(displayName_, AppTextStyles::titleMedium().withWeight(700), 2, card);
    name->setObjectName(QStringLiteral("profileName"));
    auto* mail = new AppText(email_, AppTextStyles::bodyMedium().withColor(Palette::textSecondary()), 2, card);
    mail->setObjectName(QStringLiteral("profileEmail"));
    // The equal stretches above and below keep the two texts in the middle of the height when the
    // avatar is taller than they are.
    texts->addStretch(1);
    texts->addWidget(name);
    texts->addWidget(mail);
    texts->addStretch(1);
    h->addLayout(texts, 1);
    auto* edit = new HoverEditButton(
        QStringLiteral("edit"), [this] { detach(showEditProfileSheet(), this, QStringLiteral("Settings")); }, card);
    edit->setObjectName(QStringLiteral("profileEdit"));
    h->addWidget(edit, 0, Qt::AlignVCenter);
    return card;
}

// The card can be built again while the user is typing or sending, so what must outlast it lives
// in the screen: the draft and the submitting flag are put into the new widgets here.
QWidget* SettingsScreen::buildFeedbackCard() {
    FormTextFieldOptions fo;
    fo.maxLines = SM::feedbackLines;
    fo.keyboard = FieldKeyboard::multiline;
    // Locked while a message is being sent, so the text cannot change under the running submit.
    fo.enabled = !feedbackSubmitting_;
    auto* field = new FormTextField(fo);
    field->setObjectName(QStringLiteral("feedbackField"));
    field->setText(feedbackDraft_);
    // Points to the field of the latest build; a rebuild must replace it, as the earlier field
    // goes with its card.
    feedbackField_ = field;
    auto* submit = new AppButton(tx("settings.submit_feedback"), [this] {
        // The flag is asked at the moment of the tap, not when the card is built, so a second tap
        // during a send starts nothing.
        if (!feedbackSubmitting_) detach(submitFeedback(), this, QStringLiteral("Settings"));
    });
    submit->setObjectName(QStringLiteral("feedbackSubmit"));
    submit->setLoading(feedbackSubmitting_);
    auto* mine = new AppButton(
        tx("settings.my_feedback"), [this] { openPage(QStringLiteral("my-feedback")); }, ButtonVariant::outline);
    mine->setObjectName(QStringLiteral("myFeedback"));
    // The button stays visible but disabled as long as no page is registered under this id, since
    // a tap would have nothing to open.
    mine->setEnabled(bool(settingsPageFactory(QStringLiteral("my-feedback"))));
    auto* buttons = new QWidget;
    auto* bh = new QHBoxLayout(buttons);
    bh->setContentsMargins(0, 0, 0, 0);
    bh->setSpacing(SM::feedbackGap);
    bh->addWidget(submit, 1);
    bh->addWidget(mine, 1);
    // The card's rows bring no margins of their own; this block keeps off its edges.
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(SM::cardPadding, SM::cardPadding, SM::cardPadding, SM::cardPadding);
    v->setSpacing(SM::feedbackGap);
    v->addWidget(
        new AppText(tx("settings.feedback_desc"), AppTextStyles::bodyMedium().withColor(Palette::textSecondary()), 0));
    v->addWidget(field);
    v->addWidget(buttons);
    auto* card = new DetailSectionCard(tx("settings.feedback"), QStringLiteral("message"), {inner});
    card->setObjectName(anchorOf(QStringLiteral("feedback")));
    return card;
}

// Whichever way the block is made, it carries the "payments" anchor, so a search or focus request
// finds it.
QWidget* SettingsScreen::buildPaymentsBlock() {
    // The card terminal and the printers: the shop's payment and printing set-up.
    if (deps_.paymentsBlock) {
        QWidget* given = deps_.paymentsBlock();
        given->setObjectName(anchorOf(QStringLiteral("payments")));
        return given;
    }
    auto* block = new QWidget;
    block->setObjectName(anchorOf(QStringLiteral("payments")));
    auto* v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(SM::blockGap);
    // The payment section is kept from one build to the next, while the terminal and printer
    // sections are made anew. Moving it to the new block takes it out of the old one, so deleting
    // the old block no longer deletes it; redraw() then brings its content up to date.
    if (paymentSection_) {
        paymentSection_->setParent(block);
        paymentSection_->redraw();
    } else {
        paymentSection_ = new PaymentProviderSection(PaymentRepo(), {}, block);
    }
    v->addWidget(paymentSection_);
    v->addWidget(makeTerminalSettingsSection(block));
    v->addWidget(new PrintersSection({PrinterRole::fis, PrinterRole::belge, PrinterRole::cekmece, PrinterRole::etiket},
                                     {}, block));
    return block;
}

// Returns null when there is nothing to report, so the caller must test the result before placing
// it. The card is a snapshot of the engine's state and goes away only with a later build.
QWidget* SettingsScreen::buildSyncSection() {
    SyncEngine& engine = SyncEngine::instance();
    const int failed = engine.failedCount();
    const int stale = int(engine.staleOverwrites().size());
    // The dependency, when given, decides alone; the realtime feed is then not asked.
    const bool drift = deps_.schemaDrift ? deps_.schemaDrift() : appRealtimeFeed().schemaDrift().schemaDriftDetected();
    // What the indicator's status stands for, in words: a wrong setting or a refusing server.
    const std::optional<BackendFault> fault = engine.fault();
    if (failed == 0 && stale == 0 && !drift && !fault) return nullptr;
    QList<QWidget*> rows;
    // No tap here, as the row only tells what is wrong. The four conditions are independent, so
    // the card may hold from one to four rows, in this order.
    if (fault) rows << titledRow({}, QStringLiteral("sync_problem"), fault->text(), {}, {});
    if (failed > 0)
        rows << titledRow({}, QStringLiteral("cloud_off"),
                          translateArgs(QStringLiteral("sync.failed_count_title"), {QString::number(failed)}),
                          tx("sync.failed_count_subtitle"),
                          [this] { detach(retryFailedSyncOps(), this, QStringLiteral("Settings")); });
    if (stale > 0)
        rows << titledRow({}, QStringLiteral("sync_problem"),
                          translateArgs(QStringLiteral("sync.stale_count_title"), {QString::number(stale)}),
                          tx("sync.stale_count_subtitle"), [] { SyncEngine::instance().clearStaleOverwrites(); });
    if (drift)
        rows << row({}, QStringLiteral("system_update"), QStringLiteral("sync.schema_drift_title"),
                    tx("sync.schema_drift_subtitle"), {}, nullptr, true);
    QWidget* card = sectionCard(QStringLiteral("sync"), QStringLiteral("sync.section_title"), rows);
    // Marks the card itself, as its rows have no section id and it shares the object name
    // "settingsCard" with the others.
    card->setProperty("syncSection", true);
    return card;
}

QCoro::Task<void> SettingsScreen::retryFailedSyncOps() {
    // The engine goes on without the screen, which may be closed during the wait; the toast needs
    // the screen, so it is shown only if that is still there. The number in it is what the engine
    // returned, not the count the row showed.
    const LifeGuard alive(this);
    const int reset = co_await SyncEngine::instance().retryFailedOps();
    if (alive) showSuccessToast(this, translateArgs(QStringLiteral("sync.retry_success"), {QString::number(reset)}));
}

// Each subtitle shows the current value of its setting, so these rows are out of date after a
// change until they are built again.
QList<QWidget*> SettingsScreen::appearanceRows() {
    SettingsService& settings = SettingsService::instance();
    QList<QWidget*> rows;
    rows << row(QStringLiteral("darkMode"), QStringLiteral("dark_mode"), QStringLiteral("settings.dark_mode"),
                tx("settings.dark_mode_desc"), {}, settingSwitch(ThemeService::instance().isDark(), [this](bool) {
                    ThemeService::instance().toggle();
                    scheduleRebuild();
                }));
    // The current language is parsed and written back as a tag first, so the label is looked up by
    // one form of the tag.
    const QString tag = languageTagOf(parseLocaleTag(currentLanguage()));
    rows << row(QStringLiteral("language"), QStringLiteral("language"), QStringLiteral("settings.language"),
                translate(languageLabel(tag)),
                [this] { detach(showLanguageSheet(this), this, QStringLiteral("Settings")); });
    QString currency = settings.currencySymbol();
    QWidget* lock = nullptr;
    // A locked currency still opens its sheet, which is told of the lock. The row only marks it,
    // with the badge text after the symbol, as in "€  ·  " and the badge, and a lock icon at the
    // end.
    if (lockedCurrency_) {
        currency += QStringLiteral("  ·  ") + tx("payments.currency_locked_badge");
        lock = new IconView(QStringLiteral("lock"), IconSize::sm, Palette::textSecondary);
    }
    rows << row(
        QStringLiteral("currency"), QStringLiteral("payments"), QStringLiteral("settings.currency"), currency,
        [this] { detach(showCurrencySheet(this, lockedCurrency_), this, QStringLiteral("Settings")); }, lock);
    // Every value other than "inclusive" reads as exclusive, so an unknown mode still has a text.
    // The purchase basis below works the same way, with net for whatever is not "gross".
    rows << row(QStringLiteral("taxMode"), QStringLiteral("percent"), QStringLiteral("settings.tax_mode_title_sales"),
                tx(settings.taxMode() == QLatin1String("inclusive") ? "settings.tax_mode_inclusive"
                                                                    : "settings.tax_mode_exclusive"),
                [this] { detach(showTaxModeSheet(this), this, QStringLiteral("Settings")); });
    rows << row(QStringLiteral("purchaseBasis"), QStringLiteral("shopping_cart"),
                QStringLiteral("settings.purchase_basis_title"),
                tx(settings.purchaseBasis() == QLatin1String("gross") ? "settings.purchase_basis_gross"
                                                                      : "settings.purchase_basis_net"),
                [this] { detach(showPurchaseBasisSheet(this), this, QStringLiteral("Settings")); });
    // The subtitle is the present moment written in the chosen formats, date first, then a comma
    // and the time. The English locale fixes the names of months and days, whatever language the
    // app is in.
    const QDateTime now = Clock::now().toQDateTime();
    const QLocale english(QLocale::English);
    const QString sample = english.toString(now, toQtTimePattern(settings.dateFormat())) + QStringLiteral(", ") +
                           english.toString(now, toQtTimePattern(settings.timeFormat()));
    rows << row(QStringLiteral("dateTime"), QStringLiteral("event"), QStringLiteral("settings.date_time_format"),
                sample, [this] { detach(showDateTimeSheet(this), this, QStringLiteral("Settings")); });
    rows << row(QStringLiteral("phone"), QStringLiteral("phone"), QStringLiteral("settings.default_phone_code"),
                phoneRowText(settings.defaultPhoneCountryCode()),
                [this] { detach(showPhoneCodeSheet(this), this, QStringLiteral("Settings")); });
    return rows;
}

// The id is copied into the handler, as the tap comes long after this call has returned. It must
// be one of the ids openListEditorForSection() knows; its result is dropped here, so an unknown id
// would make a row that does nothing.
std::function<void()> SettingsScreen::listEditorTap(const QString& sectionId) {
    return [this, sectionId] { openListEditorForSection(this, sectionId); };
}

QList<QWidget*> SettingsScreen::configurationRows() {
    const AppModules& modules = AppModules::instance();
    QList<QWidget*> rows;
    rows << row(QStringLiteral("categories"), QStringLiteral("inventory_2"), QStringLiteral("inventory.categories"),
                tx("common_actions.manage_categories_subcategories"), listEditorTap(QStringLiteral("categories")));
    rows << row(QStringLiteral("taxRates"), QStringLiteral("percent"), QStringLiteral("jobs.tax_rates"),
                tx("jobs.manage_tax_rates"), listEditorTap(QStringLiteral("taxRates")));
    rows << row(QStringLiteral("quickTitles"), QStringLiteral("bookmark"), QStringLiteral("jobs.quick_titles"),
                tx("jobs.manage_quick_titles"), listEditorTap(QStringLiteral("quickTitles")));
    // The lists of vehicles, properties and vault appear only while their module is on. The test
    // is made at build time, so switching a module shows here with the next build.
    if (modules.isEnabled(QStringLiteral("vehicles")))
        rows << row(QStringLiteral("vehicleMakes"), QStringLiteral("directions_car"),
                    QStringLiteral("settings.vehicle_makes"), tx("vehicles.manage_vehicle_makes"),
                    listEditorTap(QStringLiteral("vehicleMakes")));
    if (modules.isEnabled(QStringLiteral("properties")))
        rows << row(QStringLiteral("propertyTypes"), QStringLiteral("home_work"),
                    QStringLiteral("settings.property_types"), tx("settings.property_types_desc"),
                    listEditorTap(QStringLiteral("propertyTypes")));
    if (modules.isEnabled(QStringLiteral("vault")))
        rows << row(QStringLiteral("vaultCategories"), QStringLiteral("shield"),
                    QStringLiteral("common_actions.vault_categories"), tx("common_actions.manage_vault_categories"),
                    listEditorTap(QStringLiteral("vaultCategories")));
    rows << row(QStringLiteral("invoice"), QStringLiteral("receipt_long"), QStringLiteral("invoices.invoice_settings"),
                tx("invoices.invoice_settings_desc"), [this] {
                    // A push function from the dependencies goes before the app's root navigation;
                    // it is looked up at the tap, not when the row is built.
                    if (deps_.push)
                        deps_.push(QStringLiteral("/invoice-settings"));
                    else
                        AuthNav::fromRoot().pushTo(QStringLiteral("/invoice-settings"));
                });
    return rows;
}

QList<QWidget*> SettingsScreen::moduleRows() {
    const QStringList optional = AppModules::optionalModules();
    QList<QWidget*> rows;
    // The menu table sets the order and the optional modules are only a filter, so the rows stand
    // in the order of the menu. An optional module without a menu entry gets no row.
    for (const MenuItem& item : menuTable()) {
        const QString id = menuItemKeyTail(item);
        if (!optional.contains(id)) continue;
        const bool last = isLastAssetModule(id);
        std::function<void(bool)> change;
        // For the last asset module the callback stays empty, so settingSwitch() disables the
        // switch and the module cannot be turned off here; the subtitle then gives the reason.
        // Other modules get a handler with their own copy of the id.
        if (!last) change = [this, id](bool on) { detach(setModuleEnabled(id, on), this, QStringLiteral("Settings")); };
        QWidget* r =
            row({}, item.icon, item.labelKey, tx(last ? "settings.modules_last_asset" : "settings.modules_desc"), {},
                settingSwitch(AppModules::instance().isEnabled(id), std::move(change)));
        // These rows have no section id, so this property is what tells them apart.
        r->setProperty("moduleId", id);
        rows << r;
    }
    return rows;
}

QList<QWidget*> SettingsScreen::notificationTypeRows() {
    QList<QWidget*> rows;
    for (NotificationType type : switchableTypes()) {
        const NotificationTypeInfo& info = notificationTypeInfo(type);
        const QString key = notificationPreferenceType(type);
        // Uses the label meant for preferences if the type has one, else its ordinary title. A
        // type with no stored choice counts as on: only an explicit false in typePrefs_ shows the
        // switch off.
        QWidget* r = row({}, typeIcon(type), info.preferenceLabelKey.value_or(info.titleKey), {}, {},
                         settingSwitch(typePrefs_.value(key, true), [this, type](bool on) {
                             detach(setNotificationTypeEnabled(type, on), this, QStringLiteral("Settings"));
                         }));
        r->setProperty("preferenceKey", key);
        rows << r;
    }
    return rows;
}

QList<QWidget*> SettingsScreen::aboutRows() {
    // The tour and the info sheets take a callback that may run after the screen has closed. It
    // therefore holds this guarded pointer, which turns null with the screen, and tests it before
    // touching a member.
    QPointer<SettingsScreen> self(this);
    QList<QWidget*> rows;
    rows << row(QStringLiteral("restart"), QStringLiteral("replay"), QStringLiteral("onboarding.restart_tour"),
                tx("onboarding.restart_tour_subtitle"), [this, self] {
                    detach(restartOnboarding(QPointer<QWidget>(this), SettingsSectionKeys{},
                                             [self] {
                                                 if (self) self->tourConsidered_ = true;
                                             }),
                           this, QStringLiteral("Settings"));
                });
    rows << row(QStringLiteral("infoSheets"), QStringLiteral("tips_and_updates"),
                QStringLiteral("info_sheets.show_again_title"), tx("info_sheets.show_again_subtitle"), [this, self] {
                    detach(showInfoSheetsAgain(QPointer<QWidget>(this),
                                               [self] {
                                                   if (self) self->scheduleRebuild();
                                               }),
                           this, QStringLiteral("Settings"));
                });
    rows << row(QStringLiteral("version"), QStringLiteral("info"), QStringLiteral("settings.version"), version_,
                [this] { showAbout(); });
    // Makes the tap handler for one location. The handler returned holds its own copies of the
    // location and of the screen pointer, not a reference to this local helper, so it stays valid
    // after the function has returned.
    auto push = [this](const QString& location) {
        return [this, location] {
            if (deps_.push)
                deps_.push(location);
            else
                AuthNav::fromRoot().pushTo(location);
        };
    };
    rows << row(QStringLiteral("terms"), QStringLiteral("gavel"), QStringLiteral("settings.terms_of_service"), {},
                push(QStringLiteral("/terms-of-service")));
    rows << row(QStringLiteral("privacy"), QStringLiteral("security"), QStringLiteral("common.privacy_policy"), {},
                push(QStringLiteral("/privacy-policy")));
    return rows;
}

QList<QWidget*> SettingsScreen::adminRows() {
    QList<QWidget*> rows;
    struct AdminRow {
        const char* page;
        const char* icon;
        const char* title;
        const char* subtitle;
    };
    // The title goes to row() as a key and is translated there, while the subtitle is translated
    // here, as row() expects it finished.
    for (const AdminRow& a :
         {AdminRow{"admin-suggestions", "key", "admin.suggestions_title", "admin.suggestions_subtitle"},
          AdminRow{"admin-feedback", "message", "admin.feedback_title", "admin.feedback_subtitle"},
          AdminRow{"admin-errors", "error_outline", "admin.errors_title", "admin.errors_subtitle"}}) {
        const QString page = QString::fromLatin1(a.page);
        // Without a registered page the handler stays empty: the row is still listed, but has no
        // tap.
        std::function<void()> open;
        if (settingsPageFactory(page)) open = [this, page] { openPage(page); };
        rows << row({}, QString::fromLatin1(a.icon), QString::fromLatin1(a.title), tx(a.subtitle), std::move(open));
    }
    return rows;
}

void SettingsScreen::showAbout() {
    // The box lives on the stack and exec() waits for it to close, so its buttons, the licences
    // one among them, are valid up to the end of this function.
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("aboutDialog"));
    box.setWindowTitle(QStringLiteral(QW_APP_NAME));
    // All three texts go in with one arg() call, which replaces the places in a single pass: a
    // "%1" inside the version or the legal text would stay as it is.
    box.setText(QStringLiteral("<b>%1</b><br>%2<br><br>%3")
                    .arg(QStringLiteral(QW_APP_NAME), version_, tx("settings.about_legal")));
    // The window's own icon goes first, then the application's. If both are null, no icon is set,
    // and the box opens with its text alone.
    const QIcon icon = window()->windowIcon().isNull() ? qApp->windowIcon() : window()->windowIcon();
    if (!icon.isNull()) {
        const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        box.setIconPixmap(icon.pixmap(side, side));
    }
    QPushButton* licences = box.addButton(tx("settings.view_licences"), QMessageBox::ActionRole);
    licences->setObjectName(QStringLiteral("viewLicences"));
    box.addButton(QMessageBox::Ok);
    box.exec();
    // Asked only after exec() has returned, so the dialog is closed before the licences page
    // opens. OK and Escape end here with nothing more to do.
    if (box.clickedButton() == licences) pushPage([] { return new LicencesPage; });
}

}  // namespace qw
