// The message box stand-in: traced, kept as the last one, answered at once.
#include "MessageBox.h"

#include "contours/TraceCapture.h"

#include <gtest/gtest.h>

// Shows three boxes in turn and reads back the last one's text, caption and type after the first
// and the third, along with a running count.
TEST(MessageBoxTest, ABoxIsTracedKeptAndAnswered) {
    // Counts are compared with this starting value, because boxes shown earlier in the same
    // process are counted too.
    const int before = GetLastMessageBox(nullptr, nullptr, nullptr);
    TraceCapture trace;
    EXPECT_EQ(MessageBoxW(nullptr, L"States number mismatch", L"Read Template File", MB_ICONEXCLAMATION),
              IDOK);
    EXPECT_TRUE(trace.contains("MessageBox [Read Template File]: States number mismatch\n"));
    CString text, caption;
    UINT type = 0;
    EXPECT_EQ(GetLastMessageBox(&text, &caption, &type), before + 1);
    EXPECT_EQ(text, CString(L"States number mismatch"));
    EXPECT_EQ(caption, CString(L"Read Template File"));
    EXPECT_EQ(type, MB_ICONEXCLAMATION);

    EXPECT_EQ(MessageBoxW(nullptr, L"Overwrite?", L"Bank", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(AfxMessageBox(nullptr), IDOK);
    EXPECT_EQ(GetLastMessageBox(&text, &caption, &type), before + 3);
    // Null text is kept as an empty string and replaces "Overwrite?" from the box before.
    EXPECT_EQ(text, CString(L""));
    EXPECT_EQ(caption, CString(L""));
    EXPECT_EQ(type, MB_OK);
}
