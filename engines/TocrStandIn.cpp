// "TOCRRdll.dll" stand-in: the six TOCR entry points the drivers call, job types 0 and 1 reading the
// job's file, 2 the shared clipboard block, and libtesseract doing the reading. Each call is logged and
// may be scripted through the control record. Loaded into the library's process (engine type 2) or
// into the OCR server (type 1), where the shared clipboard block is that of the process family named by
// QUINDLE_OBJECT_PREFIX.
#include "TocrStandIn.h"

#include "GlyphInkBoxes.h"
#include "NamedObjects.h"
#include "SharedClipboard.h"
#include "TessBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

using namespace quindle::engines;

namespace {

// One record per loaded module, shared by the tests and all entries: tests set the scripted
// answers in it, and the entries write back what they were called with.
TocrStandInControl s_control;

// What one job number stands for between calls: TOCRDoJob fills it, TOCRWaitForJob reports the
// status and TOCRGetJobResults packs the items.
struct Job {
    int32_t status = TOCRJOBSTATUS_IDLE;
    std::vector<TOCRRESULTSITEM> items;
    int dpi = 300;
};

std::map<int32_t, Job> s_jobs;
// Counts up only, even across a shutdown of all jobs, so a stale number is not handed out again
// and is answered as illegal.
int32_t s_nextJob = 1;

// The stand-in is not the library: like the server it serves, it takes the name prefix of its process
// family from the environment.
void takePrefix() {
    // The environment is read on the first call only; later changes to the variable have no
    // effect. TOCRInitialise and TOCRDoJob both call this, so the prefix is set before a job opens
    // the shared clipboard.
    static bool taken = false;
    if (taken)
        return;
    taken = true;
    if (const char* p = std::getenv("QUINDLE_OBJECT_PREFIX"))
        quindle::ipc::SetNamedObjectPrefix(p);
}

// Entries log before they look for an injected answer, so a call made to fail still shows in the
// log.
void logCall(const std::string& text) {
    s_control.log.calls.push_back(text);
}

// A one-time answer wins over the standing one and is used up by this call. When neither exists,
// result keeps the caller's value, which lets TOCRSetErrorMode ignore the return value.
bool injected(const char* entry, int32_t& result) {
    auto once = s_control.answerOnce.find(entry);
    if (once != s_control.answerOnce.end()) {
        result = once->second;
        s_control.answerOnce.erase(once);
        return true;
    }
    auto it = s_control.log.answers.find(entry);
    if (it == s_control.log.answers.end())
        return false;
    result = it->second;
    return true;
}

// Only the first character counts, and one above 255 becomes "?", as U+20AC does. The test against
// 0 matters where wchar_t is signed.
uint16_t ansiByte(const std::wstring& text) {
    if (text.empty())
        return '?';
    const wchar_t c = text[0];
    return static_cast<uint16_t>(c >= 0 && c < 256 ? c : '?');
}

// Keeps a coordinate or extent outside 0 to 65535 from wrapping when narrowed: -3 becomes 0, not
// 65533.
uint16_t clamp16(int v) {
    return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

TOCRRESULTSITEM item(uint16_t character, float confidence, int left, int top, int right, int bottom) {
    return TocrItem(character, confidence, clamp16(left), clamp16(top), clamp16(right - left),
                    clamp16(bottom - top));
}

// One item per character, a space between words, CR and LF between lines (placed at the line's left
// edge, where they never run into a character).
std::vector<TOCRRESULTSITEM> itemsOf(const std::vector<Line>& lines) {
    std::vector<TOCRRESULTSITEM> out;
    for (size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        if (l) {
            out.push_back(item(13, 1.0f, 0, line.box.top, 0, line.box.bottom));
            out.push_back(item(10, 1.0f, 0, line.box.top, 0, line.box.bottom));
        }
        for (size_t w = 0; w < line.words.size(); ++w) {
            if (w) {
                // The space fills the gap between the inclusive word boxes: words ending at 40 and
                // starting at 50 give a space from 41 to 49. When the words touch or overlap, max
                // keeps the right edge from falling left of the left one, so the width is 0 and
                // not negative.
                const int left = line.words[w - 1].box.right + 1;
                const int right = std::max(left, line.words[w].box.left - 1);
                out.push_back(item(' ', 1.0f, left, line.box.top, right, line.box.bottom));
            }
            for (const Symbol& s : line.words[w].symbols)
                out.push_back(
                    item(ansiByte(s.text), s.confidence, s.box.left, s.box.top, s.box.right, s.box.bottom));
        }
    }
    return out;
}

bool clipboardImage(GreyImage& grey) {
    std::vector<uint8_t> dib;
    if (!quindle::clipboard::ReadSharedClipboard(dib))
        return false;
    quindle::clipboard::DibView v;
    if (!quindle::clipboard::ParsePackedDib(dib.data(), dib.size(), v))
        return false;
    // A bottom-up bitmap is walked with a negative step from its top row, which lies last in
    // memory.
    const ptrdiff_t step = v.topDown ? static_cast<ptrdiff_t>(v.stride) : -static_cast<ptrdiff_t>(v.stride);
    return GreyFromPixels(v.width, v.height, v.bitCount, v.palette, v.paletteEntries, v.Row(0), step, grey);
}

// Reads the job's image and recognises it; the job ends in error when the image cannot be read.
void runJob(Job& job, const TOCRJOBINFO& info) {
    // Cleared first, so a job number used again does not keep the items of its previous image when
    // this read fails.
    job.items.clear();
    job.status = TOCRJOBSTATUS_DONE;
    // Scripted items need no image: the job ends as done without opening the file or the
    // clipboard, and the recorded image size stays as it was.
    if (s_control.scripted) {
        job.items = s_control.items;
        return;
    }
    GreyImage grey;
    bool ok = false;
    if (info.JobType == TOCRJOBTYPE_TIFFFILE || info.JobType == TOCRJOBTYPE_DIBFILE)
        ok = info.InputFile && LoadGreyImage(info.InputFile, grey);
    else if (info.JobType == TOCRJOBTYPE_DIBCLIPBOARD)
        ok = clipboardImage(grey);
    if (!ok) {
        job.status = TOCRJOBSTATUS_ERROR;
        return;
    }
    s_control.imageWidth = grey.width;
    s_control.imageHeight = grey.height;
    job.dpi = grey.dpi;
    Options options;
    options.pageSegMode = 6;
    // Always on, so a job that disables every character reads nothing instead of falling back to
    // all characters.
    options.useWhitelist = true;
    options.whitelist = s_control.whitelist;
    // The characters TOCR reads are ANSI, left to right: the engine's order is the text's.
    options.readingOrderInWords = true;
    std::vector<Line> lines;
    Recognise(grey, options, lines);
    // TOCR answers one item per character, boxed on the glyph's ink in the image's own frame.
    SplitSymbolsIntoCharacters(lines);
    FitSymbolsToInk(grey, lines);
    job.items = itemsOf(lines);
}

std::string hex(const uint8_t* bytes, size_t n) {
    std::string out;
    // Two digits and the terminating NUL per byte: 10 is written as "0a".
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        out += b;
    }
    return out;
}

} // namespace

QUINDLE_STANDIN_EXPORT TocrStandInControl* TocrStandInControlRecord() {
    return &s_control;
}

QUINDLE_STANDIN_EXPORT int32_t TOCRSetErrorMode(int32_t jobNo, int32_t errorMode) {
    logCall("TOCRSetErrorMode " + std::to_string(jobNo) + " " + std::to_string(errorMode));
    int32_t r = TOCR_OK;
    injected("TOCRSetErrorMode", r);
    return r;
}

QUINDLE_STANDIN_EXPORT int32_t TOCRInitialise(int32_t* jobNo, const uint8_t* startupData) {
    takePrefix();
    logCall("TOCRInitialise " + (startupData ? hex(startupData, kTocrStartupBytes) : std::string("-")));
    // Recorded ahead of any injected failure, so a test can check the startup data of a refused
    // call too.
    if (startupData)
        std::memcpy(s_control.startup, startupData, kTocrStartupBytes);
    int32_t r = TOCR_OK;
    if (injected("TOCRInitialise", r))
        return r;
    if (!jobNo)
        return TOCRERR_INVALIDPARAMETER;
    *jobNo = s_nextJob++;
    s_jobs[*jobNo] = Job();
    return TOCR_OK;
}

QUINDLE_STANDIN_EXPORT int32_t TOCRShutdown(int32_t jobNo) {
    logCall("TOCRShutdown " + std::to_string(jobNo));
    int32_t r = TOCR_OK;
    if (injected("TOCRShutdown", r))
        return r;
    // The default number stands for all jobs and succeeds even when none is open. Any other number
    // must be known, so shutting the same job down twice answers TOCRERR_ILLEGALJOBNO the second
    // time.
    if (jobNo == TOCRJOBNO_DEFAULT) {
        s_jobs.clear();
        return TOCR_OK;
    }
    return s_jobs.erase(jobNo) ? TOCR_OK : TOCRERR_ILLEGALJOBNO;
}

// The job runs to its end inside this call. An image that cannot be read still answers TOCR_OK
// here; the caller learns of it from the status that TOCRWaitForJob gives.
QUINDLE_STANDIN_EXPORT int32_t TOCRDoJob(int32_t jobNo, TOCRJOBINFO* jobInfo) {
    takePrefix();
    const std::string file = jobInfo && jobInfo->InputFile ? jobInfo->InputFile : "";
    logCall("TOCRDoJob " + std::to_string(jobNo) + " " + std::to_string(jobInfo ? jobInfo->JobType : -1) +
            " " + file);
    int32_t r = TOCR_OK;
    if (injected("TOCRDoJob", r))
        return r;
    auto job = s_jobs.find(jobNo);
    if (job == s_jobs.end())
        return TOCRERR_ILLEGALJOBNO;
    if (!jobInfo)
        return TOCRERR_INVALIDPARAMETER;
    // The request is recorded before its type is checked, so a test also sees the fields of a job
    // refused for its type.
    ++s_control.jobs;
    s_control.jobType = jobInfo->JobType;
    s_control.inputFile = file;
    s_control.options = jobInfo->ProcessOptions;
    s_control.whitelist.clear();
    // Turns the table of disabled characters into the list of allowed ones that runJob passes to
    // the engine. It starts at 1 because character 0 is the NUL. The list is rebuilt per job, so
    // nothing carries over from the previous one.
    for (int c = 1; c < kTocrCharacters; ++c)
        if (!jobInfo->ProcessOptions.DisableCharacter[c])
            s_control.whitelist.push_back(static_cast<wchar_t>(c));
    if (jobInfo->JobType < TOCRJOBTYPE_TIFFFILE || jobInfo->JobType > TOCRJOBTYPE_DIBCLIPBOARD)
        return TOCRERR_INVALIDPARAMETER;
    job->second.status = TOCRJOBSTATUS_BUSY;
    runJob(job->second, *jobInfo);
    return TOCR_OK;
}

QUINDLE_STANDIN_EXPORT int32_t TOCRWaitForJob(int32_t jobNo, int32_t* jobStatus) {
    logCall("TOCRWaitForJob " + std::to_string(jobNo));
    int32_t r = TOCR_OK;
    if (injected("TOCRWaitForJob", r))
        return r;
    auto job = s_jobs.find(jobNo);
    if (job == s_jobs.end())
        return TOCRERR_ILLEGALJOBNO;
    // -2 means "not scripted"; every other value, -1 included, replaces the job's real status.
    if (jobStatus)
        *jobStatus = s_control.jobStatus != -2 ? s_control.jobStatus : job->second.status;
    return TOCR_OK;
}

// Meant to be called twice: with no buffer it reports the size, then with a buffer of that size it
// fills it. The items stay in the job, so the results can be fetched again.
QUINDLE_STANDIN_EXPORT int32_t TOCRGetJobResults(int32_t jobNo, int32_t* resultsBytes, void* results) {
    logCall("TOCRGetJobResults " + std::to_string(jobNo) + (results ? " buffer" : " size"));
    int32_t r = TOCR_OK;
    if (injected("TOCRGetJobResults", r))
        return r;
    auto job = s_jobs.find(jobNo);
    if (job == s_jobs.end())
        return TOCRERR_ILLEGALJOBNO;
    if (!resultsBytes)
        return TOCRERR_INVALIDPARAMETER;
    const std::vector<TOCRRESULTSITEM>& items = job->second.items;
    const size_t own = kTocrResultsHeaderBytes + kTocrResultItemBytes * items.size();
    // A scripted size replaces the computed one, with -1 meaning none. A size of 0 or less ends
    // the call below without writing to the buffer.
    const int32_t size = s_control.resultsBytes != -1 ? s_control.resultsBytes : static_cast<int32_t>(own);
    *resultsBytes = size;
    if (!results || size <= 0)
        return TOCR_OK;
    // Applies only to the call with a buffer, so a test can let the size query succeed and the
    // fetch fail.
    if (s_control.bufferedResultsAnswer)
        return s_control.bufferedResultsAnswer;
    // The caller's buffer holds the size reported.
    std::vector<uint8_t> all(own, 0);
    TOCRRESULTSHEADER header{};
    header.StructId = TOCRRESULTSHEADER_STRUCTID;
    header.XPixelsPerInch = header.YPixelsPerInch = job->second.dpi;
    // The scripted count changes the header alone; the items copied and the mean confidence still
    // follow the real list.
    header.NumItems =
        s_control.headerItems != -1 ? s_control.headerItems : static_cast<int32_t>(items.size());
    float sum = 0.0f;
    for (const TOCRRESULTSITEM& i : items)
        sum += i.Confidence;
    header.MeanConfidence = items.empty() ? 0.0f : sum / static_cast<float>(items.size());
    std::memcpy(all.data(), &header, sizeof header);
    if (!items.empty())
        std::memcpy(all.data() + kTocrResultsHeaderBytes, items.data(), kTocrResultItemBytes * items.size());
    // Copies the smaller of the two sizes. A scripted size below the real one cuts the block short
    // to fit the caller's buffer; a larger one leaves the rest of that buffer untouched instead of
    // reading past the end of the block.
    std::memcpy(results, all.data(), std::min(all.size(), static_cast<size_t>(size)));
    return TOCR_OK;
}
