#pragma once
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <optional>

#include <QCoroTask>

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

// Fills AmountMaskScope::knownSymbols from the currency list's symbols (symbols made only of
// letters are left out, they are caught as the current symbol only); while it still holds
// entries a later fill does nothing.
void fillKnownSymbols(const QStringList& currencySymbols);
// Fills the known symbols from the currency list's symbols (given by the caller, which owns the
// currency list) unless they are there already; a failure is logged and leaves them as they were.
QCoro::Task<void> loadKnownSymbols(std::function<QCoro::Task<QStringList>()> currencySymbols);
// The same from the delivered currency list; while it gives no symbols each call asks again.
QCoro::Task<void> loadKnownSymbols();
// Tests: the symbols the call above collects instead of the currency list's (none: the list).
void setKnownSymbolSourceForTesting(std::function<QCoro::Task<QStringList>()> source);
void clearKnownSymbolsForTesting();
// The text as the nearest scope above the context shows it: unchanged without a scope, while
// the scope shows amounts, or for an empty text.
QString maskText(const QWidget* context, const QString& text);
}  // namespace AmountMask

// The pattern for the document settings' currency symbol and the known symbols; an unreadable
// setting counts as no symbol.
QRegularExpression amountPatternForCurrentCurrency();

// Announces that a scope was installed somewhere; masked texts then look for their nearest
// scope again (it may be the new one).
class AmountMaskNotifier : public QObject {
    Q_OBJECT
signals:
    void scopeInstalled();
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
    // The process-wide symbols recognised besides the current one; empty until filled once.
    static const QStringList& knownSymbols();

    void setHidden(bool hidden);
    bool hidden() const { return pattern_.has_value(); }
    const std::optional<QRegularExpression>& pattern() const { return pattern_; }
    // Identifies the pattern object: a new value each time hiding starts, 0 while shown. Texts
    // compare it to skip re-masking while the same pattern stays.
    quint64 patternId() const { return patternId_; }

signals:
    // The pattern object changed (hiding started or ended).
    void changed();

private:
    explicit AmountMaskScope(QWidget* host);
    std::optional<QRegularExpression> pattern_;
    quint64 patternId_ = 0;
};

// Follows the nearest scope of one widget and tells its text when the pattern that applies to
// it became another object (hiding started or ended, or the widget moved under another scope).
// A scope elsewhere switching does not disturb it.
class AmountMaskWatch : public QObject {
    Q_OBJECT
public:
    explicit AmountMaskWatch(QObject* parent = nullptr);
    void setContext(QWidget* context);
    QWidget* context() const { return context_; }
    // The text masked with the pattern in force for the context; unchanged when none.
    QString mask(const QString& text) const;
    quint64 patternId() const { return patternId_; }

signals:
    void patternChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resolve();

    QPointer<QWidget> context_;
    QPointer<AmountMaskScope> scope_;
    QMetaObject::Connection scopeConnection_;
    quint64 patternId_ = 0;
};

}  // namespace qw
