#version 450
// The 3D view's effect glows: the shape comes from the texture coordinate
// (u = 4 * shape + s, v = 4 * row + t, s and t 0..1 over the quad): 0 a soft
// glow, 1 a disc, 2 a flame whose noise the row picks, 3 and above a band.
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
float corner(vec2 c) {
    return fract(sin(dot(c, vec2(127.1, 311.7))) * 43758.5469);
}
float noise(vec2 q) {
    vec2 c = floor(q);
    vec2 f = fract(q);
    vec2 w = f * f * (3.0 - 2.0 * f);
    float a = corner(c), b = corner(c + vec2(1.0, 0.0));
    float d = corner(c + vec2(0.0, 1.0)), e = corner(c + vec2(1.0, 1.0));
    return mix(mix(a, b, w.x), mix(d, e, w.x), w.y);
}
void main() {
    float shape = floor(v_uv.x / 4.0);
    float row = floor(v_uv.y / 4.0);
    vec2 p = (v_uv - vec2(4.0 * shape, 4.0 * row)) * 2.0 - 1.0;
    vec3 colour = v_colour.rgb;
    float a = 0.0;
    if (shape < 0.5) {
        float h = sqrt(max(0.0, 1.0 - p.y * p.y));
        a = (h > 0.0 && abs(p.x) < h) ? (1.0 - abs(p.y)) * (1.0 - abs(p.x) / h) : 0.0;
    } else if (shape < 1.5) {
        a = clamp((1.0 - dot(p, p)) * 4.0, 0.0, 1.0);
    } else if (shape < 2.5) {
        float r = dot(p, p);
        if (r < 1.0) {
            vec2 q = 1.7 * p + vec2(0.37 * row);
            float n = 0.6 * noise(q) + 0.4 * noise(2.3 * q + vec2(5.1));
            a = (1.0 - r) * (1.0 - r) * (0.5 + 0.9 * n);
            colour *= 0.85 + 0.3 * n - 0.1 * p.y;
        }
    } else {
        a = (1.0 - abs(p.y)) * (1.0 - abs(p.y));
    }
    if (a <= 0.0)
        discard;
    o_colour = vec4(clamp(colour, 0.0, 1.0), clamp(v_colour.a * a, 0.0, 1.0));
}
