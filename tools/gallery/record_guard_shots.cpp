// Shots of a record deleted while it is open: the notice card over a detail
// screen mid-animation, the question an edit form asks, and the sheet that says
// the input now makes a new record (with lost files).
#include "gallery_shots.h"

#include "core/async.h"
#include "features/framework/deleted_elsewhere.h"
#include "features/framework/deleted_record_guard.h"
#include "ui/display/app_text.h"

#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

using namespace qw;
using gallery::page;

gallery::GalleryShotRegistration notice(QStringLiteral("record-guard-notice"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(760, 560));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 24, 24, 24);
    v->addWidget(
        new AppText(QStringLiteral("Call the landlord about the rear door"), AppTextStyles::bodyLarge(), 0, w));
    v->addWidget(
        new AppText(QStringLiteral("Due tomorrow, 09:30 · Linked to job #1042"), AppTextStyles::caption(), 0, w));
    v->addStretch(1);
    w->show();
    OverlayNoticeCard* card = showDeletedNotice(w, QStringLiteral("Call the landlord"), {});
    // A still frame while the card tilts towards the open bin.
    card->animation()->stop();
    card->setT(0.36);
    return w;
});

gallery::GalleryShotRegistration editing(QStringLiteral("record-guard-editing-sheet"), [](QWidget* host) -> QWidget* {
    detach(showDeletedWhileEditingSheet(host, QStringLiteral("Margaret Okafor-Reid")), host, QStringLiteral("Gallery"));
    return host;
});

gallery::GalleryShotRegistration moved(QStringLiteral("record-guard-moved-sheet"), [](QWidget* host) -> QWidget* {
    detach(showDeletedMovedSheet(host, 2), host, QStringLiteral("Gallery"));
    return host;
});

}  // namespace
