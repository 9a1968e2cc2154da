#pragma once
#include "ui/style/job_detail_style.h"

// The document page's sizes: the job page's grid, with the document's own chip and total.
namespace qw::InvoiceDetailMetrics {
constexpr int maxWidth = JobDetailMetrics::maxWidth;
constexpr int pad = JobDetailMetrics::pad;
constexpr int columnGap = JobDetailMetrics::columnGap;
constexpr int sectionGap = JobDetailMetrics::sectionGap;
constexpr int rowGap = JobDetailMetrics::tileGap;
constexpr int linkPad = JobDetailMetrics::linkTilePad;
constexpr int lineIconBox = JobDetailMetrics::itemIconBox;
constexpr int lineIconRadius = JobDetailMetrics::itemIconRadius;
constexpr int descriptionLines = 4;
constexpr double chipTint = 0.15;
constexpr double boxTint = 0.10;
constexpr double boxBorder = 0.30;
}  // namespace qw::InvoiceDetailMetrics
