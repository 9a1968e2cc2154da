/*
 * Computes edits of the stock category tree without storing anything. Each change rebuilds the
 * effective tree with treeOf, edits that copy and returns the complete new value, not a
 * difference, so the first edit of a row without a stored tree writes out the built-in tree as
 * well. Changes to the set or sequence of categories return tree and order together; subcategory
 * changes return the tree alone.
 */
#include "settings/inventory_tree.h"

#include "core/json.h"
#include "settings/default_settings.h"

namespace qw {

namespace {

// The effective tree as a JSON object in display order.
Json treeOf(const Json& row) {
    Json tree = Json::object();
    for (const InventoryCategory& c : inventoryStructureOf(row)) {
        Json subs = Json::array();
        for (const QString& s : c.subcategories) subs.push_back(s.toStdString());
        tree[c.name.toStdString()] = std::move(subs);
    }
    return tree;
}

// The stored order list, else the built-in one.
Json orderOf(const Json& row) {
    if (row.is_object())
        if (const auto it = row.find("inventory_structure_order"); it != row.end() && it->is_array()) return *it;
    return defaultUserSettings()["inventory_structure_order"];
}

Json treeOnly(Json tree) {
    Json fields = Json::object();
    fields["inventory_structure"] = std::move(tree);
    return fields;
}

Json treeAndOrder(Json tree, Json order) {
    Json fields = treeOnly(std::move(tree));
    fields["inventory_structure_order"] = std::move(order);
    return fields;
}

bool holds(const Json& list, const std::string& item) {
    return std::find(list.begin(), list.end(), Json(item)) != list.end();
}

}  // namespace

TreeChange addCategoryChange(const Json& row, const QString& key) {
    Json tree = treeOf(row);
    const std::string k = key.toStdString();
    if (tree.contains(k)) return std::nullopt;
    tree[k] = Json::array();
    Json order = orderOf(row);
    // The order may already name a category the tree lacks; the new category then takes that place
    // and is not listed twice.
    if (!holds(order, k)) order.push_back(k);
    return treeAndOrder(std::move(tree), std::move(order));
}

TreeChange addSubcategoryChange(const Json& row, const QString& category, const QString& key) {
    Json tree = treeOf(row);
    Json& subs = tree[category.toStdString()];
    // Indexing adds an unknown category as null, which becomes a list here. subs refers into tree,
    // so the push below changes what is returned.
    if (!subs.is_array()) subs = Json::array();
    if (holds(subs, key.toStdString())) return std::nullopt;
    subs.push_back(key.toStdString());
    return treeOnly(std::move(tree));
}

TreeChange removeCategoryChange(const Json& row, const QString& key) {
    Json tree = treeOf(row);
    const std::string k = key.toStdString();
    tree.erase(k);
    Json order = Json::array();
    // Drops every occurrence of the key, so a repeated entry does not survive the removal.
    for (const Json& entry : orderOf(row))
        if (entry != Json(k)) order.push_back(entry);
    return treeAndOrder(std::move(tree), std::move(order));
}

TreeChange removeSubcategoryChange(const Json& row, const QString& category, const QString& key) {
    Json tree = treeOf(row);
    Json& subs = tree[category.toStdString()];
    if (!subs.is_array()) subs = Json::array();
    const auto it = std::find(subs.begin(), subs.end(), Json(key.toStdString()));
    if (it != subs.end()) subs.erase(it);
    return treeOnly(std::move(tree));
}

TreeChange reorderCategoriesChange(const Json& row, const QStringList& keys) {
    const Json tree = treeOf(row);
    Json rebuilt = Json::object();
    Json order = Json::array();
    for (const QString& key : keys) {
        const std::string k = key.toStdString();
        // A key the tree lacks enters the order but not the tree, and inventoryStructureOf passes
        // over it when reading. With the tree A, B, C and the keys C, X, A, the order becomes C,
        // X, A, B and the tree holds C, A, B.
        if (!holds(order, k)) order.push_back(k);
        if (const auto it = tree.find(k); it != tree.end()) rebuilt[k] = *it;
    }
    for (const auto& [k, subs] : tree.items()) {
        if (rebuilt.contains(k)) continue;
        rebuilt[k] = subs;
        order.push_back(k);
    }
    return treeAndOrder(std::move(rebuilt), std::move(order));
}

TreeChange setSubcategoriesChange(const Json& row, const QString& category, const QStringList& keys) {
    Json tree = treeOf(row);
    const auto it = tree.find(category.toStdString());
    if (it == tree.end()) return std::nullopt;
    // The given list replaces the old one whole; repeats are kept, and an empty list leaves the
    // category with no subcategories.
    Json subs = Json::array();
    for (const QString& k : keys) subs.push_back(k.toStdString());
    *it = std::move(subs);
    return treeOnly(std::move(tree));
}

}  // namespace qw
