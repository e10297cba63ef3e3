// The core of the document auto-detection shared by its exported entry points.
#pragma once

class CImage;
class CString;

// fnQuindle_AutoDetectIDState with the orientation vote's spread slot seeded with spreadSeed.
int AutoDetectIDCore(CImage& image, int group, int& rotation, int draw, int tilt, CString& name, int& aux,
                     float spreadSeed);
