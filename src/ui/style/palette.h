#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <functional>

namespace qw {

// One named colour of the look with its dark and light value. Roles are the only place a
// colour value is written; everything else asks a role for the current mode's value.
struct ColorRole {
    const char* name;
    QColor dark;
    QColor light;

    QColor forMode(bool isDark) const { return isDark ? dark : light; }
    // The value for the theme mode in force right now.
    QColor current() const;
    QColor operator()() const { return current(); }
};

// A module's colour for each key of one of its tables (a category's tile colour), read from its
// own roles: the shared pieces that draw such keys take one instead of a colour value.
using ColorOfKey = std::function<QColor(const QString&)>;

// The palette by role. The first block is the type scale's palette; the rest are the
// component palette, its states, overlays and the status colours of records.
namespace Palette {
// Page, cards and text.
extern const ColorRole background;     // page fill
extern const ColorRole surface;        // sheets, cards, input fill of components
extern const ColorRole textPrimary;    // main text
extern const ColorRole textSecondary;  // secondary text and icons
extern const ColorRole textMuted;      // hints
extern const ColorRole border;         // outlines, hairlines, drag handles
extern const ColorRole raised;         // hover and pressed fill, inactive fills, neutral chips
extern const ColorRole disabledText;   // content of controls that cannot be used

// The toolkit theme of the root (window text, palette of plain widgets).
extern const ColorRole onSurface;           // text on the root's surfaces
extern const ColorRole onSurfaceSecondary;  // medium body text of the root theme
extern const ColorRole inputFill;           // plain input fields
extern const ColorRole inputBorder;         // plain input fields at rest
extern const ColorRole inputLabel;          // floating labels of plain input fields
extern const ColorRole scrollThumb;         // scroll bar handle
extern const ColorRole swatchRing;          // hairline round a colour swatch, seen on white and black

// Accents with their hover / pressed state.
extern const ColorRole primary;
extern const ColorRole primaryPressed;
extern const ColorRole primaryLight;      // second stop of the brand gradients
extern const ColorRole brandViolet;       // end of the brand gradient, secondary accent
extern const ColorRole brandVioletLight;  // end of the running accent border
extern const ColorRole onAccent;          // text and icons on a filled accent
extern const ColorRole danger;
extern const ColorRole dangerPressed;
extern const ColorRole success;
extern const ColorRole successPressed;
extern const ColorRole warning;
extern const ColorRole warningText;  // amber body text on a light tint
extern const ColorRole info;         // the progress overlay's sync icon

// Overlays and shadows (with alpha).
extern const ColorRole sheetBarrier;     // behind a bottom sheet
extern const ColorRole progressVeil;     // behind the migration progress card
extern const ColorRole progressShadow;   // under the progress card
extern const ColorRole photoBackdrop;    // behind the full-screen photo viewer
extern const ColorRole shadow;           // the theme's card shadow
extern const ColorRole liftShadow;       // under a lifted shape (its painter sets the opacity)
extern const ColorRole toastShadow;      // under a toast card
extern const ColorRole authShadowNear;   // the auth card's tight shadow
extern const ColorRole authShadowFar;    // the auth card's wide shadow
extern const ColorRole onAccentOverlay;  // white tint on a coloured banner (hover)
extern const ColorRole onAccentPressed;  // white tint on a coloured banner (pressed)
extern const ColorRole onAccentFaint;    // white tint behind an icon on a coloured banner
extern const ColorRole frostFill;        // glassy cards and tiles: white over dark, black over light
extern const ColorRole frostBorder;      // their outline

// Sync and banners.
extern const ColorRole syncActive;     // running sync
extern const ColorRole syncFailed;     // failed sync badge
extern const ColorRole syncBadge;      // count badge while not failed
extern const ColorRole offlineBanner;  // no connection
extern const ColorRole stuckBanner;    // records that cannot be sent

// Attachments and pictures.
extern const ColorRole attachmentPlaceholder;
extern const ColorRole attachmentBroken;
extern const ColorRole attachmentBrokenIcon;
extern const ColorRole photoControl;  // the photo viewer's round buttons
extern const ColorRole photoGlyph;    // icons on those buttons
extern const ColorRole checkerDark;   // the transparency checkerboard's dark cells
extern const ColorRole checkerLight;  // and its light cells

// Status of jobs.
extern const ColorRole jobPending;
extern const ColorRole jobActive;
extern const ColorRole jobDone;
extern const ColorRole jobCancelled;
extern const ColorRole jobOther;
extern const ColorRole jobHistoryRestore;  // history entries that put something back

// Status of documents (invoices and quotes).
extern const ColorRole documentDraft;  // draft and cancelled
extern const ColorRole documentSent;   // sent, pending and converted
extern const ColorRole documentPaid;
extern const ColorRole documentOverdue;
extern const ColorRole documentRefunded;
}  // namespace Palette

// WCAG relative luminance of an opaque colour.
double relativeLuminance(const QColor& c);

}  // namespace qw
