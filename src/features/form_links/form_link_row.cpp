/*
 * Builds the card for one form link and runs its copy, delete and process actions. FormLinkRow
 * holds the link and its optional submission; setData() replaces both and rebuild() makes the
 * whole card anew, but only when a key joined from the data differs from the last one. The
 * FormSubmissionPanel inside the card owns no action of its own: its button calls back into
 * runProcess() on the row. Deleting and processing are coroutines that can outlast both the card
 * and the row, so state that must survive a rebuild lives in the row, and the row's life is tested
 * after waits.
 */
#include "features/form_links/form_links_screen.h"

#include "core/translations.h"
#include "features/clients/linked_client_view.h"
#include "features/form_links/form_links.h"
#include "ui/box_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/style/component_styles.h"
#include "ui/style/form_link_metrics.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QGuiApplication>

namespace qw {

namespace FM = FormLinkMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The rounded tinted back of a card, edge to edge inside the surface card.
class TintedBody : public QWidget {
public:
    // The tint is kept as a role and called in paintEvent(), so the colour is looked up at each
    // paint and not fixed at construction.
    TintedBody(ColorRole tint, QWidget* parent) : QWidget(parent), tint_(std::move(tint)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tint_());
        p.drawRoundedRect(QRectF(rect()), FM::cardRadius, FM::cardRadius);
    }

private:
    ColorRole tint_;
};

// A link's address on at most two lines, struck through once the link cannot be used.
class AddressText : public QWidget {
public:
    // The strike-out goes into the widget's own font because lines() measures with font() and
    // paintEvent() draws with it; wrapping and drawing must use the same one. The size policy
    // announces height-for-width, so a layout asks heightForWidth() again when the width changes.
    AddressText(QString text, ColorRole color, bool struck, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), color_(std::move(color)) {
        QFont f = AppTextStyles::bodySmall().font();
        f.setStrikeOut(struck);
        setFont(f);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // Rounded up, because a fractional text height cut to an int would clip the last line.
    int heightForWidth(int width) const override { return int(std::ceil(lines(width).height())); }
    QSize sizeHint() const override { return {FM::metaSideBySideWidth, heightForWidth(FM::metaSideBySideWidth)}; }
    // The zero minimum width lets a layout squeeze the address below its preferred width; it then
    // wraps or is cut to the two-line limit and does not force the card wider.
    QSize minimumSizeHint() const override { return {0, heightForWidth(FM::metaSideBySideWidth)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        p.setPen(color_());
        // Wrapped again at the current width at each paint, by the same function that answers
        // heightForWidth(), so the drawn lines agree with the height asked for.
        const WrappedText w = lines(width());
        for (int i = 0; i < w.lines.size(); ++i)
            p.drawText(QRectF(0, i * w.lineHeight, width(), w.lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       w.lines[i]);
    }

private:
    // Shared by measuring and painting. The result holds plain text again: the break marks are put
    // in before wrapping and taken out of each finished line.
    WrappedText lines(int width) const {
        const TextStyle style = AppTextStyles::bodySmall();
        // An address has no blanks to break at: it wraps anywhere.
        QString breakable;
        // A zero-width space after each character gives the wrapper a break point there: "abc"
        // becomes a, mark, b, mark, c, mark, and may split after any letter.
        for (const QChar c : text_) breakable += QString(c) + QChar(0x200B);
        // A widget not laid out yet can have width 0; the wrapper is then given 1, so it never
        // gets a zero or negative width.
        WrappedText w = wrapText(breakable, font(), std::max(1, width), 2, style.lineHeightPx());
        for (QString& line : w.lines) line.remove(QChar(0x200B));
        return w;
    }
    QString text_;
    ColorRole color_;
};

// The creation and expiry lines: side by side from 260 wide, else one under the other.
class DateLines : public QWidget {
public:
    // Both lines arrive without a parent and are owned by this widget from here on. Equal stretch
    // gives each half of the row while they stand side by side.
    DateLines(QWidget* first, QWidget* second, QWidget* parent) : QWidget(parent) {
        box_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        box_->setContentsMargins(0, 0, 0, 0);
        box_->setSpacing(Spacing::md);
        first->setParent(this);
        second->setParent(this);
        box_->addWidget(first, 1);
        box_->addWidget(second, 1);
    }
    bool sideBySide() const { return box_->direction() == QBoxLayout::LeftToRight; }

protected:
    // The direction follows the real width, which is known only after a resize: at 260 the lines
    // share a row, at 259 they stack. It is set only when it differs, so an ordinary resize does
    // not cause another layout pass.
    void resizeEvent(QResizeEvent* e) override {
        const auto wanted = width() >= FM::metaSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (box_->direction() != wanted) box_->setDirection(wanted);
        QWidget::resizeEvent(e);
    }

private:
    QBoxLayout* box_;
};

}  // namespace

// ---- small pieces ----

CardIconButton::CardIconButton(const QString& icon, const ColorRole& color, std::function<void()> onTap,
                               QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    auto* box = new IconButtonBox(
        icon, FM::iconButtonIcon, color, tinted(color, FM::iconButtonTintAlpha), Radius::control,
        (FM::iconButtonSide - FM::iconButtonIcon) / 2, [this] { tap(); }, this);
    bareRow(this)->addWidget(box);
    setFixedSize(box->sizeHint());
}

void CardIconButton::tap() {
    // Calling an empty std::function throws, so a button made without an action ignores the tap.
    if (onTap_) onTap_();
}

// Without a colour the line uses the secondary text colour; the expiry line passes one only once
// the link has expired. The icon keeps the role, while the text gets the colour value of this
// moment.
LinkMetaLine::LinkMetaLine(const QString& icon, const QString& text, std::optional<ColorRole> color, QWidget* parent)
    : QWidget(parent) {
    const ColorRole c = color.value_or(Palette::textSecondary);
    auto* h = bareRow(this, FM::metaGap);
    h->addWidget(new IconView(icon, FM::metaIcon, c, this), 0, Qt::AlignTop);
    h->addWidget(new AppText(text, AppTextStyles::caption().withColor(c()), 2, this), 1);
}

// One titled block of label and value rows. The rows are moved into rows_ first and read from
// there, since the parameter is empty after the move.
SubmissionDetailGroup::SubmissionDetailGroup(const QString& icon, const QString& title, QList<SubmissionDetailRow> rows,
                                             QWidget* parent)
    : QWidget(parent), title_(title), rows_(std::move(rows)) {
    auto* v = bareColumn(this, Spacing::xsPlus);
    // A group without rows shows neither heading nor panel and takes no height of its own, so
    // callers may add it without checking first.
    if (rows_.isEmpty()) {
        setFixedHeight(0);
        return;
    }
    auto* head = new QWidget(this);
    auto* h = bareRow(head, Spacing::xsPlus);
    h->addWidget(new IconView(icon, IconSize::sm, Palette::primary, head), 0, Qt::AlignTop);
    h->addWidget(new AppText(title, AppTextStyles::labelLarge().withColor(Palette::primary()), 2, head), 1);
    v->addWidget(head);
    QList<QWidget*> lines;
    for (const SubmissionDetailRow& r : rows_) {
        auto* line = new QWidget;
        auto* l = bareRow(line, Spacing::sm);
        auto* label = new AppText(r.label + QLatin1Char(':'),
                                  AppTextStyles::caption().withColor(Palette::textSecondary()), 1, line);
        // The fixed label width makes the values of all rows start at the same x, whatever the
        // length of each label.
        label->setFixedWidth(FM::detailLabelWidth);
        l->addWidget(label, 0, Qt::AlignTop);
        l->addWidget(new AppText(r.value, AppTextStyles::bodySmall(), r.twoLines ? 2 : 0, line), 1);
        lines << line;
    }
    auto* panel = new InfoPanel(lines,
                                QMargins(DisplayMetrics::infoPanelPadH, DisplayMetrics::infoPanelPadV,
                                         DisplayMetrics::infoPanelPadH, DisplayMetrics::infoPanelPadV),
                                this);
    panel->layout()->setSpacing(FM::detailRowGap);
    v->addWidget(panel);
}

// ---- the submission panel ----

FormSubmissionPanel::FormSubmissionPanel(FormLinkRow* owner, const FormLink& link, const FormSubmission& s,
                                         const ClientRepo& clients, QWidget* parent)
    : QWidget(parent), row_(owner) {
    setObjectName(QStringLiteral("formSubmissionPanel"));
    auto* v = bareColumn(this, FM::panelGap);
    const bool processed = s.isProcessed;
    const ColorRole accent = processed ? Palette::success : Palette::warning;

    // The header: tapping it unfolds what was sent.
    auto* head = new QWidget;
    auto* h = bareRow(head, Spacing::md, QMargins(0, Spacing::xs, 0, Spacing::xs));
    h->addWidget(new GradientIconTile(processed ? QStringLiteral("check") : QStringLiteral("pending_actions"), accent(),
                                      GradientIconTile::small, head),
                 0, Qt::AlignVCenter);
    auto* texts = new QWidget(head);
    auto* tv = bareColumn(texts, Spacing::xxs);
    const QString name = submittedTrimmed(s.clientData, "name");
    // Three cases: a name was sent, so it is the title; no name and no client, so the title is
    // "-"; no name but a client, so the title is looked up through a LinkedClientView.
    if (!name.isEmpty() || !link.hasClient()) {
        titleBox_ =
            new AppText(name.isEmpty() ? QStringLiteral("-") : name, AppTextStyles::bodyMediumStrong(), 2, texts);
        titleBox_->setObjectName(QStringLiteral("submissionTitle"));
    } else {
        // No name sent to a bound link: the client's name as it is now.
        titleBox_ = new LinkedClientView(
            *link.clientId,
            [](const std::optional<Client>& client, bool loaded) -> QWidget* {
                auto* title = new AppText(loaded && client ? client->name : QStringLiteral("…"),
                                          AppTextStyles::bodyMediumStrong(), 1);
                title->setObjectName(QStringLiteral("submissionTitle"));
                return title;
            },
            texts, clients);
    }
    tv->addWidget(titleBox_);
    const QString email = submittedTrimmed(s.clientData, "email");
    const QString phone = submittedTrimmed(s.clientData, "phone");
    // The first non-empty choice wins: email, then phone, then a fixed text for a link with a
    // client. With no email and phone "555" the subtitle is "555". With nothing to show it stays
    // empty and no line is added.
    subtitle_ = !email.isEmpty()   ? email
                : !phone.isEmpty() ? phone
                : link.hasClient() ? tx("form_link.bound_submission")
                                   : QString();
    if (!subtitle_.isEmpty())
        tv->addWidget(new AppText(subtitle_, AppTextStyles::caption().withColor(Palette::textSecondary()), 2, texts));
    h->addWidget(texts, 1);
    auto* chevron = new RotatingChevron(QStringLiteral("expand_more"), IconSize::lg, Palette::textSecondary(), head);
    chevron_ = chevron;
    h->addWidget(chevron, 0, Qt::AlignVCenter);
    auto* headSurface = new TappableSurface(
        head, [this] { setExpanded(!expanded_); }, {}, Radius::control, this);
    headSurface->setObjectName(QStringLiteral("submissionPanelHeader"));
    v->addWidget(headSurface);

    // What was sent, folded at first.
    auto* body = new QWidget;
    auto* bv = bareColumn(body, FM::detailGroupGap, QMargins(0, 0, 0, Spacing::xs));
    for (const SubmissionGroupSpec& g : submissionGroups(s, link.hasClient()))
        bv->addWidget(new SubmissionDetailGroup(g.icon, g.title, g.rows, body));
    auto* footer = new QWidget(body);
    auto* fh = bareRow(footer, Spacing::sm);
    fh->addWidget(new LinkMetaLine(QStringLiteral("schedule"), shortDateTimeText(s.submittedAt), std::nullopt, footer),
                  1, Qt::AlignVCenter);
    // The button exists only for an unprocessed submission; otherwise process_ is left alone here.
    // The task is started on the row, not on this panel, because a rebuild may delete the panel
    // while the task is still waiting.
    if (!processed) {
        auto* button = new AppButton(
            tx("form_link.process_one"), [this] { detach(row_->runProcess(), row_, QStringLiteral("FormLinkRow")); },
            ButtonVariant::success, ButtonSize::small, footer);
        button->setObjectName(QStringLiteral("processSubmission"));
        button->setIcon(QStringLiteral("check"));
        process_ = button;
        fh->addWidget(button, 0, Qt::AlignVCenter);
    }
    bv->addWidget(footer);
    content_ = new CollapsibleSection(body, true, this);
    connect(content_, &CollapsibleSection::openingChanged, chevron, &RotatingChevron::setTurns);  // half a turn
    v->addWidget(content_);
}

// Used both by a header tap and by the row when it restores the fold state after a rebuild.
// expanded_ and the section change together, because the next tap negates expanded_.
void FormSubmissionPanel::setExpanded(bool on) {
    expanded_ = on;
    content_->setCollapsed(!on);
}

void FormSubmissionPanel::setProcessing(bool on) {
    // The cast gives null when there is no process button, so for a processed submission this does
    // nothing.
    if (auto* b = qobject_cast<AppButton*>(process_)) b->setLoading(on);
}

// ---- a link's card ----

FormLinkRow::FormLinkRow(FormLink link, std::optional<FormSubmission> submission, const FormLinksDeps& deps,
                         QWidget* parent)
    : QWidget(parent), link_(std::move(link)), submission_(std::move(submission)), deps_(deps) {
    setObjectName(QStringLiteral("formLinkRow"));
    setProperty("linkId", link_.id);
    layout_ = bareColumn(this);
    rebuild();
    // Its dates and texts follow the format settings and the language, not only its data.
    const auto redraw = [this] {
        // Theme, language and date format are not part of the key, so without clearing it
        // rebuild() would find it equal and return. A real key contains separators and so never
        // equals the empty string.
        builtKey_.clear();
        rebuild();
    };
    followTheme(this, redraw);
    connect(&FormatSettingsNotifier::instance(), &FormatSettingsNotifier::changed, this, redraw);
    connect(&Translations::instance(), &Translations::languageChanged, this, redraw);
}

// Cheap to call repeatedly with equal data: rebuild() then returns before touching a widget, and
// fold state and chip stay as they are.
void FormLinkRow::setData(FormLink link, std::optional<FormSubmission> submission) {
    link_ = std::move(link);
    submission_ = std::move(submission);
    rebuild();
}

// Compares the key, saves what must survive, deletes the old card, then builds header, address,
// dates and submission panel and wraps them in a new SurfaceCard.
void FormLinkRow::rebuild() {
    const Instant now = deps_.now();
    const bool expired = link_.isExpired(now);
    const bool pending = formLinkIsPending(submission_);
    // Rebuilt only when something it shows changed: the clock ticks every 30 s.
    const QString key = QStringList{link_.id,
                                    link_.code,
                                    link_.language,
                                    link_.scope,
                                    link_.clientId.value_or(QString()),
                                    QString::number(link_.isUsed),
                                    QString::number(expired),
                                    toUtcIso(link_.expiresAt),
                                    submission_ ? submission_->id : QString(),
                                    submission_ ? QString::number(submission_->isProcessed) : QString(),
                                    submission_ ? QString::fromStdString(submission_->clientData.dump()) : QString(),
                                    submission_ ? QString::fromStdString(submission_->vehicles.dump()) : QString(),
                                    submission_ ? QString::fromStdString(submission_->properties.dump()) : QString()}
                            .join(QLatin1Char('\x1f'));
    if (key == builtKey_) return;
    builtKey_ = key;
    // Read before the card is deleted, since the panel goes with it.
    const bool wasExpanded = panel_ && panel_->expanded();
    // The client chip outlives the card: made again, it would stand empty until its watch answered.
    LinkedClientChip* keptChip = link_.hasClient() ? chip_ : nullptr;
    // Deleting a widget deletes its children, so the chip is taken out of the card first. If the
    // link no longer has a client, the chip is not kept and goes with the card.
    if (keptChip) keptChip->setParent(nullptr);
    delete card_;
    // These pointed into the deleted card. They must be null in case the new card has no such
    // part: an inactive link gets no copy button, a link without submission no panel.
    copy_ = nullptr;
    chip_ = nullptr;
    panel_ = nullptr;

    const FormLinkStatus status = formLinkStatus(link_, now);
    const bool active = !link_.isUsed && !expired;
    // A pending submission overrides the link's status colour: a used link with unprocessed data
    // is drawn in the warning colour, with its own tint strength, and marked as selected.
    const ColorRole accent = pending ? Palette::warning : status.color;

    auto* body = new TintedBody(tinted(accent, pending ? FM::pendingTintAlpha : FM::cardTintAlpha), nullptr);
    auto* v =
        bareColumn(body, FM::headerGap, QMargins(FM::cardPadding, FM::cardPadding, FM::cardPadding, FM::cardPadding));

    // Header: scope, status and chips, then copy and delete.
    auto* header = new QWidget(body);
    auto* h = bareRow(header, Spacing::md);
    h->addWidget(new GradientIconTile(formLinkScopeIcon(link_.scope), accent(), GradientIconTile::regular, header), 0,
                 Qt::AlignTop);
    auto* middle = new QWidget(header);
    auto* mv = bareColumn(middle, Spacing::xsPlus);
    auto* titleRow = new QWidget(middle);
    auto* tr = bareRow(titleRow, Spacing::sm);
    tr->addWidget(
        new AppText(translate(formLinkScopeLabelKey(link_.scope)), AppTextStyles::bodyMediumStrong(), 1, titleRow), 1,
        Qt::AlignVCenter);
    auto* pill = new StatusPill(translate(status.labelKey), status.color(), status.icon, titleRow);
    pill->setObjectName(QStringLiteral("linkStatus"));
    tr->addWidget(pill, 0, Qt::AlignVCenter);
    mv->addWidget(titleRow);
    if (submission_ || link_.hasClient()) {
        auto* chips = new QWidget(middle);
        auto* ch = new WrapLayout(FM::chipGap, FM::chipGap, chips);
        if (submission_) {
            auto* subPill = submission_->isProcessed ? new StatusPill(tx("form_link.sub_processed"), Palette::success(),
                                                                      QStringLiteral("check"), chips)
                                                     : new StatusPill(tx("form_link.sub_pending"), Palette::warning(),
                                                                      QStringLiteral("pending_actions"), chips);
            subPill->setObjectName(QStringLiteral("submissionChip"));
            ch->addWidget(subPill);
        }
        if (link_.hasClient()) {
            LinkedClientChip* chip = keptChip;
            if (chip) {
                chip->setParent(chips);
                chip->setLink(link_);
                // Qt hides a widget when its parent changes, so the kept chip must be shown again
                // explicitly.
                chip->show();
            } else {
                chip = new LinkedClientChip(link_, deps_.formLinks().clients(), chips);
            }
            chip_ = chip;
            ch->addWidget(chip);
        }
        mv->addWidget(chips);
    }
    h->addWidget(middle, 1);
    // A used or expired link offers no copy button; its address below is struck through and grey
    // by the same test.
    if (active) {
        auto* copy = new CardIconButton(
            QStringLiteral("content_copy"), Palette::primary, [this] { copyAddress(); }, header);
        copy->setObjectName(QStringLiteral("copyLink"));
        copy_ = copy;
        h->addWidget(copy, 0, Qt::AlignTop);
    }
    auto* remove = new CardIconButton(
        QStringLiteral("delete"), Palette::danger,
        [this] { detach(deleteLink(), this, QStringLiteral("FormLinkRow")); }, header);
    remove->setObjectName(QStringLiteral("deleteLink"));
    h->addWidget(remove, 0, Qt::AlignTop);
    v->addWidget(header);

    // The address and the dates.
    const ColorRole urlColor = active ? Palette::primary : Palette::textSecondary;
    auto* urlLine = new QWidget;
    auto* uh = bareRow(urlLine, Spacing::xsPlus);
    uh->addWidget(new IconView(QStringLiteral("link"), FM::urlIcon, urlColor, urlLine), 0, Qt::AlignTop);
    auto* address = new AddressText(formLinkUrl(link_.code, link_.language), urlColor, !active, urlLine);
    address->setObjectName(QStringLiteral("linkAddress"));
    uh->addWidget(address, 1);
    auto* created = new LinkMetaLine(QStringLiteral("calendar_today"), shortDateTimeText(link_.createdAt));
    auto* expires = new LinkMetaLine(QStringLiteral("timer"), shortDateTimeText(link_.expiresAt),
                                     expired ? std::optional<ColorRole>(Palette::danger) : std::nullopt);
    expires->setObjectName(QStringLiteral("linkExpiry"));
    auto* dates = new DateLines(created, expires, nullptr);
    v->addWidget(new InfoPanel({urlLine, dates},
                               QMargins(DisplayMetrics::infoPanelPadH, DisplayMetrics::infoPanelPadV,
                                        DisplayMetrics::infoPanelPadH, DisplayMetrics::infoPanelPadV),
                               body));

    if (submission_) {
        panel_ = new FormSubmissionPanel(this, link_, *submission_, deps_.formLinks().clients(), body);
        // A rebuild can happen while runProcess() is waiting. The new panel takes the loading
        // state from the row and opens again if the old one was open.
        panel_->setProcessing(processing_);
        if (wasExpanded) panel_->setExpanded(true);
        v->addWidget(panel_);
    }

    SurfaceCard::Options o;
    o.accentColor = accent();
    o.padding = 0;
    o.cornerRadius = FM::cardRadius;
    o.selected = pending;
    o.expandChild = true;
    card_ = new SurfaceCard(body, o, this);
    layout_->addWidget(card_);
}

// Builds the address with the same call as the card's text, so the copied address is the one
// displayed. A copy function in deps_ takes the place of the system clipboard.
void FormLinkRow::copyAddress() {
    const QString url = formLinkUrl(link_.code, link_.language);
    if (deps_.copy)
        deps_.copy(url);
    else
        QGuiApplication::clipboard()->setText(url);
    showSuccessToast(this, tx("form_link.link_copied"));
}

// Asks first, then deletes through the repository and reports by toast. The row does not remove
// itself from its parent on success.
QCoro::Task<void> FormLinkRow::deleteLink() {
    if (busy_) co_return;
    const LifeGuard alive(this);
    ConfirmOptions options;
    options.confirmLabel = tx("common.delete");
    options.showCancel = true;
    QCoro::Task<std::optional<bool>> ask =
        showConfirmSheet(this, tx("form_link.delete_confirm"), tx("common.delete"), options);
    const std::optional<bool> yes = co_await std::move(ask);
    // A sheet closed without an answer gives an empty optional, which also differs from true, so
    // only an explicit yes goes on. The life test stands first because the row may have gone while
    // the sheet was open.
    if (!alive || yes != true) co_return;
    busy_ = true;
    // Copied before the wait, because setData() may replace link_ meanwhile.
    const QString id = link_.id;
    const FormLinkRepo& repo = deps_.formLinks();
    bool failed = false;
    try {
        QCoro::Task<void> remove = repo.deleteLink(id);
        co_await std::move(remove);
    } catch (...) {
        debugLog(QStringLiteral("[FormLinkRow] delete failed: ") + errorText(std::current_exception()));
        // The outcome is carried in a flag so that the toast, which needs the row, comes after the
        // life test below.
        failed = true;
    }
    if (!alive) co_return;
    busy_ = false;
    if (failed)
        showErrorToast(this, tx("common.error"));
    else
        showSuccessToast(this, tx("common.deleted"));
}

// Looks for matching clients, lets the user choose one if there are any, then processes the
// submission with that choice. processing_ is held over the whole run and released after success
// and failure alike.
QCoro::Task<void> FormLinkRow::runProcess() {
    if (processing_ || !submission_) co_return;
    // Taken at once, so a second press while the matches load (or their sheet is open) does nothing.
    processing_ = true;
    const LifeGuard alive(this);
    // A copy, so matching and processing work on the same data even if setData() replaces or
    // clears submission_ during a wait.
    const FormSubmission submission = *submission_;
    const FormLinkRepo& repo = deps_.formLinks();
    std::optional<QString> chosen;
    try {
        QCoro::Task<std::vector<Client>> match = repo.findMatchingClients(submission);
        const std::vector<Client> matches = co_await std::move(match);
        if (!alive) co_return;
        if (!matches.empty()) {
            const QString phone = submittedText(submission.clientData, "phone");
            QCoro::Task<std::optional<QString>> choose = deps_.chooseExistingClient
                                                             ? deps_.chooseExistingClient(this, matches, phone)
                                                             : showExistingClientSheet(this, matches, phone);
            chosen = co_await std::move(choose);
        }
    } catch (...) {
        debugLog(QStringLiteral("[FormLinks] Eşleşen müşteri sorgusu başarısız: ") +
                 errorText(std::current_exception()));
        // A failed lookup does not stop the run: processing continues with no chosen client, just
        // as when no match was found.
        chosen.reset();
    }
    if (!alive) co_return;
    // The panel is looked up again after each wait, since a rebuild may have replaced it or left
    // none.
    if (panel_) panel_->setProcessing(true);
    bool ok = false;
    try {
        QCoro::Task<FormSubmissionOutcome> run = repo.processSubmission(submission, chosen);
        ok = (co_await std::move(run)).success;
    } catch (...) {
        debugLog(QStringLiteral("[FormLinks] Process submission error: ") + errorText(std::current_exception()));
        ok = false;
    }
    if (!alive) co_return;
    processing_ = false;
    if (panel_) panel_->setProcessing(false);
    if (ok)
        showSuccessToast(this, tx("form_link.processed_one"));
    else
        showErrorToast(this, tx("common.error"));
}

}  // namespace qw
