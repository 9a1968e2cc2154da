#pragma once
// What the task form opens with: the task to edit (none: a new one) and the record a new task
// is linked to. Apart from the form, so the modules that open it need not see the screen.
#include <QString>
#include <optional>

namespace qw {

struct TodoFormArgs {
    std::optional<QString> todoId;
    std::optional<QString> linkedType;
    std::optional<QString> linkedId;
    std::optional<QString> linkedName;
};

}  // namespace qw
