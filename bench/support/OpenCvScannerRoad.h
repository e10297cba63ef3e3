// The document scanner's road of OpenCV, the yardstick of the card frame detection: edges, the largest
// contour's quadrilateral and its smallest rectangle, the image turned to level it and cropped. One
// thread; the benchmarks link OpenCV only here and beside it.
#pragma once

#if QUINDLE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench_opencv {

// The turn (degrees, counter-clockwise on the page as getRotationMatrix2D and CImage::Rotate take it)
// that levels a rectangle given by its corners: the slope of its edge nearest the horizontal, read from
// left to right (y downward).
inline double levelAngle(const cv::Point2f p[4]) {
    double best = 90.0;
    for (int k = 0; k < 4; ++k) {
        cv::Point2f a = p[k], b = p[(k + 1) % 4];
        if (b.x < a.x)
            std::swap(a, b);
        const double deg = std::atan2(b.y - a.y, b.x - a.x) * 180.0 / M_PI;
        if (std::fabs(deg) < std::fabs(best))
            best = deg;
    }
    return best;
}

// The document scanner's road: the largest contour of the edges, its quadrilateral and the smallest
// rectangle around it, the image turned to level that rectangle and cropped to it.
struct ScannerRoad {
    cv::RotatedRect box;
    cv::Mat turned, crop;
};

inline void scannerRoad(const cv::Mat& bgr, ScannerRoad& road) {
    cv::Mat grey, blurred, edges;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, blurred, cv::Size(5, 5), 0);
    cv::Canny(blurred, edges, 75, 200);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    size_t largest = 0;
    double largestArea = -1.0;
    for (size_t i = 0; i < contours.size(); ++i) {
        const double a = cv::contourArea(contours[i]);
        if (a > largestArea)
            largestArea = a, largest = i;
    }
    if (contours.empty())
        return;
    std::vector<cv::Point> quad;
    cv::approxPolyDP(contours[largest], quad, 0.02 * cv::arcLength(contours[largest], true), true);
    road.box = cv::minAreaRect(quad);
    cv::Point2f p[4];
    road.box.points(p);
    const double correction = levelAngle(p);
    const cv::Mat turn = cv::getRotationMatrix2D(road.box.center, correction, 1.0);
    cv::warpAffine(bgr, road.turned, turn, bgr.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(255, 255, 255));
    const float w = road.box.size.width, h = road.box.size.height;
    const float longSide = std::max(w, h), shortSide = std::min(w, h);
    cv::Rect r(cvRound(road.box.center.x - longSide / 2), cvRound(road.box.center.y - shortSide / 2),
               cvRound(longSide), cvRound(shortSide));
    r &= cv::Rect(0, 0, bgr.cols, bgr.rows);
    road.crop = road.turned(r).clone();
}

} // namespace bench_opencv
#endif
