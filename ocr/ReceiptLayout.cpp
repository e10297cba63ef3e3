// The receipt-layout flag and the character-gap settings of the OCR front.
#include "ocr/ReceiptLayout.h"

bool g_bReceiptLayout = false;
float g_fCharGapFloor = 2.0f;
float g_fCharGapTolerance = 0.25f;
