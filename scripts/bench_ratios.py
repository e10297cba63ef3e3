#!/usr/bin/env python3
"""Runs the comparison benchmarks of the library against OpenCV on the three comparison images (the card,
the eurotext page and the composed 300-DPI page) in one process, interleaved, and prints for every row the
ratio of our median time to OpenCV's, per image. Every comparison runs on one thread; on a machine shared
with other work, --cpu takes the CPU time of that thread instead of the wall time, which then mostly
measures the waits for a core.

    scripts/bench_ratios.py [path/to/quindle_bench] [--repetitions N] [--cpu] [--json out.json] [--from in.json]
"""
import argparse
import json
import re
import statistics
import subprocess
import sys

ROLES = ["card", "eurotext", "page"]
COLLECT = {"card": "cards/id_card_td1_a_front.png", "eurotext": "pages/eurotext.tif", "page": "page"}

# (row label, our benchmark, OpenCV's benchmark); {r} is the role, {c} the collection image name.
ROWS = [
    ("contour collection vs threshold + findContours", "BM_CollectContours/{c}", "BM_OpenCVFindContours/{c}"),
    ("tag layer vs cv::threshold", "BM_TagLayerOn/{r}", "BM_OpenCVThresholdOn/{r}"),
    ("Canny chains with post-processing vs Canny + findContours", "BM_Edges2Contours/{r}",
     "BM_OpenCVCannyFindContours/{r}"),
    ("Canny chains without post-processing", "BM_Edges2ContoursNoPost/{r}", "BM_OpenCVCannyFindContours/{r}"),
    ("RotateImage2Image (grey) vs warpAffine", "BM_RotateImage2ImageOn/{r}/grey", "BM_OpenCV_WarpAffineOn/{r}/grey"),
    ("RotateImage2Image (colour) vs warpAffine", "BM_RotateImage2ImageOn/{r}/colour",
     "BM_OpenCV_WarpAffineOn/{r}/colour"),
    ("CImage::Rotate (grey) vs warpAffine", "BM_CImageRotateOn/{r}/grey", "BM_OpenCVWarpAffineOn/{r}/grey"),
    ("CImage::Rotate (colour) vs warpAffine", "BM_CImageRotateOn/{r}/colour", "BM_OpenCVWarpAffineOn/{r}/colour"),
    ("gradient kind 4 (grey) vs two Sobel calls", "BM_GradKind4On/{r}/grey", "BM_OpenCV_SobelOn/{r}/grey"),
    ("gradient kind 4 (colour) vs two Sobel calls", "BM_GradKind4On/{r}/colour", "BM_OpenCV_SobelOn/{r}/colour"),
    ("grey erosion vs erode", "BM_MorphologyOn/erode2/{r}", "BM_OpenCVMorphologyOn/erode2/{r}"),
    ("grey dilation vs dilate", "BM_MorphologyOn/dilate2/{r}", "BM_OpenCVMorphologyOn/dilate2/{r}"),
    ("two-level erosion, element 2", "BM_MorphologyOn/twolevel2/{r}", "BM_OpenCVMorphologyOn/twolevel2/{r}"),
    ("two-level erosion, element 4", "BM_MorphologyOn/twolevel4/{r}", "BM_OpenCVMorphologyOn/twolevel4/{r}"),
    ("to HSV vs cvtColor", "BM_OursOn/ToHsv/{r}", "BM_OpenCVOn/ToHsv/{r}"),
    ("from HSV vs cvtColor", "BM_OursOn/FromHsv/{r}", "BM_OpenCVOn/FromHsv/{r}"),
    ("to HLS vs cvtColor", "BM_OursOn/ToHls/{r}", "BM_OpenCVOn/ToHls/{r}"),
    ("from HLS vs cvtColor", "BM_OursOn/FromHls/{r}", "BM_OpenCVOn/FromHls/{r}"),
    ("to YCbCr vs cvtColor", "BM_OursOn/ToYCbCr/{r}", "BM_OpenCVOn/ToYCbCr/{r}"),
    ("from YCbCr vs cvtColor", "BM_OursOn/FromYCbCr/{r}", "BM_OpenCVOn/FromYCbCr/{r}"),
    ("to L*a*b* vs cvtColor", "BM_OursOn/ToLab/{r}", "BM_OpenCVOn/ToLab/{r}"),
    ("from L*a*b* vs cvtColor", "BM_OursOn/FromLab/{r}", "BM_OpenCVOn/FromLab/{r}"),
    ("integral image vs cv::integral", "BM_IntegralImageOn/{r}", "BM_OpenCV_IntegralOn/{r}"),
    ("integral mean threshold vs adaptiveThreshold", "BM_IntegralMeanThresholdOn/{r}",
     "BM_OpenCV_AdaptiveMeanOn/{r}"),
]


def names():
    for label, ours, theirs in ROWS:
        for r in ROLES:
            yield label, r, ours.format(r=r, c=COLLECT[r]), theirs.format(r=r, c=COLLECT[r])


def run(binary, repetitions, row_filter):
    wanted = set()
    for label, _, ours, theirs in names():
        if row_filter and not re.search(row_filter, label):
            continue
        wanted.update([ours, theirs])
    pattern = "^(" + "|".join(re.escape(n) for n in sorted(wanted)) + ")$"
    cmd = [binary, "--benchmark_filter=" + pattern, "--benchmark_enable_random_interleaving=true",
           "--benchmark_repetitions=%d" % repetitions, "--benchmark_min_time=0.2",
           "--benchmark_format=json"]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def medians(report, key):
    times = {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        times.setdefault(b["run_name"], []).append(b[key] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[b["time_unit"]])
    return {k: statistics.median(v) for k, v in times.items()}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default="build/release/bench/quindle_bench")
    ap.add_argument("--repetitions", type=int, default=7)
    ap.add_argument("--filter", default="", help="regular expression on the row labels")
    ap.add_argument("--json", help="also write the raw report here")
    ap.add_argument("--from", dest="source", help="read a raw report instead of running")
    ap.add_argument("--cpu", action="store_true", help="compare CPU times instead of wall times")
    args = ap.parse_args()
    if args.source:
        report = json.load(open(args.source))
    else:
        report = run(args.binary, args.repetitions, args.filter)
        if args.json:
            json.dump(report, open(args.json, "w"))
    med = medians(report, "cpu_time" if args.cpu else "real_time")
    print("| operation | " + " | ".join(ROLES) + " |")
    print("|---|" + "---|" * len(ROLES))
    for label, ours, theirs in ROWS:
        if args.filter and not re.search(args.filter, label):
            continue
        cells = []
        for r in ROLES:
            a, b = med.get(ours.format(r=r, c=COLLECT[r])), med.get(theirs.format(r=r, c=COLLECT[r]))
            cells.append("%.2f (%.3g / %.3g ms)" % (a / b, a, b) if a and b else "-")
        print("| %s | %s |" % (label, " | ".join(cells)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
