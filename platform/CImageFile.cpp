// Image file import and export (placeholder until written).
#include "CImage.h"

int CImage::ImportFile(const wchar_t*) {
    return 0;
}
bool CImage::ExportFile(const wchar_t*) const {
    return false;
}
