// Fuzz target of the shared clipboard block as the OCR server's engine reads it: the bytes are the
// block as another process left it (a u32 byte count, then the bitmap), written there directly, then
// read back with ReadSharedClipboard and checked as a packed bitmap with ParsePackedDib; and the bytes
// after the first four are published as a bitmap and read back.
//
// Promises checked: a read never takes more than the block holds; a bitmap taken lies within the bytes
// read, every row of it; what is published reads back the same.
//
// Seeds (seeds/SharedClipboard/, written by quindle_fuzz_seeds): the bitmaps the clipboard publishes of
// images of 1, 8 and 24 bits, top-down and bottom-up, and hostile blocks (a count past the block, a
// header of a negative width, a palette larger than its depth allows, rows cut short).
#include "support/FuzzCheck.h"

#include "NamedObjects.h"
#include "SharedClipboard.h"
#include "SharedMemory.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace quindle;

struct Names {
    // The fuzz process's own names, so that no clipboard of a running program is met.
    Names() { FUZZ_CHECK(ipc::SetNamedObjectPrefix("fz" + std::to_string(getpid()) + "_")); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Names names;
    if (size > (size_t(1) << 20))
        return -1;
    {
        ipc::SharedMemory block;
        FUZZ_CHECK(block.Open(clipboard::kSharedClipboardName, size > 0 ? size : 1));
        FUZZ_CHECK(block.Reserve(size > 0 ? size : 1));
        if (size)
            std::memcpy(block.Data(), data, size);
        std::vector<uint8_t> dib;
        if (clipboard::ReadSharedClipboard(dib)) {
            FUZZ_CHECK(size >= 4 && !dib.empty() && dib.size() <= block.Size() - 4);
            clipboard::DibView view;
            if (clipboard::ParsePackedDib(dib.data(), dib.size(), view)) {
                const uint8_t* end = dib.data() + dib.size();
                unsigned sum = 0;
                for (int y = 0; y < view.height; ++y) {
                    const uint8_t* row = view.Row(y);
                    FUZZ_CHECK(row >= dib.data() && row + view.stride <= end);
                    for (size_t i = 0; i < view.stride; ++i)
                        sum += row[i];
                }
                if (view.palette)
                    FUZZ_CHECK(view.palette + 4 * size_t(view.paletteEntries) <= end);
                (void)sum;
            }
        } else {
            FUZZ_CHECK(dib.empty());
        }
    }
    // What a process publishes, any process reads back as it was.
    if (size > 4) {
        clipboard::SharedClipboardPublisher publisher;
        FUZZ_CHECK(publisher.Publish(data + 4, size - 4));
        std::vector<uint8_t> back;
        FUZZ_CHECK(clipboard::ReadSharedClipboard(back));
        FUZZ_CHECK(back.size() == size - 4 && std::memcmp(back.data(), data + 4, back.size()) == 0);
    }
    return 0;
}
