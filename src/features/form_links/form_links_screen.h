#pragma once
// The customer form links page: every link of the user with its state (active, used,
// expired), what the customer sent through it, and the actions on them: create a link and
// copy its address, copy, delete, and turn a submission into records.
#include "core/timestamps.h"
#include "features/form_links/client_form_link.h"
#include "features/form_links/form_link_repo.h"
#include "ui/display/app_scaffold.h"
#include "ui/style/palette.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace qw {

class AppRouter;
class AppText;
class CollapsibleSection;
class FormLinksSummaryCard;
class LinkedClientChip;
class ListSortMenu;
class SpinnerView;

// ---- what a card shows, worked out without a screen ----

struct FormLinkStatus {
    QString labelKey;
    QString icon;
    ColorRole color;
};
// Used, else expired, else active.
FormLinkStatus formLinkStatus(const FormLink& link, const Instant& now);
// The car, home or list icon and the label of the scope.
QString formLinkScopeIcon(const QString& scope);
QString formLinkScopeLabelKey(const QString& scope);

// The submission of each link: the last one of the list that names it.
QHash<QString, FormSubmission> submissionsByLink(const std::vector<FormSubmission>& submissions);
// The submission time when it came after the link's creation, else the creation time.
Instant formLinkActivityTime(const FormLink& link, const std::optional<FormSubmission>& submission);
bool formLinkIsPending(const std::optional<FormSubmission>& submission);

// "recent", "oldest", "pending" and "expiring"; any other value orders as "recent".
const QStringList& formLinkSorts();
QString formLinkSortLabelKey(const QString& sort);
std::vector<FormLink> sortFormLinks(std::vector<FormLink> links, const QHash<QString, FormSubmission>& submissions,
                                    const QString& sort);
// The sorted links split into those active or pending, and all others; both keep the order.
std::pair<std::vector<FormLink>, std::vector<FormLink>>
splitFormLinkGroups(const std::vector<FormLink>& sorted, const QHash<QString, FormSubmission>& submissions,
                    const Instant& now);

// ---- the pieces ----

struct FormLinksDeps {
    // The app's repository when unset.
    const FormLinkRepo* repo = nullptr;
    // The current time (Clock::now when unset); the list asks it again every 30 s.
    std::function<Instant()> clock;
    // Whether the connection is up (the repository's engine when unset).
    std::function<bool()> isOnline;
    // AppModules when unset.
    std::function<bool(const QString& moduleId)> moduleEnabled;
    // Puts a link's address on the clipboard (the system clipboard when unset).
    std::function<void(const QString& text)> copy;
    // Asks which existing client a submission belongs to: the chosen id, or none for a new one
    // (ExistingClientSheet when unset).
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, std::vector<Client> matches,
                                                      QString submittedPhone)>
        chooseExistingClient;
    // Whether the guided tour "clients_form" is due (the tour service when unset).
    std::function<bool()> tourActive;

    const FormLinkRepo& formLinks() const { return repo ? *repo : FormLinkRepo::instance(); }
    Instant now() const { return clock ? clock() : Clock::now(); }
    bool online() const { return isOnline ? isOnline() : formLinks().isOnline(); }
};

// A small square tap target with an icon in its colour.
class CardIconButton : public QWidget {
    Q_OBJECT
public:
    CardIconButton(const QString& icon, const ColorRole& color, std::function<void()> onTap, QWidget* parent = nullptr);
    void tap();

private:
    std::function<void()> onTap_;
};

// A small icon and a caption in one colour, the text on at most two lines.
class LinkMetaLine : public QWidget {
    Q_OBJECT
public:
    LinkMetaLine(const QString& icon, const QString& text, std::optional<ColorRole> color = std::nullopt,
                 QWidget* parent = nullptr);
};

struct SubmissionDetailRow {
    QString label;
    QString value;
    bool twoLines = false;
};

// A header line with the icon and title in blue, then the rows in an inner panel; nothing
// without rows.
class SubmissionDetailGroup : public QWidget {
    Q_OBJECT
public:
    SubmissionDetailGroup(const QString& icon, const QString& title, QList<SubmissionDetailRow> rows,
                          QWidget* parent = nullptr);
    QString title() const { return title_; }
    const QList<SubmissionDetailRow>& rows() const { return rows_; }

private:
    QString title_;
    QList<SubmissionDetailRow> rows_;
};

// The groups a submission shows: the client (unless a bound link got no contact data), each
// vehicle, each property.
struct SubmissionGroupSpec {
    QString icon;
    QString title;
    QList<SubmissionDetailRow> rows;
};
QList<SubmissionGroupSpec> submissionGroups(const FormSubmission& submission, bool linkHasClient,
                                            const std::function<QString(const QString&)>& translate = {});

class FormLinkRow;

// What the customer sent: a compact tile that unfolds the groups, with the submission time
// and, while it waits, the process button.
class FormSubmissionPanel : public QWidget {
    Q_OBJECT
public:
    FormSubmissionPanel(FormLinkRow* row, const FormLink& link, const FormSubmission& submission,
                        const ClientRepo& clients, QWidget* parent = nullptr);
    bool expanded() const { return expanded_; }
    void setExpanded(bool on);
    QString subtitleText() const { return subtitle_; }
    QWidget* processButton() const { return process_; }
    void setProcessing(bool on);

private:
    FormLinkRow* row_;
    bool expanded_ = false;
    QString subtitle_;
    QWidget* titleBox_ = nullptr;
    CollapsibleSection* content_ = nullptr;
    QWidget* process_ = nullptr;
    QWidget* processIcon_ = nullptr;
    SpinnerView* processSpinner_ = nullptr;
    QWidget* chevron_ = nullptr;
};

// One link's card: scope, status and chips, the address and dates, and what was sent.
class FormLinkRow : public QWidget {
    Q_OBJECT
public:
    FormLinkRow(FormLink link, std::optional<FormSubmission> submission, const FormLinksDeps& deps,
                QWidget* parent = nullptr);
    // New values from the streams or the clock; the processing flag stays.
    void setData(FormLink link, std::optional<FormSubmission> submission);

    const FormLink& link() const { return link_; }
    const std::optional<FormSubmission>& submission() const { return submission_; }
    bool isExpired() const { return link_.isExpired(deps_.now()); }
    bool processing() const { return processing_; }
    bool hasCopyButton() const { return copy_ != nullptr; }
    FormSubmissionPanel* panel() const { return panel_; }
    LinkedClientChip* linkedClientChip() const { return chip_; }

    void copyAddress();
    QCoro::Task<void> deleteLink();
    // Matches the submission with existing clients (asking which one when there are some),
    // processes it and reports the outcome; a second press while it runs does nothing.
    QCoro::Task<void> runProcess();

private:
    void rebuild();

    FormLink link_;
    std::optional<FormSubmission> submission_;
    const FormLinksDeps& deps_;
    bool processing_ = false;
    bool busy_ = false;  // a delete is running
    QWidget* card_ = nullptr;
    QVBoxLayout* layout_;
    QWidget* copy_ = nullptr;
    LinkedClientChip* chip_ = nullptr;
    FormSubmissionPanel* panel_ = nullptr;
    QString builtKey_;
};

// The list body: progress, the empty state, or the two groups of cards.
class FormLinksList : public QWidget {
    Q_OBJECT
public:
    FormLinksList(const FormLinksDeps& deps, QWidget* parent = nullptr);
    ~FormLinksList() override;

    void setSort(const QString& sort);
    QString sort() const { return sort_; }
    // Pulls the user's submissions from the backend, ignoring any failure.
    QCoro::Task<void> pullSubmissions();
    // The connection state may have changed: pulls again when it came back.
    void connectivityChanged();
    void refresh();

    bool loading() const { return !links_; }
    QStringList firstGroupIds() const { return firstIds_; }
    QStringList secondGroupIds() const { return secondIds_; }
    FormLinkRow* card(const QString& linkId) const { return cards_.value(linkId); }
    QTimer* clockTimer() const { return clock_; }
    QScrollArea* scroll() const { return scroll_; }
    // Whether a pull of submissions is under way.
    bool pulling() const { return *pulls_ > 0; }

private:
    void rebuild();

    const FormLinksDeps& deps_;
    QString sort_ = QStringLiteral("recent");
    ListStream<FormLink> linksStream_;
    ListStream<FormSubmission> submissionsStream_;
    std::optional<std::vector<FormLink>> links_;
    std::vector<FormSubmission> submissions_;
    QHash<QString, QPointer<FormLinkRow>> cards_;
    QStringList firstIds_;
    QStringList secondIds_;
    QTimer* clock_;
    QScrollArea* scroll_;
    QWidget* stateView_ = nullptr;
    bool wasOnline_ = false;
    bool rebuildQueued_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<int> pulls_ = std::make_shared<int>(0);
};

// The page.
class FormLinksScreen : public AppScaffold {
    Q_OBJECT
public:
    explicit FormLinksScreen(FormLinksDeps deps = {}, QWidget* parent = nullptr);
    ~FormLinksScreen() override;

    bool creating() const { return creating_; }
    FormLinksList* list() const { return list_; }
    FormLinksSummaryCard* summaryCard() const { return summary_; }
    // The floating create button, shown while online.
    QWidget* createButton() const { return createButton_; }
    ListSortMenu* sortMenu() const { return sortMenu_; }

    void setSort(const QString& sort);
    // The create action: a property link with the vehicles module off, a vehicle link with
    // the properties module off, else the choice of the two.
    QCoro::Task<void> onCreatePressed();
    QCoro::Task<void> createAndCopyLink(QString scope);
    // The connection state may have changed: the create button follows it.
    void connectivityChanged();
    // Starts the "clients_form" tour when it is due (once per opening).
    void maybeStartTour();

protected:
    void showEvent(QShowEvent*) override;

private:
    void refreshCreateButton();

    FormLinksDeps deps_;
    bool creating_ = false;
    bool online_ = false;
    bool tourStarted_ = false;
    FormLinksSummaryCard* summary_;
    FormLinksList* list_;
    ListSortMenu* sortMenu_;
    QWidget* createButton_ = nullptr;
    QWidget* createFace_ = nullptr;
    SpinnerView* createSpinner_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The choice of a vehicle or a property link: the chosen scope, or none.
QCoro::Task<std::optional<QString>> showCreateLinkChoice(QWidget* context, QString title, QString subtitle);

// The clients whose phone matches what was sent, to attach the submission to one of them;
// the chosen id, or none (a new client).
QCoro::Task<std::optional<QString>> showExistingClientSheet(QWidget* context, std::vector<Client> matches,
                                                            QString submittedPhone);

}  // namespace qw
