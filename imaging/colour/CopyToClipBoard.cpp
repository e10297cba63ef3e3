// Copy of an image onto the in-process clipboard as a packed device-independent bitmap.
#include "QuindleColour.h"

#include "ClipBoard.h"
#include "MfcExceptions.h"
#include "Trace.h"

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
