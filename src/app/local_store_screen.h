#pragma once
// The one screen shown instead of the program when its local database cannot
// be used: which file, why, and what the user can do about it.
#include "data/local_store.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>

class QLabel;

namespace qw {

class AppButton;
class DataFolderLock;

enum class LocalStoreChoice { setAside, retry, quit };

class LocalStoreScreen : public QWidget {
    Q_OBJECT
public:
    explicit LocalStoreScreen(LocalStoreProblem problem, QWidget* parent = nullptr);

    const LocalStoreProblem& problem() const { return problem_; }
    QString title() const;
    QString body() const;
    // Set aside (damaged files), try again (what the user can fix), quit.
    AppButton* setAsideButton() const { return setAside_; }
    AppButton* retryButton() const { return retry_; }
    AppButton* quitButton() const { return quit_; }
    // A line under the text, e.g. when the file could not be renamed.
    void showFailure(const QString& text);

signals:
    void chosen(qw::LocalStoreChoice choice);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    LocalStoreProblem problem_;
    QLabel* title_;
    QLabel* body_;
    QLabel* failure_;
    AppButton* setAside_ = nullptr;
    AppButton* retry_ = nullptr;
    AppButton* quit_ = nullptr;
    bool chose_ = false;
};

struct LocalStoreStart {
    // Claimed before the database opens; while another running program holds the
    // folder the screen says so. None: the database alone is checked.
    DataFolderLock* folderLock = nullptr;
    // Runs once the folder is ours, before the database opens.
    std::function<void()> onFolderHeld;
    // Names a damaged file set aside (default: the local time).
    std::function<QString()> stamp;
};

// Opens the process-wide database; while it cannot be used shows the screen
// and does what the user chooses (a damaged file is renamed with the stamp,
// never deleted, and a fresh one is opened). True once the database is
// usable, false when the user quit.
QCoro::Task<bool> ensureLocalStoreUsable(LocalStoreStart start = {});

}  // namespace qw
