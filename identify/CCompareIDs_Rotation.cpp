// Rotation banks: one reference symbol per character of an alphabet, built from a glyph sheet (the
// outer contour and its holes, each with its direction function in the four quarter turns), written
// and read back.
#include "QuindleBanks.h"

#include "identify/BankBytes.h"
#include "identify/RotBankFormat.h"
#include "identify/RotationAlphabets.h"

#include "QuindleIdentify.h"

#include "CImage.h"
#include "EntryGuard.h"
#include "MessageBox.h"
#include "Trace.h"

#include "CChains.h"
#include "CContours.h"
#include "imaging/edges/Canny.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>

using namespace quindle::banks;

namespace {

constexpr const wchar_t* kRotCaption = L"Create Rotation Bank";

void rotMessage(const CString& text) {
    MessageBoxW(nullptr, text, kRotCaption, MB_ICONERROR);
}

bool inside(const SPOT_INFO& a, const SPOT_INFO& b) {
    return a.Left >= b.Left && a.Right <= b.Right && a.Top >= b.Top && a.Bottom <= b.Bottom;
}

// A glyph contour of the sheet: a closed path the edge driver traced.
bool isGlyphContour(const SPOT_INFO& s) {
    return (s.Flags & SF_CLOSED) && s.PathLen >= 8;
}

} // namespace

void CCompareIDs::ReleaseRotationBank() {
    for (int i = 0; i < kRotMaxSymbols; ++i)
        m_rot[i] = ROT_SYMBOL_INFO{};
    m_nRot = 0;
    m_rotLanguage = -1;
}

void CCompareIDs::AddRotationSymbol(int buf, const char* text, int index, const int* contours,
                                    int nContours) {
    if (m_nRot >= kRotMaxSymbols || !m_pContours || buf < 0 || buf > 3 || nContours < 1)
        return;
    CContours& store = *m_pContours;
    SPOT_INFO* spots = store.pSpots[buf];
    if (!spots)
        return;
    nContours = std::min(nContours, kRotMaxContours);
    ROT_SYMBOL_INFO& sym = m_rot[m_nRot++];
    sym = ROT_SYMBOL_INFO{};
    std::strncpy(sym.text, text, 4);
    sym.index = index;
    const SPOT_INFO& outer = spots[contours[0]];
    sym.left = outer.Left, sym.right = outer.Right, sym.top = outer.Top, sym.bottom = outer.Bottom;
    sym.nContours = nContours;
    sym.blocks.assign(size_t(nContours), ROT_FEATURE_BLOCK{});
    CChains chains(std::max(store.imgWidth, 1), std::max(store.imgHeight, 1));
    for (int k = 0; k < nContours; ++k) {
        SPOT_INFO& s = spots[contours[k]];
        ROT_FEATURE_BLOCK& b = sym.blocks[size_t(k)];
        b.left = s.Left, b.right = s.Right, b.top = s.Top, b.bottom = s.Bottom;
        b.cx = s.CenterX, b.cy = s.CenterY, b.area = s.Area, b.perimeter = INT32(s.PathLen);
        float found[64];
        std::memcpy(found, s.DirAngles, sizeof(found));
        std::memcpy(b.dir[0], found, sizeof(found));
        for (int turn = 1; turn < 4; ++turn) {
            chains.Feature_Extruct_4_Rot(buf, &store, contours[k], turn);
            std::memcpy(b.dir[turn], s.DirAngles, sizeof(found));
        }
        std::memcpy(s.DirAngles, found, sizeof(found));
    }
}

int CCompareIDs::WriteRotationBank(const wchar_t* path) {
    const std::vector<uint8_t> bytes = SerializeRotBank(m_kind, m_version, m_rot, m_nRot);
    return WriteBankFile(path, bytes) ? 0 : -1;
}

int CCompareIDs::LoadRotationBank(const wchar_t* path, int language) {
    if (language == m_rotLanguage)
        return 0;
    const ROT_ALPHABET& alphabet = RotationAlphabet(language);
    std::vector<uint8_t> bytes;
    CString used = path ? path : L"";
    if (!ReadBankFile(used, bytes)) {
        Trace(L"Failed to open file: %s - last Error = %d\n", used.GetString(), errno);
        used.Format(L"%s\\%s", m_appDir, alphabet.bankName);
        if (!ReadBankFile(used, bytes)) {
            Trace(L"Can not load RotDB file - %s\n", used.GetString());
            return -1;
        }
    }
    Trace(L"Loading RotDataBase File: %s\n\n", used.GetString());
    ROT_BANK_CONTENT content;
    if (ParseRotBank(bytes.data(), bytes.size(), content) != 0) {
        Trace("The requested file is not an RotData base file\n");
        return -2;
    }
    ReleaseRotationBank();
    m_kind = content.kind;
    std::copy(content.version, content.version + 4, m_version);
    m_nRot = int(content.symbols.size());
    for (int i = 0; i < m_nRot; ++i)
        m_rot[i] = std::move(content.symbols[size_t(i)]);
    m_rotLanguage = language;
    return 0;
}

int CCompareIDs::LoadConfiguredRotationBank() {
    CString path;
    int language = 0;
    fnQuindle_Get_RotBank_FullName(path, language);
    return LoadRotationBank(path, language);
}

namespace {

void createRotationBank(CString& version, int language) {
    CCompareIDs& bank = CompareIDs;
    bank.ReleaseRotationBank();
    const ROT_ALPHABET& alphabet = RotationAlphabet(language);
    bank.m_kind = kRotBankKind;
    UINT16 parsed[4];
    if (!ParseVersionText(version, parsed)) {
        rotMessage(L"File version error");
        return;
    }
    std::copy(parsed, parsed + 4, bank.m_version);
    CString sheetPath = L"\\Fonts\\";
    sheetPath += alphabet.sheet;
    Trace(L"Lang#%3d: %s : %S\n", 0, sheetPath.GetString(), alphabet.description);
    CImage sheet;
    if (!sheet.ImportFile(sheetPath)) {
        CString text;
        text.Format(L"Failed to read image file %s", sheetPath.GetString());
        rotMessage(text);
        return;
    }
    CImage gradient, edges;
    uint32_t counters[256] = {};
    g_Canny.Edges2ContoursSimp(sheet, gradient, edges, 0, counters, 5, 4);
    bank.m_imgWidth = sheet.GetWidth();
    bank.m_imgHeight = sheet.GetHeight();

    CContours& store = mainContours;
    SPOT_INFO* spots = store.pSpots[0];
    const int n = spots ? store.nSpots[0] : 0;
    std::vector<int> order(size_t(std::max(n, 0)));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return int(spots[a].CenterX) < int(spots[b].CenterX); });

    int added = 0;
    for (size_t ci = 0; ci < order.size() && added < kRotAlphabetSize; ++ci) {
        const SPOT_INFO& c = spots[order[ci]];
        if (!isGlyphContour(c))
            continue;
        int list[kRotMaxContours] = {order[ci]};
        int nList = 1;
        bool enclosed = false;
        for (size_t oi = 0; oi < order.size() && !enclosed; ++oi) {
            if (oi == ci)
                continue;
            const SPOT_INFO& o = spots[order[oi]];
            if (!isGlyphContour(o))
                continue;
            if (o.Right > c.Left && o.Left >= c.Right)
                break;
            if (!(o.Bottom > c.Top && o.Top < c.Bottom))
                continue;
            if (inside(c, o))
                enclosed = true;
            else if (inside(o, c) && nList < kRotMaxContours)
                list[nList++] = order[oi];
        }
        if (enclosed)
            continue;
        // The sheet is expected to hold the alphabet exactly; contours beyond its end name no symbol.
        const char text[2] = {alphabet.characters[added], 0};
        Trace("Add %c (%6.1f,%6.1f)\n", text[0], double(c.CenterX), double(c.CenterY));
        bank.AddRotationSymbol(0, text, added, list, nList);
        ++added;
    }
    CString bankPath = alphabet.bankPath;
    if (bank.WriteRotationBank(bankPath) != 0) {
        CString text;
        text.Format(L"Failed to open data file %s", bankPath.GetString());
        rotMessage(text);
    }
}

} // namespace

void fnQuindle_Create_Rotation_Bank(CString& version, int language) {
    QUINDLE_GUARDED_ENTRY_VOID("Create_Rotation_Bank", [&] { createRotationBank(version, language); });
}

void fnQuindle_LoadEng_Rotation_Bank(const wchar_t* path) {
    QUINDLE_GUARDED_ENTRY_VOID("LoadEng_Rotation_Bank", [&] { CompareIDs.LoadRotationBank(path, 0); });
}

void fnQuindle_Load_Rotation_Bank(const wchar_t* path, int language) {
    QUINDLE_GUARDED_ENTRY_VOID("Load_Rotation_Bank", [&] { CompareIDs.LoadRotationBank(path, language); });
}

int ReadRotFileVersion(int language, CString& out) {
    std::vector<uint8_t> bytes;
    if (!ReadBankFile(RotationAlphabet(language).bankPath, bytes))
        return 0;
    ByteCursor r(bytes.data(), bytes.size());
    const UINT16 kind = r.get<UINT16>();
    if (!r.failed() && kind == kRotBankKindOld) {
        out = L"1, 0, 0, 0";
        return 1;
    }
    UINT16 v[4];
    for (UINT16& x : v)
        x = r.get<UINT16>();
    if (r.failed() || kind != kRotBankKind)
        return 0;
    out.Format(L"%d, %d, %d, %d", v[0], v[1], v[2], v[3]);
    return 1;
}
