// The bytes of the default workbook template samples/尺寸模板.xlsx, compiled into
// the program so that a first export works without any resource file. Generated
// with the template by tools/make_template.py.
#pragma once

#include <cstddef>

namespace kestrona {

extern const unsigned char DEFAULT_TEMPLATE_XLSX[];
extern const std::size_t DEFAULT_TEMPLATE_XLSX_SIZE;

} // namespace kestrona
