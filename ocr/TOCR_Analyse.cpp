// The typeless in-process TOCR driver.
#include "ocr/TOCR_Analyse.h"

#include "ocr/TOCR_Library.h"

#include "InitOrder.h"

// Runs the shared TocrDriver on an in-process library and adds a single retry to its glyph read.
CString g_tocrFolder QUINDLE_INIT_ORDER(QUINDLE_ORDER_OCR + 24);

namespace {

TocrDriverRules typelessRules() {
    TocrDriverRules r;
    r.reinitialiseAfterFailedTextWait = true;
    return r;
}

} // namespace

TOCR_Analyse::TOCR_Analyse(const CString& folder)
    : TocrDriver(std::make_unique<TocrLibrary>(), g_tocrFolder, folder, typelessRules()) {}

int TOCR_Analyse::GlyphRead(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records,
                            CImage& image, bool fromImage, int capacity) {
    const int first = TocrDriver::GlyphRead(file, allowed, text, records, image, fromImage, capacity);
    // Zero records is a valid answer and is not retried.
    if (first >= 0)
        return first;
    // The engine is shut down while its library is still loaded, and initialised only after the
    // new load.
    shutdownAll();
    Engine().Unload();
    load();
    initialise();
    // Calling the base read keeps a second failure from starting another restart.
    return TocrDriver::GlyphRead(file, allowed, text, records, image, fromImage, capacity);
}
