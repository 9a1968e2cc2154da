#pragma once
// The command overlay belongs to the search feature; the shell opens it from the
// sidebar's search button and from Control/Meta+F, never two at a time.
#include <QString>
#include <functional>

class QWidget;

namespace qw {

// Makes the overlay over the given window, with the text to start from. The widget
// closes by deleting itself (it is given Qt::WA_DeleteOnClose).
using SparkOverlayFactory = std::function<QWidget*(QWidget* window, const QString& initialText)>;
void setSparkOverlayFactory(SparkOverlayFactory make);
bool sparkOverlayAvailable();
bool sparkOverlayOpen();

// Opens the overlay over window (none: the main window). While one is open, or
// without a factory, nothing happens and none is returned; the guard is released
// when the open overlay is gone.
QWidget* showSparkOverlay(QWidget* window = nullptr, const QString& initialText = {});
// Closes the open overlay, if any.
void closeOpenSparkOverlay();

}  // namespace qw
