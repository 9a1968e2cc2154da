/*
 * Runs two administrator pages on a shared base: one answers or deletes feedback messages, the
 * other approves, rejects or deletes suggested changes. The base does the loading, the
 * confirm-then-request sequence and the busy marks, while each page supplies its own loading,
 * drawing and removal for its item type. Cards are not updated in place but made anew from the
 * items, the error and the set of busy ids. A confirmed action marks its id busy, waits for the
 * service, then removes the item or reports the failure. Answering a message takes its own path,
 * because the message stays in the list and has to be loaded again.
 */
#include "app/admin/admin_feedback_screen.h"

#include "app/admin/admin_pieces.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/translations.h"
#include "ui/app_button.h"
#include "ui/bottom_sheet.h"
#include "ui/box_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/style/admin_metrics.h"
#include "ui/style/component_styles.h"
#include "ui/style/style_sheets.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qw {

namespace AM = AdminMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Lays widgets side by side, each with its stretch factor: {icon, 0}, {text, 1} leaves the icon at
// its own width and gives the rest to the text. The layout makes the new widget the parent of the
// items.
QWidget* row(std::initializer_list<std::pair<QWidget*, int>> items, int spacing = AM::iconGap) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    for (const auto& [item, stretch] : items) h->addWidget(item, stretch);
    return w;
}

// Asks the palette on each call, so cards rebuilt after a theme change pick up the new colour.
TextStyle muted() { return AppTextStyles::bodySmall().withColor(Palette::textSecondary()); }

QMargins cardMargins() { return QMargins(AM::cardPadding, AM::cardPadding, AM::cardPadding, AM::cardPadding); }

}  // namespace

// ---- the answer sheet ----

FeedbackReplySheet::FeedbackReplySheet(const QString& message, const QString& reply,
                                       std::function<void(QString)> onSend, std::function<void()> onCancel,
                                       QWidget* parent)
    : QWidget(parent), onSend_(std::move(onSend)) {
    // The two callbacks take different ways: onSend_ is kept for the send handler below, which
    // checks the text first, while onCancel goes straight to the secondary button.
    setObjectName(QStringLiteral("feedbackReplySheet"));
    setMaximumWidth(AM::replySheetMaxWidth);
    auto* v = bareColumn(this, AM::sectionGap,
                         QMargins(Layout::sheetSidePadding, Spacing::lg, Layout::sheetSidePadding, Spacing::lg));
    v->addWidget(new AppText(tx("admin.reply"), AppTextStyles::titleMedium()));
    // The message scrolls inside a box of at most a fifth of the screen.
    auto* box = new CardFrame(tinted(Palette::textSecondary, AM::stackTint), transparentRole(), AM::replyRadius);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the text follow the width of the box, so a long message wraps and scrolls downwards.
    scroll->setWidgetResizable(true);
    // The tinted box shows through (a scroll area paints the light base by default).
    StyleSheets::applyTransparentScrollArea(scroll);
    auto* text = selectableText(message, AppTextStyles::bodyMedium().withColor(Palette::textSecondary()));
    text->setContentsMargins(AM::replyPadding, AM::replyPadding, AM::replyPadding, AM::replyPadding);
    scroll->setWidget(text);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the height counts as 800; with a share of one fifth the message box then
    // grows to at most 160 pixels.
    scroll->setMaximumHeight(int((screen ? screen->availableGeometry().height() : 800) * AM::replyMessageMaxShare));
    bareColumn(box)->addWidget(scroll);
    v->addWidget(box);

    FormTextFieldOptions fo;
    fo.hint = tx("admin.reply_hint");
    fo.minLines = AM::replyMinLines;
    fo.maxLines = AM::replyMaxLines;
    fo.keyboard = FieldKeyboard::multiline;
    fo.autofocus = true;
    fo.capitalisation = FieldCapitalisation::sentences;
    // This may run as early as the setText call below, when the send button has not been looked up
    // yet; refresh checks send_ for that reason. field_ is already assigned by then.
    fo.onChanged = [this](const QString&) { refresh(); };
    field_ = new FormTextField(fo);
    field_->setObjectName(QStringLiteral("replyField"));
    // An earlier answer is put in for editing; a first answer starts with an empty field.
    field_->setText(reply);
    v->addWidget(field_);
    DialogActionOptions ao;
    ao.secondaryLabel = tx("common.cancel");
    ao.onSecondary = std::move(onCancel);
    auto* actions = dialogActionButtons(
        tx("admin.reply_send"),
        [this] {
            // What is sent is the trimmed text: "  Thanks \n" goes out as "Thanks". Text made only
            // of spaces is refused here as well, not just by the disabled button.
            const QString t = field_->text().trimmed();
            if (!t.isEmpty() && onSend_) onSend_(t);
        },
        ao);
    // The helper returns the whole button row, so the send button is found by its label. The key
    // compared here must stay the one passed to dialogActionButtons above, or send_ is not set and
    // the button no longer follows the text.
    for (AppButton* b : actions->findChildren<AppButton*>())
        if (b->label() == tx("admin.reply_send")) send_ = b;
    v->addWidget(actions);
    // Sets the first state of the button: disabled for an empty field, enabled when an earlier
    // answer was filled in.
    refresh();
}

// Uses the same trimmed text as the send handler, so the button is enabled exactly when a click
// would send something.
void FeedbackReplySheet::refresh() {
    if (send_) send_->setEnabled(!field_->text().trimmed().isEmpty());
}

// Sending closes the sheet with the text, which becomes the result; cancelling closes it without a
// value and gives nullopt. The strings are taken by value, so they stay in the coroutine's frame
// while the sheet is open.
QCoro::Task<std::optional<QString>> showFeedbackReplySheet(QWidget* context, QString message, QString reply) {
    SheetBuilder build = [message, reply](BottomSheet& sheet) -> QWidget* {
        // The sheet may be destroyed before a button's callback runs; the guarded pointer is null
        // then and the callback does nothing.
        QPointer<BottomSheet> s(&sheet);
        return new FeedbackReplySheet(
            message, reply,
            [s](QString text) {
                if (s) s->close(QVariant(text));
            },
            [s] {
                if (s) s->closeWithoutValue();
            });
    };
    // Named values: GCC 12 miscompiles temporaries inside a co_await expression.
    auto showing = showAppBottomSheetAs<QString>(std::move(build), context);
    co_return co_await std::move(showing);
}

// ---- shared review sequence ----

AdminReviewScreen::AdminReviewScreen(const QString& title, AdminPagesDeps deps, QWidget* parent)
    : AppScaffold(title, new QWidget, parent), deps_(withDefaults(std::move(deps))) {
    // withDefaults does not fill this part, so it is done here, before a page can call it.
    if (!deps_.replySheet) deps_.replySheet = &showFeedbackReplySheet;
    // Pulling the list loads it again (only after construction, when load is the page's own).
    list_ = new StatefulListBody([this]() { return load(); });
    bareColumn(body())->addWidget(list_);
}

void AdminReviewScreen::snack(const QString& message) {
    ToastOptions o;
    o.durationMs = AM::snackMs;
    showToast(this, message, ToastType::info, o);
}

// Loads one page's items and draws the result. items refers to a member of the page, so it may be
// written only after the alive check. On failure the old items are kept behind the error and show
// again when the next load clears it. The template is defined in this source file, so it can be
// used only by the code here.
template <typename T>
QCoro::Task<void> AdminReviewScreen::loadItems(std::optional<std::vector<T>>& items,
                                               std::function<QCoro::Task<std::vector<T>>()> fetch) {
    const LifeGuard alive(this);
    // Clearing the error first makes a retry visible at once, with the old items or the loading
    // state in its place.
    if (error_) {
        error_.reset();
        showList();
    }
    std::optional<QString> failure;
    try {
        auto task = fetch();
        // fetch is a parameter and so lives in this coroutine's frame; whatever its lambda
        // captured lasts until the task is finished.
        std::vector<T> got = co_await std::move(task);
        if (!alive) co_return;
        items = std::move(got);
    } catch (const std::exception& e) {
        failure = qw::errorText(e);
    }
    // An exception jumps over the check inside the try block, so the page has to be checked again
    // before its members are used.
    if (!alive) co_return;
    if (failure) error_ = failure;
    showList();
}

// Confirm, mark busy, request, remove, redraw. Id and action are taken by value because the card
// that started this is deleted by the redraw while the coroutine is still waiting.
QCoro::Task<void> AdminReviewScreen::runAction(QString id, Action action) {
    const LifeGuard alive(this);
    ConfirmOptions o;
    o.confirmLabel = action.confirmLabel;
    o.showCancel = true;
    auto asking = deps_.confirm(this, action.message, action.title, o);
    const std::optional<bool> yes = co_await std::move(asking);
    // nullopt, from a sheet closed without an answer, differs from true and stops here just as a
    // "no" does.
    if (!alive || yes != true) co_return;
    // Busy is kept by id, so only this card is disabled and others can be handled at the same
    // time. A set on the page also survives the cards being rebuilt.
    busy_.insert(id);
    showList();
    std::optional<QString> failure;
    try {
        // The request is a function and starts only here, after the yes.
        auto running = action.request();
        co_await std::move(running);
        if (!alive) co_return;
        // Reached only when the service did not throw, so a failed action leaves its item in the
        // list.
        removeItem(id);
        // An action with an empty message ends without a toast; approving and rejecting use that,
        // and the card's disappearance is the sign.
        if (!action.doneMessage.isEmpty()) snack(action.doneMessage);
    } catch (const std::exception& e) {
        // Only the text is kept here: C++ does not allow co_await inside a catch block, so the
        // sheet that shows it is opened further down.
        failure = qw::errorText(e);
    }
    if (!alive) co_return;
    // Done for success and failure alike. After a failure the redraw gives the card its buttons
    // back; after a success the item is already gone.
    busy_.remove(id);
    showList();
    if (!failure) co_return;
    const QString title = tx("common.error");
    // The confirmation sheet serves as a plain notice here: it gets default options and its answer
    // is ignored.
    auto telling = deps_.confirm(this, *failure, title, ConfirmOptions());
    co_await std::move(telling);
}

// ---- feedback ----

QString AdminFeedbackCard::senderLine(const AdminFeedbackItem& item) {
    // The first filled value wins: e-mail, then name, then the sender's id. An empty e-mail counts
    // as missing, so with a name present the name is shown.
    if (item.email && !item.email->isEmpty()) return *item.email;
    if (item.name && !item.name->isEmpty()) return *item.name;
    return item.senderId;
}

// The surface gets no tap handler. onDelete is its second handler, the long press that the hint at
// the bottom of the card speaks of; a busy card passes an empty function there, so a second
// deletion cannot start.
AdminFeedbackCard::AdminFeedbackCard(const AdminFeedbackItem& item, bool busy, std::function<void()> onReply,
                                     std::function<void()> onDelete, QWidget* parent)
    : TappableSurface(new QWidget, {}, busy ? std::function<void()>() : std::move(onDelete), AM::cardRadius, parent) {
    setObjectName(QStringLiteral("adminFeedbackCard"));
    setBackground(Palette::surface(), Palette::border());
    auto* v = bareColumn(child(), AM::textGap, cardMargins());
    const QString sender = senderLine(item);
    auto* senderText = new AppText(sender, AppTextStyles::bodyMediumStrong(), 1);
    senderText->setObjectName(QStringLiteral("senderLine"));
    v->addWidget(row({{new IconView(QStringLiteral("person"), AM::lineIcon, Palette::textSecondary), 0},
                      {senderText, 1},
                      {new AppText(formatAdminDateTime(item.createdAt), muted(), 1), 0}}));
    const bool showsEmail = item.email && !item.email->isEmpty();
    // The name gets its own line only when the e-mail stands at the top. Without an e-mail the
    // name is already the sender line and would appear twice.
    if (showsEmail && item.name && !item.name->trimmed().isEmpty()) {
        auto* name = new AppText(*item.name, muted());
        name->setObjectName(QStringLiteral("senderName"));
        // Indented by the icon and the gap, so the name starts about where the sender text does.
        name->setContentsMargins(AM::lineIcon + AM::iconGap + Spacing::xxs, 0, 0, 0);
        v->addWidget(name);
    }
    v->addWidget(selectableText(item.message, AppTextStyles::bodyMedium()));
    // An answer made only of spaces counts as none: no box is shown and the button offers to reply
    // instead of to edit.
    const bool answered = item.reply && !item.reply->trimmed().isEmpty();
    if (answered) {
        auto* box = new CardFrame(tinted(Palette::primary, AM::replyFill), tinted(Palette::primary, AM::replyBorder),
                                  AM::replyRadius);
        box->setObjectName(QStringLiteral("adminReplyBox"));
        auto* bv = bareColumn(box, AM::textGap,
                              QMargins(AM::replyPadding, AM::replyPadding, AM::replyPadding, AM::replyPadding));
        bv->addWidget(
            row({{new IconView(QStringLiteral("mark_email_read"), AM::lineIcon, Palette::primary), 0},
                 {new AppText(tx("admin.reply_label"), AppTextStyles::bodySmall().withColor(Palette::primary()), 1), 1},
                 {new AppText(formatAdminDateTime(item.repliedAt), muted(), 1), 0}}));
        bv->addWidget(selectableText(*item.reply, AppTextStyles::bodyMedium()));
        v->addWidget(box);
    }
    // The same button writes a first answer or edits the earlier one; only the label differs,
    // since replyTo fills in whatever answer there is.
    auto* reply = new AppButton(tx(answered ? "admin.reply_edit" : "admin.reply"),
                                busy ? std::function<void()>() : onReply, ButtonVariant::outline);
    reply->setIcon(QStringLiteral("send"));
    reply->setObjectName(QStringLiteral("replyButton"));
    reply->setFullWidth(true);
    reply->setEnabled(!busy);
    v->addWidget(reply);
    auto* hint = new AppText(tx("admin.long_press_hint"), muted());
    hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    v->addWidget(hint);
}

AdminFeedbackScreen::AdminFeedbackScreen(AdminPagesDeps deps, QWidget* parent)
    : AdminReviewScreen(tx("admin.feedback_title"), std::move(deps), parent) {
    setObjectName(QStringLiteral("adminFeedbackScreen"));
    // Redraws from the items already held, without asking the service again.
    followThemeAndLanguage(this, [this] { showList(); });
    // The first load starts here and not in the base constructor, where a virtual call would not
    // yet reach this class.
    detach(load(), this, QStringLiteral("[AdminFeedback]"));
}

// The order of the checks sets what wins: an error hides items from an earlier load, unset items
// mean no answer yet, and an empty vector means there is no feedback.
void AdminFeedbackScreen::showList() {
    if (error_) return list_->showError(*error_);
    if (!items_) return list_->showLoading();
    if (items_->empty()) return list_->showEmpty(QStringLiteral("forum"), tx("admin.no_feedback"));
    QList<QWidget*> cards;
    // The handlers copy the whole item, because replyTo needs its message and earlier answer, and
    // a reload may replace the vector while the sheet is open.
    for (const AdminFeedbackItem& item : *items_)
        cards << new AdminFeedbackCard(
            item, busy_.contains(item.id),
            [this, item] { detach(replyTo(item), this, QStringLiteral("[AdminFeedback]")); },
            [this, item] { detach(confirmDelete(item), this, QStringLiteral("[AdminFeedback]")); });
    list_->showItems(cards);
}

// Changes only the data; runAction redraws afterwards. An id that is not in the list, or a list
// not loaded yet, changes nothing.
void AdminFeedbackScreen::removeItem(const QString& id) {
    if (!items_) return;
    items_->erase(
        std::remove_if(items_->begin(), items_->end(), [&](const AdminFeedbackItem& i) { return i.id == id; }),
        items_->end());
}

QCoro::Task<void> AdminFeedbackScreen::load() {
    AdminFeedbackService* service = deps_.feedback;
    // The type is written out because loadItems works out its item type from it, which it could
    // not do from a bare lambda. The lambda captures the service and not the page, so it does not
    // depend on the page's lifetime.
    std::function<QCoro::Task<std::vector<AdminFeedbackItem>>()> fetch = [service] { return service->listFeedback(); };
    auto loading = loadItems(items_, std::move(fetch));
    co_await std::move(loading);
}

// Two sheets come before the request, one to write the answer and one to confirm it; leaving
// either one ends here with nothing sent. It does not use runAction, because that would remove the
// message from the list.
QCoro::Task<void> AdminFeedbackScreen::replyTo(AdminFeedbackItem item) {
    const LifeGuard alive(this);
    const QString earlier = item.reply.value_or(QString());
    auto sheet = deps_.replySheet(this, item.message, earlier);
    const std::optional<QString> text = co_await std::move(sheet);
    if (!alive || !text) co_return;
    ConfirmOptions o;
    o.confirmLabel = tx("admin.reply_send");
    o.showCancel = true;
    // Puts the full answer below the question, after an empty line, so it can be read once more
    // before it goes out.
    const QString question = tx("admin.reply_confirm_body") + QStringLiteral("\n\n") + *text;
    const QString title = tx("admin.reply_confirm_title");
    auto asking = deps_.confirm(this, question, title, o);
    const std::optional<bool> yes = co_await std::move(asking);
    if (!alive || yes != true) co_return;
    // From here the card is drawn disabled until the reload is over, so the same message cannot be
    // answered twice meanwhile.
    busy_.insert(item.id);
    showList();
    try {
        co_await deps_.feedback->reply(item.id, *text);
        if (!alive) co_return;
        // Brings the new answer and its time into the card. load turns a failure into the list's
        // error state itself, so a failed reload does not reach the catch below, and the toast
        // still says that the answer was sent.
        co_await load();
        if (alive) snack(tx("admin.reply_sent"));
    } catch (const std::exception& e) {
        // Here a failure appears as a toast and not in a sheet as in runAction. The list stays as
        // it is and the typed text is not kept.
        if (alive) snack(qw::errorText(e));
    }
    if (!alive) co_return;
    busy_.remove(item.id);
    showList();
}

QCoro::Task<void> AdminFeedbackScreen::confirmDelete(AdminFeedbackItem item) {
    AdminFeedbackService* service = deps_.feedback;
    const QString id = item.id;
    // Action is filled by position: title, question, button label, request, closing toast. Two
    // strings swapped would still compile.
    Action action{tx("admin.delete_confirm_title"), tx("admin.delete_confirm_feedback"), tx("admin.delete"),
                  [service, id] { return service->deleteFeedback(id); }, tx("admin.deleted")};
    auto running = runAction(id, std::move(action));
    co_await std::move(running);
}

// ---- suggestions ----

SuggestionValueBox::SuggestionValueBox(const QString& label, const QString& value, const ColorRole& color, bool bold,
                                       QWidget* parent)
    : QWidget(parent) {
    auto* v = bareColumn(this, AM::valueGap);
    v->addWidget(new AppText(label, AppTextStyles::caption().withColor(Palette::textSecondary())));
    // The colour role is called here, so the value's colour is fixed when the box is made; a theme
    // change reaches it through the rebuilt card.
    auto* text = selectableText(value, AppTextStyles::bodyMedium().withColor(color()).withWeight(bold ? 700 : 400));
    text->setObjectName(QStringLiteral("valueText"));
    v->addWidget(text);
}

SuggestionActionBadge::SuggestionActionBadge(const QString& label, const ColorRole& color, QWidget* parent)
    : CardFrame(tinted(color, AM::badgeFill), tinted(color, AM::badgeBorder), AM::badgePadV * 4, parent) {
    // Maximum makes the preferred size the upper limit, so the badge stays as small as its label
    // and a row or column cannot stretch it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    auto* v = bareColumn(this, 0, QMargins(AM::badgePadH, AM::badgePadV, AM::badgePadH, AM::badgePadV));
    auto* text = new AppText(label, AppTextStyles::caption().withWeight(700).withColor(color()), 1);
    text->setObjectName(QStringLiteral("badgeText"));
    v->addWidget(text);
}

namespace {
// label is a translation key, not yet text; the card translates it while it is built, so a rebuilt
// card follows the language. color points to a role owned by Palette and is not to be freed.
struct ActionLook {
    const char* label;
    const ColorRole* color;
};
// Any other string, a new or unknown action included, gets the look of a confirmation, so the card
// always has a label and a colour.
ActionLook actionLook(const QString& action) {
    if (action == QLatin1String("correct")) return {QW_TR_KEY("admin.action_correct"), &Palette::warning};
    if (action == QLatin1String("fill")) return {QW_TR_KEY("admin.action_fill"), &Palette::primary};
    if (action == QLatin1String("new_vehicle")) return {QW_TR_KEY("admin.action_new_vehicle"), &Palette::brandViolet};
    if (action == QLatin1String("new_variant")) return {QW_TR_KEY("admin.action_new_variant"), &Palette::brandViolet};
    return {QW_TR_KEY("admin.action_confirm"), &Palette::success};
}
}  // namespace

// Which lines appear depends on the kind of suggestion and on the optional fields. While busy the
// three handlers are replaced by empty functions; the long press has no disabled look, so for
// deletion that is what blocks a second request.
AdminSuggestionCard::AdminSuggestionCard(const AdminSuggestion& s, bool busy, std::function<void()> onApprove,
                                         std::function<void()> onReject, std::function<void()> onDelete,
                                         QWidget* parent)
    : TappableSurface(new QWidget, {}, busy ? std::function<void()>() : std::move(onDelete), AM::cardRadius, parent) {
    setObjectName(QStringLiteral("adminSuggestionCard"));
    setBackground(Palette::surface(), Palette::border());
    auto* v = bareColumn(child(), AM::textGap, cardMargins());
    // Each later assignment overrides the one before, so the e-mail beats the name and the name
    // beats the id, the same order as in the feedback card.
    QString sender = s.senderId;
    if (s.name && !s.name->isEmpty()) sender = *s.name;
    if (s.email && !s.email->isEmpty()) sender = *s.email;
    const ActionLook look = actionLook(s.action);
    auto* senderText = new AppText(sender, AppTextStyles::bodyMediumStrong(), 1);
    senderText->setObjectName(QStringLiteral("senderLine"));
    auto* badge = new SuggestionActionBadge(tx(look.label), *look.color);
    badge->setObjectName(QStringLiteral("actionBadge"));
    v->addWidget(row({{new IconView(QStringLiteral("person"), AM::lineIcon, Palette::textSecondary), 0},
                      {senderText, 1},
                      {badge, 0}}));
    // A path beginning with two underscores marks an addition. It has no old value to show, its
    // path is not printed, and its value is headed as a suggestion instead of a new value.
    const bool adds = s.fieldPath.startsWith(QLatin1String("__"));
    auto* field = new AppText(suggestionFieldLabel(s.fieldPath), AppTextStyles::bodyMediumStrong(), 2);
    field->setObjectName(QStringLiteral("fieldLabel"));
    v->addWidget(field);
    // The raw path is printed below the readable label for ordinary fields. For "images" it is
    // left out, although the old and new values are still shown.
    if (!adds && s.fieldPath != QLatin1String("images")) {
        auto* path = new AppText(s.fieldPath, muted());
        path->setObjectName(QStringLiteral("fieldPath"));
        v->addWidget(path);
    }
    if (s.recordLabel) {
        auto* label = new AppText(*s.recordLabel, AppTextStyles::bodyMediumStrong().withColor(Palette::primary()), 2);
        label->setObjectName(QStringLiteral("recordLabel"));
        v->addWidget(
            row({{new IconView(QStringLiteral("directions_car"), AM::lineIcon, Palette::primary), 0}, {label, 1}}));
    }
    if (!adds) {
        auto* old = new SuggestionValueBox(tx("admin.old_value"), suggestionValueText(s.oldValue),
                                           Palette::textSecondary, false);
        old->setObjectName(QStringLiteral("oldValue"));
        v->addWidget(old);
    }
    auto* suggested = new SuggestionValueBox(tx(adds ? "admin.suggestion_label" : "admin.new_value"),
                                             suggestionValueText(s.suggestedValue), Palette::success, true);
    suggested->setObjectName(QStringLiteral("suggestedValue"));
    v->addWidget(suggested);
    if (s.note && !s.note->trimmed().isEmpty()) {
        auto* note = new SuggestionValueBox(tx("admin.note"), *s.note, Palette::textSecondary, false);
        note->setObjectName(QStringLiteral("note"));
        v->addWidget(note);
    }
    auto* footer = new QWidget;
    auto* fh = new QHBoxLayout(footer);
    fh->setContentsMargins(0, 0, 0, 0);
    // A locale "de" appears as the badge "DE"; without one, the stretch alone still keeps the date
    // at the right.
    if (s.appLocale && !s.appLocale->isEmpty())
        fh->addWidget(new SuggestionActionBadge(s.appLocale->toUpper(), Palette::textSecondary));
    fh->addStretch(1);
    fh->addWidget(new AppText(formatAdminDateTime(s.createdAt), muted(), 1));
    v->addWidget(footer);
    auto* reject = new AppButton(tx("admin.reject"), busy ? std::function<void()>() : onReject, ButtonVariant::outline,
                                 ButtonSize::small);
    reject->setObjectName(QStringLiteral("reject"));
    reject->setFullWidth(true);
    reject->setEnabled(!busy);
    auto* approve = new AppButton(tx("admin.approve"), busy ? std::function<void()>() : onApprove,
                                  ButtonVariant::success, ButtonSize::small);
    approve->setObjectName(QStringLiteral("approve"));
    approve->setFullWidth(true);
    approve->setLoading(busy);
    approve->setEnabled(!busy);
    // Widths are shared 1 to 2: of 300 pixels left after the gap, reject gets 100 and approve 200.
    v->addWidget(row({{reject, 1}, {approve, 2}}, AM::actionGap));
    auto* hint = new AppText(tx("admin.long_press_hint"), muted());
    hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    v->addWidget(hint);
}

AdminSuggestionsScreen::AdminSuggestionsScreen(AdminPagesDeps deps, QWidget* parent)
    : AdminReviewScreen(tx("admin.suggestions_title"), std::move(deps), parent) {
    setObjectName(QStringLiteral("adminSuggestionsScreen"));
    followThemeAndLanguage(this, [this] { showList(); });
    detach(load(), this, QStringLiteral("[AdminSuggestions]"));
}

// The same order of cases as on the feedback page: error, not loaded, empty, cards.
void AdminSuggestionsScreen::showList() {
    if (error_) return list_->showError(*error_);
    if (!items_) return list_->showLoading();
    if (items_->empty()) return list_->showEmpty(QStringLiteral("inbox"), tx("admin.no_pending_suggestions"));
    QList<QWidget*> cards;
    for (const AdminSuggestion& s : *items_) {
        // The three handlers need only the id, so they copy that and not the whole suggestion;
        // they stay valid when a reload replaces the vector.
        const QString id = s.id;
        cards << new AdminSuggestionCard(
            s, busy_.contains(id),
            [this, id] { detach(confirmApprove(id), this, QStringLiteral("[AdminSuggestions]")); },
            [this, id] { detach(confirmReject(id), this, QStringLiteral("[AdminSuggestions]")); },
            [this, id] { detach(confirmDelete(id), this, QStringLiteral("[AdminSuggestions]")); });
    }
    list_->showItems(cards);
}

// runAction calls this after the service has accepted the approval, rejection or deletion, and
// redraws afterwards.
void AdminSuggestionsScreen::removeItem(const QString& id) {
    if (!items_) return;
    items_->erase(std::remove_if(items_->begin(), items_->end(), [&](const AdminSuggestion& s) { return s.id == id; }),
                  items_->end());
}

QCoro::Task<void> AdminSuggestionsScreen::load() {
    AdminFeedbackService* service = deps_.feedback;
    // As on the feedback page, the spelled-out type tells loadItems which item it deals with, and
    // only the service pointer is captured.
    std::function<QCoro::Task<std::vector<AdminSuggestion>>()> fetch = [service] {
        return service->listPendingSuggestions();
    };
    auto loading = loadItems(items_, std::move(fetch));
    co_await std::move(loading);
}

// The request is only wrapped here; runAction calls it after the confirmation. The empty last part
// means no toast on success.
QCoro::Task<void> AdminSuggestionsScreen::confirmApprove(QString id) {
    AdminFeedbackService* service = deps_.feedback;
    Action action{tx("admin.approve_confirm_title"),
                  tx("admin.approve_confirm_body"),
                  tx("admin.approve"),
                  [service, id] { return service->approveSuggestion(id); },
                  {}};
    auto running = runAction(id, std::move(action));
    co_await std::move(running);
}

// Differs from approving only in its texts and the service call; here too the card just leaves the
// list.
QCoro::Task<void> AdminSuggestionsScreen::confirmReject(QString id) {
    AdminFeedbackService* service = deps_.feedback;
    Action action{tx("admin.reject_confirm_title"),
                  tx("admin.reject_confirm_body"),
                  tx("admin.reject"),
                  [service, id] { return service->rejectSuggestion(id); },
                  {}};
    auto running = runAction(id, std::move(action));
    co_await std::move(running);
}

// Started by a long press on the card, not by a button. Unlike the other two it has a closing
// message, so a toast confirms the deletion.
QCoro::Task<void> AdminSuggestionsScreen::confirmDelete(QString id) {
    AdminFeedbackService* service = deps_.feedback;
    Action action{tx("admin.delete_confirm_title"), tx("admin.delete_confirm_suggestion"), tx("admin.delete"),
                  [service, id] { return service->deleteSuggestion(id); }, tx("admin.deleted")};
    auto running = runAction(id, std::move(action));
    co_await std::move(running);
}

}  // namespace qw
