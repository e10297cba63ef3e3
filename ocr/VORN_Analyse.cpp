// The VORN library driver and the binding of its imports.
#include "ocr/VORN_Analyse.h"

#include "ocr/VornApi.h"

#include "CImage.h"
#include "DynamicLibrary.h"
#include "InitOrder.h"
#include "Trace.h"
#include "WinPath.h"

#include <memory>

// Reads field images through function pointers bound from the VORN DLL. One binding is shared by
// all drivers and fetched anew for each read, so BindVornLibrary can replace it while drivers
// exist. File reads import their images and then join the image reads in the second Analyse, which
// sets the allowed characters, processes the image and collects the results.
CString g_vornFolder QUINDLE_INIT_ORDER(QUINDLE_ORDER_OCR + 21);

namespace {

struct VornImports {
    HMODULE module = nullptr;
    // Remembers an attempt even when it failed, so a missing DLL is not searched for again on
    // every read; only a direct call of BindVornLibrary tries anew.
    bool tried = false;
    VornSetBinFolderFn setBinFolder = nullptr;
    VornDisableAllCharsFn disableAllChars = nullptr;
    VornSetEnCharactersFn setEnCharacters = nullptr;
    VornProcessImageFn processImage = nullptr;
    VornGetOcrResultsFn getOcrResults = nullptr;

    bool bound() const { return module != nullptr; }
};

// A local static is constructed on first use, so the binding also works when called during the
// start-up of other globals.
VornImports& imports() {
    static VornImports s;
    return s;
}

const VornImports& boundImports() {
    VornImports& v = imports();
    if (!v.tried)
        BindVornLibrary(CString());
    return v;
}

std::unique_ptr<OcrDriver> makeVorn(const CString& folder, void*) {
    return std::make_unique<VORN_Analyse>(folder);
}

} // namespace

QUINDLE_OCR_DRIVER(kOcrVorn, makeVorn);

bool BindVornLibrary(const CString& folder) {
    VornImports& v = imports();
    // The old module goes first and the whole structure is reset, so no pointer into it remains if
    // the new load fails.
    if (v.module)
        FreeLibrary(v.module);
    v = VornImports();
    v.tried = true;
    const CString path = (folder.IsEmpty() ? GetModuleFolder() : folder + L"/") + L"VORNOcr64.dll";
    // With this flag Windows looks for the DLL's own dependencies in the DLL's folder instead of
    // the program's.
    HMODULE m = LoadLibraryExW(path.GetString(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m)
        return false;
    v.setBinFolder = GetProcAddressAs<VornSetBinFolderFn>(m, kVornSetBinFolder);
    v.disableAllChars = GetProcAddressAs<VornDisableAllCharsFn>(m, kVornDisableAllChars);
    v.setEnCharacters = GetProcAddressAs<VornSetEnCharactersFn>(m, kVornSetEnCharacters);
    v.processImage = GetProcAddressAs<VornProcessImageFn>(m, kVornProcessImage);
    v.getOcrResults = GetProcAddressAs<VornGetOcrResultsFn>(m, kVornGetOcrResults);
    if (!v.setBinFolder || !v.disableAllChars || !v.setEnCharacters || !v.processImage || !v.getOcrResults) {
        FreeLibrary(m);
        v = VornImports();
        v.tried = true;
        return false;
    }
    // Set only after all five operations were found, which is what lets bound() stand for the
    // complete set.
    v.module = m;
    return true;
}

VORN_Analyse::VORN_Analyse(const CString& folder) {
    // Stored even when the binding fails. The folder only tells the engine where its databases
    // are; the DLL bound on first use comes from the library's own folder.
    g_vornFolder = folder;
    const VornImports& v = boundImports();
    if (!v.bound())
        return;
    // The engine opens its databases itself: it gets the folder as the file system takes it.
    v.setBinFolder(CString(MapPath(g_vornFolder.GetString()).c_str()));
    m_ok = true;
}

void VORN_Analyse::SetLanguages(int first, int /*second*/) {
    SetLanguage(first);
}

int VORN_Analyse::ReadFile(const OcrRead& r) {
    CString scratch;
    return Analyse(r.file, r.allowed, r.text ? *r.text : scratch, r.records, r.capacity, r.secondFile);
}

// A request without an image answers 0 characters, not an error code, and leaves its text
// untouched.
int VORN_Analyse::ReadImage(const OcrRead& r) {
    if (!r.image)
        return 0;
    CString scratch;
    return Analyse(*r.image, r.allowed, r.text ? *r.text : scratch, r.records, r.capacity, r.secondImage);
}

int VORN_Analyse::Analyse(const wchar_t* file, const wchar_t* allowed, CString& text, OCR_RES* records,
                          int capacity, const wchar_t* secondFile) {
    CImage image;
    image.ImportFile(file ? file : L"");
    // Null and an empty name both mean no second image, which the other overload takes as a null
    // pointer.
    if (!secondFile || !*secondFile)
        return Analyse(image, allowed, text, records, capacity, nullptr);
    CImage second;
    second.ImportFile(secondFile);
    return Analyse(image, allowed, text, records, capacity, &second);
}

int VORN_Analyse::Analyse(CImage& image, const wchar_t* allowed, CString& text, OCR_RES* records,
                          int capacity, CImage* second) {
    Trace(">>>>>>>>VORN_Analyse::Analyse  m_VORN_ok=%1d  m_OCR_lib=%x", m_ok ? 1 : 0, 0u);
    const VornImports& v = boundImports();
    // A binding released since the driver was made leaves it without its engine.
    if (!m_ok || !v.bound())
        return kNotSetUp;
    if (!allowed)
        allowed = L"";
    Trace(L">>>>>>>>VORN_Analyse::Analyse: enChars:%s\n", allowed);
    // The engine keeps its character set between calls, so without this step characters allowed
    // for an earlier field would stay enabled.
    v.disableAllChars();
    v.setEnCharacters(allowed, 0);
    text.Empty();
    v.processImage(&image, second, 0, 0);
    const int n = v.getOcrResults(records, text, capacity);
    Trace(L">>>>>>>>VORN_Analyse::Analyse: nChars:%3d - resStr:%s\n", n, text.GetString());
    return n;
}
