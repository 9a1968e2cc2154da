/*
 * Shows one sync conflict in a bottom sheet and waits until it is answered or closed.
 * showSyncConflictDialog prepares the content, and its builder puts a ConflictSheetView with one
 * ConflictFieldRowWidget per field into the sheet. A button press goes through chooseSide, which
 * asks for confirmation where needed, locks the buttons, runs the answer action and closes the
 * sheet. The steps share a DialogState, whose stored error is rethrown to the caller after the
 * sheet has closed. An information-only sheet may be dismissed, and closing it reports false to
 * the action.
 */
#include "features/sync/conflict_dialog.h"

#include "core/errors.h"
#include "core/translations.h"
#include "features/attachments/attachment_tile.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/style/bottom_sheet_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/style_sheets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <exception>
#include <memory>

namespace qw {

namespace SHM = BottomSheetMetrics;

namespace {

// Takes the first name the icon set has, so the order is the order of preference: with no
// "sync_problem" but a "sync", the sheet shows "sync". If none exists the name is empty, and
// iconLabel then leaves a blank box of the same size, which keeps the text beside it in place.
QString firstIcon(std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (AppIcons::has(QString::fromLatin1(n))) return QString::fromLatin1(n);
    return {};
}

QString sheetIconName() { return firstIcon({"sync_problem", "sync", "warning"}); }
QString thisDeviceIconName() { return firstIcon({"phone_android", "smartphone", "phone"}); }
QString otherDeviceIconName() { return firstIcon({"devices", "devices_other", "sync"}); }

QColor sideColor(bool thisDevice) { return thisDevice ? AppColors::primary() : AppColors::textMuted(); }

QLabel* textLabel(const QString& text, const TextStyle& style, QWidget* parent, int maxLines = 0) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    // Record values are shown as typed. Under Qt's automatic format a value such as "<b>x</b>"
    // would be rendered as markup.
    l->setTextFormat(Qt::PlainText);
    applyTextStyle(l, style);
    // Limits the height, not the text: what goes beyond is cut off. With a line height of 20.5 px
    // and 3 lines the limit is 62 px (61.5 rounded up) plus the slack. Zero lines means no limit.
    if (maxLines > 0) l->setMaximumHeight(int(std::ceil(style.lineHeightPx() * maxLines)) + Layout::clampedTextSlack);
    return l;
}

QLabel* iconLabel(const QString& name, int size, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFixedSize(size, size);
    // Uses the parent's pixel ratio so that the icon stays sharp on dense screens.
    if (!name.isEmpty()) l->setPixmap(AppIcons::pixmap(name, size, color, parent ? parent->devicePixelRatioF() : 1.0));
    return l;
}

// A rounded card in the theme's background colour with a hairline border.
class CardFrame : public QWidget {
public:
    explicit CardFrame(QWidget* parent = nullptr, int radius = Radius::card) : QWidget(parent), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::border(), 1));
        p.setBrush(AppColors::background());
        // A 1 px pen is centred on its path. The half-pixel inset puts the stroke on whole pixels
        // inside the widget: at a width of 100 the path runs from 0.5 to 99.5 and the line covers
        // 0 to 1 and 99 to 100. Without it the outer half would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    }

private:
    int radius_;
};

// Serves both the note under a single field and the one for the whole sheet; the note's compact
// flag picks the smaller icon, text and top margin.
QWidget* lockNoteWidget(const ConflictLockNote& note, QWidget* parent) {
    const bool compact = note.compact;
    const QString text = translate(note.textKey);
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("conflictLockNote"));
    auto* lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, compact ? Spacing::xxs : Spacing::xs, 0, 0);
    lay->setSpacing(Spacing::sm);
    const QColor muted = AppColors::textMuted();
    lay->addWidget(iconLabel(QStringLiteral("lock"), compact ? IconSize::xs : IconSize::md, muted, w), 0, Qt::AlignTop);
    TextStyle style = compact ? AppTextStyles::caption() : AppTextStyles::bodySmall();
    lay->addWidget(textLabel(text, style.withColor(muted), w, 5), 1);
    return w;
}

// Hands the value label back through valueOut, which must not be null, because the field row
// replaces its text when a secret is shown or hidden.
QWidget* valueCard(const ConflictValueCard& c, QLabel** valueOut, QWidget* parent) {
    auto* card = new CardFrame(parent, SHM::valueCardRadius);
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(SHM::valueCardPadH, SHM::valueCardPadV, SHM::valueCardPadH, SHM::valueCardPadV);
    lay->setSpacing(Spacing::xs);
    auto* side =
        textLabel(translate(c.labelKey), AppTextStyles::labelMedium().withColor(sideColor(c.isThisDevice)), card);
    side->setObjectName(c.isThisDevice ? QStringLiteral("thisDeviceLabel") : QStringLiteral("otherDeviceLabel"));
    lay->addWidget(side);
    if (c.imageUrl) {
        // A stored URL comes through the attachment cache (or the network), a path from disk.
        const QUrl url(*c.imageUrl);
        // Only a file URL is turned into a path. A plain path has no scheme, so it is not taken
        // for a local file URL and goes through unchanged, as does a network URL.
        auto* thumb = new AttachmentTile(url.isLocalFile() ? url.toLocalFile() : *c.imageUrl, card);
        thumb->setObjectName(QStringLiteral("conflictThumbnail"));
        thumb->setFit(AttachmentFit::cover);
        thumb->setBoxSize(SHM::valueThumbSide, SHM::valueThumbSide);
        thumb->setFixedSize(SHM::valueThumbSide, SHM::valueThumbSide);
        lay->addWidget(thumb);
    }
    auto* value = textLabel(c.value, AppTextStyles::bodyMedium().withColor(AppColors::textPrimary()), card, 6);
    value->setObjectName(QStringLiteral("conflictValue"));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(value);
    // Takes up the spare height when the neighbouring card is taller, so label and value stay at
    // the top.
    lay->addStretch(1);
    *valueOut = value;
    return card;
}

QWidget* versionCardWidget(const ConflictVersionCard& card, QWidget* parent) {
    const bool thisDevice = card.isThisDevice;
    const std::optional<Instant>& time = card.time;
    auto* w = new QWidget(parent);
    auto* lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(Spacing::sm);
    const QColor color = sideColor(thisDevice);
    lay->addWidget(iconLabel(QStringLiteral("schedule"), IconSize::sm, color, w), 0, Qt::AlignTop);
    QString text = translate(card.labelKey);
    // Without a time the label stands alone. With one, the text is the label, a middle dot and the
    // time, in the registered short format or, if no formatter is set, in the time's own text
    // form.
    if (time) {
        const auto& format = ConflictValueLabels::current().shortDateTimeText;
        text += QStringLiteral(" · ") + (format ? format(*time) : time->toString());
    }
    lay->addWidget(textLabel(text, AppTextStyles::bodySmall().withColor(color), w, 2), 1);
    return w;
}

}  // namespace

// ---- content ----

QString conflictSheetSubtitle(const SyncConflict& conflict) {
    const ConflictEntitySpec* e = conflictEntitySpec(conflict.table);
    QString subtitle = e ? translate(e->titleKey) : QString();
    // The name comes from the remote copy of the record, not the local one. A title "Tasks" and a
    // label "Call back" give "Tasks · Call back"; with an empty label only the title is left.
    const QString label = conflictRecordLabel(conflict.table, conflict.remote);
    if (!label.isEmpty()) subtitle += QStringLiteral(" · ") + label;
    return subtitle;
}

ConflictSheetBody conflictDialogContent(const SyncConflict& conflict, const std::vector<ConflictFieldDiff>& diffs,
                                        int position, int count, bool partial) {
    ConflictSheetBody s = buildConflictSheetBody(conflict, diffs, position, count);
    // The flag can only add to what the body builder found: false never clears a partial state.
    // When it does apply, the note that nothing can be applied has to go, since it would
    // contradict a partly applicable conflict.
    if (partial && !s.partial) {
        s.partial = true;
        s.showNothingApplicable = false;
        s.nothingApplicableNote.reset();
        // The key is checked first so that the sentence does not appear twice in the body text.
        if (s.infoOnly && !s.bodyKeys.contains(QStringLiteral("sync.conflict_info_partial")))
            s.bodyKeys << QStringLiteral(QW_TR_KEY("sync.conflict_info_partial"));
    }
    return s;
}

// ---- field row ----

ConflictFieldRowWidget::ConflictFieldRowWidget(const ConflictFieldDiff& diff, QWidget* parent)
    : QWidget(parent), row_(buildConflictFieldRow(diff)) {
    // row_ holds the state and the widgets only mirror it. The layout is a heading line, the two
    // value cards and, if the field has one, a lock note.
    setObjectName(QStringLiteral("conflictFieldRow"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(SHM::fieldRowPadH, SHM::fieldRowPadV, SHM::fieldRowPadH, SHM::fieldRowPadV);
    lay->setSpacing(SHM::fieldRowGap);

    auto* head = new QHBoxLayout();
    head->setSpacing(Spacing::sm);
    auto* label = textLabel(translate(row_.labelKey),
                            AppTextStyles::bodyMediumStrong().withColor(AppColors::textPrimary()), this, 2);
    head->addWidget(label, 1);
    // Only secret fields get the button, and refresh() tests the pointer before it touches the
    // icon.
    if (row_.secret) {
        reveal_ = new QToolButton(this);
        reveal_->setObjectName(QStringLiteral("revealSecret"));
        reveal_->setAutoRaise(true);
        reveal_->setCursor(Qt::PointingHandCursor);
        reveal_->setIconSize(QSize(IconSize::md, IconSize::md));
        connect(reveal_, &QToolButton::clicked, this, [this] { setRevealed(!row_.revealed); });
        head->addWidget(reveal_, 0, Qt::AlignTop);
    }
    lay->addLayout(head);

    // Starts side by side; resizeEvent corrects the direction once the row gets its real width.
    cards_ = new QBoxLayout(QBoxLayout::LeftToRight);
    cards_->setSpacing(SHM::fieldRowGap);
    cards_->addWidget(valueCard(row_.thisDevice, &thisValue_, this), 1);
    cards_->addWidget(valueCard(row_.otherDevice, &otherValue_, this), 1);
    lay->addLayout(cards_);
    if (row_.lockNote) lay->addWidget(lockNoteWidget(*row_.lockNote, this));
    // Has to come last: it fills the value labels and gives the reveal button its icon and
    // tooltip, so all of them must exist.
    refresh();
}

// One flag covers both cards, so the two sides of a secret are shown or hidden together and can be
// compared.
void ConflictFieldRowWidget::setRevealed(bool revealed) {
    row_ = row_.withRevealed(revealed);
    refresh();
}

bool ConflictFieldRowWidget::sideBySide() const { return cards_->direction() == QBoxLayout::LeftToRight; }

// The text as displayed, so for a secret it follows the revealed state.
QString ConflictFieldRowWidget::thisDeviceText() const { return thisValue_->text(); }

QString ConflictFieldRowWidget::otherDeviceText() const { return otherValue_->text(); }

void ConflictFieldRowWidget::refresh() {
    thisValue_->setText(row_.thisDevice.value);
    otherValue_->setText(row_.otherDevice.value);
    if (reveal_) {
        // The icon and the tooltip name what the next press does, not the present state.
        const QString icon = row_.revealed ? QStringLiteral("visibility_off") : QStringLiteral("visibility");
        reveal_->setIcon(QIcon(AppIcons::pixmap(icon, IconSize::md, AppColors::textSecondary(), devicePixelRatioF())));
        reveal_->setToolTip(translate(row_.revealed ? QStringLiteral("common.hide") : QStringLiteral("common.show")));
    }
}

// Decides by the row's own width rather than the window's, so a narrow sheet on a wide screen
// still stacks the cards.
void ConflictFieldRowWidget::placeCards(int width) {
    const auto dir = conflictCardsSideBySide(width) ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (cards_->direction() != dir) cards_->setDirection(dir);
}

void ConflictFieldRowWidget::resizeEvent(QResizeEvent* event) {
    // Takes the new size from the event and sets the direction before the base class handles the
    // resize.
    placeCards(event->size().width());
    QWidget::resizeEvent(event);
}

void ConflictFieldRowWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::border(), 1));
    // The row is filled with the surface colour while the value cards inside use the background
    // colour, which sets them apart.
    p.setBrush(AppColors::surface());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), SHM::fieldRowRadius, SHM::fieldRowRadius);
}

// ---- sheet ----

ConflictSheetView::ConflictSheetView(const ConflictSheetBody& content, QString subtitle,
                                     std::function<void(bool)> choose, QWidget* parent)
    : QWidget(parent), content_(content), choose_(std::move(choose)) {
    // Three zones from top to bottom: header, scrolling body, footer. Only the body scrolls, so
    // the title and the buttons stay in view however many fields are in conflict.
    setObjectName(QStringLiteral("conflictSheet"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    header_ = new QWidget(this);
    auto* headLay = new QVBoxLayout(header_);
    headLay->setContentsMargins(Layout::sheetSidePadding, 0, Layout::sheetSidePadding, SHM::conflictHeaderBottom);
    headLay->setSpacing(0);
    headLay->addWidget(sheetDragHandle(header_), 0, Qt::AlignHCenter);
    headLay->addSpacing(SHM::conflictHandleGap);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(Spacing::md);
    titleRow->addWidget(iconLabel(sheetIconName(), SHM::conflictIcon, AppColors::warning(), header_), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(SHM::titleGap);
    auto* title = textLabel(translate(QStringLiteral("sync.conflict_title")),
                            AppTextStyles::titleLarge().withColor(AppColors::textPrimary()), header_);
    title->setObjectName(QStringLiteral("conflictTitle"));
    titles->addWidget(title);
    if (!subtitle.isEmpty()) {
        auto* sub = textLabel(subtitle, AppTextStyles::bodySmall().withColor(AppColors::textSecondary()), header_, 2);
        sub->setObjectName(QStringLiteral("conflictSubtitle"));
        titles->addWidget(sub);
    }
    titleRow->addLayout(titles, 1);
    headLay->addLayout(titleRow);
    lay->addWidget(header_);
    lay->addWidget(makeSheetDivider(this));

    scroll_ = new QScrollArea(this);
    // The content follows the viewport's width, so long text wraps. That is needed because the
    // horizontal scroll bar is switched off below.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QColor sheetColor = AppColors::surface();
    StyleSheets::applySheetScrollBar(scroll_);
    // Created without a parent; the scroll area takes ownership in setWidget further down.
    inner_ = new QWidget();
    // The sheet's own colour behind the rows: nothing of the page shows through.
    for (QWidget* w : {static_cast<QWidget*>(scroll_), scroll_->viewport(), inner_}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, sheetColor);
        w->setPalette(pal);
        // A plain child widget does not paint its palette's window colour by itself, so the colour
        // set above would have no effect without this.
        w->setAutoFillBackground(true);
    }
    auto* body = new QVBoxLayout(inner_);
    body->setContentsMargins(Layout::sheetSidePadding, SHM::conflictBodyPadV, Layout::sheetSidePadding,
                             SHM::conflictBodyPadV);
    body->setSpacing(Spacing::md);
    if (content_.counter) {
        counter_ = textLabel(translateArgs(content_.counter->key, content_.counter->args),
                             AppTextStyles::caption().withColor(AppColors::textMuted()), inner_);
        counter_->setObjectName(QStringLiteral("conflictCounter"));
        body->addWidget(counter_);
    }
    QStringList parts;
    // Each key is a sentence of its own; joined by spaces they form one paragraph, limited to six
    // lines.
    for (const QString& k : content_.bodyKeys) parts << translate(k);
    body_ = textLabel(parts.join(QLatin1Char(' ')), AppTextStyles::bodyMedium().withColor(AppColors::textSecondary()),
                      inner_, 6);
    body_->setObjectName(QStringLiteral("conflictBody"));
    body->addWidget(body_);
    if (!content_.versionCards.empty()) {
        auto* versions = new QVBoxLayout();
        versions->setSpacing(Spacing::xs);
        for (const ConflictVersionCard& card : content_.versionCards)
            versions->addWidget(versionCardWidget(card, inner_));
        body->addLayout(versions);
    }
    for (const auto& row : content_.rows) body->addWidget(new ConflictFieldRowWidget(row.diff, inner_));
    if (content_.nothingApplicableNote) {
        lockNote_ = lockNoteWidget(*content_.nothingApplicableNote, inner_);
        body->addWidget(lockNote_);
    }
    body->addStretch(1);
    // Comes after the layout is in place: a scroll area does not show content whose layout is
    // added later.
    scroll_->setWidget(inner_);
    lay->addWidget(scroll_, 1);

    // With no field that can be applied there is no choice to offer, so the footer and both
    // buttons are left out.
    if (content_.anyApplicable) {
        footer_ = new QWidget(this);
        auto* foot = new QVBoxLayout(footer_);
        foot->setContentsMargins(Layout::sheetSidePadding, SHM::footerTop, Layout::sheetSidePadding, SHM::footerBottom);
        foot->setSpacing(SHM::footerGap);
        // Both buttons start with an empty handler. The setChoice call at the end connects them,
        // so that one place decides which button can be pressed.
        useThis_ = new AppButton(translate(QStringLiteral("sync.conflict_use_this")), {}, ButtonVariant::primary,
                                 ButtonSize::medium, footer_);
        useThis_->setObjectName(QStringLiteral("useThisDevice"));
        useThis_->setIcon(thisDeviceIconName());
        useThis_->setFullWidth(true);
        useOther_ = new AppButton(translate(QStringLiteral("sync.conflict_use_other")), {}, ButtonVariant::outline,
                                  ButtonSize::medium, footer_);
        useOther_->setObjectName(QStringLiteral("useOtherDevice"));
        useOther_->setIcon(otherDeviceIconName());
        useOther_->setFullWidth(true);
        foot->addWidget(useThis_);
        foot->addWidget(useOther_);
        lay->addWidget(makeSheetDivider(this));
        lay->addWidget(footer_);
        setChoice(std::nullopt);
    }
}

// Shows the state of the answer on the buttons: no value means still open, true stands for this
// device and false for the other. On a sheet without a footer it does nothing.
void ConflictSheetView::setChoice(std::optional<bool> choice) {
    if (!useThis_) return;
    const ConflictActionState s = conflictActionState(choice);
    // The inner function captures the side by value because it outlives this call. It also holds
    // this view, which owns the buttons through the footer.
    auto press = [this](bool side) {
        return [this, side] {
            if (choose_) choose_(side);
        };
    };
    // A button that is not enabled gets an empty function, so a press on it cannot start a second
    // answer.
    useThis_->setOnPressed(s.useThisEnabled ? std::function<void()>(press(true)) : std::function<void()>());
    useOther_->setOnPressed(s.useOtherEnabled ? std::function<void()>(press(false)) : std::function<void()>());
    useThis_->setLoading(s.useThisBusy);
    useOther_->setLoading(s.useOtherBusy);
}

QList<ConflictFieldRowWidget*> ConflictSheetView::rows() const {
    // Searched in the widget tree, so no separate list has to be kept in step with the body.
    return inner_->findChildren<ConflictFieldRowWidget*>();
}

QString ConflictSheetView::bodyText() const { return body_->text(); }

QString ConflictSheetView::counterText() const { return counter_ ? counter_->text() : QString(); }

// The height at which everything fits without scrolling. It measures the inner widget instead of
// the scroll area, whose own size hint does not grow with its content beyond a limit.
int ConflictSheetView::heightForWidth(int width) const {
    // Wrapped text gets taller as the width shrinks, so the height for this width is preferred to
    // the general size hint. An absent part counts as 0.
    auto measure = [width](QWidget* w) {
        if (!w) return 0;
        return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    };
    int inner =
        inner_->layout()->hasHeightForWidth() ? inner_->layout()->heightForWidth(width) : inner_->sizeHint().height();
    // Each 1 stands for a divider. A header of 80, a body of 300 and a footer of 120 give 80 + 1 +
    // 300 + 121 = 502; without the footer it is 381.
    return measure(header_) + 1 + inner + (footer_ ? measure(footer_) + 1 : 0);
}

QSize ConflictSheetView::sizeHint() const {
    // A zero width would wrap the text absurdly high, so the sheet's maximum width stands in for
    // it.
    const int w = width() > 0 ? width() : kSheetMaxWidth;
    return QSize(w, heightForWidth(w));
}

// ---- the dialog ----

namespace {

// What the sheet's builder, the buttons and a running answer have in common. The guarded pointers
// turn null when their widget is destroyed, so they must be tested after every wait. Once choice
// is set it is never reset; confirming is true only while the question is open.
struct DialogState {
    QPointer<BottomSheet> sheet;
    QPointer<ConflictSheetView> view;
    std::optional<bool> choice;
    bool confirming = false;
    std::exception_ptr error;
    ConflictAnswerAction onAnswer;
};

// The state is passed by value, so this coroutine keeps it alive while it waits, even if the
// dialog function has already returned.
QCoro::Task<void> chooseSide(std::shared_ptr<DialogState> state, bool useThisDevice) {
    // Ignores further presses once a side is chosen or while the confirmation is open.
    if (state->choice || state->confirming) co_return;
    // Only keeping this device's values needs a confirmation; the other side is taken at once.
    if (useThisDevice) {
        if (!state->sheet) co_return;
        ConfirmOptions options;
        options.confirmLabel = translate(QStringLiteral("common.continue"));
        options.showCancel = true;
        // Set before the wait, or a second press could open another confirmation on top of the
        // first.
        state->confirming = true;
        QCoro::Task<std::optional<bool>> ask =
            showConfirmSheet(state->sheet, translate(QStringLiteral("sync.conflict_confirm_body")),
                             translate(QStringLiteral("sync.conflict_use_this")), options);
        const std::optional<bool> confirmed = co_await std::move(ask);
        state->confirming = false;
        // Compared with true because the answer has three forms: dismissing the question gives no
        // value, and both that and false lead back to the open conflict sheet with the choice
        // still free. The sheet may also have gone during the wait.
        if (confirmed != true || state->choice || !state->sheet) co_return;
    }
    // Recorded before the action starts, so that the buttons are locked for as long as it runs.
    state->choice = useThisDevice;
    if (state->view) state->view->setChoice(state->choice);
    try {
        QCoro::Task<void> answer = state->onAnswer(useThisDevice);
        co_await std::move(answer);
    } catch (...) {
        // The button handler does not await this coroutine, so an exception leaving it would not
        // reach the dialog's caller. It is kept in the state instead.
        state->error = std::current_exception();
    }
    // Closes after a failure too. The error must be stored by then, since closing lets
    // showSyncConflictDialog go on and look for it.
    if (state->sheet) state->sheet->close(QVariant(useThisDevice));
}

}  // namespace

QCoro::Task<void> showSyncConflictDialog(SyncConflict conflict, QWidget* screen, std::vector<ConflictFieldDiff> diffs,
                                         ConflictAnswerAction onAnswer, int position, int count, bool partial) {
    // The content is worked out once, before the sheet opens, and the later steps use this same
    // copy.
    const ConflictSheetBody content = conflictDialogContent(conflict, diffs, position, count, partial);
    const QString subtitle = conflictSheetSubtitle(conflict);
    auto state = std::make_shared<DialogState>();
    state->onAnswer = onAnswer;

    SheetOptions options;
    // A sheet that asks for a choice can be neither dismissed nor dragged away; it ends through
    // its buttons.
    options.isDismissible = content.infoOnly;
    options.enableDrag = content.infoOnly;
    SheetBuilder builder = [state, content, subtitle](BottomSheet& sheet) -> QWidget* {
        state->sheet = &sheet;
        // The button callback does not keep the state alive; a press that comes after the state is
        // gone finds nothing and does nothing.
        std::weak_ptr<DialogState> weak = state;
        auto* view = new ConflictSheetView(content, subtitle, [weak](bool side) {
            if (auto s = weak.lock()) chooseSide(s, side);
        });
        state->view = view;
        return view;
    };
    QCoro::Task<std::optional<QVariant>> shown = showAppBottomSheet(builder, screen, options);
    co_await std::move(shown);
    // An action still running then sees that there is no sheet left to update or close.
    state->sheet.clear();
    state->view.clear();
    // Comes before the information-only answer, so a failed action is reported and not followed by
    // another call.
    if (state->error) std::rethrow_exception(state->error);
    // There was nothing to choose here, so closing the sheet counts as having read it and false,
    // the other device's side, is reported without a confirmation. An empty action is allowed in
    // this case and skipped.
    if (content.infoOnly && onAnswer) {
        QCoro::Task<void> answer = onAnswer(false);
        co_await std::move(answer);
    }
}

}  // namespace qw
