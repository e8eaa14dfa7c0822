#include "MifareLayout.h"

#include "ToolError.h"

namespace fpcard::tool {

CardLayout LayoutForDumpSize(std::size_t size, const std::string& what) {
    if (size == 1024) return CardLayout{16};
    if (size == 4096) return CardLayout{40};
    Fail(what + " holds " + std::to_string(size) +
         " bytes; a MIFARE Classic dump holds 1024 bytes (1K card) or 4096 bytes (4K card)");
}

}  // namespace fpcard::tool
