/*
 * Turns the analytics map into typed figures and back. Both directions expand the one
 * QW_REPORT_FIELDS list, so a key is read and written under the same name; fromMap pastes a
 * field's kind onto "read" to pick readReal, readCount or readList. Those go through valueAt,
 * where an absent key and a null look alike, and report a bad value through wrongKind.
 */
#include "features/reports/report_data.h"

#include <cmath>

#include "core/job.h"

namespace qw {

namespace {

const Json* valueAt(const Json& map, const char* key) {
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return nullptr;
    return &*it;
}

[[noreturn]] void wrongKind(const char* key, const char* expected) {
    throw TypeError(std::string("report figure ") + key + ": expected " + expected);
}

double readReal(const Json& map, const char* key) {
    const Json* v = valueAt(map, key);
    if (!v) return 0.0;
    if (!v->is_number()) wrongKind(key, "a number");
    return v->get<double>();
}

int64_t readCount(const Json& map, const char* key) {
    const Json* v = valueAt(map, key);
    if (!v) return 0;
    // Integers skip the double below, which would round counts above 2^53.
    if (v->is_number_integer()) return v->get<int64_t>();
    if (!v->is_number()) wrongKind(key, "a number");
    const double d = v->get<double>();
    // Converting NaN or infinity to int64_t is undefined, so they are refused before the cast.
    if (!std::isfinite(d)) wrongKind(key, "a finite number");
    return static_cast<int64_t>(std::trunc(d));
}

Json readList(const Json& map, const char* key) {
    const Json* v = valueAt(map, key);
    if (!v) return Json::array();
    if (!v->is_array()) wrongKind(key, "a list");
    for (const Json& row : *v)
        if (!row.is_object()) wrongKind(key, "a list of maps");
    return *v;
}

}  // namespace

ReportData ReportData::fromMap(const Json& map) {
    if (!map.is_object() && !map.is_null()) throw TypeError("report figures: expected a map");
    ReportData r;
    if (map.is_null()) return r;
#define QW_REPORT_READ(name, kind) r.name = read##kind(map, #name);
    QW_REPORT_FIELDS(QW_REPORT_READ)
#undef QW_REPORT_READ
    return r;
}

Json ReportData::toMap() const {
    Json m = Json::object();
#define QW_REPORT_WRITE(name, kind) m[#name] = name;
    QW_REPORT_FIELDS(QW_REPORT_WRITE)
#undef QW_REPORT_WRITE
    return m;
}

NetTaxAndProfit NetTaxAndProfit::fromTotals(double collectedTax, double deductibleTax, double productCost,
                                            double purchaseTaxDeductible, double expenses, double revenue) {
    NetTaxAndProfit r;
    r.netTaxDue = collectedTax - deductibleTax - purchaseTaxDeductible;
    // Purchase tax lowers the tax due but not the profit's tax part: with 100, 30, 200, 10, 50 and
    // 1000 the tax due is 60 and the profit 680.
    r.netProfit = revenue - productCost - expenses - (collectedTax - deductibleTax);
    return r;
}

}  // namespace qw
