/*
 * Keeps one table of form factories keyed by record kind: registration fills it, and
 * createFormScreen builds a widget from it for a target that asks for creation.
 */
#include "features/spark_target.h"

#include <QHash>

namespace qw {

namespace {
// Built on first use, so registration may run during static initialisation.
QHash<int, SparkTarget::FormFactory>& createForms() {
    static QHash<int, SparkTarget::FormFactory> table;
    return table;
}
}  // namespace

void SparkTarget::registerCreateForm(TodoLinkType kind, FormFactory make) {
    if (make)
        createForms().insert(int(kind), std::move(make));
    else
        createForms().remove(int(kind));
}

QWidget* SparkTarget::createFormScreen(const SparkTarget& target) {
    if (!target.target.value_or(QString()).contains(QLatin1String("action=create"))) return nullptr;
    const auto it = createForms().constFind(int(target.kind));
    if (it == createForms().constEnd() || !*it) return nullptr;
    return (*it)();
}

}  // namespace qw
