#pragma once
// The small controls the quick-add pages share: the main choice of a prompt, its outlined
// "later" button, the menu's tiles and continue card, the body that follows whether a payment
// can be offered, and the list of jobs the job pickers show.
#include "core/json.h"
#include "ui/painted_control.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace qw {

class AppDatabase;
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

// A body built for whether a payment can be offered: first for the initial answer, again when the answer
// arrives and whenever it changes. With a question, it is asked after the first frame, again when
// the saved card terminal changes, and when the user's payment connections or the job payments
// change in `database` (none: not followed). Without one, the answers come through showAnswer.
class QuickPaymentOfferBody : public QWidget {
    Q_OBJECT
public:
    QuickPaymentOfferBody(std::function<QWidget*(bool canOffer)> build, std::function<QCoro::Task<bool>()> ask,
                          bool initial = false, AppDatabase* database = nullptr, QWidget* parent = nullptr);
    bool canOffer() const { return canOffer_; }
    QWidget* content() const { return content_; }
    // Builds the body again when the answer differs from the one shown.
    void showAnswer(bool canOffer);

private:
    void askAgain();
    void rebuild();
    std::function<QWidget*(bool)> build_;
    std::function<QCoro::Task<bool>()> ask_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    bool canOffer_ = false;
    int asks_ = 0;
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
