#pragma once
// The job form's unit input. While it has the focus, the linked property's unit names that
// match what is typed (all of them while nothing is) hang in a list under it; a row puts its
// name into the input.
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "ui/overlay_host.h"

class QScrollArea;

namespace qw {

class FormTextField;

// One name of the list: a room icon and the name on one line.
class JobUnitRow : public QWidget {
    Q_OBJECT
public:
    JobUnitRow(QString name, std::function<void()> onTap, QWidget* parent = nullptr);
    const QString& name() const { return name_; }
    void setHighlighted(bool on);
    bool highlighted() const { return highlighted_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QString name_;
    std::function<void()> onTap_;
    bool highlighted_ = false;
};

// The list in the window's overlay layer, kept under the input it belongs to. It never takes
// the focus, so the input keeps it while a row is clicked.
class JobUnitList : public OverlayEntry {
    Q_OBJECT
public:
    JobUnitList(QWidget* anchor, QWidget* parent);

    void setNames(const QStringList& names, const std::function<void(const QString&)>& onPick);
    const QList<JobUnitRow*>& rows() const { return rows_; }
    QScrollArea* scroller() const { return scroll_; }
    void setHighlighted(int index);
    void placeInOverlay(const QRect& windowRect) override;
    bool closeAsPopup() override;
    void reposition();

signals:
    // Asked to close from outside (its screen went); the field takes it away.
    void dismissed();

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> anchor_;
    QScrollArea* scroll_;
    QList<JobUnitRow*> rows_;
};

struct JobUnitFieldOptions {
    QString label;
    QString hint;
    std::function<QStringList()> units;             // the names as they stand now
    std::function<void(const QString&)> onChanged;  // every change, typed or picked
};

class JobUnitField : public QWidget {
    Q_OBJECT
public:
    explicit JobUnitField(JobUnitFieldOptions options, QWidget* parent = nullptr);
    ~JobUnitField() override;

    FormTextField* field() const { return field_; }
    JobUnitList* list() const { return list_; }
    // Puts a name into the input, reports it and closes the list; the focus stays.
    void pick(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent*) override;

private:
    void textEdited(const QString& text);
    void refreshList();
    void closeList();
    void moveHighlight(int step);

    JobUnitFieldOptions options_;
    FormTextField* field_;
    QPointer<JobUnitList> list_;
    QStringList shown_;
    int highlight_ = -1;
    // Closed until the text changes again: after a pick (its name is in the input) or Escape.
    bool heldClosed_ = false;
    bool picking_ = false;
};

}  // namespace qw
