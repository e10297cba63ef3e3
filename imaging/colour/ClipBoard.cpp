// The in-process clipboard and the exported copy of an image onto it.
#include "ClipBoard.h"

#include "MfcExceptions.h"
#include "QuindleColour.h"
#include "Trace.h"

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

void CopyImage2ClipBoard(CImage& img) {
    try {
        quindle::clipboard::empty();
        try {
            HGLOBAL block = img.CopyGlobalHandle();
            if (block)
                quindle::clipboard::setDib(block);
        } catch (CException* e) {
            e->Delete();
            Trace("%s\n", "Error while attempting to access clipboard");
        } catch (...) {
            Trace("%s\n", "Error while attempting to access clipboard");
        }
    } catch (...) {
    }
}
