// ID signature banks: the signature of a contour-store buffer (its character contours with their boxes,
// corner records and chain codes), the builder from sample images, the bank writer and reader, and the
// rescaled copy for images of another resolution.
#include "QuindleBanks.h"

#include "identify/BankBytes.h"
#include "identify/IdBankFormat.h"
#include "identify/IdentifySettings.h"
#include "identify/SignatureContours.h"

#include "AnsiCodePage.h"
#include "CImage.h"
#include "EntryGuard.h"
#include "MessageBox.h"
#include "Trace.h"

#include "CContours.h"
#include "imaging/edges/Canny.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

using namespace quindle::banks;

namespace {

constexpr int kDefaultRefWidth = 1009;
constexpr const wchar_t* kBuildCaption = L"Create IDs Bank";
// Image signatures are built with this group and keep no chain codes.
constexpr int kImageGroup = 8;

void buildMessage(const CString& text) {
    MessageBoxW(nullptr, text, kBuildCaption, MB_ICONERROR);
}

void copyName(wchar_t (&dst)[242], const wchar_t* name) {
    std::wmemset(dst, 0, 242);
    if (name)
        std::wcsncpy(dst, name, 241);
}

UINT16 clampU16(long v) {
    return UINT16(std::clamp(v, 0L, 65535L));
}

// The corner records of a spot in min/max mode: the store's PATH_MINMAX view, when the spot's range
// lies within the records the feature extraction wrote.
const PATH_MINMAX* spotCorners(CContours& store, int buf, const SPOT_INFO& s) {
    const PATH_MINMAX* all = store.MinMaxPoints(buf);
    if (!all || s.nCorners <= 0 || s.FirstCorner.index < 0 ||
        int64_t(s.FirstCorner.index) + s.nCorners > store.nCorners[2][buf])
        return nullptr;
    return all + s.FirstCorner.index;
}

// The symbol a spot heads: the first spot of an edge chain that the feature extraction took (flag
// SF_POINTSEL) is the head of symbol "chain number" (PrevInChain, as the closed-spot marking numbers the
// chains it keeps); -1 for any other spot.
int headedSymbol(const SPOT_INFO& s) {
    return (s.Flags & SF_POINTSEL) ? s.PrevInChain : -1;
}

} // namespace

int CCompareIDs::BuildSignature(int record, const wchar_t* name, int group, int state, int rotation,
                                int bypass, int pass, int auxCode, int refWidth, int refHeight,
                                float minGrade, float minEdge, int buf) {
    return buildInto(m_ids, record, name, group, state, rotation, bypass, pass, auxCode, refWidth, refHeight,
                     minGrade, minEdge, buf);
}

int CCompareIDs::BuildScaledSignature(int record, const wchar_t* name, int group, int state, int rotation,
                                      int bypass, int pass, int auxCode, int refWidth, int refHeight,
                                      float minGrade, float minEdge, int buf) {
    return buildInto(m_scaled, record, name, group, state, rotation, bypass, pass, auxCode, refWidth,
                     refHeight, minGrade, minEdge, buf);
}

// Every edge chain of the buffer is one symbol, its index the chain's number: the chain's head and the
// spots linked to it (EndLink, as many as the head's Level) make up its box, perimeter, edge sum and
// chain codes; the head alone gives its flags, area, start point and corner records.
int CCompareIDs::buildInto(ID_SIGN_INFO* records, int record, const wchar_t* name, int group, int state,
                           int rotation, int bypass, int pass, int auxCode, int refWidth, int refHeight,
                           float minGrade, float minEdge, int buf) {
    if (!records || record < 0 || record >= kIdSignRecords || !m_pContours || buf < 0 || buf >= 4)
        return 0;
    CContours& store = *m_pContours;
    ID_SIGN_INFO& r = records[record];
    copyName(r.name, name);
    r.minEdge = minEdge, r.group = group, r.state = state, r.minGrade = minGrade;
    r.rotation = UINT16(rotation & 3), r.bypass = UINT16(bypass & 3), r.pass = UINT16(pass & 1);
    r.auxCode = UINT16(auxCode & 3), r.refWidth = clampU16(refWidth), r.refHeight = clampU16(refHeight);
    r.minX = 100000, r.maxX = 0, r.minY = 100000, r.maxY = 0;

    const SPOT_INFO* spots = store.pSpots[buf];
    const int nSpots = spots ? store.nSpots[buf] : 0;
    int nSymbols = 1, nCorners = 0;
    for (int i = 0; i < nSpots; ++i) {
        nSymbols = std::max(nSymbols, spots[i].PrevInChain + 1);
        if ((spots[i].Flags & SF_POINTSEL) && spotCorners(store, buf, spots[i]))
            nCorners += spots[i].nCorners;
    }
    r.nSymbols = nSymbols;
    r.symbols.assign(size_t(nSymbols), ID_SYMBOL_INFO{});
    r.corners.assign(size_t(nCorners) + 1, ID_CORNER_INFO{});
    for (ID_SYMBOL_INFO& s : r.symbols)
        s.left = s.top = 10000;

    int taken = 0;
    std::vector<INT32> perimeters(size_t(nSymbols), 0);
    for (int i = 0; i < nSpots; ++i) {
        const int c = headedSymbol(spots[i]);
        if (c < 0)
            continue;
        ID_SYMBOL_INFO& s = r.symbols[size_t(c)];
        int t = i;
        for (int k = 0; k < spots[i].Level && t >= 0 && t < nSpots; ++k, t = spots[t].EndLink) {
            const SPOT_INFO& w = spots[t];
            r.minX = std::min<int>(r.minX, w.Left), r.maxX = std::max<int>(r.maxX, w.Right);
            r.minY = std::min<int>(r.minY, w.Top), r.maxY = std::max<int>(r.maxY, w.Bottom);
            s.left = std::min(s.left, w.Left), s.right = std::max(s.right, w.Right);
            s.top = std::min(s.top, w.Top), s.bottom = std::max(s.bottom, w.Bottom);
            // Perimeters above 32767 are cut there, and so are the chain codes kept, so that every
            // symbol's codes lie within the chain block.
            const int room = 32767 - perimeters[size_t(c)];
            const int length = int(std::min<UINT32>(w.PathLen, UINT32(std::max(room, 0))));
            perimeters[size_t(c)] += length;
            s.edgeSum += w.GradAv / float(std::max<int>(w.NextInChain, 1));
            if (k == 0) {
                s.flags = UINT16(((w.Flags & SF_CLOSED) ? 1 : 0) | ((w.Flags & SF_OPENCHAIN) ? 2 : 0) |
                                 ((w.Flags & SF_OUTER) ? 4 : 0) | ((w.Flags & SF_INNER) ? 8 : 0));
                s.area = w.Area;
                s.chainOffset = INT32(m_chainBlock.size());
                s.startX = clampU16(w.StartX), s.startY = clampU16(w.StartY);
                s.firstCorner = INT16(std::min(taken, 32767));
                s.sourceSpot = UINT16(t);
                float x0 = std::min<float>(w.StartX, w.OrgX), x1 = std::max<float>(w.StartX, w.OrgX);
                float y0 = std::min<float>(w.StartY, w.OrgY), y1 = std::max<float>(w.StartY, w.OrgY);
                int copied = 0;
                if (const PATH_MINMAX* corners = spotCorners(store, buf, w)) {
                    for (int j = 0; j < w.nCorners; ++j) {
                        const PATH_MINMAX& p = corners[j];
                        ID_CORNER_INFO& q = r.corners[size_t(taken + j)];
                        q.x = p.X, q.y = p.Y, q.spot = INT16(p.Spot), q.index = p.Index;
                        q.dirCode = UINT16(p.Flags & 0x1FF);
                        q.w14 = UINT16(p.AngIn);
                        const INT16 rest[5] = {p.AngOut, p.LenIn, p.LenOut, p.BisAng, p.PathAng};
                        for (int m = 0; m < 5; ++m)
                            q.w16[m] = UINT16(rest[m]);
                        q.reserved = 0;
                        q.distance = 100000.0f;
                        x0 = std::min(x0, p.X), x1 = std::max(x1, p.X), y0 = std::min(y0, p.Y),
                        y1 = std::max(y1, p.Y);
                    }
                    copied = w.nCorners;
                }
                s.cx = (x0 + x1) * 0.5f, s.cy = (y0 + y1) * 0.5f;
                s.nCorners = copied;
                taken += copied;
            }
            if (group != kImageGroup && w.pPath && length > 0) {
                if (m_chainBlock.size() + size_t(length) > size_t(kIdChainBlockBytes))
                    m_bChainOverflow = true;
                else
                    m_chainBlock.insert(m_chainBlock.end(), w.pPath, w.pPath + length);
            }
        }
        s.perimeter = INT16(perimeters[size_t(c)]);
    }
    r.nCorners = taken;
    for (int k = 0; k < nSymbols; ++k) {
        ID_SYMBOL_INFO& s = r.symbols[size_t(k)];
        if (s.left > s.right || s.top > s.bottom) {
            Trace("IDn:%3d - spt:%3d - id Bad [%4d,%4d-%4d,%4d] !!!!\n", record, k, s.left, s.top, s.right,
                  s.bottom);
            s.left = s.right = s.top = s.bottom = 0;
        }
        s.width = UINT16(s.right - s.left), s.height = UINT16(s.bottom - s.top);
    }
    return nSymbols;
}

int CCompareIDs::WriteIDsBank(int group, int oldLayout) {
    if (group < 0 || group >= kIdBankGroups)
        return -1;
    m_kind = oldLayout ? kIdBankKindOld : kIdBankKind;
    const ID_BANK_GROUP& g = g_idBankGroups[group];
    const std::vector<ID_BANK_ENTRY> entries(
        g.entries.begin(),
        g.entries.begin() + std::clamp<size_t>(size_t(std::max(g.count, 0)), 0, g.entries.size()));
    const std::vector<uint8_t> bytes = SerializeIdBank(
        m_kind, m_version, group, m_ids, std::clamp(m_nIds, 0, kIdBankCapacity), entries, m_chainBlock);
    if (!WriteBankFile(g_idBankFile[group], bytes)) {
        CString text;
        text.Format(L"Failed to open data file %s", static_cast<const wchar_t*>(g_idBankFile[group]));
        buildMessage(text);
        return -1;
    }
    return 0;
}

int CCompareIDs::LoadIDsBank(int group) {
    m_bMobile = (g_nMachineType == 5 && group >= 0 && group <= 6) ? 1 : 0;
    if (group < 0 || group >= kIdBankGroups || (group == m_loadedGroup && m_nIds > 0))
        return 0;
    m_lastScaleSize = -1;
    const CString& path = g_idBankFile[group];
    Trace(L"Loding AutoDetect DataBase file: %s\n", static_cast<const wchar_t*>(path));
    std::vector<uint8_t> bytes;
    if (!ReadBankFile(path, bytes)) {
        Trace("Can not load IDs Data base file\n");
        return -10;
    }
    ID_BANK_CONTENT content;
    const IdBankParse parsed = ParseIdBank(bytes.data(), bytes.size(), group, content);
    if (parsed == IdBankParse::NotBank) {
        Trace("The requested file is not an Data base file\n");
        return -11;
    }
    std::copy(content.version, content.version + 4, m_version);
    m_kind = content.kind;
    if (parsed == IdBankParse::OtherGroup) {
        Trace("The requested file is not Assigned to Group Number %d\n", group);
        return -11;
    }
    m_bOldGroupWord = content.oldWord;
    m_bCurrentGroupWord = content.currentWord;
    m_loadedGroup = -1;
    FreeSignatures();
    m_nIds = 0;
    m_chainBlock.clear();
    if (parsed == IdBankParse::TooManyEntries) {
        Trace("Total signatures acceded maximum !!!\n");
        return -12;
    }
    if (parsed == IdBankParse::Damaged) {
        Trace("The requested file does not fit an IDs Data base\n");
        return -12;
    }
    m_bBankLoaded = true;
    // The feature extraction back to min/max points with spot selection on, the form the signatures
    // are made of.
    g_Canny.m_bCornerFeatures = 0;
    g_Canny.m_nSpotSelect = 1;
    g_idBankGroups[group].entries = std::move(content.entries);
    m_nIds = int(content.ids.size());
    for (int i = 0; i < m_nIds; ++i)
        m_ids[i] = std::move(content.ids[size_t(i)]);
    // The chain codes stay with the bank object: contour-store buffer 0 keeps what it held.
    m_chainBlock = std::move(content.chains);
    m_scaledFromLoad = true;
    m_loadedGroup = group;
    return 0;
}

void CCompareIDs::ScaleBank(int size) {
    if (m_lastScaleSize >= 0 && std::abs(m_lastScaleSize - size) <= 2)
        return;
    if (m_scaledFromLoad) {
        for (int i = 0; i < kIdSignRecords; ++i)
            m_scaled[i] = m_ids[i];
        m_scaledFromLoad = false;
    }
    const auto scaled = [](double v, double s) { return long(std::lround(v * s)); };
    for (int i = 0; i < m_nIds; ++i) {
        ID_SIGN_INFO& src = m_ids[i];
        ID_SIGN_INFO& dst = m_scaled[i];
        if (src.refWidth == 0)
            src.refWidth = kDefaultRefWidth;
        const double s = double(size) / src.refWidth;
        dst.minX = INT32(scaled(src.minX, s)), dst.maxX = INT32(scaled(src.maxX, s));
        dst.minY = INT32(scaled(src.minY, s)), dst.maxY = INT32(scaled(src.maxY, s));
        const size_t nSym = std::min(src.symbols.size(), dst.symbols.size());
        for (size_t k = 0; k < nSym; ++k) {
            const ID_SYMBOL_INFO& a = src.symbols[k];
            ID_SYMBOL_INFO& b = dst.symbols[k];
            b.left = clampU16(scaled(a.left, s)), b.right = clampU16(scaled(a.right, s));
            b.top = clampU16(scaled(a.top, s)), b.bottom = clampU16(scaled(a.bottom, s));
            b.startX = clampU16(scaled(a.startX, s)), b.startY = clampU16(scaled(a.startY, s));
            b.width = clampU16(scaled(a.width, s)), b.height = clampU16(scaled(a.height, s));
            b.perimeter = INT16(std::clamp(scaled(a.perimeter, s), -32768L, 32767L));
            b.area = INT32(std::clamp(scaled(a.area, s * s), long(INT32_MIN), long(INT32_MAX)));
            b.cx = float(a.cx * s), b.cy = float(a.cy * s);
        }
        const size_t nCor = std::min(src.corners.size(), dst.corners.size());
        for (size_t k = 0; k < nCor; ++k) {
            dst.corners[k].x = float(src.corners[k].x * s);
            dst.corners[k].y = float(src.corners[k].y * s);
        }
    }
    m_lastScaleSize = size;
}

int fnQuindle_LoadAutoDetect_Bank(int group) {
    return QUINDLE_GUARDED_ENTRY("LoadAutoDetect_Bank", -2, [&] { return CompareIDs.LoadIDsBank(group); });
}

int ReadIdsFileVersion(int group, CString& out) {
    if (group < 0 || group >= kIdBankGroups)
        return 0;
    std::vector<uint8_t> bytes;
    if (!ReadBankFile(g_idBankFile[group], bytes))
        return 0;
    ByteCursor r(bytes.data(), bytes.size());
    const UINT16 kind = r.get<UINT16>();
    UINT16 version[4];
    for (UINT16& v : version)
        v = r.get<UINT16>();
    if (r.failed() || kind != kIdBankKind)
        return 0;
    out.Format(L"%d, %d, %d, %d", version[0], version[1], version[2], version[3]);
    return 1;
}

void quindle::banks::ExtractSignatureContours(CImage& image, int buf) {
    if (buf < 0 || buf >= CContours::kBuffers)
        return;
    CImage gradient, edges;
    uint32_t counters[256] = {};
    g_Canny.Edges2Contours(image, gradient, edges, buf, counters, 5, 0, 1, 95, false, true, 4);
}

namespace {

// The edge driver's settings for the samples of one bank build: the ID's minimum edge strength drops
// the open edge chains weaker than it in the closed-spot marking; the joined chains' heads take part in
// the feature extraction, whose corner and selection switches stay as the driver has them (min/max
// points, which the signatures copy); the line settings are the identification run's. The driver gets
// its own settings back when the build ends, so that no later edge run depends on the last sample built.
class SampleEdgeSettings {
public:
    SampleEdgeSettings()
        : m_join(g_Canny.m_fJoinThreshold), m_joined(g_Canny.m_bJoinedSpotFeatures),
          m_minLine(g_Canny.m_nMinLineLength), m_angle(g_Canny.m_nLineAngle) {}
    ~SampleEdgeSettings() {
        g_Canny.m_fJoinThreshold = m_join;
        g_Canny.m_bJoinedSpotFeatures = m_joined;
        g_Canny.m_nMinLineLength = m_minLine;
        g_Canny.m_nLineAngle = m_angle;
    }
    SampleEdgeSettings(const SampleEdgeSettings&) = delete;
    SampleEdgeSettings& operator=(const SampleEdgeSettings&) = delete;
    void forSample(float minEdge) const {
        g_Canny.m_bJoinedSpotFeatures = true;
        g_Canny.m_fJoinThreshold = minEdge;
        g_Canny.m_nMinLineLength = 25;
        g_Canny.m_nLineAngle = 20;
    }

private:
    float m_join;
    bool m_joined;
    int m_minLine, m_angle;
};

// The edges of one sample image into buffer 0 under the ID's settings, every path of 8 codes or more
// rewritten in 8-connected form.
void sampleContours(CImage& image, const SampleEdgeSettings& settings, float minEdge) {
    settings.forSample(minEdge);
    quindle::banks::ExtractSignatureContours(image, 0);
    for (int i = 0; i < mainContours.nSpots[0]; ++i)
        if (mainContours.pSpots[0] && mainContours.pSpots[0][i].PathLen >= 8)
            mainContours.Minimaize_Contours_Length(0, i);
}

} // namespace

namespace {

int createBank(int group, CString& version, int oldLayout) {
    CCompareIDs& bank = CompareIDs;
    const int n = bank.m_nIds;
    const int capacity =
        (group >= 0 && group < kIdBankGroups) ? g_idBankGroups[group].capacity : kIdBankCapacity;
    if (n >= capacity) {
        CString text;
        text.Format(L"Total signatures acceded maximum %d", capacity);
        buildMessage(text);
        return -1;
    }
    // Version and group are checked before anything is freed, so a refused build leaves the bank as it
    // was.
    UINT16 parsed[4];
    if (!ParseVersionText(version, parsed)) {
        buildMessage(L"File version error");
        return -1;
    }
    if (group < 0 || group >= kIdBankGroups || group != bank.m_loadedGroup) {
        buildMessage(L"Group num mismatch");
        return -1;
    }
    bank.FreeSignatures();
    bank.m_kind = oldLayout ? kIdBankKindOld : kIdBankKind;
    std::copy(parsed, parsed + 4, bank.m_version);
    const CString folder = g_idBankNamesDir[group];
    bank.m_chainBlock.clear();
    bank.m_chainBlock.reserve(size_t(kIdChainBlockBytes));
    bank.m_bChainOverflow = false;

    ID_BANK_GROUP& g = g_idBankGroups[group];
    g.entries.assign(size_t(n), ID_BANK_ENTRY{});
    for (int i = 0; i < n; ++i) {
        const ID_SIGN_INFO& id = bank.m_ids[i];
        ID_BANK_ENTRY& e = g.entries[size_t(i)];
        const std::string ansi = WideToAnsi(id.name, wcsnlen(id.name, 242));
        std::memcpy(e.name, ansi.data(), std::min<size_t>(ansi.size(), 31));
        e.state = UINT16(id.state), e.flags = EntryFlags(id), e.minEdge = id.minEdge;
        e.minGrade = id.minGrade, e.one1 = e.one2 = 1, e.refWidth = id.refWidth, e.refHeight = id.refHeight;
    }
    g.count = n;

    // Any failure from here leaves no signatures and no loaded group, so that the next load reads the
    // file again.
    const auto fail = [&](int built) {
        bank.m_nIds = built;
        bank.FreeSignatures();
        bank.m_nIds = 0;
        bank.m_loadedGroup = -1;
        bank.m_chainBlock.clear();
        return -1;
    };
    mainContours.ReInitializMem(kStoreSpots, kStoreChains);
    const SampleEdgeSettings settings;
    for (int i = 0; i < n; ++i) {
        ID_SIGN_INFO& id = bank.m_ids[i];
        const std::wstring entryName =
            AnsiToWide(g.entries[size_t(i)].name, strnlen(g.entries[size_t(i)].name, 32));
        CString path = folder;
        path += entryName.c_str();
        Trace("ID#%3d: %-24s    - ", i, g.entries[size_t(i)].name);
        CImage image;
        if (!image.ImportFile(path)) {
            CString text;
            text.Format(L"Failed to read image file %s", static_cast<const wchar_t*>(path));
            buildMessage(text);
            return fail(i);
        }
        sampleContours(image, settings, id.minEdge);
        const wchar_t* name = entryName.c_str();
        const int symbols =
            bank.BuildSignature(i, name, group, id.state, id.rotation, id.bypass, id.pass, id.auxCode,
                                id.refWidth, id.refHeight, id.minGrade, id.minEdge, 0);
        Trace("%3d\n", symbols);
        if (bank.m_bChainOverflow) {
            CString text;
            text.Format(L"Chain codes acceded maximum %d", kIdChainBlockBytes);
            buildMessage(text);
            return fail(i);
        }
    }
    bank.m_nIds = n;
    const int written = bank.WriteIDsBank(group, oldLayout);
    long perimeters = 0;
    for (int i = 0; i < n; ++i)
        for (const ID_SYMBOL_INFO& s : bank.m_ids[i].symbols)
            if ((s.flags & 1) ||
                ((s.flags & 2) && (!bank.m_bBankLoaded || s.edgeSum >= bank.m_ids[i].minEdge)))
                perimeters += s.perimeter;
    Trace("totalPerLength = %ld(%d)\n", perimeters, int(bank.m_chainBlock.size()));
    bank.m_scaledFromLoad = true;
    bank.m_lastScaleSize = -1;
    if (written != 0)
        return fail(n);
    return written;
}

} // namespace

int fnQuindle_Create_Bank(int group, CString& version, int oldLayout) {
    return QUINDLE_GUARDED_ENTRY("Create_Bank", -1, [&] { return createBank(group, version, oldLayout); });
}
