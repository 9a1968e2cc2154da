/*
 * Holds start-up until the data folder is claimed and the database opens, or until the user quits.
 * Each turn of the loop in ensureLocalStoreUsable claims the folder, then checks the database, and
 * on a problem shows a LocalStoreScreen whose chosen signal resumes the coroutine. The screen only
 * words the problem and reports a choice; renaming a damaged file is done in the loop. Retry, or a
 * set-aside that worked, drops the database instance and starts the turn again, so true is
 * returned only after a new claim and check.
 */
#include "app/local_store_screen.h"

#include "core/data_folder_lock.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "ui/app_button.h"
#include "ui/app_text_styles.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QCloseEvent>
#include <QCoroSignal>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <utility>

namespace qw {

namespace {

QLabel* textLabel(const TextStyle& style, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Plain text, because a path or cause may hold characters such as < or & that Qt would
    // otherwise take for rich text.
    label->setTextFormat(Qt::PlainText);
    applyTextStyle(label, style);
    return label;
}

// There is no default case, so a compiler can warn when a new kind is left out; the return after
// the switch covers a value outside the enum.
QString titleKey(LocalStoreProblemKind kind) {
    switch (kind) {
    case LocalStoreProblemKind::damaged: return QStringLiteral(QW_TR_KEY("local_store.title_damaged"));
    case LocalStoreProblemKind::readOnlyFile:
    case LocalStoreProblemKind::readOnlyFolder: return QStringLiteral(QW_TR_KEY("local_store.title_read_only"));
    case LocalStoreProblemKind::folderUnavailable: return QStringLiteral(QW_TR_KEY("local_store.title_folder"));
    case LocalStoreProblemKind::newerVersion: return QStringLiteral(QW_TR_KEY("local_store.title_newer"));
    case LocalStoreProblemKind::inUse: return QStringLiteral(QW_TR_KEY("local_store.title_in_use"));
    case LocalStoreProblemKind::other: return QStringLiteral(QW_TR_KEY("local_store.title_other"));
    }
    return QStringLiteral(QW_TR_KEY("local_store.title_other"));
}

// Unlike the titles, the two read-only kinds have separate texts here, one for the file and one
// for its folder.
QString bodyKey(LocalStoreProblemKind kind) {
    switch (kind) {
    case LocalStoreProblemKind::damaged: return QStringLiteral(QW_TR_KEY("local_store.body_damaged"));
    case LocalStoreProblemKind::readOnlyFile: return QStringLiteral(QW_TR_KEY("local_store.body_read_only_file"));
    case LocalStoreProblemKind::readOnlyFolder: return QStringLiteral(QW_TR_KEY("local_store.body_read_only_folder"));
    case LocalStoreProblemKind::folderUnavailable: return QStringLiteral(QW_TR_KEY("local_store.body_folder"));
    case LocalStoreProblemKind::newerVersion: return QStringLiteral(QW_TR_KEY("local_store.body_newer"));
    case LocalStoreProblemKind::inUse: return QStringLiteral(QW_TR_KEY("local_store.body_in_use"));
    case LocalStoreProblemKind::other: return QStringLiteral(QW_TR_KEY("local_store.body_other"));
    }
    return QStringLiteral(QW_TR_KEY("local_store.body_other"));
}

// Another running program's folder is not opened at all: its database and its kept session
// are that program's. A folder that cannot hold a lock goes on to the database check,
// which names what is wrong with it.
std::optional<LocalStoreProblem> claimDataFolder(LocalStoreStart& start) {
    // Without a lock there is nothing to claim, and onFolderHeld is not run either.
    if (!start.folderLock) return std::nullopt;
    const DataFolderLock::Claim claim = start.folderLock->claim();
    if (claim == DataFolderLock::Claim::inUse) {
        debugLog(QStringLiteral("[Startup] the data folder ") + start.folderLock->folder() +
                 QStringLiteral(" is in use by ") + start.folderLock->holder());
        return LocalStoreProblem{LocalStoreProblemKind::inUse, start.folderLock->folder(), start.folderLock->holder()};
    }
    if (claim == DataFolderLock::Claim::unavailable)
        debugLog(QStringLiteral("[Startup] no lock on the data folder: ") + start.folderLock->failure());
    // Each retry passes here again, so the callback is swapped for an empty one before it is
    // called: it runs once per start, also when the claim was unavailable.
    if (start.onFolderHeld) std::exchange(start.onFolderHeld, {})();
    return std::nullopt;
}

// Sorts by time as text: 5 March 2024, 14:07:09 gives 20240305-140709.
QString defaultStamp() { return Clock::now().toQDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")); }

}  // namespace

LocalStoreScreen::LocalStoreScreen(LocalStoreProblem problem, QWidget* parent)
    : QWidget(parent), problem_(std::move(problem)) {
    setWindowTitle(translate(QStringLiteral("app_name")));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Palette::background());
    setPalette(pal);
    setMinimumWidth(Layout::confirmMaxWidth);
    resize(Layout::sheetMaxWidth + 2 * Spacing::huge, Layout::sheetMaxWidth);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Spacing::huge, Spacing::huge, Spacing::huge, Spacing::huge);
    outer->addStretch(1);
    auto* column = new QWidget(this);
    column->setMaximumWidth(Layout::sheetMaxWidth);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Spacing::md);

    title_ = textLabel(AppTextStyles::titleLarge().withColor(Palette::textPrimary()), column);
    title_->setText(translate(titleKey(problem_.kind)));
    col->addWidget(title_);
    body_ = textLabel(AppTextStyles::bodyMedium().withColor(Palette::textSecondary()), column);
    // For these two kinds the path is the folder itself; for the others its parent is taken, so
    // /data/x/store.db gives the folder /data/x.
    const bool pathIsFolder =
        problem_.kind == LocalStoreProblemKind::folderUnavailable || problem_.kind == LocalStoreProblemKind::inUse;
    const QString folder = pathIsFolder ? problem_.path : QFileInfo(problem_.path).absolutePath();
    body_->setText(translate(bodyKey(problem_.kind), {{QStringLiteral("path"), problem_.path},
                                                      {QStringLiteral("folder"), folder},
                                                      {QStringLiteral("cause"), problem_.cause}}));
    col->addWidget(body_);
    failure_ = textLabel(AppTextStyles::bodyMedium().withColor(Palette::danger()), column);
    failure_->hide();
    col->addWidget(failure_);
    col->addSpacing(Spacing::sm);

    // chose_ is set before the signal goes out, because the receiver may close the window while
    // handling it and closeEvent would then report a quit as well.
    auto choose = [this](LocalStoreChoice choice) {
        return [this, choice] {
            chose_ = true;
            emit chosen(choice);
        };
    };
    // One column of full-width buttons, the way forward first: long labels
    // never get cut on a narrow window.
    auto* buttons = new QVBoxLayout();
    buttons->setSpacing(Spacing::sm);
    auto add = [&](const char* key, LocalStoreChoice choice, ButtonVariant variant) {
        auto* button =
            new AppButton(translate(QString::fromLatin1(key)), choose(choice), variant, ButtonSize::medium, column);
        button->setFullWidth(true);
        buttons->addWidget(button);
        return button;
    };
    // A damaged file gets set aside (primary), retry and quit; a newer version gets quit alone;
    // the other kinds get retry (primary) and quit. A button that is not added leaves its pointer
    // null, so callers of the accessors must check.
    const bool damaged = problem_.kind == LocalStoreProblemKind::damaged;
    if (damaged)
        setAside_ = add(QW_TR_KEY("local_store.action_set_aside"), LocalStoreChoice::setAside, ButtonVariant::primary);
    // Permissions and folders are the user's to fix; then we look again.
    if (problem_.kind != LocalStoreProblemKind::newerVersion)
        retry_ = add(QW_TR_KEY("local_store.action_try_again"), LocalStoreChoice::retry,
                     damaged ? ButtonVariant::secondary : ButtonVariant::primary);
    quit_ = add(QW_TR_KEY("local_store.action_quit"), LocalStoreChoice::quit, ButtonVariant::secondary);
    col->addLayout(buttons);

    auto* row = new QHBoxLayout();
    row->addStretch(1);
    // The column gets ten of twelve shares of the width, about 500 of 600 pixels, until its
    // maximum width stops it; the side stretches then take the rest and keep it centred.
    row->addWidget(column, 10);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}

QString LocalStoreScreen::title() const { return title_->text(); }
QString LocalStoreScreen::body() const { return body_->text(); }

// An empty text hides the line again, so it takes no room in the column.
void LocalStoreScreen::showFailure(const QString& text) {
    failure_->setText(text);
    failure_->setVisible(!text.isEmpty());
}

void LocalStoreScreen::closeEvent(QCloseEvent* event) {
    // Closing the window is quitting.
    if (!chose_) {
        chose_ = true;
        emit chosen(LocalStoreChoice::quit);
    }
    QWidget::closeEvent(event);
}

// start is taken by value so that it lives in the coroutine across its waits; the lock it points
// to must outlive the coroutine.
QCoro::Task<bool> ensureLocalStoreUsable(LocalStoreStart start) {
    std::function<QString()> stamp = start.stamp ? start.stamp : &defaultStamp;
    for (;;) {
        std::optional<LocalStoreProblem> problem = claimDataFolder(start);
        if (!problem) {
            auto checking = AppDatabase::instance().checkOpen();
            problem = co_await std::move(checking);
        }
        if (!problem) co_return true;
        auto* screen = new LocalStoreScreen(*problem);
        screen->setAttribute(Qt::WA_DeleteOnClose);
        screen->show();
        // The window deletes itself on close, which can happen while the coroutine waits, so after
        // the wait it is reached only through this guard.
        QPointer<LocalStoreScreen> guard(screen);
        bool again = false;
        while (!again) {
            const LocalStoreChoice choice = co_await qCoro(screen, &LocalStoreScreen::chosen);
            if (choice == LocalStoreChoice::quit) {
                // After the quit button the window is still open; chose_ is already set, so this
                // close sends no second choice.
                if (guard) guard->close();
                co_return false;
            }
            if (choice == LocalStoreChoice::setAside) {
                try {
                    // The stamp is made anew for each attempt, so a later try does not reuse the
                    // earlier name unless both fall in the same second.
                    const QString aside = setStoreAside(problem->path, stamp());
                    debugLog(QStringLiteral("[AppDatabase] damaged file set aside as ") + aside +
                             QStringLiteral("; starting again from the backend"));
                } catch (const std::exception& e) {
                    if (guard)
                        guard->showFailure(translate(QStringLiteral("local_store.set_aside_failed"),
                                                     {{QStringLiteral("cause"), QString::fromUtf8(e.what())}}));
                    // The rename failed, so again stays false and the same screen waits for
                    // another choice with the cause shown.
                    continue;
                }
            }
            again = true;
        }
        if (guard) {
            // Closing by hand would count as quitting.
            QObject::disconnect(guard, &LocalStoreScreen::chosen, nullptr, nullptr);
            // Hiding does not go through closeEvent, and deleteLater leaves the deletion to the
            // event loop, as this code may be running inside the screen's own signal.
            guard->hide();
            guard->deleteLater();
        }
        // The next turn then checks a new instance rather than the one that failed to open.
        AppDatabase::resetInstance();
    }
}

}  // namespace qw
