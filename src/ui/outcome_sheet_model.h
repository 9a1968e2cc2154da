#pragma once
#include "core/invoice_settings.h"

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace qw {

// The payment outcome sheet's amount: the editable field's text and, while the "took it all"
// figure counts up, the amount it counts to.
class OutcomeSheetModel : public QObject {
    Q_OBJECT
public:
    using SettingsSource = std::function<std::shared_ptr<const InvoiceSettings>()>;

    // The document's total and what was already paid towards it.
    OutcomeSheetModel(double total, double alreadyPaid, QObject* parent = nullptr);

    // Where the decimal places and the decimal mark come from (the current settings unless a
    // test gives others); read anew at each use.
    void setSettingsSource(SettingsSource source) { settings_ = std::move(source); }
    std::shared_ptr<const InvoiceSettings> settings() const;

    void setTotal(double total);
    void setAlreadyPaid(double paid);
    // What is still to be taken: total less paid, rounded to the decimal places, never below 0.
    double remaining() const;

    QString amountText() const { return amountText_; }
    void setAmountText(const QString& text);
    std::optional<double> countUpTarget() const { return target_; }

    // "Took it all" is offered while the remaining amount less the amount typed, rounded to
    // the decimal places, is above 0.
    bool canTakeItAll() const;
    // Starts the count-up to what remains.
    void takeItAll();
    // The count-up ended: the field holds what remains now (not the figure it ran to), as
    // plain number text, and the editable field is shown again.
    void finishAmountCountUp();
    // The sheet closed: later updates (a count-up ending, a late total) change nothing.
    void close() { closed_ = true; }
    bool isClosed() const { return closed_; }

signals:
    void changed();

private:
    double total_;
    double paid_;
    QString amountText_;
    std::optional<double> target_;
    SettingsSource settings_;
    bool closed_ = false;
};

// The figure shown in place of the amount field while the model has a count-up target: from
// the amount typed to the target over 1.2 s, ease-out cubic; at the end it hands back to the
// model. Driven by the animation clock, so tests move time themselves.
class AmountCountUp : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 1200;
    static QEasingCurve curve();  // cubic 0.215, 0.61, 0.355, 1
    // The figure after elapsedMs of a count from `from` to `to`.
    static double valueAt(double from, double to, int elapsedMs);

    // Starts whenever the model gets a target.
    explicit AmountCountUp(OutcomeSheetModel* model, QObject* parent = nullptr);

    bool running() const;
    double value() const { return value_; }
    // The figure as the sheet writes it (decimal places and mark, no grouping).
    QString text() const;

signals:
    void valueChanged(const QString& text);

private:
    void maybeStart();
    QPointer<OutcomeSheetModel> model_;
    QVariantAnimation* anim_;
    double from_ = 0;
    double to_ = 0;
    double value_ = 0;
};

}  // namespace qw
