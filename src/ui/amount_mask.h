#pragma once
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace qw {

// Money amounts in display text, masked while the user hides amounts.
namespace AmountMask {
// A symbol (kept) next to an amount (replaced): "$12.50", "12,50 €", "1 234 kr". Symbols are
// tried longest first; a symbol with a letter in it only matches outside words. Without any
// symbol the pattern matches nothing.
QRegularExpression buildPattern(const QStringList& knownSymbols, const QString& currentSymbol);
// The masked form of one match: the symbol and its space stay, the number becomes "***".
QString replaceMatch(const QRegularExpressionMatch& match);
// Every match, left to right without overlaps, replaced.
QString maskWith(const QRegularExpression& pattern, const QString& text);

// The process-wide symbols recognised besides the current one. Filled once from the currency
// list's symbols (symbols made only of letters are left out, they are caught as the current
// symbol only); while it still holds entries a later fill does nothing.
const QStringList& knownSymbols();
void fillKnownSymbols(const QStringList& currencySymbols);
// Fills the known symbols from the currency list's symbols (given by the caller, which owns the
// currency list) unless they are there already; a failure is logged and leaves them as they were.
QCoro::Task<void> loadKnownSymbols(std::function<QCoro::Task<QStringList>()> currencySymbols);
void clearKnownSymbolsForTesting();
}  // namespace AmountMask

// The pattern for the document settings' currency symbol and the known symbols; an unreadable
// setting counts as no symbol.
QRegularExpression amountPatternForCurrentCurrency();

// Announces that some scope switched hiding on or off; masked texts then re-check their own
// scope.
class AmountMaskNotifier : public QObject {
    Q_OBJECT
signals:
    void scopeChanged();
};

// Hides money amounts in the texts of the widgets below its host. The pattern is built when
// hiding starts and kept while hiding stays on, so a currency changed meanwhile counts only
// from the next start.
class AmountMaskScope : public QObject {
    Q_OBJECT
public:
    // The scope of this widget (created on first use).
    static AmountMaskScope* install(QWidget* host);
    // The nearest scope at or above the widget; null when there is none.
    static AmountMaskScope* of(const QWidget* widget);
    static AmountMaskNotifier* notifier();

    void setHidden(bool hidden);
    bool hidden() const { return pattern_.has_value(); }
    const std::optional<QRegularExpression>& pattern() const { return pattern_; }

signals:
    void changed();

private:
    explicit AmountMaskScope(QWidget* host);
    std::optional<QRegularExpression> pattern_;
};

// The text with its money amounts masked when a scope above the context hides amounts;
// otherwise the text unchanged.
QString maskAmountsInText(const QWidget* context, const QString& text);

}  // namespace qw
