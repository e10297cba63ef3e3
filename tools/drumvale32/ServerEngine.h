// The engine the OCR server hosts: the TOCR library named by message 20, loaded into the server, and
// the messages 21 to 34 answered by calling it.
#pragma once

#include "ServerReply.h"

#include <string>

namespace drumvale {

class ServerEngine {
public:
    // folder: where a library named without a folder is taken from (the server's own).
    explicit ServerEngine(std::string folder) : m_folder(std::move(folder)) {}
    ~ServerEngine() { unload(); }
    ServerEngine(const ServerEngine&) = delete;
    ServerEngine& operator=(const ServerEngine&) = delete;

    // The reply to a request; an unknown code gets status -1.
    ServerReply Handle(const uint8_t* request, size_t length);

    bool Loaded() const { return m_module != nullptr; }

private:
    bool load(const std::string& path);
    bool unload();

    std::string m_folder;
    void* m_module = nullptr;
    void* m_entries[kTocrCalledEntries] = {};
};

} // namespace drumvale
