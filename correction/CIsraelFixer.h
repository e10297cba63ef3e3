// The Israeli field fixer: the free-text fields of few values set to the nearest entry of their Hebrew
// list, addresses rebuilt from the city and street list, ID numbers repaired and looked up in the
// ID-number name database, and the name and date fields kept for the linked-field pass that completes
// them from one another once all fields are read.
#pragma once

#include "CImage.h"
#include "CString.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "correction/CityStreets.h"
#include "correction/Quindle_IDNumberDBAccess.h"

#include <cstdint>
#include <memory>
#include <vector>

// One database record found for an ID number of the document; names in reading order.
struct IDMatch {
    CString name1, name2;
    int16_t year = 0;
    uint8_t month = 0, day = 0;
    CString idNumber; // the nine digits looked up
};

// The check digit of an Israeli ID: exactly nine digits (other characters skipped) weighted 1, 2, 1, 2,
// ..., products above 9 less 9, summing to a multiple of 10.
bool IsValidIsraeliID(const CString& id);
// Leading '0's up to nine characters.
CString PadID9(const CString& id);
// The larger count of digits of either text left unmatched when both are aligned on their digits.
int DigitDifference(const CString& a, const CString& b);

class CIsraelFixer {
public:
    // Forms the path of "libdr5.lib" in the library's folder (empty when that is not known).
    CIsraelFixer();
    CIsraelFixer(const CIsraelFixer&) = delete;
    CIsraelFixer& operator=(const CIsraelFixer&) = delete;
    ~CIsraelFixer();

    // Corrects one field in place (fld, image, enChars and mask are not used). False when the text was
    // replaced by a list entry, a rebuilt address or the starred nationality.
    bool FixIsrael_Results(int fld, CImage& image, const wchar_t* fldName, const wchar_t* enChars,
                           CString& text, OCR_RES* res, int& n, AOI_OperationMasks mask);
    // The linked-field pass over one field: completes names, ID number and birth date from the accepted
    // ID match and writes Hebrew dates from their Gregorian siblings. True when the text was replaced.
    bool FixIsrael_LinkedFieldsResults(const wchar_t* fldName, const wchar_t* enChars, CString& text,
                                       OCR_RES* res, int& n, AOI_OperationMasks mask);
    // Empties the linked-field store between documents; lists, city list, database and candidates stay.
    void ClearLinkedFields();
    // Closes the ID-number database; the next ID field opens it again from the data folder and the
    // registered source as they are then (a host or a test that changed them).
    void ReopenIdDatabase() { m_idDatabase.reset(); }

    bool MatchList(const std::vector<CString>& list, CString& text, OCR_RES* res, int& n, double threshold);

    void AddInsertionCandidates(const CString& eightDigits);
    void AddSubstitutionCandidates(const CString& nineDigits);

    const std::vector<IDMatch>& IdMatches() const { return m_idMatches; }
    const std::vector<CString>& IdCandidates() const { return m_idCandidates; }
    const std::vector<CityStreets>& CityList() const { return m_cityList; }
    const CString& CityListPath() const { return m_cityListPath; }
    const CString& StoredBirthDate() const { return m_birthDate; }
    const CString& StoredName() const { return m_name; }
    bool MatchAccepted() const { return m_matchAccepted != 0; }
    int ChosenMatch() const { return m_chosenMatch; }

private:
    void repairIdNumber(CString& text, OCR_RES* res, int& n);
    void lookUp(const CString& number);
    void evaluateMatches();
    bool fixFromMatch(const CString& name, CString& text, OCR_RES* res, int& n);

    std::vector<CString> m_restrictions;
    std::vector<CString> m_nationalities;
    std::vector<CString> m_birthPlaces;
    std::vector<CString> m_sexes;
    std::vector<CString> m_issuePlaces;
    std::vector<CityStreets> m_cityList;
    CString m_cityListPath;
    int32_t m_copyPending = 1;
    std::unique_ptr<Quindle_IDNumberDBAccess> m_idDatabase;
    std::vector<IDMatch> m_idMatches;
    std::vector<CString> m_idCandidates;
    int32_t m_chosenMatch = 0;
    CString m_name, m_firstName, m_fullName;
    CString m_birthDate;
    CString m_matchBirthDate;
    CString m_issueDate;
    uint8_t m_nameOrder = 0;
    uint8_t m_linkedEvaluated = 0;
    uint8_t m_matchAccepted = 0;
};

// The library's one fixer, alive from load to unload.
CIsraelFixer& IsraelFixer();
