// The receipt-layout flag; false at load.
#include "ocr/ReceiptLayout.h"

bool g_bReceiptLayout = false;
