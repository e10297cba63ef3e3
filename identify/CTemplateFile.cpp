// Template files: reading and writing whole files, their version, and the three-slot cache of the lists
// of one region and device.
#include "QuindleTemplates.h"

#include "identify/TemplateFileFormat.h"
#include "identify/TemplateReader.h"

#include "CSimpleFile.h"
#include "CrtRand.h"
#include "EntryGuard.h"
#include "FileReplace.h"
#include "InitOrder.h"
#include "Trace.h"
#include "WinPath.h"

#include <vector>

// The template reader is the third of the identification objects (after the template matcher and the
// banks).
CTemplateFile g_TemplateFile QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 3);

namespace {

struct ListHolder {
    STATES_LIST_ITEM** list;
    int* count;
    int* readyFlag;
};

// Plain data, ready before any constructor runs and still there while the reader's destructor runs at
// unload. The library has some twenty holders.
constexpr int kMaxHolders = 32;
ListHolder g_holders[kMaxHolders];
int g_nHolders = 0;

void releaseHolders(const STATES_LIST_ITEM* released) {
    if (!released)
        return;
    for (int i = 0; i < g_nHolders; ++i) {
        const ListHolder& h = g_holders[i];
        if (*h.list != released)
            continue;
        *h.list = nullptr;
        if (h.count)
            *h.count = 0;
        if (h.readyFlag)
            *h.readyFlag = 0;
    }
}

// The whole file, or false when it cannot be opened or read.
bool readWholeFile(const CString& path, std::vector<uint8_t>& bytes) {
    CSimpleFile file(path, "rb");
    if (!file.IsOpen())
        return false;
    const long long length = file.GetLength();
    if (length < 0)
        return false;
    bytes.resize(static_cast<size_t>(length));
    return file.Read(bytes.data(), bytes.size()) == bytes.size();
}

} // namespace

void RegisterTemplateListHolder(STATES_LIST_ITEM** list, int* count, int* readyFlag) {
    if (!list)
        return;
    for (int i = 0; i < g_nHolders; ++i)
        if (g_holders[i].list == list)
            return;
    if (g_nHolders < kMaxHolders)
        g_holders[g_nHolders++] = {list, count, readyFlag};
}

CTemplateFile::~CTemplateFile() {
    Cleanup();
}

int CTemplateFile::ReadTemplateFile(CString path, CString& version, STATES_LIST_ITEM** list, int& count) {
    return QUINDLE_GUARDED_ENTRY("ReadTemplateFile", 0, [&] {
        if (path.IsEmpty() || !list)
            return 0;
        std::vector<uint8_t> bytes;
        if (!readWholeFile(path, bytes))
            return 0;
        return quindle::templates::ParseTemplateFile(bytes.data(), bytes.size(), path, version, list, count);
    });
}

int CTemplateFile::ReadTemplateFileEx(int key1, int key2, int slot, CString path, STATES_LIST_ITEM** list,
                                      int& count) {
    return QUINDLE_GUARDED_ENTRY("ReadTemplateFileEx", 0, [&] {
        if (slot < 0 || slot > 2)
            return 0;
        const bool sameKeys = key1 == m_nKey1 && key2 == m_nKey2;
        if (sameKeys && m_pStates[slot]) {
            // The caller gets the cached list again even where it had dropped it (a Europe load that
            // failed in a later slot clears the lists it was given).
            if (list)
                *list = m_pStates[slot];
            count = static_cast<int>(m_nStates[slot]);
            return 1;
        }
        if (!sameKeys)
            Cleanup();
        CString version;
        STATES_LIST_ITEM* read = nullptr;
        int n = 0;
        if (!ReadTemplateFile(path, version, &read, n))
            return 0;
        m_pStates[slot] = read;
        m_nStates[slot] = static_cast<UINT32>(n);
        m_bLoaded = 1;
        m_nKey1 = key1;
        m_nKey2 = key2;
        // The slots of one key pair describe the same states.
        for (int s = 0; s < 2; ++s) {
            if (m_nStates[s] != 0 && m_nStates[s + 1] != 0 && m_nStates[s] != m_nStates[s + 1]) {
                Cleanup();
                return 0;
            }
        }
        // Handed out only now: a list the consistency check released must not reach the caller.
        if (list)
            *list = read;
        count = n;
        Trace(L"Loadind template file: %s\n", path.GetString());
        return 1;
    });
}

int CTemplateFile::WriteTemplateFile(CString path, CString& version, STATES_LIST_ITEM* list, int count,
                                     int compact) {
    return QUINDLE_GUARDED_ENTRY("WriteTemplateFile", 0, [&] {
        CrtSrandTime();
        UINT16 numbers[4];
        if (!quindle::templates::ConvertVersion(version, numbers))
            return 0;
        // The Tulk72 scanners read no template file of a later version than 3.99.
        if (path.Find(L"Tulk72_UsaIDs.dat") >= 0 && (numbers[0] > 3 || numbers[1] > 99))
            return 0;
        if (path.IsEmpty() || !quindle::templates::ListWithinLimits(list, count))
            return 0;
        const std::vector<uint8_t> bytes =
            quindle::templates::SerializeTemplateFile(numbers, list, count, compact != 0);
        // Through a temporary file beside it: a failed write leaves the file that was there.
        return quindle::ReplaceFile(MapPath(path.GetString()), bytes.data(), bytes.size()) ? 1 : 0;
    });
}

int CTemplateFile::WriteVersion(CString path, CString& version) {
    return QUINDLE_GUARDED_ENTRY("WriteVersion", 0, [&] {
        CString old;
        STATES_LIST_ITEM* list = nullptr;
        int count = 0;
        if (!ReadTemplateFile(path, old, &list, count))
            return 0;
        const int result = WriteTemplateFile(path, version, list, count, 0);
        CTemplateMem().FreeStateList(list, count);
        delete[] list;
        return result;
    });
}

int CTemplateFile::ReadVersion(CString path, CString& version) {
    return QUINDLE_GUARDED_ENTRY("ReadVersion", 0, [&] {
        UINT16 numbers[4];
        if (!fnQuindle_GetDatFileVersion(const_cast<wchar_t*>(path.GetString()), numbers))
            return 0;
        version = quindle::templates::FormatVersion(numbers);
        return 1;
    });
}

void CTemplateFile::Cleanup() {
    if (!m_bLoaded)
        return;
    CTemplateMem mem;
    for (int s = 0; s < 3; ++s) {
        releaseHolders(m_pStates[s]);
        mem.FreeStateList(m_pStates[s], static_cast<int>(m_nStates[s]));
        delete[] m_pStates[s];
        m_pStates[s] = nullptr;
        m_nStates[s] = 0;
    }
    m_bLoaded = 0;
    m_nKey1 = -1;
    m_nKey2 = -1;
}

bool fnQuindle_GetDatFileVersion(wchar_t* path, unsigned short* version) {
    return QUINDLE_GUARDED_ENTRY("GetDatFileVersion", false, [&] {
        if (!path || !*path || !version)
            return false;
        CSimpleFile file(path, "rb");
        uint8_t header[12];
        if (!file.IsOpen() || file.Read(header, sizeof(header)) != sizeof(header))
            return false;
        const uint32_t kind = header[0] | (header[1] << 8) | (header[2] << 16) | (uint32_t(header[3]) << 24);
        if (kind != quindle::templates::kFileKind)
            return false;
        for (int i = 0; i < 4; ++i)
            version[i] = static_cast<unsigned short>(header[4 + 2 * i] | (header[5 + 2 * i] << 8));
        return true;
    });
}
