/*
 * Builds framed boxes that each show an icon, a label and a value: a neutral row, and a tile
 * coloured by an accent. Both rest on one base that sets the frame, the corner radius and the
 * object name. The value text gets the same name with "Value" added, so a box named "price" holds
 * a text named "priceValue".
 */
#include "features/jobs/job_detail_tiles.h"

#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/style/component_styles.h"
#include "ui/style/job_detail_style.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qw {

namespace JM = JobDetailMetrics;

JobDetailFigureBox::JobDetailFigureBox(const ColorRole& fill, const ColorRole& border, const char* name,
                                       QWidget* parent)
    : CardFrame(fill, border, Radius::card, parent) {
    setObjectName(QString::fromLatin1(name));
}

JobDetailInfoRow::JobDetailInfoRow(const QString& icon, const QString& label, const QString& value, const char* name,
                                   QWidget* parent)
    : JobDetailFigureBox(Palette::background, Palette::border, name, parent) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(JM::linkTilePad, JM::linkTilePad, JM::linkTilePad, JM::linkTilePad);
    h->setSpacing(Spacing::md);
    icon_ = new IconView(icon, IconSize::md, Palette::primary, this);
    h->addWidget(icon_, 0, Qt::AlignTop);
    // Made without a parent because addLayout below hands it to the outer layout; the texts in it
    // belong to the box itself.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    label_ = new AppText(label, AppTextStyles::hint(), 2, this);
    texts->addWidget(label_);
    value_ = new AppText(value, AppTextStyles::titleMedium().withWeight(700).withColor(Palette::textPrimary()),
                         JM::infoRowValueLines, this);
    value_->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
    texts->addWidget(value_);
    // Stretch 1 against the icon's 0 gives the texts all the width the icon leaves.
    h->addLayout(texts, 1);
}

// A single accent colours the whole tile: two tints of it make fill and border, and icon, label
// and value use it undiluted.
JobDetailStatTile::JobDetailStatTile(const QString& icon, const QString& label, const QString& value,
                                     const ColorRole& accent, const char* name, QWidget* parent)
    : JobDetailFigureBox(tinted(accent, JM::statTileFill), tinted(accent, JM::statTileBorder), name, parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(JM::linkTilePad, JM::linkTilePad, JM::linkTilePad, JM::linkTilePad);
    v->setSpacing(Spacing::xs);
    auto* top = new QHBoxLayout;
    top->setSpacing(Spacing::sm);
    icon_ = new IconView(icon, IconSize::sm, accent, this);
    top->addWidget(icon_);
    label_ = new AppText(label, AppTextStyles::bodySmall().withColor(accent()), 1, this);
    top->addWidget(label_, 1);
    v->addLayout(top);
    value_ = new AppText(value, AppTextStyles::titleMedium().withColor(accent()), 2, this);
    value_->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
    v->addWidget(value_);
}

}  // namespace qw
