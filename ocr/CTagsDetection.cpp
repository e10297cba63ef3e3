// The tags bank: its global object, the file's writer and loader, and the builder from the sheet of
// marks.
#include "ocr/CTagsDetection.h"

#include "CContours.h"
#include "QuindleSimpleOcr.h"
#include "contours/ContourPaint.h"
#include "identify/DbVersion.h"
#include "imaging/edges/Canny.h"
#include "ocr/LeBytes.h"
#include "ocr/OcrDbFile.h"

#include "CImage.h"
#include "EntryGuard.h"
#include "InitOrder.h"
#include "MessageBox.h"
#include "TextCodec.h"
#include "Trace.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <unistd.h>

using namespace quindle::ocrdb;

// Builds, saves and loads a bank of reference marks. CreateBank takes the contours of the sheet
// image, groups each outermost mark with the contours inside it, adds a record per group and saves
// them through SerializeBank. LoadBank reads a file and lets ParseBank check it into temporary
// records, which replace the held ones only when the whole parse succeeds. SerializeBank and
// ParseBank must keep the same field order and sizes, since the format has no field tags.
CTagsDetection g_tagsDetection QUINDLE_INIT_ORDER(QUINDLE_ORDER_OCR + 31);
CString g_tagsBankPath QUINDLE_INIT_ORDER(QUINDLE_ORDER_OCR + 31)(L"\\MyBin\\TagsDB.bin");

namespace {

constexpr const wchar_t* kCaption = L"Create Tags Bank";
constexpr const wchar_t* kSheetPath = L"\\Fonts\\LatinTags.bmp";
constexpr const wchar_t* kBankPath = L"\\MyBin\\TagsDB.bin";
constexpr const wchar_t* kNames = L"ABCDEFGHIJKLMNOPQRSTUV";
constexpr UINT32 kMarkFlag = 0x20;

// All six units are read even after the name has ended, so the cursor moves 12 bytes each time and
// the next field lines up. "ABCDEF" comes back as "ABCDE".
void readName(ByteCursor& in, wchar_t name[6]) {
    // At most five characters: what follows the fifth or the first terminator is dropped.
    bool ended = false;
    for (int i = 0; i < 6; ++i) {
        const wchar_t c = static_cast<wchar_t>(in.u16());
        ended = ended || c == 0 || i == 5;
        name[i] = ended ? 0 : c;
    }
}

void showError(const wchar_t* format, const wchar_t* path) {
    CString text;
    text.Format(format, path ? path : L"");
    MessageBoxW(nullptr, text, kCaption, MB_ICONERROR);
}

// Edges may touch, so two equal boxes are each inside the other.
bool insideBox(const SPOT_INFO& a, const SPOT_INFO& b) {
    return a.Left >= b.Left && a.Right <= b.Right && a.Top >= b.Top && a.Bottom <= b.Bottom;
}

// Sharing just an edge does not count: a box ending at 20 and one starting at 20 do not overlap,
// and a box of no width overlaps nothing.
bool overlapStrictly(const SPOT_INFO& a, const SPOT_INFO& b) {
    return std::min(a.Right, b.Right) > std::max(a.Left, b.Left) &&
           std::min(a.Bottom, b.Bottom) > std::max(a.Top, b.Top);
}

} // namespace

CTagsDetection::CTagsDetection() {
    char dir[4 * kDirChars];
    // UTF-8 needs up to four bytes per character, hence the size of the buffer. If the call fails,
    // m_appDir stays empty.
    if (getcwd(dir, sizeof(dir))) {
        const std::wstring wide = Utf8ToWide(dir);
        // Copies at most 249 characters; the last element keeps the zero it was initialised with,
        // so a cut path is still terminated.
        std::wcsncpy(m_appDir, wide.c_str(), kDirChars - 1);
    }
    Trace(L"\n\nApplication Directory = %s\n", m_appDir);
}

CTagsDetection::~CTagsDetection() = default;

void CTagsDetection::FreeRecords() {
    m_records.clear();
}

int CTagsDetection::ParseBank(const uint8_t* data, size_t size, std::vector<TAGS_RECORD>& records,
                              UINT16 version[4]) {
    ByteCursor in(data, size);
    if (in.u16() != kMagic || !in.ok())
        return kDbBadMagic;
    UINT16 v[4];
    for (UINT16& x : v)
        x = in.u16();
    // The count is checked before it sizes the vector, so a damaged file cannot ask for a huge
    // allocation.
    const uint32_t count = in.u32();
    if (!in.ok() || count > kMaxRecords)
        return kDbWrongLayout;
    std::vector<TAGS_RECORD> read(count);
    for (TAGS_RECORD& r : read) {
        readName(in, r.name);
        // These four bytes and the eight after the spot count are written as zeros by
        // SerializeBank. With them the record header is 12 + 4 + 20 + 4 + 8 = 48 bytes.
        in.skip(4);
        r.number = in.i32();
        r.left = in.i32(), r.right = in.i32(), r.top = in.i32(), r.bottom = in.i32();
        const int32_t nSpots = in.i32();
        in.skip(8);
        // The order matters: a negative count is refused before it is converted to size_t, and the
        // bytes needed are checked before the spots are allocated. Ten spots need 3120 bytes.
        if (!in.ok() || nSpots < 0 || nSpots > kMaxSpots || !in.need(size_t(nSpots) * kSpotBytes))
            return kDbWrongLayout;
        r.spots.resize(static_cast<size_t>(nSpots));
        for (TAGS_SPOT& s : r.spots) {
            s.left = in.i32(), s.right = in.i32(), s.top = in.i32(), s.bottom = in.i32();
            s.cx = in.f32(), s.cy = in.f32();
            in.skip(8);
            s.area = in.u32();
            s.length = in.u32();
            s.nHorz = in.u32(), s.nVert = in.u32(), s.nDiagDown = in.u32(), s.nDiagUp = in.u32();
            in.bytes(s.descriptor, sizeof(s.descriptor));
        }
        if (!in.ok())
            return kDbWrongLayout;
    }
    // The caller's records and version are touched only from here on, so each earlier return
    // leaves them as they were.
    records.swap(read);
    std::memcpy(version, v, sizeof(v));
    return kDbOk;
}

int CTagsDetection::LoadBank(const wchar_t* path, int id) {
    // m_loadedId changes only on success, so a failed load is tried again on the next call with
    // the same id. It starts at -1, and that value as id returns here until a bank has been
    // loaded.
    if (id == m_loadedId)
        return 0;
    // Zero-filled, which terminates the path that is copied below without its terminator.
    wchar_t tried[kPathChars] = {};
    const size_t length = path ? std::wcslen(path) : 0;
    // 259 characters are the longest path that leaves room for the terminator. A null path counts
    // as empty and goes on to the application directory.
    if (length >= static_cast<size_t>(kPathChars)) {
        Trace(L"Can not load TagsDB file - %s\n", path);
        return -1;
    }
    std::vector<uint8_t> bytes;
    bool opened = false;
    if (length > 0) {
        std::wmemcpy(tried, path, length);
        // The largest bank is 14 + 100 * (48 + 10 * 312) = 316814 bytes, and the read is limited
        // to one byte more.
        opened = ReadFilePrefix(tried, kMaxFileBytes + 1, bytes);
    }
    // Reached when no path was given or the file could not be opened. A file that opens but fails
    // the parse does not lead here.
    if (!opened) {
        std::swprintf(tried, kPathChars, L"%ls\\TagsDB.bin", m_appDir);
        opened = ReadFilePrefix(tried, kMaxFileBytes + 1, bytes);
    }
    if (!opened) {
        Trace(L"Can not load TagsDB file - %s\n", tried);
        return -1;
    }
    Trace(L"Loading TagsDB File: %s\n\n", tried);
    std::vector<TAGS_RECORD> records;
    UINT16 version[4];
    const int result = ParseBank(bytes.data(), bytes.size(), records, version);
    if (result == kDbBadMagic) {
        Trace(L"The requested file is not an Tags database file\n");
        return result;
    }
    if (result != kDbOk) {
        Trace(L"The requested file is not a complete Tags database file\n");
        return result;
    }
    // Version, records and id change together, after the last point of failure.
    std::memcpy(m_version, version, sizeof(version));
    m_records.swap(records);
    m_loadedId = id;
    return 0;
}

std::vector<uint8_t> CTagsDetection::SerializeBank() const {
    std::vector<uint8_t> out;
    PutU16(out, m_magic);
    for (UINT16 v : m_version)
        PutU16(out, v);
    // Records beyond the limit are left out and the written count matches, because ParseBank
    // refuses a file that declares more than 100.
    const size_t count = std::min<size_t>(m_records.size(), kMaxRecords);
    PutU32(out, static_cast<uint32_t>(count));
    for (size_t k = 0; k < count; ++k) {
        const TAGS_RECORD& r = m_records[k];
        // The sixth unit is written as 0 whatever the array holds, so a stored name is terminated.
        for (int i = 0; i < 6; ++i)
            PutU16(out, i < 5 ? static_cast<uint16_t>(r.name[i]) : 0);
        PutZeros(out, 4);
        for (int32_t v : {r.number, r.left, r.right, r.top, r.bottom})
            PutU32(out, static_cast<uint32_t>(v));
        const size_t nSpots = std::min<size_t>(r.spots.size(), kMaxSpots);
        PutU32(out, static_cast<uint32_t>(nSpots));
        PutZeros(out, 8);
        for (size_t j = 0; j < nSpots; ++j) {
            const TAGS_SPOT& s = r.spots[j];
            for (int32_t v : {s.left, s.right, s.top, s.bottom})
                PutU32(out, static_cast<uint32_t>(v));
            PutF32(out, s.cx);
            PutF32(out, s.cy);
            PutZeros(out, 8);
            for (uint32_t v : {s.area, s.length, s.nHorz, s.nVert, s.nDiagDown, s.nDiagUp})
                PutU32(out, v);
            // The descriptor goes out byte for byte, which completes the 312 bytes of a spot: 56
            // of fields and padding, then 256 here.
            out.insert(out.end(), s.descriptor, s.descriptor + sizeof(s.descriptor));
        }
    }
    return out;
}

int CTagsDetection::SaveBank(const wchar_t* path) const {
    if (WriteWholeFile(path, SerializeBank()))
        return 1;
    showError(L"Failed to open data file %s", path);
    return 0;
}

void CTagsDetection::AddRecord(const wchar_t* name, int number, const SPOT_INFO* spots, const int* group,
                               int n) {
    TAGS_RECORD r;
    // The array starts as zeros and five characters at most are copied, so the name stays
    // terminated.
    if (name)
        for (int i = 0; i < 5 && name[i]; ++i)
            r.name[i] = name[i];
    r.number = number;
    // Spots past the tenth are dropped. With n at 0 or below, the record is still added, with an
    // empty box and no spots, and neither spots nor group is read.
    n = std::clamp(n, 0, static_cast<int>(kMaxSpots));
    if (n > 0) {
        // The mark itself must come first in group, since its box becomes the box of the record.
        const SPOT_INFO& first = spots[group[0]];
        r.left = first.Left, r.right = first.Right, r.top = first.Top, r.bottom = first.Bottom;
    }
    for (int k = 0; k < n; ++k) {
        const SPOT_INFO& s = spots[group[k]];
        Trace(L"Spot # %d\n", group[k]);
        TAGS_SPOT t;
        t.left = s.Left, t.right = s.Right, t.top = s.Top, t.bottom = s.Bottom;
        t.cx = s.CenterX, t.cy = s.CenterY;
        // Corners are inclusive: Left 10, Right 19, Top 5 and Bottom 9 give 10 * 5 = 50.
        t.area = static_cast<uint32_t>(std::max(0, s.Right - s.Left + 1)) *
                 static_cast<uint32_t>(std::max(0, s.Bottom - s.Top + 1));
        t.length = s.PathLen;
        t.nHorz = s.nHorz, t.nVert = s.nVert, t.nDiagDown = s.nDiagDown, t.nDiagUp = s.nDiagUp;
        // The copy below takes its size from the destination, so a change of the store's block has
        // to stop the build here.
        static_assert(sizeof(s.DirAngles) == sizeof(t.descriptor), "the descriptor block is 256 bytes");
        std::memcpy(t.descriptor, s.DirAngles, sizeof(t.descriptor));
        r.spots.push_back(t);
    }
    m_records.push_back(std::move(r));
}

bool CTagsDetection::ParseVersionString(const wchar_t* text) {
    return ParseDbVersion(text, kVersionCommas, m_version);
}

int CTagsDetection::CreateBank(const wchar_t* version) {
    // The held records go before anything can fail, so a bad version or an unreadable sheet leaves
    // the bank empty, unlike a failed LoadBank.
    FreeRecords();
    m_magic = kMagic;
    if (!ParseVersionString(version)) {
        MessageBoxW(nullptr, L"File version error", kCaption, MB_ICONERROR);
        return 0;
    }
    Trace(L"CreateTagsFile %s\n", kSheetPath);
    CImage sheet;
    if (!sheet.ImportFile(kSheetPath)) {
        showError(L"Failed to read image file %s", kSheetPath);
        return 0;
    }
    CImage gradient, edges;
    uint32_t histogram[256] = {};
    g_Canny.Edges2ContoursSimp(sheet, gradient, edges, 0, histogram, 5, 4);

    int n = 0;
    quindle::contours::spotCount(mainContours, 0, n);
    const SPOT_INFO* spots = mainContours.pSpots[0];
    // Indices are sorted instead of the spots, which stay where the contour store keeps them.
    std::vector<int> order(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        order[static_cast<size_t>(k)] = k;
    // Left to right by whole pixel column: centres 40.2 and 40.9 both count as 40 and keep their
    // store order. This order decides the letters, so the marks on the sheet must stand in the
    // order of their names.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return static_cast<int>(spots[a].CenterX) < static_cast<int>(spots[b].CenterX);
    });
    int made = 0;
    for (int k : order) {
        if (made >= kBuiltRecords)
            break;
        const SPOT_INFO& s = spots[k];
        if (!(s.Flags & kMarkFlag))
            continue;
        // Slot 0 is the mark itself, as AddRecord expects.
        int group[kMaxSpots] = {k};
        int nGroup = 1;
        bool nested = false;
        for (int j : order) {
            const SPOT_INFO& o = spots[j];
            if (j == k || !(o.Flags & kMarkFlag) || !overlapStrictly(s, o))
                continue;
            // A mark inside another marked contour belongs to that contour's record and gets none
            // of its own. The group gathered so far is then dropped.
            if (insideBox(s, o)) {
                nested = true;
                break;
            }
            // Contours that overlap only in part join no group. Once ten spots are held, further
            // nested ones are left out.
            if (insideBox(o, s) && nGroup < kMaxSpots)
                group[nGroup++] = j;
        }
        if (nested)
            continue;
        // made is below 22 here, so the index stays within kNames; the fourth record, with made at
        // 3, is named "D".
        const wchar_t name[2] = {kNames[made], 0};
        Trace(L"Add %c (%6.1f,%6.1f)\n", kNames[made], s.CenterX, s.CenterY);
        AddRecord(name, made, spots, group, nGroup);
        // Counts only marks that got a record, so skipped contours leave no gap in the letters or
        // numbers.
        ++made;
    }
    return SaveBank(kBankPath);
}

void fnQuindle_Set_TagsBank_FullName(CString& path) {
    QUINDLE_GUARDED_ENTRY_VOID("Set_TagsBank_FullName", [&] { g_tagsBankPath = path; });
}

void fnQuindle_Load_Tags_Bank(const wchar_t* path) {
    // The id is fixed at 0, so after one successful load a further call returns without reading,
    // even for another path.
    QUINDLE_GUARDED_ENTRY_VOID("Load_Tags_Bank", [&] { g_tagsDetection.LoadBank(path, 0); });
}

int fnQuindle_Create_Tags_Bank(CString& version) {
    return QUINDLE_GUARDED_ENTRY("Create_Tags_Bank", 0, [&] { return g_tagsDetection.CreateBank(version); });
}
