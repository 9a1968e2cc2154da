#pragma once
#include <QPointer>
#include <QWidget>

namespace qw {

// The strip that holds a tab bar pinned above a scrolling page: as high as the tab bar
// wants, on the surface colour of the current theme.
class PinnedTabBarHeader : public QWidget {
    Q_OBJECT
public:
    explicit PinnedTabBarHeader(QWidget* tabBar, QWidget* parent = nullptr);
    QWidget* tabBar() const { return tabBar_; }
    QColor stripColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPointer<QWidget> tabBar_;
};

}  // namespace qw
