// The resident recogniser behind "tesseract.exe": the process driver starts the program once per field,
// and nearly all of a start is the engine's model load (about 100 ms against 15 ms of recognition of a
// line). The first program that loads a model stays behind, detached, as a recogniser holding it; each
// later program of the same build and data folder hands its image over a local socket, takes the lines
// back and writes its output files itself, so that a program that is ended early writes nothing. A
// request is read on a copy of the recogniser made for it (fork), so requests of parallel programs do
// not wait on one another and leave nothing behind in the engine. The recogniser ends after a while
// without requests.
//
// The socket lies in a folder of the user's own (mode 0700, under XDG_RUNTIME_DIR or /tmp), named by the
// program's file and build time, its data folder (TESSDATA_PREFIX) and thread limit, and only the same
// user may connect. QUINDLE_TESSERACT_RESIDENT=0 keeps every program to its own engine.
#pragma once

#include "TessBackend.h"

#include <cstdint>
#include <string>
#include <vector>

#include <sys/un.h>

namespace quindle::engines {

enum class ResidentAnswer {
    Read,        // lines hold the reading
    NoModel,     // the recogniser has no model for the language
    Unavailable, // no recogniser answered: read in this process
};

// The socket of this program's recogniser; empty when there is none to be had (disabled, or no private
// folder could be made).
std::string ResidentSocketPath();

// Asks the recogniser at socketPath to read image with options.
ResidentAnswer ReadWithResident(const std::string& socketPath, const GreyImage& image, const Options& options,
                                std::vector<Line>& lines);

// Leaves a recogniser behind at socketPath, detached from the caller, holding the engines this process
// has loaded; returns at once in the caller. Does nothing when one answers there already. In the engine
// module (ResidentServer.cpp), which holds the engine.
void StartResident(const std::string& socketPath);

// The file that names the recogniser's process id (beside its socket), for the measurements that count
// its processor time with the programs'.
std::string ResidentPidPath(const std::string& socketPath);

// The largest request a recogniser reads: one image of a field or a page.
constexpr uint32_t kMaxRequestBytes = 1u << 26;

// The request and answer as they cross the socket; a reader trusts no count or length in the bytes.
std::vector<unsigned char> EncodeRequest(const GreyImage& image, const Options& options);
bool DecodeRequest(const std::vector<unsigned char>& bytes, GreyImage& image, Options& options);
std::vector<unsigned char> EncodeAnswer(bool haveModel, const std::vector<Line>& lines);
bool DecodeAnswer(const std::vector<unsigned char>& bytes, bool& haveModel, std::vector<Line>& lines);

// The socket of both sides: a message is its length (4 bytes, little-endian), then its bytes.
namespace resident_socket {
bool fillAddress(const std::string& path, sockaddr_un& address);
// A local stream socket (close-on-exec) with address filled for path; -1 when path does not fit.
int socketFor(const std::string& path, sockaddr_un& address);
// Receive and send time limits of a connection.
void setTimeouts(int fd, int seconds);
// A connection to the socket at path; -1 when no one answers there.
int connectTo(const std::string& path);
bool sendMessage(int fd, const std::vector<unsigned char>& bytes);
bool receiveMessage(int fd, uint32_t maxBytes, std::vector<unsigned char>& bytes);
} // namespace resident_socket

} // namespace quindle::engines
