// The administrators' answer sheet over one feedback message (empty and with an earlier answer)
// one error group's page with two sample reports, and the list of groups (full and empty).
#include "gallery_shots.h"

#include "app/admin/admin_errors_screen.h"
#include "app/admin/admin_feedback_screen.h"
#include "core/async.h"

namespace {

using namespace qw;

QWidget* openReply(QWidget* host, const QString& reply) {
    // The lambda captures nothing and takes the host and the text as parameters. Parameters are
    // copied into the coroutine's frame, while captures would die with the lambda object when
    // openReply() returns, with the sheet still open.
    auto show = [](QWidget* h, QString r) -> QCoro::Task<void> {
        const QString message =
            QStringLiteral("When I print a batch of key tags the second label is always blank. It happens with the "
                           "Brother QL-800 over USB, not with the network printer.");
        auto sheet = showFeedbackReplySheet(h, message, r);
        co_await std::move(sheet);
    };
    detach(show(host, reply), host, QStringLiteral("[Gallery]"));
    return host;
}

gallery::GalleryShotRegistration replyEmpty(QStringLiteral("admin-reply-sheet"),
                                            [](QWidget* host) { return openReply(host, {}); });
gallery::GalleryShotRegistration replyEdit(QStringLiteral("admin-reply-sheet-edit"), [](QWidget* host) {
    return openReply(host, QStringLiteral("Thanks! This is fixed in 2.4 — please update."));
});

// Two samples of a crash, as the backend keeps them.
class SampleErrors : public AdminErrorService {
public:
    // The argument is ignored: whichever group is asked for, the same two events come back.
    QCoro::Task<std::vector<AdminErrorEvent>> listEvents(QString) override {
        std::vector<AdminErrorEvent> out;
        for (const char* mode : {"debug", "release"}) {
            // The raw string needs its own delimiter because the stack text contains a bracket
            // followed by a quote, which would end a plain one early. The \n inside stays a JSON
            // escape, so the parser turns the stack into two lines.
            Json row =
                Json::parse(R"json({"id": 1, "message": "Segmentation fault in label renderer", "platform": "linux",
                "os_version": "Debian 12", "device_model": "ThinkPad T14", "app_version": "2.3.0", "build_number": 230,
                "screens": ["/dashboard", "/invoices", "/invoices/12"], "details": {"signal": 11},
                "stack": "#0 LabelRenderer::drawBarcode (label_renderer.cpp:212)\n#1 QWidget::event (qwidget.cpp:9102)",
                "occurred_at": "2026-12-19T13:15:00Z"})json");
            // The two rows differ only in build_mode; both keep id 1.
            row["build_mode"] = mode;
            out.push_back(AdminErrorEvent::fromJson(row));
        }
        co_return out;
    }
};

QWidget* errorGroup(QWidget*) {
    static SampleErrors errors;
    AdminPagesDeps deps;
    deps.errors = &errors;
    // Parsed from JSON like the events. The group counts 5 events while listEvents() delivers two,
    // so the page has fewer samples than its count.
    const AdminErrorGroup group = AdminErrorGroup::fromJson(Json::parse(R"({"fingerprint": "f1", "kind": "native_crash",
        "error_type": "SIGSEGV", "message": "Segmentation fault in label renderer", "platforms": ["linux"],
        "first_version": "2.2.0", "last_version": "2.3.0", "last_build": 230, "event_count": 5,
        "first_seen": "2026-12-10T08:00:00Z", "last_seen": "2026-12-19T13:15:00Z", "status": "open"})"));
    return new AdminErrorGroupDetail(group, deps);
}

gallery::GalleryShotRegistration groupPage(QStringLiteral("admin-error-group"), &errorGroup);

// The list of open groups, and the same list with nothing in it.
class SampleGroups : public SampleErrors {
public:
    // Derives from SampleErrors, so a group from this list can still be asked for its events.
    explicit SampleGroups(bool empty) : empty_(empty) {}
    QCoro::Task<std::vector<AdminErrorGroup>> listGroups(QString) override {
        std::vector<AdminErrorGroup> out;
        // The rows leave out different keys on purpose of variety: f1 has a top_frame, f2 has
        // none, and f3 also lacks message, platforms and versions. fromJson() has to cope with
        // each of them.
        if (!empty_)
            for (const char* row :
                 {R"({"fingerprint": "f1", "kind": "native_crash", "error_type": "SIGSEGV",
                    "message": "Segmentation fault in label renderer", "top_frame": "qw::LabelRenderer::drawBarcode()+0x4c",
                    "platforms": ["linux"], "last_version": "2.3.0", "last_build": 230, "event_count": 5,
                    "last_seen": "2026-12-19T13:15:00Z"})",
                  R"({"fingerprint": "f2", "kind": "hang", "error_type": "Donma", "message": "6.2 sn",
                    "platforms": ["linux"], "last_version": "2.3.0", "event_count": 2,
                    "last_seen": "2026-12-18T09:40:00Z"})",
                  R"({"fingerprint": "f3", "kind": "unexpected_exit", "error_type": "Beklenmedik kapanma",
                    "event_count": 1, "last_seen": "2026-12-17T17:05:00Z"})"})
                out.push_back(AdminErrorGroup::fromJson(Json::parse(row)));
        co_return out;
    }

private:
    bool empty_;
};

QWidget* errorList(bool empty) {
    // Two statics rather than one built from the flag: a static is initialised once, so the second
    // shot would otherwise get the list of the first.
    static SampleGroups full(false);
    static SampleGroups none(true);
    AdminPagesDeps deps;
    deps.errors = empty ? &none : &full;
    return new AdminErrorsScreen(deps);
}

gallery::GalleryShotRegistration listPage(QStringLiteral("admin-errors-list"),
                                          [](QWidget*) { return errorList(false); });
gallery::GalleryShotRegistration emptyPage(QStringLiteral("admin-errors-empty"),
                                           [](QWidget*) { return errorList(true); });

}  // namespace
