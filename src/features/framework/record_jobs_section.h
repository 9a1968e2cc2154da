#pragma once
// The jobs of one record (a vehicle, a property) on its page: newest scheduled first, each with
// its status icon, title, date and status; a tap opens the job.
#include "core/job.h"
#include "data/queries/list_stream.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QVBoxLayout;

namespace qw {

// One job as a tappable row: its status icon, title, scheduled date and status.
QWidget* jobRowWidget(const Job& job, std::function<void()> onTap);

class RecordJobsSection : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString titleKey;    // the card's title, followed by the count
        QString emptyKey;    // the text without jobs
        QString namePrefix;  // object names: <prefix>JobsSection, <prefix>JobRow, <prefix>NoJobs
        QString logTag;      // the log line of a failed watch
    };
    RecordJobsSection(ListStream<Job> jobs, Options options, std::function<void(const QString& jobId)> open,
                      QWidget* parent = nullptr);
    ~RecordJobsSection() override;
    bool loading() const { return loading_; }
    const std::vector<Job>& jobs() const { return jobs_; }
    QList<QWidget*> rows() const { return rows_; }

private:
    void rebuild();
    Options options_;
    std::function<void(const QString&)> open_;
    ListStream<Job> stream_;
    std::vector<Job> jobs_;
    bool loading_ = true;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    QList<QWidget*> rows_;
};

}  // namespace qw
