// The TOCR engine's records and entry points as the drivers, the engine library "TOCRRdll.dll" and the
// OCR server share them: job information with its process options, the results header and the result
// items. Plain little-endian records with 32-bit integers; the server carries them in its messages at
// fixed offsets (OcrServerMessages.h), which the static_asserts below pin. Header only, shared with the
// server program and the engine library.
#pragma once

#include <cstddef>
#include <cstdint>

// Job types: which input a job reads.
constexpr int32_t TOCRJOBTYPE_TIFFFILE = 0;     // a TIFF file
constexpr int32_t TOCRJOBTYPE_DIBFILE = 1;      // a device-independent-bitmap file
constexpr int32_t TOCRJOBTYPE_DIBCLIPBOARD = 2; // the bitmap on the clipboard
constexpr int32_t TOCRJOBTYPE_MMFILEHANDLE = 3; // a memory-mapped file, by handle

// Job status of TOCRWaitForJob.
constexpr int32_t TOCRJOBSTATUS_ERROR = -1;
constexpr int32_t TOCRJOBSTATUS_BUSY = 0;
constexpr int32_t TOCRJOBSTATUS_DONE = 1;
constexpr int32_t TOCRJOBSTATUS_IDLE = 2;

// Result codes of the entry points: 0 success, other values the engine's errors.
constexpr int32_t TOCR_OK = 0;
constexpr int32_t TOCRERR_ILLEGALJOBNO = 1;
constexpr int32_t TOCRERR_FAILLOCKDB = 2;
constexpr int32_t TOCRERR_NOFREEJOBSLOTS = 3;
constexpr int32_t TOCRERR_FAILSTARTSERVICE = 4;
constexpr int32_t TOCRERR_FAILINITSERVICE = 5;
constexpr int32_t TOCRERR_JOBSLOTNOTINIT = 6;
constexpr int32_t TOCRERR_JOBSLOTINUSE = 7;
constexpr int32_t TOCRERR_SERVICEABORT = 8;
constexpr int32_t TOCRERR_CONNECTIONBROKEN = 9;
constexpr int32_t TOCRERR_INVALIDSTRUCTID = 10;
constexpr int32_t TOCRERR_FAILGETVERSION = 11;
constexpr int32_t TOCRERR_FAILLICENCEINF = 12;
constexpr int32_t TOCRERR_LICENCEEXCEEDED = 13;
constexpr int32_t TOCRERR_INCORRECTLICENCE = 14;
constexpr int32_t TOCRERR_MISMATCH = 15;
constexpr int32_t TOCRERR_JOBSLOTNOTYOURS = 16;
constexpr int32_t TOCRERR_INVALIDPARAMETER = 20;
constexpr int32_t TOCRERR_FAILREADFILE = 21;
constexpr int32_t TOCRERR_NORESULTS = 22;
constexpr int32_t TOCRERR_CLIPBOARD = 23;

// Error modes of TOCRSetErrorMode.
constexpr int32_t TOCRERRORMODE_NONE = 0;
constexpr int32_t TOCRJOBNO_DEFAULT = -1; // the default job (error mode) or every job (shutdown)

// Structure identifiers.
constexpr int32_t TOCRJOBINFO_STRUCTID = 0;
constexpr int32_t TOCRPROCESSOPTIONS_STRUCTID = 1;
constexpr int32_t TOCRRESULTSHEADER_STRUCTID = 2;

// The eight bytes of start-up data handed to the engine's initialisation.
constexpr size_t kTocrStartupBytes = 8;
// The input file name as a job carries it: ANSI bytes, NUL-terminated.
constexpr size_t kTocrInputFileBytes = 1024;
constexpr int kTocrCharacters = 256;

// Process options: switches (0 or 1) and one disable flag per character code 0 to 255 (1: the engine
// never reads that character).
struct TOCRPROCESSOPTIONS {
    int32_t StructId;
    int16_t InvertWholePage;
    int16_t DeskewOff;
    int16_t Orientation;
    int16_t NoiseRemoveOff;
    int16_t LineRemoveOff;
    int16_t DeshadeOff;
    int16_t InvertOff;
    int16_t SectioningOn;
    int16_t MergeBreakOff;
    int16_t LineRejectOff;
    int16_t CharacterRejectOff;
    int16_t LexOff;
    int16_t DisableCharacter[kTocrCharacters];
};
static_assert(sizeof(TOCRPROCESSOPTIONS) == 540);
static_assert(offsetof(TOCRPROCESSOPTIONS, LexOff) == 26);
static_assert(offsetof(TOCRPROCESSOPTIONS, DisableCharacter) == 28);

// Job information as the entry point takes it; the input file is the caller's buffer.
struct TOCRJOBINFO {
    int32_t StructId;
    int32_t JobType;
    char* InputFile;
    int32_t PageNo; // 0; for a memory-mapped file job, its handle
    TOCRPROCESSOPTIONS ProcessOptions;
};

struct TOCRRESULTSHEADER {
    int32_t StructId;
    int32_t XPixelsPerInch;
    int32_t YPixelsPerInch;
    int32_t NumItems;
    float MeanConfidence;
};
static_assert(sizeof(TOCRRESULTSHEADER) == 20);

// One recognised character: its code (an ANSI byte as a rule), confidence 0 to 1, and its box as
// position and size in image pixels.
struct TOCRRESULTSITEM {
    uint16_t StructId;
    uint16_t OCRCha;
    float Confidence;
    uint16_t XPos;
    uint16_t YPos;
    uint16_t XDim;
    uint16_t YDim;
};
static_assert(sizeof(TOCRRESULTSITEM) == 16);
static_assert(offsetof(TOCRRESULTSITEM, Confidence) == 4 && offsetof(TOCRRESULTSITEM, XPos) == 8);

// A results buffer: the header, then NumItems items.
constexpr size_t kTocrResultsHeaderBytes = sizeof(TOCRRESULTSHEADER);
constexpr size_t kTocrResultItemBytes = sizeof(TOCRRESULTSITEM);

// The entry points, resolved by name from the engine library.
extern "C" {
typedef int32_t (*TOCRSetErrorModeFn)(int32_t jobNo, int32_t errorMode);
typedef int32_t (*TOCRInitialiseFn)(int32_t* jobNo, const uint8_t* startupData);
typedef int32_t (*TOCRShutdownFn)(int32_t jobNo);
typedef int32_t (*TOCRDoJobFn)(int32_t jobNo, TOCRJOBINFO* jobInfo);
typedef int32_t (*TOCRWaitForJobFn)(int32_t jobNo, int32_t* jobStatus);
// resultsBytes receives the size of the job's results; with results, they are written there (the
// caller's buffer holds at least that size).
typedef int32_t (*TOCRGetJobResultsFn)(int32_t jobNo, int32_t* resultsBytes, void* results);
}

// Entry point names; the first six are the ones the drivers call.
enum TocrEntry {
    kTOCRSetErrorMode,
    kTOCRInitialise,
    kTOCRShutdown,
    kTOCRDoJob,
    kTOCRWaitForJob,
    kTOCRGetJobResults,
    kTOCRGetJobStatus,
    kTOCRGetErrorMode,
    kTOCRGetLicenceInfo,
    kTocrEntryCount
};
constexpr const char* kTocrEntryNames[kTocrEntryCount] = {
    "TOCRSetErrorMode",  "TOCRInitialise",   "TOCRShutdown",     "TOCRDoJob",          "TOCRWaitForJob",
    "TOCRGetJobResults", "TOCRGetJobStatus", "TOCRGetErrorMode", "TOCRGetLicenceInfo",
};
constexpr int kTocrCalledEntries = 6;
