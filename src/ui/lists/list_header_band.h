#pragma once
// The band across the top of a module list's header.
#include <QWidget>

namespace qw {

// The band across the top of a list: the surface with a hairline under it.
class ListHeaderBand : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace qw
