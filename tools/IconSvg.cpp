/*
 * Draws a brick room with three marble balls and a glass one as SVG text, by projecting its
 * corners, lines and centres with a fixed camera. IconCamera turns room points into picture
 * points, projectClipped first cuts shapes at a plane just before the eye, and the add functions
 * append the resulting elements to one shared SvgText. Nothing tests visibility between shapes:
 * later elements cover earlier ones, so the order of the calls in sceneIconSvg and the sorting in
 * addBalls decide what is seen.
 */
#include "tools/IconSvg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numbers>
#include <optional>
#include <vector>

namespace {

struct Point3 {
    double x, y, z;
};

Point3 operator+(Point3 a, Point3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 operator-(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 operator*(Point3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(Point3 a, Point3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 cross(Point3 a, Point3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The vector must not be zero, as its length is divided by.
Point3 normalised(Point3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

struct Point2 {
    double x, y;
};

// The icon's side in the drawing's own units, as the rendered icons' pixels.
constexpr double side = 256.0;

// The rendered icons' view (packaging/Packaging.cmake): the eye, the yaw and
// pitch in degrees, with the explorer's up toward the floor; the renderer's
// image plane lies half the diagonal away.
class IconCamera {
public:
    IconCamera() {
        const double yaw = 135.0 * std::numbers::pi / 180.0;
        const double pitch = -8.0 * std::numbers::pi / 180.0;
        forward_ = normalised(
            {std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)});
        // Crossing the world's down with forward_ gives the viewer's right. Crossing forward_ with
        // that gives an axis leaning toward the floor, so up_ points down the picture and project
        // needs no sign change for SVG's downward y. Swapping the operands of either product would
        // mirror the picture.
        right_ = normalised(cross({0.0, 0.0, -1.0}, forward_));
        up_ = normalised(cross(forward_, right_));
    }

    // The point in the camera's axes: across, down the picture, and depth.
    Point3 toCamera(Point3 p) const {
        const Point3 relative = p - eye_;
        return {dot(relative, right_), dot(relative, up_), dot(relative, forward_)};
    }
    // Divides by depth, so the point must already be at nearDepth or beyond; project3 and
    // projectClipped see to that. The glass ball's centre (0, 0, 84) has camera coordinates of
    // about (0, -37.5, 166.1) and lands at (128, 87.2).
    static Point2 project(Point3 camera) {
        return {side / 2.0 + plane * camera.x / camera.z, side / 2.0 + plane * camera.y / camera.z};
    }
    std::optional<Point2> project3(Point3 p) const {
        const Point3 c = toCamera(p);
        if (c.z < nearDepth) return std::nullopt;
        return project(c);
    }
    // A sphere's outline, drawn as the circle through its projected centre.
    double projectedRadius(Point3 centre, double radius) const {
        // Scales with the depth of the centre alone and needs that depth to be positive, so
        // callers try project3 on the same point first. The glass ball at depth 166.1 gets 181 *
        // 32.5 / 166.1, about 35.4.
        return plane * radius / toCamera(centre).z;
    }
    double depth(Point3 p) const { return toCamera(p).z; }

    static constexpr double nearDepth = 1.0;

private:
    // 256 * 1.414 / 2 is about 181, which makes the view some 70.5 degrees wide, as 128 / 181 is
    // the tangent of half of it.
    static constexpr double plane = side * std::numbers::sqrt2 / 2.0;
    Point3 eye_{120.0, -120.0, 70.0};
    Point3 forward_{}, right_{}, up_{};
};

// The room's walls, floor and ceiling: 512 across, 256 high.
constexpr double half = 256.0;
constexpr double height = 256.0;
constexpr double ballRadius = 32.5;
// The first three lie on the floor and the fourth rests above them. The index is a ball's
// identity: glassBall refers to it, so the entries cannot be reordered freely.
const std::array<Point3, 4> ballCentres = {
    Point3{-37.0, 0.0, 32.0}, {18.5, -32.0, 32.0}, {18.5, 32.0, 32.0}, {0.0, 0.0, 84.0}};
// Must stay the last index, because addFloor draws shadows for the balls below it.
constexpr std::size_t glassBall = 3;

// The lights where the rendered icons' moment puts them, and their colours.
struct Glow {
    Point3 position;
    const char* colour;
};
// The index of a light also names its gradient, glow0 to glow2, and the first entry is the one
// that casts the shadows on the floor.
const std::array<Glow, 3> lights = {Glow{{0.0, -102.7, 230.0}, "#ffc8c0"},
                                    Glow{{230.0, -230.0, 120.5}, "#60ff70"},
                                    Glow{{-84.9, -230.0, 230.0}, "#6a80ff"}};

class SvgText {
public:
    // printf's rules, checked by the compiler.
    __attribute__((format(printf, 2, 3))) void add(const char* format, ...) {
        // One call can add at most 511 characters; vsnprintf cuts off the rest. Long content
        // therefore goes in by several calls or, as in addPolygon, is appended to text_ directly.
        char line[512];
        std::va_list values;
        va_start(values, format);
        std::vsnprintf(line, sizeof line, format, values);
        va_end(values);
        text_ += line;
    }
    void addPolygon(const std::vector<Point2>& points, const char* attributes) {
        text_ += "<polygon points=\"";
        for (const Point2& p : points) add("%.2f,%.2f ", p.x, p.y);
        // The closing quote replaces the space after the last pair, so there must be at least one
        // point.
        text_.back() = '"';
        text_ += ' ';
        text_ += attributes;
        text_ += "/>\n";
    }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

// A polygon in the room cut to what lies in front of the eye, projected.
std::vector<Point2> projectClipped(const IconCamera& camera, const std::vector<Point3>& corners) {
    // The cut is made in camera axes, before the division by depth, because a point behind the eye
    // would otherwise project to the mirrored side of the picture. The result is empty when no
    // corner is in front.
    std::vector<Point3> in;
    for (const Point3& p : corners) in.push_back(camera.toCamera(p));
    std::vector<Point3> kept;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const Point3 a = in[i];
        const Point3 b = in[(i + 1) % in.size()];
        const bool aIn = a.z >= IconCamera::nearDepth;
        const bool bIn = b.z >= IconCamera::nearDepth;
        if (aIn) kept.push_back(a);
        if (aIn != bIn) {
            // The two depths lie on different sides of the plane, so the divisor cannot be zero.
            // From depth 3 to depth -1, t is (1 - 3) / (-1 - 3) = 0.5, which is depth 1.
            const double t = (IconCamera::nearDepth - a.z) / (b.z - a.z);
            kept.push_back(a + (b - a) * t);
        }
    }
    std::vector<Point2> projected;
    for (const Point3& p : kept) projected.push_back(IconCamera::project(p));
    return projected;
}

// A straight line of the room, drawn where it lies in front of the eye.
void addLine(SvgText& svg, const IconCamera& camera, Point3 a, Point3 b) {
    // The line goes through the polygon cut as a flat triangle. Whichever end is behind the eye,
    // the first two points that come back are the visible stretch from a's side to b's. The text
    // continues a path's d attribute, which the caller must have opened.
    const std::vector<Point2> clipped = projectClipped(camera, {a, b, b});
    if (clipped.size() < 2) return;
    svg.add("M%.2f %.2fL%.2f %.2f", clipped[0].x, clipped[0].y, clipped[1].x, clipped[1].y);
}

// A wall of bricks 32 long and 16 high, each course set half a brick on,
// spanning `across` (a unit axis along the floor) from `origin`.
void addBrickWall(SvgText& svg, const IconCamera& camera, Point3 origin, Point3 across,
                  const char* id) {
    const Point3 up{0.0, 0.0, 1.0};
    const std::vector<Point3> corners = {origin, origin + across * (2 * half),
                                         origin + across * (2 * half) + up * height,
                                         origin + up * height};
    const std::vector<Point2> outline = projectClipped(camera, corners);
    // Leaves before anything is written, so no clip path or group is left half open.
    if (outline.size() < 3) return;
    svg.add("<clipPath id=\"%s\">", id);
    svg.addPolygon(outline, "");
    svg.add("</clipPath>\n<g clip-path=\"url(#%s)\">\n", id);
    svg.addPolygon(outline, "fill=\"url(#brick)\"");
    svg.add(
        "<path fill=\"none\" stroke=\"#d7b7a8\" stroke-opacity=\"0.55\" stroke-width=\"0.7\" d=\"");
    for (int course = 0; course < 16; ++course) {
        const double z = course * 16.0;
        addLine(svg, camera, origin + up * z, origin + across * (2 * half) + up * z);
        // Even courses have joints at 0, 32, 64 and so on, odd ones at 16, 48, 80. The 16 courses
        // of 16 fill the wall's height of 256.
        for (double along = (course % 2) * 16.0; along < 2 * half; along += 32.0) {
            addLine(svg, camera, origin + across * along + up * z,
                    origin + across * along + up * (z + 16.0));
        }
    }
    svg.add("\"/>\n");
    // Each light's glow where it falls nearest on this wall.
    const Point3 normal = cross(across, up);
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const double distance = std::abs(dot(lights[i].position - origin, normal));
        const Point3 foot = lights[i].position - normal * dot(lights[i].position - origin, normal);
        const std::optional<Point2> centre = camera.project3(foot);
        if (!centre) continue;
        // The clamp keeps a glow visible when its foot is far away and stops it from growing
        // without bound when the foot is close to the eye.
        const double radius =
            std::clamp(camera.projectedRadius(foot, 120.0 + distance), 20.0, 400.0);
        svg.add("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"url(#glow%zu)\"/>\n", centre->x,
                centre->y, radius, i);
    }
    svg.add("</g>\n");
}

void addFloor(SvgText& svg, const IconCamera& camera) {
    const std::vector<Point2> outline = projectClipped(
        camera, {{-half, -half, 0.0}, {half, -half, 0.0}, {half, half, 0.0}, {-half, half, 0.0}});
    svg.add("<clipPath id=\"floorArea\">");
    svg.addPolygon(outline, "");
    svg.add("</clipPath>\n<g clip-path=\"url(#floorArea)\">\n");
    svg.addPolygon(outline, "fill=\"url(#wood)\"");
    // Planks 32 wide along x, their ends staggered.
    svg.add(
        "<path fill=\"none\" stroke=\"#3a2012\" stroke-opacity=\"0.8\" stroke-width=\"0.9\" d=\"");
    // Sixteen planks need 17 long lines. The last round also draws joints past y = 256, which the
    // floorArea clip removes.
    for (int plank = 0; plank <= 16; ++plank) {
        const double y = -half + plank * 32.0;
        addLine(svg, camera, {-half, y, 0.0}, {half, y, 0.0});
        for (double x = -half + (plank % 3) * 64.0; x < half; x += 192.0) {
            addLine(svg, camera, {x, y, 0.0}, {x, y + 32.0, 0.0});
        }
    }
    svg.add("\"/>\n");
    // The balls' shadows from the light above them.
    const Point3 light = lights[0].position;
    svg.add("<g fill=\"#0c0804\" fill-opacity=\"0.7\" filter=\"url(#soft)\">\n");
    for (std::size_t b = 0; b < glassBall; ++b) {
        const Point3 centre = ballCentres[b];
        // Stretches the line from light to ball until it meets z = 0, so the light must be higher
        // than the ball. For heights 230 and 32 it is 230 / 198, about 1.16, and the shadow's
        // radius becomes 32.5 * 1.16 * 1.1, about 41.5.
        const double reach = light.z / (light.z - centre.z);
        const Point3 middle = light + (centre - light) * reach;
        std::vector<Point3> ring;
        for (int k = 0; k < 32; ++k) {
            const double angle = 2.0 * std::numbers::pi * k / 32.0;
            ring.push_back(middle + Point3{std::cos(angle), std::sin(angle), 0.0} *
                                        (ballRadius * reach * 1.1));
        }
        svg.addPolygon(projectClipped(camera, ring), "");
    }
    svg.add("</g>\n</g>\n");
}

void addBalls(SvgText& svg, const IconCamera& camera) {
    std::array<std::size_t, ballCentres.size()> order{};
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Farthest first, so that nearer balls cover those behind. Indices are sorted, not the balls,
    // since glassBall is an index. The depths are about 199, 138, 183 and 166, giving the order 0,
    // 2, 3, 1.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return camera.depth(ballCentres[a]) > camera.depth(ballCentres[b]);
    });
    for (const std::size_t b : order) {
        const std::optional<Point2> centre = camera.project3(ballCentres[b]);
        if (!centre) continue;
        const double radius = camera.projectedRadius(ballCentres[b], ballRadius);
        const bool glass = b == glassBall;
        svg.add("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"url(#%s)\"%s/>\n", centre->x,
                centre->y, radius, glass ? "glass" : "marble",
                glass ? " stroke=\"#f3e6c8\" stroke-opacity=\"0.5\" stroke-width=\"0.8\"" : "");
        // Offsets are fractions of the radius, so the veins scale with the ball. Both curves begin
        // and end inside the circle, the first from (-0.75, -0.55) to (0.45, 0.55) radii, and are
        // drawn without a clip path.
        if (!glass) {
            // A few of the marble's veins, crossing it at slants.
            svg.add(
                "<path fill=\"none\" stroke=\"#eef4e6\" stroke-opacity=\"0.5\" "
                "stroke-width=\"%.2f\" d=\"M%.2f %.2fc%.2f %.2f %.2f %.2f %.2f %.2f"
                "M%.2f %.2fc%.2f %.2f %.2f %.2f %.2f %.2f\"/>\n",
                radius * 0.035, centre->x - radius * 0.75, centre->y - radius * 0.55, radius * 0.5,
                radius * 0.1, radius * 0.3, radius * 0.7, radius * 1.2, radius * 1.1,
                centre->x - radius * 0.9, centre->y + radius * 0.3, radius * 0.4, -radius * 0.3,
                radius * 0.9, radius * 0.1, radius * 1.6, -radius * 0.5);
        }
        // The highlight of the light above.
        svg.add(
            "<ellipse cx=\"%.2f\" cy=\"%.2f\" rx=\"%.2f\" ry=\"%.2f\" fill=\"#ffffff\" "
            "fill-opacity=\"%s\"/>\n",
            centre->x - radius * 0.3, centre->y - radius * 0.45, radius * 0.22, radius * 0.12,
            glass ? "0.85" : "0.5");
    }
}

}  // namespace

// Returns the whole document. The gradients and the filter are defined first under the ids that
// the add functions refer to by name, so an id changed here must change there too.
std::string sceneIconSvg() {
    const IconCamera camera;
    SvgText svg;
    svg.add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    svg.add(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
        "viewBox=\"0 0 256 256\">\n");
    svg.add("<title>Kestonia I</title>\n<defs>\n");
    svg.add(
        "<linearGradient id=\"brick\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
        "<stop offset=\"0\" stop-color=\"#6a2418\"/><stop offset=\"1\" "
        "stop-color=\"#b04a34\"/></linearGradient>\n");
    svg.add(
        "<linearGradient id=\"wood\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
        "<stop offset=\"0\" stop-color=\"#5a3018\"/><stop offset=\"1\" "
        "stop-color=\"#a8683c\"/></linearGradient>\n");
    // Gradient positions are fractions of the filled shape's bounding box, so one definition
    // serves balls of every size.
    svg.add(
        "<radialGradient id=\"marble\" cx=\"0.38\" cy=\"0.3\" r=\"0.75\">"
        "<stop offset=\"0\" stop-color=\"#c8e8b8\"/><stop offset=\"0.45\" "
        "stop-color=\"#4f9a48\"/><stop offset=\"1\" stop-color=\"#123a14\"/>"
        "</radialGradient>\n");
    svg.add(
        "<radialGradient id=\"glass\" cx=\"0.5\" cy=\"0.6\" r=\"0.6\">"
        "<stop offset=\"0\" stop-color=\"#c08a50\" stop-opacity=\"0.9\"/><stop offset=\"0.7\" "
        "stop-color=\"#6a4024\" stop-opacity=\"0.85\"/><stop offset=\"1\" "
        "stop-color=\"#2a180c\" stop-opacity=\"0.95\"/></radialGradient>\n");
    for (std::size_t i = 0; i < lights.size(); ++i) {
        svg.add(
            "<radialGradient id=\"glow%zu\"><stop offset=\"0\" stop-color=\"%s\" "
            "stop-opacity=\"0.3\"/><stop offset=\"1\" stop-color=\"%s\" "
            "stop-opacity=\"0\"/></radialGradient>\n",
            i, lights[i].colour, lights[i].colour);
    }
    // The text passes through printf's rules, so each percent sign is doubled. The margin of 20
    // percent on each side gives the blur room to fade out.
    svg.add(
        "<filter id=\"soft\" x=\"-20%%\" y=\"-20%%\" width=\"140%%\" height=\"140%%\">"
        "<feGaussianBlur stdDeviation=\"2\"/></filter>\n</defs>\n");
    // The ceiling, then the room's four walls and the floor: seen from inside
    // a box, no two of them overlap.
    svg.addPolygon(projectClipped(camera, {{-half, -half, height},
                                           {half, -half, height},
                                           {half, half, height},
                                           {-half, half, height}}),
                   "fill=\"#14120c\"");
    // Each origin is a floor corner from which the axis runs 512 units to the next one. The ids
    // must differ, because every wall is clipped by looking up its own.
    addBrickWall(svg, camera, {-half, half, 0.0}, {0.0, -1.0, 0.0}, "wallWest");
    addBrickWall(svg, camera, {half, half, 0.0}, {-1.0, 0.0, 0.0}, "wallNorth");
    addBrickWall(svg, camera, {half, -half, 0.0}, {0.0, 1.0, 0.0}, "wallEast");
    addBrickWall(svg, camera, {-half, -half, 0.0}, {1.0, 0.0, 0.0}, "wallSouth");
    addFloor(svg, camera);
    addBalls(svg, camera);
    svg.add("</svg>\n");
    return svg.take();
}
