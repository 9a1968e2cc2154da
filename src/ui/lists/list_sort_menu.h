#pragma once
// The sort menu of a record list screen: a sort icon and the current order's label (or a fixed
// text), or the icon alone; a tap opens the orders over the window with the current one marked.
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

namespace qw {

class AppDropdown;

struct ListSortEntry {
    QVariant value;
    QString labelKey;
};

// The entries of a list's sort choices, each with its `sort` (an enum) and `labelKey`.
template <class Choices> QList<ListSortEntry> sortEntriesOf(const Choices& choices) {
    QList<ListSortEntry> entries;
    for (const auto& c : choices)
        entries << ListSortEntry{QVariant::fromValue(int(c.sort)), QString::fromLatin1(c.labelKey)};
    return entries;
}

class ListSortMenu : public QWidget {
    Q_OBJECT
public:
    ListSortMenu(QList<ListSortEntry> entries, QVariant current, std::function<void(const QVariant&)> onChosen,
                 QWidget* parent = nullptr);
    ~ListSortMenu() override;
    // The menu of a list screen's header: the header's fixed width, named for the tour.
    static ListSortMenu* inListHeader(QList<ListSortEntry> entries, QVariant current,
                                      std::function<void(const QVariant&)> onChosen, const QString& objectName,
                                      QWidget* parent);
    // The menu as a square sort icon without a label (an app bar's action); the current
    // order is its tooltip.
    static ListSortMenu* iconOnly(QList<ListSortEntry> entries, QVariant current,
                                  std::function<void(const QVariant&)> onChosen, QWidget* parent = nullptr);
    bool showsLabel() const { return face_->withLabel; }

    // Marks an order chosen elsewhere; the label follows.
    void setCurrent(const QVariant& value);
    QVariant current() const { return current_; }
    // The button shows this translation key's text whatever the order, not the order's label.
    void setFaceKey(const QString& key);
    // The label the button shows now.
    QString label() const;
    AppDropdown* dropdown() const { return dropdown_; }
    // As if the entry of that order was picked in the menu.
    void choose(const QVariant& value);

    QSize sizeHint() const override;

private:
    QList<ListSortEntry> entries_;
    QVariant current_;
    QString faceKey_;
    std::function<void(const QVariant&)> onChosen_;
    // What the header draws; shared with the painter, which the open menu keeps.
    struct Face {
        QString label;
        bool withLabel = true;
    };
    void refreshFace();
    std::shared_ptr<Face> face_;
    AppDropdown* dropdown_;
};

}  // namespace qw
