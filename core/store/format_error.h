// SidecarFormatError: what the record readers (from_dict) throw when a stored object
// has members of the wrong shape or type. load_sidecar turns it into the damage hint;
// nothing else in the store throws it.
#pragma once

#include <stdexcept>

namespace kestrona {

class SidecarFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace kestrona
