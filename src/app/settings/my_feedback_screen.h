#pragma once
// The user's feedback messages with the support team's answers, newest first, read from the
// backend; the page reloads by itself, without a spinner, when an answer arrives.
#include "core/json.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/display_kit.h"

#include <QCoroTask>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class FeedbackWatcher;
class StatefulListBody;

// A feedback time: the text read as an ISO-8601 moment, in local time in the user's short
// date and time formats; empty when there is none or it does not read.
QString feedbackDateText(const Json& value);

// One message: the answer box (or the awaiting line), then the user's own message.
class FeedbackThreadCard : public CardFrame {
    Q_OBJECT
public:
    explicit FeedbackThreadCard(const Json& row, QWidget* parent = nullptr);
    bool hasReply() const { return hasReply_; }

private:
    bool hasReply_ = false;
};

struct MyFeedbackDeps {
    // The signed-in user's id (default: the backend client's session).
    std::function<std::optional<QString>()> userId;
    // The user's rows (default: UserSettingsApi::fetchOwnFeedback).
    std::function<QCoro::Task<Json>(QString userId)> fetch;
    FeedbackWatcher* watcher = nullptr;  // default: the process-wide watcher
};

class MyFeedbackScreen : public AppScaffold {
    Q_OBJECT
public:
    enum class View { loading, list, empty, error };

    explicit MyFeedbackScreen(MyFeedbackDeps deps = {}, QWidget* parent = nullptr);
    ~MyFeedbackScreen() override;

    // Loads the rows; a silent load (the watcher's) never shows or clears an error.
    QCoro::Task<void> load(bool silent = false);

    View view() const;
    const std::optional<QString>& errorText() const { return error_; }
    int loadsStarted() const { return loadsStarted_; }
    StatefulListBody* listBody() const { return list_; }

private:
    void showRows();

    MyFeedbackDeps deps_;
    std::optional<std::vector<Json>> rows_;
    std::optional<QString> error_;
    StatefulListBody* list_ = nullptr;
    int loadsStarted_ = 0;
};

}  // namespace qw
