// Drawing on the image class (placeholder until written).
#include "CImage.h"

void CImage::Line(int, int, int, int, int) {}
void CImage::LineRGB(int, int, int, int, DWORD, int) {}
void CImage::FrameRectangle(int, int, int, int, int) {}
void CImage::DrawCross(int, int, int, int) {}
void CImage::AddText(const wchar_t*, const RECT&, int, DWORD, int, const void*) {}
