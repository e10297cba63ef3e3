// The tags bank: up to 22 reference diacritic marks, named "A" to "V", cut from the sheet of marks with
// the geometry and step counts of each mark's contour and of the contours nested inside it; its builder,
// writer and loader.
#pragma once

#include "CString.h"
#include "WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct SPOT_INFO;

// One contour of a bank record: the mark's own first, then those inside it.
struct TAGS_SPOT {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    float cx = 0, cy = 0;
    uint32_t area = 0;   // box area
    uint32_t length = 0; // contour length in steps
    uint32_t nHorz = 0, nVert = 0, nDiagDown = 0, nDiagUp = 0;
    uint8_t descriptor[256] = {}; // the contour store's direction-function block, as it was
};

struct TAGS_RECORD {
    wchar_t name[6] = {}; // at most five characters
    int32_t number = 0;
    int32_t left = 0, right = 0, top = 0, bottom = 0; // box of the first spot
    std::vector<TAGS_SPOT> spots;
};

class CTagsDetection {
public:
    static constexpr uint16_t kMagic = 0xBB19;
    static constexpr int kMaxRecords = 100;  // in memory
    static constexpr int kBuiltRecords = 22; // from the sheet, "A" to "V"
    static constexpr int kMaxSpots = 10;     // per record
    static constexpr int kPathChars = 260;   // the load path buffer, terminator included
    static constexpr int kDirChars = 250;
    static constexpr size_t kHeaderBytes = 14;
    static constexpr size_t kRecordHeaderBytes = 48;
    static constexpr size_t kSpotBytes = 312;
    static constexpr size_t kMaxFileBytes =
        kHeaderBytes + kMaxRecords * (kRecordHeaderBytes + kMaxSpots * kSpotBytes);

    // Takes the directory current now as the application directory (traced).
    CTagsDetection();
    CTagsDetection(const CTagsDetection&) = delete;
    CTagsDetection& operator=(const CTagsDetection&) = delete;
    virtual ~CTagsDetection();

    // 0 loaded (or loaded before with this id); -1 the path is longer than the path buffer, or neither
    // it nor "TagsDB.bin" in the application directory can be opened; -2 not a tags bank; -3 more than
    // 100 records, a spot count outside 0 to 10, or a file that ends before its records do. On any
    // failure the records held before stay.
    int LoadBank(const wchar_t* path, int id);
    // 1 written; 0 when the file cannot be created (message box).
    int SaveBank(const wchar_t* path) const;
    // A whole bank file judged as LoadBank judges it (0, -2 or -3); records and version written only on 0.
    static int ParseBank(const uint8_t* data, size_t size, std::vector<TAGS_RECORD>& records,
                         UINT16 version[4]);
    std::vector<uint8_t> SerializeBank() const;

    void FreeRecords();
    // A record named name (cut to five characters) of the spots of group, the first spot's box its box.
    void AddRecord(const wchar_t* name, int number, const SPOT_INFO* spots, const int* group, int n);
    bool ParseVersionString(const wchar_t* text);
    // Builds the bank from "\Fonts\LatinTags.bmp" and writes "\MyBin\TagsDB.bin"; 1 written, 0 failed.
    int CreateBank(const wchar_t* version);

    const std::vector<TAGS_RECORD>& Records() const { return m_records; }
    int LoadedId() const { return m_loadedId; }
    const wchar_t* ApplicationDirectory() const { return m_appDir; }

    wchar_t m_appDir[kDirChars] = {};
    int m_loadedId = -1;
    uint16_t m_magic = kMagic;
    UINT16 m_version[4] = {1, 0, 0, 0};
    std::vector<TAGS_RECORD> m_records;
};

extern CTagsDetection g_tagsDetection;
// The tags-bank path setting; "\MyBin\TagsDB.bin" at load. Nothing reads it.
extern CString g_tagsBankPath;
