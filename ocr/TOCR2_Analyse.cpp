// The in-process TOCR driver and its registration for engine type 2.
#include "ocr/TOCR2_Analyse.h"

#include "ocr/TOCR_Library.h"

#include "InitOrder.h"

// Supplies the shared TocrDriver with an engine library of its own, the folder global and the one
// rule set here, and registers a factory so that the driver can be made by type.
CString g_tocr2Folder QUINDLE_INIT_ORDER(QUINDLE_ORDER_OCR + 23);

namespace {

TocrDriverRules tocr2Rules() {
    TocrDriverRules r;
    r.wideGlyphText = true;
    return r;
}

std::unique_ptr<OcrDriver> makeTocr2(const CString& folder, void*) {
    return std::make_unique<TOCR2_Analyse>(folder);
}

} // namespace

QUINDLE_OCR_DRIVER(kOcrTocr, makeTocr2);

TOCR2_Analyse::TOCR2_Analyse(const CString& folder)
    : TocrDriver(std::make_unique<TocrLibrary>(), g_tocr2Folder, folder, tocr2Rules()) {}
