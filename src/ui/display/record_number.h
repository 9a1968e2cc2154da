#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/style/palette.h"

namespace qw {

// The kinds of record that carry a human record number.
enum class RecordKind { client, vehicle, property, job };

// "#" for clients; for the others the translated record prefix, or "#" when that is blank or
// missing. The lookup defaults to the app's translations.
QString recordNumberPrefix(RecordKind kind);
QString recordNumberPrefix(RecordKind kind, const std::function<QString(const QString&)>& lookup);
// The prefix and the number with at least two digits: #07, JOB123.
QString formatRecordNumber(RecordKind kind, qint64 number);
// The tooltip text that says what the number is.
QString recordHint(RecordKind kind);

class HintBubble;

// Wraps a child in the hint of its record kind: shown for 4 s when the child is tapped, and
// while the pointer rests on it.
class RecordHintTooltip : public QWidget {
    Q_OBJECT
public:
    RecordHintTooltip(RecordKind kind, QWidget* child, QWidget* parent = nullptr);
    ~RecordHintTooltip() override;
    RecordKind kind() const { return kind_; }
    // The hint on screen, or none.
    HintBubble* shownHint() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showHint(bool byHover);
    RecordKind kind_;
    QWidget* child_;
    // Lives in the window's layer, so it outlives this wrapper only until the destructor.
    QPointer<HintBubble> hint_;
    bool shownByHover_ = false;
};

// The look of one record number box.
struct RecordBadgeLook {
    ColorRole fill;
    std::optional<ColorRole> border;
    double borderWidth = 0;
    double radius = 0;
    int padH = 0;
    int padV = 0;
    ColorRole text;
};

// A record number in a rounded box with the kind's hint; nothing at all (no space) without a
// number.
class RecordNumberBadge : public RecordHintTooltip {
    Q_OBJECT
public:
    RecordNumberBadge(RecordKind kind, std::optional<qint64> number, QWidget* parent = nullptr);
    QString text() const;
    std::optional<qint64> number() const { return number_; }

protected:
    void setLook(const RecordBadgeLook& look, const QFont& font);

private:
    class Box;
    Box* box_;
    std::optional<qint64> number_;
};

class JobNumberPill : public RecordNumberBadge {
    Q_OBJECT
public:
    explicit JobNumberPill(std::optional<qint64> number, QWidget* parent = nullptr);
};

class PropertyNumberBadge : public RecordNumberBadge {
    Q_OBJECT
public:
    PropertyNumberBadge(std::optional<qint64> number, const ColorRole& accent, QWidget* parent = nullptr);
};

class VehicleNumberPlate : public RecordNumberBadge {
    Q_OBJECT
public:
    explicit VehicleNumberPlate(std::optional<qint64> number, QWidget* parent = nullptr);
    QFont plateFont() const;
};

}  // namespace qw
