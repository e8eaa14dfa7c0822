// Property buffers and work areas come from the local heap.

#include "platform/win32/Win32Driver.h"
#include "platform/win32/Win32Types.h"

namespace fpcard::platform {

void* Win32Driver::Alloc(std::size_t size, bool zeroFill) {
    // A zero-sized request still gets a block of its own, as from the C heap.
    return LocalAlloc(zeroFill ? LPTR : LMEM_FIXED, size == 0 ? 1 : size);
}

void Win32Driver::Free(void* block) {
    if (block != nullptr) LocalFree(block);
}

}  // namespace fpcard::platform
