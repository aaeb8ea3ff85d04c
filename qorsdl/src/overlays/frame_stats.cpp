#include "qorsdl/src/overlays/frame_stats.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/smoothing/interpolator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qorsdl {
namespace {

constexpr std::size_t kLineBuffer = 112;

// The length snprintf reports, clamped to what the buffer holds; a
// formatting error counts as nothing written.
std::size_t written(int n, std::size_t room) {
    if (n < 0)
        return 0;
    return std::min(static_cast<std::size_t>(n), room == 0 ? 0 : room - 1);
}

double finite(double v) {
    return std::isfinite(v) ? v : 0;
}

} // namespace

void countFrame(FrameStats& stats, std::uint64_t now) {
    ++stats.frames;
    if (stats.windowStart == 0) {
        stats.windowStart = now;
        return;
    }
    if (now < stats.windowStart || now - stats.windowStart <= 999)
        return;
    const auto elapsed = static_cast<float>(now - stats.windowStart);
    stats.fps = 1000.0f * static_cast<float>(stats.frames) / elapsed;
    stats.frameMs = elapsed / static_cast<float>(stats.frames);
    stats.frames = 0;
    stats.windowStart = now;
}

SmoothingFacts smoothingFacts(const Interpolator& s, std::uint32_t lateUpdates) {
    SmoothingFacts f;
    f.networkSmoothing = s.smoothing && s.interpolateObjects;
    f.viewDelay = s.smoothing && !s.interpolateObjects && s.interpolateView;
    f.delayMs = finite(s.delayMs());
    if (s.predict && s.predictor.enabled && s.predictor.active)
        f.ahead = static_cast<std::int32_t>(s.predictor.latency);
    f.othersMode = s.otherUnits;
    f.othersLead = finite(s.aheadFrames);
    f.late = lateUpdates;
    return f;
}

std::string frameStatsText(const FrameStats& stats, const std::optional<SmoothingFacts>& game) {
    char line[kLineBuffer];
    const double fps = finite(stats.fps), ms = finite(stats.frameMs);
    std::size_t n = 0;
    if (!game || (!game->networkSmoothing && !game->viewDelay)) {
        n = written(std::snprintf(line, sizeof line, "%.0f fps  %.1f ms", fps, ms), sizeof line);
        return std::string(line, n);
    }
    const double delay = finite(game->delayMs);
    if (game->networkSmoothing) {
        if (game->ahead != 0)
            n = written(std::snprintf(line, sizeof line, "%.0f fps  %.1f ms  delay %.0f ms  ahead %d", fps, ms, delay,
                                      game->ahead),
                        sizeof line);
        else
            n = written(std::snprintf(line, sizeof line, "%.0f fps  %.1f ms  delay %.0f ms", fps, ms, delay),
                        sizeof line);
        if (game->othersMode == 2 && game->othersLead > 0) {
            if (n > 111)
                return std::string(line, n);
            n += written(std::snprintf(line + n, sizeof line - n, "  others +%.1f", game->othersLead), sizeof line - n);
        }
    } else {
        n = written(std::snprintf(line, sizeof line, "%.0f fps  %.1f ms  delay %.0f ms", fps, ms, delay), sizeof line);
    }
    if (game->late != 0 && n <= 111)
        n += written(std::snprintf(line + n, sizeof line - n, "  late %u", game->late), sizeof line - n);
    return std::string(line, n);
}

SDL_FPoint frameStatsCorner(int width, int height, const std::optional<SDL_FRect>& cornerWindow) {
    const float s = hudScale(width, height);
    const float right = static_cast<float>(width);
    const SDL_FPoint corner{right, 0};
    if (!cornerWindow || !(cornerWindow->w > 0) || !(cornerWindow->h > 0))
        return corner;
    // Only a window that reaches into the corner moves the line.
    const SDL_FRect& w = *cornerWindow;
    if (w.x + w.w < right - 6 * s || w.x >= right || w.y > 20 * s)
        return corner;
    if (w.x >= right / 3)
        return {w.x, 0};
    return {right, std::max(0.0f, w.y + w.h)};
}

void drawFrameStatsLine(SDL_Renderer* renderer, Font& font, const std::string& text, int width, int height,
                        std::optional<SDL_FPoint> corner) {
    if (!renderer || text.empty())
        return;
    const float s = hudScale(width, height);
    const int size = static_cast<int>(std::lround(12.0f * s));
    const SDL_FPoint at = corner.value_or(SDL_FPoint{static_cast<float>(width), 0});
    const float x = at.x - font.measure(text, size) - 6 * s;
    const float y = at.y + 4 * s;
    font.draw(text, size, 0xFF080808u, x + s, y + s);
    font.draw(text, size, 0xFFFFFFFFu, x, y);
}

} // namespace qorsdl
