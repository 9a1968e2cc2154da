// Shots of the TV editors: the slide editor with the form of each slide kind (the campaign
// with its countdown end date), the template name sheet, and the theme editor with its
// presets, each logo state and the colour picker sheet.
#include "gallery_shots.h"

#include "core/async.h"
#include "features/tv/tv_slide_editor.h"
#include "features/tv/tv_theme_editor.h"
#include "platform/file_picker.h"
#include "ui/bottom_sheet.h"

#include <QBuffer>
#include <QCoroTimer>
#include <QImage>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace qw;

// High enough to show a long form in one picture.
const QSize kTall(900, 2300);

// Puts an editor for the given kind on w, which must not have a layout yet. The dependencies are
// answered locally: close does nothing, so the editor stays on the page, and the stock picker
// returns one fixed item without opening a dialog.
TvSlideEditor* slideEditor(QWidget* w, TvSlideType type) {
    TvSlideEditorDeps deps;
    deps.currencySymbol = [] { return QStringLiteral("€"); };
    deps.close = [](std::optional<TvSlide>) {};
    deps.pickStock = [](QWidget*) -> QCoro::Task<std::optional<Json>> {
        co_return Json{{"id", "gallery-item"}, {"name", "Flip key, two buttons"}, {"sellingPrice", 45}};
    };
    auto* e = new TvSlideEditor(QStringLiteral("gallery-display"), std::nullopt, type, Json::object(), deps);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(e);
    return e;
}

// One slide kind to photograph: the end of the shot's name, the type the editor is built for, and
// the step that fills in the form afterwards.
struct Kind {
    const char* name;
    TvSlideType type;
    std::function<void(TvSlideEditor*)> fill;
};

// Built on the first call, which comes from the constructor of registered during static
// initialisation.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> list = {
        {"product", TvSlideType::product,
         [](TvSlideEditor* e) {
             e->setInput("title", "Flip key, two buttons");
             e->setInput("subtitle", "Cut and programmed while you wait");
             e->setInput("price", "45.00");
             e->setAccentColor("#10B981");
         }},
        {"product-grid", TvSlideType::productGrid,
         [](TvSlideEditor* e) {
             e->setInput("title", "New in stock");
             // Both calls are started without waiting for them. The stock picker gives the same
             // item each time, so the two products of the grid look alike.
             detach(e->addGridProduct(), e, QStringLiteral("gallery"));
             detach(e->addGridProduct(), e, QStringLiteral("gallery"));
         }},
        {"campaign", TvSlideType::campaign,
         [](TvSlideEditor* e) {
             e->setInput("title", "20% off key copies");
             e->setInput("subtitle", "This week only");
             e->setInput("price", "8.00");
             // The countdown layout is selected together with an end date, so the form shows the
             // date field with a value in it.
             e->setLayout("countdown");
             e->setCampaignEndDate(QDateTime(QDate(2027, 1, 31), QTime(18, 30)));
         }},
        {"service", TvSlideType::service,
         [](TvSlideEditor* e) {
             e->setInput("title", "Car key programming");
             // The .invalid domain is reserved and never resolves, so the shot can't depend on a
             // picture from the network.
             e->setInput("image_url", "https://cdn.example.invalid/key.png");
         }},
        {"qr", TvSlideType::qr,
         [](TvSlideEditor* e) {
             e->setInput("qr_data", "https://quillworth.app/book");
             e->setInput("title", "Book online");
         }},
        {"status-message", TvSlideType::statusMessage,
         [](TvSlideEditor* e) {
             e->setInput("title", "Back at 2 pm");
             e->setInput("subtitle", "We are on a call-out nearby. Call us for emergencies.");
         }},
        {"custom-message", TvSlideType::customMessage, [](TvSlideEditor* e) { e->setInput("title", "Welcome"); }},
        {"job-example", TvSlideType::jobExample,
         [](TvSlideEditor* e) {
             e->setInput("vehicle_make", "Volkswagen");
             e->setInput("vehicle_model", "Golf");
             e->setInput("service_name", "Spare key");
             e->setInput("title", "Spare key programmed");
         }},
        {"vibe", TvSlideType::vibe, [](TvSlideEditor*) {}},
    };
    return list;
}

// Adds a shot for each entry of kinds() while static objects are constructed. The entry "qr", for
// example, becomes "tv-slide-qr". A new kind needs only a new entry in the list.
struct Registered {
    Registered() {
        for (const Kind& kind : kinds()) {
            gallery::shots().append(gallery::Shot{QStringLiteral("tv-slide-") + QString::fromLatin1(kind.name),
                                                  [kind](QWidget*) -> QWidget* {
                                                      QWidget* w = gallery::page(kTall);
                                                      // kind is captured by value here and in the outer
                                                      // lambda, so each shot keeps its own copy however
                                                      // late it is built.
                                                      return gallery::settled([w, kind] {
                                                          // The editor is built first, as the argument, and
                                                          // only then filled: the setters need its inputs.
                                                          kind.fill(slideEditor(w, kind.type));
                                                          return w;
                                                      });
                                                  }});
        }
    }
} registered;

gallery::GalleryShotRegistration templateSheet("tv-slide-template-sheet", [](QWidget* host) -> QWidget* {
    QWidget* w = gallery::page(QSize(1400, 900));
    TvSlideEditor* e = slideEditor(w, TvSlideType::product);
    // setParent() hides a widget, so show() has to come after it. The page is placed in host
    // because the name sheet opens over the window, and host is what gets photographed.
    w->setParent(host);
    w->show();
    // Deferred to the event loop, so the sheet opens after this builder has returned. e is the
    // context object: if it goes first, the call is dropped.
    QTimer::singleShot(0, e, [e] { detach(e->saveAsTemplate(), e, QStringLiteral("gallery")); });
    return host;
});

// Puts a theme editor on w, which must not have a layout yet. Closing does nothing, so the editor
// stays in the picture.
TvThemeEditor* themeEditor(QWidget* w, Json theme) {
    TvThemeEditorDeps deps;
    deps.close = [](bool) {};
    auto* t = new TvThemeEditor(QStringLiteral("gallery-display"), std::move(theme), deps);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(t);
    return t;
}

gallery::GalleryShotRegistration themeEmpty("tv-theme-editor", [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(kTall);
    return gallery::settled([w] {
        // Only some of the theme's keys are given, with colours in both upper-case and lower-case
        // hex.
        themeEditor(
            w,
            Json{{"bg_color_start", "#0A0F1A"}, {"card_color", "#2563eb"}, {"layout", "modern"}, {"clock_size", 24}});
        return w;
    });
});

gallery::GalleryShotRegistration themeLogo("tv-theme-logo-shown", [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(kTall);
    return gallery::settled([w] {
        // The logo address carries a query string and lies in the reserved .invalid domain, so it
        // never loads. The text colour is eight digits without a leading #, unlike the colours of
        // the other themes here.
        themeEditor(w, Json{{"logo_url", "https://cdn.example.invalid/logo.png?v=1"}, {"text_color", "11223344"}});
        return w;
    });
});

// A picker with one small photo; its logo is still being prepared when the shot is taken.
class LogoPicker : public FilePicker {
public:
    // Returns the same file whatever is asked for. Its size of 4 is the length of the bytes given;
    // they are no real image, but the normaliseLogo used with this picker never reads them.
    QCoro::Task<QList<PickedFile>> pickImages(bool, std::optional<int>) override {
        co_return QList<PickedFile>{PickedFile{"logo.png", "/tmp/logo.png", 4, QByteArray("logo")}};
    }
    // An empty list, as when nothing was picked.
    QCoro::Task<QList<PickedFile>> pickFiles(bool) override { co_return {}; }
};

gallery::GalleryShotRegistration themeUploading("tv-theme-logo-uploading", [](QWidget*) -> QWidget* {
    // Static because setInstance receives a bare pointer, which has to stay valid after this
    // builder returns. The picker stays installed for shots built later in the same process.
    static LogoPicker picker;
    FilePicker::setInstance(&picker);
    QWidget* w = gallery::page(kTall);
    return gallery::settled([w] {
        // Built here rather than through themeEditor, which offers no way to pass normaliseLogo.
        TvThemeEditorDeps deps;
        deps.close = [](bool) {};
        deps.normaliseLogo = [](QByteArray) -> QCoro::Task<QByteArray> {
            // Holds the upload in its preparing state: the coroutine stays suspended for 60 000
            // ms, one minute, which leaves ample time for the shot. The timer lives in the
            // coroutine's frame and so survives the wait.
            QTimer wait;
            wait.setSingleShot(true);
            wait.start(60'000);
            co_await wait;
            co_return QByteArray();
        };
        auto* t = new TvThemeEditor(QStringLiteral("gallery-display"), Json::object(), deps);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(t);
        // Started without waiting, since it can't finish before the minute is over.
        detach(t->pickAndUploadLogo(), t, QStringLiteral("gallery"));
        return w;
    });
});

gallery::GalleryShotRegistration colourPicker("tv-theme-color-picker", [](QWidget* host) -> QWidget* {
    QWidget* w = gallery::page(QSize(1400, 900));
    TvThemeEditor* t = themeEditor(w, Json{{"clock_color", "#F59E0B"}});
    w->setParent(host);
    w->show();
    // Opened from the event loop after the page is shown in host, in the same way as the template
    // sheet above.
    QTimer::singleShot(0, t, [t] { detach(t->openColorPicker(3), t, QStringLiteral("gallery")); });
    return host;
});

}  // namespace
