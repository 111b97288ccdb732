// PdfError: the one exception type the MuPDF layer throws. It carries MuPDF's own
// message, so callers can show it as it is ("打开失败" boxes, CLI exit 1).
#pragma once

#include <stdexcept>
#include <string>

namespace kestrona::pdf {

class PdfError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace kestrona::pdf
