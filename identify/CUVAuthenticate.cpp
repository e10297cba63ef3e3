// UV banks: the reference images of one region, arranged by a bank-editing host, written to and read
// from the region's bank file; and the bank paths per region.
#include "QuindleUV.h"

#include "QuindleBanks.h"

#include "EntryGuard.h"
#include "InitOrder.h"
#include "WinPath.h"

#include <utility>

namespace {

// Keeps one bank in memory at a time, as a list of image pointers that it owns. The editing
// methods change this list only; CreateBank writes it to the region's file and LoadBank replaces
// it, unless the region asked for is the one already held. m_loadedRegion ties the list to a
// region, and g_uvBankPaths ties a region to a file name. The exported bank functions work on the
// one g_UVAuthenticate, so a bank loaded by one call is still there for the next.
constexpr int kRegions = 16;

// Seven names for sixteen slots: entries 7 to 15 are null, so their paths start empty and
// usableRegion refuses those regions until fnQuindle_Set_UVBank_FullName gives them a path.
const wchar_t* const kDefaultUVBanks[kRegions] = {L"UsaUV.bin",    L"CanadaUV.bin",    L"AmericaUV.bin",
                                                  L"EuropeUV.bin", L"AustraliaUV.bin", L"AsiaUV.bin",
                                                  L"AfricaIUV.bin"};

struct UVBankPaths {
    CString path[kRegions];
    UVBankPaths() {
        for (int i = 0; i < kRegions; ++i)
            if (kDefaultUVBanks[i])
                path[i] = kDefaultUVBanks[i];
    }
};

UVBankPaths g_uvBankPaths QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 11);

// The range is tested before the path is indexed, so any int may be passed in.
bool usableRegion(int region) {
    return region >= 0 && region < kRegions && !g_uvBankPaths.path[region].IsEmpty();
}

// The path is looked up at each open, so a newly set name counts from the next read or write. Both
// callers pass a binary mode, which keeps the raw integers free of newline translation.
std::FILE* openBank(int region, const char* mode) {
    return std::fopen(MapPath(g_uvBankPaths.path[region]).c_str(), mode);
}

} // namespace

CUVAuthenticate g_UVAuthenticate QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 12);

CUVAuthenticate::CUVAuthenticate()
    : m_loadedRegion(-1), m_kind(kUVBankKind), m_version{1, 0, 0, 0}, m_status(0) {
    // ConvertVersion takes a non-const reference, so the text needs a named variable.
    CString text = L"1, 0, 0, 0";
    ConvertVersion(text, m_version);
}

CUVAuthenticate::~CUVAuthenticate() {
    DeleteAll();
}

int CUVAuthenticate::ConvertVersion(CString& text, UINT16 out[4]) {
    return ParseVersionText(text, out);
}

// Compares addresses, not contents: an equal copy of a listed image is not found.
int CUVAuthenticate::find(const CUVImage* image) const {
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i) == image)
            return int(i);
    return -1;
}

void CUVAuthenticate::DeleteAll() {
    for (INT_PTR i = 0; i < GetSize(); ++i)
        delete GetAt(i);
    // RemoveAll drops the pointers without freeing what they point to, so the deletes have to come
    // first.
    RemoveAll();
}

// The list keeps ownership of the returned image; callers must not delete it. At kUVMaxImages the
// result is null.
CUVImage* CUVAuthenticate::AddNew() {
    if (GetSize() >= kUVMaxImages)
        return nullptr;
    CUVImage* image = new CUVImage;
    image->m_region = m_loadedRegion;
    Add(image);
    return image;
}

CUVImage* CUVAuthenticate::InsertNewAt(int index) {
    // An index equal to GetSize() is accepted and appends.
    if (GetSize() >= kUVMaxImages || index < 0 || index > GetSize())
        return nullptr;
    CUVImage* image = new CUVImage;
    image->m_region = m_loadedRegion;
    InsertAt(index, image);
    return image;
}

// The copy goes to the end with the source's own region and state, not m_loadedRegion. The source
// stays the caller's and may itself be in the list.
CUVImage* CUVAuthenticate::Paste(CUVImage* source) {
    if (!source || GetSize() >= kUVMaxImages)
        return nullptr;
    CUVImage* image = new CUVImage(*source);
    Add(image);
    return image;
}

int CUVAuthenticate::DeleteItem(CUVImage* image) {
    // Looking the pointer up first means that one not in this list is never deleted.
    const int at = image ? find(image) : -1;
    if (at < 0)
        return 0;
    delete image;
    RemoveAt(at);
    return 1;
}

int CUVAuthenticate::MoveUp(CUVImage* image) {
    const int at = image && GetSize() >= 2 ? find(image) : -1;
    // Covers both an image not found (-1) and the first one (0), which has nothing above it.
    if (at < 1)
        return 0;
    // Only the pointers change places, so image addresses held by the host stay valid.
    std::swap(ElementAt(at), ElementAt(at - 1));
    return 1;
}

int CUVAuthenticate::MoveDn(CUVImage* image) {
    const int at = image && GetSize() >= 2 ? find(image) : -1;
    // The last image cannot move down: with 4 images, index 2 passes and index 3 is refused.
    if (at < 0 || at > GetSize() - 2)
        return 0;
    std::swap(ElementAt(at), ElementAt(at + 1));
    return 1;
}

int CUVAuthenticate::CreateNewUVBank(int region) {
    CUVImage* image = new CUVImage;
    // With the region marked as loaded, a later LoadBank of it keeps this list instead of reading
    // the file.
    m_loadedRegion = region;
    image->m_region = region;
    Add(image);
    return 1;
}

// Writes a 14-byte header (2 bytes kind, 8 version, 4 image count), then each image in list order,
// which is the layout LoadBank reads. Returns 0, or -1 with the reason in m_status.
int CUVAuthenticate::CreateBank(int region) {
    if (!usableRegion(region)) {
        m_status = kUVStatusName;
        return -1;
    }
    std::FILE* f = openBank(region, "wb");
    if (!f) {
        m_status = kUVStatusOpen;
        return -1;
    }
    const INT32 n = INT32(GetSize());
    bool ok = std::fwrite(&m_kind, 2, 1, f) == 1 && std::fwrite(m_version, 2, 4, f) == 4 &&
              std::fwrite(&n, 4, 1, f) == 1;
    for (INT_PTR i = 0; ok && i < GetSize(); ++i)
        ok = GetAt(i)->ToFile(f) == 1;
    // fclose stands first so that it runs even after a failed write; its result counts because
    // buffered data may only reach the disk here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        m_status = kUVStatusWrite;
        return -1;
    }
    return 0;
}

int CUVAuthenticate::LoadBank(int region) {
    if (region == m_loadedRegion)
        return 0;
    DeleteAll();
    // A failed load leaves the bank empty and no region loaded, so that the next load of the region
    // reads its file again.
    m_loadedRegion = -1;
    if (!usableRegion(region)) {
        m_status = kUVStatusName;
        return -1;
    }
    std::FILE* f = openBank(region, "rb");
    if (!f) {
        m_status = kUVStatusOpen;
        return -1;
    }
    m_loadedRegion = region; // the images read take the region
    INT32 n = 0;
    // Kind and version go into the members, so a later CreateBank writes back what was read.
    bool ok = std::fread(&m_kind, 2, 1, f) == 1 && std::fread(m_version, 2, 4, f) == 4 &&
              std::fread(&n, 4, 1, f) == 1;
    for (INT32 i = 0; ok && i < n; ++i) {
        // A count above kUVMaxImages fails the whole load instead of cutting the bank short.
        CUVImage* image = i < kUVMaxImages ? AddNew() : nullptr;
        ok = image && image->FromFile(f) == 1;
    }
    std::fclose(f);
    if (!ok) {
        DeleteAll();
        m_loadedRegion = -1;
        m_status = kUVStatusRead;
        return -1;
    }
    return 0;
}

// Frees a state number by moving it and those above it up by one, then saves. With index 3, states
// 2, 3 and 5 become 2, 4 and 6.
int CUVAuthenticate::BankUpdate(int region, int index) {
    if (LoadBank(region) != 0)
        return -1;
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i)->m_state >= index)
            ++GetAt(i)->m_state;
    return CreateBank(region);
}

int fnQuindle_Create_UVBank(int region) {
    return QUINDLE_GUARDED_ENTRY("Create_UVBank", -1, [&] { return g_UVAuthenticate.CreateBank(region); });
}

int fnQuindle_Load_UVBank(int region) {
    return QUINDLE_GUARDED_ENTRY("Load_UVBank", -1, [&] { return g_UVAuthenticate.LoadBank(region); });
}

int fnQuindle_Update_UVBank(int region, int index) {
    return QUINDLE_GUARDED_ENTRY("Update_UVBank", -1,
                                 [&] { return g_UVAuthenticate.BankUpdate(region, index); });
}

void fnQuindle_Set_UVBank_FullName(int region, CString& path) {
    QUINDLE_GUARDED_ENTRY_VOID("Set_UVBank_FullName", [&] {
        if (region >= 0 && region < kRegions)
            g_uvBankPaths.path[region] = path;
    });
}

// For a region out of range the caller's string is left as it was.
void fnQuindle_Get_UVBank_FullName(int region, CString& path) {
    QUINDLE_GUARDED_ENTRY_VOID("Get_UVBank_FullName", [&] {
        if (region >= 0 && region < kRegions)
            path = g_uvBankPaths.path[region];
    });
}
