#pragma once
// The one error type for bad scene data and stored files: the message says what and where.

#include <stdexcept>
#include <string>

namespace cr {

class SceneDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace cr
