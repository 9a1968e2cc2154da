// The card terminal: its settings row, the settings dialog new, saved, on ISO-8859-1 and without
// a default screen, and the progress sheet while the terminal waits for a card, after a cancel
// and after a decline with the card still in, over preferences and a keyring of the gallery's
// own (nothing is connected).
#include "gallery_shots.h"

#include "backend/session_store.h"
#include "core/async.h"
#include "features/payments/terminal/terminal_config.h"
#include "features/payments/terminal/terminal_progress_sheet.h"
#include "features/payments/terminal/terminal_settings.h"
#include "ui/app_switch.h"
#include "ui/bottom_sheet.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Keyring entry held in memory. None of its coroutines suspends, so a caller that awaits one gets
// the result without a turn of the event loop.
class GalleryKeyring : public KeyringEntry {
public:
    QCoro::Task<Read> read() override {
        // answered is set even when data is empty, so "nothing stored" still reads as an answer
        // from the keyring, just one without a value.
        Read r;
        r.answered = true;
        r.data = data;
        co_return r;
    }
    QCoro::Task<bool> write(QByteArray bytes) override {
        data = std::move(bytes);
        co_return true;
    }
    QCoro::Task<bool> remove() override {
        data.reset();
        co_return true;
    }
    std::optional<QByteArray> data;
};

// The directory is constructed before the settings and so destroyed after them. QSettings writes
// its outstanding changes in its destructor, and the folder of the ini file must still exist then.
QSettings& galleryTerminalPrefs() {
    static QTemporaryDir dir;
    static QSettings prefs(dir.filePath("terminal.ini"), QSettings::IniFormat);
    return prefs;
}

// The gallery's state: no terminal, or the counter's one.
void useGalleryTerminal(bool saved) {
    // Both stores are static and outlive a single shot. When several shots run in one process, the
    // values of the last one are still there, which is why each branch below writes or clears both
    // of them.
    static auto keyring = std::make_shared<GalleryKeyring>();
    TerminalState::Deps deps;
    deps.preferences = [] { return &galleryTerminalPrefs(); };
    deps.keyring = keyring;
    // Must run before anything calls TerminalState::instance(), so that the settings row, the
    // dialog and the progress sheet work on these stores. Every builder below therefore goes
    // through this function first.
    TerminalState::resetInstance(deps);
    if (saved) {
        TerminalConfig c;
        c.host = QStringLiteral("192.168.1.60");
        c.name = QStringLiteral("Counter terminal");
        galleryTerminalPrefs().setValue(QLatin1String(TerminalState::kPreferenceKey), c.toJson());
        keyring->data = QByteArray("4711");
    } else {
        galleryTerminalPrefs().remove(QLatin1String(TerminalState::kPreferenceKey));
        keyring->data.reset();
    }
    // Writes the change to the ini file now instead of leaving it to the event loop.
    galleryTerminalPrefs().sync();
}

// The sheet is opened by a coroutine that is detached, not awaited, so the dialog can't be relied
// on when this function returns. prepare therefore runs from a timer 50 ms later. The result is
// host and not the dialog, because the sheet lies over host and the shot has to show both.
QWidget* openDialog(QWidget* host, bool saved, std::function<void(TerminalSettingsDialog*)> prepare = {}) {
    useGalleryTerminal(saved);
    detach(showCardTerminalSettingsSheet(host), host, QStringLiteral("[Gallery]"));
    // host is the timer's context object: if it is destroyed within the 50 ms, the lambda, which
    // holds a bare pointer to it, is not called.
    QTimer::singleShot(50, host, [host, prepare] {
        // Without an open sheet, a dialog in it or a prepare function nothing happens, and the
        // shot shows whatever is on screen.
        if (BottomSheet* sheet = topSheet(host))
            if (auto* dialog = sheet->findChild<TerminalSettingsDialog*>(); dialog && prepare) prepare(dialog);
    });
    return host;
}

gallery::GalleryShotRegistration newTerminal(QStringLiteral("terminal-settings-new"),
                                             [](QWidget* host) { return openDialog(host, false); });

gallery::GalleryShotRegistration savedTerminal(QStringLiteral("terminal-settings-saved"),
                                               [](QWidget* host) { return openDialog(host, true); });

gallery::GalleryShotRegistration noDefault(QStringLiteral("terminal-settings-no-default"), [](QWidget* host) {
    return openDialog(host, true, [](TerminalSettingsDialog* d) {
        // toggle() flips a switch rather than setting it, so the picture depends on the defaults
        // of TerminalConfig. useGalleryTerminal sets only host and name and leaves these three as
        // they come.
        d->receiptSwitch()->toggle();
        d->posSwitch()->toggle();
        d->jobSwitch()->toggle();
        // Down to the warning line and the buttons.
        if (auto* scroll = d->findChild<QAbstractScrollArea*>())
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    });
});

gallery::GalleryShotRegistration rows(QStringLiteral("terminal-settings-row"), [](QWidget*) -> QWidget* {
    // The state has to be in place before makeTerminalSettingsSection builds the row from it. No
    // sheet is involved here, so the shot is a page of its own and the host is ignored.
    useGalleryTerminal(true);
    QWidget* w = gallery::page(QSize(520, 150));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 24, 24, 24);
    v->addWidget(makeTerminalSettingsSection(w));
    v->addStretch();
    return w;
});

QWidget* openProgress(QWidget* host, ZvtAraDurum status, bool cancel, bool removeCard = false) {
    useGalleryTerminal(true);
    // Running flag and status are set before the sheet opens, so it comes up in the wanted state
    // with no terminal reporting anything.
    TerminalState::instance().setRunning(true);
    TerminalState::instance().setStatus(status, removeCard);
    openTerminalProgressSheet(host);
    // The cancel comes 50 ms after opening, so the shot shows a sheet that was already up when it
    // was cancelled. With no open sheet the pointer is null and the step is skipped.
    QTimer::singleShot(50, host, [cancel] {
        if (TerminalProgressSheet* sheet = openTerminalProgressForTest(); sheet && cancel) sheet->cancel();
    });
    return host;
}

gallery::GalleryShotRegistration progressCard(QStringLiteral("terminal-progress-card"), [](QWidget* host) {
    return openProgress(host, ZvtAraDurum::kartBekleniyor, false);
});

gallery::GalleryShotRegistration progressProblem(QStringLiteral("terminal-progress-problem-cancelled"),
                                                 [](QWidget* host) {
                                                     return openProgress(host, ZvtAraDurum::sorun, true);
                                                 });

gallery::GalleryShotRegistration progressDeclined(QStringLiteral("terminal-progress-declined-remove-card"),
                                                  [](QWidget* host) {
                                                      // The last argument reaches setStatus as removeCard;
                                                      // the other two progress shots leave it false.
                                                      return openProgress(host, ZvtAraDurum::reddedildi, false, true);
                                                  });

gallery::GalleryShotRegistration latin1Terminal(QStringLiteral("terminal-settings-latin1"), [](QWidget* host) {
    return openDialog(host, true, [](TerminalSettingsDialog* d) {
        d->latin1Switch()->toggle();
        // Scrolled after the toggle, so that the switch is in view in its new state.
        if (auto* scroll = d->findChild<QScrollArea*>()) scroll->ensureWidgetVisible(d->latin1Switch());
    });
});

}  // namespace
