// quillworth-zvtsim: a card terminal on 127.0.0.1 that answers the program's ZVT messages.
//
//   quillworth-zvtsim [--port N] [--outcome approve|decline|decline-abort|wait-for-abort|silence|
//                      drop|refuse|refuse-payment|unexpected] [--charged MINOR] [--writes whole|bytes|
//                      coalesced] [--print-block BYTES] [--password DIGITS] [--quiet]
//
// Every message the register sends is printed as hex (not the registration's password digits
// unless --show-password), each on its own line with the terminal's port first.
#include "payments/zvt_sim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMap>
#include <cstdio>

using namespace qw::zvtsim;

// Turns the options into a Script, gives it to a Terminal and then leaves everything to the event
// loop, where onFrame prints what arrives. Returns 2 for an unknown mode name, 1 if the port can't
// be opened, otherwise the event loop's result.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A ZVT card terminal on loopback."));
    parser.addHelpOption();
    const QCommandLineOption port({"p", "port"}, "Port to listen on (0: a free one).", "port", "20007");
    const QCommandLineOption outcome(
        "outcome",
        "How payments end: approve, decline, decline-abort, wait-for-abort, silence, drop, refuse, refuse-payment "
        "or unexpected.",
        "outcome", "approve");
    const QCommandLineOption charged("charged", "Amount charged in minor units (default: as asked).", "minor");
    const QCommandLineOption writes("writes", "whole, bytes or coalesced.", "how", "whole");
    const QCommandLineOption block("print-block", "Send a print block of this many bytes.", "bytes", "0");
    const QCommandLineOption password("password", "Refuse registrations with another password.", "digits");
    const QCommandLineOption showPassword("show-password", "Print registrations in full.");
    const QCommandLineOption quiet("quiet", "Print only the port.");
    parser.addOptions({port, outcome, charged, writes, block, password, showPassword, quiet});
    // Handles --help and unknown options by ending the process here, so the code below sees only
    // options that parsed.
    parser.process(app);

    // The keys are the exact, case-sensitive words accepted on the command line. The help text
    // above spells them out separately, so a new outcome has to be added in both places.
    const QMap<QString, Outcome> outcomes = {{"approve", Outcome::approve},
                                             {"decline", Outcome::declineStatus},
                                             {"decline-abort", Outcome::declineAbort},
                                             {"wait-for-abort", Outcome::waitForAbort},
                                             {"silence", Outcome::silence},
                                             {"drop", Outcome::drop},
                                             {"refuse", Outcome::refuseRegistration},
                                             {"refuse-payment", Outcome::refuseAuthorization},
                                             {"unexpected", Outcome::unexpectedReply}};
    const QMap<QString, Writes> writeModes = {
        {"whole", Writes::whole}, {"bytes", Writes::byteByByte}, {"coalesced", Writes::coalesced}};
    // Checked before the lookups below because QMap::value returns a default-constructed enum for
    // a missing key, which would turn a typo into some valid mode.
    if (!outcomes.contains(parser.value(outcome)) || !writeModes.contains(parser.value(writes))) {
        std::fprintf(stderr, "zvtsim: unknown --outcome or --writes\n");
        return 2;
    }
    Script script;
    script.outcome = outcomes.value(parser.value(outcome));
    script.writes = writeModes.value(parser.value(writes));
    // Assigned only when given, so that Script's own default stands for "as asked".
    if (parser.isSet(charged)) script.charged = parser.value(charged).toLongLong();
    script.printBlockBytes = parser.value(block).toInt();
    if (parser.isSet(password)) script.password = parser.value(password).toUInt();

    Terminal terminal(script);
    if (!terminal.listen(quint16(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "zvtsim: cannot listen on port %s\n", qPrintable(parser.value(port)));
        return 1;
    }
    // Prints the port from the terminal, not from the option, since --port 0 lets the system
    // choose. The flush matters when stdout is a pipe: a waiting reader would otherwise not see
    // the line until the buffer fills.
    std::printf("zvtsim: listening on 127.0.0.1:%u\n", unsigned(terminal.port()));
    std::fflush(stdout);
    const bool printFrames = !parser.isSet(quiet);
    const bool fullRegistration = parser.isSet(showPassword);
    // Lives outside the handler to keep its count between frames. Capturing it by reference is
    // sound because main's frame lasts as long as app.exec() runs.
    qsizetype problemsShown = 0;
    terminal.onFrame = [&terminal, &problemsShown, printFrames, fullRegistration](const Frame& f) {
        if (!printFrames) return;
        // A copy, so masking changes only the printout and leaves the frame intact. Bytes 3 to 5
        // are zeroed: 06 00 06 12 34 56 prints as 06 00 06 00 00 00.
        QByteArray shown = f.raw;
        // The password of a registration is the terminal's secret: masked unless asked for.
        if (f.is(0x06, 0x00) && !fullRegistration && shown.size() >= 6) shown.replace(3, 3, QByteArray(3, '\0'));
        std::printf("%u <- %s\n", unsigned(terminal.port()), shown.toHex(' ').toUpper().constData());
        // Prints only problems added since the last frame: with 2 shown and 3 in the list, just
        // index 2 is printed.
        for (; problemsShown < terminal.problems().size(); ++problemsShown)
            std::printf("%u !! %s\n", unsigned(terminal.port()), qPrintable(terminal.problems().at(problemsShown)));
        std::fflush(stdout);
    };
    return app.exec();
}
