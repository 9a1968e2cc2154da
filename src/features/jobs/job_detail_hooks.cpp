/*
 * One hook set for the process, replaced whole by the setter, lent by reference.
 */
#include "features/jobs/job_detail_hooks.h"

namespace qw {

namespace {

JobDetailHooks store;

}  // namespace

void setJobDetailHooks(JobDetailHooks hooks) { store = std::move(hooks); }

const JobDetailHooks& jobDetailHooks() { return store; }

}  // namespace qw
