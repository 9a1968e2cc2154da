#pragma once
// The pages the settings screen opens for its feedback button, its admin rows and the
// notifications' actions ("my-feedback", "admin-errors", "admin-feedback", "admin-suggestions").
namespace qw {

void registerFeedbackPages();

}  // namespace qw
