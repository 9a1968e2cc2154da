#pragma once
// The four tabs of a key record's detail page: programming, cutting, lock
// decoding and key repair. Every section shows, whatever the record holds.
// The bodies do not scroll themselves: the page decides what scrolls.
#include "features/vehicle_keys/vehicle_key_record.h"

#include <QWidget>

namespace qw {

QWidget* makeKeyProgrammingTab(const VehicleKeyRecord& record, QWidget* parent = nullptr);
QWidget* makeKeyCuttingTab(const VehicleKeyRecord& record, QWidget* parent = nullptr);
QWidget* makeKeyDecodingTab(const VehicleKeyRecord& record, QWidget* parent = nullptr);
QWidget* makeKeyRepairTab(const VehicleKeyRecord& record, QWidget* parent = nullptr);

}  // namespace qw
