// The receipt-layout flag of the OCR front: set by the receipt and shipping-label line locators, cleared
// by the medical-card, business-card and check locators and by the passport and vehicle-document
// pipelines. With it set, the medical read-once builder cleans a nearly level line before reading it again.
#pragma once

extern bool g_bReceiptLayout;
