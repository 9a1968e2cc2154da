#pragma once
// A titled card of the job page: the shared details card with its icon in a small square
// tinted with the accent, the title centred beside it.
#include "ui/display/detail_cards.h"

namespace qw {

class JobDetailSectionCard : public DetailSectionCard {
    Q_OBJECT
public:
    JobDetailSectionCard(const QString& title, const QString& icon, const QList<QWidget*>& children,
                         QWidget* parent = nullptr);
};

}  // namespace qw
