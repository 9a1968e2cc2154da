#pragma once
// The administrators' feedback page (every user's messages, answered in a sheet or deleted) and
// the review of key-database suggestions (approved, rejected or deleted one by one).
#include "app/admin/admin_errors_screen.h"
#include "settings/admin_services.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/display_kit.h"
#include "ui/tappable_surface.h"

#include <QCoroTask>
#include <QSet>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class AppButton;
class FormTextField;
class StatefulListBody;

// The answer sheet: the sender's message above a field that starts with the earlier answer;
// "send" gives the trimmed text and stays off while it is empty.
class FeedbackReplySheet : public QWidget {
    Q_OBJECT
public:
    FeedbackReplySheet(const QString& message, const QString& reply, std::function<void(QString)> onSend,
                       std::function<void()> onCancel, QWidget* parent = nullptr);
    FormTextField* field() const { return field_; }
    AppButton* sendButton() const { return send_; }

private:
    void refresh();
    FormTextField* field_;
    AppButton* send_ = nullptr;
    std::function<void(QString)> onSend_;
};
// Shows the sheet; the trimmed answer, or nothing when cancelled.
QCoro::Task<std::optional<QString>> showFeedbackReplySheet(QWidget* context, QString message, QString reply);

class AdminFeedbackCard : public TappableSurface {
    Q_OBJECT
public:
    AdminFeedbackCard(const AdminFeedbackItem& item, bool busy, std::function<void()> onReply,
                      std::function<void()> onDelete, QWidget* parent = nullptr);
    // The e-mail, else the name, else the sender id.
    static QString senderLine(const AdminFeedbackItem& item);
};

// Shared by the feedback and suggestion pages: confirm, run, drop the card, report.
class AdminReviewScreen : public AppScaffold {
    Q_OBJECT
public:
    AdminReviewScreen(const QString& title, AdminPagesDeps deps, QWidget* parent = nullptr);
    const QSet<QString>& busyIds() const { return busy_; }
    const std::optional<QString>& errorText() const { return error_; }
    StatefulListBody* listBody() const { return list_; }
    virtual QCoro::Task<void> load() = 0;

protected:
    struct Action {
        QString title, message, confirmLabel;
        std::function<QCoro::Task<void>()> request;
        QString doneMessage;  // a snack bar after success, when not empty
    };
    // Loads the list into `items`; a failure shows its own text in place of the list.
    template <typename T>
    QCoro::Task<void> loadItems(std::optional<std::vector<T>>& items,
                                std::function<QCoro::Task<std::vector<T>>()> fetch);
    // Asks, marks the item busy, runs the request, removes the item and reports.
    QCoro::Task<void> runAction(QString id, Action action);
    virtual void removeItem(const QString& id) = 0;
    virtual void showList() = 0;
    void snack(const QString& message);

    AdminPagesDeps deps_;
    QSet<QString> busy_;
    std::optional<QString> error_;
    StatefulListBody* list_;
};

class AdminFeedbackScreen : public AdminReviewScreen {
    Q_OBJECT
public:
    explicit AdminFeedbackScreen(AdminPagesDeps deps = {}, QWidget* parent = nullptr);
    QCoro::Task<void> load() override;
    QCoro::Task<void> replyTo(AdminFeedbackItem item);
    QCoro::Task<void> confirmDelete(AdminFeedbackItem item);
    const std::optional<std::vector<AdminFeedbackItem>>& items() const { return items_; }

protected:
    void removeItem(const QString& id) override;
    void showList() override;

private:
    std::optional<std::vector<AdminFeedbackItem>> items_;
};

// A caption over a value.
class SuggestionValueBox : public QWidget {
    Q_OBJECT
public:
    SuggestionValueBox(const QString& label, const QString& value, const ColorRole& color, bool bold,
                       QWidget* parent = nullptr);
};

// A small rounded badge tinted with its colour.
class SuggestionActionBadge : public CardFrame {
    Q_OBJECT
public:
    SuggestionActionBadge(const QString& label, const ColorRole& color, QWidget* parent = nullptr);
};

class AdminSuggestionCard : public TappableSurface {
    Q_OBJECT
public:
    AdminSuggestionCard(const AdminSuggestion& suggestion, bool busy, std::function<void()> onApprove,
                        std::function<void()> onReject, std::function<void()> onDelete, QWidget* parent = nullptr);
};

class AdminSuggestionsScreen : public AdminReviewScreen {
    Q_OBJECT
public:
    explicit AdminSuggestionsScreen(AdminPagesDeps deps = {}, QWidget* parent = nullptr);
    QCoro::Task<void> load() override;
    QCoro::Task<void> confirmApprove(QString id);
    QCoro::Task<void> confirmReject(QString id);
    QCoro::Task<void> confirmDelete(QString id);
    const std::optional<std::vector<AdminSuggestion>>& items() const { return items_; }

protected:
    void removeItem(const QString& id) override;
    void showList() override;

private:
    std::optional<std::vector<AdminSuggestion>> items_;
};

}  // namespace qw
