// Replies of the OCR server: a reply starts as the request (same layout, same length) with the command
// word replaced by the status, and grows as fields beyond the request are written.
#pragma once

#include "ocr/OcrServerMessages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drumvale {

struct ServerReply {
    bool silent = false;  // no reply at all
    uint32_t delayMs = 0; // wait before replying
    std::vector<uint8_t> message;

    // The request echoed with status in place of its command.
    static ServerReply Echo(const uint8_t* request, size_t length, int32_t status);

    void Put32(size_t at, uint32_t value);
    void PutI32(size_t at, int32_t value) { Put32(at, static_cast<uint32_t>(value)); }
    void PutBytes(size_t at, const void* bytes, size_t count);
    // Results of message 34: size at 8, the header at 12, the items from 32 (at most as many as a
    // message holds; the header and the size then count those sent).
    void PutResults(const TOCRRESULTSHEADER& header, const TOCRRESULTSITEM* items, size_t count);
    // Cuts or extends the message to length bytes (at most a whole message).
    void Resize(size_t length);

private:
    void reach(size_t end);
};

// The request a block holds: the message after its length word, no longer than the block holds nor a
// message may be (the client's word is not trusted). Empty for a block shorter than the length word.
std::vector<uint8_t> RequestInBlock(const uint8_t* block, size_t blockBytes);

} // namespace drumvale
