// Fuzz target of the whole card read from an image file, as the card host runs it: the bytes are the
// image file, imported and made a 24-bit colour image, then located against the general-cards
// templates (data/templates/cards.txt), and every text field the location wrote is read back from its
// field image file (no OCR engine is selected: the reads take the field files and images but recognise
// nothing) and handed back through the linked-field pass. The pixel limit is lowered to 2^20, as a host
// may set it, so that one input stays quick.
//
// Promises checked: a field read gives no more records than the capacity, and the sanitizers' (nothing
// read or written out of bounds, nothing leaked).
//
// Seeds (seeds/CardRead/, written by quindle_fuzz_seeds): the shipped card at its size as a bilevel
// file (located, its fields read) and at small sizes in colour and grey, a page of text, and a blank
// image.
#include "QuindleCorrection.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "QuindleTemplates.h"
#include "support/FuzzCheck.h"
#include "support/ScratchFile.h"
#include "tools/TemplateText.h"

#include "CImage.h"
#include "CRect.h"
#include "TextCodec.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kCapacity = 256;
constexpr AOI_OperationMasks kPictureArea = 0x4000000;

struct Templates {
    STATES_LIST_ITEM* states = nullptr;
    int count = 0;
    Templates() {
        std::ifstream in(QUINDLE_CARD_DESCRIPTION, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        quindle_tools::TemplateDescription description;
        std::string error;
        FUZZ_CHECK(quindle_tools::parseTemplateDescription(text.str(), description, error));
        states = description.buildList(count);
        FUZZ_CHECK(states && count > 0);
        for (int t = 0; t < states[0].nTemplates; ++t)
            CTemplateMem().NormalizeFields(&states[0].Templates[t]);
    }
};

int fieldIndexOf(const CString& name) {
    for (int i = 0; i < kFieldNameCount; ++i)
        if (name.CompareNoCase(g_fieldNames[i]) == 0)
            return i;
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::ScratchFile file("card", "card.img");
    static Templates templates;
    static const bool prepared = [] {
        CImage::SetMaxImportPixels(uint64_t(1) << 20);
        CString results((file.folder() + "/").c_str());
        fnQuindle_Set_Results_Folder(results);
        return true;
    }();
    (void)prepared;

    CImage card;
    if (!card.ImportFile(file.write(data, size)) || !card.DitherTo24Bit() || card.GetBitCount() != 24)
        return 0;
    fnQuindle_SetGroupNo_stateNum(-1, -1);
    fnQuindle_LocateTemplate(card, &templates.states[0], 0, 1, 0, nullptr, nullptr);
    std::vector<OCR_RES> records(kCapacity);
    AOI_INFO* area = nullptr;
    for (int i = 0; i < 400 && fnQuindle_GetNext_AOIp(i, &area) >= 0; ++i) {
        const int index = fieldIndexOf(area->fieldName);
        if ((area->opMask & kPictureArea) || index < 0)
            continue;
        CString text;
        CRect box;
        FUZZ_CHECK(fnQuindle_Analyse_Field(index, text, records.data(), kCapacity, CString(), box) <=
                   kCapacity);
        FUZZ_CHECK(fnQuindle_Fix_Linked_Field(index, text, records.data(), kCapacity, CString()) <=
                   kCapacity);
    }
    fnQuindle_ClearLinkedFields();
    return 0;
}
