// The sample document menu of the document settings.
#include "gallery_shots.h"

#include "ui/sample_document_menu_item.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace qw;
using gallery::caption;
using gallery::page;

// Registers one shot, a 420 by 330 page that stacks a caption and four menu items from the same
// factory. Each item gets an icon name, a label and a document key, with the page as parent, and
// the finished page is returned to the gallery.
static gallery::GalleryShotRegistration sampleMenu(QStringLiteral("sample-document-menu"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(420, 330));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(0);
    v->addWidget(caption(QStringLiteral("Sample documents (the last in Arabic)"), w));
    v->addSpacing(8);
    v->addWidget(sampleDocumentMenuItem(QStringLiteral("receipt_long"), QStringLiteral("Sample invoice"),
                                        QStringLiteral("invoice"), {}, w));
    v->addWidget(sampleDocumentMenuItem(QStringLiteral("receipt"), QStringLiteral("Sample receipt"),
                                        QStringLiteral("receipt"), {}, w));
    v->addWidget(sampleDocumentMenuItem(QStringLiteral("undo"), QStringLiteral("Sample receipt refund"),
                                        QStringLiteral("receipt_refund"), {}, w));
    auto* ar = sampleDocumentMenuItem(QStringLiteral("assignment_return"), QStringLiteral("إشعار دائن تجريبي"),
                                      QStringLiteral("credit_note"), {}, w);
    // Set on this one item only, so the caption and the three rows above keep the page's own
    // direction.
    ar->setLayoutDirection(Qt::RightToLeft);
    v->addWidget(ar);
    // Takes up the height left over, which keeps the rows packed at the top instead of spread over
    // the page.
    v->addStretch();
    return w;
});

}  // namespace
