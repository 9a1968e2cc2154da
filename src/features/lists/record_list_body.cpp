/*
 * Builds the row for a list's count card, whose leading stretch pushes widgets added later to the
 * trailing edge.
 */
#include "features/lists/record_list_body.h"

#include "ui/style/list_metrics.h"

#include <QHBoxLayout>

namespace qw {

QWidget* listCountHeader(int top) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(ListMetrics::listHeaderPadH, top, ListMetrics::listHeaderPadH, 0);
    row->addStretch(1);
    return header;
}

}  // namespace qw
