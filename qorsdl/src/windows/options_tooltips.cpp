// The help texts of the advanced window's controls, by control id.
#include "qorsdl/src/windows/options_window.h"

namespace qorsdl {

std::string_view OptionsWindow::tooltipText(std::uint32_t id) {
    switch (id) {
        case 2900:
            return "The frame rate and frame time in the top right\n(with Smooth Motion, its delay too).";
        case 2901:
            return "A soft glow round bright effects and lights.\n+ Spells and fire look brighter.\n- A little more "
                   "work for the graphics card.";
        case 2902:
            return "Lights shade every pixel, smoothly.\n+ Smooth lighting with no blocky edges.\n- Off: the "
                   "original's coarser light grid.";
        case 2903:
            return "Sparks, rays, glows, lines and dots drawn smooth at\nyour screen's resolution, and a smoke blast "
                   "as soft dust.\n+ Cleaner sparks, rays and glows.\n- Off: the original's pixel shapes.\nThe poison "
                   "cloud and Force Field are HD Spell FX\n(on the More page).";
        case 2904:
            return "Spells drawn anew in place of the original's sprites:\nthe poison cloud as soft billowing clouds "
                   "and Force Field\nas a glass barrier, smooth at your screen's resolution.\n+ Detailed spell effects "
                   "at any zoom.\n- Off: the original's sprites.\nSparks, rays and glows are Smooth FX (on the General "
                   "page).";
        case 2905:
            return "Images from the HD image pack (video_hd.qxp) where it has them.\n- Greyed without a pack.";
        case 2906:
            return "On: the mouse speeds up the pointer when you move it fast,\nas your desktop does, then Mouse "
                   "x sets the speed.\nOff: each count of the mouse moves the pointer one pixel\nof the game's "
                   "screen at Mouse x1.00, however fast, as\nthe original read it.\nTablets, remote desktops and "
                   "scripts put the pointer\nwhere they aim it either way.";
        case 2907:
            return "Who killed whom and with what, centred at the top of the\nscreen for a few seconds, as the "
                   "original shows it.\nOff: in the console only.";
        case 2908:
            return "Frames wait for the screen's refresh.\n+ No tearing.\n- Up to a refresh's more latency.\nOff: as "
                   "many frames as the computer can draw.";
        case 2909:
            return "Rounds the game's maths exactly as the original game did.\nOff, damage after armour, potion "
                   "healing, carry capacity,\nexperience and wear can differ by a point now and then, and\nmovement, "
                   "missile paths and sight edges very slightly.\n+ For campaign and map-script players who want the\n "
                   " original's exact behaviour.\nFor games you host and solo or campaign play, not games you "
                   "join.\nTakes effect from the next game.";
        case 2910:
        case 2911:
            return "How movement between the server's 30 updates a second is drawn.\nOff: in the server's 30 steps a "
                   "second, at your frame rate.\nSmooth Movement: each step spread over the frames between "
                   "updates.\nSmooth Network: everything drawn between updates (adds latency).\nLock to 30 FPS: as the "
                   "original, a frame for each update.";
        case 2912:
            return "Off: everything is drawn where the server last said,\nin its 30 steps a second, with no added "
                   "delay.\n- Above 30 FPS the steps can look uneven.";
        case 2913:
            return "Smooth Movement: when the server moves something, it glides\nthere over one update (~33 ms) "
                   "instead of jumping.\n+ Smooth at any frame rate, never past where the server says.\n- About 17 ms "
                   "behind on average (at most one update).";
        case 2914:
            return "Smooth Network: everything you see is drawn smoothly\nbetween the server's updates.\n+ The "
                   "smoothest picture: best for roleplay, video capture\n  and for-fun servers.\n- Everything is shown "
                   "about 50 ms late (adapts to your\n  connection), on top of your ping: lead moving targets.";
        case 2915:
            return "Lock to 30 FPS: a frame is drawn as each server update\ncomes, as the original's 30 FPS loop "
                   "showed them.\n+ Every step shown evenly once, no added delay.\n- 30 frames a second.";
        case 2920:
        case 2921:
            return "How fast the cursor moves: x0.25 to x3. At x1.00 one count\nof the mouse moves the cursor one "
                   "pixel of the game's screen,\nas the original. The cursor stays in the window while the\ngame has "
                   "the focus, as the original's did.";
        case 2930:
        case 2931:
            return "How the game is shown: in a window, filling the screen\nas a borderless window, or fullscreen.";
        case 2932:
            return "Windowed: a window you can move and resize.";
        case 2933:
            return "Fullscreen Windowed: a borderless window the size of the screen.\n+ Alt+Tab is instant.\n- The "
                   "desktop's compositor stays on.";
        case 2934:
            return "Fullscreen: the screen is the game's alone, at your\ndesktop's resolution and refresh rate.\n+ The "
                   "least latency.\n- Alt+Tab switches the screen's mode.";
        case 2940:
            return "The everyday settings.";
        case 2941:
            return "Settings seldom changed: the line of sight's soft edge,\nFade Objects, the HUD, the frame-rate "
                   "counter, HD Spell FX,\nthe original's exact maths for games you host and the\nweather effects.";
        case 2950:
        case 2951:
            return "Rain, snow, storms and wind that a mod's game turns on,\ndrawn over the world (they never change "
                   "the game).\n- Greyed without the GPU renderer.";
        case 2952:
            return "On: the weather as the mod sets it, with lightning\nflashes in storms.";
        case 2953:
            return "Reduced: fewer raindrops and flakes, and soft, gentle\nlightning with no flicker.\n+ Easier on "
                   "slow graphics cards and on the eyes.";
        case 2954:
            return "Off: no weather is drawn.";
        default:
            return {};
    }
}

} // namespace qorsdl
