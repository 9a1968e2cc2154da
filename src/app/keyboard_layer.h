#pragma once
// The app's own keyboard handling over every page: arrows move the focus between
// controls and between the sidebar and the page, Tab switches between them,
// Escape leaves a field / goes back / closes a dialog, Control or Meta + F opens
// the command overlay.
#include "ui/app_router.h"
#include "ui/keyboard_marks.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace qw {

enum class KeyboardZoneKind { menu, ekran };
enum class EscapeMode { yok, kutudanCik, geri, kapat };

// A region registered while it exists; the registration goes with the widget.
struct KeyboardZone {
    KeyboardZoneKind kind;
    QPointer<QWidget> region;
    std::function<QWidget*()> firstFocus;  // the control to focus first, may give none
};
void registerKeyboardZone(QWidget* region, KeyboardZoneKind kind, std::function<QWidget*()> firstFocus = {});
QList<KeyboardZone> keyboardZones();
// Moves the focus into a zone: its first control when it can take the focus, else the region.
void focusZone(const KeyboardZone& zone);

enum class MoveDirection { up, down, left, right };

class KeyboardLayer : public QObject {
    Q_OBJECT
public:
    // Installs itself as the application's event filter.
    explicit KeyboardLayer(QObject* parent = nullptr);
    ~KeyboardLayer() override;

    void setRouter(AppRouter* router) { router_ = router; }
    // Opens the command overlay; the key is only handled while one is set and the sidebar shows.
    void setSparkHandler(std::function<void()> open, std::function<bool()> isOpen = {}) {
        sparkOpen_ = std::move(open);
        sparkIsOpen_ = std::move(isOpen);
    }
    // Scrolling a control into view is animated over this long (0: at once, tests).
    void setScrollDurationMs(int ms) { scrollMs_ = ms; }

    // The intents, usable directly; each returns whether the key counts as handled.
    bool moveFocusEnabled(MoveDirection dir) const;
    bool moveFocus(MoveDirection dir);
    bool switchZone();
    EscapeMode escapeMode() const;
    bool escape();
    bool sparkShortcut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onFocusChanged(QWidget* old, QWidget* now);
    void afterMove(QWidget* old, QWidget* now);

    QPointer<AppRouter> router_;
    std::function<void()> sparkOpen_;
    std::function<bool()> sparkIsOpen_;
    QPointer<QWidget> previousFocus_;
    QPointer<QWidget> currentFocus_;
    int scrollMs_ = 220;
};

// Scrolls the control's scroll area so it is centred when it lies outside the middle band.
void scrollIntoViewIfNeeded(QWidget* control, int durationMs);

}  // namespace qw
