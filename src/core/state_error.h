#pragma once
// An operation called in a state that does not allow it ("Not authenticated").
#include "core/errors.h"

namespace qw {

class StateError : public AppException {
public:
    explicit StateError(QString message) : AppException(std::move(message)) {}
};

}  // namespace qw
