/*
 * Keeps one process-wide pair of a picker factory and a search dialog, which the setter replaces
 * together and the getters hand out by reference.
 */
#include "features/todos/todo_link_picker.h"

namespace qw {

namespace {

struct LinkSearch {
    TodoLinkPickerFactory picker;
    TodoLinkDialog dialog;
};

LinkSearch& linkSearch() {
    // Built on first use, with both functions empty until they are set.
    static LinkSearch search;
    return search;
}

}  // namespace

void setTodoLinkSearch(TodoLinkPickerFactory picker, TodoLinkDialog dialog) {
    linkSearch() = LinkSearch{std::move(picker), std::move(dialog)};
}

const TodoLinkPickerFactory& todoLinkPickerFactory() { return linkSearch().picker; }

const TodoLinkDialog& todoLinkDialog() { return linkSearch().dialog; }

}  // namespace qw
