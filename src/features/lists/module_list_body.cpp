#include "features/lists/module_list_body.h"

#include "ui/date_helpers.h"
#include "ui/display/app_scaffold.h"

#include <QVBoxLayout>

namespace qw {

ModuleListBodyBase::ModuleListBodyBase(QWidget* header, ListState<bool>* focus, QWidget* parent)
    : QWidget(parent), header_(header) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (header_) {
        // Shown while the search field has no focus; folded to nothing (220 ms, from the top) while it has.
        section_ = new CollapsibleSection(header_, focus && focus->value(), this);
        column->addWidget(section_);
        if (focus)
            connect(focus, &ListStateBase::changed, this, [this, focus] { section_->setCollapsed(focus->value()); });
    }
    connect(&FormatSettingsNotifier::instance(), &FormatSettingsNotifier::changed, this, [this] { redrawRows(); });
}

void ModuleListBodyBase::setView(RecordListViewBase* view) { static_cast<QVBoxLayout*>(layout())->addWidget(view, 1); }

}  // namespace qw
