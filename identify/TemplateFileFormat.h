// The byte layout of template files: parsing a file's bytes into a state list and serialising a list,
// with the version text conversion and the state-count check. CTemplateFile adds the files and the cache.
#pragma once

#include "QuindleTemplates.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quindle::templates {

constexpr uint32_t kFileKind = 107;
constexpr uint32_t kCompactFileKind = 106;
constexpr size_t kHeaderBytes = 16;
constexpr size_t kStateHeaderBytes = 32;
constexpr size_t kFieldRecordBytes = 60;
// Bytes of a stored string with its terminator; the reader refuses longer ones.
constexpr uint32_t kMaxStringBytes = 250;
// The most a file may hold, so that what a file costs in memory stays bounded: a template takes about
// 13 KB in memory (its field and sdk arrays and three string buffers) for 61 bytes of file, a field 2 KB
// for 70. A region has at most 300 states (the ID bank's ids per group); the largest region (63 states)
// holds a few hundred templates of some 20 fields each. Together the caps keep a file under 100 MB of
// memory.
constexpr uint32_t kMaxStatesPerFile = 300;
constexpr uint32_t kMaxTemplatesPerFile = 2048;
constexpr uint32_t kMaxFieldsPerFile = 32768;

// Parses a whole file. On success 1, with *list (new[], owned by the caller; null for 0 states), count
// and version ("%d, %d, %d, %d") set. 0, with nothing allocated and the outputs untouched, for another
// kind, a file that ends early or goes on after its last state, a negative count, a count above its
// limit (the per-file caps above included) or a string longer than 250 bytes. With checkPath set the state
// count read is checked against the region named in the path (the message does not stop the read).
int ParseTemplateFile(const uint8_t* data, size_t size, const wchar_t* checkPath, CString& version,
                      STATES_LIST_ITEM** list, int& count);

// The four numbers of a version text, as the databases' version parser reads them with ',' or '.' between
// them: exactly four tokens, each holding decimal digits and blanks only and at least one digit, each value
// at most 65535; version untouched otherwise.
bool ConvertVersion(const CString& text, UINT16 version[4]);
CString FormatVersion(const UINT16 version[4]);

// True when every count of the list lies within the record limits and the per-file caps (so that a
// written file reads back).
bool ListWithinLimits(const STATES_LIST_ITEM* list, int count);
// The file's bytes: kind 107 (106 when compact), version, states. The list must be within the limits.
std::vector<uint8_t> SerializeTemplateFile(const UINT16 version[4], const STATES_LIST_ITEM* list, int count,
                                           bool compact);

// The mask of a stored string: three different bits of 1 to 7, drawn with the run-time's generator.
uint8_t RandomMaskByte();

// 1 when the path names no region of known size or count matches it; else the mismatch message box and 0.
int CheckStatesNumber(const CString& path, int count);

} // namespace quindle::templates
