// The card host on copies of the shared cards and on cards of templates its template file does not
// hold, as a user runs it: a card of another template is refused (template (none), no fields, exit 3)
// unless validation is turned off; copies turned, scaled, darkened, noised and recompressed name their
// card's template and read its fields within the floor of edits against the upright card's read. A
// handful of copies; the card-copies benchmark runs them all. Skipped without ../shared/data.
#include "support/CardCopies.h"
#include "support/EditDistance.h"
#include "support/ScratchDir.h"

#include "TextCodec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

using namespace card_copies;

// Accuracy floor of a copy's read: at most this many edits per field, on average over the card's
// fields, against the read of the upright card (the held-out copies of the benchmark read about 0.5).
constexpr double kMaxEditsPerField = 1.0;

struct Read {
    int rc = -1;
    std::string templateName;
    std::map<std::string, std::wstring> fields;
    std::string raw;
};

// The value of the next "key": "..." of s from pos on (no escapes in the texts of these cards).
bool nextValue(const std::string& s, const std::string& key, size_t& pos, std::string& value) {
    const std::string k = "\"" + key + "\": \"";
    const size_t at = s.find(k, pos);
    if (at == std::string::npos)
        return false;
    const size_t begin = at + k.size(), end = s.find('"', begin);
    if (end == std::string::npos)
        return false;
    value = s.substr(begin, end - begin);
    pos = end + 1;
    return true;
}

Read runHost(const std::string& card, const std::string& out, const std::string& options = "") {
    Read r;
    const std::string command = std::string(QUINDLE_READCARD_TOOL) + " '" + card + "' '" + out + "' --json " +
                                options + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe))
        r.raw += buf;
    const int status = ::pclose(pipe);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    size_t pos = 0;
    nextValue(r.raw, "template", pos, r.templateName);
    std::string name, text;
    while (nextValue(r.raw, "name", pos, name) && nextValue(r.raw, "text", pos, text))
        r.fields[name] = Utf8ToWide(text);
    return r;
}

// Edits per field of a copy's read against the upright read, the machine-readable lines (Line1 to Line3)
// aside: Tesseract's English model reads their runs of '<' partly as K, by several characters a line,
// on the upright card and its copies alike, and the benchmark counts them apart.
double editsPerField(const Read& upright, const Read& copy) {
    double edits = 0.0;
    int fields = 0;
    for (const auto& [name, text] : upright.fields) {
        if (name.rfind("Line", 0) == 0)
            continue;
        const auto it = copy.fields.find(name);
        edits += static_cast<double>(it == copy.fields.end() ? text.size()
                                                             : text_distance::editDistance(text, it->second));
        ++fields;
    }
    return fields ? edits / fields : 0.0;
}

TEST(ReadCardCopiesTest, ACardOfAnotherTemplateIsRefusedUnlessValidationIsOff) {
    if (!std::filesystem::exists(sharedCardFile(sharedCards()[0])) || !FontAvailable(kDejaVuSansFont))
        GTEST_SKIP() << "no shared cards or no DejaVu Sans";
    ScratchDir dir;
    const std::string out = dir.path("out.png").ToUtf8();
    // A card laid out like the identity card front under another title, and a travel document page with
    // machine-readable lines where the passport page has them.
    for (const UnknownCard& u : heldOutUnknownCards()) {
        if (std::string(u.name) != "unknown_weapons_permit" &&
            std::string(u.name) != "unknown_travel_document")
            continue;
        SCOPED_TRACE(u.name);
        CImage card;
        ASSERT_TRUE(drawUnknownCard(u, card));
        const std::string file = dir.path(std::string(u.name) + ".png").ToUtf8();
        ASSERT_TRUE(card.ExportFile(dir.path(std::string(u.name) + ".png").GetString()));
        const Read refused = runHost(file, out);
        EXPECT_EQ(refused.rc, 3) << refused.raw;
        EXPECT_EQ(refused.templateName, "") << refused.raw;
        EXPECT_TRUE(refused.fields.empty()) << refused.raw;
        const Read kept = runHost(file, out, "--no-validate");
        EXPECT_EQ(kept.rc, 0) << kept.raw;
        EXPECT_NE(kept.templateName, "") << kept.raw;
    }
    // The card whose template it is: validated, named, read.
    const Read own = runHost(sharedCardFile("pp_td3_a_front").string(), out);
    EXPECT_EQ(own.rc, 0);
    EXPECT_EQ(own.templateName, "pp_td3_a_front");
    EXPECT_GE(own.fields.size(), 10u);
}

struct CopyCase {
    const char* card;
    CopySpec copy;
};

// The host's read of an upright shared card, kept for the tests of the run.
const Read& uprightRead(const std::string& card) {
    static std::map<std::string, Read> reads;
    static ScratchDir dir;
    auto it = reads.find(card);
    if (it == reads.end())
        it = reads.emplace(card, runHost(sharedCardFile(card).string(), dir.path("upright.png").ToUtf8()))
                 .first;
    return it->second;
}

void expectCopiesReadLikeTheUprightCard(const std::vector<CopyCase>& cases) {
    ScratchDir dir;
    const std::string out = dir.path("out.png").ToUtf8();
    for (const CopyCase& c : cases) {
        const std::string name = copyName(c.card, c.copy);
        SCOPED_TRACE(name);
        const Read& reference = uprightRead(c.card);
        ASSERT_EQ(reference.templateName, c.card);
        CImage card, copy;
        ASSERT_TRUE(loadSharedCard(c.card, card));
        ASSERT_TRUE(makeCopy(card, c.copy, copy));
        ASSERT_TRUE(copy.ExportFile(dir.path(name + ".png").GetString()));
        const Read r = runHost(dir.path(name + ".png").ToUtf8(), out);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.templateName, c.card);
        EXPECT_LE(editsPerField(reference, r), kMaxEditsPerField) << r.raw;
    }
}

TEST(ReadCardCopiesTest, TurnedCopiesReadLikeTheUprightCard) {
    if (!std::filesystem::exists(sharedCardFile(sharedCards()[0])))
        GTEST_SKIP() << "no shared cards";
    expectCopiesReadLikeTheUprightCard(
        {{"rp_card_td1_front", {Change::Turn, 2.5}}, {"pp_td3_a_front", {Change::Turn, -3.0}}});
}

TEST(ReadCardCopiesTest, ScaledCopiesNameTheirTemplateAndReadLikeTheUprightCard) {
    if (!std::filesystem::exists(sharedCardFile(sharedCards()[0])))
        GTEST_SKIP() << "no shared cards";
    // Near the ends of the scaled search's range.
    expectCopiesReadLikeTheUprightCard(
        {{"id_card_td1_a_front", {Change::Scale, 0.82}}, {"pp_td3_a_front", {Change::Scale, 1.16}}});
}

TEST(ReadCardCopiesTest, DarkenedNoisyAndRecompressedCopiesReadLikeTheUprightCard) {
    if (!std::filesystem::exists(sharedCardFile(sharedCards()[0])))
        GTEST_SKIP() << "no shared cards";
    expectCopiesReadLikeTheUprightCard({{"id_card_td1_a_front", {Change::Darken, 0.65}},
                                        {"rp_card_td1_front", {Change::Noise, 22}},
                                        {"pp_td3_a_front", {Change::Jpeg, 35}}});
}

} // namespace
