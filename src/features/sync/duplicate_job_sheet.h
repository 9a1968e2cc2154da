#pragma once
// The sheet shown when one job has several active invoices: the documents as
// tiles; choosing one closes the sheet and opens the document.
#include "sync/conflicts/renumber_pieces.h"

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QBoxLayout;
class QLabel;
class QVariantAnimation;

namespace qw {

// Pieces the two document sheets share.
namespace syncsheet {

// Drag handle, an icon in a tinted box, the title and an optional subtitle.
QWidget* makeHeader(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);
QLabel* makeLabel(const QString& text, const QColor& color, double size, int weight, QWidget* parent, int maxLines = 0);
// A small rounded label ("Sent", "Sold").
QWidget* makePill(const QString& text, QWidget* parent = nullptr);
// A fixed-size icon drawn in one colour.
QWidget* makeIcon(const QString& icon, const QColor& color, int size, QWidget* parent = nullptr);

// A rounded card with a border that can be drawn thicker in the primary colour; tappable when it has an action.
class DocumentCard : public QWidget {
    Q_OBJECT
public:
    explicit DocumentCard(QWidget* parent = nullptr);
    void setOnTap(std::function<void()> onTap);
    bool tappable() const { return bool(onTap_); }
    // Highlighted border; the change is animated.
    void setHighlighted(bool on);
    bool highlighted() const { return highlighted_; }
    void tap();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    std::function<void()> onTap_;
    bool highlighted_ = false;
    double emphasis_ = 0;  // 0 plain border, 1 primary and thick
    QVariantAnimation* anim_;
};

// Lays its cards side by side from the given width on, stacked below it.
class CardRow : public QWidget {
    Q_OBJECT
public:
    explicit CardRow(bool allowSideBySide, QWidget* parent = nullptr);
    void addCard(QWidget* card);
    bool sideBySide() const { return sideBySide_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void relayout(int width);
    QBoxLayout* layout_;
    bool allow_;
    bool sideBySide_ = false;
};

}  // namespace syncsheet

// The subtitle of the sheet: the trimmed job title and client name, the empty ones left out, joined by " · ".
QString duplicateJobSubtitle(const QString& jobTitle, const QString& clientName);

// The sheet's content; onOpen gets the id of a document that exists on this device.
class DuplicateJobSheetView : public QWidget {
    Q_OBJECT
public:
    DuplicateJobSheetView(std::vector<DuplicateInvoiceSummary> entries, QString jobTitle, QString clientName,
                          std::function<void(QString)> onOpen, QWidget* parent = nullptr);
    bool sideBySide() const;
    const std::vector<syncsheet::DocumentCard*>& tiles() const { return tiles_; }

private:
    syncsheet::CardRow* row_ = nullptr;
    std::vector<syncsheet::DocumentCard*> tiles_;
};

// Shows the documents of one job; choosing one closes the sheet and opens "/invoices/<id>".
QCoro::Task<void> showDuplicateJobDialog(QWidget* screen, std::vector<DuplicateInvoiceSummary> entries,
                                         QString jobTitle, QString clientName);

}  // namespace qw
