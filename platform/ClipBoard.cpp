// The in-process clipboard, published to other processes through the shared clipboard block.
#include "ClipBoard.h"

#include "SharedClipboard.h"

namespace quindle::clipboard {
namespace {

// Owns the block for the life of the process; made on first use, so its order among the globals does not
// matter.
struct Store {
    HGLOBAL block = nullptr;
    SharedClipboardPublisher shared;
    ~Store() { GlobalFree(block); }
};

Store& store() {
    static Store s;
    return s;
}

} // namespace

void empty() {
    setDib(nullptr);
}

void setDib(HGLOBAL block) {
    Store& s = store();
    if (s.block != block)
        GlobalFree(s.block);
    s.block = block;
    const uint8_t* bytes = block ? static_cast<const uint8_t*>(GlobalLock(block)) : nullptr;
    s.shared.Publish(bytes, bytes ? GlobalSize(block) : 0);
    if (bytes)
        GlobalUnlock(block);
}

HGLOBAL dib() {
    return store().block;
}

} // namespace quindle::clipboard
