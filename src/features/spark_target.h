#pragma once
// A target of the command overlay's search and what "action=create" on it opens: the add form
// of the target's kind, from a table the modules put their forms into.
#include "core/enums.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace qw {

struct SparkTarget {
    TodoLinkType kind = TodoLinkType::client;
    QString recordId;
    // The route or target text; none when the target has none.
    std::optional<QString> target;

    // Builds the add form for a new record of one kind.
    using FormFactory = std::function<QWidget*()>;
    // Puts a kind's add form into the table (a later call replaces it; an empty one removes it).
    static void registerCreateForm(TodoLinkType kind, FormFactory make);
    // None unless the target text holds "action=create"; then the add form of the target's
    // kind, or none while that kind has no form yet.
    static QWidget* createFormScreen(const SparkTarget& target);
};

}  // namespace qw
