// The camera conventions every pass shares: camera space, projection, the
// distance fade, the forward ray and the near-plane cut.
#include "qorsdl/src/view3d/view3d.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

View3D::View3D() = default;

View3D::~View3D() {
    releaseTextures();
}

std::array<float, 3> View3D::toCamera(float x, float y, float z) const {
    const float dx = x - camX, dy = y - camY;
    return {dy * forward[0] - dx * forward[1], dx * forward[0] + dy * forward[1], z - eyeHeight};
}

std::array<float, 2> View3D::project(float lateral, float depth, float height) const {
    return {centreX + lateral * focal / depth, horizonY - height * focal / depth};
}

float View3D::fade(float distance) {
    const float f = (kReach - distance) / 420.0f;
    return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
}

std::array<float, 4> View3D::fadeColour(std::uint32_t light, float distance) {
    const float f = fade(distance) / 255.0f;
    return {static_cast<float>(light & 0xFF) * f, static_cast<float>((light >> 8) & 0xFF) * f,
            static_cast<float>((light >> 16) & 0xFF) * f, 1.0f};
}

float View3D::groundDistance(float x, float y) const {
    const float dx = x - camX, dy = y - camY;
    return std::sqrt(dx * dx + dy * dy);
}

View3D::RayHit View3D::rayHit(float x0, float y0, float x1, float y1) const {
    const float ex = x1 - x0, ey = y1 - y0;
    const float cx = forward[0], cy = forward[1];
    const float den = cx * ey - cy * ex;
    if (!(std::fabs(den) > 0.00001f))
        return {};
    RayHit r;
    r.hit = true;
    r.t = (ey * (x0 - camX) - ex * (y0 - camY)) / den;
    r.s = (cy * (x0 - camX) - cx * (y0 - camY)) / den;
    return r;
}

int View3D::clipNear(const Vertex* in, Vertex* out) {
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const Vertex& p = in[i];
        const Vertex& q = in[(i + 1) % 3];
        const bool pIn = p.depth >= kNear, qIn = q.depth >= kNear;
        if (pIn)
            out[n++] = p;
        if (pIn != qIn) {
            const float t = (kNear - p.depth) / (q.depth - p.depth);
            auto mix = [t](float a, float b) { return a + (b - a) * t; };
            Vertex v;
            v.lateral = mix(p.lateral, q.lateral);
            v.depth = kNear;
            v.height = mix(p.height, q.height);
            v.u = mix(p.u, q.u);
            v.v = mix(p.v, q.v);
            v.r = mix(p.r, q.r);
            v.g = mix(p.g, q.g);
            v.b = mix(p.b, q.b);
            v.a = mix(p.a, q.a);
            out[n++] = v;
        }
    }
    return n;
}

void View3D::placeEye(float x, float y, std::int32_t width, std::int32_t height) {
    camX = x;
    camY = y;
    eye = {x, y};
    eyeHeight = kEyeHeight;
    screenW = width;
    screenH = height;
    forward = {std::cos(yaw), std::sin(yaw)};
    focal = centreX = static_cast<float>(screenW) / 2;
    horizonY = static_cast<float>(screenH) / 2 + static_cast<float>(screenW) / 2 * std::tan(pitch);
}

void View3D::setLook(float yawDegrees, float pitchDegrees) {
    // A look that is not a number would stay so for good.
    if (std::isfinite(yawDegrees))
        yaw = yawDegrees * 3.14159265f / 180.0f;
    if (std::isfinite(pitchDegrees))
        pitch = std::clamp(pitchDegrees * 3.14159265f / 180.0f, -1.1f, 1.1f);
}

} // namespace qorsdl
