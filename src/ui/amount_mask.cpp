/*
 * Replaces amounts next to a currency symbol with stars while a widget's scope is hidden.
 * AmountMask builds the pattern from the known symbols and the current one, and does the
 * replacing. An AmountMaskScope sits as a child on a host widget and holds the pattern while
 * hiding is on; widgets below find it by walking up their parents. An AmountMaskWatch follows the
 * scope that applies to its widget and signals when the pattern changes. The known symbols are one
 * store for the whole process, loaded beforehand.
 */
#include "ui/amount_mask.h"

#include "core/invoice_settings.h"
#include "core/log.h"
#include "core/text_replace.h"
#include "settings/settings_service.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace qw {

namespace {
// Digits, groups of three after a grouping mark, a decimal part, a K/M suffix.
const QString kNumber =
    QStringLiteral("\\d+(?:[.,'\u2019\\x{00A0}\\x{202F} ]\\d{3})*(?:[.,\u00B7]\\d+)?(?:[KM](?!\\p{L}))?");
// At most one space between symbol and number: ordinary, no-break or narrow no-break.
const QString kSpace = QStringLiteral("[ \\x{00A0}\\x{202F}]?");

bool hasLetter(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}
bool onlyLetters(const QString& s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

// Symbols such as "$" have a meaning in patterns, so they are escaped first. The letter guard is
// added only to symbols containing a letter; a bare "$" may touch a word.
QString guardSymbol(const QString& symbol) {
    const QString escaped = QRegularExpression::escape(symbol);
    // "kr" must not be found inside "Kredit".
    if (hasLetter(symbol)) return QStringLiteral("(?<!\\p{L})") + escaped + QStringLiteral("(?!\\p{L})");
    return escaped;
}

QStringList& knownSymbolStore() {
    static QStringList symbols;
    return symbols;
}
}  // namespace

// The current symbol is always included, even when it consists of letters only, which
// fillKnownSymbols would drop. Blank and repeated symbols are skipped.
QRegularExpression AmountMask::buildPattern(const QStringList& known, const QString& currentSymbol) {
    QStringList symbols;
    auto add = [&](const QString& raw) {
        const QString s = raw.trimmed();
        if (!s.isEmpty() && !symbols.contains(s)) symbols << s;
    };
    add(currentSymbol);
    for (const QString& s : known) add(s);
    // Without symbols the pattern must match nothing. An empty alternative in its place would
    // match beside any number and mask them all.
    if (symbols.isEmpty()) return QRegularExpression(QStringLiteral("(?!)"));
    // Longest first, so "US$" wins over "$".
    std::stable_sort(symbols.begin(), symbols.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList alternatives;
    for (const QString& s : symbols) alternatives << guardSymbol(s);
    const QString sym = alternatives.join(u'|');
    // The first branch takes symbol then number, the second number then symbol. "$1,250.50" fills
    // once and s1; "1 250 kr" fills s2, b2 and sonra. The check for a preceding digit keeps the
    // second branch from starting in the middle of a number.
    const QString pattern = QStringLiteral("(?<once>") + sym + QStringLiteral(")(?<b1>") + kSpace +
                            QStringLiteral(")(?<s1>") + kNumber + QStringLiteral(")|(?<!\\d)(?<s2>") + kNumber +
                            QStringLiteral(")(?<b2>") + kSpace + QStringLiteral(")(?<sonra>") + sym +
                            QStringLiteral(")");
    return QRegularExpression(pattern);
}

// A group that took no part has start -1, which tells the two branches apart. Symbol and space are
// kept, so "1 250 kr" becomes "*** kr"; the stars are always three, so they don't show the
// amount's length.
QString AmountMask::replaceMatch(const QRegularExpressionMatch& m) {
    static const QString stars = QStringLiteral("***");
    if (m.capturedStart(QStringLiteral("s1")) >= 0)
        return m.captured(QStringLiteral("once")) + m.captured(QStringLiteral("b1")) + stars;
    return stars + m.captured(QStringLiteral("b2")) + m.captured(QStringLiteral("sonra"));
}

QString AmountMask::maskWith(const QRegularExpression& pattern, const QString& text) {
    return replaceEachMatch(text, pattern, replaceMatch);
}

const QStringList& AmountMaskScope::knownSymbols() { return knownSymbolStore(); }

// The first non-empty fill stays; later calls change nothing. Symbols of letters only, such as
// "kr", are left out, while "US$" is kept. If none remain, the store stays empty and a later call
// can fill it.
void AmountMask::fillKnownSymbols(const QStringList& currencySymbols) {
    if (!knownSymbolStore().isEmpty()) return;
    QStringList kept;
    for (const QString& s : currencySymbols)
        if (!s.isEmpty() && !onlyLetters(s)) kept << s;
    knownSymbolStore() = kept;
}

// A failed load is logged and not passed on, so masking goes on with the current symbol alone. The
// store is checked again in fillKnownSymbols, because another load may have filled it during the
// wait.
QCoro::Task<void> AmountMask::loadKnownSymbols(std::function<QCoro::Task<QStringList>()> currencySymbols) {
    if (!knownSymbolStore().isEmpty() || !currencySymbols) co_return;
    try {
        auto task = currencySymbols();
        const QStringList symbols = co_await std::move(task);
        fillKnownSymbols(symbols);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[QWParaMaskesi] semboller okunamadı: ") + QString::fromUtf8(e.what()));
    }
}

namespace {
std::function<QCoro::Task<QStringList>()>& knownSymbolSource() {
    static std::function<QCoro::Task<QStringList>()> source;
    return source;
}
}  // namespace

void AmountMask::setKnownSymbolSourceForTesting(std::function<QCoro::Task<QStringList>()> source) {
    knownSymbolSource() = std::move(source);
}

// A source set for testing replaces the settings entirely; otherwise the symbols come from the
// stored currencies.
QCoro::Task<void> AmountMask::loadKnownSymbols() {
    if (knownSymbolSource()) {
        auto given = loadKnownSymbols(knownSymbolSource());
        co_await std::move(given);
        co_return;
    }
    auto load = loadKnownSymbols([]() -> QCoro::Task<QStringList> {
        auto read = SettingsService::loadCurrencies();
        const std::vector<CurrencyEntry> currencies = co_await std::move(read);
        QStringList symbols;
        for (const CurrencyEntry& c : currencies) symbols << c.symbol;
        co_return symbols;
    });
    co_await std::move(load);
}

void AmountMask::clearKnownSymbolsForTesting() { knownSymbolStore().clear(); }

// If the settings can't be read the symbol stays empty, and the pattern covers the known symbols
// only.
QRegularExpression amountPatternForCurrentCurrency() {
    QString symbol;
    try {
        if (const auto settings = currentInvoiceSettings()) symbol = settings->currencySymbol;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[AmountMask] settings unreadable: ") + QString::fromUtf8(e.what()));
    }
    return AmountMask::buildPattern(AmountMaskScope::knownSymbols(), symbol);
}

// Shared by all scopes and watches, so a watch can learn of a scope that is installed after it.
AmountMaskNotifier* AmountMaskScope::notifier() {
    static AmountMaskNotifier* n = new AmountMaskNotifier();
    return n;
}

AmountMaskScope::AmountMaskScope(QWidget* host) : QObject(host) { setObjectName(QStringLiteral("amountMaskScope")); }

// Calling it twice for one host gives the same scope. The signal is sent after construction, when
// the scope is already a child of the host and the watches' search can find it.
AmountMaskScope* AmountMaskScope::install(QWidget* host) {
    if (auto* existing = host->findChild<AmountMaskScope*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    auto* scope = new AmountMaskScope(host);
    emit notifier()->scopeInstalled();
    return scope;
}

// Starts at the widget itself, so the nearest scope wins over one further up.
AmountMaskScope* AmountMaskScope::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* s = w->findChild<AmountMaskScope*>(QString(), Qt::FindDirectChildrenOnly)) return s;
    return nullptr;
}

void AmountMaskScope::setHidden(bool hidden) {
    if (hidden == this->hidden()) return;
    // The counter is shared by all scopes, so two hidden scopes never have the same id and a
    // widget moved between them notices a new pattern. Id 0 stands for no pattern.
    static quint64 lastPatternId = 0;
    if (hidden) {
        // The pattern is built at the moment of hiding; a currency changed later takes effect when
        // hiding is next turned on.
        pattern_ = amountPatternForCurrentCurrency();
        patternId_ = ++lastPatternId;
    } else {
        pattern_.reset();
        patternId_ = 0;
    }
    emit changed();
}

AmountMaskWatch::AmountMaskWatch(QObject* parent) : QObject(parent) {
    connect(AmountMaskScope::notifier(), &AmountMaskNotifier::scopeInstalled, this, &AmountMaskWatch::resolve);
}

// The filter is taken off the old widget first, so its events no longer reach this watch.
void AmountMaskWatch::setContext(QWidget* context) {
    if (context_) context_->removeEventFilter(this);
    context_ = context;
    if (context_) context_->installEventFilter(this);
    resolve();
}

QString AmountMaskWatch::mask(const QString& text) const { return AmountMask::maskText(context_, text); }

bool AmountMaskWatch::eventFilter(QObject* watched, QEvent* event) {
    // Moved under another scope, or shown there for the first time.
    if (watched == context_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) resolve();
    return QObject::eventFilter(watched, event);
}

// Runs on a new scope, a change in the scope, and a move or show of the widget. It connects to the
// new scope first and then compares ids, so going from one scope without a pattern to another
// sends no signal.
void AmountMaskWatch::resolve() {
    AmountMaskScope* scope = context_ ? AmountMaskScope::of(context_) : nullptr;
    if (scope != scope_) {
        // Without this the former scope would go on triggering this watch.
        disconnect(scopeConnection_);
        scope_ = scope;
        if (scope_) scopeConnection_ = connect(scope_, &AmountMaskScope::changed, this, &AmountMaskWatch::resolve);
    }
    const quint64 id = scope_ ? scope_->patternId() : 0;
    if (id == patternId_) return;
    patternId_ = id;
    emit patternChanged();
}

// Text comes back unchanged when there is no widget, no scope above it, or the scope isn't hiding.
QString AmountMask::maskText(const QWidget* context, const QString& text) {
    if (text.isEmpty() || !context) return text;
    const AmountMaskScope* scope = AmountMaskScope::of(context);
    if (!scope || !scope->pattern()) return text;
    return AmountMask::maskWith(*scope->pattern(), text);
}

}  // namespace qw
