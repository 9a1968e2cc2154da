/*
 * Asks in a bottom sheet which copy to print and turns the tap into an optional bool. Each tile's
 * callback closes the enclosing sheet with a QVariant holding true or false, and
 * askArchivedOrCurrentCopy, suspended until then, unpacks it.
 */
#include "features/framework/document_copy_sheet.h"

#include "core/translations.h"
#include "ui/bottom_sheet.h"
#include "ui/printing/printing_pieces.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QVBoxLayout>

namespace qw {

namespace {

// Outside a sheet a tap does nothing, as there is no one to answer.
void answer(QWidget* inside, bool archived) {
    if (BottomSheet* sheet = enclosingSheet(inside)) sheet->close(QVariant(archived));
}

}  // namespace

DocumentCopySheet::DocumentCopySheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("documentCopySheet"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(Layout::sheetSidePadding, 0, Layout::sheetSidePadding, Spacing::xxl);
    col->setSpacing(Spacing::sm);
    col->addWidget(printingSheetTop(translate(QStringLiteral("invoices.copy_which")), this));
    archive_ = new PrintingOptionTile(
        QStringLiteral("archive"), translate(QStringLiteral("invoices.copy_archive")), QString(),
        [this] { answer(this, true); }, true, false, this);
    archive_->setObjectName(QStringLiteral("archivedCopyOption"));
    current_ = new PrintingOptionTile(
        QStringLiteral("receipt"), translate(QStringLiteral("invoices.copy_current")), QString(),
        [this] { answer(this, false); }, true, false, this);
    current_->setObjectName(QStringLiteral("currentCopyOption"));
    col->addWidget(archive_);
    col->addWidget(current_);
}

QCoro::Task<std::optional<bool>> askArchivedOrCurrentCopy(QWidget* context) {
    SheetOptions options;
    options.backgroundRole = Palette::surface;
    QCoro::Task<std::optional<QVariant>> asking =
        showAppBottomSheet([](BottomSheet&) -> QWidget* { return new DocumentCopySheet; }, context, options);
    const std::optional<QVariant> answered = co_await std::move(asking);
    // toBool() alone would read an invalid QVariant as false, which here means the current copy;
    // this check keeps a sheet closed without an answer apart from that choice.
    if (!answered || !answered->canConvert<bool>()) co_return std::nullopt;
    co_return answered->toBool();
}

}  // namespace qw
