// Command-line host: finds the text lines of a page or card image with the library's segmentation, writes
// the image with the lines drawn on it and prints how many lines it found and their boxes.
//
//   quindle_segment INPUT OUTPUT [--frame] [--threshold T]
//
// With --frame the image is first taken for a card on a scanner bed: the card's frame is found, the image
// turned upright by the card's angle and cropped to the frame (the frame, angle and time are printed), and
// the lines are found on the cropped card.
// An 8-bit grey image is segmented as one plane; a 24-bit image per colour plane, and a line seen in
// several planes is listed once with the names of those planes (the closing count gives how many lines
// each plane showed). Images of other depths, and 8-bit
// colour-palette images, are converted to 8-bit grey first. T is the grey level below which pixels count
// as ink (1 to 255); without it each plane takes its own from its grey histogram.
#include "tools/CardFrame.h"
#include "tools/TextLines.h"

#include "CImage.h"
#include "CString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: quindle_segment INPUT OUTPUT [--frame] [--threshold T]   (T from 1 to 255)\n");
    return 2;
}

bool parseThreshold(const char* text, int& threshold) {
    char* end = nullptr;
    const long t = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || t < 1 || t > 255)
        return false;
    threshold = static_cast<int>(t);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    int threshold = 0;
    bool frame = false, thresholdGiven = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frame") == 0 && !frame) {
            frame = true;
        } else if (std::strcmp(argv[i], "--threshold") == 0 && !thresholdGiven && i + 1 < argc &&
                   parseThreshold(argv[i + 1], threshold)) {
            thresholdGiven = true;
            ++i;
        } else {
            return usage();
        }
    }

    CImage img;
    if (!img.ImportFile(CString(argv[1]))) {
        std::fprintf(stderr, "cannot read image: %s\n", argv[1]);
        return 1;
    }
    const int bitsRead = img.GetBitCount();
    if (bitsRead != 24 && !img.ColorToGray(0)) {
        std::fprintf(stderr, "cannot convert a %d-bit image to grey\n", bitsRead);
        return 1;
    }
    std::printf("read %s: %d x %d, %d bits per pixel", argv[1], img.GetWidth(), img.GetHeight(), bitsRead);
    if (img.GetBitCount() != bitsRead)
        std::printf(" (segmented as 8-bit grey)");
    std::printf("\n");

    if (frame) {
        const int w = img.GetWidth(), h = img.GetHeight();
        const quindle_tools::CardFrame card = quindle_tools::cropToCardFrame(img);
        std::printf("%s\n", quindle_tools::describeCardFrame(card).c_str());
        if (card.found)
            std::printf("cropped %d x %d to %d x %d\n", w, h, img.GetWidth(), img.GetHeight());
    }

    const std::vector<quindle_tools::TextLine> lines = quindle_tools::findTextLines(img, threshold);
    const bool colour = img.GetBitCount() == 24;
    int perPlane[3] = {};
    for (size_t i = 0; i < lines.size(); ++i) {
        const quindle_tools::TextLine& l = lines[i];
        for (int p = 0; p < 3; ++p)
            perPlane[p] += (l.planes >> p) & 1u;
        std::printf("line %3zu  %-5s  left %4d  top %4d  right %4d  bottom %4d  slope %7.4f\n", i + 1,
                    quindle_tools::planeNames(l.planes, colour).c_str(), l.left, l.top, l.right, l.bottom,
                    static_cast<double>(l.slope));
    }
    if (colour)
        std::printf("%zu text lines (red %d, green %d, blue %d)\n", lines.size(), perPlane[0], perPlane[1],
                    perPlane[2]);
    else
        std::printf("%zu text lines\n", lines.size());

    quindle_tools::drawTextLines(img, lines);
    if (!img.ExportFile(CString(argv[2]))) {
        std::fprintf(stderr, "cannot write image: %s\n", argv[2]);
        return 1;
    }
    std::printf("wrote %s\n", argv[2]);
    return 0;
}
