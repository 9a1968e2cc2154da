#pragma once
// The pages under a quick-add flow's current one, as going back shows them.
#include "ui/sheets/quick_add_flow.h"

#include <QList>
#include <QStringList>

namespace qw::test {

// The titles going back page by page shows, the first page's first. The pages are pushed again
// afterwards, so the flow ends on the page it was on, with the same pages under it (its revision
// moves on).
inline QStringList titlesGoingBack(QuickAddFlow& flow) {
    QList<QuickAddPage> above;
    QStringList titles;
    while (flow.canGoBack()) {
        above.prepend(flow.current());
        flow.back();
        titles.prepend(flow.current().title);
    }
    for (const QuickAddPage& page : above) flow.push(page);
    return titles;
}

}  // namespace qw::test
