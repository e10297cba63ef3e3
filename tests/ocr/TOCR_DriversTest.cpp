// The TOCR drivers on the scripted engine, in this process through the "TOCRRdll.dll" stand-in and
// through the OCR server in script mode: load and initialisation, the job type and the allowed
// characters of a job, each failure code, the text read's new start after a failed wait, the typeless
// driver's second read, and results that claim more than they hold.
#include "EngineFixtures.h"
#include "OcrServerFixtures.h"
#include "engines/TocrStandIn.h"

#include "ocr/TOCR2_Analyse.h"
#include "ocr/TOCR_Analyse.h"
#include "ocr/TOCR_Analyse_64.h"

#include "contours/TraceCapture.h"

#include "CImage.h"
#include "CRegKeyMFC.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

using namespace ocrtest;
using quindle::engines::TocrItem;
using quindle::engines::TocrStandInControl;

namespace {

// Well above the two characters the scripted engines return, so the capacity never shapes a result
// in these tests.
constexpr int kCapacity = 32;

std::string tocrPath() {
    return EnginesDir() + "/TOCRRdll.dll";
}

// Calls after the first one starting with prefix.
std::vector<std::string> callsAfter(const std::vector<std::string>& calls, const std::string& prefix) {
    // Searching backwards from position 0 can match at the start only, which makes rfind a test
    // for a prefix.
    auto it = std::find_if(calls.begin(), calls.end(),
                           [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    // An empty result means either that no call matched or that the match was the last call. A
    // test that expects emptiness needs other proof that the call was made, such as the return
    // code.
    return it == calls.end() ? std::vector<std::string>() : std::vector<std::string>(it + 1, calls.end());
}

// A logged call is its entry point followed by its arguments, as in "TOCRShutdown -1". Cutting at
// the first space leaves the name, and a call without arguments is taken whole.
std::vector<std::string> names(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        out.push_back(c.substr(0, c.find(' ')));
    return out;
}

// One read of either driver kind, and what the engine was asked.
class Rig {
public:
    // Tests own a rig through a pointer to this base, so the destructor has to be virtual for the
    // driver inside to be ended.
    virtual ~Rig() = default;
    virtual TocrDriver& driver() = 0;
    virtual int32_t lastJobType() = 0;
    virtual TOCRPROCESSOPTIONS lastOptions() = 0;

    int read(const wchar_t* file, const wchar_t* allowed, OcrReadForm form = OcrReadForm::Text,
             bool fromImage = false) {
        // The text is shared by successive reads on one rig. Emptying it keeps an earlier result
        // from passing for that of a read that failed.
        text.Empty();
        return form == OcrReadForm::Text
                   ? driver().TextRead(file, allowed, text, records, image, fromImage, kCapacity)
                   : driver().GlyphRead(file, allowed, text, records, image, fromImage, kCapacity);
    }

    CString text;
    OCR_RES records[kCapacity] = {};
    CImage image{40, 20, 8};
};

// The driver calls the engine in its constructor, so the script and the refusals must be in the
// control block before it is made. Tests that alter job answers only may do so afterwards through
// tocr.
class InProcessRig : public Rig {
public:
    explicit InProcessRig(const std::map<std::string, int32_t>& answers = {}) {
        if (!tocr)
            return;
        tocr->scripted = true;
        // Every successful read on this rig gives two characters and the text "45" unless a test
        // changes the items.
        tocr->items = {TocrItem('4', 0.9f, 10, 5, 8, 20), TocrItem('5', 0.9f, 30, 5, 8, 20)};
        for (const auto& [entry, answer] : answers)
            tocr->log.answers[entry] = answer;
        m_driver = std::make_unique<TOCR2_Analyse>(Wide(EnginesDir()));
    }
    TocrDriver& driver() override { return *m_driver; }
    int32_t lastJobType() override { return tocr->jobType; }
    TOCRPROCESSOPTIONS lastOptions() override { return tocr->options; }

    StandIn<TocrStandInControl> tocr{tocrPath(), quindle::engines::kTocrStandInControlEntry};

private:
    std::unique_ptr<TOCR2_Analyse> m_driver;
};

// Answers of a server that reads two characters; a case replaces the answers of some codes.
std::string serverScript(const std::map<uint32_t, std::string>& replaced = {}) {
    // Each line starts with the request code it answers. Characters 52 and 53 are '4' and '5' with
    // the boxes of the in-process rig, so parameterised tests can expect the same "45" from both.
    std::map<uint32_t, std::string> lines = {
        {20, "20 status 0"},         {21, "21 status 0"},
        {22, "22 status 0 u32 4 3"}, {23, "23 status 0"},
        {25, "25 status 0"},         {26, "26 status 0"},
        {27, "27 status 0 u32 8 1"}, {34, "34 status 0 items 2 52,0.9,10,5,8,20 53,0.9,30,5,8,20"}};
    // A replacement may hold two lines for one code, which then answer the first and the second
    // request of that code in turn.
    for (const auto& [code, text] : replaced)
        lines[code] = text;
    std::string script;
    for (const auto& [code, text] : lines)
        script += text + "\n";
    return script;
}

// Holds the server session and a driver that talks over its channel. What the driver asked is read
// back from the server's request log, not from the driver.
class ServerRig : public Rig {
public:
    explicit ServerRig(const std::map<uint32_t, std::string>& replaced = {})
        : m_session(serverScript(replaced)) {
        // A session that does not open leaves the driver null, which ok() reports. driver() must
        // not be called then.
        if (!m_session.Open())
            return;
        m_driver = std::make_unique<TOCR_Analyse_64>(Wide(EnginesDir()), *m_session.channel);
    }
    // The driver goes first because its end still sends requests 23 and 21 over the session's
    // channel.
    ~ServerRig() override { m_driver.reset(); }
    TocrDriver& driver() override { return *m_driver; }
    bool ok() const { return m_driver != nullptr; }
    // Runs through the whole log, so the last request 26 wins when a rig has read several times.
    // With no job sent, the result is a default record without bytes.
    serverkit::Logged lastJob() {
        serverkit::Logged job;
        for (const serverkit::Logged& r : m_session.server.Requests())
            if (r.code == 26)
                job = r;
        return job;
    }
    int32_t lastJobType() override { return static_cast<int32_t>(lastJob().At(12)); }
    TOCRPROCESSOPTIONS lastOptions() override {
        TOCRPROCESSOPTIONS o{};
        const serverkit::Logged job = lastJob();
        // The options start at byte 1044 of the job request, and 1584 - 1044 leaves 540 bytes for
        // them. A shorter request gives zeroed options, not a read past its end.
        if (job.bytes.size() >= 1584)
            std::memcpy(&o, job.bytes.data() + 1044, sizeof o);
        return o;
    }
    std::vector<uint32_t> codes() { return m_session.server.Codes(); }
    // Ends the driver but keeps the session, so the requests sent at its end can still be read
    // with codes(). No read may follow.
    void endDriver() { m_driver.reset(); }

private:
    serverkit::ServerSession m_session;
    std::unique_ptr<TOCR_Analyse_64> m_driver;
};

enum class Kind { InProcess, Server };

// Both kinds are scripted with the same two characters, so a test on the result cannot tell which
// engine it runs on.
std::unique_ptr<Rig> makeRig(Kind kind) {
    if (kind == Kind::InProcess)
        return std::make_unique<InProcessRig>();
    return std::make_unique<ServerRig>();
}

class TocrDriverJobsTest : public ::testing::TestWithParam<Kind> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, TocrDriverJobsTest, ::testing::Values(Kind::InProcess, Kind::Server),
                         [](const ::testing::TestParamInfo<Kind>& p) {
                             // Gives the instances readable names in the test report instead of
                             // the indexes 0 and 1.
                             return p.param == Kind::InProcess ? "InProcess" : "Server";
                         });

TEST_P(TocrDriverJobsTest, TheJobTypeComesFromTheExtensionOrTheClipboard) {
    const std::unique_ptr<Rig> rig = makeRig(GetParam());
    ASSERT_TRUE(rig->driver().IsReady());
    // Only the last extension counts, in any letter case: "Name.tif.bmp" is type 1, and so is
    // "Name.tiff". A dot in a folder name, as in "/f.x/Name", is not an extension.
    const struct {
        const wchar_t* file;
        int32_t type;
    } cases[] = {{L"/f/Name.tif", 0}, {L"/f/Name.TIF", 0}, {L"/f/Name.Tif", 0}, {L"/f/Name.tiff", 1},
                 {L"/f/Name.bmp", 1}, {L"/f/Name", 1},     {L"/f.x/Name", 1},   {L"/f/Name.tif.bmp", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.file));
        EXPECT_EQ(rig->read(c.file, L"0123456789"), 2);
        EXPECT_EQ(rig->lastJobType(), c.type);
    }
    // With the image as the source the file name is empty and the type is 2, whatever the
    // extension rule would give.
    EXPECT_EQ(rig->read(L"", L"0123456789", OcrReadForm::Text, true), 2);
    EXPECT_EQ(rig->lastJobType(), 2);
    EXPECT_EQ(TextOf(rig->text), L"45");
}

TEST_P(TocrDriverJobsTest, TheAllowedCharactersAreTheOnlyOnesEnabled) {
    const std::unique_ptr<Rig> rig = makeRig(GetParam());
    ASSERT_EQ(rig->read(L"/f/Number.bmp", L"&0123456789"), 2);
    TOCRPROCESSOPTIONS o = rig->lastOptions();
    EXPECT_EQ(o.StructId, 1);
    EXPECT_EQ(o.LexOff, 1) << "a leading & turns the lexicon off";
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        // The loop also covers '&' itself: as the leading mark it is not an allowed character, so
        // its entry is expected to be 1.
        EXPECT_EQ(o.DisableCharacter[c], (c >= '0' && c <= '9') ? 0 : 1);
    }
    // One sum checks that these options all stay off; when it fails, the fields have to be looked
    // at one by one.
    EXPECT_EQ(o.InvertWholePage + o.DeskewOff + o.Orientation + o.NoiseRemoveOff + o.LineRemoveOff +
                  o.DeshadeOff + o.InvertOff + o.SectioningOn + o.MergeBreakOff + o.LineRejectOff +
                  o.CharacterRejectOff,
              0);
    ASSERT_EQ(rig->read(L"/f/Name.bmp", L"AB&"), 2);
    o = rig->lastOptions();
    EXPECT_EQ(o.LexOff, 0);
    EXPECT_EQ(o.DisableCharacter['&'], 0) << "a later & is an allowed character";
    EXPECT_EQ(o.DisableCharacter['A'], 0);
    EXPECT_EQ(o.DisableCharacter['C'], 1);
}

// A read passes through start, wait, status, size and results, and each row breaks one step. The
// values -2, -1 and 0 in the number columns let a job pass: the row for unread results gets as far
// as the last step with -2 and -1.
TEST(TocrDriversTest, EachFailureOfTheInProcessEngineHasItsCode) {
    struct Case {
        const char* name;
        std::map<std::string, int32_t> answers;
        int32_t jobStatus, resultsBytes, bufferedAnswer;
        int expected;
    } cases[] = {
        {"initialisation refused", {{"TOCRInitialise", 5}}, -2, -1, 0, TocrDriver::kNotReady},
        {"error mode refused", {{"TOCRSetErrorMode", 1}}, -2, -1, 0, TocrDriver::kNotReady},
        {"job not started", {{"TOCRDoJob", 3}}, -2, -1, 0, TocrDriver::kJobNotStarted},
        {"wait failed", {{"TOCRWaitForJob", 9}}, -2, -1, 0, TocrDriver::kWaitFailed},
        {"job ended in error", {}, TOCRJOBSTATUS_ERROR, -1, 0, TocrDriver::kJobNotDone},
        {"empty results", {}, -2, 0, 0, TocrDriver::kJobNotDone},
        {"results too large to hold", {}, -2, 0x7FFFFFFF, 0, TocrDriver::kJobNotDone},
        {"size not read", {{"TOCRGetJobResults", 4}}, -2, -1, 0, TocrDriver::kSizeNotRead},
        {"results not read", {}, -2, -1, 4, TocrDriver::kResultsNotRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusals go in through the constructor because the first two rows concern calls made
        // while the driver is being built. The numbers set below matter only once a job runs.
        InProcessRig rig(c.answers);
        ASSERT_TRUE(rig.tocr);
        rig.tocr->jobStatus = c.jobStatus;
        rig.tocr->resultsBytes = c.resultsBytes;
        // The results are fetched by two calls to the same entry, first for the size and then with
        // a buffer. This answer applies to the second, while a refusal in the answers map already
        // stops the first.
        rig.tocr->bufferedResultsAnswer = c.bufferedAnswer;
        // Both reads run on the same rig, so this also shows that a failed read leaves the driver
        // giving the same code to the next one.
        for (OcrReadForm form : {OcrReadForm::Text, OcrReadForm::Glyphs})
            EXPECT_EQ(rig.read(L"/f/Number.bmp", L"0123456789", form), c.expected);
    }
    // A field-image name that does not fit the job's name field is not started.
    InProcessRig rig;
    // The name has 1 + 1030 + 4 = 1035 characters.
    const std::wstring longName = L"/" + std::wstring(1030, L'n') + L".bmp";
    EXPECT_EQ(rig.read(longName.c_str(), L"0123456789"), TocrDriver::kJobNotStarted);
    // The engine's own job count proves that the refusal came from the driver before any job
    // reached the engine.
    EXPECT_EQ(rig.tocr->jobs, 0);
}

// The codes follow the steps of a read: 20 loads the engine, 22 initialises it, 26 starts a job,
// 27 waits for it and 34 fetches the results. The last row answers 34 twice, first with a size and
// then with a refusal.
TEST(TocrDriversTest, EachFailureThroughTheServerHasItsCode) {
    struct Case {
        const char* name;
        std::map<uint32_t, std::string> replaced;
        int expected;
    } cases[] = {
        {"engine not loaded", {{20, "20 status 1"}}, TocrDriver::kNotReady},
        {"initialisation refused", {{22, "22 status 5"}}, TocrDriver::kNotReady},
        {"job not started", {{26, "26 status 1"}}, TocrDriver::kJobNotStarted},
        {"wait failed", {{27, "27 status 1"}}, TocrDriver::kWaitFailed},
        {"job not done", {{27, "27 status 0 u32 8 0"}}, TocrDriver::kJobNotDone},
        {"empty results", {{34, "34 status 0 u32 8 0"}}, TocrDriver::kJobNotDone},
        {"size not read", {{34, "34 status 4"}}, TocrDriver::kSizeNotRead},
        {"results not read", {{34, "34 status 0 u32 8 52\n34 status 4"}}, TocrDriver::kResultsNotRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerRig rig(c.replaced);
        // Holds even when the server could not load the engine: the driver object exists all the
        // same and answers reads with kNotReady.
        ASSERT_TRUE(rig.ok());
        // The glyph form is used since it returns on a failed wait without further requests, while
        // the text form starts the engine again, as the next test shows.
        EXPECT_EQ(rig.read(L"/f/Number.bmp", L"0123456789", OcrReadForm::Glyphs), c.expected);
    }
}

TEST(TocrDriversTest, AFailedWaitInTheServersTextReadStartsTheEngineAgain) {
    ServerRig rig({{27, "27 status 1"}});
    ASSERT_TRUE(rig.ok());
    EXPECT_EQ(rig.read(L"/f/Number.bmp", L"0123456789", OcrReadForm::Text), -3);
    std::vector<uint32_t> codes = rig.codes();
    // The range below starts four elements before the end, which is valid only if that many
    // requests were logged.
    ASSERT_GE(codes.size(), 4u);
    // After the failed wait come shutdown, error mode and initialisation. The read is not
    // repeated, and its caller still gets -3.
    EXPECT_EQ(std::vector<uint32_t>(codes.end() - 4, codes.end()), (std::vector<uint32_t>{27, 23, 25, 22}));
    // The glyph read answers at once.
    EXPECT_EQ(rig.read(L"/f/Number.bmp", L"0123456789", OcrReadForm::Glyphs), -3);
    codes = rig.codes();
    EXPECT_EQ(codes.back(), 27u);
}

TEST(TocrDriversTest, OnlyTheTypelessDriverStartsAgainInProcessAfterAFailedWait) {
    StandIn<TocrStandInControl> tocr(tocrPath(), quindle::engines::kTocrStandInControlEntry);
    ASSERT_TRUE(tocr);
    tocr->scripted = true;
    // This answer stays in force for every wait, so a driver that read again would log a second
    // job after its restart.
    tocr->log.answers["TOCRWaitForJob"] = 9;
    {
        TOCR_Analyse typeless(Wide(EnginesDir()));
        CString text;
        OCR_RES records[kCapacity];
        CImage image;
        // Drops the calls made while loading, which would otherwise be mixed with those of the
        // read.
        tocr->log.calls.clear();
        EXPECT_EQ(typeless.TextRead(L"/f/a.bmp", L"1", text, records, image, false, kCapacity), -3);
        EXPECT_EQ(names(callsAfter(tocr->log.calls, "TOCRWaitForJob")),
                  (std::vector<std::string>{"TOCRShutdown", "TOCRSetErrorMode", "TOCRInitialise"}));
        EXPECT_EQ(callsAfter(tocr->log.calls, "TOCRWaitForJob")[0], "TOCRShutdown -1");
    }
    {
        TOCR2_Analyse inProcess(Wide(EnginesDir()));
        CString text;
        OCR_RES records[kCapacity];
        CImage image;
        // The first driver ended with the scope above and logged its shutdown there. Clearing here
        // leaves the calls of this read alone.
        tocr->log.calls.clear();
        EXPECT_EQ(inProcess.TextRead(L"/f/a.bmp", L"1", text, records, image, false, kCapacity), -3);
        // The -3 above already shows that a wait took place, so the empty list means that nothing
        // followed it.
        EXPECT_TRUE(callsAfter(tocr->log.calls, "TOCRWaitForJob").empty());
    }
}

TEST(TocrDriversTest, TheTypelessDriverReloadsAndReadsAgainAfterAFailedGlyphRead) {
    StandIn<TocrStandInControl> tocr(tocrPath(), quindle::engines::kTocrStandInControlEntry);
    ASSERT_TRUE(tocr);
    tocr->scripted = true;
    tocr->items = {TocrItem('7', 0.9f, 10, 5, 8, 20)};
    TOCR_Analyse typeless(Wide(EnginesDir()));
    tocr->log.calls.clear();
    // Used up by the first job only, so the second try after the reload succeeds.
    tocr->answerOnce["TOCRDoJob"] = 3;
    CString text;
    OCR_RES records[kCapacity];
    CImage image;
    EXPECT_EQ(typeless.GlyphRead(L"/f/a.bmp", L"7", text, records, image, false, kCapacity), 1);
    EXPECT_EQ(TextOf(text), L"7");
    // The refused job is followed by a restart and one complete read, whose two TOCRGetJobResults
    // calls fetch the size and then the data.
    EXPECT_EQ(
        names(tocr->log.calls),
        (std::vector<std::string>{"TOCRDoJob", "TOCRShutdown", "TOCRSetErrorMode", "TOCRInitialise",
                                  "TOCRDoJob", "TOCRWaitForJob", "TOCRGetJobResults", "TOCRGetJobResults"}));
    // A second failure is answered.
    tocr->log.answers["TOCRDoJob"] = 3;
    // Now every start is refused, the repeated one included. The driver tries again once and then
    // returns the code for a job not started.
    EXPECT_EQ(typeless.GlyphRead(L"/f/a.bmp", L"7", text, records, image, false, kCapacity), -2);
}

TEST(TocrDriversTest, LoadingTracesThePathAndTheStartupDataComeFromTheSetting) {
    StandIn<TocrStandInControl> tocr(tocrPath(), quindle::engines::kTocrStandInControlEntry);
    ASSERT_TRUE(tocr);
    // Has to be set before the driver is made, because the startup data is handed over during
    // initialisation. The sixteen hex digits in mixed case give eight bytes, two digits each: "b4"
    // becomes 0xB4.
    SetSettingValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Belmarst\\Pelrune", L"TOCRStartupData",
                    L"0102A3b4C5d6E7f8");
    {
        TraceCapture trace;
        TOCR2_Analyse d(Wide(EnginesDir()));
        EXPECT_EQ(trace.text(), "OCR loaded, " + EnginesDir() + "\\TOCRRdll.dll\n");
        EXPECT_TRUE(d.IsReady());
        EXPECT_GT(d.JobNumber(), 0);
        const uint8_t expected[8] = {0x01, 0x02, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8};
        EXPECT_EQ(std::memcmp(tocr->startup, expected, 8), 0);
        EXPECT_EQ(names(tocr->log.calls), (std::vector<std::string>{"TOCRSetErrorMode", "TOCRInitialise"}));
        EXPECT_EQ(tocr->log.calls[0], "TOCRSetErrorMode -1 0");
        // Leaves the log empty before the scope closes, so what is found afterwards comes from the
        // driver's destructor alone.
        tocr->log.calls.clear();
    }
    EXPECT_EQ(tocr->log.calls, std::vector<std::string>{"TOCRShutdown -1"}) << "the driver's end";
    // A malformed setting gives eight zero bytes.
    SetSettingValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Belmarst\\Pelrune", L"TOCRStartupData", L"01020304");
    uint8_t startup[8];
    TocrDriver::StartupData(startup);
    EXPECT_EQ(std::count(startup, startup + 8, 0), 8);
    // Settings outlive the driver, so they are cleared to keep later tests from reading this
    // value.
    ClearSettings();

    TempFolder empty;
    TraceCapture trace;
    // A folder without the library still yields a usable object: it traces the path it tried,
    // reports that it is not loaded and refuses reads.
    TOCR2_Analyse missing(empty.wide());
    EXPECT_EQ(trace.text(), empty.path() + "\\TOCRRdll.dll not found - OCR did not loaded\n");
    EXPECT_FALSE(missing.IsLoaded());
    CString text(L"kept");
    OCR_RES records[4];
    CImage image;
    EXPECT_EQ(missing.TextRead(L"/f/a.bmp", L"1", text, records, image, false, 4), TocrDriver::kNotReady);
}

TEST(TocrDriversTest, TheServerDriverLoadsStartsAndEndsWithShutdownAndUnload) {
    ServerRig rig;
    ASSERT_TRUE(rig.ok());
    // The same order as in process, with the load in front: load, error mode, initialisation. The
    // 3 checked below comes from the scripted answer to request 22.
    EXPECT_EQ(rig.codes(), (std::vector<uint32_t>{20, 25, 22}));
    EXPECT_EQ(rig.driver().JobNumber(), 3) << "the job number the engine gave";
    rig.endDriver();
    // The shutdown precedes the unload, since the engine must still be loaded to be shut down.
    EXPECT_EQ(rig.codes(), (std::vector<uint32_t>{20, 25, 22, 23, 21}));
}

TEST(TocrDriversTest, ResultsClaimingMoreItemsThanTheyHoldAreReadAsFarAsTheyGo) {
    InProcessRig rig;
    ASSERT_TRUE(rig.tocr);
    // The header claims 1000 items while the buffer holds two, so the count has to be bounded by
    // the size of the results and not taken from the header.
    rig.tocr->headerItems = 1000;
    EXPECT_EQ(rig.read(L"/f/a.bmp", L"0123456789", OcrReadForm::Glyphs), 2);
    EXPECT_EQ(TextOf(rig.text), L"45");
    // The trailing u32 replaces the item count written by the items part, giving the server's
    // results the same false claim of 1000.
    ServerRig server({{34, "34 status 0 items 2 52,0.9,10,5,8,20 53,0.9,30,5,8,20 u32 24 1000"}});
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(server.read(L"/f/a.bmp", L"0123456789"), 2);
}

TEST(TocrDriversTest, AServerThatStopsAnsweringFailsItsFieldAndTheLaterOnesAtOnce) {
    // A server that no longer answers is not waited for field after field: the field whose call went
    // unanswered fails with that call's code, every later one at once, and the driver's end sends
    // nothing more.
    const struct {
        uint32_t code;
        int expected;
    } cases[] = {
        {26, TocrDriver::kJobNotStarted}, {27, TocrDriver::kWaitFailed}, {34, TocrDriver::kSizeNotRead}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The server receives this request but never replies, unlike a status other than 0, which
        // is an answer and leaves the driver ready for more.
        ServerRig rig({{c.code, std::to_string(c.code) + " silent"}});
        ASSERT_TRUE(rig.ok());
        // Shortens the wait for a reply so that each case takes little time. It is set once the
        // rig is up, so loading ran under the usual limit.
        serverkit::ScopedReplyTimeout timeout(200);
        EXPECT_EQ(rig.read(L"/f/Number.bmp", L"0123456789", OcrReadForm::Text), c.expected);
        const std::vector<uint32_t> sent = rig.codes();
        ASSERT_FALSE(sent.empty());
        // For code 27 an answered failure would be followed by 23, 25 and 22. Here the unanswered
        // wait is the last request.
        EXPECT_EQ(sent.back(), c.code) << "the text read does not start the engine again";
        EXPECT_FALSE(rig.driver().IsReady());
        for (OcrReadForm form : {OcrReadForm::Text, OcrReadForm::Glyphs})
            EXPECT_EQ(rig.read(L"/f/Number.bmp", L"0123456789", form), TocrDriver::kNotReady);
        rig.endDriver();
        // The list is the same as after the first field, so neither the two later reads nor the
        // driver's end sent a request.
        EXPECT_EQ(rig.codes(), sent);
    }
}
