// The record list mid-update: a record deleted on another device sliding out
// in place, a record just created here highlighted, and a stuck record dimmed.
#include "gallery_shots.h"

#include "features/lists/record_list_view.h"
#include "features/sync/stuck_banner.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/style/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Shows a list the same jobs twice, with changes between the two pages, and freezes the rows
// halfway through the update. jobs() supplies the rows, pageOf() wraps them as a finished page,
// and jobCard() draws each one when the list asks for it. The order matters: the list gets its
// stuck records and creation times first, then the page without j7, then the page with j7 and
// without j5. Only the difference between those pages gives rows to animate. The accent pointer is
// dereferenced without a check, so every job must set it.
struct Job {
    QString id;
    QString title;
    QString status;
    const ColorRole* accent;
    Instant createdAt;
};

QWidget* jobCard(const Job& j) {
    auto* content = new QWidget();
    auto* h = new QHBoxLayout(content);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new GradientIconTile(QStringLiteral("lock"), (*j.accent)()));
    h->addWidget(new AppText(j.title, AppTextStyles::titleMedium(), 1), 1);
    h->addWidget(new StatusPill(j.status, (*j.accent)()));
    SurfaceCard::Options o;
    o.accentColor = (*j.accent)();
    o.onTap = [] {};
    o.padding = 14;
    return new SurfaceCard(content, o);
}

std::vector<Job> jobs(const Instant& old, const Instant& fresh) {
    return {
        {"j7", "Skoda Octavia — key programming", "NEW", &Palette::primary, fresh},
        {"j6", "Front door lock change", "ACTIVE", &Palette::primary, old},
        {"j5", "Safe opening, Kantstraße 4", "PENDING", &Palette::warning, old},
        {"j4", "BMW 320d — lost key", "ACTIVE", &Palette::primary, old},
        {"j3", "Mailbox lock", "DONE", &Palette::success, old},
        {"j2", "Garage remote copy", "DONE", &Palette::success, old},
        {"j1", "Office master key system", "PENDING", &Palette::warning, old},
    };
}

PagedListState<Job> pageOf(std::vector<Job> items) {
    PagedListState<Job> s;
    return s.copyWith(
        {.items = std::make_shared<const std::vector<Job>>(std::move(items)), .hasMore = false, .loading = false});
}

gallery::GalleryShotRegistration removal(QStringLiteral("record-list-removal"), [](QWidget*) -> QWidget* {
    // Static because the list is given its address and lives on in the returned page after this
    // function has ended.
    static StuckRecordsProvider stuck;
    stuck.setSnapshotForTest({TakiliKayit{QStringLiteral("jobs"), QStringLiteral("j2"), QStringLiteral("update"),
                                          QStringLiteral("rejected")}});
    QWidget* w = gallery::page(QSize(520, 720));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(16, 16, 16, 16);
    v->addWidget(gallery::caption(
        QStringLiteral("Deleted on another device: sliding out in place. New here: highlighted. Stuck: dimmed."), w));
    auto* list = new RecordListView<Job>(
        QStringLiteral("jobs"), [](const Job& j) { return j.id; }, [](const Job& j, int) { return jobCard(j); }, w);
    list->setStuckRecordsProvider(&stuck);
    // Taken after the list is built. The new job j7 is dated 1000 microseconds, or 1 ms, after
    // this moment and the others a full day before it, so j7 alone counts as created since the
    // list was set up.
    const Instant setUp = Clock::now();
    list->setCreatedAtOf([](const Job& j) { return std::optional<Instant>(j.createdAt); });
    v->addWidget(list, 1);
    w->show();
    // 86,400,000,000 microseconds are 24 hours.
    const Instant yesterday = setUp.addMicros(-86'400'000'000LL);
    std::vector<Job> all = jobs(yesterday, yesterday);
    // Skipping the first element leaves out j7, which has to be absent from the first page to
    // arrive as new in the second.
    std::vector<Job> first(all.begin() + 1, all.end());
    list->setPage(pageOf(first));
    // The new record arrives and another device deletes "Safe opening".
    std::vector<Job> next = jobs(yesterday, setUp.addMicros(1000));
    std::erase_if(next, [](const Job& j) { return j.id == QLatin1String("j5"); });
    list->setPage(pageOf(next));
    // The rows are held at fixed points instead of running on, so the shot does not depend on
    // timing. The cast gives null if the id has no row or the row is of another kind, and the hold
    // is then skipped. Row j5 is looked up although the page no longer contains it, since its
    // widget is still there while it slides out.
    if (auto* fresh = qobject_cast<AnimatedRowReveal*>(list->rowWidget(QStringLiteral("j7")))) fresh->holdAt(1);
    if (auto* going = qobject_cast<AnimatedRowReveal*>(list->rowWidget(QStringLiteral("j5")))) going->holdAt(0.85);
    return w;
});

}  // namespace
