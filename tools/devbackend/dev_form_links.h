#pragma once
// The customer form links side of the stand-in: the daily quota of new links per user and
// UTC day (kept in form_link_quota, which users may only read), the claim that lets one
// device process a submission, and what the public web form writes when a customer sends it.
#include "dev_rest.h"

#include <QString>

namespace qw::dev {

class DevBackend;

inline constexpr int kFormLinkDailyLimit = 50;

// The rules of the form_links table: codes are unique, and new links count against the
// daily limit ("form_link_daily_limit").
void configureFormLinksTable(DevBackend& backend, TableSpec& spec);

// Registers form_link_quota and the procedure claim_form_submission (p_id): true for the first call of the submission's
// owner, false afterwards and for anything else.
void registerFormLinkProcedures(DevBackend& backend);

// What the web form does with the link of this code: stores a submission of the link's owner
// (client data, vehicles, properties; submitted now) and marks the link used. Gives the new
// submission id; throws std::runtime_error for an unknown or expired code.
QString submitFormAsCustomer(DevBackend& backend, const QString& code, const Json& clientData,
                             const Json& vehicles = Json::array(), const Json& properties = Json::array());

}  // namespace qw::dev
