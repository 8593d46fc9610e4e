// Shape builder: poly-lines of moves, lines, cubic curves and closes, in user units.

#include "CHalvane.h"

#include "document/authoring/shape_builder_internal.h"

using namespace shape_builder;

namespace {

// Bits of a poly-line command byte: 6 moves, 2 and 1 closes, 2 alone draws a line, 4 a cubic.
constexpr unsigned kCommandClose = 1;
constexpr unsigned kCommandLine = 2;
constexpr unsigned kCommandCubic = 4;
constexpr unsigned kCommandMove = kCommandLine | kCommandCubic;

struct UserPoint {
    double x;
    double y;
};

} // namespace

// The walk keeps its previous point in user units, and the first point both in user units
// (for the edges and curves that return to it) and as a pen position in twips (for the
// straight closes), so that every step measures from a point in the same unit as its own.
int CHalvane::AddPolyLineX(SWFShape_s* shape, tagRPoint2* points, char* commands, int count,
                           unsigned char flipY, unsigned char close, unsigned char scaleMoves) {
    if (!isDrawable(shape) || (count > 0 && (!points || !commands)))
        return 0;
    const double frameHeight = outputHeader.frameRect.ymax - outputHeader.frameRect.ymin;
    auto pointAt = [&](int i) {
        return UserPoint{points[i].x, flipY ? frameHeight - points[i].y : points[i].y};
    };
    UserPoint previous{0.0, 0.0};
    UserPoint first{0.0, 0.0};
    int32_t firstPenX = 0;
    int32_t firstPenY = 0;
    for (int i = 0; i < count; ++i) {
        const UserPoint point = pointAt(i);
        const unsigned command = static_cast<unsigned char>(commands[i]);
        if ((command & kCommandMove) == kCommandMove) {
            const double scale = scaleMoves ? twipsFactor : 1.0;
            MovePenToX(shape, rounded(point.x * scale), rounded(point.y * scale));
            if (i == 0) {
                firstPenX = shape->penX;
                firstPenY = shape->penY;
                first = point;
            }
            previous = point;
            continue;
        }
        if (i == 0) {
            firstPenX = shape->penX;
            firstPenY = shape->penY;
            first = {shape->penX / twipsFactor, shape->penY / twipsFactor};
        }
        if ((command & kCommandLine) && (command & kCommandClose)) {
            AddLineToX(shape, firstPenX, firstPenY);
            previous = first;
        } else if (command & kCommandLine) {
            AddLineX(shape, truncated(static_cast<float>(point.x - previous.x) * twipsFactor),
                     truncated(static_cast<float>(point.y - previous.y) * twipsFactor));
            previous = point;
        } else if (command & kCommandCubic) {
            const int further = count - 1 - i < 2 ? count - 1 - i : 2;
            if (further == 0) {
                AddLineToX(shape, firstPenX, firstPenY);
                previous = first;
                continue;
            }
            const UserPoint control = pointAt(i + 1);
            const UserPoint end = further == 2 ? pointAt(i + 2) : first;
            i += further;
            DrawCubic(shape, static_cast<float>(point.x - previous.x),
                      static_cast<float>(point.y - previous.y),
                      static_cast<float>(control.x - point.x),
                      static_cast<float>(control.y - point.y),
                      static_cast<float>(end.x - control.x), static_cast<float>(end.y - control.y));
            previous = end;
        } else {
            previous = point;
        }
    }
    if (close && (shape->penX != firstPenX || shape->penY != firstPenY))
        AddLineX(shape, wrapSub(firstPenX, shape->penX), wrapSub(firstPenY, shape->penY));
    return 1;
}

int CHalvane::AddPolyLine(SWFShape_s* shape, tagRPoint2* points, char* commands, int count,
                          unsigned char flipY, unsigned char close) {
    return AddPolyLineX(shape, points, commands, count, flipY, close, 1);
}
