#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QScrollArea;

namespace qw {

// Every shared component on one scrolling page, in the current theme.
class GalleryWindow : public QWidget {
    Q_OBJECT
public:
    explicit GalleryWindow(QWidget* parent = nullptr);
    // Named sections (for per-component shots).
    QList<QPair<QString, QWidget*>> sections() const { return sections_; }
    void rebuild();
    QScrollArea* scroll() const { return scroll_; }

    // Opens one of the overlays: "toast", "toast-error", "confirm", "date", "datetime", "time", "action",
    // "rtl" (an Arabic toast and sheet, right to left; the caller sets the direction back).
    void openOverlay(const QString& which);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* section(const QString& name, const QString& title, QWidget* body);
    QWidget* typography();
    QWidget* palette();
    QWidget* tokens();
    QWidget* icons();
    QWidget* buttons();
    QWidget* fields();
    QWidget* marquee();
    QWidget* scripts();
    QWidget* painters();
    QWidget* surfaces();
    QWidget* flow();
    QWidget* notice();
    QWidget* overlays();

    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QList<QPair<QString, QWidget*>> sections_;
};

}  // namespace qw
