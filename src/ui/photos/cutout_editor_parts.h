/*
 * Collects the pointers through which CutoutEditorScreen reaches the widgets of its body, such as
 * the canvas area it repaints. The piece types are only forward declared, so code that calls into
 * them needs their full definitions as well.
 */
#pragma once
// The editor's drawn pieces: shared by the screen and the file that builds its body.
#include "ui/photos/cutout_editor_screen.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

namespace qw {

class AppButton;
class IconButtonBox;

namespace cutout_parts {
class StatusChip;
class ZoomBadge;
class RoundButton;
class ToolSegment;
class BrushSlider;
class BrushDot;
class Swatch;
}  // namespace cutout_parts

struct CutoutEditorScreen::Parts {
    using StatusChip = cutout_parts::StatusChip;
    using ZoomBadge = cutout_parts::ZoomBadge;
    using RoundButton = cutout_parts::RoundButton;
    using ToolSegment = cutout_parts::ToolSegment;
    using BrushSlider = cutout_parts::BrushSlider;
    using BrushDot = cutout_parts::BrushDot;
    using Swatch = cutout_parts::Swatch;

    // A QPointer turns null when its widget is deleted, so it can be tested before use; the raw
    // pointers below do not and must be set again whenever their widgets are replaced.
    QPointer<QWidget> card;
    QPointer<QWidget> area;  // the canvas
    QPointer<QWidget> loadingChip;
    StatusChip* status = nullptr;
    ZoomBadge* zoom = nullptr;
    RoundButton* backdropButton = nullptr;
    RoundButton* compare = nullptr;
    QList<QPair<Arac, ToolSegment*>> segments;
    QPointer<QWidget> smartRow;
    BrushSlider* slider = nullptr;
    BrushDot* dot = nullptr;
    QList<QPair<Zemin, Swatch*>> swatches;
    QPointer<IconButtonBox> undo;
    QPointer<IconButtonBox> redo;
    AppButton* reset = nullptr;
    AppButton* done = nullptr;
    AppButton* cancel = nullptr;
};

}  // namespace qw
