/*
 * The base constructor is given the title, icon and children first, and the body then only
 * restyles the icon, so this class adds no state of its own.
 */
#include "features/jobs/job_detail_section_card.h"

#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/palette.h"

namespace qw {

namespace {
constexpr double kIconTint = 0.10;
}

JobDetailSectionCard::JobDetailSectionCard(const QString& title, const QString& icon, const QList<QWidget*>& children,
                                           QWidget* parent)
    : DetailSectionCard(title, icon, children, parent) {
    boxIcon(DisplayMetrics::sectionIconBox, tinted(Palette::primary, kIconTint));
}

}  // namespace qw
