// Fuzz target of the template-file reader. Any bytes are parsed; nothing may be read past the input or
// leak. A file that parses is written back with a fixed mask seed, parsed again and written again: the two
// writings must be the same bytes, so the reader keeps everything the writer stores.
//
// Seeds (seeds/TemplateFile/): "valid_*" files made by quindle_template from text descriptions (the
// sample of tests/data, the passport and MRZ-line templates of tests/data, a file without states, one
// with 60 fields and 60 host records of full size) and one written by hand; "hostile_*" files cut short or carrying counts and lengths outside the format
// (string length 300, 61 fields or records, template count -1, a state count past the file, value
// counts 9 and 17, the compact kind 106).
#include "identify/TemplateFileFormat.h"

#include "CrtRand.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void freeList(STATES_LIST_ITEM* list, int count) {
    CTemplateMem().FreeStateList(list, count);
    delete[] list;
}

std::vector<uint8_t> writeWithFixedMasks(const UINT16 version[4], const STATES_LIST_ITEM* list, int count) {
    CrtSrand(1);
    return quindle::templates::SerializeTemplateFile(version, list, count, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quindle::templates;
    CString version;
    STATES_LIST_ITEM* list = nullptr;
    int count = 0;
    if (!ParseTemplateFile(data, size, nullptr, version, &list, count))
        return 0;
    UINT16 numbers[4];
    if (!ConvertVersion(version, numbers) || !ListWithinLimits(list, count))
        std::abort(); // the reader hands out only what the writer can store
    const std::vector<uint8_t> first = writeWithFixedMasks(numbers, list, count);
    freeList(list, count);

    CString again;
    list = nullptr;
    count = 0;
    if (!ParseTemplateFile(first.data(), first.size(), nullptr, again, &list, count) || again != version)
        std::abort();
    const std::vector<uint8_t> second = writeWithFixedMasks(numbers, list, count);
    freeList(list, count);
    if (first != second)
        std::abort();
    return 0;
}
