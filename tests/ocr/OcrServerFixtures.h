// Shared pieces of the OCR-server tests: the server program in script mode as the peer of a client
// made in the test's own name prefix, the requests it logged, a shorter reply wait.
#pragma once

#include "ocr/OcrServerClient.h"
#include "ocr/OcrServerMessages.h"
#include "ocr/OcrServerProxy.h"

#include "support/ChildProcess.h"
#include "support/ObjectPrefix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace serverkit {

inline std::string ServerProgram() {
    return QUINDLE_SERVER_PROGRAM;
}

inline std::string ClientPeer() {
    return QUINDLE_CLIENT_PEER;
}

// A request as the server logged it.
struct Logged {
    uint32_t code = 0;
    size_t length = 0;
    std::vector<uint8_t> bytes;
    uint32_t At(size_t offset) const {
        return offset + 4 <= bytes.size() ? quindle::ocrserver::Get32(bytes.data(), offset) : 0;
    }
};

// The server in script mode, logging what it gets; started in the current name prefix.
class ScriptedServer {
public:
    explicit ScriptedServer(const std::string& script) {
        static int counter = 0;
        const std::string base =
            (std::filesystem::temp_directory_path() /
             ("quindle_server_" + std::to_string(getpid()) + "_" + std::to_string(counter++)))
                .string();
        m_script = base + ".script";
        m_log = base + ".log";
        std::ofstream(m_script) << script;
    }
    ~ScriptedServer() {
        if (m_process.Running() && m_process.Wait(5000) == -2)
            m_process.Kill();
        std::error_code ec;
        std::filesystem::remove(m_script, ec);
        std::filesystem::remove(m_log, ec);
    }
    // Starts the server and waits until its mailbox is open.
    bool Start() {
        return m_process.Start(ServerProgram(), {"--script", m_script, "--log", m_log}) &&
               WaitForFileText(m_log, "ready", 5000);
    }
    std::vector<Logged> Requests() const {
        std::vector<Logged> out;
        std::istringstream in(ReadWholeFile(m_log));
        for (std::string word; in >> word;) {
            if (word != "request")
                continue;
            Logged r;
            std::string hex;
            in >> r.code >> r.length;
            if (r.length)
                in >> hex;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                r.bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            out.push_back(r);
        }
        return out;
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> codes;
        for (const Logged& r : Requests())
            codes.push_back(r.code);
        return codes;
    }
    bool WaitForLog(const std::string& text, int timeoutMs) const {
        return WaitForFileText(m_log, text, timeoutMs);
    }
    std::string Log() const { return ReadWholeFile(m_log); }
    ChildProcess& Process() { return m_process; }

private:
    ChildProcess m_process;
    std::string m_script, m_log;
};

// A shorter reply wait for the scope.
class ScopedReplyTimeout {
public:
    explicit ScopedReplyTimeout(DWORD ms) : m_previous(OcrServerReplyTimeout()) {
        SetOcrServerReplyTimeout(ms);
    }
    ~ScopedReplyTimeout() { SetOcrServerReplyTimeout(m_previous); }

private:
    DWORD m_previous;
};

// A client of its own in a name prefix of its own, beside a scripted server: the server is made first
// so that it ends last (the client's end tells it to leave).
struct ServerSession {
    explicit ServerSession(const std::string& script) : server(script) {}
    ScopedObjectPrefix prefix;
    ScriptedServer server;
    std::unique_ptr<COCRClient64> client;
    std::unique_ptr<OcrServerChannel> channel;
    std::unique_ptr<CTOCRx64> proxy;

    bool Open() {
        if (!server.Start())
            return false;
        client = std::make_unique<COCRClient64>();
        channel = MakeClientChannel(*client);
        proxy = std::make_unique<CTOCRx64>(*channel);
        return client->HoldsClientMutex();
    }
    ~ServerSession() {
        proxy.reset();
        channel.reset();
        client.reset();
    }
};

} // namespace serverkit
