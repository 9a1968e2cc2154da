// The terminal's screens in a window with an overlay: the progress sheet over a payment on
// the loopback terminal, the settings row and the settings dialog with its test, save and
// removal.
#include "core/translations.h"
#include "features/payments/terminal/terminal_progress_sheet.h"
#include "features/payments/terminal/terminal_settings.h"
#include "payments/terminal_fixture.h"
#include "ui/app_button.h"
#include "ui/app_switch.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"
#include "ui/toast_card.h"
#include "ui/ui_test_support.h"

#include <QKeyEvent>
#include <QSignalSpy>

namespace qw::test {
namespace {

using zvtsim::Outcome;
using zvtsim::Phase;

// What the named text of a widget shows.
QString shownText(const QWidget* root, const char* name) {
    const auto* text = root->findChild<AppText*>(QString::fromLatin1(name));
    // A missing text gives a marker and not an empty string, because an empty subtitle means "not
    // loaded yet" to the tests that wait on it.
    return text ? text->text() : QStringLiteral("<none>");
}

// Keeps the dialog's task alive while the test works the dialog.
struct DialogTask {
    // The optional is empty until `openDialog` starts the task. A test that wants the dialog's
    // result moves the task out and awaits it, which can be done once per holder.
    std::optional<QCoro::Task<std::optional<TerminalConfig>>> task;
};

class TerminalScreens : public TerminalFixtureOn<UiFixture> {
protected:
    // Everything still open is closed while the window exists, and the base class takes the window
    // down last. This also cleans up after a test that stopped at a failed assertion.
    void TearDown() override {
        closeTerminalProgressSheet();
        while (BottomSheet* sheet = topSheet(window.get())) {
            sheet->closeWithoutValue();
            // Closing is animated. The clock has to move so that this sheet can finish and the
            // loop can go on to the one beneath it.
            clock->advance(400);
        }
        if (ToastCard* toast = currentToastEntry()) toast->dismiss();
        clock->advance(400);
        TerminalFixtureOn<UiFixture>::TearDown();
    }
    int openSheets() const { return int(window->findChildren<BottomSheet*>().size()); }
    // Sends Return straight to the widget, independent of focus and position. A null widget fails
    // the test but returns only from this helper, so the caller carries on.
    static void press(QWidget* w) {
        ASSERT_TRUE(w);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &key);
    }
    static QString toastText() {
        ToastCard* card = currentToastEntry();
        return card ? card->message() : QString();
    }
    TerminalSettingsDialog* openDialog(DialogTask& holder);
};

// Starts the settings sheet, lets its opening animation finish and waits until the stored terminal
// has been read into the form. A missing dialog is reported as a failure and returned as null,
// which is why callers assert on the result before using it.
TerminalSettingsDialog* TerminalScreens::openDialog(DialogTask& holder) {
    // Sheets closed earlier may still be waiting for deletion; they are removed first so that the
    // search below does not meet an old one.
    AnimClock::flushDeletes();
    // The task runs until it first has to wait and is then kept in `holder`, which the caller must
    // keep alive as long as it works with the dialog.
    holder.task.emplace(showCardTerminalSettingsSheet(window.get()));
    clock->advance(400);
    BottomSheet* sheet = topSheet(window.get());
    auto* dialog = sheet ? sheet->findChild<TerminalSettingsDialog*>() : nullptr;
    EXPECT_TRUE(dialog);
    if (dialog) {
        EXPECT_TRUE(waitUntil([dialog] { return dialog->loaded(); }));
    }
    return dialog;
}

// ---------------------------------------------------------------- progress sheet

TEST_F(TerminalScreens, TheProgressSheetOpensOnceAndFollowsTheStatus) {
    // No payment runs here. The shared state is set by hand, which lets the test step through
    // every status without the terminal.
    TerminalState::instance().setRunning(true);
    openTerminalProgressSheet(window.get());
    // The second call must find the open sheet and add none.
    openTerminalProgressSheet(window.get());
    clock->advance(400);
    EXPECT_EQ(openSheets(), 1);
    TerminalProgressSheet* sheet = openTerminalProgressForTest();
    ASSERT_TRUE(sheet);
    // The title keeps to one line, even where two would be needed to show it whole.
    const auto* title = sheet->findChild<AppText*>(QStringLiteral("printingSheetTitle"));
    ASSERT_TRUE(title);
    const QString text = translate("terminal.title");
    ASSERT_EQ(title->text(), text);
    // Half of the text's own width is too narrow for it in any font or language, so a title that
    // could wrap would return two lines here.
    const int narrow = QFontMetrics(title->style().font()).horizontalAdvance(text) / 2;
    EXPECT_EQ(title->linesAt(narrow), QStringList{text});
    EXPECT_EQ(title->linesAt(title->width()), QStringList{text});
    struct Step {
        std::optional<ZvtAraDurum> status;
        const char* key;
        const char* icon;
        bool amber;
    } steps[] = {{std::nullopt, "terminal.status_wait", "hourglass_empty", false},
                 {ZvtAraDurum::kartBekleniyor, "terminal.status_card", "contactless", false},
                 {ZvtAraDurum::sorun, "terminal.status_problem", "error_outline", true},
                 {ZvtAraDurum::pinPad, "terminal.status_pin", "dialpad", false},
                 {ZvtAraDurum::onayBekleniyor, "terminal.status_confirm", "price_check", false},
                 {ZvtAraDurum::kartCikar, "terminal.status_remove", "eject", false},
                 {ZvtAraDurum::limitYetersiz, "terminal.status_limit", "money_off", true},
                 {ZvtAraDurum::reddedildi, "terminal.status_declined", "cancel", true}};
    for (const Step& s : steps) {
        // The sheet follows the shared state directly, so its text and emblem can be checked
        // without moving the clock. An empty status shows the waiting text.
        TerminalState::instance().setStatus(s.status);
        EXPECT_EQ(sheet->statusText()->text(), translate(QString::fromLatin1(s.key)));
        EXPECT_EQ(sheet->emblem()->look().icon, QString::fromLatin1(s.icon));
        EXPECT_EQ(sheet->emblem()->look().problem, s.amber) << s.key;
    }
    // The terminal also wants the card out: a second line says so, once.
    TerminalState::instance().setStatus(ZvtAraDurum::kartBekleniyor, true);
    // The flag passed with the status adds the second line, while the main text goes on showing
    // the status itself.
    EXPECT_TRUE(sheet->removeCardLine()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->removeCardLine()->text(), translate("terminal.status_remove"));
    // Here the main text already asks for the card to be removed, so the extra line would only
    // repeat it and stays hidden despite the flag.
    TerminalState::instance().setStatus(ZvtAraDurum::kartCikar, true);
    EXPECT_FALSE(sheet->removeCardLine()->isVisibleTo(sheet));
    // Without the second argument the flag is off again; the earlier request must not linger.
    TerminalState::instance().setStatus(ZvtAraDurum::bekleniyor);
    EXPECT_FALSE(sheet->removeCardLine()->isVisibleTo(sheet));
    // Neither a tap beside it nor Escape takes it away.
    BottomSheet* bottom = topSheet(window.get());
    // Both ways a user can dismiss a sheet are tried. The payment goes on regardless, so the sheet
    // must stay until the attempt ends.
    bottom->dismissByUser();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(bottom, &escape);
    clock->advance(400);
    EXPECT_FALSE(bottom->isClosing());
    EXPECT_TRUE(openTerminalProgressForTest());
    // The attempt ends: the sheet closes and its slot empties.
    TerminalState::instance().setRunning(false);
    // Nobody asked the sheet to close: the end of the attempt in the shared state is enough.
    clock->advance(400);
    EXPECT_FALSE(openTerminalProgressForTest());
    // `bottom` is still read here, so pending deletions must not be flushed before this line.
    EXPECT_TRUE(bottom->isClosing());
}

TEST_F(TerminalScreens, CancelWhileConnectingSendsNothingAndWaitsForTheEnd) {
    // Only the running flag is set, as in the phase before a connection exists, so there is no
    // session that could carry an abort.
    TerminalState::instance().setRunning(true);
    openTerminalProgressSheet(window.get());
    clock->advance(400);
    TerminalProgressSheet* sheet = openTerminalProgressForTest();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->cancelHint()->text(), translate("terminal.progress_cancel_hint"));
    press(sheet->cancelButton());
    EXPECT_TRUE(sheet->cancelSent());
    // The button goes inactive after the first press, so a second cancel cannot be sent; the sheet
    // itself stays open until the attempt ends.
    EXPECT_FALSE(sheet->cancelButton()->isActive());
    EXPECT_EQ(sheet->cancelHint()->text(), translate("terminal.cancel_sent"));
    EXPECT_EQ(sim.connections(), 0);
    // The collection closes it first, then the attempt ends: one close, the slot empty.
    QSignalSpy closed(topSheet(window.get()), &BottomSheet::closed);
    // Two paths lead to closing, this call and the running flag going off. The second must find
    // the work done, or `closed` would be emitted twice.
    closeTerminalProgressSheet();
    TerminalState::instance().setRunning(false);
    clock->advance(400);
    // Closed widgets are deleted later, so without this the search for leftover sheets below would
    // still find one.
    AnimClock::flushDeletes();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(openTerminalProgressForTest());
    EXPECT_EQ(window->findChildren<TerminalProgressSheet*>().size(), 0);
}

TEST_F(TerminalScreens, CancelInTheSheetAbortsThePaymentOnTheTerminal) {
    zvtsim::Script s;
    s.outcome = Outcome::waitForAbort;
    sim.setScript(s);
    auto provider = std::make_shared<TerminalProvider>(config());
    ASSERT_TRUE(await(provider->start(request())));
    showTerminalProgressIfTerminal(window.get(), provider.get());
    clock->advance(400);
    TerminalProgressSheet* sheet = openTerminalProgressForTest();
    ASSERT_TRUE(sheet);
    // The cancel is pressed only after the terminal waits for a card, so it has to travel as an
    // abort message and cannot end the attempt locally.
    ASSERT_TRUE(waitUntil([] { return TerminalState::instance().status() == ZvtAraDurum::kartBekleniyor; }));
    EXPECT_EQ(sheet->statusText()->text(), translate("terminal.status_card"));
    press(sheet->cancelButton());
    ASSERT_TRUE(waitUntil([this] { return !published.isEmpty(); }));
    EXPECT_EQ(sim.framesOf(0x06, 0xB0).size(), 1);
    EXPECT_EQ(published.back().value("zvt-kind"), "iptal");
    // The code is published in decimal; 108 is 0x6C.
    EXPECT_EQ(published.back().value("zvt-code"), "108");
    // The result is published before the running flag is known to be off, and the sheet closes on
    // the flag, so this needs a wait of its own.
    ASSERT_TRUE(waitUntil([] { return !TerminalState::instance().running(); }));
    clock->advance(400);
    EXPECT_FALSE(openTerminalProgressForTest());
}

// ---------------------------------------------------------------- settings

TEST_F(TerminalScreens, ANewInstallShowsNoTerminalAndTheDefaultForm) {
    CardTerminalTile row;
    // The row reads its settings asynchronously and has an empty subtitle until then.
    ASSERT_TRUE(waitUntil([&] { return !shownText(&row, "terminalRowSubtitle").isEmpty(); }));
    EXPECT_EQ(shownText(&row, "terminalRowSubtitle"), translate("terminal.none_selected"));
    DialogTask holder;
    TerminalSettingsDialog* d = openDialog(holder);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->hostField()->text(), "");
    EXPECT_EQ(d->portField()->text(), "20007");
    EXPECT_EQ(d->passwordField()->text(), "000000");
    EXPECT_TRUE(d->receiptSwitch()->isOn() && d->posSwitch()->isOn() && d->jobSwitch()->isOn());
    EXPECT_FALSE(d->notice());
    // With both default switches on there is nothing to warn about, so the hint stays hidden.
    EXPECT_FALSE(d->noDefaultLine()->isVisibleTo(d));
    EXPECT_FALSE(d->keyringNote()->isVisibleTo(d));
    // Nothing typed yet: neither test nor save.
    EXPECT_FALSE(d->testButton()->isActive());
    // The port and password already hold valid defaults, so it is the empty host that keeps both
    // buttons inactive.
    EXPECT_FALSE(d->saveButton()->isActive());
}

TEST_F(TerminalScreens, ThePortAndPasswordDecideWhetherTheFormCounts) {
    // A port counts from 1 to 65535, with blanks around it ignored, so " 80 " is accepted while 0
    // and 65536 are not. An empty port is invalid, but an empty password is allowed.
    struct Row {
        const char* port;
        const char* password;
        bool valid;
    } rows[] = {{"20007", "000000", true}, {"0", "0", false},     {"65536", "0", false}, {"", "0", false},
                {"65535", "", true},       {"1", "999999", true}, {" 80 ", "12", true}};
    for (const Row& r : rows) {
        TerminalSettingsDialogState s;
        s.host = QStringLiteral(" 10.0.0.2 ");
        s.port = QString::fromLatin1(r.port);
        s.password = QString::fromLatin1(r.password);
        const std::optional<TerminalConfig> c = s.formConfig();
        EXPECT_EQ(c.has_value(), r.valid) << r.port << " / " << r.password;
        if (c) {
            EXPECT_EQ(c->host, "10.0.0.2");
        }
    }
    TerminalSettingsDialogState blankHost;
    // Blanks are trimmed before the check, so this host counts as empty.
    blankHost.host = QStringLiteral("   ");
    EXPECT_FALSE(blankHost.formConfig());
    // The dialog's buttons follow the form.
    DialogTask holder;
    TerminalSettingsDialog* d = openDialog(holder);
    ASSERT_TRUE(d);
    // With a host filled in, the port alone decides in the steps that follow.
    d->hostField()->setText(QStringLiteral("10.0.0.2"));
    for (const char* port : {"0", "65536", ""}) {
        d->portField()->setText(QString::fromLatin1(port));
        EXPECT_FALSE(d->saveButton()->isActive()) << port;
        EXPECT_FALSE(d->testButton()->isActive()) << port;
    }
    // A valid port has to bring both buttons back after the invalid ones switched them off.
    d->portField()->setText(QStringLiteral("65535"));
    EXPECT_TRUE(d->saveButton()->isActive());
    EXPECT_TRUE(d->testButton()->isActive());
}

TEST_F(TerminalScreens, SavingClosesWithTheTerminalAndTheRowFollows) {
    // The row exists before the dialog opens, so it has to notice the save by itself and cannot
    // just read the new value when built.
    CardTerminalTile row;
    DialogTask holder;
    TerminalSettingsDialog* d = openDialog(holder);
    ASSERT_TRUE(d);
    d->hostField()->setText(QStringLiteral("192.168.1.50"));
    // An emptied password is saved as 0, which the reopened dialog shows as six zeros.
    d->passwordField()->setText(QString());
    // A name made only of blanks counts as none, so the row falls back to the default name.
    d->nameField()->setText(QStringLiteral("  "));
    // Both switches start on, so one toggle each turns them off. With neither default left, the
    // hint appears.
    d->posSwitch()->toggle();
    d->jobSwitch()->toggle();
    EXPECT_TRUE(d->noDefaultLine()->isVisibleTo(d));
    press(d->saveButton());
    clock->advance(400);
    // The dialog's task ends with the saved configuration. It is moved out of the holder, so the
    // second opening below uses a holder of its own.
    const std::optional<TerminalConfig> saved = await(std::move(*holder.task));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->password, 0);
    EXPECT_FALSE(saved->defaultForPos || saved->defaultForJobs);
    ASSERT_TRUE(waitUntil([&] { return shownText(&row, "terminalRowSubtitle").contains("192.168.1.50"); }));
    EXPECT_EQ(shownText(&row, "terminalRowSubtitle"), translate("terminal.default_name") + " · 192.168.1.50:20007");
    // Opened again: the saved terminal with its banner and a password of six digits.
    DialogTask again;
    TerminalSettingsDialog* d2 = openDialog(again);
    ASSERT_TRUE(d2);
    EXPECT_TRUE(d2->notice());
    EXPECT_EQ(d2->passwordField()->text(), "000000");
    EXPECT_FALSE(d2->posSwitch()->isOn());
}

TEST_F(TerminalScreens, TappingTheRowOpensTheSettingsSheetAndClosingItChangesNothing) {
    await(saveTerminalConfig(config()));
    auto* row = new CardTerminalTile(window.get());
    // The click goes to a place on the widget, so the row needs a size and has to be visible
    // before it can receive one.
    row->resize(360, 80);
    row->setVisible(true);
    ASSERT_TRUE(waitUntil([&] { return shownText(row, "terminalRowSubtitle").contains("127.0.0.1"); }));
    const QString before = shownText(row, "terminalRowSubtitle");
    auto* surface = row->findChild<TappableSurface*>();
    ASSERT_TRUE(surface);
    mouseClick(surface);
    clock->advance(400);
    BottomSheet* sheet = topSheet(window.get());
    ASSERT_TRUE(sheet);
    auto* dialog = sheet->findChild<TerminalSettingsDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(waitUntil([dialog] { return dialog->loaded(); }));
    // Closing without a value must be told apart from removing, although neither hands back a
    // terminal: the stored slot has to survive.
    sheet->closeWithoutValue();
    clock->advance(400);
    EXPECT_FALSE(topSheet(window.get()));
    EXPECT_EQ(shownText(row, "terminalRowSubtitle"), before);
    EXPECT_TRUE(prefs->contains("terminal_slot"));
}

TEST_F(TerminalScreens, ASavedShortPasswordShowsWithLeadingZeros) {
    TerminalConfig c = config();
    // The password is stored as a number and loses its leading zeros; the form pads it back to six
    // digits, so 42 becomes 000042.
    c.password = 42;
    await(saveTerminalConfig(c));
    DialogTask holder;
    TerminalSettingsDialog* d = openDialog(holder);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->passwordField()->text(), "000042");
    EXPECT_EQ(d->hostField()->text(), "127.0.0.1");
}

TEST_F(TerminalScreens, RemovingClosesTheSheetAndTheRowShowsNoTerminal) {
    await(saveTerminalConfig(config()));
    CardTerminalTile row;
    ASSERT_TRUE(waitUntil([&] { return shownText(&row, "terminalRowSubtitle").contains("127.0.0.1"); }));
    DialogTask holder;
    TerminalSettingsDialog* d = openDialog(holder);
    ASSERT_TRUE(d && d->removeButton());
    // The remove is a red text button on the green card: red label, no fill, no frame.
    clock->advance(400);
    const ButtonColors look = d->removeButton()->targetColors();
    EXPECT_EQ(look.background.alpha(), 0);
    EXPECT_FALSE(look.border.has_value());
    EXPECT_EQ(look.content, QColor("#EF4444"));
    press(d->removeButton());
    clock->advance(400);
    // Removal ends the dialog's task with an empty optional, because there is no terminal left to
    // return.
    EXPECT_FALSE(await(std::move(*holder.task)));
    ASSERT_TRUE(
        waitUntil([&] { return shownText(&row, "terminalRowSubtitle") == translate("terminal.none_selected"); }));
    // The stored entry itself has to be gone; a row that merely looked empty would show the
    // terminal again after a restart.
    EXPECT_FALSE(prefs->contains("terminal_slot"));
}

TEST_F(TerminalScreens, TheTestShowsTheTerminalsAnswer) {
    struct Row {
        const char* name;
        std::optional<Outcome> outcome;  // none: nobody listens on the port
        const char* key;
        bool success;
    } rows[] = {{"answered", Outcome::approve, "terminal.test_ok", true},
                {"refused", Outcome::refuseRegistration, "terminal.err_rejected", false},
                {"nobody there", std::nullopt, "terminal.err_unreachable", false}};
    for (const Row& r : rows) {
        DialogTask holder;
        TerminalSettingsDialog* d = openDialog(holder);
        ASSERT_TRUE(d);
        // Rows with an outcome use the simulated terminal's port. The row without one swaps in a
        // port on which nothing listens.
        quint16 port = sim.port();
        if (r.outcome) {
            zvtsim::Script s;
            s.outcome = *r.outcome;
            sim.setScript(s);
        } else {
            port = unusedLoopbackPort();
        }
        d->hostField()->setText(QStringLiteral("127.0.0.1"));
        d->portField()->setText(QString::number(port));
        press(d->testButton());
        // The flag is set during the press itself, before any reply can arrive, and the inactive
        // button prevents a second test from running alongside.
        EXPECT_TRUE(d->state().testing);
        EXPECT_FALSE(d->testButton()->isActive());
        ASSERT_TRUE(waitUntil([d] { return !d->state().testing; })) << r.name;
        EXPECT_EQ(toastText(), translate(QString::fromLatin1(r.key))) << r.name;
        EXPECT_EQ(currentToastEntry()->kind(), r.success ? ToastType::success : ToastType::error) << r.name;
        // A test saves nothing.
        EXPECT_FALSE(prefs->contains("terminal_slot"));
        // Each round opens a dialog of its own, so this one is closed first; otherwise the sheets
        // would stack up in the window.
        topSheet(window.get())->closeWithoutValue();
        clock->advance(400);
        ASSERT_TRUE(waitUntil([this] { return sim.openConnections() == 0; }));
    }
}

TEST_F(TerminalScreens, ATestThatTimesOutSaysSo) {
    ManualTimerSource manual;
    timers = &manual;
    resetState();
    zvtsim::Script s;
    s.outcome = Outcome::silence;
    s.silentAt = Phase::registration;
    sim.setScript(s);
    DialogTask holder;
    TerminalSettingsDialog* d = openDialog(holder);
    ASSERT_TRUE(d);
    d->hostField()->setText(QStringLiteral("127.0.0.1"));
    d->portField()->setText(QString::number(sim.port()));
    press(d->testButton());
    // The clock must not move before the registration is out, or the timeout would be counted from
    // the wrong moment.
    ASSERT_TRUE(waitUntil([this] { return !sim.framesOf(0x06, 0x00).isEmpty(); }));
    // The silent terminal lets the whole six seconds run out, and the log-off that follows shows
    // the client has given up.
    manual.advance(std::chrono::milliseconds(6000));
    ASSERT_TRUE(waitUntil([this] { return !sim.framesOf(0x06, 0x02).isEmpty(); }));
    // The test still counts as running while the log-off waits for its answer, so the clock has to
    // pass that wait as well.
    manual.advance(ZvtClient::kLogOffWait);
    ASSERT_TRUE(waitUntil([d] { return !d->state().testing; }));
    EXPECT_EQ(toastText(), translate("terminal.err_timeout"));
}

TEST_F(TerminalScreens, WithoutAKeyringTheDialogSaysThePasswordLastsThisRun) {
    // The keyring is switched off before saving, so the password cannot be stored there.
    keyring->answering = false;
    await(saveTerminalConfig(config()));
    DialogTask holder;
    TerminalSettingsDialog* d = openDialog(holder);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->keyringNote()->isVisibleTo(d));
}

}  // namespace
}  // namespace qw::test
