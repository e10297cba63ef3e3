// The OCR-server TOCR driver and its registration for engine type 1.
#include "ocr/TOCR_Analyse_64.h"

#include "InitOrder.h"
#include "WinPath.h"

// Connects the shared TocrDriver to an engine reached through a CTOCRx64 proxy. The two
// constructors differ only in the channel that proxy uses, and the engine adapter remembers
// whether the last load succeeded.
CString g_tocr64Folder QUINDLE_INIT_ORDER(QUINDLE_ORDER_OCR + 22);

namespace {

TocrDriverRules serverRules() {
    TocrDriverRules r;
    r.anyNonZeroInitFails = true;
    r.reinitialiseAfterFailedTextWait = true;
    return r;
}

std::unique_ptr<OcrDriver> makeTocr64(const CString& folder, void*) {
    return std::make_unique<TOCR_Analyse_64>(folder);
}

} // namespace

QUINDLE_OCR_DRIVER(kOcrTocrServer, makeTocr64);

bool TocrServerEngine::Load(const CString& path) {
    m_loaded = m_proxy->LoadEngine(CString(MapPath(path.GetString()).c_str()));
    return m_loaded;
}

void TocrServerEngine::Unload() {
    // Without a successful load no unload request goes to the proxy, so a repeated call does
    // nothing there.
    if (m_loaded)
        m_proxy->UnloadEngine();
    m_loaded = false;
}

TOCR_Analyse_64::TOCR_Analyse_64(const CString& folder)
    : TocrDriver(std::make_unique<TocrServerEngine>(std::make_unique<CTOCRx64>()), g_tocr64Folder, folder,
                 serverRules()) {}

TOCR_Analyse_64::TOCR_Analyse_64(const CString& folder, OcrServerChannel& channel)
    : TocrDriver(std::make_unique<TocrServerEngine>(std::make_unique<CTOCRx64>(channel)), g_tocr64Folder,
                 folder, serverRules()) {}

CTOCRx64& TOCR_Analyse_64::Proxy() {
    // The cast holds because both constructors give the base a TocrServerEngine.
    return static_cast<TocrServerEngine&>(Engine()).Proxy();
}
