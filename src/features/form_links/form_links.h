#pragma once
// Customer form links on the form-links screen: the summary card above the
// list (active links, submissions waiting, all links) and the chip naming the
// client a link is bound to.
#include "core/timestamps.h"
#include "data/queries/list_stream.h"
#include "features/clients/client_repo.h"
#include "features/form_links/form_link_repo.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace qw {

class AppText;
class LinkedClientView;
class StatusPill;

struct FormLinksSummary {
    int active = 0;   // not used and not expired
    int pending = 0;  // unprocessed submissions of a listed link
    int total = 0;
    bool operator==(const FormLinksSummary&) const = default;
};
FormLinksSummary summarizeFormLinks(const std::vector<FormLink>& links, const std::vector<FormSubmission>& submissions,
                                    const Instant& now);

// Nothing while there are no links; otherwise the active count, a pending
// pill when submissions wait, and a badge with the number of links. Rebuilt
// on every change of either list and every 30 s, so a link that expires
// meanwhile stops counting.
class FormLinksSummaryCard : public QWidget {
    Q_OBJECT
public:
    explicit FormLinksSummaryCard(const FormLinkRepo& repo, std::function<Instant()> clock = {},
                                  QWidget* parent = nullptr);
    const FormLinksSummary& summary() const { return summary_; }
    QString activeText() const;
    QString pendingText() const;  // empty while nothing waits
    QString badgeText() const;
    QTimer* clockTimer() const { return timer_; }
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<Instant()> clock_;
    ListStream<FormLink> linksStream_;
    ListStream<FormSubmission> submissionsStream_;
    std::vector<FormLink> links_;
    std::vector<FormSubmission> submissions_;
    FormLinksSummary summary_;
    QTimer* timer_;
    AppText* active_;
    StatusPill* pending_ = nullptr;
    QWidget* badgeBox_;
    AppText* badge_;
    QWidget* row_;
};

// The client a link is bound to, followed live: nothing without a client or
// before it has loaded; a grey "deleted" pill once it is gone or nameless;
// else a blue pill with its name that opens the client.
class LinkedClientChip : public QWidget {
    Q_OBJECT
public:
    enum class Shown { nothing, deleted, client };

    LinkedClientChip(const FormLink& link, const ClientRepo& repo, QWidget* parent = nullptr);
    // The link's client again: another client is followed from now on (not loaded until it
    // answers), the same one keeps what is shown.
    void setLink(const FormLink& link);
    Shown shown() const { return shown_; }
    QString text() const { return text_; }
    // What a tap does (opens the client detail); nothing unless a client is shown.
    void tap();

private:
    QWidget* build(const std::optional<Client>& client, bool loaded);

    Shown shown_ = Shown::nothing;
    QString text_;
    QString clientId_;
    LinkedClientView* view_ = nullptr;
};

}  // namespace qw
