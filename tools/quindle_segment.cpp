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
#include "CardFrame.h"
#include "HostCommand.h"
#include "TextLines.h"

#include "CImage.h"
#include "CString.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace quindle_tools;
    HostCommand args("quindle_segment", {"quindle_segment INPUT OUTPUT [--frame] [--threshold T]"},
                     "Finds the text lines of a page or card image, prints their boxes and writes the image "
                     "with the\nlines drawn on it.");
    int threshold = 0;
    bool frame = false;
    args.flag("--frame", "first crop a card lying on a scanner bed to its frame", frame);
    args.number("--threshold", "T", "grey level below which pixels count as ink (1 to 255)", 1, 255,
                threshold);
    std::vector<std::string> paths;
    if (!args.parse(argc, argv, paths) || !args.expect(paths, {"INPUT", "OUTPUT"}))
        return args.exitCode();
    const std::string& input = paths[0];
    const std::string& output = paths[1];
    std::string why;
    if (!imageOutputWritable(output, why))
        return args.fail(kExitBadInput, "cannot write %s: %s", output.c_str(), why.c_str());

    CImage img;
    int bitsRead = 0;
    // 8-bit colour-palette images are segmented as grey too.
    if (!readImage(input, img, bitsRead, why) || (img.GetBitCount() != 24 && !img.ColorToGray(0)))
        return args.fail(kExitBadInput, "cannot read %s: %s", input.c_str(),
                         why.empty() ? "cannot convert it to grey" : why.c_str());
    std::printf("read %s: %d x %d, %d bits per pixel", input.c_str(), img.GetWidth(), img.GetHeight(),
                bitsRead);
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

    if (lines.empty())
        return kExitNothingFound; // nothing to draw: OUTPUT is not written
    quindle_tools::drawTextLines(img, lines);
    if (!img.ExportFile(CString(output.c_str())))
        return args.fail(kExitBadInput, "cannot write image %s", output.c_str());
    std::printf("wrote %s\n", output.c_str());
    return kExitRead;
}
