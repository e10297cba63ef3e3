// The ID comparison of one card's buffer against banks of 10, 100 and 499 drawn cards (1011 x 638, two
// text lines each), beside OpenCV's ORB features with brute-force Hamming matching and a RANSAC homography
// against the same sample images, one thread. Both find the card's own sample; the bank is built once
// from the drawn samples as the tests build it.
#include "QuindleBanks.h"
#include "QuindleIdentify.h"

#include "identify/IdentifySettings.h"
#include "identify/SignatureContours.h"

#include "CContours.h"
#include "CImage.h"
#include "support/IdBankCards.h"

#include <benchmark/benchmark.h>

#if QUINDLE_BENCH_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#endif

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kCardW = 1011, kCardH = 638;
constexpr int kMaxIds = 499;
constexpr int kQueryId = 7;

// Two lines per card: a bank of 499 cards of three long lines would pass the builder's 2 MiB of chain
// codes.
std::vector<id_bank_cards::CardLine> cardLines(int i, std::vector<std::wstring>& texts) {
    static const wchar_t* const kTitles[] = {L"DRIVER LICENSE",   L"IDENTITY CARD", L"RESIDENT PERMIT",
                                             L"HEALTH INSURANCE", L"STUDENT CARD",  L"WORK PERMIT"};
    texts = {kTitles[i % 6], L"NO " + std::to_wstring(100000 + i * 7919 % 900000) + L" " +
                                 std::wstring(1, wchar_t(L'A' + i % 26))};
    const int shift = (i * 37) % 200;
    return {{texts[0].c_str(), 40 + shift, 60 + shift / 2, 40},
            {texts[1].c_str(), 300 - shift, 400 - shift / 3, 32}};
}

CImage drawSample(int i) {
    std::vector<std::wstring> texts;
    CImage card;
    id_bank_cards::drawCard(cardLines(i, texts), kCardW, kCardH, 0, 0, card);
    return card;
}

// The bank of kMaxIds drawn cards for group 0 in a scratch folder.
struct DrawnBank {
    std::filesystem::path dir;
    bool ok = false;
    std::vector<CImage> samples;
    DrawnBank() {
        if (!FontAvailable(kDejaVuSansFont))
            return;
        dir = std::filesystem::temp_directory_path() / ("qcmpbench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "names");
        const std::wstring base(dir.native().begin(), dir.native().end());
        CString file = (base + L"/UsaIDs.bin").c_str(), folder = (base + L"/names/").c_str();
        fnQuindle_Set_IDbank_FullName(0, file);
        fnQuindle_Set_IDbank_NamesDir(0, folder);
        std::vector<id_bank_cards::SeedId> ids;
        for (int i = 0; i < kMaxIds; ++i) {
            samples.push_back(drawSample(i));
            const std::wstring name = L"id" + std::to_wstring(i) + L".bmp";
            samples.back().ExportFile((base + L"/names/" + name).c_str());
            ids.push_back({name, i % 300});
        }
        id_bank_cards::seedIdList(0, ids);
        CString version = L"1, 0, 0, 0";
        ok = fnQuindle_Create_Bank(0, version, 0) == 0 && CompareIDs.m_nIds == kMaxIds;
    }
    ~DrawnBank() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

DrawnBank& drawnBank() {
    static DrawnBank bank;
    return bank;
}

void BM_CompareBuffer(benchmark::State& state) {
    DrawnBank& bank = drawnBank();
    if (!bank.ok) {
        state.SkipWithError("DejaVu Sans missing or the bank was not built");
        return;
    }
    CompareIDs.m_nIds = int(state.range(0));
    CImage query = bank.samples[kQueryId];
    mainContours.ReInitializMem(quindle::banks::kStoreSpots, quindle::banks::kStoreChains);
    quindle::banks::ExtractSignatureContours(query, 0);
    CompareIDs.m_imgWidth = kCardW;
    CompareIDs.m_imgHeight = kCardH;
    int found = -1;
    for (auto _ : state) {
        int rect[4], rotation = 0;
        found = CompareIDs.CompareBuffer(0, 0, rect, &rotation, 2, 0);
        benchmark::DoNotOptimize(rect);
    }
    CompareIDs.m_nIds = kMaxIds;
    if (found != kQueryId)
        state.SkipWithError("the card's own sample was not found first");
    state.SetItemsProcessed(int64_t(state.iterations()) * kCardW * kCardH);
    state.counters["grade"] = CompareIDs.m_bestMatch[0][0].grade;
}
BENCHMARK(BM_CompareBuffer)->Arg(10)->Arg(100)->Arg(kMaxIds)->Unit(benchmark::kMillisecond);

#if QUINDLE_BENCH_OPENCV
cv::Mat asMat(const CImage& img) {
    cv::Mat m(img.GetHeight(), img.GetWidth(), CV_8UC1);
    for (int y = 0; y < img.GetHeight(); ++y)
        std::memcpy(m.ptr(y), img.GetPtrXY(0, y), size_t(img.GetWidth()));
    return m;
}

struct OrbBank {
    std::vector<std::vector<cv::KeyPoint>> keys;
    std::vector<cv::Mat> descriptors;
};

OrbBank& orbBank() {
    static OrbBank orb = [] {
        OrbBank b;
        cv::setNumThreads(1);
        auto detector = cv::ORB::create(500);
        for (const CImage& s : drawnBank().samples) {
            b.keys.emplace_back();
            b.descriptors.emplace_back();
            detector->detectAndCompute(asMat(s), cv::noArray(), b.keys.back(), b.descriptors.back());
        }
        return b;
    }();
    return orb;
}

// ORB features of the card matched against every sample's, a RANSAC homography per sample; the sample of
// most inliers is the answer.
void BM_OrbMatchHomography(benchmark::State& state) {
    DrawnBank& bank = drawnBank();
    if (!bank.ok) {
        state.SkipWithError("DejaVu Sans missing or the bank was not built");
        return;
    }
    cv::setNumThreads(1);
    const int n = int(state.range(0));
    OrbBank& orb = orbBank();
    const cv::Mat query = asMat(bank.samples[kQueryId]);
    auto detector = cv::ORB::create(500);
    cv::BFMatcher matcher(cv::NORM_HAMMING, true);
    int found = -1;
    for (auto _ : state) {
        std::vector<cv::KeyPoint> keys;
        cv::Mat desc;
        detector->detectAndCompute(query, cv::noArray(), keys, desc);
        int bestInliers = -1;
        for (int i = 0; i < n; ++i) {
            std::vector<cv::DMatch> matches;
            matcher.match(orb.descriptors[size_t(i)], desc, matches);
            if (matches.size() < 4)
                continue;
            std::vector<cv::Point2f> a, b;
            for (const cv::DMatch& m : matches) {
                a.push_back(orb.keys[size_t(i)][size_t(m.queryIdx)].pt);
                b.push_back(keys[size_t(m.trainIdx)].pt);
            }
            cv::Mat mask;
            cv::findHomography(a, b, cv::RANSAC, 3.0, mask);
            const int inliers = mask.empty() ? 0 : cv::countNonZero(mask);
            if (inliers > bestInliers)
                bestInliers = inliers, found = i;
        }
        benchmark::DoNotOptimize(bestInliers);
    }
    if (found != kQueryId)
        state.SkipWithError("the card's own sample was not found first");
    state.SetItemsProcessed(int64_t(state.iterations()) * kCardW * kCardH);
}
BENCHMARK(BM_OrbMatchHomography)->Arg(10)->Arg(100)->Arg(kMaxIds)->Unit(benchmark::kMillisecond);
#endif

} // namespace
