#pragma once
// The painted controls of the quick-add pages, whichever module builds the page: the main choice
// of a prompt, its outlined "later" button, the menu's tiles and continue card, and the body of a
// picker page.
#include "ui/painted_control.h"

#include <QList>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace qw {

class AppText;
class SearchInput;

// The full-width accent button of a prompt's main choice.
class QuickAddChoiceButton : public PaintedControl {
    Q_OBJECT
public:
    QuickAddChoiceButton(const QString& icon, const QString& label, std::function<void()> onTap,
                         QWidget* parent = nullptr);
    AppText* label() const { return label_; }

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    AppText* label_;
};

// The full-width outlined secondary button of the same prompts ("Not now"). With the highlight
// its icon and label are centred in the accent; otherwise left-aligned and muted.
class QuickAddLaterButton : public PaintedControl {
    Q_OBJECT
public:
    QuickAddLaterButton(const QString& icon, const QString& label, std::function<void()> onTap, bool highlight = false,
                        QWidget* parent = nullptr);
    AppText* label() const { return label_; }

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    AppText* label_;
};

// One choice of the menu's grid: the icon in a gradient tile above its label.
class QuickMenuTile : public PaintedControl {
    Q_OBJECT
public:
    QuickMenuTile(const QString& icon, const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);
    AppText* label() const { return label_; }

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString icon_;
    AppText* label_;
};

// The card that resumes the chain from the last created record.
class QuickContinueCard : public PaintedControl {
    Q_OBJECT
public:
    QuickContinueCard(const QString& icon, const QString& recordLabel, std::function<void()> onTap,
                      QWidget* parent = nullptr);
    AppText* recordLabel() const { return record_; }

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString icon_;
    AppText* record_;
};

// The body of a quick-add picker page: a search field over a column of rows, which the picker
// empties and fills again whenever what it offers changes.
class QuickPickerList : public QWidget {
    Q_OBJECT
public:
    QuickPickerList(std::function<void(const QString&)> onQuery, QWidget* parent = nullptr);
    SearchInput* searchField() const { return search_; }

protected:
    QVBoxLayout* rows() const { return rows_; }
    void clearRows();
    template <class Row> QList<Row*> rowsOf() const {
        QList<Row*> out;
        for (QWidget* w : rowWidgetsForTest())
            if (auto* r = qobject_cast<Row*>(w)) out << r;
        return out;
    }

private:
    QList<QWidget*> rowWidgetsForTest() const;
    SearchInput* search_;
    QVBoxLayout* rows_;
};

}  // namespace qw
