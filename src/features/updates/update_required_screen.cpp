/*
 * Shows a blocking page with the running and the required version and one button that opens the
 * update address. The constructor builds a centred column once; applyTheme() restyles its texts at
 * the start and after each theme change. The button runs launchUpdate(), a coroutine that awaits
 * the replaceable launcher while launching_ keeps a second launch out. Escape and Back are caught
 * in two places, event() and keyPressEvent(), so that neither a shortcut nor a parent widget acts
 * on them.
 */
#include "features/updates/update_required_screen.h"

#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "platform/update_service.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

namespace {

// A fixed-size square that paints one named icon and lets mouse events through.
class GlyphBox : public QWidget {
public:
    GlyphBox(QString name, int size, QColor color, QWidget* parent = nullptr)
        : QWidget(parent), name_(std::move(name)), color_(std::move(color)) {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        AppIcons::paint(p, QRectF(rect()), name_, color_);
    }

private:
    QString name_;
    QColor color_;
};

// Plain text format keeps markup characters in a translation visible as typed; word wrap lets long
// texts grow downwards in the narrow column.
QLabel* centredText(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

VersionInfoRow::VersionInfoRow(QString label, QString value, bool highlighted, QWidget* parent)
    : QWidget(parent), label_(new QLabel(label, this)), value_(new QLabel(value, this)), highlighted_(highlighted) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label_);
    row->addStretch(1);
    row->addWidget(value_);
    // The values come from outside the widget, so a version holding something like "<b>" is shown
    // literally.
    label_->setTextFormat(Qt::PlainText);
    value_->setTextFormat(Qt::PlainText);
    value_->setObjectName(QStringLiteral("versionValue"));
    applyTheme();
}

// Public because the screen calls it again after a theme change: the colours are read at the time
// of the call and would otherwise stay those of the former theme.
void VersionInfoRow::applyTheme() {
    applyTextStyle(label_, AppTextStyles::bodyMedium().withColor(AppColors::textMuted()));
    TextStyle value = AppTextStyles::bodyMedium().withWeight(highlighted_ ? 600 : 400);
    if (highlighted_) value = value.withColor(Palette::primary());
    applyTextStyle(value_, value);
}

UpdateRequiredScreen::UpdateRequiredScreen(UpdateInfo info, QWidget* parent) : QWidget(parent), info_(std::move(info)) {
    setObjectName(QStringLiteral("updateRequiredScreen"));
    setFocusPolicy(Qt::StrongFocus);
    // setLauncher() can replace this default before a launch.
    launcher_ = [](UpdateInfo i) { return UpdateService::instance().launchUpdateUrl(std::move(i)); };

    // A centred message column, with a large step of padding on every side.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Spacing::xxxl, Spacing::xxxl, Spacing::xxxl, Spacing::xxxl);
    // This stretch and the equal one below the column share the spare height, which centres the
    // column vertically.
    outer->addStretch(1);
    auto* columnHost = new QHBoxLayout;
    outer->addLayout(columnHost);
    outer->addStretch(1);

    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("updateColumn"));
    column->setMaximumWidth(Layout::messageColumnWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    columnHost->addStretch(1);
    // With weights 1, 100 and 1 the column takes nearly the whole width: of 510 pixels it gets
    // about 500. Once it reaches its maximum width, the two side stretches share the rest equally
    // and keep it centred.
    columnHost->addWidget(column, 100);
    columnHost->addStretch(1);

    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    icon_ = new GlyphBox(QStringLiteral("system_update"), Layout::heroMarkSide, Palette::primary(), column);
    v->addWidget(icon_, 0, Qt::AlignHCenter);
    v->addSpacing(Spacing::xxl);
    title_ = centredText(column);
    title_->setText(translate(QStringLiteral("update.required_title")));
    v->addWidget(title_);
    v->addSpacing(Spacing::md);
    body_ = centredText(column);
    body_->setText(translate(QStringLiteral("update.required_body")));
    v->addWidget(body_);
    v->addSpacing(Spacing::md);
    hint_ = centredText(column);
    hint_->setText(translate(QStringLiteral("update.linux_hint")));
    v->addWidget(hint_);
    v->addSpacing(Spacing::xxl);
    current_ =
        new VersionInfoRow(translate(QStringLiteral("update.current_version")), info_.currentVersion, false, column);
    v->addWidget(current_);
    v->addSpacing(Spacing::xs);
    latest_ =
        new VersionInfoRow(translate(QStringLiteral("update.latest_version")), info_.minimumVersion, true, column);
    v->addWidget(latest_);
    v->addSpacing(Spacing::xxxl);
    button_ = new AppButton(
        translate(QStringLiteral("update.update_button")), [this] { launchUpdate(); }, ButtonVariant::primary,
        ButtonSize::large, column);
    if (AppIcons::has(QStringLiteral("download")))  // the button draws only icons of the shared set
        button_->setIcon(QStringLiteral("download"));
    button_->setFullWidth(true);
    button_->setObjectName(QStringLiteral("updateButton"));
    v->addWidget(button_);

    // With this as the receiver, Qt drops the connection when the screen is destroyed, though the
    // theme service lives on.
    connect(&ThemeService::instance(), &ThemeService::changed, this, &UpdateRequiredScreen::applyTheme);
    applyTheme();
}

// Static, so the page colour for either mode can be asked for without a screen.
QColor UpdateRequiredScreen::pageBackground(bool dark) { return Palette::background.forMode(dark); }

void UpdateRequiredScreen::applyTheme() {
    applyTextStyle(title_, AppTextStyles::headlineSmall().withWeight(600));
    applyTextStyle(body_, AppTextStyles::bodyLarge());
    applyTextStyle(hint_, AppTextStyles::bodyMedium().withColor(AppColors::textMuted()));
    current_->applyTheme();
    latest_->applyTheme();
    update();
}

void UpdateRequiredScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), pageBackground(ThemeService::instance().isDark()));
}

void UpdateRequiredScreen::keyPressEvent(QKeyEvent* e) {
    // There is nowhere to go back to: only a newer build gets past this screen.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) {
        // An ignored key event would travel on to the parent widgets; accepting it ends it here.
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool UpdateRequiredScreen::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Back) {
            // Qt sends ShortcutOverride before it matches shortcuts. Accepting it makes the key
            // arrive as an ordinary key press, which keyPressEvent() then swallows, instead of
            // firing a shortcut set elsewhere for Escape or Back.
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void UpdateRequiredScreen::setLaunching(bool on) {
    // launchingChanged is thus emitted only on a real change, once for on and once for off.
    if (launching_ == on) return;
    launching_ = on;
    button_->setLoading(on);
    emit launchingChanged(on);
}

QCoro::Task<void> UpdateRequiredScreen::launchUpdate() {
    if (launching_) co_return;
    // Set before the first suspension, so a second press during the wait meets the test above and
    // returns.
    setLaunching(true);
    // The screen can be destroyed while the launcher is awaited; the guard is asked before any
    // member is touched again.
    const LifeGuard alive(this);
    // The copy lives in the coroutine's frame and so outlasts the screen if need be.
    const UpdateInfo info = info_;
    bool opened = false;
    try {
        auto task = launcher_(info);
        opened = co_await std::move(task);
    } catch (const std::exception& e) {
        // A failed launch is only logged; control still reaches the end, where the button is
        // released.
        debugLog(QStringLiteral("[UpdateService] launchUpdateUrl error: ") + QString::fromUtf8(e.what()));
    }
    Q_UNUSED(opened);  // a refused address shows nothing; the button works again
    if (alive) setLaunching(false);
}

}  // namespace qw
