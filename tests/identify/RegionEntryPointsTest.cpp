// The region entry points on drawn cards and small template lists installed as a region's lists: the
// state-index and template checks, Europe's choice of template set and OCR language, the kept image,
// the exception trace, file imports and the infrared companions of medical cards.
#include "QuindleIdentify.h"

#include "DocumentGlobals.h"
#include "contours/TraceCapture.h"
#include "identify/AutoDetectHandOver.h"
#include "identify/IdentifySettings.h"
#include "identify/RegionTemplates.h"
#include "imaging/edges/KeptImages.h"
#include "state/IdentifyGlobals.h"
#include "state/OcrFrontState.h"
#include "support/MatcherFixtures.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRegionUsa = 0;
constexpr int kRegionAfrica = 6;

// A list of n states "S0", ... each with one template of one field, except the states listed empty.
STATES_LIST_ITEM* makeStates(int n, int emptyState = -1, UINT16 flags = 0) {
    CTemplateMem mem;
    STATES_LIST_ITEM* list = mem.AllocStateList(n);
    for (int s = 0; s < n; ++s) {
        STATES_LIST_ITEM& st = list[s];
        // The count has to be set before AllocState, which is handed only the state and can learn
        // from nowhere else how many templates it needs.
        st.nTemplates = s == emptyState ? 0 : 1;
        mem.AllocState(&st);
        mem.CopyText(st.Name, (L"S" + std::to_wstring(s)).c_str(), kTemplateStringChars);
        st.Param3 = 3; // no segmentation: the runs stay fast and choose nothing
        st.Param4 = 1;
        st.Flags = flags;
        for (int t = 0; t < st.nTemplates; ++t) {
            STATE_INFO& tpl = st.Templates[t];
            mem.AllocTemplate(&tpl);
            tpl.RefWidth = 1009;
            tpl.RefHeight = 634;
            // Takes the next free field and raises the count in one step: a new template with
            // nFields 0 fills Fields[0] and ends with nFields 1.
            FIELD_INFO& f = tpl.Fields[tpl.nFields++];
            mem.AllocField(&f);
            f.Left = 10;
            f.Top = 10;
            f.Right = 100;
            f.Bottom = 30;
            f.PlaneEnable[0] = 1;
        }
    }
    return list;
}

// Installs lists as a region's (Europe: slots 0 to 2) and puts back what was there when it goes.
class InstalledRegion {
public:
    // Takes ownership of the lists. The one count serves all of them, both for the region and when
    // they are freed, so the slot lists must have as many states as the main list. The slot
    // arguments take effect only for Europe; for another region a list passed there would merely
    // be freed at the end.
    InstalledRegion(int region, STATES_LIST_ITEM* list, int count, STATES_LIST_ITEM* slot1 = nullptr,
                    STATES_LIST_ITEM* slot2 = nullptr)
        : m_region(region), m_list(list), m_slot1(slot1), m_slot2(slot2), m_count(count) {
        m_savedList = g_regionStates[region];
        m_savedCount = g_regionStateCount[region];
        m_savedReady = g_regionNormalised[region];
        g_regionStates[region] = list;
        g_regionStateCount[region] = count;
        // Marks the list as already normalised, so the field coordinates stay as makeStates wrote
        // them.
        g_regionNormalised[region] = 1;
        if (region == kRegionEurope) {
            for (int k = 0; k < 2; ++k) {
                m_savedEurope[k] = g_europeStates[k];
                m_savedEuropeReady[k] = g_europeNormalised[k];
                g_europeNormalised[k] = 1;
            }
            g_europeStates[0] = slot1;
            g_europeStates[1] = slot2;
        }
        // A 1 x 1 kept image is the mark for "nothing kept yet": the tests read a width of 1 after
        // a call as proof that the call stored no result.
        g_resImg.Reallocate(1, 1, 24);
    }
    ~InstalledRegion() {
        // The saved pointers go back before the lists are freed, so no global is left pointing at
        // released memory.
        g_regionStates[m_region] = m_savedList;
        g_regionStateCount[m_region] = m_savedCount;
        g_regionNormalised[m_region] = m_savedReady;
        if (m_region == kRegionEurope)
            for (int k = 0; k < 2; ++k) {
                g_europeStates[k] = m_savedEurope[k];
                g_europeNormalised[k] = m_savedEuropeReady[k];
            }
        for (STATES_LIST_ITEM* l : {m_list, m_slot1, m_slot2}) {
            CTemplateMem().FreeStateList(l, m_count);
            // The array goes last, because what hangs below the states can only be reached through
            // it.
            delete[] l;
        }
        g_resImg.Reallocate(1, 1, 24);
        fnQuindle_Init_AOIs();
    }
    // A copy would free the same lists a second time and restore the globals twice.
    InstalledRegion(const InstalledRegion&) = delete;
    InstalledRegion& operator=(const InstalledRegion&) = delete;

private:
    int m_region;
    STATES_LIST_ITEM *m_list, *m_slot1, *m_slot2;
    int m_count;
    STATES_LIST_ITEM* m_savedList = nullptr;
    int m_savedCount = 0, m_savedReady = 0;
    STATES_LIST_ITEM* m_savedEurope[2] = {};
    int m_savedEuropeReady[2] = {};
};

// A flat background of 200 with a frame of value 0. Pixels near the corner, such as (5, 5), lie
// outside the frame and keep the 200, which the infrared test relies on.
CImage card(int bits = 24, int width = 200, int height = 120) {
    CImage img(width, height, bits);
    img.Set(200);
    img.FrameRectangle(20, 20, 120, 40, 0);
    return img;
}

// The comparisons of size and depth come first, so memcmp runs over a.GetSize() bytes only when
// both images have the same layout.
bool samePixels(const CImage& a, const CImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetBitCount() == b.GetBitCount() && std::memcmp(a.GetBits(), b.GetBits(), a.GetSize()) == 0;
}

using MemForm = int (*)(CImage&, int);
// This and the following wrappers bring entry points with different parameter lists to the one
// shape of MemForm, so that a table can hold them as plain function pointers. The options that
// these tests do not vary are passed as 0 or null.
int usaMem(CImage& img, int s) {
    return fnQuindle_USA_DL_Mem(img, s, 0, 0, 0, nullptr, nullptr);
}
int canadaMem(CImage& img, int s) {
    return fnQuindle_Canada_DL_Mem(img, s, 0, 0, 0, nullptr, nullptr);
}
int americaMem(CImage& img, int s) {
    return fnQuindle_America_DL_Mem(img, s, 0, 0, nullptr, nullptr);
}
int australiaMem(CImage& img, int s) {
    return fnQuindle_Australia_DL_Mem(img, s, 0, 0, 0, nullptr, nullptr);
}
int asiaMem(CImage& img, int s) {
    return fnQuindle_Asia_DL_Mem(img, s, 0, 0, 0, nullptr, nullptr);
}
int africaMem(CImage& img, int s) {
    return fnQuindle_Africa_DL_Mem(img, s, 0, 0, 0, nullptr, nullptr);
}
int generalMem(CImage& img, int s) {
    // Starts at 0 for each call, so no orientation carries over from an earlier one.
    int orient = 0;
    return fnQuindle_GeneralCards_DL_Mem(img, s, 0, 0, orient, nullptr, nullptr);
}
int medicalMem(CImage& img, int s) {
    return fnQuindle_MedicalCards_Mem(img, s, 0, 0, 0);
}
int europeMem(CImage& img, int s) {
    return fnQuindle_Europe_DL_Mem(img, s, 0, 0, 0, nullptr, nullptr);
}

struct RegionForm {
    const char* name;
    // Index into g_regionStates. It must be the region that mem works on, or the test would
    // install its list where the call does not look.
    int region;
    MemForm mem;
};
const RegionForm kForms[] = {
    {"USA", 0, usaMem},       {"Canada", 1, canadaMem},         {"America", 2, americaMem},
    {"Europe", 3, europeMem}, {"Australia", 4, australiaMem},   {"Asia", 5, asiaMem},
    {"Africa", 6, africaMem}, {"general cards", 7, generalMem}, {"medical cards", 12, medicalMem},
};

} // namespace

TEST(RegionEntryPointsTest, StateIndexAndTemplateChecksOfEveryRegion) {
    for (const RegionForm& form : kForms) {
        SCOPED_TRACE(form.name);
        struct Case {
            const char* name;
            int state;
            int want;
        };
        // Three states, the second without templates.
        const Case cases[] = {{"state equal to the count", 3, -10},
                              {"state -1", -1, -10},
                              {"no templates", 1, -9},
                              {"a state with templates", 2, 0}};
        // Europe gets the same three-state list in each slot, so state 1 has no templates and
        // state 2 has one whichever set is chosen, and the expected codes hold for it too.
        InstalledRegion region(form.region, makeStates(3, 1), 3,
                               form.region == kRegionEurope ? makeStates(3, 1) : nullptr,
                               form.region == kRegionEurope ? makeStates(3, 1) : nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The region object outlives all four cases, so the mark is set again here; otherwise
            // an image kept by one case could be taken for the result of the next.
            g_resImg.Reallocate(1, 1, 24);
            CImage img = card();
            const CImage before(img);
            EXPECT_EQ(form.mem(img, c.state), c.want);
            if (c.want == -10) {
                // A bad index must be refused before the image is touched. For -9 the test makes
                // no such demand.
                EXPECT_TRUE(samePixels(img, before));
            }
            if (c.want == 0) {
                // The comparison is with img as the call left it, not with the copy taken before,
                // since a run may change the image it is given.
                EXPECT_TRUE(samePixels(g_resImg, img)) << "the kept image is the processed one";
                EXPECT_EQ(g_docGroup, form.region);
                EXPECT_EQ(g_docState, c.state);
            } else {
                EXPECT_EQ(g_resImg.GetWidth(), 1);
            }
        }
    }
}

TEST(RegionEntryPointsTest, AnUnloadedRegionRejectsEveryState) {
    // With a count of 0 even state 0 is out of range, so the index check has to answer before the
    // null list is read.
    InstalledRegion region(kRegionUsa, nullptr, 0);
    for (int s : {0, 1, 5}) {
        CImage img = card();
        EXPECT_EQ(fnQuindle_USA_DL_Mem(img, s, 0, 0, 0, nullptr, nullptr), -10);
    }
}

TEST(RegionEntryPointsTest, EuropePicksItsTemplateSetByTheKindOfImage) {
    struct Case {
        const char* name;
        int state;
        int bits;
        bool slot2; // the grey set exists
        int device;
        int want;
    };
    // States 22 and 23 differ only in the rule under test: the same 8-bit image without the grey
    // set gives -9 for 22 and 0 for 23.
    const Case cases[] = {
        {"state 23 takes slot 0 for a grey image", 23, 8, false, 0, 0},
        {"a grey image without the grey set", 22, 8, false, 0, -9},
        {"a grey image with the grey set", 22, 8, true, 0, 0},
        {"a colour image takes slot 0", 22, 24, false, 0, 0},
        {"device 1 takes slot 0", 22, 8, false, 1, 0},
        {"a 16-bit image is refused", 22, 16, false, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slot 1 is filled in every case, so the -9 comes from the missing slot 2 alone. Thirty
        // states keep 22 and 23 inside the index range.
        InstalledRegion region(kRegionEurope, makeStates(30), 30, makeStates(30),
                               c.slot2 ? makeStates(30) : nullptr);
        g_nConnectedDevice = c.device;
        CImage img = card(c.bits, 1200, 760);
        EXPECT_EQ(fnQuindle_Europe_DL_Mem(img, c.state, 0, 0, 0, nullptr, nullptr), c.want);
        // Expectations do not end the test when they fail, so this line is still reached and the
        // next case, like later tests, starts with device 0.
        g_nConnectedDevice = 0;
    }
}

TEST(RegionEntryPointsTest, EuropeSelectsTheStatesLanguageOnlyInsideItsTable) {
    struct Case {
        int state;
        int want;
    };
    // The language table holds 50 states; 50 to 54 leave the current language.
    const Case cases[] = {{3, 7}, {49, 9}, {50, 26}, {54, 26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // With 55 states, 50 and 54 pass the index check although they lie beyond the language
        // table, so the call succeeds and only the language choice is skipped.
        InstalledRegion region(kRegionEurope, makeStates(55), 55, makeStates(55), makeStates(55));
        g_europeLanguage[3] = 7;
        g_europeLanguage[49] = 9;
        // The planted current language. It differs from 7 and 9, so reading 26 after the call
        // shows that nothing was selected.
        g_nOcrLang[0] = 26;
        CImage img = card(24, 1200, 760);
        EXPECT_EQ(fnQuindle_Europe_DL_Mem(img, c.state, 0, 0, 0, nullptr, nullptr), 0);
        EXPECT_EQ(g_nOcrLang[0], c.want);
        g_europeLanguage[3] = g_europeLanguage[49] = 0;
        g_nOcrLang[0] = 0;
    }
}

TEST(RegionEntryPointsTest, AnExceptionIsTracedWithTheOperationsNameAndGivesMinusTwo) {
    InstalledRegion region(kRegionUsa, makeStates(2), 2);
    struct Thrower {
        static void sink(const char* text, void* context) {
            std::string& log = *static_cast<std::string*>(context);
            // The text is stored before the throw, so the log also holds the line that set it off.
            log += text;
            // Throwing from the sink raises the exception in the middle of the run. The lines
            // traced while it is handled do not contain this text, so they are logged without a
            // second throw.
            if (std::strstr(text, "Analyse USA state #"))
                throw std::runtime_error("planted");
        }
    };
    std::string log;
    const QuindleTraceSink previous = SetTraceSink(&Thrower::sink, &log);
    CImage img = card();
    const int r = fnQuindle_USA_DL_Mem(img, 1, 0, 0, 0, nullptr, nullptr);
    // The sink writes into the local log, so it must be replaced before the test returns.
    SetTraceSink(previous, nullptr);
    EXPECT_EQ(r, -2);
    EXPECT_NE(log.find("Description:USA_DL_Mem\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Exception On File:RegionEntryPoints.cpp"), std::string::npos) << log;
    EXPECT_EQ(log.find("Total Time"), std::string::npos);
    EXPECT_EQ(g_resImg.GetWidth(), 1);
}

TEST(RegionEntryPointsTest, FileForms) {
    ScratchDir dir;
    CImage img = card();
    ASSERT_TRUE(img.ExportFile(dir.path("card.bmp").GetString()));
    const std::wstring path(dir.path("card.bmp").GetString());
    // Nothing is written under this name in the scratch directory, so reading it fails and the
    // call gives -1.
    const std::wstring missing = path + L".none";
    // Both regions are installed together. They are destroyed in reverse order, and each puts back
    // only the entries of its own region.
    InstalledRegion usa(kRegionUsa, makeStates(2, 1), 2);
    InstalledRegion africa(kRegionAfrica, makeStates(2, 1), 2);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        int (*call)(wchar_t*, int);
        std::wstring file;
        int state;
        int want;
    };
    auto usaFile = [](wchar_t* p, int s) { return fnQuindle_USA_DL(p, s, 0, 0); };
    auto africaFile = [](wchar_t* p, int s) { return fnQuindle_Africa_DL(p, s, 0, 0); };
    const Case cases[] = {
        {"USA: a card", usaFile, path, 0, 0},
        {"USA: state out of range", usaFile, path, 2, -10},
        {"USA: no templates", usaFile, path, 1, -9},
        {"USA: a file that cannot be read", usaFile, missing, 0, -1},
        {"Africa: a card", africaFile, path, 0, 0},
        {"Africa: the image form's -9 passed on", africaFile, path, 1, -9},
        {"Africa: a file that cannot be read", africaFile, missing, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_resImg.Reallocate(1, 1, 24);
        // The entry points take a writable wchar_t*, while the case is const, so each call gets
        // its own copy.
        std::wstring file = c.file;
        EXPECT_EQ(c.call(file.data(), c.state), c.want);
        // A successful call keeps the 200-pixel-wide card; after any failure the width is still
        // the 1 set above.
        EXPECT_EQ(g_resImg.GetWidth(), c.want == 0 ? img.GetWidth() : 1);
    }
}

TEST(RegionEntryPointsTest, EuropeWithoutAPathWorksOnTheKeptImageAndShrinksIt) {
    InstalledRegion region(kRegionEurope, makeStates(2), 2, makeStates(2), makeStates(2));
    g_findIdKeptImg = card(24, 1200, 760);
    std::wstring empty;
    // A string of nothing but its terminator stands for "no path".
    wchar_t none[1] = {L'\0'};
    EXPECT_EQ(fnQuindle_Europe_DL(none, 0, 0, 0), 0);
    EXPECT_EQ(g_resImg.GetWidth(), 1200);
    // The first call uses up the kept image, which is why the same call below ends with a result 1
    // pixel wide instead of 1200.
    EXPECT_EQ(g_findIdKeptImg.GetWidth(), 1);
    EXPECT_EQ(g_findIdKeptImg.GetBitCount(), 24);
    // Nothing kept: the 1 x 1 image runs and finds nothing.
    EXPECT_EQ(fnQuindle_Europe_DL(none, 0, 0, 0), 0);
    EXPECT_EQ(g_resImg.GetWidth(), 1);
}

TEST(RegionEntryPointsTest, MedicalCardsNeverHandTheRunAnInfraredImage) {
    ScratchDir dir;
    CImage img = card();
    CImage ir(200, 120, 8);
    // A value found nowhere in the card, which holds 200 and 0, so a 77 in the result can only
    // come from the companion.
    ir.Set(77);
    ASSERT_TRUE(img.ExportFile(dir.path("card.bmp").GetString()));
    ASSERT_TRUE(ir.ExportFile(dir.path("card_IR.bmp").GetString()));
    std::wstring path(dir.path("card.bmp").GetString());
    struct Case {
        const char* name;
        int region;
        bool irInRed;
    };
    const Case cases[] = {{"USA takes the companion", kRegionUsa, true},
                          {"medical cards do not", kRegionMedical, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both regions get the same state flags and the same files, so a different result comes
        // from the entry point and not from the templates.
        InstalledRegion region(c.region, makeStates(1, -1, 0x0100), 1);
        const int r = c.region == kRegionUsa ? fnQuindle_USA_DL(path.data(), 0, 0, 0)
                                             : fnQuindle_MedicalCards(path.data(), 0, 0, 0);
        EXPECT_EQ(r, 0);
        // An assertion, because the next line reads the third byte of a pixel, which is the red
        // one only in a 24-bit image.
        ASSERT_EQ(g_resImg.GetBitCount(), 24);
        EXPECT_EQ(g_resImg.GetPtrXY(5, 5)[2], c.irInRed ? 77 : 200);
    }
}
