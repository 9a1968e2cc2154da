#pragma once
// The blocks the key detail tabs are made of: section cards, field tables,
// catalogue text lists, method chips, tool cards and key option lists. A
// block that shows a record field carries its path; under a correction
// scope a long press on it (or the menu key / Shift+F10) suggests a
// correction of that field, and a plain tap does nothing.
#include "features/vehicle_keys/vehicle_key_record.h"
#include "ui/style/palette.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;

namespace qw {

class AppText;

// Placed above a screen's content; blocks find it by looking upward through their parents.
class KeyCorrectionScope : public QObject {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<void>(QWidget* context, QString path, std::optional<QString> keyId,
                                                   std::optional<QString> current)>;
    KeyCorrectionScope(Action action, QWidget* owner);
    QCoro::Task<void> open(QWidget* context, QString path, std::optional<QString> keyId = std::nullopt,
                           std::optional<QString> current = std::nullopt) const;

private:
    Action action_;
};
KeyCorrectionScope* findKeyCorrectionScope(const QWidget* from);

// The child on a pressable surface whose long press opens the correction of the path.
QWidget* keyFieldTapArea(const QString& path, QWidget* child, std::optional<QString> keyId = std::nullopt,
                         std::optional<QString> current = std::nullopt, int radius = 12);

// A header (tinted icon tile, bold title) over a bordered card holding the body.
QWidget* keySectionCard(const QString& icon, const QString& title, QWidget* body, const ColorRole& color,
                        QWidget* parent = nullptr);

struct KeyFieldEntry {
    QString label;
    std::optional<QString> value;
    QWidget* block = nullptr;  // shown instead of the value text
    QString path;
};

// Label and value side by side from 360 wide, else the label above the value.
class KeyFieldRow : public QWidget {
    Q_OBJECT
public:
    KeyFieldRow(const KeyFieldEntry& entry, bool striped, QWidget* parent = nullptr);
    bool striped() const { return striped_; }
    bool sideBySide() const { return sideBySide_; }
    bool valueMissing() const { return missing_; }
    AppText* valueText() const { return valueText_; }
    QWidget* valueWidget() const { return value_; }
    const QString& path() const { return path_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void arrange(int width);
    QString path_;
    bool striped_;
    bool missing_;
    bool sideBySide_ = true;
    QWidget* label_;
    QWidget* value_;
    AppText* valueText_ = nullptr;
};

QWidget* keyFieldTable(const QList<KeyFieldEntry>& entries, QWidget* parent = nullptr);

// The texts of the tokens with a marker each ("•" or "1.", "2." over the texts that remain);
// without texts the not-specified placeholder when asked for, else nothing (nullptr).
QWidget* keyTextList(const QStringList& tokens, bool numbered, bool placeholder, const QString& path,
                     QWidget* parent = nullptr);

enum class ProgrammingMethod { obd, eeprom };
std::vector<ProgrammingMethod> programmingMethodsOf(const Json* value);
// Nothing (nullptr) for no methods.
QWidget* keyMethodChips(const std::vector<ProgrammingMethod>& methods, QWidget* parent = nullptr);

struct KeyTool {
    QString name;
    QStringList features;
    QStringList notes;  // tokens
    bool recommended = false;
};
std::vector<KeyTool> keyToolsOf(const Json* value);
QString keyToolCorrectionText(const KeyTool& tool);
QWidget* recommendedBadge(QWidget* parent = nullptr);

class KeyToolCard : public QWidget {
    Q_OBJECT
public:
    KeyToolCard(KeyTool tool, QWidget* parent = nullptr);
    bool expandable() const { return expandable_; }
    bool expanded() const { return expanded_; }
    void toggle();
    const KeyTool& tool() const { return tool_; }

private:
    KeyTool tool_;
    bool expandable_;
    bool expanded_ = false;
    QWidget* bodyPart_ = nullptr;
    class IconView* chevron_ = nullptr;
};

// Two columns of (W - 8) / 2 from 560 wide, else one.
class KeyToolGrid : public QWidget {
    Q_OBJECT
public:
    KeyToolGrid(std::vector<KeyTool> tools, QString path, QWidget* parent = nullptr);
    QList<KeyToolCard*> cards() const { return cards_; }
    int columns() const { return columns_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    int place(int width, bool apply) const;
    QList<QWidget*> cells_;
    QList<KeyToolCard*> cards_;
    mutable int columns_ = 1;
};

// "passed" and the rest: colour, icon and whether a status line shows (exact text match).
struct KeyOptionStatusStyle {
    ColorRole color;
    QString icon;
    bool line;
};
KeyOptionStatusStyle keyOptionStatusStyle(const std::optional<QString>& status);
QString keyOptionCorrectionText(const KeyOption& option);

class KeyOptionRow : public QWidget {
    Q_OBJECT
public:
    explicit KeyOptionRow(const KeyOption& option, QWidget* parent = nullptr);
    QString statusIcon() const { return icon_; }
    bool hasStatusLine() const { return line_; }

private:
    QString icon_;
    bool line_;
};

// Option rows (a long press suggests a correction of the path with the option's name as
// key id), then the notes; the placeholder when there is neither.
QWidget* keyOptionList(const std::vector<KeyOption>& options, const QStringList& noteTokens, const QString& path,
                       QWidget* parent = nullptr);

}  // namespace qw
