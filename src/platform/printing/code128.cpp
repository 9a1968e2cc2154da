/*
 * Finds the shortest Code 128 encoding as a cheapest path over pairs of byte position and code
 * set. The forward pass stores for each pair the fewest symbols needed and the step that led
 * there. The walk back from the cheapest end turns those steps into symbol values, after which the
 * start and check symbols are added. elements() later uses the values as indexes into the pattern
 * table, so the order of that table must not change.
 */
#include "platform/printing/code128.h"

#include <algorithm>
#include <array>
#include <limits>

namespace qw {

namespace {

// Bar/space widths of symbols 0..105, six elements each.
constexpr std::array<const char*, 106> kPatterns{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};
// Seven elements that add up to 13 modules, against six and 11 for the other symbols; moduleCount
// relies on both sums.
constexpr const char* kStop = "2331112";

constexpr int kShift = 98, kCodeC = 99, kCodeB = 100, kCodeA = 101, kStartA = 103;

// The numbers serve as array indexes and are added to kStartA to get the start symbol, so they
// must stay 0, 1, 2.
enum Set { A = 0, B = 1, C = 2 };

// Set A takes 0..95 and set B 32..127, so each byte that passes the encoder's range check fits at
// least one of them.
bool inA(int b) { return b >= 0 && b < 96; }
bool inB(int b) { return b >= 32 && b < 128; }
bool digit(int b) { return b >= '0' && b <= '9'; }
// Control characters follow the printable ones in set A: line feed (10) becomes 74, while 'A' (65)
// becomes 33.
int valueA(int b) { return b < 32 ? b + 64 : b - 32; }
int valueB(int b) { return b - 32; }
int switchTo(Set s) { return s == A ? kCodeA : s == B ? kCodeB : kCodeC; }

// A cost of the maximum int means not reached yet; fromPos -1 marks the beginning of the path.
struct Step {
    int cost = std::numeric_limits<int>::max();
    int fromPos = -1;
    Set fromSet = A;
    bool viaSwitch = false;
};

}  // namespace

std::vector<int> Code128Symbol::elements() const {
    std::vector<int> out;
    out.reserve(values.size() * 6 + 7);
    for (int v : values)
        for (const char* p = kPatterns[size_t(v)]; *p; ++p) out.push_back(*p - '0');
    for (const char* p = kStop; *p; ++p) out.push_back(*p - '0');
    return out;
}

// A start symbol, two data symbols and the check make 4 * 11 + 13 = 57 modules.
int Code128Symbol::moduleCount() const { return int(values.size()) * 11 + 13; }

std::optional<Code128Symbol> encodeCode128(const QByteArray& bytes) {
    const int n = int(bytes.size());
    std::vector<int> b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        b[size_t(i)] = uchar(bytes[i]);
        if (b[size_t(i)] > 127) return std::nullopt;
    }
    // Fewest symbols to encode the first i bytes and stand in set s; set changes are relaxed per
    // position before the position's bytes are consumed.
    std::vector<std::array<Step, 3>> best(size_t(n) + 1);
    // Starting in any set costs one symbol, the start symbol itself.
    for (int s = 0; s < 3; ++s) best[0][size_t(s)].cost = 1;
    auto relax = [&](int pos, Set set, int cost, int fromPos, Set fromSet, bool viaSwitch) {
        Step& st = best[size_t(pos)][size_t(set)];
        // On a tie the earlier step stays, so the same input gives the same symbol each time.
        if (cost < st.cost) st = {cost, fromPos, fromSet, viaSwitch};
    };
    for (int i = 0; i <= n; ++i) {
        auto& here = best[size_t(i)];
        // One change symbol leads from any set to any other, so only the cheapest set needs to be
        // tried as the origin.
        const int cheapest = std::min({here[0].cost, here[1].cost, here[2].cost});
        for (int s = 0; s < 3; ++s)
            for (int t = 0; t < 3; ++t)
                if (t != s && here[size_t(t)].cost == cheapest && cheapest + 1 < here[size_t(s)].cost)
                    here[size_t(s)] = {cheapest + 1, i, Set(t), true};
        if (i == n) break;
        const int c = b[size_t(i)];
        const int costA = here[A].cost, costB = here[B].cost, costC = here[C].cost;
        // A byte of the set itself costs one symbol. A byte only the other set has costs two,
        // shift and value, and the path stays in its set because a shift holds for one character.
        if (costA != std::numeric_limits<int>::max()) {
            if (inA(c))
                relax(i + 1, A, costA + 1, i, A, false);
            else if (inB(c))
                relax(i + 1, A, costA + 2, i, A, false);
        }
        if (costB != std::numeric_limits<int>::max()) {
            if (inB(c))
                relax(i + 1, B, costB + 1, i, B, false);
            else if (inA(c))
                relax(i + 1, B, costB + 2, i, B, false);
        }
        // Set C packs two digits into one symbol, so it needs a pair and moves on by two bytes.
        if (costC != std::numeric_limits<int>::max() && i + 1 < n && digit(c) && digit(b[size_t(i) + 1]))
            relax(i + 2, C, costC + 1, i, C, false);
    }

    int endSet = A;
    for (int s = 1; s < 3; ++s)
        if (best[size_t(n)][size_t(s)].cost < best[size_t(n)][size_t(endSet)].cost) endSet = s;

    // Walk back, collecting values in reverse.
    std::vector<int> rev;
    int pos = n;
    Set set = Set(endSet);
    while (true) {
        const Step& st = best[size_t(pos)][size_t(set)];
        // Only the starting entries keep fromPos -1. A set change points back to the same position
        // in another set, so there only the set differs.
        if (st.fromPos < 0) break;
        if (st.viaSwitch) {
            rev.push_back(switchTo(set));
        } else if (set == C) {
            rev.push_back((b[size_t(st.fromPos)] - '0') * 10 + (b[size_t(st.fromPos) + 1] - '0'));
        } else {
            const int c = b[size_t(st.fromPos)];
            const bool own = set == A ? inA(c) : inB(c);
            if (own)
                rev.push_back(set == A ? valueA(c) : valueB(c));
            else {
                // The value goes in before the shift because the list is reversed later; in the
                // symbol the shift comes first.
                rev.push_back(set == A ? valueB(c) : valueA(c));
                rev.push_back(kShift);
            }
        }
        pos = st.fromPos;
        set = st.fromSet;
    }
    Code128Symbol symbol;
    // The walk has ended at the beginning, so set is now the set the symbol starts in.
    symbol.values.push_back(kStartA + int(set));
    symbol.values.insert(symbol.values.end(), rev.rbegin(), rev.rend());
    // The start value and the first data value both have weight 1. "1234" gives 105, 12, 34: 105 +
    // 12 + 2 * 34 = 185, and 185 % 103 = 82 is the check.
    int check = symbol.values[0];
    for (size_t i = 1; i < symbol.values.size(); ++i) check += int(i) * symbol.values[i];
    symbol.values.push_back(check % 103);
    return symbol;
}

}  // namespace qw
