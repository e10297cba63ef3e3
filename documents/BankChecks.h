// The bank-check pipeline's shared state and rules: the check angle the preparation finds and both
// cutting functions use, and the preparation itself.
#pragma once

class CImage;
class ANALYSE_PARAMS;

// The angle (degrees) of the last prepared check's text, with its sine and cosine.
extern float g_fCheckAngle;
extern float g_fCheckAngleSin;
extern float g_fCheckAngleCos;

// The characters the segment variant's fields may hold.
extern const wchar_t kCheckSegmentCharSet[];
// Line records the line variant keeps at most, before its three band records.
constexpr int kMaxCheckLineAois = 2044;
// Field images of checks are 300 DPI.
constexpr long kCheckPelsPerMeter = 11811;

// True when a tilt measured on the half-size check (degrees) is corrected: 0.5 degrees or more.
bool CheckTiltIsCorrected(float tiltDeg);
// True when a line of average character height h and spread measure m (half-size image) is cut: a small
// line such as the magnetic-ink line or the amount, h at most 50 and m at most 75.
bool CheckLineIsCut(float h, int m);

// Crops the check to its frame, turns a portrait scan to landscape, keeps the full-resolution copy in
// full and halves img, corrects the tilt, optionally decides between upright and upside down, locates
// and cleans the chains of the three bands and pairs them into check fields. 0, or -100 for an image
// that is not 24-bit (after the frame detection ran).
int PrepareCheck(CImage& img, CImage& full, ANALYSE_PARAMS* params);
// The line variant's records after the preparation: every valid chain of the three bands that is a small
// line is cut from full (the full-resolution copy of the half-size img) and recorded, at most
// kMaxCheckLineAois of them, then one record per band of the composed band images.
void RecordCheckLines(CImage& img, CImage& full, const ANALYSE_PARAMS* params);
