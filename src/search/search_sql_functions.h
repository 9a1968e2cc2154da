#pragma once

struct sqlite3;

namespace qw {

// Registers the SQL functions that search predicates use on one connection:
//   search_local_day(text): the local calendar day "yyyy-MM-dd" of a stored
//   UTC ISO-8601 instant (process time zone). A bare date is returned as it
//   is, NULL stays NULL, a text that is no timestamp comes back unchanged.
//   search_contains(pattern, text, ...): whether any text matches a
//   contains-pattern of the search builder ("*", literal letters and
//   [classes], "*") exactly as GLOB would (the OR over the texts), without
//   GLOB's per-position class rescans; NULL when every text is NULL.
//   search_contains_compact(pattern, text, ...): the same with "-", " ", ".",
//   "/" and "_" left out of the texts (plates, VINs, codes typed without them).
//   search_day_glob(text, mask, ...): whether search_local_day(text) matches
//   any of the GLOB masks (the day is worked out once).
//   search_fold_key(text): the folded sort key of foldedLowerColumn().
//   search_phone_match(digits, text): whether a stored number matches the
//   searched digits (trunk prefix already dropped) as the phone search asks:
//   the number without " -()+./" holds the digits, or, without its own trunk
//   prefix, is a tail of them of 7 to 20 characters.
// Returns the SQLite result code.
int registerSearchSqlFunctions(sqlite3* db);

// The same conversion for C++ callers; false when text is no timestamp.
bool localDayOfUtcText(const char* text, int length, char out[11]);

// The matcher's reading of stored UTF-8: the next code point, leniently.
char32_t nextStoredCodePoint(const unsigned char*& p, const unsigned char* end);
// The separators the compact matcher leaves out.
bool isCompactSeparator(char32_t c);

}  // namespace qw
