// The per-type driver factories: registration, replacement and the types that take none.
#include "ocr/OcrDriver.h"

#include <gtest/gtest.h>

namespace {

struct NullDriver : OcrDriver {
    explicit NullDriver(const CString& f) : folder(f) {}
    void SetLanguages(int, int) override {}
    int ReadFile(const OcrRead&) override { return 0; }
    CString folder;
};

int s_made = 0;

std::unique_ptr<OcrDriver> makeNull(const CString& folder, void* context) {
    ++s_made;
    if (context)
        return nullptr;
    return std::make_unique<NullDriver>(folder);
}

} // namespace

TEST(OcrDriverRegistryTest, FactoryMakesTheDriverOfItsTypeAndIsReplaceable) {
    const OcrDriverRegistration saved = RegisterOcrDriver(kOcrRtk, makeNull);
    s_made = 0;
    std::unique_ptr<OcrDriver> d = MakeOcrDriver(kOcrRtk, CString(L"/ocr"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(static_cast<NullDriver*>(d.get())->folder, L"/ocr");
    EXPECT_EQ(s_made, 1);

    // A factory may refuse (its context says so here); the replaced registration comes back.
    int refuse = 1;
    const OcrDriverRegistration mine = RegisterOcrDriver(kOcrRtk, makeNull, &refuse);
    EXPECT_EQ(mine.factory, &makeNull);
    EXPECT_EQ(mine.context, nullptr);
    EXPECT_EQ(MakeOcrDriver(kOcrRtk, CString(L"/ocr")), nullptr);
    EXPECT_EQ(s_made, 2);

    RegisterOcrDriver(kOcrRtk, saved.factory, saved.context);
    EXPECT_EQ(GetOcrDriverRegistration(kOcrRtk).factory, saved.factory);
}

TEST(OcrDriverRegistryTest, TypesOutsideOneToSevenTakeNoFactory) {
    for (int type : {-1, kOcrNone, kOcrMaxType + 1, 100}) {
        SCOPED_TRACE(type);
        const OcrDriverRegistration r = RegisterOcrDriver(type, makeNull);
        EXPECT_EQ(r.factory, nullptr);
        EXPECT_EQ(GetOcrDriverRegistration(type).factory, nullptr);
        EXPECT_EQ(MakeOcrDriver(type, CString(L"")), nullptr);
    }
}
