#pragma once
// The search overlay: one box that finds records of every enabled module, evaluates
// arithmetic and lists commands and settings. Three uses: the dialog over the window, the
// picker dialog that completes with the chosen row, and the picker laid out inside a form.
#include "core/enums.h"
#include "features/records/spark_target.h"
#include "features/spark/spark_actions.h"
#include "ui/blurred_dialog.h"
#include "ui/overlay_host.h"
#include "ui/style/palette.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QScrollArea;
class QVariantAnimation;

namespace qw {

class AppRouter;
class CastShadow;
class IconButtonBox;
class SpinnerView;
class Timer;
class TimerSource;
class SparkResultList;

struct SparkOptions {
    QString initialText;
    // Picker use: the kinds a row may be of.
    std::optional<QSet<TodoLinkType>> scope;
    bool embedded = false;
    // Embedded use: the host's fill, which the list lays down under its rows.
    std::optional<ColorRole> embeddedFill;
    // Picker use: receives the chosen row (the overlay stays as it is).
    std::function<void(const SparkTarget&)> onPick;
    // Embedded use: receives a query that found rows, instead of listing them.
    std::function<void(const QString&)> onEscalate;
};

struct SparkDeps {
    using Rows = std::vector<SparkTarget>;
    // The list of one query outside picker use; sparkGlobalSearch when unset.
    std::function<QCoro::Task<Rows>(QString text)> globalSearch;
    // Picker use; SparkModuleSearch::searchScoped when unset.
    std::function<QCoro::Task<Rows>(QString text, QSet<TodoLinkType> scope, int limit)> scopedSearch;
    // SparkModuleSearch::recentRecords when unset.
    std::function<QCoro::Task<Rows>()> recentRecords;
    // The debounce's timers; the real ones when unset.
    TimerSource* timers = nullptr;
    // Opens a row once the overlay has closed; openSparkTarget over `router` when unset.
    std::function<void(const SparkTarget&)> open;
    QPointer<AppRouter> router;
    // Ends what the overlay lives in, with the chosen row in picker dialog use.
    std::function<void(std::optional<SparkTarget>)> close;
    // The action list of a row; SparkModuleSearch::actionsFor over `router` when unset.
    std::function<QCoro::Task<std::vector<SparkAction>>(SparkTarget target)> actionsFor;
    // Runs a chosen action once the overlay has closed; with the router's page when unset.
    std::function<void(const SparkAction&)> runChosen;
};

// The nine kinds a task can be linked to.
QSet<TodoLinkType> sparkLinkableKinds();

class Spark : public QWidget {
    Q_OBJECT
public:
    Spark(SparkOptions options, SparkDeps deps, QWidget* parent = nullptr);
    ~Spark() override;

    // Runs one search for the text now (the box waits 180 ms after a change).
    QCoro::Task<void> search(QString text);
    // The history button: shows the recently changed records, or empties the list again.
    QCoro::Task<void> loadRecent();
    // Picker use: the kinds rows may be of from now on. A typed text is searched again; without
    // one the scope's newest records are listed when `listNewest`, else the list empties.
    void setScope(QSet<TodoLinkType> scope, bool listNewest);
    void openResult(const SparkTarget& target);
    // Opens the row's action list, or closes it when it is the open one (never in picker use).
    QCoro::Task<void> loadActions(int index);
    // The loaded actions with the due presets unfolded under the action that has them.
    std::vector<SparkAction> visibleActions() const;
    void runAction(const SparkAction& action);
    int expandedRow() const { return expandedRow_; }
    int highlightedAction() const { return highlightedAction_; }
    bool loadingActions() const { return loadingActions_; }
    const std::vector<SparkAction>& actions() const { return actions_; }
    // The height of the open action block (0 without one).
    int actionBlockHeight() const;
    // The top of row i as now laid out (below an open block it moves down).
    int rowTopNow(int index) const;

    QLineEdit* input() const { return input_; }
    const std::vector<SparkTarget>& results() const { return results_; }
    int highlighted() const { return highlighted_; }
    bool loading() const { return loading_; }
    bool raised() const { return raised_; }
    bool showingRecents() const { return showingRecents_; }
    bool pickerMode() const { return options_.scope.has_value(); }
    bool embedded() const { return options_.embedded; }
    const std::optional<ColorRole>& embeddedFill() const { return options_.embeddedFill; }
    SparkResultList* list() const { return list_; }
    QScrollArea* scrollArea() const { return scroll_; }
    IconButtonBox* historyButton() const { return history_; }
    IconButtonBox* clearButton() const { return clear_; }
    // The top of row i in the list's content (fixed row heights).
    static int rowTop(int index);
    // The content height of n rows (0 without rows).
    static int contentHeight(int rows);
    // The most the list may take; the host sets it from the window's height.
    void setMaxListHeight(int height);
    // The blurred window behind the dialog (dialogBackdrop), seen through the card's glass.
    void setBackdrop(QImage backdrop);
    const QImage& backdrop() const { return backdrop_; }
    // The card's glass under `on` (the card or one of its children): the backdrop there, then
    // the card colour at the theme's opacity, within the card's rounded outline.
    void paintGlass(QPainter& p, const QWidget* on) const;
    // The rows and the open action block, as tall as the list would be without a cap.
    int listContentHeight() const;
    int listHeight() const;
    // The dialog card's shadow (none inline).
    CastShadow* shadow() const { return shadow_; }
    // Whether the list's content is taller than its box (its scrollbar is shown then).
    bool overflowing() const;
    QSize sizeHint() const override;

    // Whether the key was taken (arrows and Enter while rows are listed, Escape always).
    bool onKey(QKeyEvent* event);

signals:
    void raisedChanged(bool raised);
    void resultsChanged();
    void layoutChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void onTextChanged(const QString& text);
    void setRows(std::vector<SparkTarget> rows);
    void setRaised(bool raised);
    void setLoading(bool loading);
    void updateClearButton();
    void updateListHeight();
    // Inline, the list takes at most 45 % of the window's height and never more than 340 px.
    void fitEmbeddedHeight();
    void scrollIntoView(int top, int height);
    void closeOverlay(std::optional<SparkTarget> result = std::nullopt);
    void closeActions();
    void revealExpandedRow();
    void applyTheme();

    SparkOptions options_;
    SparkDeps deps_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QLineEdit* input_;
    IconButtonBox* history_;
    IconButtonBox* clear_;
    SpinnerView* spinner_;
    QWidget* divider_;
    QScrollArea* scroll_;
    SparkResultList* list_;
    class RunningBorder* edge_ = nullptr;
    CastShadow* shadow_ = nullptr;
    QVariantAnimation* scrollAnim_;
    QVariantAnimation* heightAnim_;  // the list box growing or shrinking to its new height
    QImage backdrop_;
    std::unique_ptr<Timer> debounce_;
    std::vector<SparkTarget> results_;
    int highlighted_ = 0;
    int expandedRow_ = -1;
    std::vector<SparkAction> actions_;
    bool loadingActions_ = false;
    int highlightedAction_ = -1;
    int openPresetsAction_ = -1;
    int requestCounter_ = 0;
    int maxListHeight_ = 0;
    bool loading_ = false;
    bool raised_ = false;
    bool showingRecents_ = false;
    bool queryEmpty_ = true;
    bool searchedInitial_ = false;
};

// The painted rows of the overlay.
class SparkResultList : public QWidget {
    Q_OBJECT
public:
    explicit SparkResultList(Spark* spark);
    QSize sizeHint() const override;
    // The row at a point of the list, or -1.
    int rowAt(const QPoint& pos) const;
    // The visible action at a point of the list, or -1.
    int actionAt(const QPoint& pos) const;
    void refresh();
    // How far row i's accent bar has grown towards its highlighted size (0 .. 1).
    double selection(int row) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Spark* spark_;
    int pressed_ = -1;
    bool heldOpen_ = false;
    class QTimer* hold_;
    // The highlight moving from one row to another: the new row's bar grows as the old one's
    // shrinks.
    QVariantAnimation* bar_;
    int barFrom_ = -1;
    int barTo_ = -1;
};

// The dialog use: the page of a blurred dialog (the barrier tinted for the theme, 180 ms in and
// out) that spans the window and holds the card, centred until a result raises it near the
// top; a tap beside the card closes the dialog, and the page goes with it.
class SparkOverlayLayer : public QWidget {
    Q_OBJECT
public:
    SparkOverlayLayer(SparkOptions options, SparkDeps deps, QWidget* parent = nullptr);
    Spark* spark() const { return spark_; }
    std::optional<SparkTarget> result() const { return result_; }
    void finish(std::optional<SparkTarget> result);
    // The card's vertical alignment now (0 centred .. -0.75 raised).
    double alignment() const { return alignment_; }
    // The dialog around the page; none while the page stands alone.
    void setDialogClose(DialogClose close) { closeDialog_ = std::move(close); }
    // The whole window: the dialog places the page over all of it.
    QSize sizeHint() const override;

signals:
    void finished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void placeCard();
    Spark* spark_;
    QVariantAnimation* raise_;
    DialogClose closeDialog_;
    double alignment_ = 0;
    bool placing_ = false;
    bool finished_ = false;
    std::optional<SparkTarget> result_;
};

// Opens the overlay with the text in a blurred dialog over the window (the main window without
// one), labelled "common.spark", and returns its page at once; none without a window.
SparkOverlayLayer* openSparkRoute(QWidget* window, const QString& initialText, SparkDeps deps = {});
// The picker in the same dialog: completes with the chosen row, or none.
QCoro::Task<std::optional<SparkTarget>> openSparkPicker(QWidget* context, QString initialText, SparkDeps deps = {});

}  // namespace qw
