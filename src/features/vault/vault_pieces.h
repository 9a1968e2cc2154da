#pragma once
// Small pieces the vault screens share.
#include "ui/on_off_control.h"

#include <QCoroTask>
#include <QString>
#include <functional>

namespace qw {

// The question before an entry is deleted: "vault.delete_title" over
// "vault.delete_confirm" naming `title`, with delete and cancel; `ask` stands in
// for the sheet when set. True once the user confirmed.
using VaultDeleteQuestion = std::function<QCoro::Task<bool>(QWidget* screen, QString title)>;
QCoro::Task<bool> askVaultDelete(QWidget* screen, QString title, VaultDeleteQuestion ask);

// The star box of the list header and the details page: gold and filled while on,
// outlined in the muted colour while off.
class VaultFavouriteToggle : public OnOffControl {
    Q_OBJECT
public:
    VaultFavouriteToggle(int side, int iconSize, double radius, std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(side_, side_); }

protected:
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    int side_;
    int iconSize_;
};

}  // namespace qw
