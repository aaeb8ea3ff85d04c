#version 450
// A soft, noisy puff of dust: two octaves of value noise inside a round
// falloff, the noise shifted by the puff's seed.
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(set = 2, binding = 0) uniform sampler2D u_texture;
float hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
void main() {
    // The whole part of the coordinates is the puff's seed, the fraction its
    // place on the quad.
    vec2 uv = fract(v_uv);
    vec2 seed = floor(v_uv);
    vec2 p = uv * 2.0 - 1.0;
    float falloff = clamp(1.0 - dot(p, p), 0.0, 1.0);
    vec2 q = uv + seed * 0.37;
    float n = 0.65 * noise(q * 6.0) + 0.35 * noise(q * 13.0);
    vec4 c = texture(u_texture, uv) * v_colour;
    o_colour = vec4(c.rgb, c.a * falloff * falloff * (0.5 + 0.5 * n));
}
