#pragma once
// A critical or fatal message of Qt, handed to the error reporter as if it
// had been thrown: the toolkit's own kind of error.
#include "core/errors.h"

namespace qw {

class QtMessageError : public AppException {
public:
    explicit QtMessageError(QString message) : AppException(std::move(message)) {}
};

}  // namespace qw
