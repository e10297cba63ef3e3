// Reply composition of the OCR server.
#include "ServerReply.h"

#include <algorithm>
#include <cstring>

namespace drumvale {

ServerReply ServerReply::Echo(const uint8_t* request, size_t length, int32_t status) {
    ServerReply r;
    length = std::min(length, quindle::ocrserver::kMaxMessageBytes);
    r.message.assign(request, request + length);
    r.PutI32(quindle::ocrserver::kCommandAt, status);
    return r;
}

void ServerReply::reach(size_t end) {
    if (message.size() < end)
        message.resize(std::min(end, quindle::ocrserver::kMaxMessageBytes), 0);
}

void ServerReply::Put32(size_t at, uint32_t value) {
    if (at + 4 > quindle::ocrserver::kMaxMessageBytes)
        return;
    reach(at + 4);
    quindle::ocrserver::Put32(message.data(), at, value);
}

void ServerReply::PutBytes(size_t at, const void* bytes, size_t count) {
    if (at >= quindle::ocrserver::kMaxMessageBytes)
        return;
    count = std::min(count, quindle::ocrserver::kMaxMessageBytes - at);
    reach(at + count);
    if (count)
        std::memcpy(message.data() + at, bytes, count);
}

void ServerReply::PutResults(const TOCRRESULTSHEADER& header, const TOCRRESULTSITEM* items, size_t count) {
    count = std::min(count, quindle::ocrserver::kMaxReplyItems);
    TOCRRESULTSHEADER sent = header;
    if (sent.NumItems < 0 || static_cast<size_t>(sent.NumItems) > count)
        sent.NumItems = static_cast<int32_t>(count);
    PutI32(quindle::ocrserver::kResultsSizeAt,
           static_cast<int32_t>(kTocrResultsHeaderBytes + count * kTocrResultItemBytes));
    PutBytes(quindle::ocrserver::kResultsHeaderAt, &sent, sizeof sent);
    if (count)
        PutBytes(quindle::ocrserver::kResultsItemsAt, items, count * kTocrResultItemBytes);
    else
        reach(quindle::ocrserver::kResultsItemsAt);
}

void ServerReply::Resize(size_t length) {
    message.resize(std::min(length, quindle::ocrserver::kMaxMessageBytes), 0);
}

std::vector<uint8_t> RequestInBlock(const uint8_t* block, size_t blockBytes) {
    if (!block || blockBytes < quindle::ocrserver::kLengthBytes)
        return {};
    const size_t length =
        std::min({size_t(quindle::ocrserver::Get32(block, 0)), quindle::ocrserver::kMaxMessageBytes,
                  blockBytes - quindle::ocrserver::kLengthBytes});
    return std::vector<uint8_t>(block + quindle::ocrserver::kLengthBytes,
                                block + quindle::ocrserver::kLengthBytes + length);
}

} // namespace drumvale
