// ID signature banks: building from drawn sample cards, writing and reading back, the refusals of the
// reader and the builder, the version texts and the rescaled set.
#include "QuindleBanks.h"

#include "QuindleIdentify.h"

#include "identify/IdBankFormat.h"
#include "identify/IdentifySettings.h"
#include "identify/SignatureContours.h"
#include "imaging/edges/Canny.h"

#include "support/ScratchDir.h"
#include "tools/render/TextRender.h"

#include "CContours.h"
#include "CImage.h"
#include "MessageBox.h"
#include "Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>

namespace {

struct TraceLog {
    std::string text;
    QuindleTraceSink previous;
    TraceLog() { previous = SetTraceSink(&TraceLog::sink, this); }
    ~TraceLog() { SetTraceSink(previous, nullptr); }
    static void sink(const char* t, void* self) { static_cast<TraceLog*>(self)->text += t; }
    bool has(const char* t) const { return text.find(t) != std::string::npos; }
};

CString lastBoxText() {
    CString text;
    GetLastMessageBox(&text, nullptr, nullptr);
    return text;
}

// The bank object filled with a seed id list for group 0, as a bank-editing host does before the first
// build: names and attributes only.
void seedIdList(const std::vector<std::wstring>& names) {
    CompareIDs.FreeSignatures();
    for (size_t i = 0; i < names.size(); ++i) {
        ID_SIGN_INFO& id = CompareIDs.m_ids[i];
        std::wmemset(id.name, 0, 242);
        std::wcsncpy(id.name, names[i].c_str(), 241);
        id.state = int(i) + 1, id.rotation = UINT16(i % 4), id.pass = UINT16(i % 2), id.auxCode = 2;
        id.bypass = 1, id.minGrade = 0.4f, id.minEdge = 12.0f, id.refWidth = 1009, id.refHeight = 634;
    }
    CompareIDs.m_nIds = int(names.size());
    CompareIDs.m_loadedGroup = 0;
}

// A group-0 bank in a scratch folder: "UsaIDs.bin" beside the sample folder "IDs_Names/Usa/".
class IdBankTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldFile = g_idBankFile[0];
        m_oldDir = g_idBankNamesDir[0];
        m_oldCurrent = g_currentIdBankPath;
        std::filesystem::create_directories(std::string(WideToUtf8(m_dir.path("IDs_Names/Usa").GetString())));
        CString file = m_dir.path("UsaIDs.bin");
        fnQuindle_Set_IDbank_FullName(0, file);
        CString folder = m_dir.path("IDs_Names/Usa/");
        fnQuindle_Set_IDbank_NamesDir(0, folder);
        CompareIDs.m_loadedGroup = -1;
        CompareIDs.m_nIds = 0;
    }
    void TearDown() override {
        fnQuindle_Set_IDbank_FullName(0, m_oldFile);
        fnQuindle_Set_IDbank_NamesDir(0, m_oldDir);
        g_currentIdBankPath = m_oldCurrent; // the setter also names the current bank
        CompareIDs.FreeSignatures();
        CompareIDs.m_nIds = 0;
        CompareIDs.m_loadedGroup = -1;
    }
    static std::string WideToUtf8(const wchar_t* w) {
        std::string s;
        for (; *w; ++w)
            s += char(*w);
        return s;
    }
    // A sample card: a text line drawn in DejaVu Sans.
    bool drawSample(const char* file, const wchar_t* text) {
        CImage img;
        if (!RenderText(text, kDejaVuSansFont, 40, img, 20))
            return false;
        return img.ExportFile(m_dir.path(std::string("IDs_Names/Usa/") + file).GetString()) != 0;
    }
    ScratchDir m_dir;
    CString m_oldFile, m_oldDir, m_oldCurrent;
};

TEST_F(IdBankTest, BuildWriteAndReloadGiveEqualRecords) {
    if (!FontAvailable(kDejaVuSansFont))
        GTEST_SKIP() << "DejaVu Sans not installed";
    ASSERT_TRUE(drawSample("one.bmp", L"LICENSE 12345"));
    ASSERT_TRUE(drawSample("two.bmp", L"DRIVER CLASS C"));
    seedIdList({L"one.bmp", L"two.bmp"});
    CString version = L"1, 2, 3, 4";
    ASSERT_EQ(fnQuindle_Create_Bank(0, version, 0), 0) << lastBoxText().GetString();
    ASSERT_EQ(CompareIDs.m_nIds, 2);
    EXPECT_GT(CompareIDs.m_ids[0].nSymbols, 5);
    EXPECT_GT(CompareIDs.m_ids[1].nSymbols, 5);
    std::vector<ID_SIGN_INFO> built(CompareIDs.m_ids, CompareIDs.m_ids + 2);
    const std::vector<BYTE> chains = CompareIDs.m_chainBlock;
    EXPECT_FALSE(chains.empty());

    CString text;
    EXPECT_EQ(ReadIdsFileVersion(0, text), 1);
    EXPECT_EQ(text, CString(L"1, 2, 3, 4"));

    CompareIDs.m_loadedGroup = -1;
    const SPOT_INFO* buffer0 = mainContours.pSpots[0];
    const int spots0 = mainContours.nSpots[0];
    ASSERT_EQ(fnQuindle_LoadAutoDetect_Bank(0), 0);
    EXPECT_EQ(mainContours.pSpots[0], buffer0);
    EXPECT_EQ(mainContours.nSpots[0], spots0);
    ASSERT_EQ(CompareIDs.m_nIds, 2);
    EXPECT_TRUE(CompareIDs.m_bCurrentGroupWord);
    EXPECT_EQ(CompareIDs.m_chainBlock, chains);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ID_SIGN_INFO& a = built[size_t(i)];
        const ID_SIGN_INFO& b = CompareIDs.m_ids[i];
        EXPECT_EQ(std::wstring(a.name), std::wstring(b.name));
        EXPECT_EQ(b.mark, 1);
        EXPECT_EQ(a.state, b.state);
        EXPECT_EQ(a.rotation, b.rotation);
        EXPECT_EQ(a.pass, b.pass);
        EXPECT_EQ(a.auxCode, b.auxCode);
        EXPECT_EQ(a.bypass, b.bypass);
        EXPECT_EQ(a.refWidth, b.refWidth);
        EXPECT_EQ(a.minX, b.minX);
        EXPECT_EQ(a.maxY, b.maxY);
        ASSERT_EQ(a.nSymbols, b.nSymbols);
        ASSERT_EQ(a.nCorners, b.nCorners);
        EXPECT_EQ(std::memcmp(a.symbols.data(), b.symbols.data(), a.symbols.size() * sizeof(ID_SYMBOL_INFO)),
                  0);
        EXPECT_EQ(std::memcmp(a.corners.data(), b.corners.data(), size_t(a.nCorners) * 32), 0);
        for (const ID_SYMBOL_INFO& s : b.symbols) {
            EXPECT_LE(s.chainOffset + s.perimeter, int(chains.size()));
            EXPECT_EQ(s.width, s.right - s.left);
        }
    }
    // A second load of the loaded group reads nothing.
    std::filesystem::remove(WideToUtf8(g_idBankFile[0].GetString()));
    EXPECT_EQ(fnQuindle_LoadAutoDetect_Bank(0), 0);
}

// The shared card images as the samples of a bank: every one yields character symbols, and the bank
// reads back as built.
TEST_F(IdBankTest, SharedCardsBuildAndReload) {
    const std::filesystem::path cards = std::filesystem::path(QUINDLE_SHARED_DATA_DIR) / "cards";
    std::vector<std::wstring> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(cards, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 && name.size() < 31) {
            std::filesystem::copy_file(entry.path(),
                                       WideToUtf8(m_dir.path("IDs_Names/Usa/" + name).GetString()));
            names.emplace_back(name.begin(), name.end());
        }
    }
    if (names.empty())
        GTEST_SKIP() << "shared cards not present";
    std::sort(names.begin(), names.end());
    seedIdList(names);
    CString version = L"1, 0, 0, 0";
    ASSERT_EQ(fnQuindle_Create_Bank(0, version, 0), 0) << lastBoxText().GetString();
    std::vector<int> symbols;
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(testing::Message() << std::string(names[i].begin(), names[i].end()));
        EXPECT_GT(CompareIDs.m_ids[i].nSymbols, 20);
        symbols.push_back(CompareIDs.m_ids[i].nSymbols);
    }
    CompareIDs.m_loadedGroup = -1;
    ASSERT_EQ(fnQuindle_LoadAutoDetect_Bank(0), 0);
    ASSERT_EQ(CompareIDs.m_nIds, int(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(CompareIDs.m_ids[i].nSymbols, symbols[i]);
}

TEST_F(IdBankTest, SampleWithoutCharactersGivesOneEmptySymbol) {
    CImage blank(200, 120, 8);
    blank.Set(255);
    ASSERT_TRUE(blank.ExportFile(m_dir.path("IDs_Names/Usa/blank.bmp").GetString()));
    seedIdList({L"blank.bmp"});
    TraceLog log;
    CString version = L"1.0.0.0";
    ASSERT_EQ(fnQuindle_Create_Bank(0, version, 0), 0);
    const ID_SIGN_INFO& id = CompareIDs.m_ids[0];
    ASSERT_EQ(id.nSymbols, 1);
    const ID_SYMBOL_INFO& s = id.symbols[0];
    EXPECT_EQ(s.left, 0);
    EXPECT_EQ(s.right, 0);
    EXPECT_EQ(s.top, 0);
    EXPECT_EQ(s.bottom, 0);
    EXPECT_TRUE(log.has("id Bad")) << log.text;
}

// A sample of shapes that make no text line: two filled squares far apart, a ring and a step edge running
// off the image from top to bottom. Every edge chain is a symbol, whether or not it would belong to a line
// of characters: each square's outline, the ring's outer and inner outlines, and the open step edge unless
// the ID's minimum edge strength is above its strength (all the edges here are about 226 strong; the
// minimum drops open chains only).
TEST_F(IdBankTest, SymbolsAreTheEdgeChainsAndTheMinimumEdgeStrengthDropsWeakOpenOnes) {
    CImage img(400, 240, 8);
    img.Set(230);
    const auto fill = [&](int x0, int y0, int x1, int y1, BYTE v) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                *img.GetPtrXY(x, y) = v;
    };
    fill(30, 30, 69, 69, 20);
    fill(30, 150, 69, 189, 20);
    fill(150, 60, 229, 139, 20); // the ring: a square with a square hole
    fill(175, 85, 204, 114, 230);
    // The step edge, curving about x = 330 (a straight one would be a rule, not a chain).
    for (int y = 0; y < 240; ++y)
        fill(330 + int(std::lround(12.0 * std::sin(y / 18.0))), y, 399, y, 20);
    ASSERT_TRUE(img.ExportFile(m_dir.path("IDs_Names/Usa/shapes.bmp").GetString()));
    struct Case {
        const char* name;
        float minEdge;
        bool stepEdge;
    } cases[] = {{"no minimum", 0.0f, true}, {"minimum above the step", 250.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedIdList({L"shapes.bmp"});
        CompareIDs.m_ids[0].minEdge = c.minEdge;
        const float joinBefore = g_Canny.m_fJoinThreshold;
        CString version = L"1, 0, 0, 0";
        ASSERT_EQ(fnQuindle_Create_Bank(0, version, 0), 0) << lastBoxText().GetString();
        EXPECT_EQ(g_Canny.m_fJoinThreshold, joinBefore);
        const ID_SIGN_INFO& id = CompareIDs.m_ids[0];
        int squares = 0, ringOuter = 0, ringInner = 0, step = 0, other = 0;
        const auto near = [](const ID_SYMBOL_INFO& s, int l, int t, int r, int b) {
            return std::abs(s.left - l) <= 3 && std::abs(s.top - t) <= 3 && std::abs(s.right - r) <= 3 &&
                   std::abs(s.bottom - b) <= 3;
        };
        for (const ID_SYMBOL_INFO& s : id.symbols) {
            if (s.right == 0 && s.bottom == 0)
                continue; // a chain number without a head
            if (near(s, 30, 30, 69, 69) || near(s, 30, 150, 69, 189))
                ++squares;
            else if (near(s, 150, 60, 229, 139))
                ++ringOuter;
            else if (near(s, 175, 85, 204, 114))
                ++ringInner;
            else if (s.left >= 315 && s.right <= 345 && s.bottom - s.top > 200 && (s.flags & 2)) // open
                ++step;
            else
                ++other;
        }
        EXPECT_EQ(squares, 2);
        EXPECT_EQ(ringOuter, 1);
        EXPECT_EQ(ringInner, 1);
        EXPECT_EQ(step, c.stepEdge ? 1 : 0);
        EXPECT_EQ(other, 0);
    }
}

// Loading a bank sets the feature extraction back to what the signatures are made of (min/max points,
// spot selection on), so the direction functions that the text orientation reads are there after it.
TEST_F(IdBankTest, LoadingABankLeavesTheFeatureExtractionOn) {
    CImage img(200, 120, 8);
    img.Set(230);
    for (int y = 30; y < 90; ++y)
        for (int x = 40; x < 100; ++x)
            *img.GetPtrXY(x, y) = 20;
    ASSERT_TRUE(img.ExportFile(m_dir.path("IDs_Names/Usa/square.bmp").GetString()));
    seedIdList({L"square.bmp"});
    CString version = L"1, 0, 0, 0";
    ASSERT_EQ(fnQuindle_Create_Bank(0, version, 0), 0) << lastBoxText().GetString();
    g_Canny.m_bCornerFeatures = 1;
    g_Canny.m_nSpotSelect = 0;
    CompareIDs.m_loadedGroup = -1;
    ASSERT_EQ(fnQuindle_LoadAutoDetect_Bank(0), 0);
    EXPECT_EQ(g_Canny.m_bCornerFeatures, 0);
    EXPECT_EQ(g_Canny.m_nSpotSelect, 1);
    quindle::banks::ExtractSignatureContours(img, 1);
    int withFeatures = 0;
    for (int i = 0; i < mainContours.nSpots[1]; ++i) {
        const SPOT_INFO& sp = mainContours.pSpots[1][i];
        withFeatures += (sp.Flags & SF_POINTSEL) && sp.nCorners > 0 && sp.DirAngles[10] != sp.DirAngles[40];
    }
    EXPECT_GE(withFeatures, 1);
}

TEST_F(IdBankTest, BuilderRefusals) {
    struct Case {
        const char* name;
        int ids;
        const wchar_t* version;
        int loadedGroup;
        const wchar_t* box;
    };
    const Case cases[] = {
        {"500 ids", 500, L"1, 0, 0, 0", 0, L"Total signatures acceded maximum 500"},
        {"three numbers", 1, L"1, 0, 0", 0, L"File version error"},
        {"letter in a token", 1, L"1, 0, 0, x", 0, L"File version error"},
        {"another group loaded", 1, L"1, 0, 0, 0", 3, L"Group num mismatch"},
        {"missing sample", 1, L"1, 0, 0, 0", 0, L"Failed to read image file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedIdList({L"missing.bmp"});
        CompareIDs.m_nIds = c.ids;
        CompareIDs.m_ids[0].nSymbols = 7; // a signature the refusals before any freeing must keep
        CompareIDs.m_ids[0].symbols.resize(7);
        CompareIDs.m_loadedGroup = c.loadedGroup;
        CString version = c.version;
        EXPECT_EQ(fnQuindle_Create_Bank(0, version, 0), -1);
        const CString box = lastBoxText();
        EXPECT_EQ(std::wcsncmp(box.GetString(), c.box, std::wcslen(c.box)), 0) << box.GetString();
        const bool early = std::wcsncmp(c.box, L"Failed", 6) != 0;
        EXPECT_EQ(CompareIDs.m_ids[0].nSymbols, early ? 7 : 0);
        if (!early) {
            EXPECT_EQ(CompareIDs.m_loadedGroup, -1); // the next load reads the file again
            EXPECT_EQ(CompareIDs.m_nIds, 0);
        }
        EXPECT_FALSE(m_dir.exists("UsaIDs.bin"));
    }
}

// Bank files made by the writer and changed where a case says.
TEST_F(IdBankTest, ReaderRefusals) {
    using namespace quindle::banks;
    const UINT16 version[4] = {1, 0, 0, 0};
    ID_SIGN_INFO id{};
    id.nSymbols = 1;
    id.symbols.resize(1);
    id.symbols[0].perimeter = 4;
    id.nCorners = 0;
    id.corners.resize(1);
    const std::vector<ID_BANK_ENTRY> entries(1);
    const std::vector<BYTE> chains(4, 129);
    const auto bank = [&](UINT16 kind, int group) {
        return SerializeIdBank(kind, version, group, &id, 1, entries, chains);
    };
    std::vector<uint8_t> tooMany = bank(kIdBankKind, 0);
    tooMany[16] = 0xF4, tooMany[17] = 0x01; // 500 entries
    std::vector<uint8_t> longChains = bank(kIdBankKind, 0);
    longChains[longChains.size() - 8] = 5; // chain-code length 5 with 4 codes there
    std::vector<uint8_t> pastCodes = bank(kIdBankKind, 0);
    id.symbols[0].chainOffset = 1; // codes 1 to 4 of 4
    pastCodes = bank(kIdBankKind, 0);
    id.symbols[0].chainOffset = 0;
    std::vector<uint8_t> oldWord = bank(kIdBankKind, 0);
    oldWord[10] = BYTE(kGroupWordOld & 0xFF), oldWord[11] = BYTE(kGroupWordOld >> 8);
    std::vector<uint8_t> truncated = bank(kIdBankKind, 0);
    truncated.resize(truncated.size() - 3);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
        const char* trace;
    };
    const Case cases[] = {
        {"current", bank(kIdBankKind, 0), 0, "Loding AutoDetect DataBase file: "},
        {"older word", oldWord, 0, "Loding"},
        {"older layout", bank(kIdBankKindOld, 0), -11, "not an Data base file"},
        {"another group's word", bank(kIdBankKind, 4), -11, "not Assigned to Group Number 0"},
        {"500 entries", tooMany, -12, "Total signatures acceded maximum !!!"},
        {"chain codes past the file", longChains, -12, "does not fit"},
        {"symbol past its codes", pastCodes, -12, "does not fit"},
        {"truncated", truncated, -12, "does not fit"},
        {"empty", {}, -11, "not an Data base file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.write("UsaIDs.bin", c.bytes);
        CompareIDs.m_loadedGroup = -1;
        TraceLog log;
        EXPECT_EQ(CompareIDs.LoadIDsBank(0), c.result);
        EXPECT_TRUE(log.has(c.trace)) << log.text;
        EXPECT_EQ(CompareIDs.m_loadedGroup, c.result == 0 ? 0 : -1);
    }
    m_dir.remove("UsaIDs.bin");
    CompareIDs.m_loadedGroup = -1;
    EXPECT_EQ(CompareIDs.LoadIDsBank(0), -10);
    CString text;
    EXPECT_EQ(ReadIdsFileVersion(0, text), 0);
    m_dir.write("UsaIDs.bin", bank(kIdBankKindOld, 0));
    EXPECT_EQ(ReadIdsFileVersion(0, text), 0);
}

TEST(IdBankVersionTest, VersionTexts) {
    struct Case {
        const wchar_t* text;
        int ok;
    };
    const Case cases[] = {{L"1, 0, 0, 0", 1}, {L"1.0.0.0", 1},       {L"1, 2.3, 4", 1},
                          {L"1, 0, 0", 0},    {L"1, 0, 0, 0, 0", 0}, {L"1, a, 0, 0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text);
        CString text = c.text;
        UINT16 v[4] = {};
        EXPECT_EQ(ParseVersionText(text, v), c.ok);
    }
}

TEST(IdBankScaleTest, DoublingSizeDoublesBoxesAndQuadruplesAreas) {
    CompareIDs.FreeSignatures();
    ID_SIGN_INFO& id = CompareIDs.m_ids[0];
    id.refWidth = 1009;
    id.minX = 10, id.maxX = 200, id.minY = 5, id.maxY = 90;
    id.nSymbols = 1;
    id.symbols.assign(1, ID_SYMBOL_INFO{});
    ID_SYMBOL_INFO& s = id.symbols[0];
    s.left = 10, s.right = 30, s.top = 5, s.bottom = 25, s.width = 20, s.height = 20, s.perimeter = 80;
    s.area = 300, s.cx = 20.5f, s.cy = 15.0f, s.startX = 11, s.startY = 6;
    id.nCorners = 1;
    id.corners.assign(2, ID_CORNER_INFO{});
    id.corners[0].x = 12.5f, id.corners[0].y = 7.0f;
    CompareIDs.m_nIds = 1;
    CompareIDs.m_scaledFromLoad = true;
    CompareIDs.m_lastScaleSize = -1;
    CompareIDs.ScaleBank(2018);
    const ID_SIGN_INFO& d = CompareIDs.m_scaled[0];
    EXPECT_EQ(d.minX, 20);
    EXPECT_EQ(d.maxY, 180);
    EXPECT_EQ(d.symbols[0].right, 60);
    EXPECT_EQ(d.symbols[0].width, 40);
    EXPECT_EQ(d.symbols[0].perimeter, 160);
    EXPECT_EQ(d.symbols[0].area, 1200);
    EXPECT_FLOAT_EQ(d.symbols[0].cx, 41.0f);
    EXPECT_FLOAT_EQ(d.corners[0].x, 25.0f);
    EXPECT_EQ(CompareIDs.m_lastScaleSize, 2018);
    // Within 2 of the last size nothing is scaled again.
    CompareIDs.m_scaled[0].minX = -5;
    CompareIDs.ScaleBank(2020);
    EXPECT_EQ(CompareIDs.m_scaled[0].minX, -5);
    CompareIDs.m_nIds = 0;
    CompareIDs.FreeSignatures();
}

} // namespace
