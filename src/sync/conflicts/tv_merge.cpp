/*
 * Finds what this device changed by comparing each local value with the base, then checks whether
 * the remote side changed the same value differently. mergeTvSlide handles the slide's fixed
 * columns itself and passes its "payload" map to mergeTvPayload. In both, a conflicting value is
 * merged as the local one and its name is listed, so mergedPayload only has to undo the listed
 * names when the user prefers the other device.
 */
#include "sync/conflicts/tv_merge.h"

#include "sync/conflicts/conflict_baseline.h"

#include <cmath>

namespace qw {

namespace {

Json valueOf(const Json& map, const std::string& key) {
    if (!map.is_object()) return Json();
    const auto it = map.find(key);
    return it == map.end() ? Json() : *it;
}

const char* const kSlideKeys[] = {"title", "subtitle", "price", "image_url", "duration_seconds"};
const QString kPayloadPrefix = QStringLiteral("payload.");

}  // namespace

// A blank text counts as null, so a field cleared to "  " equals one never filled; "12 " and "12"
// also compare equal.
Json normalizeMergeValue(const Json& value) {
    if (!value.is_string()) return value;
    const QString t = QString::fromStdString(value.get<std::string>()).trimmed();
    return t.isEmpty() ? Json() : Json(t.toStdString());
}

bool sameMergeValue(const Json& a, const Json& b) {
    const Json x = normalizeMergeValue(a);
    const Json y = normalizeMergeValue(b);
    // 5 and 5.0 dump as different texts, so numbers are compared by value. The text "5" is no
    // number and still differs from 5.
    if (x.is_number() && y.is_number()) return std::fabs(x.get<double>() - y.get<double>()) < 1e-9;
    return x.dump() == y.dump();
}

PayloadMergeResult mergeTvPayload(const Json& baseIn, const Json& localIn, const Json& remoteIn) {
    const Json base = asStringKeyedMap(baseIn);
    const Json local = asStringKeyedMap(localIn);
    const Json remote = asStringKeyedMap(remoteIn);
    PayloadMergeResult r;
    // Starting from remote keeps keys that only the other device added: they are in neither base
    // nor local, so the loop never visits them.
    r.merged = remote;
    // Base keys are walked too, because a key deleted here is missing from local: its value reads
    // as null there and it is erased below.
    std::vector<std::string> keys;
    for (auto it = base.begin(); it != base.end(); ++it) keys.push_back(it.key());
    for (auto it = local.begin(); it != local.end(); ++it)
        if (!base.contains(it.key())) keys.push_back(it.key());
    for (const std::string& key : keys) {
        const Json lv = valueOf(local, key);
        const Json bv = valueOf(base, key);
        if (sameMergeValue(lv, bv)) continue;
        const Json rv = valueOf(remote, key);
        // With base A and local B, remote C is a conflict, while remote A (untouched) or B (same
        // edit) is not.
        if (!sameMergeValue(rv, bv) && !sameMergeValue(rv, lv)) r.conflicts << QString::fromStdString(key);
        if (lv.is_null())
            r.merged.erase(key);
        else
            r.merged[key] = lv;
        r.changed = true;
    }
    return r;
}

TvSlideMergeResult mergeTvSlide(const Json& base, const Json& local, const Json& remote) {
    TvSlideMergeResult r;
    for (const char* key : kSlideKeys) {
        // A column missing from local means not edited, whereas a key missing from a local payload
        // means deleted.
        if (!local.is_object() || !local.contains(key)) continue;
        const Json lv = valueOf(local, key);
        const Json bv = valueOf(base, key);
        if (sameMergeValue(lv, bv)) continue;
        const Json rv = valueOf(remote, key);
        if (!sameMergeValue(rv, bv) && !sameMergeValue(rv, lv)) r.conflicts << QString::fromLatin1(key);
        r.merged[key] = lv;
    }
    if (local.is_object() && local.contains("payload")) {
        const PayloadMergeResult p =
            mergeTvPayload(valueOf(base, "payload"), valueOf(local, "payload"), valueOf(remote, "payload"));
        for (const QString& k : p.conflicts) r.conflicts << kPayloadPrefix + k;
        if (p.changed) r.merged["payload"] = p.merged;
    }
    return r;
}

Json TvSlideMergeResult::mergedPayload(bool useThisDevice, const Json& remote) const {
    if (useThisDevice || conflicts.isEmpty()) return merged;
    Json copy = merged;
    const Json remotePayload = asStringKeyedMap(valueOf(remote, "payload"));
    for (const QString& name : conflicts) {
        if (!name.startsWith(kPayloadPrefix)) {
            copy.erase(name.toStdString());  // the remote value stays on the backend
            continue;
        }
        const std::string key = name.mid(kPayloadPrefix.size()).toStdString();
        // Read from the copy on each pass, so that keys already put back to the remote value stay
        // that way.
        Json payload = asStringKeyedMap(valueOf(copy, "payload"));
        if (remotePayload.contains(key))
            payload[key] = remotePayload.at(key);
        else
            payload.erase(key);
        copy["payload"] = payload;
    }
    return copy;
}

ConflictFieldSpec tvSlideFieldSpec(const QString& name) {
    ConflictFieldSpec s;
    s.column = name;
    if (name == u"title") {
        s.labelKey = QStringLiteral("tv.field_title");
    } else if (name == u"subtitle") {
        s.labelKey = QStringLiteral("tv.field_subtitle");
    } else if (name == u"price") {
        s.labelKey = QStringLiteral("tv.field_price");
        s.kind = CakismaAlanTuru::para;
    } else if (name == u"image_url") {
        s.labelKey = QStringLiteral("tv.field_image_url");
        s.kind = CakismaAlanTuru::dosya;
    } else if (name == u"duration_seconds") {
        s.labelKey = QStringLiteral("tv.display_duration");
        s.kind = CakismaAlanTuru::sayi;
    } else {
        // Payload conflicts such as "payload.color" share this label; the column still holds the
        // full name.
        s.labelKey = QStringLiteral("sync.conflict_tv_content");
    }
    return s;
}

}  // namespace qw
