#version 450
// A soft, noisy puff of dust: two octaves of value noise inside a round falloff.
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
    vec2 p = v_uv * 2.0 - 1.0;
    float falloff = clamp(1.0 - dot(p, p), 0.0, 1.0);
    float n = 0.65 * noise(v_uv * 6.0) + 0.35 * noise(v_uv * 13.0);
    vec4 c = texture(u_texture, clamp(v_uv, 0.0, 1.0)) * v_colour;
    o_colour = vec4(c.rgb, c.a * falloff * falloff * (0.5 + 0.5 * n));
}
