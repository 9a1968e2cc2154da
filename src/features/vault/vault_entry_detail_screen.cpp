/*
 * Shows one vault entry on its details page and runs the actions taken there: revealing and
 * copying secrets, the favourite, the web address, edit and delete. The constructor builds the
 * page and then watches the entry in the repository; buildCards lays out cards for whatever the
 * current entry holds. The reveal flags live on the screen and not in the rows, so rows built
 * again come up in the same state. The password and the PIN each have a timer that hides them
 * again after a reveal.
 */
#include "features/vault/vault_entry_detail_screen.h"

#include "backend/backend_errors.h"
#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/queries/vault_dao.h"
#include "features/attachments/attachment_section.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/record_history_styles.h"
#include "features/todos/linked_tasks_banner.h"
#include "features/vault/add_vault_entry_screen.h"
#include "features/vault/vault_pieces.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/box_layouts.h"
#include "ui/column_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/copyable_secret_field.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/history/history_tile.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/display_metrics.h"
#include "ui/style/display_palette.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/vault_style.h"
#include "ui/tappable_surface.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace qw {

namespace VM = VaultMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Both colour slots of the role get the same tint, because the colour passed in has already been
// resolved by vaultCategoryColor.
ColorRole tintOf(const char* name, const QColor& color, double alpha) {
    return ColorRole{name, withAlpha(color, alpha), withAlpha(color, alpha)};
}

// A card heading: the icon in the accent, the title, and the hairline below.
QWidget* cardHeading(const QString& icon, const QString& title, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* v = bareColumn(holder, Spacing::md);
    auto* row = new QHBoxLayout();
    row->setSpacing(DisplayMetrics::cardIconGap);
    row->addWidget(new IconView(icon, IconSize::lg, Palette::primary, holder));
    row->addWidget(new AppText(title, AppTextStyles::titleMedium(), 1, holder), 1);
    v->addLayout(row);
    // The hairline is a frame with equal fill and border and no corner radius, squeezed to a fixed
    // height.
    auto* line = new CardFrame(VaultPalette::divider, VaultPalette::divider, 0, holder);
    line->setFixedHeight(Layout::hairline);
    v->addWidget(line);
    return holder;
}

// The details page's category tile: the icon on a tinted square with a soft shadow of its colour.
QWidget* categoryTile(const QString& category, QWidget* parent) {
    const QColor color = vaultCategoryColor(category);
    auto* tile = new IconView(vaultCategoryIcon(category), VM::categoryTileIcon,
                              ColorRole{"vaultTileIcon", color, color}, parent);
    tile->setBox(VM::categoryTile, tintOf("vaultTileFill", color, 0.15), VM::categoryTileRadius);
    auto* shadow = new QGraphicsDropShadowEffect(tile);
    shadow->setBlurRadius(VM::categoryShadowBlur);
    shadow->setOffset(0, VM::categoryShadowOffset);
    shadow->setColor(withAlpha(color, 0.20));
    // The tile takes ownership of the effect here, so the shadow needs no clean-up of its own.
    tile->setGraphicsEffect(shadow);
    return tile;
}

// A small chip: optional icon and a text on a tint.
QWidget* chip(const QString& icon, const QString& text, const TextStyle& style, const ColorRole& fill,
              const ColorRole& iconColor, AppText** label, QWidget* parent) {
    auto* box =
        new CardFrame(fill, ColorRole{"vaultChipBorder", Qt::transparent, Qt::transparent}, VM::chipRadius, parent);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(DisplayMetrics::badgePadH, DisplayMetrics::badgePadV, DisplayMetrics::badgePadH,
                          DisplayMetrics::badgePadV);
    h->setSpacing(Spacing::xs);
    if (!icon.isEmpty()) h->addWidget(new IconView(icon, IconSize::xs, iconColor, box));
    auto* t = new AppText(text, style, 1, box);
    h->addWidget(t);
    // The label is handed out only on request; the screen keeps it for the category and the
    // attachment count.
    if (label) *label = t;
    // Maximum width stops the chip from growing past its content when the row has room to spare.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

}  // namespace

QString vaultUrlToOpen(const QString& stored) {
    const QString url = stored.trimmed();
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return url;
    return QStringLiteral("https://") + url;
}

namespace {

// The id is taken by value because the coroutine can be suspended while the form is open; a
// reference to the caller's string could dangle by then.
QCoro::Task<void> editEntry(AppRouter* router, QString entryId) {
    QCoro::Task<void> edit = AddVaultEntryScreen::open(*router, entryId);
    co_await std::move(edit);
}

HistoryEntryStyles vaultHistoryStyles() {
    return historyStylesFrom(
        {
            {"created", "add_circle_outline", &VaultPalette::historyAdded, "vault.history_created", false},
            {"updated", "edit_note", &VaultPalette::historyUpdated, "vault.history_updated", false},
            {"favorite_toggled", "star", &VaultPalette::favourite, "vault.history_favorite", false},
            {"photo_added", "add_photo_alternate", &VaultPalette::historyAdded, "attachments.photo_added", true},
            {"photo_removed", "hide_image", &VaultPalette::historyRemoved, "attachments.photo_removed", true},
            {"pdf_added", "picture_as_pdf", &VaultPalette::historyAdded, "attachments.pdf_added", true},
            {"pdf_removed", "picture_as_pdf", &VaultPalette::historyRemoved, "attachments.pdf_removed", true},
            {"file_added", "insert_drive_file", &VaultPalette::historyAdded, "attachments.file_added", true},
            {"file_removed", "insert_drive_file", &VaultPalette::historyRemoved, "attachments.file_removed", true},
        },
        HistoryCount::number);
}

// Fills the shared details page's setup with the vault's texts, layout and actions. It runs while
// the base class is being initialised, so it works from its arguments alone and must not need a
// member of the screen.
RecordDetailSetup detailSetup(const QString& entryId, const VaultDetailDeps& deps) {
    RecordDetailSetup s = recordDetailSetup(
        deps, entryId, {QStringLiteral("vaultEntryDetailScreen"), QStringLiteral("Vault"), QStringLiteral("vault")},
        linkedTasksBannerSlot(deps.todos), vaultHistoryStyles,
        [](const QString& note) { return vaultHistoryNoteText(note); });
    s.taskTag = QStringLiteral("[Vault]");
    s.texts = {
        QW_TR_KEY("vault.details"), QW_TR_KEY("vault.not_found"),  QW_TR_KEY("vault.delete_entry"), nullptr, nullptr,
        QW_TR_KEY("vault.history"), QW_TR_KEY("vault.no_history"), QW_TR_KEY("vault.full_history")};
    s.notFoundStyle = AppTextStyles::bodyMediumSecondary();
    s.layout = {VM::sectionGap, 0, VM::sectionGap, VM::pagePadding, VM::maxWidth, {}, VM::cardGap, true};
    s.edit = deps.edit;
    // An edit action given in deps wins; otherwise the router opens the edit form. With neither,
    // the action stays empty.
    if (!s.edit && deps.router) s.edit = [router = deps.router](QString id) { return editEntry(router, id); };
    // The lambdas stored in the setup hold copies. deps refers to the constructor's parameter,
    // which is moved from right after this call and gone once the constructor returns, so
    // capturing it by reference would dangle.
    s.confirmDelete = [ask = deps.confirmDelete](QWidget* screen, QString title) {
        return askVaultDelete(screen, title, ask);
    };
    s.remove = [repo = deps.repo, entryId] { return repo.deleteEntry(entryId); };
    s.deleteHow.successKey = QStringLiteral("vault.delete_success");
    s.deleteHow.logText = QStringLiteral("[Vault] delete error: ");
    s.deleteHow.briefError = true;
    return s;
}

}  // namespace

// The base class is initialised before deps_, so detailSetup reads deps while it is still whole,
// and the move comes after. The constructor's body must therefore use deps_ and not deps.
VaultEntryDetailScreen::VaultEntryDetailScreen(QString entryId, VaultDetailDeps deps, QWidget* parent)
    : RecordDetailScreen<VaultEntry>(entryId, detailSetup(entryId, deps), parent), deps_(std::move(deps)) {
    TimerSource& timers = deps_.timers ? *deps_.timers : TimerSource::real();
    // Both timers have to exist before a secret can be toggled, since toggleReveal stops its timer
    // without a null test.
    passwordTimer_ = timers.create();
    pinTimer_ = timers.create();
    openPage();
    startWatch({.stream = deps_.repo.watchEntry(recordId())});
}

VaultEntryDetailScreen::~VaultEntryDetailScreen() {
    // Closing is marked first, so a late callback that asks closed() does nothing. The timers are
    // then stopped while the flags that their callbacks write still exist.
    markClosed();
    passwordTimer_->stop();
    pinTimer_->stop();
}

// The name is empty as long as no entry is loaded.
QString VaultEntryDetailScreen::bannerName() const { return entry() ? entry()->title : QString(); }

QString VaultEntryDetailScreen::deleteLabel() const { return entry() ? entry()->title : QString(); }

DesktopOpener& VaultEntryDetailScreen::opener() const {
    return deps_.opener ? *deps_.opener : DesktopOpener::instance();
}

QList<QWidget*> VaultEntryDetailScreen::headerActions(AppButton* edit) {
    favorite_ = new VaultFavouriteToggle(VM::favouriteBox, VM::favouriteBoxIcon, Radius::control,
                                         [this] { detach(toggleFavorite(), this, QStringLiteral("[Vault]")); });
    // Favourite and edit share one holder widget, so the header receives a single action and the
    // gap between the two is set here.
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::sm);
    row->addWidget(favorite_);
    row->addWidget(edit);
    return {actions};
}

// Needs a loaded entry and the toggle made by headerActions, as both are used without a test. The
// star is set from the entry's own value here.
void VaultEntryDetailScreen::recordShown() { favorite_->setOn(entry()->isFavorite); }

void VaultEntryDetailScreen::buildCards(QVBoxLayout* v, QWidget* group) {
    // Pointers from an earlier build are dropped first, because a part whose value is now missing
    // is not set again. If the last credential was cleared, buildCredentialsCard does not run, and
    // passwordRow_ would go on pointing at an old row that showSecrets would then use.
    secretRows_.clear();
    passwordRow_ = pinRow_ = nullptr;
    headerCard_ = credentialsCard_ = notesCard_ = urlRow_ = nullptr;
    attachmentCount_ = categoryChip_ = nullptr;
    attachments_ = nullptr;
    headerCard_ = buildHeaderCard();
    QList<QWidget*> top{headerCard_};
    const VaultEntry& e = *entry();
    // A missing value and an empty one count the same, and one filled value is enough: an entry
    // with only a PIN still gets the credentials card.
    const bool credentials = !e.username.value_or(QString()).isEmpty() || !e.password.value_or(QString()).isEmpty() ||
                             !e.pin.value_or(QString()).isEmpty();
    if (credentials) {
        credentialsCard_ = buildCredentialsCard();
        top << new ColumnBreak << credentialsCard_;
    }
    // Without credentials the header card stands alone, full width.
    v->addWidget(new TwoColumnFormLayout(true, top, VM::columnGap, false, group));
    if (!e.notes.isEmpty()) {
        v->addSpacing(VM::cardGap);
        notesCard_ = buildNotesCard();
        v->addWidget(notesCard_);
    }
    // One section takes both lists, so either of them being filled brings it up.
    if (!e.imageUrls.isEmpty() || !e.pdfUrls.isEmpty()) {
        v->addSpacing(VM::cardGap);
        attachments_ = new AttachmentSection(e.imageUrls, e.pdfUrls, e.title, group);
        v->addWidget(attachments_);
    }
}

QWidget* VaultEntryDetailScreen::buildHeaderCard() {
    const VaultEntry& e = *entry();
    // The table lookup needs an exact match, so blanks around the stored category are removed
    // before the colour, the icon and the label are derived from it.
    const QString category = e.category.trimmed();
    const QColor color = vaultCategoryColor(category);
    auto* card = new CardFrame(Palette::surface, Palette::border, VM::headerRadius);
    card->setObjectName(QStringLiteral("vaultHeaderCard"));
    card->setShadow(true);
    auto* v = new QVBoxLayout(card);
    // The shadow room is added to the padding on each side, so the inner gap does not shrink by
    // the space the shadow takes.
    const QMargins room = card->shadowRoom();
    v->setContentsMargins(room.left() + Spacing::xxl, room.top() + Spacing::xxl, room.right() + Spacing::xxl,
                          room.bottom() + Spacing::xxl);
    v->setSpacing(0);
    v->addWidget(categoryTile(category, card), 0, Qt::AlignHCenter);
    v->addSpacing(Spacing::lg);
    auto* title = new AppText(e.title, AppTextStyles::headlineSmall(), 0, card);
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(title);
    v->addSpacing(Spacing::sm);
    auto* chips = new QHBoxLayout();
    chips->setSpacing(Spacing::sm);
    // This stretch and the one after the chips share the spare width, which keeps the chips
    // centred whether there is one or two.
    chips->addStretch(1);
    // A blank category shows a dash, so the chip is never empty. Other text goes through translate
    // because built-in categories are stored as translation keys.
    const QString label = category.isEmpty() ? QStringLiteral("-") : translate(category);
    chips->addWidget(chip({}, label, AppTextStyles::overline().withWeight(600).withColor(color),
                          tintOf("vaultCategoryChip", color, 0.10), Palette::textSecondary, &categoryChip_, card));
    // Photos and files are counted together: two photos and one file show 3. With a total of zero
    // the chip is left out.
    const qsizetype attached = e.imageUrls.size() + e.pdfUrls.size();
    if (attached > 0)
        chips->addWidget(chip(QStringLiteral("attach_file"), QString::number(attached),
                              AppTextStyles::hint().withWeight(600), Palette::raised, Palette::textSecondary,
                              &attachmentCount_, card));
    chips->addStretch(1);
    v->addLayout(chips);
    const QString url = e.url.value_or(QString());
    if (!url.isEmpty()) {
        v->addSpacing(Spacing::lg);
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
        h->setSpacing(Spacing::sm);
        h->addWidget(new IconView(QStringLiteral("open_in_new"), VM::urlIcon, Palette::primary, row));
        auto* text = new AppText(url, AppTextStyles::overline().withColor(Palette::primary()), 1, row);
        h->addWidget(text, 1);
        auto* surface = new TappableSurface(
            row, [this] { openUrl(); }, {}, VM::urlRadius, card);
        surface->setBackground(withAlpha(Palette::primary(), 0.10));
        surface->setObjectName(QStringLiteral("vaultUrlRow"));
        urlRow_ = surface;
        v->addWidget(surface);
    }
    return card;
}

QWidget* VaultEntryDetailScreen::buildCredentialsCard() {
    const VaultEntry& e = *entry();
    auto* card = new CardFrame(Palette::surface, Palette::border, VM::cardRadius);
    card->setObjectName(QStringLiteral("vaultCredentialsDetail"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::lg);
    v->setSpacing(Spacing::sm);
    v->addWidget(cardHeading(QStringLiteral("key"), tx("vault.credentials"), card));
    // Each row is appended to secretRows_ in display order and also returned, so the caller can
    // keep the ones that change later. The username row is never hidden, so its pointer is not
    // kept.
    auto add = [this, v, card](CopyableSecretFieldOptions o) {
        auto* field = new CopyableSecretField(std::move(o), card);
        secretRows_ << field;
        v->addWidget(field);
        return field;
    };
    const QString username = e.username.value_or(QString());
    if (!username.isEmpty()) {
        CopyableSecretFieldOptions o;
        o.icon = QStringLiteral("person_outline");
        o.label = tx("vault.username");
        o.value = username;
        // The username is captured as a copy, so copying does not depend on the entry object still
        // being the one this card was built from.
        o.onCopy = [this, username] { copySecret(username, tx("vault.username")); };
        add(o);
    }
    // A null row pointer doubles as the sign that the entry has no such secret; showSecrets relies
    // on it.
    passwordRow_ = e.password.value_or(QString()).isEmpty() ? nullptr : add(passwordRowOptions());
    pinRow_ = e.pin.value_or(QString()).isEmpty() ? nullptr : add(pinRowOptions());
    return card;
}

namespace {
// A hidden or shown secret row; the bullets stand in for the value while hidden.
CopyableSecretFieldOptions secretRowOptions(const QString& icon, const QString& label, const QString& value,
                                            int bullets, bool shown, std::function<void()> toggle,
                                            std::function<void()> copy) {
    CopyableSecretFieldOptions o;
    o.icon = icon;
    o.label = label;
    // The number of bullets is fixed by the caller and does not follow the value: a password of 12
    // characters shows 8 bullets, so its length is not given away.
    o.value = shown ? value : QString(bullets, QChar(0x2022));
    o.secret = true;
    o.revealed = shown;
    // This is the same constant that starts the timer in toggleReveal, so the time the row is told
    // matches the moment the value is hidden.
    o.autoHideMs = int(VaultEntryDetailScreen::kRevealTime.count());
    o.onToggleReveal = std::move(toggle);
    o.onCopy = std::move(copy);
    return o;
}
}  // namespace

CopyableSecretFieldOptions VaultEntryDetailScreen::passwordRowOptions() {
    const QString password = entry() ? entry()->password.value_or(QString()) : QString();
    // The copy action captures the real password and not the displayed text, so copying works
    // while only bullets are shown. The value and the flag are read afresh on each call, which is
    // what lets showSecrets refresh the row with new options.
    return secretRowOptions(
        QStringLiteral("password"), tx("common.password"), password, 8, showPassword_,
        [this] { togglePasswordReveal(); }, [this, password] { copySecret(password, tx("common.password")); });
}

// Works like the password's options, with four bullets and with the PIN's own flag and timer.
CopyableSecretFieldOptions VaultEntryDetailScreen::pinRowOptions() {
    const QString pin = entry() ? entry()->pin.value_or(QString()) : QString();
    return secretRowOptions(
        QStringLiteral("pin"), tx("vault.pin"), pin, 4, showPin_, [this] { togglePinReveal(); },
        [this, pin] { copySecret(pin, tx("vault.pin")); });
}

// Updates the secret rows in place, which leaves the other cards untouched. The full rebuild is
// only for the case where neither row exists.
void VaultEntryDetailScreen::showSecrets() {
    if (!passwordRow_ && !pinRow_) {
        rebuildCards();
        return;
    }
    if (passwordRow_) passwordRow_->setOptions(passwordRowOptions());
    if (pinRow_) pinRow_->setOptions(pinRowOptions());
}

// buildCards calls this only after it has found notes, so the entry is read without a test.
QWidget* VaultEntryDetailScreen::buildNotesCard() {
    auto* card = new CardFrame(Palette::surface, Palette::border, VM::cardRadius);
    card->setObjectName(QStringLiteral("vaultNotesCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    v->setSpacing(Spacing::md);
    v->addWidget(cardHeading(QStringLiteral("note"), tx("common.notes"), card));
    auto* notes = new AppText(entry()->notes, AppTextStyles::bodyMedium(), 0, card);
    notes->setObjectName(QStringLiteral("vaultNotesText"));
    v->addWidget(notes);
    return card;
}

// Flips one secret between hidden and shown and, when it is now shown, starts the countdown that
// hides it again. shown must be a flag of this screen and not a local variable, because the
// timer's callback writes to it after this method has returned.
void VaultEntryDetailScreen::toggleReveal(bool& shown, std::unique_ptr<Timer>& timer) {
    // Stopping comes first, so a countdown left from an earlier reveal cannot cut a new one short.
    // After a reveal, a hide and a second reveal, the full time runs again; after a hide, no timer
    // is left running.
    timer->stop();
    shown = !shown;
    showSecrets();
    if (!shown) return;
    QPointer<VaultEntryDetailScreen> self(this);
    timer->start(kRevealTime, [self, &shown] {
        // The pointer is tested before shown is touched, because the flag belongs to the screen
        // and would be gone with it.
        if (!self || self->closed()) return;
        shown = false;
        self->showSecrets();
    });
}

// Password and PIN have separate flags and timers, so revealing one neither hides the other nor
// extends its time.
void VaultEntryDetailScreen::togglePasswordReveal() { toggleReveal(showPassword_, passwordTimer_); }

void VaultEntryDetailScreen::togglePinReveal() { toggleReveal(showPin_, pinTimer_); }

void VaultEntryDetailScreen::copySecret(const QString& value, const QString& label) {
    // An empty value leaves the clipboard as it is and shows no notice.
    if (value.isEmpty()) return;
    copyWithNotice(this, value, label);
}

QCoro::Task<void> VaultEntryDetailScreen::toggleFavorite() {
    // The screen may be destroyed while the write is awaited, so after that point it is reached
    // only through this guarded pointer.
    QPointer<VaultEntryDetailScreen> self(this);
    // The repository is given the current state, not the wanted one, and it is read before the
    // coroutine can suspend.
    const bool current = entry() ? entry()->isFavorite : false;
    try {
        QCoro::Task<void> toggle = deps_.repo.toggleFavorite(recordId(), current);
        co_await std::move(toggle);
    } catch (...) {
        // The failure is logged even if the page has gone, but the toast needs a screen that is
        // still open. Catching here also keeps the error from leaving the detached task.
        debugLog(QStringLiteral("[Vault] favourite error: ") + errorTextWithoutDetails(std::current_exception()));
        if (self && !self->closed()) showErrorToast(self, tx("common.error"));
    }
}

void VaultEntryDetailScreen::openUrl() {
    if (!entry()) return;
    const QString stored = entry()->url.value_or(QString());
    // A blank address ends quietly, without the error toast.
    if (stored.trimmed().isEmpty()) return;
    // Strict parsing refuses malformed text instead of repairing it, so an address with a space
    // inside, such as "my site.com", is reported and not opened.
    const QUrl url(vaultUrlToOpen(stored), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !opener().canOpenUrl(url) ||
        !opener().openUrlIn(url, UrlLaunchMode::externalApplication))
        showErrorToast(this, tx("vault.url_error"));
}

}  // namespace qw
