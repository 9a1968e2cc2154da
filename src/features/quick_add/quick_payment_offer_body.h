#pragma once
// The body of a quick-add page that follows whether a payment can be offered.
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace qw {

class AppDatabase;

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

}  // namespace qw
