// Generated pages whose lettering Ghostscript turned into outlines, as CAD exports
// "text as geometry" do: the image route's fixtures.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/ghostscript.h"
#include "tools/fixture/pdf_builder.h"
#include "tools/fixture/temp_folder.h"

namespace kestrona::test_support {

// One A4 landscape page drawn by `draw`, its lettering made outlines.
inline std::filesystem::path outlined_page(const fixture::TempFolder& dir, const std::string& name,
                                           const std::function<void(fixture::PageBuilder&)>& draw) {
    fixture::PdfBuilder pdf;
    draw(pdf.add_page(fixture::PageSetup::a4_landscape()));
    const auto with_text = dir / (name + "-text.pdf");
    pdf.save(with_text);
    const auto out = dir / (name + ".pdf");
    EXPECT_TRUE(outline(with_text, out));
    return out;
}

} // namespace kestrona::test_support
