// The question which copy of a paid receipt to print again.
#include "core/async.h"
#include "features/framework/document_copy_sheet.h"
#include "gallery_shots.h"

namespace {

static qw::gallery::GalleryShotRegistration documentCopy("document-copy-sheet", [](QWidget* host) -> QWidget* {
    qw::detach(qw::askArchivedOrCurrentCopy(host), nullptr, QStringLiteral("[Gallery]"));
    return host;
});

}  // namespace
