#pragma once
// The record's name on the deleted notice and in a form's question, per kind:
// blank parts are left out of the joined ones. A vault entry's is with the entry (vault_entry.h).
#include "core/job.h"
#include "features/records/client.h"
#include "features/records/expense.h"
#include "features/records/inbound_order.h"
#include "features/records/inventory_item.h"
#include "features/records/invoice.h"
#include "features/records/property.h"
#include "features/records/todo.h"
#include "features/records/vehicle.h"

namespace qw {

QString recordTitle(const InventoryItem& item);
// The stored title's label; "common.unknown" when it is empty.
QString recordTitle(const Job& job);
QString recordTitle(const Client& client);
// Number and client name, joined by " · ".
QString recordTitle(const Invoice& invoice);
// Make, model and year, joined by one space.
QString recordTitle(const Vehicle& vehicle);
// The task, translated when it is a template key.
QString recordTitle(const Todo& todo);
// Order number and supplier name, joined by " · ".
QString recordTitle(const InboundOrder& order);
QString recordTitle(const Property& property);
// The title; the description when the title is blank.
QString recordTitle(const Expense& expense);

}  // namespace qw
