// The receipt-layout flag of the OCR front: set by the receipt and shipping-label line locators, cleared
// by the medical-card, business-card and check locators and by the passport and vehicle-document
// pipelines. With it set, the medical read-once builder cleans a nearly level line before reading it again.
// Beside it the character-gap floor and tolerance that the business-card locator sets for the OCR front's
// character grouping.
#pragma once

extern bool g_bReceiptLayout;
// Smallest gap (pixels) and relative tolerance between characters of one word; 2.0 and 0.25 at load, 4.0
// and 0.5 after a business-card search of a 2048 x 1536 image.
extern float g_fCharGapFloor;
extern float g_fCharGapTolerance;
