#pragma once
// The frame every record's detail page shares: the spinner and not-found pages, the guard that
// closes the page once the record is gone, the edit button, the open tasks above the cards, the
// history and the delete button under them. The module builds its cards and the sections between.
#include "features/framework/deleted_record_guard.h"
#include "features/framework/detail_delete.h"
#include "features/framework/detail_status_pages.h"
#include "ui/display/app_scaffold.h"
#include "ui/history/history_tile.h"

#include <exception>

class QStackedLayout;
class QVBoxLayout;

namespace qw {

class AppButton;
class AppRouter;

// The open-tasks banner over the cards; it lives with the tasks, so the module hands it in.
struct DetailBannerSlot {
    std::function<QWidget*(const QString& linkedType, const QString& recordId, const QString& recordName,
                           std::function<void(const QString& location)> go, QWidget* parent)>
        make;
    // The record's name changed.
    std::function<void(QWidget* banner, const QString& recordName)> rename;
};

// The translation keys of the page's texts.
struct RecordDetailTexts {
    const char* title;
    const char* notFound;
    const char* deleteButton;
    const char* deleteTitle;
    const char* deleteQuestion;
    const char* history;
    const char* noHistory;
    const char* fullHistory;
};

struct RecordDetailLayout {
    // Under the cards, and under the delete button.
    int sectionGap = 0;
    // Between the cards.
    int cardGap = 0;
    // Above the delete button.
    int deleteGap = 0;
    int pagePadding = 0;
    int maxWidth = 0;
    Qt::Alignment deleteAlignment = {};
    // Under the cards when not the section gap.
    std::optional<int> cardsGap = std::nullopt;
    bool fullWidthDelete = false;
};

struct RecordDetailRoute {
    AppRouter* router = nullptr;
    // Leaves the page when nothing lies under it.
    std::function<void()> leave;
    // Goes to a location of the shell.
    std::function<void(const QString& location)> go;
};

struct RecordDetailSetup {
    QString objectName;
    // detach()'s tag; the log lines start with it in brackets.
    QString logTag;
    // detach()'s tag when it is not the log tag.
    QString taskTag;
    // The record's table: the guard's key and the banner's linked type.
    QString table;
    RecordDetailTexts texts;
    // bodyLarge when unset.
    std::optional<TextStyle> notFoundStyle;
    // The spinner and not-found pages; addDetailStatusPages' when unset.
    std::function<DetailStatusPages(QStackedLayout* stack, QWidget* holder, const QString& notFoundText)> statusPages;
    // A record handed in shows before the watch answers.
    bool showBeforeLoaded = false;
    // The cards are rebuilt when the theme or the language changes.
    bool followTheme = true;
    // There is an edit button.
    bool editable = true;
    RecordDetailLayout layout;
    RecordDetailRoute route;
    // Opens the edit form and completes when it closes; nothing when unset.
    std::function<QCoro::Task<void>(QString recordId)> edit;
    // The delete's question; the shared one with the texts' keys when unset.
    std::function<QCoro::Task<bool>(QWidget* screen, QString label)> confirmDelete;
    std::function<QCoro::Task<void>()> remove;
    DetailDelete deleteHow;
    // Asked when the content is built, so the styles take the colours of the theme shown then.
    std::function<HistoryEntryStyles()> historyStyles;
    HistoryDescribe describeHistory;
    // The history's own rows; the shared tile when unset.
    HistoryItemBuilder historyItem;
    std::function<ListStream<HistoryEntry>()> historyStream;
    DetailBannerSlot banner;
};

// A page's setup with what every module's deps give alike: the route, the open-tasks banner and
// the history of the record from the module's repository, with its looks and notes.
struct RecordDetailNames {
    QString objectName;
    QString logTag;
    QString table;
};
template <class Deps>
RecordDetailSetup recordDetailSetup(const Deps& deps, const QString& recordId, RecordDetailNames names,
                                    DetailBannerSlot banner, std::function<HistoryEntryStyles()> historyStyles = {},
                                    HistoryDescribe describeHistory = {}) {
    RecordDetailSetup s;
    s.objectName = std::move(names.objectName);
    s.logTag = std::move(names.logTag);
    s.table = std::move(names.table);
    s.route = {deps.router, deps.leave, deps.go};
    s.historyStyles = std::move(historyStyles);
    s.describeHistory = std::move(describeHistory);
    s.historyStream = [repo = deps.repo, recordId] { return repo.watchHistory(recordId); };
    s.banner = std::move(banner);
    return s;
}

class RecordDetailPage : public AppScaffold {
    Q_OBJECT
public:
    ~RecordDetailPage() override = default;

    bool loading() const { return loading_; }
    const QString& recordId() const { return recordId_; }

    QCoro::Task<void> openEdit();
    QCoro::Task<void> confirmDelete();

    AppButton* editButton() const { return edit_; }
    AppButton* deleteButton() const { return delete_; }
    AppText* notFoundText() const { return pages_.notFoundText; }
    RecentHistorySection* history() const { return history_; }
    DetailRecordGuard* recordGuard() const { return guard_; }

protected:
    RecordDetailPage(QString recordId, RecordDetailSetup setup, QWidget* parent);

    // The cards follow the theme and language; the page shows its spinner until the watch answers.
    void openPage();
    void showPage();
    void rebuildCards();
    // The delete once confirmed; the setup's remove under runDetailDelete unless overridden.
    virtual QCoro::Task<void> deleteRecord();
    // The edit form until it closes; the setup's edit unless overridden.
    virtual QCoro::Task<void> editRecord();
    // After the edit form closed, while the page is still open.
    virtual QCoro::Task<void> editClosed();
    void closePage();
    void renameBanner(const QString& recordName);
    QWidget* banner() const { return banner_; }
    bool contentBuilt() const { return contentPage_ != nullptr; }
    // Nothing is shown any more; the module stops its own streams after this.
    void markClosed() { closed_ = true; }
    void stopHistory();
    bool closed() const { return closed_; }
    void setLoaded() { loading_ = false; }
    // "[tag] watch: ", the start of a failed watch's log line.
    QString watchErrorLine() const;
    static void logFailure(const QString& line, std::exception_ptr error);

    virtual bool hasRecord() const = 0;
    virtual QString bannerName() const = 0;
    virtual QString deleteLabel() const = 0;
    // The column of cards, rebuilt whole on every change of the record.
    virtual void buildCards(QVBoxLayout* cards, QWidget* group) = 0;
    // What stands between the cards and the history.
    virtual void buildSections(QVBoxLayout* column, QWidget* parent) = 0;
    // The spinner or the not-found page took the place of the record.
    virtual void recordHidden() {}
    // The theme or the language changed, after the cards were rebuilt.
    virtual void restyle() {}
    // What stands at the top right once the record shows; `edit` is null when not editable.
    virtual QList<QWidget*> headerActions(AppButton* edit);
    // The record is shown again, before its cards are rebuilt.
    virtual void recordShown() {}

private:
    void buildContent();
    const QString& taskTag() const { return setup_.taskTag.isEmpty() ? setup_.logTag : setup_.taskTag; }

    QString recordId_;
    RecordDetailSetup setup_;
    QStackedLayout* stack_;
    DetailStatusPages pages_;
    DetailRecordGuard* guard_;
    bool loading_ = true;
    bool closed_ = false;
    // Built with the first record shown.
    QWidget* contentPage_ = nullptr;
    QWidget* banner_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    QPointer<QWidget> cards_;
    RecentHistorySection* history_ = nullptr;
    ListStream<HistoryEntry> historyStream_;
    AppButton* edit_ = nullptr;
    bool actionsShown_ = false;
    AppButton* delete_ = nullptr;
};

// The page of one record of type T, fed by a DetailRecordWatch<T>.
template <class T> class RecordDetailScreen : public RecordDetailPage {
public:
    using Title = std::function<QString(const T&)>;

    const std::optional<T>& record() const { return record_; }

protected:
    RecordDetailScreen(QString recordId, RecordDetailSetup setup, Title title, QWidget* parent)
        : RecordDetailPage(std::move(recordId), std::move(setup), parent),
          watch_(std::make_unique<DetailRecordWatch<T>>(recordGuard(), std::move(title))) {}
    // Titled by the recordTitle() of T's module.
    RecordDetailScreen(QString recordId, RecordDetailSetup setup, QWidget* parent)
        : RecordDetailScreen(
              std::move(recordId), std::move(setup), [](const T& record) { return recordTitle(record); }, parent) {}
    ~RecordDetailScreen() override {
        markClosed();
        stopHistory();
        watch_.reset();
    }

    struct Watching {
        ListStream<T> stream;
        // A missing record leaves the shown one in place (else the guard's choice shows).
        bool keepWhileMissing = false;
        // A failing watch ends the loading, logged as "[tag] watch: ..."; else it keeps spinning.
        bool endLoadingOnError = false;
    };

    void startWatch(Watching w) {
        QPointer<RecordDetailScreen> self(this);
        const bool keep = w.keepWhileMissing;
        typename ListStream<T>::OnError onError;
        if (w.endLoadingOnError)
            onError = [self, line = watchErrorLine()](std::exception_ptr e) {
                logFailure(line, e);
                if (!self || self->closed()) return;
                self->setLoaded();
                self->showPage();
            };
        watch_->start(
            std::move(w.stream),
            [self, keep](const std::optional<T>& shown) {
                if (!self || self->closed()) return;
                self->setLoaded();
                if (!keep || self->watch_->present()) {
                    self->record_ = shown;
                    if (shown) self->renameBanner(self->bannerName());
                }
                self->showPage();
            },
            std::move(onError));
    }

    bool hasRecord() const override { return record_.has_value(); }
    // The record shown from now on; showPage() shows it.
    void setRecord(std::optional<T> record) { record_ = std::move(record); }
    DetailRecordWatch<T>& watch() { return *watch_; }
    // A record the module read itself.
    void showRecord(T record) {
        record_ = std::move(record);
        renameBanner(bannerName());
        showPage();
    }

private:
    std::unique_ptr<DetailRecordWatch<T>> watch_;
    std::optional<T> record_;
};

}  // namespace qw
