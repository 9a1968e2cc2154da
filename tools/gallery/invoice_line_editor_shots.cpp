// The invoice form's line editor: a new line and a line being changed.
#include "core/async.h"
#include "features/invoices/invoice_line_editor.h"
#include "gallery_shots.h"

namespace {

static qw::gallery::GalleryShotRegistration newLine("invoice-line-editor-new", [](QWidget* host) -> QWidget* {
    // No line is passed, so the editor opens for a new one. The task is detached, since the lambda
    // must return the host while the editor is still open.
    qw::detach(qw::InvoiceLineEditor::show(host, std::nullopt, 20, false), nullptr, QStringLiteral("[Gallery]"));
    return host;
});

static qw::gallery::GalleryShotRegistration editLine("invoice-line-editor-edit", [](QWidget* host) -> QWidget* {
    qw::InvoiceFormLine line;
    line.id = QStringLiteral("1");
    line.description = QStringLiteral("Transponder key cut and programmed");
    line.quantity = 2.5;
    line.unit = QStringLiteral("pcs");
    line.unitPrice = 42.5;
    line.taxRate = 20;
    // 2.5 x 42.5 = 106.25. Both fields are set by hand, so a changed quantity or price needs this
    // figure changed too.
    line.lineTotal = line.amount = 106.25;
    qw::detach(qw::InvoiceLineEditor::show(host, line, 20, false), nullptr, QStringLiteral("[Gallery]"));
    return host;
});

}  // namespace
