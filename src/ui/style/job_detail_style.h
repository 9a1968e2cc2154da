#pragma once
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

// The job detail screen's sizes and tints (the general scale is in metrics.h).
namespace qw::JobDetailMetrics {
constexpr int maxWidth = 1100;
constexpr int pad = Spacing::xl;
constexpr int columnGap = Spacing::xl;
constexpr int sectionGap = Spacing::lg;
constexpr int tileGap = Spacing::md;
constexpr int headerRadius = Radius::panel;
constexpr int statusTile = 56;
constexpr int statusTileRadius = Radius::card;
constexpr int statusIcon = 28;
constexpr int chipRadius = 20;
constexpr int headerTitleLines = 4;
constexpr int descriptionLines = 6;
// The header card: the chips wrap with this gap between lines; the stepper sits this far below.
constexpr int chipRunGap = 6;
constexpr int stepperGap = 18;
constexpr int linkTilePad = Spacing::mdPlus;
constexpr int linkIconBox = 40;
constexpr int itemIconBox = 44;
constexpr int itemIconRadius = Radius::control;
constexpr int methodIcon = 24;
constexpr int deleteGap = Spacing::xxxl;
// The signature image keeps this width-to-height ratio; its buttons stack below this width.
constexpr double signatureRatio = 2.4;
constexpr int signatureStackWidth = 360;
constexpr int signaturePlaceholderIcon = 40;
constexpr int verifiedIcon = 16;
// Tinted boxes: fill and border opacity of their colour.
constexpr double tintFill = 0.10;
constexpr double tintBorder = 0.30;
constexpr double statusTint = 0.15;
constexpr double refundBorder = 0.40;
// The price and cost tiles: their accent at 8 % under a border at 20 %.
constexpr double statTileFill = 0.08;
constexpr double statTileBorder = 0.20;
// An info row's value wraps to at most this many lines.
constexpr int infoRowValueLines = 4;
}  // namespace qw::JobDetailMetrics

namespace qw::JobDetailPalette {
extern const ColorRole price;   // blue figures and tappable link tiles
extern const ColorRole cost;    // red cost, missing records, losses
extern const ColorRole profit;  // green profit at or above 0
extern const ColorRole refund;  // amber refund banner and manual cost
extern const ColorRole cash;    // payment method colours
extern const ColorRole card;
extern const ColorRole transfer;
extern const ColorRole otherMethod;
extern const ColorRole signed_;        // the verified mark of a signature
extern const ColorRole placeholder;    // the empty signature box
extern const ColorRole signatureBack;  // signatures are dark ink on white in both themes
}  // namespace qw::JobDetailPalette
