// Mapping of Windows-style paths and splitting of paths into drive, folder, name and extension.
#include "WinPath.h"

#include <gtest/gtest.h>

namespace {

// Each test starts and ends with no base folder, whatever it sets.
class WinPathTest : public ::testing::Test {
protected:
    // The base folder outlives the fixture object, so a value left by one test would change what
    // MapPath gives in the next.
    void SetUp() override { SetPathBase(nullptr); }
    void TearDown() override { SetPathBase(nullptr); }
};

// An empty base stands for no base folder. The expected path is narrow because MapPath returns
// UTF-8.
struct MapCase {
    const char* name;
    const wchar_t* base;
    const wchar_t* path;
    const char* expect;
};

} // namespace

TEST_F(WinPathTest, MapsDriveRootedPathsIntoBaseFolderAndKeepsOthers) {
    // A path rooted by a backslash or by a drive goes under the base without its drive letter. A
    // leading forward slash without a drive marks a POSIX path, which is kept. "C:x.bmp" has a
    // drive but no root, so it just loses the drive and stays relative. Exactly one slash joins
    // base and path, whether or not the base ends with one. Without a base the root becomes the
    // current folder, so "C:\" gives "." rather than an empty path.
    const MapCase cases[] = {
        {"results folder", L"/tmp/qbase", L"\\results\\tImg1.bmp", "/tmp/qbase/results/tImg1.bmp"},
        {"base with trailing slash", L"/tmp/qbase/", L"\\results\\tImg1.bmp", "/tmp/qbase/results/tImg1.bmp"},
        {"drive and backslashes", L"/tmp/qbase", L"C:\\MyBin\\UsaIDs.bin", "/tmp/qbase/MyBin/UsaIDs.bin"},
        {"lower-case drive, forward slashes", L"/tmp/qbase", L"c:/VornLogDir/x.jpg",
         "/tmp/qbase/VornLogDir/x.jpg"},
        {"folder prefix only", L"/tmp/qbase", L"\\results\\", "/tmp/qbase/results/"},
        {"root alone", L"/tmp/qbase", L"\\", "/tmp/qbase"},
        {"server path", L"/tmp/qbase", L"\\\\srv\\share\\f.tif", "/tmp/qbase/srv/share/f.tif"},
        {"drive-relative", L"/tmp/qbase", L"C:x.bmp", "x.bmp"},
        {"POSIX absolute", L"/tmp/qbase", L"/var/data/x.png", "/var/data/x.png"},
        {"relative with backslashes", L"/tmp/qbase", L"dir\\sub\\f.tif", "dir/sub/f.tif"},
        {"plain name", L"/tmp/qbase", L"f.bmp", "f.bmp"},
        {"no base: relative to current folder", L"", L"\\results\\tImg1.bmp", "results/tImg1.bmp"},
        {"no base: drive root", L"", L"C:\\", "."},
        {"no base: POSIX absolute", L"", L"/tmp/x.png", "/tmp/x.png"},
        {"base given with backslashes", L"\\srv\\base", L"\\a.bmp", "/srv/base/a.bmp"},
        {"non-ASCII as UTF-8", L"/tmp/q", L"\\results\\Z\u00FCrich_\u00DF.bmp",
         "/tmp/q/results/Z\xC3\xBCrich_\xC3\x9F.bmp"},
        {"empty path", L"/tmp/q", L"", ""},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every case, as the table mixes bases and the previous one would otherwise still
        // apply.
        SetPathBase(c.base);
        EXPECT_EQ(MapPath(c.path), c.expect);
    }
    // A null path gives the same result as an empty one.
    EXPECT_EQ(MapPath(nullptr), "");
}

TEST_F(WinPathTest, BaseFolderIsKeptAsGiven) {
    EXPECT_TRUE(GetPathBase().IsEmpty());
    SetPathBase(L"/data/work");
    EXPECT_EQ(GetPathBase(), L"/data/work");
    // Null clears the base, and the getter then returns an empty string.
    SetPathBase(nullptr);
    EXPECT_TRUE(GetPathBase().IsEmpty());
}

TEST_F(WinPathTest, SplitsPathsWithEitherSeparator) {
    struct Case {
        const wchar_t* path;
        const wchar_t* drive;
        const wchar_t* dir;
        const wchar_t* base;
        const wchar_t* ext;
    };
    // The parts joined in order give back the path, because the folder keeps its last separator
    // and the separators stay as written. The extension starts at the last dot of the last
    // component: "file.tar.gz" splits into "file.tar" and ".gz", while the dot in "/tmp/a.b/c"
    // belongs to the folder. ".profile" is therefore all extension with an empty base name.
    const Case cases[] = {
        {L"C:\\MyBin\\UsaIDs.bin", L"C:", L"\\MyBin\\", L"UsaIDs", L".bin"},
        {L"\\results\\tImg1.bmp", L"", L"\\results\\", L"tImg1", L".bmp"},
        {L"/tmp/a.b/c", L"", L"/tmp/a.b/", L"c", L""},
        {L"C:/a\\b/c.d", L"C:", L"/a\\b/", L"c", L".d"},
        {L"file.tar.gz", L"", L"", L"file.tar", L".gz"},
        {L"C:name.txt", L"C:", L"", L"name", L".txt"},
        {L"dir/.profile", L"", L"dir/", L"", L".profile"},
        {L"\\results\\", L"", L"\\results\\", L"", L""},
        {L"", L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE would not show a raw wide pointer as text, so the path is printed through a
        // string.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        const CWinPath p(c.path);
        EXPECT_EQ(p.GetDrive(), c.drive);
        EXPECT_EQ(p.GetDir(), c.dir);
        EXPECT_EQ(p.GetBaseFileName(), c.base);
        EXPECT_EQ(p.GetExt(), c.ext);
        EXPECT_EQ(p.GetFileName(), CString(c.base) + c.ext);
    }
    // A null path must be accepted and behaves as an empty one.
    const CWinPath none(nullptr);
    EXPECT_TRUE(none.GetFileName().IsEmpty());
    EXPECT_TRUE(none.GetDir().IsEmpty());
}
