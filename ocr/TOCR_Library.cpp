// The in-process TOCR engine: LoadLibraryW of the engine library and calls through its entry points.
#include "ocr/TOCR_Library.h"

#include "Trace.h"

namespace {

// Forwards each engine call to a function pointer looked up in the loaded DLL. Load fills the
// pointer table and Unload clears it together with the module handle, so a non-null handle means
// the entries listed here were resolved. Until Load succeeds, each engine call answers -1.
constexpr int kCalled[kTocrCalledEntries] = {kTOCRSetErrorMode, kTOCRInitialise, kTOCRShutdown,
                                             kTOCRDoJob,        kTOCRWaitForJob, kTOCRGetJobResults};

} // namespace

TocrLibrary::~TocrLibrary() {
    Unload();
}

bool TocrLibrary::Load(const CString& path) {
    // Releasing first lets Load be repeated without leaking a module reference; a failed Load
    // therefore leaves nothing loaded, not the earlier library.
    Unload();
    m_module = LoadLibraryW(path.GetString());
    if (!m_module)
        return false;
    // The further entries are resolved as well; the drivers never call them.
    const char* missing = nullptr;
    if (!ResolveEntryPoints(m_module, kTocrEntryNames, kTocrEntryCount, m_entries, kCalled,
                            kTocrCalledEntries, &missing)) {
        Trace("TOCR library lacks %s - not used\n", missing);
        Unload();
        return false;
    }
    return true;
}

void TocrLibrary::Unload() {
    if (m_module)
        FreeLibrary(m_module);
    m_module = nullptr;
    // The addresses point into the freed module and must not outlive it. Unload may run
    // repeatedly, as the handle is null after the first time.
    for (FARPROC& e : m_entries)
        e = nullptr;
}

int TocrLibrary::SetErrorMode(int32_t jobNo, int32_t mode) {
    return m_module ? entry<TOCRSetErrorModeFn>(kTOCRSetErrorMode)(jobNo, mode) : -1;
}

int TocrLibrary::Initialise(int32_t* jobNo, const uint8_t* startupData) {
    return m_module ? entry<TOCRInitialiseFn>(kTOCRInitialise)(jobNo, startupData) : -1;
}

int TocrLibrary::Shutdown(int32_t jobNo) {
    return m_module ? entry<TOCRShutdownFn>(kTOCRShutdown)(jobNo) : -1;
}

int TocrLibrary::DoJob(int32_t jobNo, TOCRJOBINFO* jobInfo) {
    return m_module ? entry<TOCRDoJobFn>(kTOCRDoJob)(jobNo, jobInfo) : -1;
}

int TocrLibrary::WaitForJob(int32_t jobNo, int32_t* jobStatus) {
    return m_module ? entry<TOCRWaitForJobFn>(kTOCRWaitForJob)(jobNo, jobStatus) : -1;
}

// The capacity cannot be passed on, since the entry point has no such parameter. The caller has to
// ask for the size with null results first and supply at least that many bytes.
int TocrLibrary::GetJobResults(int32_t jobNo, int32_t* resultsBytes, void* results, int /*capacity*/) {
    return m_module ? entry<TOCRGetJobResultsFn>(kTOCRGetJobResults)(jobNo, resultsBytes, results) : -1;
}
