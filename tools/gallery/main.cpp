// Component gallery: every shared UI component on one page, in both themes.
//   quillworth-gallery [--theme dark|light] [--open WHAT] [--screenshot FILE] [--shots DIR]
#include <QApplication>
#include <QCommandLineParser>
#include <QCoroTask>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "core/translations.h"
#include "features/wiring/feature_hooks.h"
#include "gallery_shots.h"
#include "gallery_window.h"
#include "settings/currencies.h"
#include "settings/settings_service.h"
#include "ui/amount_mask.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/style/app_theme.h"
#include "ui/theme_service.h"
#include "ui/toast.h"
#include "ui/toast_card.h"

namespace {

// Runs a nested event loop for the given time, so timers, animations, layout and painting go on
// while the caller waits. Without it a picture would be taken before an overlay has finished
// moving in.
void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The file extension decides the image format. The result is false when the file cannot be
// written; callers add it to a counter as 0 or 1, so a failed save is not counted.
bool saveGrab(QWidget* w, const QString& path) {
    const QPixmap pm = w->grab();
    return pm.save(path);
}

}  // namespace

int main(int argc, char** argv) {
    // Must exist before fonts, pixmaps or widgets are touched.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillworth-gallery"));
    qw::registerAppFonts();
    qw::registerFeatureHooks();

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption theme("theme", "Start in this theme (dark or light).", "mode", "dark");
    QCommandLineOption open(
        "open",
        "Open an overlay (toast, toast-error, confirm, date, datetime, time, action, rtl) or a registered shot.",
        "what");
    QCommandLineOption screenshot("screenshot", "Save the window to this PNG and quit.", "file");
    QCommandLineOption shots("shots", "Save one PNG per component and overlay in both themes into DIR and quit.",
                             "dir");
    QCommandLineOption scrollTo("scroll", "Scroll the page to this section before the screenshot.", "section");
    QCommandLineOption only("only", "With --shots: only the registered shots whose name starts with this.", "prefix");
    parser.addOptions({theme, open, screenshot, shots, scrollTo, only});
    // Prints help or an error and ends the program by itself on --help or an unknown option, so
    // the code below sees valid options.
    parser.process(app);

    // Symbols of the currency list, so hidden amounts are found next to any of them.
    QCoro::waitFor(qw::AmountMask::loadKnownSymbols());
    // The program's own palette and scroll bars, following each theme change as the program does.
    const auto followTheme = [] { qw::applyAppTheme(qw::ThemeService::instance().isDark()); };
    QObject::connect(&qw::ThemeService::instance(), &qw::ThemeService::changed, &app, followTheme);
    // The handler is connected before the mode is applied, so a change made here already reaches
    // it.
    qw::ThemeService::instance().applyModeText(parser.value(theme));
    // Applies the theme once by hand, for the case where the chosen mode equals the current one
    // and no change is signalled. It comes before the window is built, which therefore starts in
    // the right colours.
    followTheme();
    qw::GalleryWindow window;
    window.resize(1400, 900);
    window.show();

    // This branch returns without entering the main event loop. Everything that needs events, such
    // as sheets sliding in or themes repainting, gets them through pump().
    if (parser.isSet(shots)) {
        QDir dir(parser.value(shots));
        dir.mkpath(".");
        int written = 0;
        for (const char* mode : {"dark", "light"}) {
            qw::ThemeService::instance().applyModeText(QString::fromLatin1(mode));
            pump(200);
            // With --only the page sections and the built-in overlays are left out, and just the
            // registered shots are filtered by name.
            const bool everything = !parser.isSet(only);
            if (everything)
                for (const auto& [name, widget] : window.sections())
                    written += saveGrab(widget, dir.filePath(name + "-" + mode + ".png"));
            for (const char* overlay :
                 {"toast", "toast-error", "confirm", "date", "datetime", "time", "action", "rtl"}) {
                if (!everything) break;
                window.openOverlay(QString::fromLatin1(overlay));
                pump(700);
                written += saveGrab(&window, dir.filePath(QString::fromLatin1(overlay) + "-" + mode + ".png"));
                while (auto* sheet = qw::topSheet(&window)) sheet->closeWithoutValue();
                // Each overlay on its own: a toast left over would sit on the next shot.
                if (auto* toast = qw::currentToastEntry()) toast->dismiss();
                // Gives closing sheets and toasts time to go before the next overlay opens.
                pump(500);
                // The layout direction belongs to the whole application, so it is put back here; a
                // change left by one overlay would mirror the pictures that follow.
                QApplication::setLayoutDirection(Qt::LeftToRight);
            }
            for (const auto& shot : qw::gallery::shots()) {
                // A plain prefix test: "payment-collect" picks the five collect sheet shots, and a
                // full name picks that shot plus any that continue it.
                if (!everything && !shot.name.startsWith(parser.value(only))) continue;
                // Called again for each theme, so a shot that builds its own page builds it under
                // the current theme.
                QWidget* target = shot.show(&window);
                pump(700);
                if (target) written += saveGrab(target, dir.filePath(shot.name + "-" + mode + ".png"));
                while (auto* sheet = qw::topSheet(&window)) sheet->closeWithoutValue();
                // A shot returns either its own page, which is deleted here, or the gallery
                // window, which must survive for the next shot. Sheets are closed first. A null
                // target is neither saved nor deleted.
                if (target && target != &window) delete target;
                pump(400);
            }
        }
        qInfo("wrote %d images to %s", written, qPrintable(dir.absolutePath()));
        // One written picture is enough for exit code 0; 1 means that nothing was saved.
        return written > 0 ? 0 : 1;
    }
    if (parser.isSet(scrollTo)) {
        // The comma joins the two calls into one statement, so both depend on the name matching.
        // The scroll bar value set last decides the final position: a section at y 500 gives 484,
        // which leaves 16 px above it, as far as the scroll range allows.
        for (const auto& [name, widget] : window.sections())
            if (name == parser.value(scrollTo))
                window.scroll()->ensureWidgetVisible(widget, 0, 0),
                    window.scroll()->verticalScrollBar()->setValue(widget->y() - 16);
    }
    if (parser.isSet(open)) {
        // Waits until the window is up. The lambda refers to local variables of main, which stay
        // alive because main is still inside pump() or exec() when it runs. Registered shots are
        // looked up first, and any other name goes to openOverlay().
        QTimer::singleShot(300, &window, [&] {
            for (const auto& shot : qw::gallery::shots())
                if (shot.name == parser.value(open)) {
                    shot.show(&window);
                    return;
                }
            window.openOverlay(parser.value(open));
        });
    }
    if (parser.isSet(screenshot)) {
        // With --open the wait includes the 300 ms before the overlay is started, so about 1100 ms
        // remain for it to settle.
        pump(parser.isSet(open) ? 1400 : 600);
        const bool ok = saveGrab(&window, parser.value(screenshot));
        return ok ? 0 : 1;
    }
    return app.exec();
}
