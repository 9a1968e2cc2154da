/*
 * Shows a user's own feedback messages as cards, each with the answer, or a line saying none has
 * come yet, above the message itself. Control runs through one loop: load() fetches rows and sets
 * rows_ or error_, view() works out the state from those two, and showRows() draws that state. The
 * watcher's signal enters the same loop with a silent load, and a change of theme or language only
 * redraws what is held. User id, fetch and watcher can be handed in; whatever is left empty gets
 * its default in the constructor, before the first load uses it.
 */
#include "app/settings/my_feedback_screen.h"

#include "app/admin/admin_pieces.h"
#include "backend/backend_client.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "platform/feedback_watcher.h"
#include "settings/user_settings_api.h"
#include "ui/box_layouts.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/style/admin_metrics.h"
#include "ui/style/component_styles.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qw {

namespace AM = AdminMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// A row that is no object, a missing key and a value that is not a string (null included) all give
// an empty text, so one odd row cannot throw while the cards are built.
QString textOf(const Json& row, const char* key) {
    if (!row.is_object() || !row.contains(key) || !row[key].is_string()) return {};
    return QString::fromStdString(row[key].get<std::string>());
}

// Icon, gap, label and, at the far end, a time.
QWidget* headerLine(const QString& icon, const ColorRole& color, const QString& label, const QString& time) {
    // The icon is given the colour role itself, the texts a colour read now, so a finished line
    // keeps its text colour until the cards are built again.
    auto* line = new QWidget;
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(AM::iconGap);
    h->addWidget(new IconView(icon, AM::lineIcon, color));
    h->addWidget(new AppText(label, AppTextStyles::bodySmall().withColor(color()), 1), 1);
    if (!time.isEmpty())
        h->addWidget(new AppText(time, AppTextStyles::bodySmall().withColor(Palette::textSecondary()), 1));
    return line;
}

}  // namespace

QString feedbackDateText(const Json& value) {
    if (!value.is_string()) return {};
    const std::optional<Instant> at = parseUtcDateTime(QString::fromStdString(value.get<std::string>()));
    return at ? shortDateTimeText(at->toLocal()) : QString();
}

FeedbackThreadCard::FeedbackThreadCard(const Json& row, QWidget* parent)
    : CardFrame(Palette::surface, Palette::border, AM::cardRadius, parent) {
    setObjectName(QStringLiteral("feedbackThreadCard"));
    auto* v = bareColumn(this, 0, QMargins(AM::cardPadding, AM::cardPadding, AM::cardPadding, AM::cardPadding));
    // Trimmed first, so a reply of blanks only counts as no reply and the card shows the awaiting
    // line.
    const QString reply = textOf(row, "reply").trimmed();
    hasReply_ = !reply.isEmpty();
    if (hasReply_) {
        auto* box = new CardFrame(tinted(Palette::primary, AM::replyFill), tinted(Palette::primary, AM::replyBorder),
                                  AM::replyRadius);
        box->setObjectName(QStringLiteral("feedbackReplyBox"));
        auto* bv = bareColumn(box, AM::textGap,
                              QMargins(AM::replyPadding, AM::replyPadding, AM::replyPadding, AM::replyPadding));
        bv->addWidget(headerLine(QStringLiteral("support_agent"), Palette::primary, tx("settings.feedback_reply_label"),
                                 feedbackDateText(row.value("replied_at", Json()))));
        auto* text = selectableText(reply, AppTextStyles::bodyMedium());
        text->setObjectName(QStringLiteral("feedbackReplyText"));
        bv->addWidget(text);
        v->addWidget(box);
        v->addSpacing(AM::sectionGap);
    } else {
        auto* waiting =
            headerLine(QStringLiteral("schedule"), Palette::textSecondary, tx("settings.feedback_awaiting_reply"), {});
        waiting->setObjectName(QStringLiteral("feedbackAwaiting"));
        v->addWidget(waiting);
        v->addSpacing(AM::iconGap);
    }
    v->addWidget(headerLine(QStringLiteral("person"), Palette::textSecondary, tx("settings.feedback_your_message"),
                            feedbackDateText(row.value("created_at", Json()))));
    v->addSpacing(AM::textGap);
    auto* message =
        selectableText(textOf(row, "message"), AppTextStyles::bodyMedium().withColor(Palette::textSecondary()));
    message->setObjectName(QStringLiteral("feedbackMessageText"));
    v->addWidget(message);
}

MyFeedbackScreen::MyFeedbackScreen(MyFeedbackDeps deps, QWidget* parent)
    : AppScaffold(tx("settings.my_feedback"), new QWidget, parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("myFeedbackScreen"));
    // Both defaults are filled only where the caller gave none. Without a client or a session the
    // id is nullopt, which load() takes as signed out.
    if (!deps_.userId)
        deps_.userId = []() -> std::optional<QString> {
            BackendClient* c = BackendClient::instance();
            if (!c || !c->currentSession()) return std::nullopt;
            return c->currentSession()->user.id;
        };
    if (!deps_.fetch)
        deps_.fetch = [](QString userId) { return UserSettingsApi().fetchOwnFeedback(std::move(userId)); };

    list_ = new StatefulListBody([this]() { return load(false); });
    bareColumn(body())->addWidget(list_);

    FeedbackWatcher& watcher = deps_.watcher ? *deps_.watcher : FeedbackWatcher::instance();
    // Closing the page ends the connection with it.
    connect(&watcher, &FeedbackWatcher::replyUpdates, this,
            [this] { detach(load(true), this, QStringLiteral("[MyFeedback]")); });
    // The cards hold translated texts and fixed text colours, so they are made anew from rows_,
    // with no fetch.
    followThemeAndLanguage(this, [this] { showRows(); });
    // Draws the loading state first, as neither rows_ nor error_ is set yet; load() itself draws
    // only once it has a result.
    showRows();
    detach(load(false), this, QStringLiteral("[MyFeedback]"));
}

MyFeedbackScreen::~MyFeedbackScreen() = default;

MyFeedbackScreen::View MyFeedbackScreen::view() const {
    // The error comes first: rows from an earlier load stay hidden behind it until a load that is
    // not silent clears it.
    if (error_) return View::error;
    if (!rows_) return View::loading;
    return rows_->empty() ? View::empty : View::list;
}

QCoro::Task<void> MyFeedbackScreen::load(bool silent) {
    ++loadsStarted_;
    // The page can be destroyed while the fetch is awaited; members may be touched after that
    // point only once this guard has been asked.
    const LifeGuard alive(this);
    if (!silent && error_) {
        error_.reset();
        showRows();
    }
    try {
        const std::optional<QString> userId = deps_.userId();
        // Signed out is no error: the list becomes empty and nothing is fetched.
        if (!userId) {
            rows_ = std::vector<Json>{};
            showRows();
            co_return;
        }
        const Json rows = co_await deps_.fetch(*userId);
        if (!alive) co_return;
        // An answer that is not an array leaves this list empty, so the page shows its empty
        // state.
        std::vector<Json> list;
        if (rows.is_array())
            for (const Json& r : rows) list.push_back(r);
        rows_ = std::move(list);
        showRows();
    } catch (const std::exception& e) {
        // A failed silent load leaves the rows and the view as they were.
        if (!alive || silent) co_return;
        error_ = errorMessageFor(e, QStringLiteral("common.data_load_error"));
        showRows();
    }
}

void MyFeedbackScreen::showRows() {
    switch (view()) {
    case View::error: list_->showError(*error_, QStringLiteral("error_outline")); break;
    case View::loading: list_->showLoading(); break;
    case View::empty: list_->showEmpty(QStringLiteral("forum"), tx("settings.my_feedback_empty")); break;
    case View::list: {
        QList<QWidget*> cards;
        for (const Json& row : *rows_) cards << new FeedbackThreadCard(row);
        list_->showItems(cards);
        break;
    }
    }
}

}  // namespace qw
