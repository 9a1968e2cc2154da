// Shots of a job's signature block: not signed yet, and signed with the pad's own export.
#include "gallery_shots.h"

#include "core/app_paths.h"
#include "features/jobs/job_signature_card.h"
#include "ui/signature_pad.h"

#include <QFile>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Both shots use the same card and callbacks that do nothing. Only the signed one draws strokes,
// exports them and gives the card a picture.
QWidget* cards(bool signedJob) {
    QWidget* w = gallery::page(QSize(520, 320));
    auto* v = new QVBoxLayout(w);
    JobSignatureCard::Options o;
    o.onSign = [] {};
    o.onRemove = [] {};
    auto* card = new JobSignatureCard(o);
    if (signedJob) {
        SignatureController pad;
        const QList<QList<QPointF>> strokes = {
            {{10, 60}, {30, 20}, {45, 70}, {60, 25}, {80, 65}},
            {{90, 50}, {120, 30}, {150, 55}, {190, 35}, {230, 50}},
        };
        for (const QList<QPointF>& s : strokes) {
            pad.beginStroke(s.first());
            // The first point has already begun the stroke, so the loop starts at 1: five points
            // make one begin and four extends. A stroke must have at least one point, because
            // first() needs one.
            for (qsizetype i = 1; i < s.size(); ++i) pad.extendStroke(s[i]);
        }
        // A fixed name in the temp directory. Opening for writing truncates the file, so a later
        // run replaces the picture.
        const QString path = appTempDir() + QStringLiteral("/gallery_signature.png");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(pad.toPngBytes().value_or(QByteArray()));
        // Closing flushes the bytes to disk before the card gets the path, so it cannot read a
        // half-written picture.
        f.close();
        card->setSignature(path, Instant::local(2026, 12, 19, 14, 30));
    }
    v->addWidget(card);
    v->addStretch(1);
    w->show();
    return w;
}

static gallery::GalleryShotRegistration unsignedShot(QStringLiteral("job-signature-none"),
                                                     [](QWidget*) -> QWidget* { return cards(false); });
static gallery::GalleryShotRegistration signedShot(QStringLiteral("job-signature-signed"),
                                                   [](QWidget*) -> QWidget* { return cards(true); });

}  // namespace
