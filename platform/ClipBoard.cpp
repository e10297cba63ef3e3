// The in-process clipboard.
#include "ClipBoard.h"

namespace quindle::clipboard {
namespace {

// Owns the block for the life of the process; made on first use, so its order among the globals does not
// matter.
struct Store {
    HGLOBAL block = nullptr;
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
}

HGLOBAL dib() {
    return store().block;
}

} // namespace quindle::clipboard
