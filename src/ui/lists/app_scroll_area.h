#pragma once
#include <QScrollArea>

namespace qw {

// How every scroll area of the app behaves; one shared, unchanging set.
struct AppScrollBehavior {
    // A plain wheel turns a strip that only scrolls sideways.
    bool wheelScrollsSideways = true;
    // Touch screens drag the content.
    bool touchDrags = true;
    static const AppScrollBehavior& shared();
};

// A scroll area with the app's own behaviour: the parent's surface shows through, thin
// bars, and the shared behaviour above. A sideways strip keeps the height of its content
// (plus its bar), so scrolling never changes the height of what holds it.
class AppScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit AppScrollArea(QWidget* child, Qt::Orientations directions = Qt::Vertical, QWidget* parent = nullptr);

    Qt::Orientations directions() const { return directions_; }
    const AppScrollBehavior& behavior() const { return AppScrollBehavior::shared(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool sidewaysOnly() const { return directions_ == Qt::Horizontal; }
    Qt::Orientations directions_;
};

}  // namespace qw
