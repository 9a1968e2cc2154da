#pragma once
// The sheets that edit the settings lists (vault categories, property types, vehicle makes,
// stock categories, tax rates, quick job titles) and the default phone code. The editors
// never talk to the backend: every change goes through the settings service, and the rows
// follow its watch, so a change from anywhere shows at once.
#include "core/json.h"
#include "settings/phone_countries.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;
class QStackedLayout;

namespace qw {

class AppText;
class FormTextField;
class SettingFeed;

// What one editor puts into the shared body.
struct ListEditorSpec {
    QString hintKey;
    QString emptyKey;
    std::function<QString(const Json&)> label;
    // Pending order against the stream's list: texts compared as texts, rates as numbers.
    std::function<bool(const Json&, const Json&)> sameItem;
    // The trimmed text of the add field, never empty.
    std::function<void(const QString&)> add;
    // The confirmation message of a row (its label given); empty: the shared one.
    std::function<QString(const Json& item, const QString& label)> deleteMessage;
    std::function<void(const Json&)> remove;
    std::function<QCoro::Task<void>(Json list)> saveOrder;
    // A tap on a row (with a chevron shown); none: rows have no tap.
    std::function<void(const Json&)> open;
    // Cuts what is typed to its longest beginning the rule allows (none: any text).
    std::function<QString(const QString&)> cutInput;
};

// The sheet body the four editors share: header, rows with a drag handle and a delete
// button, and the add row, with the pending order of a reorder.
class ListEditorBody : public QWidget {
    Q_OBJECT
public:
    explicit ListEditorBody(QWidget* parent = nullptr);
    ~ListEditorBody() override;

    void setHeader(QWidget* header);
    void setSpec(ListEditorSpec spec);
    // What the stream delivers.
    void showList(Json list);
    // Drops the pending order and shows the stream's list (a change of level).
    void resetPending();

    FormTextField* addField() const { return field_; }
    QLineEdit* addInputForTest() const;
    // The add button and Enter.
    void runAdd();
    void clearAndRefocus();
    // A drop: the row at `from` lands at `to` of the new list (0 .. count-1).
    void moveRow(int from, int to);
    // The delete button of a row: asks first.
    QCoro::Task<void> confirmDelete(int index);

    // What the rows show now, and the state behind them.
    QStringList rowLabelsForTest() const;
    Json shownList() const;
    std::optional<Json> pendingOrder() const { return pending_; }
    const Json& streamList() const { return stream_; }
    // The rows, their handles and delete buttons, for the tests.
    QWidget* rowWidgetForTest(int index) const;
    QWidget* handleOfForTest(int index) const;
    QWidget* deleteButtonOfForTest(int index) const;
    QString shownMessageForTest() const;

signals:
    void rowsShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    bool samePending() const;
    int dropIndex(int from, int yInList) const;

    ListEditorSpec spec_;
    QVBoxLayout* headerSlot_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* listHost_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    AppText* message_ = nullptr;
    QWidget* spinner_ = nullptr;
    FormTextField* field_ = nullptr;
    QList<QWidget*> rows_;
    QList<QWidget*> handles_;
    QList<QWidget*> deletes_;
    Json stream_ = Json::array();
    bool loaded_ = false;
    std::optional<Json> pending_;
    int dragFrom_ = -1;
    bool clearQueued_ = false;
};

// Vault categories, property types and vehicle makes.
class SettingListEditor : public ListEditorBody {
    Q_OBJECT
public:
    SettingListEditor(QString icon, QString title, QString settingKey, QString hintKey, QWidget* parent = nullptr);
    ~SettingListEditor() override;
    // The prefix of the shipped keys a typed name is matched against; empty for none.
    static QString keyPrefixOf(const QString& settingKey);

private:
    QCoro::Task<void> add(QString text);
    QString key_;
    std::unique_ptr<SettingFeed> feed_;
};

class TaxRateListEditor : public ListEditorBody {
    Q_OBJECT
public:
    explicit TaxRateListEditor(QWidget* parent = nullptr);
    ~TaxRateListEditor() override;

private:
    QCoro::Task<void> add(QString text);
    std::unique_ptr<SettingFeed> feed_;
};

class QuickTitleListEditor : public ListEditorBody {
    Q_OBJECT
public:
    explicit QuickTitleListEditor(QWidget* parent = nullptr);
    ~QuickTitleListEditor() override;

private:
    QCoro::Task<void> add(QString text);
    QCoro::Task<void> remove(Json value);
    std::unique_ptr<SettingFeed> feed_;
};

// The stock categories, and one level down the subcategories of one category.
class CategoryListEditor : public ListEditorBody {
    Q_OBJECT
public:
    explicit CategoryListEditor(QWidget* parent = nullptr);
    ~CategoryListEditor() override;
    // None on the main level.
    std::optional<QString> selectedCategory() const { return selected_; }
    void openCategory(std::optional<QString> category);

private:
    void applyLevel();
    void feedLevel();
    QCoro::Task<void> add(QString text);
    QCoro::Task<void> saveOrder(std::optional<QString> level, Json list);
    std::optional<QString> selected_;
    Json tree_ = Json::array();  // [[name, [subs...]], ...] in display order
    bool treeLoaded_ = false;
    std::unique_ptr<SettingFeed> feed_;
};

// The longest beginning of a typed tax rate: digits, at most one "." or ",", three digits.
QString cutTaxRateInput(const QString& text);
// The countries whose lower-case English name or ISO code contains the lower-case text, or
// whose dial code contains it; all for an empty text.
std::vector<const PhoneCountry*> filterPhoneCountries(const std::vector<PhoneCountry>& table, const QString& text);

// Each completes when its sheet has closed.
QCoro::Task<void> showListEditorSheet(QWidget* context, std::function<ListEditorBody*()> make);
// The sections "vaultCategories", "propertyTypes", "vehicleMakes", "categories", "taxRates",
// "quickTitles"; false for another id.
bool openListEditorForSection(QWidget* context, const QString& sectionId);
QCoro::Task<void> showPhoneCodeSheet(QWidget* screen);

}  // namespace qw
