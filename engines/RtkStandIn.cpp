// "RTK.dll" stand-in: the RTK engine's client, page and image calls as the RTK driver makes them, the
// page result laid out at the driver's byte offsets, and libtesseract doing the reading. Each call is
// logged and may be scripted through the control record.
#include "RtkStandIn.h"

#include "RTK_Api.h"
#include "TessBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace quindle::engines;
using namespace quindle::rtk_layout;

namespace {

// Plays the engine as a tree of objects handed out as opaque handles: a client owns pages, and a
// page owns its image, the lines read from it and the result records. The caller creates a client,
// inserts and locks a page, reads a file into the page's image, locates, recognises and then
// fetches the result. The actual reading happens in the locate step; the recognise step only
// reports, and the fetch lays the lines out as linked records. Scripted blocks in the control
// record replace the lines read, and the log can replace many return values.
RtkStandInControl s_control;

struct Page;

// Handed out as the image handle. It lives inside its Page, so it must not be freed separately and
// ends with the page.
struct PageImage {
    Page* page = nullptr;
    GreyImage grey;
    // Set once a file has been read; RTKPageLocate leaves a page without an image alone.
    bool loaded = false;
};

struct Page {
    Page() { image.page = this; }
    PageImage image;
    std::vector<Line> lines; // what the layout location found
    // Owns every record of the last result. The records are separate allocations, so growing this
    // vector moves the pointers but not the records that others link to.
    std::vector<std::unique_ptr<uint8_t[]>> records;
    // NUL-terminated runs of substitute characters, addressed by their offset from the start.
    std::vector<uint8_t> substitutes;
};

struct Client {
    // Pages are held by pointer so that a locked page's handle stays valid when the vector grows
    // or shifts. A null slot is a deleted page.
    std::vector<std::unique_ptr<Page>> pages;
    uint32_t language = 1;
};

// Arguments follow the name after one space, as in "RTKClientPageInsert 0"; without arguments the
// name stands alone.
void logCall(const char* name, const std::string& args = std::string()) {
    s_control.log.calls.push_back(args.empty() ? std::string(name) : std::string(name) + " " + args);
}

int answer(const char* name, int own) {
    return s_control.log.Answer(name, own);
}

template <typename T> void put(uint8_t* record, size_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// The trailing parentheses zero the bytes. The last record of a chain relies on this for its null
// next pointer, and so does a count or link that is not written.
uint8_t* newRecord(Page& page, size_t bytes) {
    page.records.emplace_back(new uint8_t[bytes]());
    return page.records.back().get();
}

// The page found by recognition, as the engine's blocks: one block, a space before every word but a
// line's first, ratings from the confidences and the other readings as substitutes.
std::vector<RtkScriptBlock> blocksFromLines(const std::vector<Line>& lines) {
    std::vector<RtkScriptBlock> blocks(1);
    for (const Line& line : lines) {
        RtkScriptLine l;
        for (size_t w = 0; w < line.words.size(); ++w) {
            const Word& word = line.words[w];
            RtkScriptWord sw;
            sw.left = static_cast<int16_t>(word.box.left);
            sw.top = static_cast<int16_t>(word.box.top);
            sw.right = static_cast<int16_t>(word.box.right);
            sw.bottom = static_cast<int16_t>(word.box.bottom);
            // The space count belongs to the word after the gap, so a line's first word has 0.
            sw.spaces = w ? 1 : 0;
            for (const Symbol& s : word.symbols) {
                RtkScriptChar c;
                // Only the first wide character is kept, so a symbol of several characters loses
                // the rest; an empty text gives code 0.
                c.code = static_cast<uint16_t>(s.text[0]);
                c.left = static_cast<int16_t>(s.box.left);
                c.top = static_cast<int16_t>(s.box.top);
                c.right = static_cast<int16_t>(s.box.right);
                c.bottom = static_cast<int16_t>(s.box.bottom);
                // The rating runs against the confidence: 1.0 gives 0, 0.5 gives 128, and 0.0
                // gives 256, which the clamp brings down to 255 so that it fits the byte.
                c.rating =
                    static_cast<uint8_t>(std::clamp(256 - static_cast<int>(s.confidence * 256), 0, 255));
                // A substitute must be one character that fits a byte, and not NUL, which would
                // end its run early. Readings beyond kMaxSubstitutes are dropped.
                for (const std::wstring& alt : s.alternatives)
                    if (alt.size() == 1 && alt[0] > 0 && alt[0] < 256 &&
                        c.substitutes.size() < kMaxSubstitutes)
                        c.substitutes += static_cast<char>(alt[0]);
                sw.chars.push_back(c);
            }
            l.words.push_back(sw);
        }
        blocks[0].lines.push_back(l);
    }
    return blocks;
}

// A new record of bytes, linked after prev at nextOffset, or, as the first of its chain, from parent at
// firstOffset; prev becomes the new record.
uint8_t* chained(Page& page, size_t bytes, uint8_t*& prev, uint8_t* parent, size_t firstOffset,
                 size_t nextOffset) {
    // While prev is null the chain is empty and the parent gets the link; afterwards the record
    // before gets it. The caller therefore needs a fresh null prev for each parent, or the records
    // would join the previous parent's chain.
    uint8_t* r = newRecord(page, bytes);
    put<const uint8_t*>(prev ? prev : parent, prev ? nextOffset : firstOffset, r);
    prev = r;
    return r;
}

// Writes four 16-bit values in a row, so the record's left, top, right and bottom must be adjacent
// and in this order.
void putBox(uint8_t* record, size_t leftOffset, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    const int16_t box[4] = {left, top, right, bottom};
    std::memcpy(record + leftOffset, box, sizeof box);
}

// Writes the blocks as the engine's linked records; the substitute table starts with an empty run, which
// characters without substitutes point at.
const uint8_t* buildPageResult(Page& page, const std::vector<RtkScriptBlock>& blocks) {
    // Frees the records of the page's previous result, so pointers from an earlier fetch end here.
    page.records.clear();
    // Offset 0 is thereby an empty run, and real runs start at 1.
    page.substitutes.assign(1, 0);
    uint8_t* result = newRecord(page, kPageBytes);
    put<uint16_t>(result, kPageBlockCount, static_cast<uint16_t>(blocks.size()));
    uint8_t* prevBlock = nullptr;
    for (const RtkScriptBlock& block : blocks) {
        uint8_t* b = chained(page, kBlockBytes, prevBlock, result, kPageFirstBlock, kBlockNext);
        put<uint16_t>(b, kBlockLineCount, static_cast<uint16_t>(block.lines.size()));
        uint8_t* prevLine = nullptr;
        for (const RtkScriptLine& line : block.lines) {
            uint8_t* l = chained(page, kLineBytes, prevLine, b, kBlockFirstLine, kLineNext);
            put<uint16_t>(l, kLineWordCount, static_cast<uint16_t>(line.words.size()));
            uint8_t* prevWord = nullptr;
            for (const RtkScriptWord& word : line.words) {
                uint8_t* w = chained(page, kWordBytes, prevWord, l, kLineFirstWord, kWordNext);
                putBox(w, kWordLeft, word.left, word.top, word.right, word.bottom);
                put<uint16_t>(w, kWordCharCount, static_cast<uint16_t>(word.chars.size()));
                put<uint8_t>(w, kWordSpaces, word.spaces);
                uint8_t* prevChar = nullptr;
                for (const RtkScriptChar& ch : word.chars) {
                    uint8_t* c = chained(page, kCharBytes, prevChar, w, kWordFirstChar, kCharNext);
                    putBox(c, kCharLeft, ch.left, ch.top, ch.right, ch.bottom);
                    put<uint16_t>(c, kCharCode, ch.code);
                    put<uint8_t>(c, kCharRating, ch.rating);
                    uint16_t offset = 0;
                    if (!ch.substitutes.empty()) {
                        // The run begins where the table ends now. With the first substitutes "1I"
                        // the offset is 1 and the table grows to 4 bytes, NULs included, so the
                        // next run starts at 4.
                        offset = static_cast<uint16_t>(page.substitutes.size());
                        page.substitutes.insert(page.substitutes.end(), ch.substitutes.begin(),
                                                ch.substitutes.end());
                        page.substitutes.push_back(0);
                    }
                    put<uint16_t>(c, kCharSubstitutes, offset);
                }
            }
        }
    }
    // The address is taken only after the last character, because each insertion may move the
    // table. For the same reason the characters store offsets and not pointers.
    put<const uint8_t*>(result, kPageSubstitutes, page.substitutes.data());
    return result;
}

Page* asPage(HRTKPAGE p) {
    return static_cast<Page*>(p);
}

Client* asClient(HRTKCLIENT c) {
    return static_cast<Client*>(c);
}

} // namespace

QUINDLE_STANDIN_EXPORT RtkStandInControl* RtkStandInControlRecord() {
    return &s_control;
}

// The caller owns the new client and gives it back through RTKClientDestroy. A nonzero answer
// creates nothing and leaves *client as it was.
QUINDLE_STANDIN_EXPORT uint16_t RTKClientCreate(HRTKCLIENT* client) {
    logCall("RTKClientCreate");
    const int rc = answer("RTKClientCreate", 0);
    if (rc == 0 && client)
        *client = new Client;
    return static_cast<uint16_t>(rc);
}

// Takes the client's pages, images and result records with it, so handles and pointers obtained
// from them end too. A null client is accepted.
QUINDLE_STANDIN_EXPORT uint16_t RTKClientDestroy(HRTKCLIENT client) {
    logCall("RTKClientDestroy");
    delete asClient(client);
    return 0;
}

QUINDLE_STANDIN_EXPORT uint16_t RTKClientLanguageSet(HRTKCLIENT client, uint32_t language, uint32_t second) {
    logCall("RTKClientLanguageSet", std::to_string(language) + " " + std::to_string(second));
    // Stored before the answer is asked for, so a scripted failure does not undo it. The second
    // language is only logged.
    if (client)
        asClient(client)->language = language;
    return static_cast<uint16_t>(answer("RTKClientLanguageSet", 0));
}

// Counts slots, so deleted pages are included until the last page has gone.
QUINDLE_STANDIN_EXPORT uint16_t RTKClientPageTotalGet(HRTKCLIENT client) {
    logCall("RTKClientPageTotalGet");
    return client ? static_cast<uint16_t>(asClient(client)->pages.size()) : 0;
}

QUINDLE_STANDIN_EXPORT uint16_t RTKClientPageDelete(HRTKCLIENT client, uint16_t index) {
    logCall("RTKClientPageDelete", std::to_string(index));
    Client* c = asClient(client);
    if (!c || index >= c->pages.size())
        return 1;
    // Empties the slot without closing the gap, so that the other pages keep their indexes. Of
    // three pages, deleting index 1 leaves the total at 3 and index 2 on the same page; once 0 and
    // 2 are deleted too, the list is cleared and the total is 0.
    c->pages[index].reset();
    if (std::all_of(c->pages.begin(), c->pages.end(), [](const auto& p) { return !p; }))
        c->pages.clear();
    return 0;
}

QUINDLE_STANDIN_EXPORT uint16_t RTKClientPageInsert(HRTKCLIENT client, uint16_t index) {
    logCall("RTKClientPageInsert", std::to_string(index));
    const int rc = answer("RTKClientPageInsert", 0);
    Client* c = asClient(client);
    if (rc != 0 || !c)
        return static_cast<uint16_t>(rc ? rc : 1);
    // An index past the end appends. An index inside the list moves the later pages up by one.
    const size_t at = std::min<size_t>(index, c->pages.size());
    c->pages.insert(c->pages.begin() + static_cast<ptrdiff_t>(at), std::make_unique<Page>());
    return 0;
}

// Lends the page out; the client still owns it and no lock count is kept. A null argument, an
// index out of range or a deleted page gives 1, and *page is written only on success.
QUINDLE_STANDIN_EXPORT uint16_t RTKClientPageNLock(HRTKCLIENT client, uint16_t index, HRTKPAGE* page) {
    logCall("RTKClientPageNLock", std::to_string(index));
    const int rc = answer("RTKClientPageNLock", 0);
    Client* c = asClient(client);
    if (rc != 0)
        return static_cast<uint16_t>(rc);
    if (!c || !page || index >= c->pages.size() || !c->pages[index])
        return 1;
    *page = c->pages[index].get();
    return 0;
}

QUINDLE_STANDIN_EXPORT uint16_t RTKClientPageNUnlock(HRTKCLIENT, uint16_t index) {
    logCall("RTKClientPageNUnlock", std::to_string(index));
    return 0;
}

// The handle points into the page, so it is valid for as long as the page exists.
QUINDLE_STANDIN_EXPORT HRTKIMAGE RTKPageImageGet(HRTKPAGE page) {
    logCall("RTKPageImageGet");
    return page ? &asPage(page)->image : nullptr;
}

QUINDLE_STANDIN_EXPORT uint16_t RTKImageFileRead(HRTKIMAGE image, const wchar_t* path, uint32_t, uint32_t) {
    const std::string file = path ? EncodeUtf8(path) : std::string();
    logCall("RTKImageFileRead", file);
    int rc = answer("RTKImageFileRead", 0);
    // A scripted failure skips the loading, so the file need not exist for it.
    if (rc == 0) {
        PageImage* img = static_cast<PageImage*>(image);
        if (!img || !LoadGreyImage(file, img->grey))
            rc = 1;
        else
            img->loaded = true;
    }
    return static_cast<uint16_t>(rc);
}

QUINDLE_STANDIN_EXPORT uint16_t RTKImageSizeGet(HRTKIMAGE image, uint16_t* xDpi, uint16_t* yDpi,
                                                uint16_t* bits, uint16_t* planes, uint16_t* width,
                                                uint16_t* height) {
    logCall("RTKImageSizeGet");
    // Values and targets share one order: the two resolutions, bits, planes, width, height. A null
    // image without a scripted size reports zeros, and null targets are skipped.
    uint16_t v[6] = {};
    if (s_control.scriptSize) {
        std::copy(std::begin(s_control.size), std::end(s_control.size), v);
    } else if (const PageImage* img = static_cast<const PageImage*>(image)) {
        v[0] = v[1] = static_cast<uint16_t>(img->grey.dpi);
        // The pixels are kept as grey, one plane of 8 bits, whatever the file held.
        v[2] = 8;
        v[3] = 1;
        v[4] = static_cast<uint16_t>(img->grey.width);
        v[5] = static_cast<uint16_t>(img->grey.height);
    }
    uint16_t* out[6] = {xDpi, yDpi, bits, planes, width, height};
    for (int i = 0; i < 6; ++i)
        if (out[i])
            *out[i] = v[i];
    return 0;
}

QUINDLE_STANDIN_EXPORT uint16_t RTKPageBWImageConvert(HRTKPAGE, HRTKCLIENT) {
    logCall("RTKPageBWImageConvert");
    // A busy entry returns 0 in place of the done code, and the scripted answer is not asked for
    // in that call.
    if (s_control.log.Busy("RTKPageBWImageConvert"))
        return 0;
    return static_cast<uint16_t>(answer("RTKPageBWImageConvert", kRtkConvertDone));
}

// The value is only logged, not kept, so these settings have no effect on the reading.
#define RTK_CLIENT_SETTER(name)                                                                              \
    QUINDLE_STANDIN_EXPORT uint16_t name(HRTKCLIENT, uint16_t value) {                                       \
        logCall(#name, std::to_string(value));                                                               \
        return static_cast<uint16_t>(answer(#name, 0));                                                      \
    }
RTK_CLIENT_SETTER(RTKClientLocateMethodSet)
RTK_CLIENT_SETTER(RTKClientLocatePicturesSet)
RTK_CLIENT_SETTER(RTKClientInverseDetectionSet)
RTK_CLIENT_SETTER(RTKClientRecognizeMethodSet)

QUINDLE_STANDIN_EXPORT uint16_t RTKPageStyleSet(HRTKPAGE, uint16_t style) {
    logCall("RTKPageStyleSet", std::to_string(style));
    return static_cast<uint16_t>(answer("RTKPageStyleSet", 0));
}

// The layout location is where the page is read: its text lines are the regions located.
QUINDLE_STANDIN_EXPORT uint16_t RTKPageLocate(HRTKPAGE page, HRTKCLIENT) {
    logCall("RTKPageLocate");
    // Checked before the reading, so a call that reports busy does not run recognition.
    if (s_control.log.Busy("RTKPageLocate"))
        return 0;
    Page* p = asPage(page);
    if (p && !s_control.scripted && p->image.loaded) {
        Options options;
        // Mode 6 makes libtesseract treat the image as a single uniform block of text, which fits
        // the one block that blocksFromLines builds.
        options.pageSegMode = 6;
        // Without the alternatives the characters of the result would have no substitutes.
        options.alternatives = true;
        Recognise(p->image.grey, options, p->lines);
    }
    // Asked for after the reading, so a scripted failure still leaves the lines in the page.
    return static_cast<uint16_t>(answer("RTKPageLocate", kRtkLocateDone));
}

QUINDLE_STANDIN_EXPORT uint16_t RTKPageLocateStatusGet(HRTKPAGE page) {
    logCall("RTKPageLocateStatusGet");
    const Page* p = asPage(page);
    // With a script the blocks decide, since the page's lines are not filled then.
    const bool found = s_control.scripted ? !s_control.blocks.empty() : p && !p->lines.empty();
    return static_cast<uint16_t>(answer("RTKPageLocateStatusGet", found ? 1 : 0));
}

QUINDLE_STANDIN_EXPORT uint16_t RTKPageInfoExportInit() {
    logCall("RTKPageInfoExportInit");
    return static_cast<uint16_t>(answer("RTKPageInfoExportInit", 0));
}

QUINDLE_STANDIN_EXPORT uint16_t RTKPageRgnTotalGet(HRTKPAGE page) {
    logCall("RTKPageRgnTotalGet");
    return page ? static_cast<uint16_t>(asPage(page)->lines.size()) : 0;
}

#ifndef RTK_STANDIN_WITHOUT_RECOGNIZE
// Does no reading, as RTKPageLocate has already stored the lines; it only goes through the busy
// check and the answer.
QUINDLE_STANDIN_EXPORT uint16_t RTKPageRecognize(HRTKPAGE, HRTKCLIENT) {
    logCall("RTKPageRecognize");
    if (s_control.log.Busy("RTKPageRecognize"))
        return 0;
    return static_cast<uint16_t>(answer("RTKPageRecognize", kRtkRecognizeDone));
}
#endif

QUINDLE_STANDIN_EXPORT const void* RTKPageREPageGet(HRTKPAGE page) {
    logCall("RTKPageREPageGet");
    Page* p = asPage(page);
    if (!p)
        return nullptr;
    // Builds the result anew on each call. The pointer returned belongs to the page and holds
    // until the next fetch for that page or until the page is deleted.
    return buildPageResult(*p, s_control.scripted ? s_control.blocks : blocksFromLines(p->lines));
}

// The engine's other exports: resolved by the driver, never called by it.
#define RTK_UNUSED_ENTRY(name)                                                                               \
    QUINDLE_STANDIN_EXPORT uint16_t name() {                                                                 \
        logCall(#name);                                                                                      \
        return 0;                                                                                            \
    }
// These log the bare name and return 0 without asking the log for an answer, so a script cannot
// change their result.
RTK_UNUSED_ENTRY(RTKInit)
RTK_UNUSED_ENTRY(RTKTerm)
RTK_UNUSED_ENTRY(RTKClientLanguageGet)
RTK_UNUSED_ENTRY(RTKClientCodePageGet)
RTK_UNUSED_ENTRY(RTKClientCodePageSet)
RTK_UNUSED_ENTRY(RTKClientProcessSmallRegion)
RTK_UNUSED_ENTRY(RTKClientFileOpen)
RTK_UNUSED_ENTRY(RTKImageBWImageGet)
RTK_UNUSED_ENTRY(RTKImageBWImageSet)
RTK_UNUSED_ENTRY(RTKImageSizeSet)
RTK_UNUSED_ENTRY(RTKPageBWImageConvertCancel)
RTK_UNUSED_ENTRY(RTKPageBWImageConvertStatusGet)
RTK_UNUSED_ENTRY(RTKImageDiscard)
RTK_UNUSED_ENTRY(RTKImageLock)
RTK_UNUSED_ENTRY(RTKImageUnlock)
RTK_UNUSED_ENTRY(RTKPageProgressGet)
RTK_UNUSED_ENTRY(RTKPageRgnNGet)
RTK_UNUSED_ENTRY(RTKPageRgnCharsetSet)
RTK_UNUSED_ENTRY(RTKPageSizeGet)
RTK_UNUSED_ENTRY(RTKPageTextRgnDelete)
RTK_UNUSED_ENTRY(RTKPageTextRgnInsert)
RTK_UNUSED_ENTRY(RTKPageTextRgnModify)
RTK_UNUSED_ENTRY(RTKPageTextRgnNGet)
RTK_UNUSED_ENTRY(RTKPageStyleGet)
RTK_UNUSED_ENTRY(RTKPageInfoExport)
RTK_UNUSED_ENTRY(RTKPageRecognizeStatusGet)
RTK_UNUSED_ENTRY(RTKPageTextRgnStyleGet)
RTK_UNUSED_ENTRY(RTKPageTextRgnStyleSet)
RTK_UNUSED_ENTRY(RTKPageTextRgnTotalGet)
RTK_UNUSED_ENTRY(RTKPageTextRgnPixelFlavorGet)
RTK_UNUSED_ENTRY(RTKPageTextRgnPixelFlavorSet)
RTK_UNUSED_ENTRY(RTKPageREPageRgnInsert)
RTK_UNUSED_ENTRY(RTKPageREGenerate)
RTK_UNUSED_ENTRY(RTKPageREPageReset)
