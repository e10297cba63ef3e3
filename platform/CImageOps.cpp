// In-place operations of the image class (placeholder until written).
#include "CImage.h"

bool CImage::Smooth() {
    return false;
}
bool CImage::Smooth(const RECT&) {
    return false;
}
bool CImage::JpgSmooth(CImage&, int) {
    return false;
}
bool CImage::Rotate(float) {
    return false;
}
bool CImage::Rotate(float, BYTE, float) {
    return false;
}
bool CImage::Rotate90ClockWise(int) {
    return false;
}
bool CImage::SkewY(double) {
    return false;
}
bool CImage::Scale(int, int) {
    return false;
}
bool CImage::ScaleBW(int, int) {
    return false;
}
bool CImage::Scale4Tulk(int, int) {
    return false;
}
bool CImage::SimpleZoom_x2() {
    return false;
}
bool CImage::Crop(const RECT&, int, CImage*) {
    return false;
}
bool CImage::ColorToGray(int) {
    return false;
}
bool CImage::DitherTo8Bit() {
    return false;
}
bool CImage::DitherTo24Bit() {
    return false;
}
bool CImage::DitherTo1Bit() {
    return false;
}
bool CImage::CropImageGrayLevels(int) {
    return false;
}
bool CImage::CropImageTopGrayLevels(int, int) {
    return false;
}
bool CImage::CropImageBotGrayLevels(int) {
    return false;
}
bool CImage::UnaryOperation(int, const RECT&, float) {
    return false;
}
