// Shots of the conflict sheet: a client changed on two devices (a decision
// with a setting kept automatically), a vehicle with a photo list and a
// counter, and a finished job that can only inform.
#include "gallery_shots.h"

#include "features/sync/conflict_dialog.h"
#include "sync/conflicts/conflict_detection.h"
#include "sync/conflicts/conflict_field_table.h"

namespace {

using namespace qw;

// Makes up sync conflicts and opens the conflict sheet over the gallery's host for each. A
// conflict holds the local, remote and base version of a record; buildConflictDiffs() compares
// them field by field, and open() passes the result to the sheet. Times are counted back from the
// current clock, so the distances between edits stay the same on every run.
Instant minutesAgo(int minutes) {
    // A minute is 60'000'000 microseconds. The 55 minutes used below make 3'300'000'000, more than
    // a 32-bit int holds, so the product is taken in 64 bits.
    return Instant::fromMicrosSinceEpoch(Clock::nowUtc().microsSinceEpoch() - qint64(minutes) * 60'000'000LL, true);
}

QString isoMinutesAgo(int minutes) { return toUtcIso(minutesAgo(minutes)); }

// Fields that were kept automatically are not listed; they only set partial, which tells the sheet
// that part of the conflict is already settled. position and count place this conflict in a
// series, such as 2 of 3.
void open(QWidget* host, const SyncConflict& c, std::vector<ConflictFieldDiff> diffs, int position, int count) {
    bool partial = false;
    std::vector<ConflictFieldDiff> shown;
    for (const auto& d : diffs) {
        if (d.autoKept)
            partial = true;
        else
            shown.push_back(d);
    }
    // The callback does nothing, so a choice made in the sheet changes no data.
    showSyncConflictDialog(
        c, host, shown, [](bool) -> QCoro::Task<void> { co_return; }, position, count, partial);
}

// The fields cover the different cases against the base: name and email changed only remotely,
// notes only locally, and phone and extra_phones on both sides in different ways.
SyncConflict clientConflict() {
    SyncConflict c;
    c.table = "clients";
    c.recordId = "c-1042";
    c.local = Json{{"name", "Margaret Okafor"},
                   {"phone", "+44 7700 900123"},
                   {"extra_phones", Json::array({Json{{"phone", "+44 20 7946 0018"}, {"label", "office"}}})},
                   {"email", "m.okafor@example.co.uk"},
                   {"notes", "Spare key kept at reception. Prefers calls after 4 pm."}};
    c.remote = Json{{"id", "c-1042"},
                    {"name", "Margaret Okafor-Reid"},
                    {"phone", "+44 7700 900456"},
                    {"extra_phones", Json::array({Json{{"phone", "+44 20 7946 0099"}, {"label", "home"}},
                                                  Json{{"phone", "+44 7700 900777"}, {"label", "partner"}}})},
                    {"email", "margaret@example.com"},
                    {"notes", "Spare key kept at reception."},
                    {"updated_at", isoMinutesAgo(12).toStdString()}};
    c.base = Json{{"name", "Margaret Okafor"},
                  {"phone", "+44 7700 900000"},
                  {"extra_phones", Json::array()},
                  {"email", "m.okafor@example.co.uk"},
                  {"notes", "Spare key kept at reception."}};
    // Edited here 25 minutes ago and remotely 12 minutes ago, so the remote version is the newer
    // one; the clash was recorded a minute ago.
    c.localEditedAt = minutesAgo(25).toLocal();
    c.recordedAt = minutesAgo(1);
    return c;
}

SyncConflict vehicleConflict() {
    SyncConflict c;
    c.table = "vehicles";
    c.recordId = "v-77";
    c.local = Json{{"license_plate", "KX19 ORB"}, {"color", "Graphite"}, {"key_type", "smart_key"}};
    c.remote = Json{{"id", "v-77"},
                    {"make", "Volkswagen"},
                    {"model", "Golf"},
                    {"year", 2019},
                    {"license_plate", "KX19 ORD"},
                    {"color", "Grey"},
                    {"key_type", "flip_key"},
                    {"updated_at", isoMinutesAgo(40).toStdString()}};
    // The base plate has the digit 0 where both sides have the letter O, so each side changed it:
    // local to ORB, remote to ORD.
    c.base = Json{{"license_plate", "KX19 0RB"}, {"color", "Silver"}, {"key_type", "remote_key"}};
    c.localEditedAt = minutesAgo(55).toLocal();
    c.recordedAt = minutesAgo(2);
    return c;
}

// Adds a photo row by hand, because the sample records carry no images for buildConflictDiffs() to
// compare.
std::vector<ConflictFieldDiff> vehicleDiffs(const SyncConflict& c) {
    std::vector<ConflictFieldDiff> diffs = buildConflictDiffs(c.table, c.local, c.remote, c.base);
    // The photo list as the sheet draws one: counts of files on each side.
    const ConflictEntitySpec* e = conflictEntitySpec("vehicles");
    // Without an images field in the table the row is left out and the shot still works. Otherwise
    // three local photos stand against one remote photo.
    if (const ConflictFieldSpec* images = e ? e->field("images") : nullptr)
        diffs.push_back(ConflictFieldDiff{
            *images, Json::array({"vehicles/v-77/front.jpg", "vehicles/v-77/key.jpg", "vehicles/v-77/vin.jpg"}),
            Json::array({"vehicles/v-77/front.jpg"}), true, false});
    return diffs;
}

// The price moved on both sides, from 110 to 145 here and to 120 remotely, while the title changed
// only here. The remote row is already DONE.
SyncConflict doneJobConflict() {
    SyncConflict c;
    c.table = "jobs";
    c.recordId = "j-311";
    c.local = Json{{"title", "Lock repair"}, {"price", 145}};
    c.remote = Json{{"id", "j-311"},
                    {"title", "Lockout"},
                    {"price", 120},
                    {"status", "DONE"},
                    {"updated_at", isoMinutesAgo(5).toStdString()}};
    c.base = Json{{"title", "Lockout"}, {"price", 110}};
    c.localEditedAt = minutesAgo(9).toLocal();
    c.recordedAt = minutesAgo(1);
    return c;
}

gallery::GalleryShotRegistration clientShot("conflict-client", [](QWidget* host) -> QWidget* {
    const SyncConflict c = clientConflict();
    open(host, c, buildConflictDiffs(c.table, c.local, c.remote, c.base), 1, 1);
    return host;
});

gallery::GalleryShotRegistration vehicleShot("conflict-vehicle", [](QWidget* host) -> QWidget* {
    const SyncConflict c = vehicleConflict();
    open(host, c, vehicleDiffs(c), 2, 3);
    return host;
});

gallery::GalleryShotRegistration jobShot("conflict-job-info", [](QWidget* host) -> QWidget* {
    const SyncConflict c = doneJobConflict();
    // Both rights are withheld, so the sheet has no decision to offer and only informs.
    open(host, c, buildConflictDiffs(c.table, c.local, c.remote, c.base, JobConflictRights{false, false}), 1, 1);
    return host;
});

}  // namespace
