// The bank object of the automatic detection: construction at load, the id lists of the groups, the
// version text parser of the bank builders.
#include "QuindleBanks.h"

#include "identify/DbVersion.h"
#include "identify/IdentifySettings.h"

#include "InitOrder.h"
#include "Trace.h"

#include "CContours.h"
#include "CSortBuckets.h"

#include <cwchar>
#include <unistd.h>

ID_BANK_GROUP g_idBankGroups[kIdBankGroups] QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 11);
CCompareIDs CompareIDs QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 11)(&mainContours);

int ParseVersionText(CString& text, UINT16 out[4]) {
    return quindle::ocrdb::ParseDbVersion(text, quindle::ocrdb::kVersionCommasOrPoints, out) ? 1 : 0;
}

// The contour store is borrowed, not owned: the destructor frees the record arrays and the corner
// grid but leaves m_pContours alone.
CCompareIDs::CCompareIDs(CContours* contours)
    : m_appDir{}, m_loadedGroup(-1), m_rotLanguage(-1), m_kind(kIdBankKind), m_version{1, 0, 0, 0}, m_nIds(0),
      m_ids(new ID_SIGN_INFO[kIdSignRecords]()), m_scaled(new ID_SIGN_INFO[kIdSignRecords]()),
      m_lastScaleSize(-1), m_scaledFromLoad(true), m_bChainOverflow(false), m_pContours(contours),
      m_bOldGroupWord(false), m_bCurrentGroupWord(false), m_bBankLoaded(false),
      m_rot(new ROT_SYMBOL_INFO[kRotMaxSymbols]()), m_nRot(0), m_minPerimeter(48), m_maxPerimeter(1000),
      m_imgWidth(0), m_imgHeight(0), m_bMobile(0), m_bestMatch{}, m_curBuffer(0), m_matchScore(0),
      m_matchOffX(0), m_matchOffY(0), m_cornerGrid(new CSort2D()) {
    // Value initialisation leaves id at 0, which is a valid index; -1 is what readers of the table
    // take as the end of the list.
    for (auto& buffer : m_bestMatch)
        for (BEST_MATCH_INFO& e : buffer)
            e.id = -1;
    char cwd[1024];
    if (getcwd(cwd, sizeof(cwd))) {
        const std::wstring wide(cwd, cwd + strnlen(cwd, sizeof(cwd)));
        // wcsncpy adds no terminator to a path cut at 249 characters, so the text relies on the
        // zeroed m_appDir for one. If getcwd fails the directory stays empty.
        std::wcsncpy(m_appDir, wide.c_str(), 249);
    }
    Trace(L"\n\nApplication Directory = %s\n", m_appDir);
}

CCompareIDs::~CCompareIDs() {
    delete[] m_ids;
    delete[] m_scaled;
    delete[] m_rot;
    delete m_cornerGrid;
}

void CCompareIDs::FreeSignatures() {
    for (int i = 0; i < kIdSignRecords; ++i) {
        // Swapping with an empty vector gives the memory back, which clear() need not do. The
        // records themselves live on, so their counts are zeroed along with the lists.
        std::vector<ID_SYMBOL_INFO>().swap(m_ids[i].symbols);
        std::vector<ID_CORNER_INFO>().swap(m_ids[i].corners);
        m_ids[i].nSymbols = m_ids[i].nCorners = 0;
    }
}
