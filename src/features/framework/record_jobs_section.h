#pragma once
// A job as a row on a record's page (a property unit's jobs).
#include "core/job.h"

#include <QWidget>
#include <functional>

namespace qw {

// One job as a tappable row: its status icon, title, scheduled date and status.
QWidget* jobRowWidget(const Job& job, std::function<void()> onTap);

}  // namespace qw
