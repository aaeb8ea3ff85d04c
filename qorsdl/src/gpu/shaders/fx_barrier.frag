#version 450
// The glass barrier of the force field: a bright rim and a faint shimmering
// pane. The texture coordinates' whole part is the object's seed (its
// shimmer's phase), their fraction the place on the quad. u_params: x time in
// seconds, y rim width (0..1 of the half size).
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(set = 2, binding = 0) uniform sampler2D u_texture;
layout(set = 3, binding = 0) uniform Params {
    vec4 u_params;
};
void main() {
    vec2 uv = fract(v_uv);
    vec2 seed = floor(v_uv);
    vec2 p = uv * 2.0 - 1.0;
    float r = length(p);
    float rim = max(u_params.y, 0.08);
    float edge = smoothstep(1.0 - rim, 1.0, r) * (1.0 - smoothstep(1.0, 1.0 + fwidth(r), r));
    float phase = seed.x * 1.7 + seed.y * 2.3;
    float shimmer = 0.15 + 0.1 * sin(u_params.x * 3.0 + (p.x + p.y) * 8.0 + phase);
    float inside = r < 1.0 ? shimmer : 0.0;
    vec4 c = texture(u_texture, uv) * v_colour;
    o_colour = vec4(c.rgb, c.a * clamp(edge + inside, 0.0, 1.0));
}
