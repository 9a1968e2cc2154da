// The counter's sales history and the day's takings over the documents table.
#include "data/queries/invoices_dao.h"

#include "search/search_normalizer.h"

namespace qw {

namespace {

// A counter-sale document of the user: a receipt, a document marked at the counter, or a
// credit note of either. `alias` names the outer row (the table itself when empty).
QString counterSaleCondition(const QString& alias) {
    // Named in full: inside the sub-select a bare column would be the inner row's.
    const QString a = (alias.isEmpty() ? QStringLiteral("invoices") : alias) + QLatin1Char('.');
    return QStringLiteral("(%1document_type = 'receipt' OR %1internal_notes = '__pos__' OR "
                          "(%1document_type = 'credit_note' AND EXISTS (SELECT 1 FROM invoices o WHERE "
                          "o.id = %1credit_note_of AND o.user_id = ? AND o.deleted_at IS NULL AND "
                          "(o.document_type = 'receipt' OR o.internal_notes = '__pos__'))))")
        .arg(a);
}

// A confirmed, live payment of the user by a method containing `method`; a document without
// any confirmed payment goes by its own payment method. The unary plus keeps SQLite off the
// index of the user's confirmed payments, which it would otherwise walk whole for every
// document: the document's own payments are a seek in the index by document.
QString methodCondition() {
    return QStringLiteral(
        "(EXISTS (SELECT 1 FROM job_payments p WHERE p.invoice_id = invoices.id AND +p.user_id = ? AND "
        "p.deleted_at IS NULL AND p.status = 'confirmed' AND LOWER(p.method) LIKE ?) OR "
        "(NOT EXISTS (SELECT 1 FROM job_payments p WHERE p.invoice_id = invoices.id AND +p.user_id = ? AND "
        "p.deleted_at IS NULL AND p.status = 'confirmed') AND LOWER(payment_method) LIKE ?))");
}

}  // namespace

SelectStatement InvoicesDao::posSalesStatement(const PosSalesQuery& q) {
    SelectStatement s;
    s.table = QStringLiteral("invoices");
    s.addWhere(QStringLiteral("user_id = ? AND deleted_at IS NULL"), {q.userId});
    s.addWhere(counterSaleCondition({}), {q.userId});
    if (q.searchText) {
        QSet<QString> walkIn;
        for (const QString& w : q.walkInWords)
            for (const QString& part : splitSearchWords(w)) walkIn.insert(searchTokens(part));
        const WordPredicate walkInMatcher = [walkIn](const QString& word) {
            for (const QString& part : splitSearchWords(word))
                if (walkIn.contains(searchTokens(part)))
                    return SearchFilter{QStringLiteral("(client_id IS NULL OR client_id = '')"), {}};
            return SearchFilter::constantFalse();
        };
        if (auto f = searchFilter(q.searchText, q.settings, false, {walkInMatcher})) s.addWhere(*f);
    }
    switch (q.filter) {
    case PosSaleFilter::none: break;
    case PosSaleFilter::pending: s.addWhere(QStringLiteral("status = 'pending'")); break;
    case PosSaleFilter::unpaid: s.addWhere(QStringLiteral("status IN ('sent', 'overdue')")); break;
    case PosSaleFilter::refund: s.addWhere(QStringLiteral("(total < 0.0 OR document_type = 'credit_note')")); break;
    case PosSaleFilter::cash:
    case PosSaleFilter::card: {
        const QString like = q.filter == PosSaleFilter::cash ? QStringLiteral("%cash%") : QStringLiteral("%card%");
        s.addWhere(methodCondition(), {q.userId, like, q.userId, like});
        break;
    }
    }
    applySort(s, q.descending, q.sortColumn, q.sortColumn == InvoiceSortColumn::total);
    s.limit = q.limit;
    return s;
}

ListStream<InvoicesTableData> InvoicesDao::watchPosSales(const PosSalesQuery& query) {
    const SelectStatement s = posSalesStatement(query);
    return liveList<InvoicesTableData>(
        attachedDatabase(), {QStringLiteral("invoices"), QStringLiteral("job_payments")},
        [sql = s.sql(), params = s.params()](SqlConnection& c) { return InvoicesTable::query(c, sql, params); });
}

const QString& InvoicesDao::posDayRowsSql() {
    // Parameters: user, user (the credit note's source), day start, user (payments).
    static const QString sql =
        QStringLiteral(
            "SELECT i.id AS doc_id, i.total AS doc_total, COALESCE(i.payment_method, '') AS doc_method, "
            "COALESCE(p.method, '') AS pay_method, COALESCE(p.amount, 0) AS pay_amount, "
            "COALESCE(i.currency_code, '') AS currency_code, COALESCE(i.currency_symbol, '') AS currency_symbol "
            "FROM invoices i LEFT JOIN (SELECT invoice_id, method, SUM(amount - COALESCE(tip_amount, 0)) AS amount "
            "FROM job_payments WHERE user_id = ? AND status = 'confirmed' AND deleted_at IS NULL AND "
            "invoice_id IS NOT NULL AND invoice_id != '' GROUP BY invoice_id, method) p ON p.invoice_id = i.id "
            "WHERE i.user_id = ? AND i.deleted_at IS NULL AND i.invoice_date >= ? AND "
            "i.status NOT IN ('cancelled', 'pending') AND ") +
        counterSaleCondition(QStringLiteral("i")) +
        // In the order sold, so the day's currencies come in the order first sold.
        QStringLiteral(" ORDER BY i.invoice_date, i.id");
    return sql;
}

ListStream<PosDayRow> InvoicesDao::watchPosDayRows(QString userId, QString dayStartUtc) {
    return liveList<PosDayRow>(attachedDatabase(), {QStringLiteral("invoices"), QStringLiteral("job_payments")},
                               [userId = std::move(userId), dayStartUtc = std::move(dayStartUtc)](SqlConnection& c) {
                                   const SqlResult r = c.select(posDayRowsSql(), {userId, userId, dayStartUtc, userId});
                                   std::vector<PosDayRow> rows;
                                   rows.reserve(size_t(r.rowCount()));
                                   for (int i = 0; i < r.rowCount(); ++i)
                                       rows.push_back({r.at(i, 0).toText(), r.at(i, 1).toReal(), r.at(i, 2).toText(),
                                                       r.at(i, 3).toText(), r.at(i, 4).toReal(), r.at(i, 5).toText(),
                                                       r.at(i, 6).toText()});
                                   return rows;
                               });
}

}  // namespace qw
