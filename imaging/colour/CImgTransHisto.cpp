// The histogram transformer object: a flag, a 1024-byte table and a count, with its one global instance.
#include "CImgTransHisto.h"

#include "InitOrder.h"

CImgTransHisto g_ImgTransHisto QUINDLE_INIT_ORDER(QUINDLE_ORDER_HISTO);

CImgTransHisto::CImgTransHisto() : m_pTable(new BYTE[1024]), m_nCount(0) {}

CImgTransHisto::~CImgTransHisto() {
    delete[] m_pTable;
}

void CImgTransHisto::Reset() {
    m_nCount = 0;
    m_bValid = false;
}
