#pragma once
// When the user adds a product photo, the program offers to remove its background and on
// yes opens the cut-out editor; the caller then keeps what comes back.
#include "platform/cutout/subject_cutout.h"

#include <QByteArray>

#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace qw {

// The cut-out service the offer and the editor use; tests point it at one of their own
// (nullptr: the process-wide one again).
SubjectCutout& cutoutFacade();
void setCutoutFacade(SubjectCutout* cutout);

// The offer's steps, which it always calls through the current holder; tests replace them.
struct CutoutOfferSteps {
    std::function<QCoro::Task<bool>()> isAvailable;
    std::function<QCoro::Task<bool>(QByteArray photo)> hasTransparency;
    std::function<QCoro::Task<std::optional<bool>>(QWidget* context, QByteArray photo)> ask;
    std::function<QCoro::Task<std::optional<QByteArray>>(QWidget* context, QByteArray photo)> openEditor;
    // Loads the model while the question is shown; nobody waits for it.
    std::function<void()> warmUp;

    static CutoutOfferSteps standard();
    static CutoutOfferSteps& current();
};

// The photo unchanged when nothing was offered or the user said no, the editor's result
// on yes, nothing when the screen was closed before the editor could open.
QCoro::Task<std::optional<QByteArray>> offerBackgroundCutout(QWidget* context, QByteArray photo);
// True (yes), false (no) or nothing (dismissed).
QCoro::Task<std::optional<bool>> askBackgroundCutout(QWidget* context, QByteArray photo);
// The bytes the editor closes with, or nothing.
QCoro::Task<std::optional<QByteArray>> openCutoutEditor(QWidget* context, QByteArray photo);

// The question's preview: the photo fitted in at most 240 x 160, rounded; empty when it
// does not decode.
QWidget* cutoutPreview(const QByteArray& photo, QWidget* parent = nullptr);

}  // namespace qw
