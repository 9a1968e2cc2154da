#pragma once
// The administrators' error reports: the groups of one status, newest sighting first, and one
// group's page with its newest samples and the actions to resolve, ignore, reopen or delete it.
#include "settings/admin_services.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_scaffold.h"
#include "ui/tappable_surface.h"

#include <QCoroTask>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class AppButton;
class StatefulListBody;

// What the admin pages reach outside themselves; each part falls back to the process-wide one.
struct AdminPagesDeps {
    AdminErrorService* errors = nullptr;
    AdminFeedbackService* feedback = nullptr;
    // Opens a page above this one and completes with the value it closes with.
    std::function<QCoro::Task<std::optional<QVariant>>(std::function<QWidget*()> make)> pushPage;
    // Closes the page with a value.
    std::function<void(QWidget* page, QVariant value)> closePage;
    // Asks with the confirmation sheet.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* context, QString message, QString title,
                                                   ConfirmOptions options)>
        confirm;
    // Opens the answer sheet for a message; nothing when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString message, QString reply)> replySheet;
};
// Fills the unset parts with the process-wide ones.
AdminPagesDeps withDefaults(AdminPagesDeps deps);

// A status filter: a rounded chip, tinted with the primary colour when selected.
class ErrorStatusFilterChip : public TappableSurface {
    Q_OBJECT
public:
    ErrorStatusFilterChip(const QString& label, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    bool selected() const { return selected_; }

private:
    bool selected_;
};

// One group in the list; a tap opens it.
class ErrorReportRow : public TappableSurface {
    Q_OBJECT
public:
    ErrorReportRow(const AdminErrorGroup& group, std::function<void()> onTap, QWidget* parent = nullptr);
    // The facts line: kind, platforms, version+build, last seen.
    static QString factsText(const AdminErrorGroup& group);
};

// One sample report of a group.
class ErrorSampleCard : public QWidget {
    Q_OBJECT
public:
    explicit ErrorSampleCard(const AdminErrorEvent& event, QWidget* parent = nullptr);
    static QString factsText(const AdminErrorEvent& event);
    // The copy button: the event's stack goes to the clipboard.
    void copyErrorEventStack();

private:
    QString stack_;
};

class AdminErrorsScreen : public AppScaffold {
    Q_OBJECT
public:
    explicit AdminErrorsScreen(AdminPagesDeps deps = {}, QWidget* parent = nullptr);

    const QString& status() const { return status_; }
    void selectStatus(const QString& status);
    QCoro::Task<void> load();
    QCoro::Task<void> openGroup(AdminErrorGroup group);

    const std::optional<std::vector<AdminErrorGroup>>& groups() const { return groups_; }
    StatefulListBody* listBody() const { return list_; }

private:
    void showChips();
    void showList();

    AdminPagesDeps deps_;
    QString status_ = QStringLiteral("open");
    std::optional<std::vector<AdminErrorGroup>> groups_;
    std::optional<QString> error_;
    int loadSeq_ = 0;  // only the latest load's answer is shown
    QWidget* chips_ = nullptr;
    StatefulListBody* list_ = nullptr;
};

class AdminErrorGroupDetail : public AppScaffold {
    Q_OBJECT
public:
    AdminErrorGroupDetail(AdminErrorGroup group, AdminPagesDeps deps = {}, QWidget* parent = nullptr);

    QCoro::Task<void> changeStatus(QString status);
    QCoro::Task<void> confirmDelete();
    QCoro::Task<void> loadEvents();

    bool busy() const { return busy_; }
    const AdminErrorGroup& group() const { return group_; }

private:
    void showBody();
    void setBusy(bool busy);

    AdminErrorGroup group_;
    AdminPagesDeps deps_;
    std::optional<std::vector<AdminErrorEvent>> events_;
    std::optional<QString> eventsError_;
    bool busy_ = false;
    QWidget* content_ = nullptr;
    QList<QWidget*> actions_;
};

}  // namespace qw
